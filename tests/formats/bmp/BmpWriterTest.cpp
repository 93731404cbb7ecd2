// Files we write read back identically in ImageMagick and in our reader.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/bmp/BmpCodec.h"
#include "formats/bmp/Rle.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/bmp/MagickDecode.h"

using namespace bmptest;

namespace {

// A picture of the format with runs, single pixels and every palette entry.
TBitmap Pattern(TPixelFormat format, int w, int h) {
  TBitmap b;
  b.SetPixelFormat(format);
  if (format == pf8bit) {
    TPaletteEntries pal(256);
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 0};
    b.SetPalette(pal);
  }
  b.SetSizeZeroed(w, h);
  const TPaletteEntries& pal = b.Palette();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Long runs on even rows, noise on odd ones.
      const unsigned v = (y & 1) ? unsigned(x * 37 + y * 11) : unsigned(x / 9 + y);
      if (!pal.empty()) {
        const TRGBQuad& q = pal[v % pal.size()];
        b.SetPixel(x, y, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      } else {
        b.SetPixel(x, y, RGB(v & 255, (v * 3) & 255, (v * 5) & 255));
      }
    }
  return b;
}

void ExpectFileEquals(const std::string& path, const TBitmap& expected) {
  const TRgbaPicture ref = MagickRgba(path);
  ASSERT_EQ(ref.Width, expected.Width()) << path;
  ASSERT_EQ(ref.Height, expected.Height());
  std::string first;
  EXPECT_EQ(CountDifferences(expected, ref, false, first), 0) << first;
  TBitmapGraphic ours;
  ours.LoadFromFile(path);
  ASSERT_EQ(ours.GetWidth(), expected.Width());
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      ASSERT_EQ(ours.Bitmap().GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
}

TEST(BmpWriter, EveryDepthReadsBackInImageMagick) {
  ASSERT_TRUE(HaveMagick());
  struct {
    TPixelFormat Format;
    int Bits;
  } cases[] = {{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf24bit, 24}, {pf32bit, 32}};
  for (const auto& c : cases) {
    // Odd widths exercise the row padding.
    TBitmap picture = Pattern(c.Format, 37, 13);
    const std::string path = TempFilePath("qd_write_" + std::to_string(c.Bits) + ".bmp");
    TBitmapGraphic(picture).SaveToFile(path);
    const std::vector<uint8_t> bytes = LoadFileBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(GetU16LE(bytes.data() + 28), c.Bits);
    EXPECT_EQ(GetU32LE(bytes.data() + 2), bytes.size());
    EXPECT_EQ(GetU32LE(bytes.data() + 30), 0u);  // uncompressed
    ExpectFileEquals(path, picture);
  }
}

TEST(BmpWriter, Rle8ReadsBackInImageMagick) {
  ASSERT_TRUE(HaveMagick());
  for (TPixelFormat format : {pf8bit, pf4bit, pf1bit}) {
    const TBitmap picture = Pattern(format, 301, 9);  // rows longer than one run
    const std::string path = TempFilePath("qd_write.rle");
    SaveRleBitmap(picture, path);
    const std::vector<uint8_t> bytes = LoadFileBytes(path);
    EXPECT_EQ(GetU32LE(bytes.data() + 30), 1u);  // BI_RLE8
    EXPECT_EQ(GetU16LE(bytes.data() + 28), 8);
    const uint32_t colors = GetU32LE(bytes.data() + 46);
    EXPECT_EQ(colors, picture.Palette().size());  // the real colour count
    EXPECT_EQ(GetU32LE(bytes.data() + 10), 54 + 4 * colors);
    EXPECT_EQ(GetU32LE(bytes.data() + 2), bytes.size());
    EXPECT_EQ(GetU32LE(bytes.data() + 34), bytes.size() - 54 - 4 * colors);
    ExpectFileEquals(path, picture);
  }
}

TEST(BmpWriter, RleOfTrueColourReducesACopyOnly) {
  ASSERT_TRUE(HaveMagick());
  const TBitmap picture = Pattern(pf24bit, 40, 20);
  const TBitmap before = picture;
  const std::string path = TempFilePath("qd_true.rle");
  SaveRleBitmap(picture, path);
  EXPECT_EQ(picture.PixelFormat(), pf24bit);
  for (int y = 0; y < picture.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(picture.ScanLine(y), before.ScanLine(y), picture.RowBytes()));
  TBitmapGraphic back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.Bitmap().PixelFormat(), pf8bit);
  const TRgbaPicture ref = MagickRgba(path);
  std::string first;
  EXPECT_EQ(CountDifferences(back.Bitmap(), ref, false, first), 0) << first;
}

