#!/usr/bin/env bash
# The renderer's memory over a long run: it draws a folder of 30 varied
# large photos (JPEG and PNG, 2 to 24 megapixels, landscape, portrait and
# panorama, made from the bundled ones) on a virtual X server (Xvfb) at
# 1920x1080, and every minute prints the resident (RSS) and proportional
# (Pss, from smaps_rollup) memory of the renderer and of its photo reader,
# with the bytes the reader has read so far (the photos' progress). At the
# end: each figure's first, lowest, highest and last value, and the highest
# after the first cycle of photos (the second half of the run). Run by hand;
# it is not a test and fails on nothing but a program that does not start.
#
#   bench/soak.sh [--build DIR] [--minutes N] [--interval SECONDS] [--size WxH]
#
# DIR is a build folder (default build-bench: `cmake --preset bench` and
# `cmake --build --preset bench --target velloria`); N defaults to 60, the
# interval to 60 s, the size to 1920x1080. The renderer draws at speed 100.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
minutes=60
interval=60
size=1920x1080
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --minutes) minutes="$2"; shift 2 ;;
    --interval) interval="$2"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" && pwd)"
[ -x "$build/bin/velloria" ] || { echo "soak.sh: $build/bin/velloria is missing (build it first)" >&2; exit 1; }
convert=/usr/bin/convert

. bench/scratch.sh
bench_scratch soak
trap 'exit 130' INT TERM

# Thirty photos: the bundled photos at several shapes and sizes, every third a PNG.
mkdir -p "$work/photos" "$work/data/clp"
shapes=("6000x4000" "3000x4500" "8000x1500" "4000x3000" "2500x2500" "1800x1200")
n=0
for k in 0 1 2 3; do
  for photo in assets/photos/*.jpg; do
    [ $n -lt 30 ] || break
    shape="${shapes[$(( (n + k * 2) % ${#shapes[@]} ))]}"
    ext=jpg
    [ $(( n % 3 )) -eq 2 ] && ext=png
    quality=90
    [ $ext = png ] && quality=10  # zlib's fastest level: the photos are made in seconds
    # The middle of the photo at the shape's proportions, then scaled up to it.
    w="${shape%x*}" h="${shape#*x}"
    sw="$(/usr/bin/identify -format %w "$photo")" sh="$(/usr/bin/identify -format %h "$photo")"
    cw=$sw ch=$(( sw * h / w ))
    [ "$ch" -le "$sh" ] || { ch=$sh; cw=$(( sh * w / h )); }
    "$convert" "$photo" -gravity center -crop "${cw}x${ch}+0+0" +repage -filter Triangle -resize "${shape}!" \
      $([ $k -eq 1 ] && echo -flop) -quality $quality "$work/photos/photo-$n.$ext"
    n=$(( n + 1 ))
  done
done
echo "soak: $n photos in $work/photos, $(du -sh "$work/photos" | cut -f1)"

display=":$(( 200 + RANDOM % 500 ))"
Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY="$display" VELLORIA_PLATFORM=x11 "$build/bin/velloria" --data "$work/data" -photos "$work/photos" \
  -speed 100 2>"$work/renderer.log" &
renderer=$!
pids+=($renderer)

kb() { awk -v key="$2" '$1 == key":" { print $2 }' "$1" 2>/dev/null || true; }
rss() { kb "/proc/$1/status" VmRSS; }
pss() { kb "/proc/$1/smaps_rollup" Pss; }
reader_of() { pgrep -P "$1" | head -1; }
mb() { [ -n "$1" ] && awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }' || echo "-"; }

samples="$work/samples"
: >"$samples"
printf "%6s  %-21s  %-21s  %s\n" minute "renderer RSS / Pss MB" "reader RSS / Pss MB" "read MB"
for minute in $(seq 1 "$minutes"); do
  sleep "$interval"
  kill -0 "$renderer" 2>/dev/null || { echo "soak: the renderer ended:"; cat "$work/renderer.log"; exit 1; }
  reader="$(reader_of "$renderer")"
  r_rss="$(rss "$renderer")" r_pss="$(pss "$renderer")"
  w_rss="" w_pss="" read_mb="-"
  if [ -n "$reader" ]; then
    w_rss="$(rss "$reader")" w_pss="$(pss "$reader")"
    read_mb="$(awk '$1 == "rchar:" { printf "%.0f", $2 / 1048576 }' "/proc/$reader/io" 2>/dev/null || echo -)"
  fi
  printf "%6d  %9s / %-9s  %9s / %-9s  %s\n" "$minute" "$(mb "$r_rss")" "$(mb "$r_pss")" "$(mb "$w_rss")" \
    "$(mb "$w_pss")" "$read_mb"
  echo "$minute ${r_rss:-0} ${r_pss:-0} ${w_rss:-0} ${w_pss:-0}" >>"$samples"
done

awk -v half=$(( minutes / 2 )) '
  { for (i = 2; i <= 5; ++i) { v[NR, i] = $i; if (NR == 1 || $i < lo[i]) lo[i] = $i; if ($i > hi[i]) hi[i] = $i;
      if ($1 > half && $i > late[i]) late[i] = $i } }
  END {
    split("renderer RSS,renderer Pss,reader RSS,reader Pss", name, ",")
    for (i = 2; i <= 5; ++i)
      printf "%-13s first %6.1f  lowest %6.1f  highest %6.1f  last %6.1f  highest in the second half %6.1f MB\n",
             name[i - 1], v[1, i] / 1024, lo[i] / 1024, hi[i] / 1024, v[NR, i] / 1024, late[i] / 1024
  }' "$samples"
grep -v '^$' "$work/renderer.log" | sort | uniq -c | sort -rn | head -5 || true
