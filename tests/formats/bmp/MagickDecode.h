/*
 * Decodes a picture with ImageMagick's command-line tools into plain RGBA bytes and compares one
 * of our bitmaps with them pixel by pixel. MagickRgba asks for the size first, then for the
 * pixels, and reports a failure of either step as a picture of width 0. CountDifferences walks the
 * reference's size, so callers must first make sure that the picture was read and that both sizes
 * agree.
 */
#pragma once
// ImageMagick as the independent reference decoder of the BMP and icon tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReferenceTools.h"
#include "platform/Bitmap.h"

namespace bmptest {

inline testing::AssertionResult HaveMagick() {
  const testing::AssertionResult convert = qdtest::ReferenceToolPresent("convert");
  return convert ? qdtest::ReferenceToolPresent("identify") : convert;
}

struct TRgbaPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Rgba;
};

// A command that cannot start gives an empty string, and the exit status is dropped, so callers
// judge success by the text alone.
inline std::string RunText(const std::string& cmd) {
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// One frame as 8-bit RGBA; Width 0 when ImageMagick cannot read it.
inline TRgbaPicture MagickRgba(const std::string& path, int frame = 0) {
  TRgbaPicture p;
  if (!qdtest::RequireReferenceTool("identify") || !qdtest::RequireReferenceTool("convert")) return p;
  // The quotes keep the shell from taking the bracketed frame index as a file name pattern.
  const std::string source = "'" + path + "[" + std::to_string(frame) + "]'";
  const std::string size = RunText("identify -format '%w %h' " + source + " 2>/dev/null");
  if (std::sscanf(size.c_str(), "%d %d", &p.Width, &p.Height) != 2) return {};
  const std::string data = RunText("convert " + source + " -depth 8 RGBA:- 2>/dev/null");
  // A 5 x 2 picture must give exactly 40 bytes; any other amount counts as unreadable.
  if (data.size() != size_t(p.Width) * size_t(p.Height) * 4) return {};
  p.Rgba.assign(data.begin(), data.end());
  return p;
}

// Counts pixels whose colour (and alpha, when asked) differ by more than
// tolerance; alpha from the fourth byte of a 32-bit picture.
inline int CountDifferences(const TBitmap& ours, const TRgbaPicture& ref, bool withAlpha, std::string& first,
                            int tolerance = 0) {
  int diffs = 0;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      // Rows are packed without padding: in a picture 5 wide, pixel (2, 1) starts at byte (5 + 2)
      // * 4 = 28.
      const uint8_t* r = ref.Rgba.data() + (size_t(y) * size_t(ref.Width) + size_t(x)) * 4;
      const TColor c = ours.GetPixel(x, y);
      int red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
      auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
      bool same = near(red, r[0]) && near(green, r[1]) && near(blue, r[2]);
      if (withAlpha && ours.PixelFormat() == pf32bit) same = same && near(ours.ScanLine(y)[4 * x + 3], r[3]);
      // Only a mismatch reaches the increment, so the text describes the first one and stays
      // untouched when there is none.
      if (!same && diffs++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + std::to_string(red) + "," +
                std::to_string(green) + "," + std::to_string(blue) + " ref " + std::to_string(r[0]) + "," +
                std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
    }
  return diffs;
}

}  // namespace bmptest
