// Every good BMP of the corpora decodes to ImageMagick's pixels; every bad
// one is refused with the program's error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/bmp/BmpCodec.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/formats/bmp/MagickDecode.h"

namespace fs = std::filesystem;
using namespace bmptest;

namespace {

std::vector<std::string> FilesIn(const std::string& folder, const std::string& ext = ".bmp") {
  std::vector<std::string> out;
  const fs::path dir = fs::path(QD_SHARED_DIR) / "corpora" / folder;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

// ImageMagick widens bit fields other than 5, 6 and 8 bits wide by shifting
// (4-bit 15 becomes 240); we repeat the bits (15 becomes 255), as image-rs's
// golden renderings do. Those files, and the three ImageMagick cannot read
// (2-bit palettes, alpha bit fields in a plain header), are compared with the
// golden PNG instead.
std::string ReferenceFor(const std::string& path) {
  static const char* const golden[] = {"R4_G4_B4", "rgb16-231", "rgb32-111110", "rgba16-1924",
                                       "rgba32-61754", "pal2", "rgba32abf", "rle24"};
  if (std::none_of(std::begin(golden), std::end(golden),
                   [&](const char* name) { return path.find(name) != std::string::npos; }))
    return path;
  const std::string marker = "/images/bmp/images/";
  const size_t at = path.find(marker);
  return path.substr(0, at) + "/reference/bmp/images/" + path.substr(at + marker.size()) + ".png";
}

void ExpectSameAsMagick(const std::string& path) {
  SCOPED_TRACE(path);
  TBitmapGraphic g;
  ASSERT_NO_THROW(g.LoadFromFile(path));
  const std::string reference = ReferenceFor(path);
  const TRgbaPicture ref = MagickRgba(reference);
  ASSERT_GT(ref.Width, 0) << "ImageMagick cannot read it";
  ASSERT_EQ(g.GetWidth(), ref.Width);
  ASSERT_EQ(g.GetHeight(), ref.Height);
  std::string first;
  // The golden renderings round 5-bit fields where we repeat bits: 1 apart at most.
  EXPECT_EQ(CountDifferences(g.Bitmap(), ref, false, first, reference == path ? 0 : 1), 0) << first;
}

TEST(BmpCorpus, PillowGoodSuiteMatchesImageMagick) {
  ASSERT_TRUE(HaveMagick());
  const auto files = FilesIn("pillow/bmp/g");
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) ExpectSameAsMagick(f);
}

TEST(BmpCorpus, ImageRsSuiteMatchesImageMagick) {
  ASSERT_TRUE(HaveMagick());
  int count = 0;
  for (const auto& f : FilesIn("image-rs/images/bmp")) {
    // lenient/ holds damaged files that some decoders accept; pal8badindex
    // names colours its palette lacks (pillow's suite counts it bad).
    if (f.find("/lenient/") != std::string::npos || f.find("pal8badindex") != std::string::npos) continue;
    ExpectSameAsMagick(f);
    ++count;
  }
  EXPECT_GT(count, 50);
}

// Damaged files that a lenient decoder may accept: refused, or read as
// ImageMagick reads them.
TEST(BmpCorpus, LenientFilesAreRefusedOrMatch) {
  ASSERT_TRUE(HaveMagick());
  auto files = FilesIn("image-rs/images/bmp/images/lenient");
  ASSERT_FALSE(files.empty());
  files.push_back(std::string(QD_SHARED_DIR) + "/corpora/image-rs/images/bmp/images/pal8badindex.bmp");
  for (const auto& f : files) {
    TBitmapGraphic g;
    try {
      g.LoadFromFile(f);
    } catch (const Exception&) {
      continue;
    }
    const TRgbaPicture ref = MagickRgba(f);
    if (ref.Width == 0) continue;
    std::string first;
    EXPECT_EQ(CountDifferences(g.Bitmap(), ref, false, first), 0) << f << " " << first;
  }
}

TEST(BmpCorpus, BadFilesAreRefused) {
  std::vector<std::string> files = FilesIn("pillow/bmp/b");
  for (const auto& f : FilesIn("image-rs/bad/bmp")) files.push_back(f);
  ASSERT_FALSE(files.empty());
  for (const auto& f : files) {
    TBitmapGraphic g;
    EXPECT_THROW(g.LoadFromFile(f), Exception) << f;
  }
}

}  // namespace
