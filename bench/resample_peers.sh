#!/usr/bin/env bash
# Times the peers of bench/ResampleBench.cpp on the benchmark photograph:
# Pillow's resize in process and vips resize on one thread (its own load and
# save time, measured by plain copies, is subtracted). A comparison tool, not
# part of the tests. Usage: bench/resample_peers.sh [photo] [repeats]
set -euo pipefail
photo=${1:-$(dirname "$0")/../../shared/bench/photo-6000x4000.jpg}
repeats=${2:-5}

/usr/bin/python3 - "$photo" "$repeats" <<'PY'
import sys, time
from PIL import Image
img = Image.open(sys.argv[1]).convert("RGB"); img.load()
n = int(sys.argv[2])
for name, f in (("LANCZOS", Image.LANCZOS), ("BICUBIC", Image.BICUBIC)):
    for size in ((3000, 2000), (12000, 8000)):
        img.resize(size, f)
        t = []
        for _ in range(n):
            t0 = time.perf_counter(); img.resize(size, f); t.append(time.perf_counter() - t0)
        t.sort()
        print(f"Pillow {Image.__version__} resize {size[0]}x{size[1]} {name}: min {t[0]*1000:.0f} ms, median {t[len(t)//2]*1000:.0f} ms")
PY

export VIPS_CONCURRENCY=1
work=$(mktemp -d /dev/shm/resample.XXXXXX)
trap 'rm -rf "$work"' EXIT
vips copy "$photo" "$work/in.v"
best() {  # the fastest of $repeats runs of a command, in ms
  local b=999999
  for _ in $(seq "$repeats"); do
    local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    local ms=$(( (t1 - t0) / 1000000 )); (( ms < b )) && b=$ms
  done
  echo "$b"
}
for scale in 0.5 2; do
  vips resize "$work/in.v" "$work/ref.v" "$scale"
  copy_in=$(best vips copy "$work/in.v" "$work/c1.v")
  copy_out=$(best vips copy "$work/ref.v" "$work/c2.v")
  overhead=$(( (copy_in + copy_out) / 2 ))
  for kernel in lanczos3 cubic; do
    t=$(best vips resize "$work/in.v" "$work/out.v" "$scale" --kernel "$kernel")
    echo "vips $(vips --version | head -1 | cut -d' ' -f1-2) resize x$scale $kernel: $t ms total, $((t - overhead)) ms without load and save ($overhead ms)"
  done
done
