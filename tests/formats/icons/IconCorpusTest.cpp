// Icons and cursors of the corpora decode with their masks as ImageMagick
// decodes the same image of the file; damaged ones are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/icons/IconGraphic.h"
#include "platform/Exceptions.h"
#include "tests/formats/bmp/MagickDecode.h"

namespace fs = std::filesystem;
using namespace bmptest;

namespace {

std::vector<std::string> IconsIn(const std::string& folder, bool recursive) {
  std::vector<std::string> out;
  const fs::path dir = fs::path(QD_SHARED_DIR) / "corpora" / folder;
  auto take = [&](const fs::directory_entry& e) {
    const std::string ext = e.path().extension().string();
    // The comparison is case-sensitive, so a file ending in ".ICO" is left out.
    if (e.is_regular_file() && (ext == ".ico" || ext == ".cur")) out.push_back(e.path().string());
  };
  if (recursive) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) take(e);
  } else {
    for (const auto& e : fs::directory_iterator(dir)) take(e);
  }
  // Directory order is unspecified; sorting makes runs and their failures repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// Alpha of our icon: its alpha channel, else the mask (1 = transparent).
int AlphaAt(const TIconGraphic& icon, bool alpha, int x, int y) {
  if (alpha) return icon.Color().ScanLine(y)[4 * x + 3];
  // The leftmost pixel is the highest bit: x = 10 is read from byte 1, shifted right by 5.
  return (icon.Mask().ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
}

// A failed ASSERT leaves only this function, so the calling loop still goes on to the next file.
void ExpectSameAsMagick(const std::string& path) {
  SCOPED_TRACE(path);
  TIconGraphic icon;
  ASSERT_NO_THROW(icon.LoadFromFile(path));
  // ImageIndex is read after the load, when it names the image our reader picked; an icon file may
  // hold several, and ImageMagick must decode the same one.
  const TRgbaPicture ref = MagickRgba(path, icon.ImageIndex);
  ASSERT_GT(ref.Width, 0) << "ImageMagick cannot read image " << icon.ImageIndex;
  ASSERT_EQ(icon.GetWidth(), ref.Width);
  ASSERT_EQ(icon.GetHeight(), ref.Height);
  const bool alpha = icon.HasAlpha();
  int diffs = 0;
  std::string first;
  for (int y = 0; y < ref.Height; ++y)
    for (int x = 0; x < ref.Width; ++x) {
      const uint8_t* r = ref.Rgba.data() + (size_t(y) * size_t(ref.Width) + size_t(x)) * 4;
      const int a = AlphaAt(icon, alpha, x, y);
      const TColor c = icon.Color().GetPixel(x, y);
      bool same = a == r[3];
      // Colours count only where something is visible, since decoders may differ on what lies
      // under a fully transparent pixel.
      if (a > 0) same = same && (c & 0xFF) == r[0] && ((c >> 8) & 0xFF) == r[1] && ((c >> 16) & 0xFF) == r[2];
      // Every difference is counted but only the first is described, which keeps the report short
      // for a picture that is wrong throughout.
      if (!same && diffs++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours a=" + std::to_string(a) + " c=" +
                std::to_string(c) + " ref " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," +
                std::to_string(r[2]) + "," + std::to_string(r[3]);
    }
  EXPECT_EQ(diffs, 0) << first;
}

TEST(IconCorpus, PillowIconsMatchImageMagick) {
  ASSERT_TRUE(HaveMagick());
  const auto files = IconsIn("pillow", false);
  // Guards against a missing or thinned-out corpus, with which the loop would pass without testing
  // anything.
  ASSERT_GE(files.size(), 10u);
  for (const auto& f : files)
    if (f.find("no_cursors") == std::string::npos) ExpectSameAsMagick(f);
}

TEST(IconCorpus, ImageRsIconsMatchImageMagick) {
  ASSERT_TRUE(HaveMagick());
  const auto files = IconsIn("image-rs/images/ico", true);
  ASSERT_GE(files.size(), 10u);
  // ImageMagick applies the colour profile of bmp_v5_with_icc; we keep the samples.
  for (const auto& f : files)
    if (f.find("with_icc") == std::string::npos) ExpectSameAsMagick(f);
}

TEST(IconCorpus, DamagedIconsAreRefusedWithoutCrash) {
  auto files = IconsIn("image-rs/bad/ico", true);
  for (const auto& f : IconsIn("image-rs/regression/ico", true)) files.push_back(f);
  files.push_back(std::string(QD_SHARED_DIR) + "/corpora/pillow/no_cursors.cur");  // no image
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    TIconGraphic icon;
    // The base class is enough here: damage may surface as different program errors, but it must
    // not end in a crash or a loaded icon.
    EXPECT_THROW(icon.LoadFromFile(f), Exception) << f;
  }
}

}  // namespace
