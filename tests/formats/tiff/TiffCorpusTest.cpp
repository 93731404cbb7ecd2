// Every TIFF of the public suites against libtiff's own tiff2rgba: the same
// pixels, or refused with the reader's error when tiff2rgba refuses it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TiffTestUtil.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Streams.h"

using namespace tifftest;
namespace fs = std::filesystem;

namespace {

const std::string kCorpus = std::string(QD_SHARED_DIR) + "/corpora/tiff";

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(kCorpus)) {
    const std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".tif" || ext == ".tiff")) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = fs::path(info.param).parent_path().filename().string() + "_" + fs::path(info.param).stem().string();
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n;
}

bool AnyTransparent(const TRgbaPicture& p) {
  for (size_t i = 3; i < p.Pixels.size(); i += 4)
    if (p.Pixels[i] != 255) return true;
  return false;
}

class TiffCorpus : public testing::TestWithParam<std::string> {};

TEST_P(TiffCorpus, DecodesLikeTiff2rgbaOrIsRefused) {
  if (!qdtest::RequireReferenceTool("tiff2rgba")) return;
  const TRgbaPicture ref = Tiff2RgbaReference(GetParam());
  TTiffImage tiff;
  if (!ref.Valid()) {
    EXPECT_THROW(tiff.LoadFromFile(GetParam()), ETiffError);
    return;
  }
  ASSERT_NO_THROW(tiff.LoadFromFile(GetParam()));
  const TBitmap& picture = tiff.Bitmap();
  const bool transparent = AnyTransparent(ref);
  EXPECT_EQ(picture.PixelFormat(), transparent ? pf32bit : pf24bit);
  EXPECT_EQ(GetTiffSourceFormat(), tiff.SourceFormat);
  if (transparent) {
    EXPECT_EQ(tiff.SourceFormat, pf32bit);
  }
  EXPECT_GE(tiff.Orientation, 1);
  // Alpha of either kind comes back straight; tiff2rgba hands it over multiplied.
  ExpectSameRgba(PictureRgba(picture), ref, true);
}

// Cut short anywhere, a file still decodes (as far as its data goes) or is
// refused with the reader's error: never a crash or another failure.
TEST_P(TiffCorpus, TruncatedFileDecodesOrIsRefused) {
  const Bytes whole = LoadFileBytes(GetParam());
  for (size_t cut : {size_t(0), size_t(7), size_t(64), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
    if (cut >= whole.size()) continue;
    TBytesReadStream stream(whole.data(), cut);
    TTiffImage tiff;
    try {
      tiff.LoadFromStream(stream);
      EXPECT_FALSE(tiff.Bitmap().Empty()) << "cut at " << cut;
    } catch (const ETiffError&) {
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TiffCorpus, testing::ValuesIn(CorpusFiles()), TestName);

// The suite's named cases of the format.
TEST(TiffCorpusCases, SourceFormatFollowsTheFile) {
  struct TCase {
    const char* File;
    TPixelFormat Format;
  } cases[] = {
      {"image-tiff-images/rgb-3c-16b.tiff", pf24bit},       {"image-tiff-images/rgb-3c-8b.tiff", pf24bit},
      {"image-tiff-images/minisblack-1c-8b.tiff", pf8bit},  {"image-tiff-images/palette-1c-4b.tiff", pf4bit},
      {"image-tiff-images/palette-1c-1b.tiff", pf1bit},     {"image-tiff-images/minisblack-1c-i16b.tiff", pf24bit},
      {"image-tiff-images/seq/seq-4c-8b-rgba-unassoc-50969cda.tiff", pf32bit},
  };
  for (const TCase& c : cases) {
    TTiffImage tiff;
    tiff.LoadFromFile(kCorpus + "/" + c.File);
    EXPECT_EQ(tiff.SourceFormat, c.Format) << c.File;
    EXPECT_EQ(tiff.Bitmap().PixelFormat(), c.Format == pf32bit ? pf32bit : pf24bit) << c.File;
  }
}

}  // namespace
