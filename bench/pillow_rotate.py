#!/usr/bin/python3
"""Times Pillow's rotate(17, BILINEAR) on the benchmark photograph, in process.

A comparison tool for bench/TransformBench.cpp, not part of the tests.
Usage: bench/pillow_rotate.py [photo] [repeats]
"""
import os
import sys
import time

from PIL import Image

photo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "bench", "photo-6000x4000.jpg")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 10
img = Image.open(photo).convert("RGB")
img.load()
img.rotate(17, Image.BILINEAR)  # warm-up
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    img.rotate(17, Image.BILINEAR)
    times.append(time.perf_counter() - t0)
times.sort()
print(f"Pillow {Image.__version__} rotate(17, BILINEAR) {img.size[0]}x{img.size[1]}: "
      f"min {times[0] * 1000:.1f} ms, median {times[len(times) // 2] * 1000:.1f} ms over {repeats}")
