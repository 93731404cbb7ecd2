// Every JPEG of the EXIF corpus decoded by the picture class against djpeg,
// at full size and at one eighth: the same pixels where djpeg gives a picture
// (truncated and corrupt files included), the class's error where it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "JpegTestUtil.h"
#include "formats/jpeg/JpegUtils.h"
#include "platform/Text.h"

using namespace jpegtest;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> CorpusJpegs() {
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(kExifCorpus)) {
    const std::string ext = AnsiLowerCase(e.path().extension().string());
    if (e.is_regular_file() && (ext == ".jpg" || ext == ".jpeg")) files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

struct TCase {
  std::string File;
  int Denom;
};

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (const std::string& f : CorpusJpegs())
    for (int d : {1, 8}) cases.push_back({f, d});
  return cases;
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
  std::string n = fs::path(info.param.File).parent_path().filename().string() + "_" +
                  fs::path(info.param.File).stem().string() + "_1_" + std::to_string(info.param.Denom);
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n + "_" + std::to_string(info.index);
}

class JpegCorpus : public testing::TestWithParam<TCase> {};

TEST_P(JpegCorpus, DecodesLikeDjpeg) {
  REQUIRE_REFERENCE_TOOL("djpeg");
  const TCase& c = GetParam();
  TPnm ref;
  const bool refOk = Djpeg(c.File, c.Denom, ref);
  TJpegImage2 jpeg;
  jpeg.Scale = c.Denom == 8 ? jsEighth : jsFullSize;
  TFileStream stream(c.File, fmOpenRead);
  if (!refOk) {
    EXPECT_THROW(jpeg.LoadFromStream(stream), EJPEG) << c.File;
    return;
  }
  ASSERT_NO_THROW(jpeg.LoadFromStream(stream)) << c.File;
  TBitmap ours;
  jpeg.AssignTo(ours);
  ASSERT_EQ(ours.Width(), ref.Width);
  ASSERT_EQ(ours.Height(), ref.Height);
  EXPECT_EQ(FirstDifference(ours, ref), -1) << c.File;
}

INSTANTIATE_TEST_SUITE_P(Exif, JpegCorpus, testing::ValuesIn(Cases()), CaseName);

TEST(JpegCorpusFiles, CorpusHoldsTheBrokenFiles) {
  // The refusal and partial-picture paths above are only tested if these exist.
  const auto files = CorpusJpegs();
  EXPECT_GT(files.size(), 50u);
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const std::string& f) { return f.find("/invalid/") != std::string::npos; }));
  EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                          [](const std::string& f) { return f.find("corrupted.jpg") != std::string::npos; }));
}

}  // namespace
