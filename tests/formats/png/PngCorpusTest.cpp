// Every picture of the public PNG suites against the reference decoder, and
// every picture we write read back by it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "PngTestUtil.h"
#include "platform/Files.h"
#include "raster/pixels/ParallelRows.h"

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
  if (!qdtest::RequireReferenceTool("pngtopam")) return false;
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

namespace {

// A picture of several megabytes is filtered and deflated in bands, some
// starting inside an interlace pass: every byte must still come back, and
// the IDAT chunks keep their fixed size.
TEST(PngLargePicture, WrittenInBandsReadsBackTheSame) {
  const struct {
    uint8_t ColorType, Filters, Interlace, Level;
  } cases[] = {
      {2, pfSub, 0, 7}, {2, 31, 1, 6}, {6, pfUp | pfPaeth, 1, 1}, {0, 31, 0, 6}, {0, pfAverage, 1, 9},
  };
  const uint32_t w = 1100, h = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.ColorType) << " filters " << int(c.Filters)
                                    << " interlace " << int(c.Interlace));
    TPNGObject png;
    png.CreatingImage = 1;
    auto* ihdr = png.ChunkList.AddChunk<TChunkIHDR>();
    ihdr->Width = w, ihdr->Height = h, ihdr->BitDepth = 8, ihdr->ColorType = c.ColorType;
    ihdr->PrepareImageData();
    png.ChunkList.AddChunk<TChunkIDAT>();
    png.ChunkList.AddChunk<TChunkIEND>();
    png.CreatingImage = 0;
    std::mt19937 rnd(c.ColorType * 10u + c.Interlace);
    const size_t samples = c.ColorType == 0 ? 1 : 3;
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* row = png.PixelRow(int(y));
      for (uint32_t x = 0; x < w * samples; ++x) row[x] = uint8_t((x / 3 + 2 * y) / 7 + rnd() % 5);
      if (uint8_t* a = png.AlphaRow(int(y)))
        for (uint32_t x = 0; x < w; ++x) a[x] = uint8_t(x ^ y);
    }
    png.FilterSet = c.Filters;
    png.InterlaceKind = c.Interlace;
    png.ZlibLevel = c.Level;
    const Bytes before = PictureRGBA(png);
    const Bytes file = Save(png);

    std::vector<size_t> idat;
    for (auto& chunk : ParseChunks(file))
      if (chunk.Type == "IDAT") idat.push_back(chunk.Data.size());
    ASSERT_GT(idat.size(), 2u);
    for (size_t i = 0; i + 1 < idat.size(); ++i) ASSERT_EQ(idat[i], 65535u) << "chunk " << i;

    TPNGObject back;
    ASSERT_NO_THROW(Load(back, file));
    EXPECT_EQ(PictureRGBA(back), before);
    const std::string path = TempFilePath("qd_png_large.png");
    SaveFileBytes(path, file.data(), file.size());
    const auto ref = ReferenceRGBA16(path);
    fs::remove(path);
    ASSERT_FALSE(ref.empty()) << "reference decoder refused our file";
    ExpectSamePixels(back, ref, true);
  }
}

}  // namespace

