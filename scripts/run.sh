#!/usr/bin/env bash
# Installs the packages of the run list (scripts/setup.sh run), builds the
# screen saver optimised (the release preset, only the renderer and its data
# folder: no tests, tools or benchmarks beyond what the data folder needs)
# and runs it on the bundled pictures. With a display it covers the screen
# until a key or a click; without one it runs in a virtual display for about
# 20 seconds, at the fastest drawing speed so that the last screenshot shows
# a readable sketch, and writes screenshots of the cycle to a folder it
# names, listed in time order.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target velloria velloria_data
data="$PWD/build-release/share/velloria"
velloria="$PWD/build-release/bin/velloria"

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd "$data"
  exec "$velloria"
fi

shots="$(mktemp -d /tmp/velloria-shots-XXXXXX)"
source scripts/virtual_display.sh
start_virtual_display 1280x720
trap 'kill $renderer $xvfb 2>/dev/null || true' EXIT
(cd "$data" && DISPLAY="$display" exec "$velloria" -speed 100) &
renderer=$!
echo "No display: running the screen saver in a virtual 1280x720 display for 20 seconds, at speed 100."
for t in 1 3 6 10 15 20; do
  sleep $(( t - ${last:-0} ))
  last=$t
  DISPLAY="$display" xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shots/after-$(printf %02d "$t")s.png"
done
kill -TERM $renderer 2>/dev/null || true
wait $renderer 2>/dev/null || true
echo "Screenshots of the cycle, in time order: $shots"
ls "$shots"
