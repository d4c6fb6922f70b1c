#!/usr/bin/env bash
# What the screen saver costs while it runs: the renderer on a virtual X
# server (Xvfb) at 1920x1080 and 3840x2160 and on a headless Wayland
# compositor (sway, drawing with the CPU as Xvfb does) at 1920x1080, with
# one output and with two, drawing the sample pictures at DrawSpeed 100, and
# the loader watching for input; then on X11 one monitor against two (a
# Xephyr of one head and of two).
# Each renderer run is paired with a peer screen saver on the same server
# right after it: xscreensaver's hack deco, full screen on the X server, in a
# window of the compositor's Xwayland on Wayland (which then runs for both).
# For each run: the CPU time of the program with the processes it started
# (the renderer's picture reader) and of its server (the X server, or the
# compositor and its Xwayland), as a share of one core over the run; the
# peak of the program's proportional set size (Pss of smaps_rollup, summed
# over its processes, sampled four times a second: memory shared with the
# reader or the server counts once) and the server's peak resident memory.
# A pair ends with the ratio of the two costs, each with its server's. Run
# by hand on an otherwise quiet machine; it is not a test and fails on
# nothing but a program that does not start.
#
#   bench/cost.sh [--build DIR] [--seconds N] [--loader-seconds N] [--sizes "WxH ..."]
#                 [--wayland-sizes "WxH ..."] [--seed N] [--phases TICKS] [--floor]
#                 [--peer PROGRAM | --no-peer]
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
# with a line when sway is not installed). --peer names another hack
# (default /usr/libexec/xscreensaver/deco, from the xscreensaver package;
# the Wayland pair needs the xwayland package); --no-peer leaves the peers out.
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
peer=/usr/libexec/xscreensaver/deco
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
    --peer) peer="$2"; shift 2 ;;
    --no-peer) peer=; shift ;;
    -h|--help) sed -n '2,43p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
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

. bench/scratch.sh
bench_scratch cost
# The compositor may run as another user (sway refuses root): it must be
# able to pass through to its runtime folder inside.
chmod 711 "$work"

# CPU time of every thread of a process, in nanoseconds.
cpu_ns() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    read -r run _ < "$t" || continue
    total=$(( total + run ))
  done
  echo "$total"
}
# A process and all its descendants, one pid a line.
tree() {
  local p
  echo "$1"
  for p in $(pgrep -P "$1" || true); do tree "$p"; done
}
# The same summed over several processes and their descendants.
tree_cpu_ns() {
  local total=0 p t
  for p in "$@"; do
    for t in $(tree "$p"); do total=$(( total + $(cpu_ns "$t") )); done
  done
  echo "$total"
}
tree_pss_kb() {
  local t
  for t in $(tree "$1"); do cat "/proc/$t/smaps_rollup" 2>/dev/null || true; done |
    awk '/^Pss:/ { kb += $2 } END { print kb + 0 }'
}
# Writes the peak Pss of a process and its descendants to `file` while it
# lives (run in the background).
watch_pss() {  # pid file
  local peak=0 now
  while kill -0 "$1" 2>/dev/null; do
    now=$(tree_pss_kb "$1")
    [ "$now" -gt "$peak" ] && peak=$now && echo "$peak" > "$2"
    sleep 0.25
  done
}
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
percent() { awk -v ns="$1" -v s="$2" 'BEGIN { printf "%.3f", ns / 1e9 / s * 100 }'; }

source scripts/virtual_display.sh
source scripts/headless_sway.sh
# Starts an X server (x11) or a compositor (wayland, with its Xwayland when
# the peer runs) of `size`: sets $server (its pid), $servers (the pids whose
# CPU is the server's), $client_env (what a client needs to reach it) and
# $x_env (what an X11 client needs).
start_server() {  # size [x11|wayland]
  if [ "${2:-x11}" = wayland ]; then
    rm -rf "$work/sway"
    start_headless_sway "$1" "$work/sway" ${peer:+xwayland}
    server=$sway
    servers="$sway $xwayland"
    client_env="$wayland_env VELLORIA_PLATFORM=wayland"
    x_env="DISPLAY=$xwayland_display"
  else
    start_virtual_display "$1"
    server=$xvfb
    servers=$xvfb
    client_env="DISPLAY=$display"
    x_env="DISPLAY=$display"
  fi
  pids+=($servers)
}
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
stop_server() {
  local p
  for p in $servers; do stop "$p"; done
  # Xwayland is not this shell's child: it ends with its compositor
  for p in $servers; do while kill -0 "$p" 2>/dev/null; do sleep 0.1; done; done
}

