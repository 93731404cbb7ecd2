#!/usr/bin/env bash
# Times the peers of bench/RankBench.cpp on the benchmark photograph:
# `vips rank` (one thread, its load and save time taken off through a plain
# copy of the same file) and Pillow's MedianFilter in process.
# A comparison tool, not part of the tests. Usage: bench/peers_median.sh [photo] [repeats]
set -euo pipefail
photo=${1:-$(dirname "$0")/../../shared/bench/photo-6000x4000.jpg}
repeats=${2:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export VIPS_CONCURRENCY=1
vips copy "$photo" "$tmp/photo.v"
best() { # command...: the fastest of $repeats runs, in ms
  local b=""
  for _ in $(seq "$repeats"); do
    local t0=$(date +%s%N); "$@" >/dev/null; local t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 ))
    if [[ -z $b || $ms -lt $b ]]; then b=$ms; fi
  done
  echo "$b"
}
copy=$(best vips copy "$tmp/photo.v" "$tmp/out.v")
echo "vips $(vips --version | cut -d- -f2) copy (load+save) : ${copy} ms"
for size in 3 7; do
  index=$(( size * size / 2 ))
  t=$(best vips rank "$tmp/photo.v" "$tmp/out.v" "$size" "$size" "$index")
  echo "vips rank ${size}x${size} median: ${t} ms total, $(( t - copy )) ms net"
done
/usr/bin/python3 - "$photo" "$repeats" <<'PY'
import sys, time
from PIL import Image, ImageFilter
img = Image.open(sys.argv[1]).convert("RGB"); img.load()
for size in (3, 7):
    f = ImageFilter.MedianFilter(size)
    times = []
    for _ in range(int(sys.argv[2])):
        t0 = time.perf_counter(); img.filter(f); times.append(time.perf_counter() - t0)
    print(f"Pillow {Image.__version__} MedianFilter({size}): min {min(times) * 1000:.0f} ms")
PY