namespace {

enum class TFill { Random, Smooth, Flat };

struct TPictureCase {
  const char* Name;
  uint32_t Width, Height;
  uint8_t ColorType;  // 0, 2 or 6 at 8 bits
  TFill Fill;
  uint8_t Interlace = 0;
  bool EveryLevelToTheReference = false;  // else levels 0 and 7
};

void MakePicture(TPNGObject& png, const TPictureCase& c) {
  png.CreatingImage = 1;
  auto* ihdr = png.ChunkList.AddChunk<TChunkIHDR>();
  ihdr->Width = c.Width, ihdr->Height = c.Height, ihdr->BitDepth = 8, ihdr->ColorType = c.ColorType;
  ihdr->PrepareImageData();
  png.ChunkList.AddChunk<TChunkIDAT>();
  png.ChunkList.AddChunk<TChunkIEND>();
  png.CreatingImage = 0;
  std::mt19937 rnd(c.Width * 31 + c.Height);
  const size_t samples = c.ColorType == 0 ? 1 : 3;
  for (uint32_t y = 0; y < c.Height; ++y) {
    uint8_t* row = png.PixelRow(int(y));
    for (uint32_t x = 0; x < c.Width * samples; ++x)
      row[x] = c.Fill == TFill::Random ? uint8_t(rnd())
               : c.Fill == TFill::Flat ? uint8_t(90 + x % samples)
                                       : uint8_t((x / samples + 3 * y) / 9 + (x % samples) * 40 + rnd() % 4);
    if (uint8_t* a = png.AlphaRow(int(y)))
      for (uint32_t x = 0; x < c.Width; ++x) a[x] = c.Fill == TFill::Flat ? 200 : uint8_t((x + y) / 5);
  }
  png.InterlaceKind = c.Interlace;
}

struct TEncoded {
  Bytes File;
  Bytes Rows;  // the image data inflated by zlib, Adler-32 checked
};

TEncoded Encode(TPNGObject& png, int threads) {
  TScopedPixelThreads scope(threads);
  TEncoded e;
  e.File = Save(png);
  e.Rows = ImageDataOf(e.File);
  return e;
}

// Ours and the reference decoder read the file back as the picture.
void ExpectReadsBack(const Bytes& file, const Bytes& picture, const std::string& name) {
  TPNGObject back;
  ASSERT_NO_THROW(Load(back, file));
  EXPECT_EQ(PictureRGBA(back), picture);
  const std::string path = TempFilePath("qd_png_encode_" + name + ".png");
  SaveFileBytes(path, file.data(), file.size());
  const auto ref = ReferenceRGBA16(path);
  fs::remove(path);
  ASSERT_FALSE(ref.empty()) << "reference decoder refused our file";
  ExpectSamePixels(back, ref, true);
}

// Pictures of many shapes at every level: read back by us and the reference
// (at two levels for most shapes, at all of them for two),
// the image data the same filtered rows at any level, the file the same bytes
// on one thread and on every core.
TEST(PngEncode, EveryLevelReadsBackTheSameRowsOnAnyThreads) {
  const TPictureCase cases[] = {
      {"random", 300, 200, 2, TFill::Random},
      {"smooth, several bands", 700, 600, 2, TFill::Smooth, 0, true},
      {"flat", 640, 480, 2, TFill::Flat},
      {"one pixel", 1, 1, 2, TFill::Random},
      {"odd width with alpha", 37, 23, 6, TFill::Random, 0, true},
      {"tall and thin", 7, 60000, 2, TFill::Smooth},
      {"rows ending where bands end", 341, 1100, 2, TFill::Smooth},
      {"grey, interlaced", 999, 1001, 0, TFill::Smooth, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TPNGObject png;
    MakePicture(png, c);
    const Bytes picture = PictureRGBA(png);
    Bytes rows;
    for (int level = 0; level <= 9; ++level) {
      SCOPED_TRACE(testing::Message() << "level " << level);
      png.ZlibLevel = uint8_t(level);
      const TEncoded one = Encode(png, 1), all = Encode(png, 0);
      EXPECT_EQ(all.File, one.File);
      if (level == 0) rows = one.Rows;
      EXPECT_EQ(one.Rows, rows);
      if (c.EveryLevelToTheReference || level == 0 || level == 7) {
        ExpectReadsBack(one.File, picture, std::to_string(level));
      } else {
        TPNGObject back;
        ASSERT_NO_THROW(Load(back, one.File));
        EXPECT_EQ(PictureRGBA(back), picture);
      }
    }
  }
}

// Every set of filters the writer may choose from, on a picture whose rows
// fill the bands exactly; with no filter the image data is the picture's rows.
TEST(PngEncode, EveryFilterSetReadsBack) {
  const TPictureCase c{"rows ending where bands end", 341, 600, 2, TFill::Smooth};
  TPNGObject png;
  MakePicture(png, c);
  const Bytes picture = PictureRGBA(png);
  Bytes unfiltered;
  for (size_t i = 0; i < picture.size(); i += 4) {
    if (i % (size_t(c.Width) * 4) == 0) unfiltered.push_back(0);
    unfiltered.insert(unfiltered.end(), {picture[i], picture[i + 1], picture[i + 2]});
  }
  for (unsigned set = 0; set < 32; ++set) {
    SCOPED_TRACE(testing::Message() << "filters " << set);
    png.FilterSet = uint8_t(set);
    png.ZlibLevel = 7;
    const TEncoded one = Encode(png, 1);
    if (set == pfSub || set == 31) {
      EXPECT_EQ(Encode(png, 0).File, one.File);
    }
    if (set <= pfNone) {
      EXPECT_EQ(one.Rows, unfiltered);
    }
    ExpectReadsBack(one.File, picture, "filters");
  }
}

}  // namespace
