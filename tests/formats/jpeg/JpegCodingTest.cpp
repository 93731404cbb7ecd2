// Coding from coefficients computed in bands gives the very bytes of libjpeg
// fed pixel rows (the reference road): every size class around the 8- and
// 16-pixel blocks, colour 4:2:0 and grey, 24-, 32-bit and grey pictures,
// each quality step that changes the tables' rounding, progressive files,
// pictures that drive the transform to its extremes, real photographs, and
// on one thread and six, by the vector transform and the portable one.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "JpegTestUtil.h"
#include "formats/jpeg/JpegCoding.h"
#include "formats/jpeg/JpegCoefficients.h"
#include "formats/jpeg/JpegImage.h"
#include "platform/Text.h"
#include "raster/pixels/ParallelRows.h"

using namespace jpegtest;
namespace fs = std::filesystem;

namespace {

// Noise, flat black and white, a one-pixel checkerboard of 0 and 255 (the
// largest high frequencies) and gradients, in quarters.
TBitmap Hard(int w, int h, TPixelFormat format, uint32_t seed) {
  std::mt19937 random(seed);
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      const int quarter = (x * 2 >= w ? 1 : 0) + (y * 2 >= h ? 2 : 0);
      for (int c = 0; c < 3; ++c) {
        switch (quarter) {
          case 0: p[c] = uint8_t(random()); break;
          case 1: p[c] = (x / 16 + c) % 2 ? 255 : 0; break;
          case 2: p[c] = (x + y + (c == 1)) % 2 ? 255 : 0; break;
          default: p[c] = uint8_t(x * 7 + y * (c + 1)); break;
        }
      }
    }
  }
  if (format != pf24bit) b.SetPixelFormat(format);
  return b;
}

TBitmap GreyOf(const TBitmap& colour) {
  TBitmap g(colour.Width(), colour.Height(), pf8bit);
  TPaletteEntries pal(256);
  for (size_t i = 0; i < 256; ++i) pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = uint8_t(i);
  g.SetPalette(pal);
  for (int y = 0; y < colour.Height(); ++y)
    for (int x = 0; x < colour.Width(); ++x) g.ScanLine(y)[x] = colour.ScanLine(y)[x * 3 + 1];
  return g;
}

std::vector<uint8_t> Rows(const TBitmap& picture, const TJpegCoding& coding) {
  std::vector<uint8_t> out;
  const std::string error = EncodeJpegRows(picture, coding, out);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(out.empty());
  return out;
}

std::vector<uint8_t> Bands(const TBitmap& picture, const TJpegCoding& coding, int threads) {
  TScopedPixelThreads scoped(threads);
  std::vector<uint8_t> out;
  const std::string error = EncodeJpegBands(picture, coding, out);
  EXPECT_EQ(error, "");
  return out;
}

// On one thread and six, and by the transform's vector road (where the
// processor has it) and its portable one.
void ExpectSameBytes(const TBitmap& picture, const TJpegCoding& coding) {
  const std::vector<uint8_t> reference = Rows(picture, coding);
  const bool vector = JpegVectorTransform;
  for (int threads : {1, 6}) {
    SCOPED_TRACE(threads);
    EXPECT_TRUE(Bands(picture, coding, threads) == reference) << "coded bytes differ";
  }
  JpegVectorTransform = false;
  EXPECT_TRUE(Bands(picture, coding, 6) == reference) << "portable transform: coded bytes differ";
  JpegVectorTransform = vector;
}

TEST(JpegCoding, BandsGiveTheRowRoadsBytesAtEverySize) {
  // Around the 8-pixel blocks and the 16-pixel MCUs both ways, odd heights
  // (the last chroma row from one pixel row) and a single pixel.
  const std::pair<int, int> sizes[] = {{1, 1},   {7, 5},   {8, 8},   {9, 17},  {15, 16}, {16, 15},
                                       {17, 33}, {31, 47}, {32, 32}, {33, 1},  {1, 33},  {97, 61},
                                       {250, 131}, {130, 250}};
  uint32_t seed = 1;
  for (auto [w, h] : sizes) {
    const TBitmap picture = Hard(w, h, pf24bit, seed++);
    for (bool grey : {false, true}) {
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + (grey ? " grey" : " colour"));
      TJpegCoding coding;
      coding.Grey = grey;
      ExpectSameBytes(picture, coding);
    }
  }
}

TEST(JpegCoding, BandsGiveTheRowRoadsBytesAtEveryQualityAndForm) {
  const TBitmap colour = Hard(83, 71, pf24bit, 7);
  const TBitmap bgrx = Hard(83, 71, pf32bit, 7);
  const TBitmap grey = GreyOf(colour);
  struct TCase {
    const char* Name;
    const TBitmap* Picture;
    bool Grey;
    bool Progressive;
  };
  const TCase cases[] = {
      {"24-bit", &colour, false, false},       {"32-bit", &bgrx, false, false},
      {"grey picture", &grey, false, false},   {"24-bit coded grey", &colour, true, false},
      {"32-bit coded grey", &bgrx, true, false}, {"progressive", &colour, false, true},
      {"progressive grey", &grey, false, true},
  };
  for (const TCase& c : cases)
    for (int quality : {0, 1, 10, 25, 49, 50, 51, 75, 90, 95, 99, 100, 101}) {
      SCOPED_TRACE(std::string(c.Name) + ", quality " + std::to_string(quality));
      TJpegCoding coding;
      coding.Quality = quality;
      coding.Grey = c.Grey;
      coding.Progressive = c.Progressive;
      ExpectSameBytes(*c.Picture, coding);
    }
}

TEST(JpegCoding, BandsGiveTheRowRoadsBytesOnPhotographs) {
  int photos = 0;
  for (auto& e : fs::recursive_directory_iterator(kExifCorpus)) {
    const std::string ext = AnsiLowerCase(e.path().extension().string());
    if (!e.is_regular_file() || (ext != ".jpg" && ext != ".jpeg")) continue;
    TJPEGImage source;
    try {
      const std::vector<uint8_t> bytes = LoadFileBytes(e.path().string());
      TBytesReadStream s(bytes.data(), bytes.size());
      source.LoadFromStream(s);
    } catch (const EJPEG&) {
      continue;
    }
    const TBitmap& picture = source.Bitmap();
    if (picture.Height() < 1024 || source.Damaged) continue;
    SCOPED_TRACE(e.path().string());
    TJpegCoding coding;
    coding.Quality = 90;
    ExpectSameBytes(picture, coding);
    if (++photos == 4) break;
  }
  EXPECT_EQ(photos, 4) << "the corpus must hold large photographs";
}

TEST(JpegCoding, ThePictureClassCodesAlikeOnOneAndSixThreads) {
  const TBitmap picture = Hard(301, 203, pf24bit, 11);
  TJpegCoding coding;
  coding.Quality = 90;
  const std::vector<uint8_t> reference = Rows(picture, coding);
  for (int threads : {1, 2, 6}) {
    SCOPED_TRACE(threads);
    TScopedPixelThreads scoped(threads);
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    jpeg.CompressionQuality = 90;
    EXPECT_TRUE(jpeg.Encode() == reference);
  }
}

}  // namespace