TEST(BmpWriter, RleCodesOfKnownRows) {
  TBitmap b(8, 2, pf8bit);
  const uint8_t top[8] = {5, 5, 5, 5, 5, 1, 2, 9};
  const uint8_t bottom[8] = {7, 8, 9, 10, 11, 12, 13, 14};
  std::memcpy(b.ScanLine(0), top, 8);
  std::memcpy(b.ScanLine(1), bottom, 8);
  // Bottom row first: eight literals in absolute mode, end of line; then the
  // top row: a run of five, three literals padded to a word; end of bitmap.
  const std::vector<uint8_t> expected = {0, 8, 7, 8, 9, 10, 11, 12, 13, 14, 0, 0,
                                         5, 5, 0, 3, 1, 2, 9, 0, 0, 1};
  EXPECT_EQ(EncodeRle8(b), expected);
}

TEST(BmpWriter, FailedWriteKeepsTheOldFile) {
  const std::string path = TempFilePath("qd_keep.bmp");
  SaveFileBytes(path, "old", 3);
  TBitmap empty;
  EXPECT_THROW(TBitmapGraphic(empty).SaveToFile(path), Exception);
  EXPECT_EQ(LoadFileBytes(path).size(), 3u);
  EXPECT_THROW(SaveRleBitmap(empty, path), Exception);
  EXPECT_EQ(LoadFileBytes(path).size(), 3u);
}

// An RLE8 file of odd width whose rows end with a padding run past the row
// end, as some encoders write them: each run is cut at the row end, as
// ImageMagick (and gdk-pixbuf) read it.
TEST(BmpReader, Rle8RunsPastTheRowEndAreCut) {
  const std::vector<uint8_t> codes = {
      4, 1, 1, 2, 1, 3, 0, 0,        // bottom row: red x 4, green, then a blue run past its end
      3, 2, 1, 1, 1, 2, 1, 3, 0, 0,  // top row: green x 3, red, green, the same padding run
      0, 1};
  std::vector<uint8_t> file(14 + 40 + 4 * 4, 0);
  file[0] = 'B', file[1] = 'M';
  PutU32LE(file.data() + 10, uint32_t(file.size()));
  uint8_t* h = file.data() + 14;
  PutU32LE(h, 40), PutU32LE(h + 4, 5), PutU32LE(h + 8, 2), PutU16LE(h + 12, 1), PutU16LE(h + 14, 8);
  PutU32LE(h + 16, 1), PutU32LE(h + 20, uint32_t(codes.size())), PutU32LE(h + 32, 4);
  const uint8_t colours[4][4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};  // B, G, R
  for (int i = 0; i < 4; ++i) std::memcpy(h + 40 + 4 * i, colours[i], 4);
  file.insert(file.end(), codes.begin(), codes.end());
  PutU32LE(file.data() + 2, uint32_t(file.size()));
  const std::string path = TempFilePath("rle8-past-row-end.bmp");
  SaveFileBytes(path, file.data(), file.size());

  const TColor red = RGB(255, 0, 0), green = RGB(0, 255, 0);
  TBitmap expected(5, 2, pf24bit);
  const TColor rows[2][5] = {{green, green, green, red, green}, {red, red, red, red, green}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) expected.SetPixel(x, y, rows[y][x]);
  ExpectFileEquals(path, expected);
}

TEST(BmpReader, TruncatedAndDamagedBytesRaiseTheProgramError) {
  TBitmap picture = Pattern(pf8bit, 20, 10);
  TMemoryStream good;
  WriteBmp(good, picture);
  const std::vector<uint8_t> bytes = good.Data();
  for (size_t cut : {size_t(0), size_t(10), size_t(16), size_t(17), size_t(20), size_t(54), size_t(500), bytes.size() - 1}) {
    TBytesReadStream s(bytes.data(), cut);
    TBitmap out;
    EXPECT_THROW(ReadBmp(s, out), EInvalidGraphic) << cut;
  }
  struct {
    size_t Offset;
    uint32_t Value;
    const char* What;
  } damage[] = {{18, 0, "zero width"}, {22, 0, "zero height"}, {18, 0x40000000, "huge width"},
                {28, 7, "bit count"},  {30, 9, "compression"}, {46, 1000, "colours used"}, {14, 65, "header size"}};
  for (const auto& d : damage) {
    std::vector<uint8_t> bad = bytes;
    if (d.Offset == 28)
      PutU16LE(bad.data() + d.Offset, uint16_t(d.Value));
    else
      PutU32LE(bad.data() + d.Offset, d.Value);
    TBytesReadStream s(bad.data(), bad.size());
    TBitmap out;
    EXPECT_THROW(ReadBmp(s, out), EInvalidGraphic) << d.What;
  }
}

}  // namespace