# Measures `program` (pid, with its descendants unless `alone`) and the
# server over `secs` seconds from now; `pss` is the file its Pss watch
# writes. Sets $cost, the CPU of both as a share of one core.
measure() {  # label pid secs [pss] [alone]
  local label="$1" pid="$2" secs="$3" pss="${4:-}" weigh=tree_cpu_ns
  local p0 x0 t0 t1 p1 x1 wall program_cpu server_cpu memory
  [ -n "${5:-}" ] && weigh=cpu_ns
  p0=$($weigh "$pid"); x0=$(tree_cpu_ns $servers); t0=$(date +%s%N)
  sleep "$secs"
  kill -0 "$pid" 2>/dev/null || { echo "cost.sh: $label ended early" >&2; exit 1; }
  p1=$($weigh "$pid"); x1=$(tree_cpu_ns $servers); t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
  program_cpu=$(percent $(( p1 - p0 )) "$wall")
  server_cpu=$(percent $(( x1 - x0 )) "$wall")
  cost=$(awk -v a="$program_cpu" -v b="$server_cpu" 'BEGIN { printf "%.3f", a + b }')
  if [ -n "$pss" ]; then memory="peak Pss program $(cat "$pss" 2>/dev/null || echo '?') kB"
  else memory="peak RSS program $(peak_kb "$pid") kB"; fi
  printf '%-32s %7ss  program %7s %%  server %7s %%  %s  server RSS %7s kB\n' \
    "$label" "$wall" "$program_cpu" "$server_cpu" "$memory" "$(peak_kb "$server")"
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
    stop_server
  done
  exit 0
fi

# Runs the program from the data folder on the server started last, with
# `env` (VARIABLE=value words), weighs it from `settle` seconds after its
# start, and stops it; sets $cost.
run_on_server() {  # label env settle program [arguments...]
  local label="$1" env="$2" settle="$3" pid watch
  shift 3
  # $env: VARIABLE=value words, split on purpose
  (cd "$work/data" && exec env -u DISPLAY -u WAYLAND_DISPLAY $env "$@") &
  pid=$!
  pids+=("$pid")
  watch_pss "$pid" "$work/pss" &
  watch=$!
  [ "$settle" -gt 0 ] && sleep "$settle"
  measure "$label" "$pid" "$seconds" "$work/pss"
  stop "$pid"
  wait "$watch" 2>/dev/null || true
  rm -f "$work/pss"
}

# Starts a server (x11 or wayland) of `size`, runs the program on it, and
# stops both.
weigh() {  # label kind size settle program [arguments...]
  local label="$1" kind="$2" size="$3" settle="$4"
  shift 4
  start_server "$size" "$kind"
  run_on_server "$label" "$client_env" "$settle" "$@"
  stop_server
}

# The renderer, then the peer, on one server of `size`, and the ratio of
# their costs, each with the server's.
pair() {  # kind size
  local kind="$1" size="$2" ours name
  local label="$size $( [ "$kind" = x11 ] && echo X11 || echo Wayland)"
  start_server "$size" "$kind"
  run_on_server "renderer $label" "$client_env" 0 "$build/$program" "${renderer_args[@]}"
  ours=$cost
  if [ -n "$peer" ]; then
    name="$(basename "$peer")"
    # Full screen: the root window of the X server; the compositor gives
    # its only window the whole output.
    if [ "$kind" = x11 ]; then
      run_on_server "$name $label" "$x_env" 0 "$peer" -root
    else
      # Xwayland lets in clients of its own user only
      run_on_server "$name $label (Xwayland)" "$x_env" 0 "${as_compositor[@]}" "$peer"
    fi
    awk -v a="$ours" -v b="$cost" -v l="ratio $label" -v n="$name" \
      'BEGIN { printf "%-32s renderer / %s, each with its server: %.2f\n", l, n, (b > 0 ? a / b : 0) }'
  fi
  stop_server
}

echo "CPU as a share of one core; $(nproc) cores; $(uname -r)"
as_compositor=()
[ "$(id -u)" -eq 0 ] && as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ -n "$floor" ]; then
  for size in $sizes; do
    weigh "tick floor $size" x11 "$size" 3 "$build/bin/tick_floor"
    weigh "tick floor $size (no put)" x11 "$size" 3 "$build/bin/tick_floor" --no-present
  done
  exit 0
