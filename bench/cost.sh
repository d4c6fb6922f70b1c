#!/usr/bin/env bash
# What the screen saver costs while it runs: the renderer on a virtual X
# server (Xvfb) at 1920x1080 and 3840x2160 and on a headless Wayland
# compositor (sway, drawing with the CPU as Xvfb does) at 1920x1080, drawing
# the sample pictures at DrawSpeed 100, and the loader watching for input;
# for each, the CPU time of the program and of its server (the X server or
# the compositor, as a share of one core over the run) and their peak
# resident memory. Run by hand on an otherwise quiet machine; it is not a
# test and fails on nothing but a program that does not start.
#
#   bench/cost.sh [--build DIR] [--seconds N] [--loader-seconds N] [--sizes "WxH ..."]
#                 [--wayland-sizes "WxH ..."] [--seed N] [--phases TICKS] [--floor]
#
# DIR is a build folder (default build-bench: `cmake --preset bench` and
# `cmake --build --preset bench --target velloria grafitel velloria_data
# standin_renderer`). The loader watches a stand-in renderer (a plain window
# that does no work), so its figures are the loader's own. The renderer picks
# its pictures and pencils at random, so runs differ by up to a fifth; with
# --seed it is `seeded_renderer` (target seeded_renderer), which draws the same
# sequence in every run, for comparing two builds. With --phases, instead of
# the runs above, `tick_phases` (target tick_phases) drives TICKS of the
# renderer's ticks at each size, 100 ms apart with the seed (default 5), and
# reports their CPU time by phase (drawing, preparing a picture, erasing,
# fading) and the X server's per tick; the timer's wakeups are left out.
# With --floor, the renderer runs are replaced by `tick_floor` (target
# tick_floor): the renderer's window and 100 ms tick putting one 8x8 square
# a tick, then the same ticks without the put, weighed from 3 s after the
# start; what a tick costs this machine before any drawing. --sizes are the
# X11 runs' sizes, --wayland-sizes the Wayland runs' ("" for none; left out
# with a line when sway is not installed).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
seconds=180
seed=
phases=
floor=
loader_seconds=60
sizes="1920x1080 3840x2160"
wayland_sizes="1920x1080"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --loader-seconds) loader_seconds="$2"; shift 2 ;;
    --sizes) sizes="$2"; shift 2 ;;
    --wayland-sizes) wayland_sizes="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --phases) phases="$2"; shift 2 ;;
    --floor) floor=1; shift ;;
    -h|--help) sed -n '2,31p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "cost.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" && pwd)"
program=bin/velloria
[ -n "$seed" ] && program=bin/seeded_renderer
needed=("$program" bin/grafitel bin/standin_renderer share/velloria/intro.clp)
[ -n "$phases" ] && needed=(bin/tick_phases share/velloria/intro.clp)
[ -n "$floor" ] && needed=(bin/tick_floor)
for f in "${needed[@]}"; do
  [ -e "$build/$f" ] || { echo "cost.sh: $build/$f is missing (build it first)" >&2; exit 1; }
done

work="$(mktemp -d /tmp/velloria-cost-XXXXXX)"
# The compositor may run as another user (sway refuses root): it must be
# able to pass through to its runtime folder inside.
chmod 711 "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ < "$t" || continue
    total=$(( total + run ))
  done
  echo "$total"
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
percent() { awk -v ns="$1" -v s="$2" 'BEGIN { printf "%.3f", ns / 1e9 / s * 100 }'; }

source scripts/virtual_display.sh
source scripts/headless_sway.sh
# Starts an X server (x11) or a compositor (wayland) of `size`: sets $server
# (its pid) and $client_env (what a client needs to reach it).
start_server() {  # size [x11|wayland]
  if [ "${2:-x11}" = wayland ]; then
    rm -rf "$work/sway"
    start_headless_sway "$1" "$work/sway"
    server=$sway
    client_env="$wayland_env VELLORIA_PLATFORM=wayland"
  else
    start_virtual_display "$1"
    server=$xvfb
    client_env="DISPLAY=$display"
  fi
  pids+=("$server")
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }

# Measures `program` (pid) and the server over `secs` seconds from now.
measure() {  # label pid secs
  local label="$1" pid="$2" secs="$3"
  local p0 x0 t0 t1 p1 x1 wall
  p0=$(cpu_ns "$pid"); x0=$(cpu_ns "$server"); t0=$(date +%s%N)
  sleep "$secs"
  kill -0 "$pid" 2>/dev/null || { echo "cost.sh: $label ended early" >&2; exit 1; }
  p1=$(cpu_ns "$pid"); x1=$(cpu_ns "$server"); t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  printf '%-30s %7ss  program %7s %%  server %7s %%  peak RSS program %7s kB  server %7s kB\n' \
    "$label" "$wall" "$(percent $(( p1 - p0 )) "$wall")" "$(percent $(( x1 - x0 )) "$wall")" \
    "$(peak_kb "$pid")" "$(peak_kb "$server")"
}

mkdir -p "$work/data"
ln -s "$build/share/velloria/clp" "$work/data/clp"
ln -s "$build/share/velloria/intro.clp" "$work/data/intro.clp"
printf 'DrawSpeed=100\r\n' > "$work/data/velloria.ini"
renderer_args=()
[ -n "$seed" ] && renderer_args=("$work/data" "$seed")

if [ -n "$phases" ]; then
  for size in $sizes; do
    start_server "$size"
    echo "renderer ticks at $size, seed ${seed:-5}"
    DISPLAY="$display" "$build/bin/tick_phases" "$work/data" "$phases" "${seed:-5}" "$server"
    stop "$server"
  done
  exit 0
fi

# Starts a server (x11 or wayland) of `size`, runs the program on it from
# the data folder, weighs it from `settle` seconds after its start, and
# stops both.
weigh() {  # label kind size settle program [arguments...]
  local label="$1" kind="$2" size="$3" settle="$4" pid
  shift 4
  start_server "$size" "$kind"
  # $client_env: VARIABLE=value words, split on purpose
  (cd "$work/data" && exec env -u DISPLAY -u WAYLAND_DISPLAY $client_env "$@") &
  pid=$!
  pids+=("$pid")
  [ "$settle" -gt 0 ] && sleep "$settle"
  measure "$label" "$pid" "$seconds"
  stop "$pid"
  stop "$server"
}

echo "CPU as a share of one core; $(nproc) cores; $(uname -r)"
if [ -n "$floor" ]; then
  for size in $sizes; do
    weigh "tick floor $size" x11 "$size" 3 "$build/bin/tick_floor"
    weigh "tick floor $size (no put)" x11 "$size" 3 "$build/bin/tick_floor" --no-present
  done
  exit 0
fi
for size in $sizes; do
  weigh "renderer $size X11" x11 "$size" 0 "$build/$program" "${renderer_args[@]}"
done
if [ -n "$wayland_sizes" ] && ! command -v sway >/dev/null; then
  echo "no Wayland runs: sway is not installed (scripts/setup.sh test)"
  wayland_sizes=
fi
for size in $wayland_sizes; do
  weigh "renderer $size Wayland" wayland "$size" 0 "$build/$program" "${renderer_args[@]}"
done

# The loader beside its own configuration, watching a stand-in renderer.
mkdir -p "$work/loader"
cp "$build/bin/grafitel" "$work/loader/grafitel"
printf '[grafitel]\r\nEXE=%s\r\n' "$build/bin/standin_renderer" > "$work/loader/kestrune.ini"
start_server 1920x1080
DISPLAY="$display" "$work/loader/grafitel" /s &
loader=$!
pids+=("$loader")
child=
for _ in $(seq 100); do child=$(pgrep -P "$loader" || true); [ -n "$child" ] && break; sleep 0.1; done
[ -n "$child" ] && pids+=("$child")
sleep 6  # past the start: the stand-in's window adopted, the watch running
measure "loader watching" "$loader" "$loader_seconds"
stop "$loader"
[ -n "$child" ] && stop "$child"
stop "$server"
