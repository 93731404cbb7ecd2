#!/usr/bin/env bash
# Rebuilds the GIF fixtures with ImageMagick and giflib's tools; each *.idx is
# giflib's raw raster dump (giftext -r: every frame, rows in file order).
set -euo pipefail
cd "$(dirname "$0")"
plasma() { convert -seed "$1" -size 41x29 plasma:fractal "$2"; }
for b in 1 2 3 4 5 6 7 8; do
  plasma $b /tmp/qd-plasma.png
  convert /tmp/qd-plasma.png +dither -colors $((1 << b)) bpp$b.gif
done
plasma 11 /tmp/qd-plasma.png
convert /tmp/qd-plasma.png +dither -colors 64 -interlace GIF interlaced.gif
convert /tmp/qd-plasma.png +dither -colors 16 -transparent "$(convert bpp4.gif -format '%[pixel:p{0,0}]' info:)" transparent.gif
convert bpp4.gif -fill '#102030' -transparent "$(convert bpp4.gif -format '%[pixel:p{0,0}]' info:)" transparent.gif
# Two frames with their own tables, looping.
convert -delay 10 -loop 0 bpp5.gif bpp3.gif animated.gif
# Unknown application extension, text extension and a comment after the image.
{ gifbuild -d bpp6.gif; printf 'extension ff\nQDTESTAP1.0\n\\x01\\x02\\x03\\x00\\x04\nend\n\ncomment\ntrailing comment\nend\n'; } >/tmp/qd-extras.txt
# gifbuild keeps ImageMagick's own application block as one 24-byte block: drop it.
sed -i '/^extension 0xff$/,/^end$/d' /tmp/qd-extras.txt
sed -i '0,/^image # 1/s//extension ff\nQDTESTAP1.0\nhello\nend\n\nimage # 1/' /tmp/qd-extras.txt
gifbuild /tmp/qd-extras.txt >extras.gif
# The image data of bpp8.gif in sub-blocks of one byte.
python3 - bpp8.gif onebyte.gif <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
p = 13 + (3 * (2 << (d[10] & 7)) if d[10] & 0x80 else 0)
while d[p] == 0x21:
    p += 2
    while d[p]: p += d[p] + 1
    p += 1
assert d[p] == 0x2C
flags = d[p + 9]
p += 10 + (3 * (2 << (flags & 7)) if flags & 0x80 else 0)
out = bytearray(d[:p + 1]); p += 1
data = bytearray()
while d[p]: data += d[p + 1:p + 1 + d[p]]; p += d[p] + 1
for b in data: out += bytes([1, b])
out += b'\x00' + d[p + 1:]
open(sys.argv[2], 'wb').write(out)
PY
# giftext -r also prints some extensions: dump a copy without them.
for f in *.gif; do
  python3 - "$f" /tmp/qd-bare.gif <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
p = 13 + (3 * (2 << (d[10] & 7)) if d[10] & 0x80 else 0)
out = bytearray(d[:p])
def blocks(p):
    while d[p]: p += d[p] + 1
    return p + 1
while d[p] != 0x3B:
    if d[p] == 0x21:
        p = blocks(p + 2)
        continue
    q = p + 10 + (3 * (2 << (d[p + 9] & 7)) if d[p + 9] & 0x80 else 0) + 1
    q = blocks(q)
    out += d[p:q]; p = q
out += b'\x3B'
open(sys.argv[2], 'wb').write(out)
PY
  giftext -r /tmp/qd-bare.gif >"${f%.gif}.idx"
done
rm -f /tmp/qd-bare.gif
rm -f /tmp/qd-plasma.png /tmp/qd-extras.txt
