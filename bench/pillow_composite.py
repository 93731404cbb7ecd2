#!/usr/bin/python3
"""Times Pillow's alpha_composite of two 6000 x 4000 RGBA pictures, in process.

A comparison tool for bench/BlendBench.cpp, not part of the tests: the photograph
with its green channel as alpha over the photograph upside down.
Usage: bench/pillow_composite.py [photo] [repeats]
"""
import os
import sys
import time

from PIL import Image

photo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "bench", "photo-6000x4000.jpg")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 10
rgb = Image.open(photo).convert("RGB")
rgb.load()
top = rgb.copy()
top.putalpha(rgb.getchannel("G"))
under = rgb.transpose(Image.FLIP_TOP_BOTTOM).convert("RGBA")
Image.alpha_composite(under, top)  # warm-up
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    Image.alpha_composite(under, top)
    times.append(time.perf_counter() - t0)
times.sort()
print(f"Pillow {Image.__version__} alpha_composite {rgb.size[0]}x{rgb.size[1]} RGBA: "
      f"min {times[0] * 1000:.1f} ms, median {times[len(times) // 2] * 1000:.1f} ms over {repeats}")
