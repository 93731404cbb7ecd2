#pragma once
// Helpers of the foreign-reader tests: bytes from hex text, Targa files made
// by hand, our picture as RGBA and the reference decoder's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ReferenceTools.h"
#include "platform/Bitmap.h"
#include "platform/Streams.h"

namespace foreigntest {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(uint8_t(std::stoul(word, nullptr, 16)));
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

// An 18-byte Targa header.
struct TTgaHeader {
  uint8_t IdLength = 0, ColorMapType = 0, ImageType = 2;
  uint16_t MapStart = 0, MapLength = 0;
  uint8_t MapEntrySize = 0;
  uint16_t Width = 1, Height = 1;
  uint8_t Depth = 24, Descriptor = 0;
  Bytes ToBytes() const {
    Bytes b(18);
    b[0] = IdLength, b[1] = ColorMapType, b[2] = ImageType;
    PutU16LE(&b[3], MapStart);
    PutU16LE(&b[5], MapLength);
    b[7] = MapEntrySize;
    PutU16LE(&b[12], Width);
    PutU16LE(&b[14], Height);
    b[16] = Depth, b[17] = Descriptor;
    return b;
  }
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Our picture as R, G, B, A bytes, row by row from the top; alpha is 255
// unless the bitmap is 32-bit.
inline Bytes PictureRGBA(const TBitmap& bmp) {
  Bytes out;
  out.reserve(size_t(bmp.Width()) * size_t(bmp.Height()) * 4);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const TColor c = bmp.GetPixel(x, y);
      const uint8_t a = bmp.PixelFormat() == pf32bit ? bmp.ScanLine(y)[4 * x + 3] : 255;
      out.insert(out.end(), {uint8_t(c & 0xFF), uint8_t((c >> 8) & 0xFF), uint8_t((c >> 16) & 0xFF), a});
    }
  return out;
}

// The reference decoder (ImageMagick): 8-bit RGBA, top row first. ok is false
// when it refuses the file. options go before the output's.
inline Bytes ReferenceRGBA(const std::string& path, bool& ok, int* width = nullptr, int* height = nullptr,
                           const std::string& options = "") {
  Bytes raw;
  ok = false;
  if (!qdtest::RequireReferenceTool("convert") || !qdtest::RequireReferenceTool("identify")) return raw;
  if (width && height) {
    FILE* p = popen(("identify -format '%w %h' '" + path + "' 2>/dev/null").c_str(), "r");
    if (p) {
      if (std::fscanf(p, "%d %d", width, height) != 2) *width = *height = -1;
      pclose(p);
    }
  }
  FILE* p = popen(("convert '" + path + "' " + options + " -auto-orient -depth 8 rgba:- 2>/dev/null").c_str(), "r");
  if (!p) return raw;
  uint8_t buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) raw.insert(raw.end(), buf, buf + n);
  ok = pclose(p) == 0 && !raw.empty();
  return raw;
}

}  // namespace foreigntest

namespace foreigntest {

// The second reference decoder, for Paintshop Pro files (which ImageMagick
// does not read): GIMP exports the first layer of each file, placed on the
// picture, as <outDir>/<index>.png. False when GIMP is missing or fails.
inline bool GimpFirstLayers(const std::vector<std::string>& files, const std::string& outDir) {
  if (!qdtest::RequireReferenceTool("gimp-console")) return false;
  std::string script =
      "(define (first-layer in out)"
      " (let* ((img (car (gimp-file-load RUN-NONINTERACTIVE in in)))"
      "        (layers (vector->list (cadr (gimp-image-get-layers img))))"
      "        (bottom (car (last-pair layers))))"
      "  (for-each (lambda (l) (gimp-item-set-visible l (if (= l bottom) TRUE FALSE))) layers)"
      "  (let ((merged (car (gimp-image-merge-visible-layers img CLIP-TO-IMAGE))))"
      "   (file-png-save2 RUN-NONINTERACTIVE img merged out out FALSE 9 FALSE FALSE FALSE FALSE FALSE FALSE FALSE))"
      "  (gimp-image-delete img)))";
  for (size_t i = 0; i < files.size(); ++i)
    script += " (first-layer \"" + files[i] + "\" \"" + outDir + "/" + std::to_string(i) + ".png\")";
  const std::string command = "gimp-console -i -d -f --batch-interpreter plug-in-script-fu-eval -b '" + script +
                              "' -b '(gimp-quit 0)' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace foreigntest
