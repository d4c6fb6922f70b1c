#!/usr/bin/env bash
# Where the renderer's CPU goes, phase by phase: the renderer's ticks driven
# on a virtual X server, seeded so that two builds draw the same pictures,
# each tick timed on the CPU clock and counted to its phase (drawing,
# preparing a picture, erasing, fading). Run by hand on a quiet machine; not a
# test.
#
#   bench/tick_phases.sh [--build DIR] [--size WxH] [--ticks N] [--seed N]
#
# DIR is a build folder (default build-release, with the targets tick_phases
# and velloria_data built). Defaults: 1920x1080, 1200 ticks (two minutes), seed 5.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-release
size=1920x1080
ticks=1200
seed=5
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --ticks) ticks="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "tick_phases.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" && pwd)"
for f in bin/tick_phases share/velloria/intro.clp; do
  [ -e "$build/$f" ] || { echo "tick_phases.sh: $build/$f is missing (build it first)" >&2; exit 1; }
done

source scripts/virtual_display.sh
work="$(mktemp -d /tmp/velloria-phases-XXXXXX)"
trap 'kill "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
start_virtual_display "$size"
ln -s "$build/share/velloria/clp" "$work/clp"
ln -s "$build/share/velloria/intro.clp" "$work/intro.clp"
printf 'DrawSpeed=100\r\n' > "$work/velloria.ini"
echo "renderer ticks at $size, seed $seed"
DISPLAY="$display" "$build/bin/tick_phases" "$work" "$ticks" "$seed" "$xvfb"
