// Every picture of the public PNG suites against the reference decoder, and
// every picture we write read back by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "PngTestUtil.h"
#include "platform/Files.h"

using namespace pngtest;
namespace fs = std::filesystem;

namespace {

const std::string kSuite = std::string(QD_SHARED_DIR) + "/corpora/pngsuite";
const std::string kExtra = std::string(QD_SHARED_DIR) + "/corpora/png-extra";

std::vector<std::string> PngFiles(const std::string& dir) {
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".png") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = fs::path(info.param).parent_path().filename().string() + "_" + fs::path(info.param).stem().string();
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n + "_" + std::to_string(info.index);
}

bool RefusedByLibpng(const std::string& path) {
  // libpng spends seconds on each huge-chunk crasher before refusing it (it
  // was seen refusing them all); asking again only slows the suite.
  if (path.find("/crashers/huge_") != std::string::npos) return true;
  return std::system(("pngtopam '" + path + "' >/dev/null 2>&1").c_str()) != 0;
}

// Our picture against the reference decode, after the gamma table and the
// 16 -> 8 rule (high byte); a key colour must be the colour of every pixel the
// reference makes transparent.
void ExpectSamePixels(const TPNGObject& png, const std::vector<uint16_t>& ref, bool keyBothWays) {
  const Bytes ours = PictureRGBA(png);
  ASSERT_EQ(ref.size(), ours.size());
  const TChunkIHDR& h = png.HeaderChunk();
  const int kind = png.TransparencyKind();
  const TColor key = png.TransparentKeyColor();
  int mismatches = 0;
  for (size_t i = 0; i < ours.size() && mismatches < 5; i += 4) {
    const uint8_t* o = &ours[i];
    for (int c = 0; c < 3; ++c)
      if (o[c] != png.DecodeGamma[ref[i + size_t(c)] >> 8]) {
        ADD_FAILURE() << "pixel " << i / 4 << " channel " << c << ": " << int(o[c]) << " vs reference "
                      << ref[i + size_t(c)];
        ++mismatches;
      }
    const uint8_t refAlpha = uint8_t(ref[i + 3] >> 8);
    if (h.ColorType >= 3) {
      if (o[3] != refAlpha) ADD_FAILURE() << "alpha of pixel " << i / 4, ++mismatches;
    } else if (kind == 0) {
      if (refAlpha != 255) ADD_FAILURE() << "pixel " << i / 4 << " should be transparent", ++mismatches;
    } else {
      const bool isKey = RGB(o[0], o[1], o[2]) == key;
      if (refAlpha == 0 && !isKey) ADD_FAILURE() << "transparent pixel " << i / 4 << " not key", ++mismatches;
      if (keyBothWays && refAlpha != 0 && isKey) ADD_FAILURE() << "opaque pixel " << i / 4 << " is key", ++mismatches;
    }
  }
}

bool IdentityGamma(const TPNGObject& png) {
  for (int i = 0; i < 256; ++i)
    if (png.DecodeGamma[size_t(i)] != i) return false;
  return true;
}

void ExpectRefused(const std::string& path) {
  TPNGObject png;
  TFileStream s(path, fmOpenRead);
  try {
    png.LoadFromStream(s);
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    EXPECT_TRUE(IsPngError(e)) << "not the codec's error: " << e.what();
  }
}

void ExpectDecodesLikeReference(const std::string& path) {
  TPNGObject png;
  TFileStream s(path, fmOpenRead);
  ASSERT_NO_THROW(png.LoadFromStream(s));
  const auto ref = ReferenceRGBA16(path);
  ASSERT_FALSE(ref.empty()) << "reference decoder failed";
  ExpectSamePixels(png, ref, false);
}

class PngSuite : public testing::TestWithParam<std::string> {};

TEST_P(PngSuite, DecodesLikeLibpngOrRefusesCorruptFile) {
  const std::string name = fs::path(GetParam()).filename().string();
  if (name[0] == 'x') {
    ExpectRefused(GetParam());
  } else {
    ExpectDecodesLikeReference(GetParam());
  }
}

// What we write, at each colour type and depth we hold, plain and interlaced
// with every filter: read back the same by us and by the reference decoder.
TEST_P(PngSuite, WrittenFileReadsBackTheSame) {
  const std::string name = fs::path(GetParam()).filename().string();
  if (name[0] == 'x') GTEST_SKIP();
  TPNGObject png;
  {
    TFileStream s(GetParam(), fmOpenRead);
    png.LoadFromStream(s);
  }
  if (!IdentityGamma(png)) GTEST_SKIP() << "gamma tables are not invertible";
  const Bytes before = PictureRGBA(png);
  const int kind = png.TransparencyKind();
  const TColor key = png.TransparentKeyColor();
  const struct {
    uint8_t Filters, Interlace, Level;
  } settings[] = {{pfSub, 0, 7}, {31, 1, 9}, {pfNone | pfPaeth, 0, 1}};
  for (const auto& set : settings) {
    SCOPED_TRACE(testing::Message() << "filters " << int(set.Filters) << " interlace " << int(set.Interlace));
    png.FilterSet = set.Filters;
    png.InterlaceKind = set.Interlace;
    png.ZlibLevel = set.Level;
    const Bytes file = Save(png);
    TPNGObject back;
    ASSERT_NO_THROW(Load(back, file));
    EXPECT_EQ(PictureRGBA(back), before);
    EXPECT_EQ(back.TransparencyKind(), kind);
    if (kind == 1) {
      EXPECT_EQ(back.TransparentKeyColor(), key);
    }
    const std::string path = TempFilePath("qd_png_" + name);
    SaveFileBytes(path, file.data(), file.size());
    const auto ref = ReferenceRGBA16(path);
    ASSERT_FALSE(ref.empty()) << "reference decoder refused our file";
    ExpectSamePixels(back, ref, true);
    fs::remove(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuite, testing::ValuesIn(PngFiles(kSuite)), TestName);

// Further files: refused exactly when libpng refuses them, else decoded like it.
class PngExtra : public testing::TestWithParam<std::string> {};

TEST_P(PngExtra, AgreesWithLibpng) {
  if (RefusedByLibpng(GetParam())) {
    ExpectRefused(GetParam());
  } else {
    ExpectDecodesLikeReference(GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, PngExtra, testing::ValuesIn(PngFiles(kExtra)), TestName);

}  // namespace
