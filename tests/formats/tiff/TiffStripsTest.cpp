// Pictures large enough for several strips: written the same on one core and
// on six, read back alike by us and libtiff; files of many strips or tiles read
// the same on one core and on six, and a damaged strip reads as libtiff's
// RGBA reader leaves it.
#include <gtest/gtest.h>

#include "TiffTestUtil.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Streams.h"
#include "raster/pixels/ParallelRows.h"

using namespace tifftest;

namespace {

// Checks that splitting a TIFF into strips or tiles never changes the result, whatever the thread
// count. A parameterised test saves a generated picture on one and on six threads, compares the
// files byte for byte, then decodes the file with the project's reader and with tiff2rgba. Two
// further tests start from files written by libtiff: one with many strips or tiles, one with a
// strip broken on purpose. Pictures come from fixed formulas, so every run sees the same bytes,
// and comparisons go through straight RGBA.
TBitmap VariedPicture(int w, int h, TPixelFormat format) {
  TBitmap b(w, h, format);
  if (format == pf4bit || format == pf8bit) {
    TPaletteEntries pal(format == pf4bit ? 16 : 256);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11), 0};
    b.SetPalette(pal);
  }
  if (format == pf1bit) b.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
  uint32_t seed = 7;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (size_t i = 0; i < b.RowBytes(); ++i) {
      // Runs of equal bytes beside noise, so every coding has work of both kinds.
      seed = seed * 1103515245u + 12345u;
      // Blocks of 64 bytes alternate between noise and a run, and swap every 16 rows: bytes 0-63
      // are noise in row 0 and a run in row 16.
      row[i] = (i / 64 + size_t(y) / 16) % 2 ? uint8_t(y * 3) : uint8_t(seed >> 24);
    }
  }
  return b;
}

Bytes SaveAt(const TBitmap& picture, bool autoCompression, uint8_t compression, int threads) {
  TScopedPixelThreads scoped(threads);
  TTiffImage tiff;
  tiff.Bitmap().Assign(picture);
  tiff.AutoCompression = autoCompression;
  tiff.Compression = compression;
  TMemoryStream out;
  tiff.SaveToStream(out);
  return out.Data();
}

TBitmap LoadAt(const Bytes& bytes, int threads) {
  TScopedPixelThreads scoped(threads);
  TTiffImage tiff;
  TBytesReadStream in(bytes.data(), bytes.size());
  tiff.LoadFromStream(in);
  return tiff.Bitmap();
}

struct TStripCase {
  const char* Name;
  TPixelFormat Format;
  // True leaves the scheme to the writer: such cases pass tcNone yet expect PackBits or LZW.
  bool Auto;
  uint8_t Compression;
  const char* Scheme;  // as tiffinfo names it
  int Height;          // several strips of the writer's size
};

class TiffStripWriter : public testing::TestWithParam<TStripCase> {};

TEST_P(TiffStripWriter, SameFileOnOneAndSixCoresInSeveralStrips) {
  const TStripCase& c = GetParam();
  // The odd width leaves the last byte of packed rows partly used: 1501 pixels take 188 bytes at 1
  // bit, with 5 bits used in the last.
  const TBitmap source = VariedPicture(1501, c.Height, c.Format);
  const Bytes one = SaveAt(source, c.Auto, c.Compression, 1);
  const Bytes six = SaveAt(source, c.Auto, c.Compression, 6);
  // Once the files are known to match, the checks below need only one of them.
  EXPECT_EQ(one, six);

  const std::string path = ScratchFile(std::string("strips-") + c.Name + ".tif");
  SaveFileBytes(path, one.data(), one.size());
  const std::string info = TiffInfo(path);
  // Without a tiffinfo report only these tag checks are skipped; the pixel comparisons still run.
  if (!info.empty()) {
    EXPECT_NE(info.find(std::string("Compression Scheme: ") + c.Scheme), std::string::npos) << info;
    const size_t at = info.find("Rows/Strip: ");
    ASSERT_NE(at, std::string::npos) << info;
    // 12 is the length of "Rows/Strip: ". atoi gives 0 where no number follows, which the next
    // check rejects.
    const int rowsPerStrip = std::atoi(info.c_str() + at + 12);
    EXPECT_GT(rowsPerStrip, 0);
    // For 733 rows the limit is 366, so a strip holds at most 365 rows and the file has at least
    // three strips.
    EXPECT_LT(rowsPerStrip, c.Height / 2) << "a picture this size is cut into several strips";
  }
  const TRgbaPicture expected = ExpectedRgba(source);
  {
    SCOPED_TRACE("read back by us");
    // PictureRgba steps 3 bytes a pixel for all but pf32bit, so this relies on the reader giving
    // 24 or 32 bits even for palette files.
    ExpectSameRgba(PictureRgba(LoadAt(one, 6)), expected, false);
  }
  if (qdtest::RequireReferenceTool("tiff2rgba")) {
    SCOPED_TRACE("read back by tiff2rgba");
    // tiff2rgba multiplies colour by alpha, so 32-bit sources are multiplied before comparing: 200
    // at alpha 128 becomes 100.
    ExpectSameRgba(expected, Tiff2RgbaReference(path), c.Format == pf32bit);
  }
}

