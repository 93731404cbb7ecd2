#!/usr/bin/python3
"""Times the peers of bench/BlursBench.cpp on the benchmark photograph.

libvips through its command line with one thread (VIPS_CONCURRENCY=1): each
operation's time minus the time of a plain copy through the same tool (load and
save). Pillow in process on the decoded picture. Not part of the tests.
Usage: bench/peers_blur.py [photo] [repeats]
"""
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageFilter

photo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "bench", "photo-6000x4000.jpg")
repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
SHARPEN = [-1, -2, -1, -2, 28, -2, -1, -2, -1]


def best(fn):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times)


with tempfile.TemporaryDirectory() as tmp:
    # A decoded copy in vips' own format, so loading costs little and the same for every run.
    src = os.path.join(tmp, "photo.v")
    out = os.path.join(tmp, "out.v")
    env = dict(os.environ, VIPS_CONCURRENCY="1")
    subprocess.run(["vips", "copy", photo, src], check=True, env=env)
    mask = os.path.join(tmp, "sharpen.mat")
    with open(mask, "w") as f:
        f.write("3 3 16 0\n-1 -2 -1\n-2 28 -2\n-1 -2 -1\n")

    def vips(*args):
        return best(lambda: subprocess.run(["vips", *args], check=True, env=env))

    copy = vips("copy", src, out)
    print(f"vips copy (load + save) {copy * 1000:.0f} ms")
    for label, args in [
        ("vips gaussblur sigma 5", ["gaussblur", src, out, "5"]),
        ("vips gaussblur sigma 12", ["gaussblur", src, out, "12"]),
        ("vips conv 3x3 sharpen (integer)", ["conv", src, out, mask, "--precision", "integer"]),
        ("vips conv 3x3 sharpen (float)", ["conv", src, out, mask]),
    ]:
        print(f"{label}: {(vips(*args) - copy) * 1000:.0f} ms net")

img = Image.open(photo).convert("RGB")
img.load()
print(f"Pillow {Image.__version__}")
for label, flt in [
    ("GaussianBlur(5)", ImageFilter.GaussianBlur(5)),
    ("GaussianBlur(12)", ImageFilter.GaussianBlur(12)),
    ("BoxBlur(5)", ImageFilter.BoxBlur(5)),
    ("BoxBlur(50)", ImageFilter.BoxBlur(50)),
    ("Kernel 3x3 sharpen", ImageFilter.Kernel((3, 3), SHARPEN, scale=16)),
]:
    print(f"Pillow {label}: {best(lambda: img.filter(flt)) * 1000:.0f} ms")
