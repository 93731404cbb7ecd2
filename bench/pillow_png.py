#!/usr/bin/python3
"""Times Pillow's PNG save (defaults: zlib level 6, adaptive filters) and load
of the benchmark photograph, in process, on libpng's zlib.

A comparison tool for bench/PngBench.cpp, not part of the tests.
Usage: bench/pillow_png.py [photo] [repeats]
"""
import io
import os
import sys
import time

from PIL import Image

photo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "bench", "photo-6000x4000.jpg")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
img = Image.open(photo).convert("RGB")
img.load()


def timed(f):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        out = f()
        times.append(time.perf_counter() - t0)
    times.sort()
    return times, out


def save():
    buf = io.BytesIO()
    img.save(buf, format="PNG")
    return buf.getvalue()


save_times, data = timed(save)


def load():
    im = Image.open(io.BytesIO(data))
    im.load()
    return im


load_times, _ = timed(load)
for name, times in (("save", save_times), ("load", load_times)):
    print(f"Pillow {Image.__version__} PNG {name} {img.size[0]}x{img.size[1]}: "
          f"min {times[0] * 1000:.0f} ms, median {times[len(times) // 2] * 1000:.0f} ms over {repeats}")
print(f"file {len(data) / 1e6:.2f} MB")