// Bilevel rows are only 188 bytes, so those cases need far more rows to fill several strips.
const TStripCase kStripCases[] = {
    {"bilevel_packbits", pf1bit, true, tcNone, "PackBits", 3001},
    {"bilevel_g4", pf1bit, false, tcCCITT4, "CCITT Group 4", 3001},
    {"palette4_lzw", pf4bit, true, tcNone, "LZW", 733},
    {"palette8_none", pf8bit, false, tcNone, "None", 733},
    {"rgb_lzw", pf24bit, true, tcNone, "LZW", 733},
    {"rgb_none", pf24bit, false, tcNone, "None", 733},
    {"rgba_lzw", pf32bit, true, tcNone, "LZW", 733},
};

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffStripWriter, testing::ValuesIn(kStripCases),
                         [](const testing::TestParamInfo<TStripCase>& i) { return std::string(i.param.Name); });

// RGB rows (top row first) as the picture keeps them.
TRgbaPicture RgbSamplesAsRgba(const Bytes& samples, uint32_t w, uint32_t h) {
  TRgbaPicture p;
  p.Width = int(w);
  p.Height = int(h);
  for (size_t i = 0; i < size_t(w) * h; ++i)
    p.Pixels.insert(p.Pixels.end(), {samples[3 * i], samples[3 * i + 1], samples[3 * i + 2], 255});
  return p;
}

TEST(TiffStripReader, ManyStripsAndTilesReadAlikeOnOneAndSixCores) {
  constexpr uint32_t w = 301, h = 203;
  Bytes samples(size_t(w) * h * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t((i * 31) ^ (i / 901));
  // These run after the helper has set one strip for the whole picture, and override it: 203 rows
  // give 68 strips, the last of 2 rows, then 203 strips of one row.
  const std::function<void(TIFF*)> layouts[] = {
      [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        // libtiff knows the predictor tag only once a codec that supports it is chosen, so
        // compression must be set first.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
      },
      [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
      },
  };
  for (size_t k = 0; k < std::size(layouts); ++k) {
    SCOPED_TRACE(k);
    const std::string path = ScratchFile("many-strips-" + std::to_string(k) + ".tif");
    // libtiff's predictor differences the rows it is handed in place.
    WriteTiffWithLibtiff(path, w, h, 3, 8, PHOTOMETRIC_RGB, Bytes(samples), layouts[k]);
    const Bytes bytes = LoadFileBytes(path);
    const TBitmap one = LoadAt(bytes, 1);
    ExpectSameRgba(PictureRgba(one), RgbSamplesAsRgba(samples, w, h), false);
    EXPECT_EQ(PictureRgba(LoadAt(bytes, 6)).Pixels, PictureRgba(one).Pixels);
  }

  // Tiles overhanging the right and bottom edges.
  const std::string tiled = ScratchFile("many-tiles.tif");
  // 301 x 203 takes 10 x 5 tiles; the last column covers 13 pixels and the last row of tiles 11
  // rows.
  WriteTiledRgbWithLibtiff(tiled, w, h, 32, 48, samples);
  const Bytes bytes = LoadFileBytes(tiled);
  const TBitmap one = LoadAt(bytes, 1);
  ExpectSameRgba(PictureRgba(one), RgbSamplesAsRgba(samples, w, h), false);
  EXPECT_EQ(PictureRgba(LoadAt(bytes, 6)).Pixels, PictureRgba(one).Pixels);
}

// A strip whose LZW codes are broken: the file reads as libtiff's RGBA reader
// renders it (the good strips whole), on one core and on six.
TEST(TiffStripReader, DamagedStripReadsAsTheRgbaReaderLeavesIt) {
  constexpr uint32_t w = 120, h = 90;
  Bytes samples(size_t(w) * h * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 13 + i / 360);
  const std::string path = ScratchFile("damaged-strip.tif");
  WriteTiffWithLibtiff(path, w, h, 3, 8, PHOTOMETRIC_RGB, samples, [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 10);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  });
  Bytes bytes = LoadFileBytes(path);
  uint64_t offset = 0, size = 0;
  {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    // Strip 4 holds rows 40-49 of the nine strips, so good strips lie on both sides of the damage.
    offset = TIFFGetStrileOffset(tif, 4);
    size = TIFFGetStrileByteCount(tif, 4);
    TIFFClose(tif);
  }
  ASSERT_GT(size, 8u);
  // Codes past the table's end from the strip's middle on.
  for (uint64_t i = offset + size / 2; i < offset + size; ++i) bytes[i] = 0xFF;
  // Written back so that libtiff decodes the same damaged bytes that the reader gets from memory.
  SaveFileBytes(path, bytes.data(), bytes.size());

  std::vector<uint32_t> raster(size_t(w) * h, 0);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  // The final 0 tells libtiff to carry on past a decoding error, and the top-left orientation
  // matches TRgbaPicture's row order.
  const int rgbaOk = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  TRgbaPicture reference;
  reference.Width = int(w);
  reference.Height = int(h);
  for (uint32_t px : raster)
    reference.Pixels.insert(reference.Pixels.end(),
                            {uint8_t(TIFFGetR(px)), uint8_t(TIFFGetG(px)), uint8_t(TIFFGetB(px)), uint8_t(TIFFGetA(px))});

  if (rgbaOk) EXPECT_NE(reference.Pixels, RgbSamplesAsRgba(samples, w, h).Pixels) << "the damage shows";
  for (int threads : {1, 6}) {
    SCOPED_TRACE(threads);
    TScopedPixelThreads scoped(threads);
    TTiffImage tiff;
    TBytesReadStream in(bytes.data(), bytes.size());
    // The expectation follows libtiff's own outcome: if it refuses the file, the reader must
    // throw; otherwise the pixels must match.
    if (!rgbaOk) {
      EXPECT_THROW(tiff.LoadFromStream(in), ETiffError);
      continue;
    }
    ASSERT_NO_THROW(tiff.LoadFromStream(in));
    ExpectSameRgba(PictureRgba(tiff.Bitmap()), reference, false);
  }
}

}  // namespace