fi
if [ -n "$peer" ] && [ ! -x "$peer" ]; then
  echo "no peer runs: $peer is missing (scripts/setup.sh test)"
  peer=
fi
for size in $sizes; do
  pair x11 "$size"
done
if [ -n "$wayland_sizes" ] && ! command -v sway >/dev/null; then
  echo "no Wayland runs: sway is not installed (scripts/setup.sh test)"
  wayland_sizes=
fi
if [ -n "$wayland_sizes" ] && [ -n "$peer" ] && ! command -v Xwayland >/dev/null; then
  echo "no peer on Wayland: Xwayland is not installed (scripts/setup.sh test)"
  peer=
fi
for size in $wayland_sizes; do
  pair wayland "$size"
done
# Two outputs of each Wayland size, a sketch on each: what a second monitor
# adds (not with --seed: the seeded renderer has one window).
[ -n "$seed" ] && [ -n "$wayland_sizes" ] && echo "no Wayland runs of two outputs with --seed"
for size in $( [ -z "$seed" ] && echo "$wayland_sizes"); do
  start_server "$size" wayland
  # $wayland_env: VARIABLE=value words, split on purpose
  env $wayland_env SWAYSOCK="$(echo "$work"/sway/sway-ipc.*.sock)" \
    sh -c 'swaymsg -q create_output && swaymsg -q output HEADLESS-2 mode "$0"' "$size"
  run_on_server "renderer 2 x $size Wayland" "$client_env" 0 "$build/$program" "${renderer_args[@]}"
  stop_server
done

# One monitor and two on X11, a sketch on each: a Xephyr of one head and one
# of two heads (Xinerama) of the first X11 size, shown on an Xvfb that
# counts as its server too.
start_xephyr() {  # size heads
  local w="${1%x*}" h="${1#*x}" ready number screens=() i
  for (( i = 0; i < $2; i++ )); do screens+=(-screen "${w}x${h}+$(( i * w ))+0"); done
  start_virtual_display "$(( w * $2 ))x$h"
  ready="$work/xephyr-ready"
  : > "$ready"
  DISPLAY="$display" Xephyr -displayfd 3 +xinerama "${screens[@]}" -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
  servers="$xvfb $!"
  server=$!
  pids+=($servers)
  for _ in $(seq 300); do number="$(head -n 1 "$ready")"; [ -n "$number" ] && break; sleep 0.1; done
  [ -n "$number" ] || { echo "cost.sh: Xephyr would not start" >&2; exit 1; }
  display=":$number"
  # RandR's monitors as the heads: its one output spans them all.
  for (( i = 0; i < $2 && $2 > 1; i++ )); do
    DISPLAY="$display" xrandr --setmonitor "head$i" "$w/$(( w / 4 ))x$h/$(( h / 4 ))+$(( i * w ))+0" \
      "$( [ "$i" -eq 0 ] && echo default || echo none)" >/dev/null 2>&1
  done
}
first_size="${sizes%% *}"
if [ -n "$first_size" ] && [ -z "$seed" ] && command -v Xephyr >/dev/null; then
  for heads in 1 2; do
    start_xephyr "$first_size" "$heads"
    run_on_server "renderer $heads x $first_size X11 heads" "DISPLAY=$display" 0 "$build/$program"
    stop_server
  done
else
  echo "no X11 runs of several monitors (they need Xephyr, and no --seed: the seeded renderer has one window)"
fi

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
measure "loader watching" "$loader" "$loader_seconds" "" alone
stop "$loader"
[ -n "$child" ] && stop "$child"
stop_server
