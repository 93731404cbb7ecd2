#!/usr/bin/env bash
# Times ImageMagick on the GIF work of bench/HubBench.cpp: the photograph
# reduced to 256 colours with Floyd-Steinberg and written, then read back.
# A comparison tool, not part of the tests. Usage: bench/magick_gif.sh [photo] [repeats]
set -euo pipefail
photo=${1:-$(dirname "$0")/../../shared/bench/photo-6000x4000.jpg}
repeats=${2:-3}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
convert "$photo" "$dir/photo.ppm"
best() { sort -n | head -1; }
for _ in $(seq "$repeats"); do
  /usr/bin/time -f %e convert "$dir/photo.ppm" -dither FloydSteinberg -colors 256 "$dir/out.gif" 2>&1
done | best | sed 's/^/save (quantize + write) s: /'
for _ in $(seq "$repeats"); do
  /usr/bin/time -f %e convert "$dir/out.gif" "$dir/back.ppm" 2>&1
done | best | sed 's/^/open (read + write ppm) s: /'
ls -l "$dir/out.gif" | awk '{print "file MB: " $5 / 1e6}'
