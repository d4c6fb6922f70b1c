#!/usr/bin/env bash
# How fast velloria-sketch turns a drawing into a video, and in how much
# memory: a bundled 1920x1080 photo drawn at 1920x1080 (or --size WxH) and DrawSpeed 70 to
# .mp4 (by default; --format webm or gif for the others), its encoding speed
# as a multiple of real time (the video's length over the wall time of the
# whole command) and its peak resident memory. Run by hand on an otherwise
# quiet machine; it is not a test and fails on nothing but a failed command.
#
#   bench/sketch_video.sh [--build DIR] [--format mp4|webm|gif] [--runs N] [--seed N] [--size WxH]
#
# DIR is a build folder (default build-bench: `cmake --preset bench` and
# `cmake --build --preset bench --target velloria-sketch`).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
format=mp4
runs=3
seed=1
frame=1920x1080
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --format) format="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --size) frame="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "sketch_video.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
sketch="$build/bin/velloria-sketch"
[ -x "$sketch" ] || { echo "sketch_video.sh: $sketch is missing (build it first)" >&2; exit 1; }
photo=assets/photos/seeding_1920x1080.jpg

work="$(mktemp -d /tmp/velloria-sketch-video-XXXXXX)"
trap 'rm -rf "$work"' EXIT

echo "$photo at $frame, DrawSpeed 70, seed $seed, to .$format; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$work/time" \
    "$sketch" --seed "$seed" --size "$frame" --speed 70 "$photo" "$work/drawing.$format" 2>/dev/null
  read -r wall rss < "$work/time"
  length="$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/drawing.$format")"
  size="$(stat -c %s "$work/drawing.$format")"
  awk -v run="$run" -v wall="$wall" -v rss="$rss" -v seconds="$length" -v size="$size" 'BEGIN {
    printf "run %d: %.1f s of video in %.2f s: %.1fx real time, peak RSS %.0f MB, %.1f MB file\n",
           run, seconds, wall, seconds / wall, rss / 1024, size / 1048576 }'
done
