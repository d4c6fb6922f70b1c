#!/usr/bin/env bash
# bench/photo_formats.sh [BUILD]: the time and peak memory of reading one
# 12-megapixel photo (4000x3000, made from a bundled one) in each format the
# renderer reads, fitted for sketching as the renderer's reader does and at
# full size as the tools do. BUILD (build-bench) is a release build with
# the benchmarks: cmake --preset bench && cmake --build --preset bench.
set -euo pipefail
build="${1:-build-bench}"
tool="$build/bin/photo_decode"
[ -x "$tool" ] || { echo "photo_formats: no $tool (build the bench preset)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/velloria-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
here="$(dirname "$0")/.."
/usr/bin/convert "$here/assets/photos/honeybee_1620x1280.jpg" -resize '4000x3000!' -quality 92 "$work/photo.jpg"
/usr/bin/convert "$work/photo.jpg" "$work/photo.png"
heif-enc -q 80 "$work/photo.jpg" -o "$work/photo.heic" >/dev/null
heif-enc -A -q 80 "$work/photo.jpg" -o "$work/photo.avif" >/dev/null
cwebp -quiet -q 80 "$work/photo.jpg" -o "$work/photo.webp"
printf '%-6s %-8s %10s %12s %10s\n' format read "file KiB" "decode ms" "peak MiB"
for format in jpg png heic avif webp; do
  file="$work/photo.$format"
  for mode in fitted whole; do
    args=("$file")
    [ "$mode" = whole ] && args+=(--whole)
    best=""
    peak=0
    # The best of three runs: the machine is shared.
    for run in 1 2 3; do
      out="$( { /usr/bin/time -f '%M' "$tool" "${args[@]}" ; } 2>&1 )"
      ms="$(printf '%s\n' "$out" | sed -n 's/.* in \([0-9.]*\) ms/\1/p')"
      kb="$(printf '%s\n' "$out" | tail -n 1)"
      if [ -z "$best" ] || awk "BEGIN{exit !($ms < $best)}"; then best="$ms"; fi
      [ "$kb" -gt "$peak" ] && peak="$kb"
    done
    printf '%-6s %-8s %10d %12s %10.1f\n' "$format" "$mode" $(( $(stat -c %s "$file") / 1024 )) "$best" \
      "$(awk "BEGIN{print $peak/1024}")"
  done
done
