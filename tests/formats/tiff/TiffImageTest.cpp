// The TIFF writer's layouts and tags, read back by us, libtiff and ImageMagick;
// the reader's handling of alpha, orientation, sizes and bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "TiffTestUtil.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Streams.h"

using namespace tifftest;

namespace {

// A picture of varied pixels at any depth; palettes get varied colours too.
TBitmap NoisePicture(int w, int h, TPixelFormat format, uint32_t seed = 1) {
  // The same arguments give the same picture on every call, as the bytes depend only on the seed.
  // The JPEG quality test compares whole files and relies on this.
  TBitmap b(w, h, format);
  if (format == pf4bit || format == pf8bit) {
    // The palette has the full 16 or 256 entries, because the writer refuses other counts. The
    // colours wrap at 256: entry 255 gets 249, 0 and 243.
    TPaletteEntries pal(format == pf4bit ? 16 : 256);
    for (size_t i = 0; i < pal.size(); ++i) pal[i] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13), 0};
    b.SetPalette(pal);
  }
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    // Filling by bytes and not by pixels serves every depth alike; at 32 bits the alpha varies as
    // well.
    for (size_t i = 0; i < b.RowBytes(); ++i) {
      // A linear congruential step that wraps at 32 bits. The top byte is used because the low
      // bits of such a generator repeat after a short period. Seed 1 becomes 134775814, which
      // gives 8 as the first byte.
      seed = seed * 134775813u + 1;
      row[i] = uint8_t(seed >> 24);
    }
  }
  return b;
}


// One layout to write. With Auto set the writer picks the coding itself and Compression has no
// say: the automatic cases state tcNone and still expect PackBits or LZW.
struct TWriteCase {
  const char* Name;
  TPixelFormat Format;
  bool Auto;
  uint8_t Compression;
  std::vector<std::string> Tags;  // lines tiffinfo must print
  bool Lossy;
};

class TiffWriter : public testing::TestWithParam<TWriteCase> {};

// Writes one picture, checks its tags as text, then reads it back through three independent
// readers. Where the file is lossless, all of them must give the source again, so a writer and
// reader that are wrong in the same way are still found out.
TEST_P(TiffWriter, WritesThePartsTagsAndReadsBackIdentically) {
  if (!qdtest::RequireReferenceTool("tiffinfo") || !qdtest::RequireReferenceTool("tiff2rgba") || !qdtest::RequireReferenceTool("convert")) return;
  const TWriteCase& c = GetParam();
  // The odd width leaves rows that end inside a byte: 37 pixels take 5 bytes at 1 bit with 3 bits
  // spare, and 19 bytes at 4 bits with half a byte spare.
  const TBitmap source = NoisePicture(37, 23, c.Format);
  TTiffImage tiff;
  tiff.Bitmap().Assign(source);
  tiff.AutoCompression = c.Auto;
  tiff.Compression = c.Compression;
  const std::string path = ScratchFile(std::string(c.Name) + ".tif");
  tiff.SaveToFile(path);

  const std::string info = TiffInfo(path);
  for (const std::string& tag : c.Tags) EXPECT_NE(info.find(tag), std::string::npos) << tag << "\n" << info;
  // Rows/Strip equals the height, so the picture is written as a single strip.
  for (const char* common : {"Image Width: 37 Image Length: 23", "Orientation: row 0 top, col 0 lhs",
                             "Software: Quadrivelle 7", "Rows/Strip: 23", "Planar Configuration: single image plane"})
    EXPECT_NE(info.find(common), std::string::npos) << common << "\n" << info;
  // Resolution was never set on this image, so neither its tags nor its unit may appear.
  EXPECT_EQ(info.find("Resolution"), std::string::npos) << info;

  const TRgbaPicture expected = ExpectedRgba(source);
  const TRgbaPicture viaLibtiff = Tiff2RgbaReference(path);
  const TRgbaPicture viaMagick = MagickReference(path);
  TTiffImage back;
  back.LoadFromFile(path);
  const TRgbaPicture ours = PictureRgba(back.Bitmap());
  // A lossy file cannot match the source, so the readers are compared with each other and the
  // source is left out.
  if (c.Lossy) {
    // JPEG: every reader sees the same decoded pixels.
    ExpectSameRgba(ours, viaLibtiff, false);
    ExpectSameRgba(viaMagick, viaLibtiff, false);
    return;
  }
  {
    SCOPED_TRACE("read back by us");
    ExpectSameRgba(ours, expected, false);
  }
  {
    SCOPED_TRACE("read back by tiff2rgba");
    // The last argument is true where there is alpha: tiff2rgba returns colours multiplied by
    // alpha, so the straight expected colours have to be multiplied before they are compared.
    ExpectSameRgba(expected, viaLibtiff, c.Format == pf32bit);
  }
  {
    SCOPED_TRACE("read back by ImageMagick");
    ExpectSameRgba(viaMagick, expected, false);
  }
}

// Defined ahead of the table because the table copies it while it is itself being initialised.
const std::string kBits8 = "Bits/Sample: 8";
// A coding that does not suit the depth is not an error but gives an uncompressed file: LZW on 1
// bit, PackBits on a palette, Group 4 on RGB, JPEG with alpha. Left to itself, the writer takes
// PackBits for bilevel pictures and LZW for the others here. A 15 bit picture is widened to three
// 8 bit samples.
const TWriteCase kWriteCases[] = {
    {"bilevel_auto", pf1bit, true, tcNone,
     {"Compression Scheme: PackBits", "Photometric Interpretation: min-is-black", "Bits/Sample: 1",
      "Samples/Pixel: 1"}, false},
    {"bilevel_lzw_chosen", pf1bit, false, tcLZW, {"Compression Scheme: None", "Bits/Sample: 1"}, false},
    {"bilevel_g4", pf1bit, false, tcCCITT4, {"Compression Scheme: CCITT Group 4", "Bits/Sample: 1"}, false},
    {"palette4_auto", pf4bit, true, tcNone,
     {"Compression Scheme: LZW", "Photometric Interpretation: palette color", "Bits/Sample: 4",
      "Color Map: (present)"}, false},
    {"palette8_packbits_chosen", pf8bit, false, tcPackBits,
     {"Compression Scheme: None", "Photometric Interpretation: palette color", kBits8}, false},
    {"palette8_auto", pf8bit, true, tcNone, {"Compression Scheme: LZW", kBits8}, false},
    {"rgb_auto", pf24bit, true, tcNone,
     {"Compression Scheme: LZW", "Predictor: horizontal differencing", "Photometric Interpretation: RGB color",
      "Samples/Pixel: 3", kBits8}, false},
    {"rgb_none", pf24bit, false, tcNone, {"Compression Scheme: None", "Samples/Pixel: 3"}, false},
    {"rgb_g4_chosen", pf24bit, false, tcCCITT4, {"Compression Scheme: None"}, false},
    {"rgb_jpeg", pf24bit, false, tcJPEG, {"Compression Scheme: JPEG", "Samples/Pixel: 3"}, true},
    {"rgba_auto", pf32bit, true, tcNone,
     {"Compression Scheme: LZW", "Predictor: horizontal differencing", "Samples/Pixel: 4",
      "Extra Samples: 1<unassoc-alpha>"}, false},
    {"rgba_jpeg_chosen", pf32bit, false, tcJPEG, {"Compression Scheme: None", "Samples/Pixel: 4"}, false},
    {"rgb15_as_rgb", pf15bit, true, tcNone, {"Compression Scheme: LZW", "Samples/Pixel: 3", kBits8}, false},
};

// The case names become part of the test names, so they may hold only letters, digits and
// underscores and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffWriter, testing::ValuesIn(kWriteCases),
                         [](const testing::TestParamInfo<TWriteCase>& i) { return std::string(i.param.Name); });

TEST(TiffWriterEdges, JpegQualityAbove100WritesQuality100) {
  auto write = [](uint16_t quality) {
    TTiffImage tiff;
    tiff.Bitmap().Assign(NoisePicture(40, 30, pf24bit));
    tiff.AutoCompression = false;
    tiff.Compression = tcJPEG;
    tiff.JpegQuality = quality;
    TMemoryStream out;
    tiff.SaveToStream(out);
    return out.Data();
  };
  // The files are compared byte for byte: 150 acts as 100. The second check shows that the quality
  // reaches the encoder at all; without it, a writer that ignored the setting would pass.
  EXPECT_EQ(write(150), write(100));
  EXPECT_NE(write(100), write(50));
}

// A palette of the wrong length is refused, neither padded nor cut. NoisePicture starts with a
// full palette, so resize either shortens it or leaves it as it was.
TEST(TiffWriterEdges, PaletteMustHoldExactly16Or256Entries) {
  struct TCase {
    TPixelFormat Format;
    size_t Entries;
    bool Writes;
  } cases[] = {{pf8bit, 200, false}, {pf8bit, 256, true}, {pf4bit, 16, true}, {pf4bit, 2, false}};
  for (const TCase& c : cases) {
    TTiffImage tiff;
    tiff.Bitmap().Assign(NoisePicture(8, 8, c.Format));
    TPaletteEntries pal = tiff.Bitmap().Palette();
    pal.resize(c.Entries);
    tiff.Bitmap().SetPalette(pal);
    TMemoryStream out;
    if (c.Writes) {
      EXPECT_NO_THROW(tiff.SaveToStream(out)) << c.Entries;
    } else {
      EXPECT_THROW(tiff.SaveToStream(out), ETiffError) << c.Entries;
    }
  }
}

TEST(TiffWriterEdges, ResolutionTagsOnlyWhenPositive) {
  if (!qdtest::RequireReferenceTool("tiffinfo")) return;
  // Zero and negative values both mean that no resolution is known. The reader then answers 0, the
  // same value it gives for a file without the tags.
  for (double dpi : {0.0, -5.0, 300.0}) {
    TTiffImage tiff;
    tiff.Bitmap().Assign(NoisePicture(4, 4, pf24bit));
    tiff.Resolution = dpi;
    const std::string path = ScratchFile("resolution.tif");
    tiff.SaveToFile(path);
    const std::string info = TiffInfo(path);
    if (dpi > 0) {
      EXPECT_NE(info.find("Resolution: 300, 300 pixels/inch"), std::string::npos) << info;
      EXPECT_DOUBLE_EQ(GetTiffResolution(path), 300);
    } else {
      EXPECT_EQ(info.find("Resolution"), std::string::npos) << info;
      EXPECT_EQ(GetTiffResolution(path), 0);
    }
  }
}

TEST(TiffWriterEdges, EmptySoftwareTextWritesNoSoftwareTag) {
  if (!qdtest::RequireReferenceTool("tiffinfo")) return;
  const std::string saved = TiffSoftwareText;
  TiffSoftwareText.clear();
  TTiffImage tiff;
  tiff.Bitmap().Assign(NoisePicture(4, 4, pf24bit));
  const std::string path = ScratchFile("nosoftware.tif");
  tiff.SaveToFile(path);
  // The text is a global that the layout test also depends on, since it looks for the software
  // line. It is put back before anything is checked.
  TiffSoftwareText = saved;
  EXPECT_EQ(TiffInfo(path).find("Software"), std::string::npos);
}

TEST(TiffWriterEdges, EmptyPictureIsNotWritten) {
  // No bitmap was assigned, so there are no rows to write and saving must throw.
  TTiffImage tiff;
  TMemoryStream out;
  EXPECT_THROW(tiff.SaveToStream(out), ETiffError);
}

// Two colours that are not black and white survive as a two-entry colour map;
// white-then-black stays a bilevel file.
TEST(TiffWriterEdges, OneBitPicturesKeepTheirTwoColours) {
  struct TCase {
    TRGBQuad First, Second;
    const char* Photometric;
  } cases[] = {
      {{0, 0, 255, 0}, {255, 0, 0, 0}, "palette color"},
      {{255, 255, 255, 0}, {0, 0, 0, 0}, "min-is-white"},
      {{0, 0, 0, 0}, {255, 255, 255, 0}, "min-is-black"},
  };
  for (const TCase& c : cases) {
    TTiffImage tiff;
    TBitmap picture = NoisePicture(19, 5, pf1bit);
    // A 0 bit takes the first colour and a 1 bit the second. White first therefore makes a
    // min-is-white file, black first a min-is-black one, and any other pair needs a colour map.
    // The palette is set before Assign so that the image receives it too.
    picture.SetPalette({c.First, c.Second});
    tiff.Bitmap().Assign(picture);
    const std::string path = ScratchFile("twocolours.tif");
    tiff.SaveToFile(path);
    EXPECT_NE(TiffInfo(path).find(std::string("Photometric Interpretation: ") + c.Photometric), std::string::npos);
    TTiffImage back;
    back.LoadFromFile(path);
    ExpectSameRgba(PictureRgba(back.Bitmap()), ExpectedRgba(picture), false);
  }
}

TEST(TiffReader, StraightColourWithAlphaReadsBackUnchanged) {
  TBitmap picture(3, 1, pf32bit);
  // The first pixel has colour 200 over alpha 128, which premultiplied data could not hold.
  // Multiplying would give 100, and dividing again 199, so exact equality shows that the colours
  // were stored as they are. The other two pixels cover alpha 0 with no colour and full alpha.
  const uint8_t pixels[] = {50, 100, 200, 128, 0, 0, 0, 0, 10, 20, 30, 255};  // B, G, R, A
  std::copy(std::begin(pixels), std::end(pixels), picture.ScanLine(0));
  TTiffImage tiff;
  tiff.Bitmap().Assign(picture);
  TMemoryStream file;
  tiff.SaveToStream(file);
  // Saving leaves the position at the end of the file, so it must go back before the load.
  file.SetPosition(0);
  TTiffImage back;
  back.LoadFromStream(file);
  ASSERT_EQ(back.Bitmap().PixelFormat(), pf32bit);
  EXPECT_EQ(back.SourceFormat, pf32bit);
  const uint8_t* p = back.Bitmap().ScanLine(0);
  EXPECT_EQ(std::vector<uint8_t>(p, p + 12), std::vector<uint8_t>(std::begin(pixels), std::end(pixels)));
}

// Files made by libtiff itself: alpha kinds and grey with alpha.
TEST(TiffReader, AlphaByKind) {
  // Samples are in file order, red first; Bgra is in bitmap order. Fully opaque alpha is dropped
  // and gives a 24 bit picture with three bytes to compare. Associated colours are divided by
  // alpha and rounded to nearest: 100 * 255 / 128 = 199.2 gives 199, and 50 gives 99.6, hence 100.
  struct TCase {
    const char* Name;
    uint16_t Spp;
    uint16_t Photometric;
    uint16_t Extra;
    Bytes Samples;  // one pixel
    TPixelFormat Format;
    std::vector<uint8_t> Bgra;
  } cases[] = {
      {"opaque_rgba", 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, {200, 100, 50, 255}, pf24bit, {50, 100, 200}},
      {"unassoc_rgba", 4, PHOTOMETRIC_RGB, EXTRASAMPLE_UNASSALPHA, {200, 100, 50, 128}, pf32bit, {50, 100, 200, 128}},
      {"assoc_rgba", 4, PHOTOMETRIC_RGB, EXTRASAMPLE_ASSOCALPHA, {100, 50, 25, 128}, pf32bit, {50, 100, 199, 128}},
      {"unassoc_grey", 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_UNASSALPHA, {200, 128}, pf32bit, {200, 200, 200, 128}},
      {"assoc_grey", 2, PHOTOMETRIC_MINISBLACK, EXTRASAMPLE_ASSOCALPHA, {100, 128}, pf32bit, {199, 199, 199, 128}},
  };
  for (const TCase& c : cases) {
    const std::string path = ScratchFile(std::string(c.Name) + ".tif");
    WriteTiffWithLibtiff(path, 1, 1, c.Spp, 8, c.Photometric, c.Samples, [&](TIFF* tif) {
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &c.Extra);
    });
    TTiffImage tiff;
    tiff.LoadFromFile(path);
    EXPECT_EQ(tiff.Bitmap().PixelFormat(), c.Format) << c.Name;
    EXPECT_EQ(tiff.SourceFormat, c.Format) << c.Name;
    const uint8_t* p = tiff.Bitmap().ScanLine(0);
    EXPECT_EQ(std::vector<uint8_t>(p, p + c.Bgra.size()), c.Bgra) << c.Name;
  }
}

// Associated alpha in striped and tiled grey and RGB files: the straight colour
// the file's premultiplied one stands for, as ImageMagick reads it; multiplied
// again it is what tiff2rgba gives.
TEST(TiffReader, AssociatedAlphaComesBackStraight) {
  // Tile sides must be multiples of 16, so a picture of 16 by 16 is exactly one tile and the same
  // sample buffer serves both layouts.
  const uint32_t w = 16, h = 16;
  for (const uint16_t spp : {uint16_t(2), uint16_t(4)}) {
    for (const bool tiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << spp << " samples" << (tiled ? ", tiled" : ", striped"));
      // Premultiplied samples: colour never above alpha.
      Bytes samples;
      for (uint32_t i = 0; i < w * h; ++i) {
        // Mixes clear, opaque and partial alpha: pixel 7 gets 0, pixel 5 gets 255, pixel 1 gets
        // 37. The test for 7 comes first, so pixel 35 is clear.
        const uint8_t a = uint8_t(i % 7 == 0 ? 0 : i % 5 == 0 ? 255 : (i * 37) % 256);
        for (uint16_t c = 0; c + 1 < spp; ++c) samples.push_back(uint8_t(a * ((i * 13 + c * 71) % 256) / 255));
        samples.push_back(a);
      }
      const std::string path = ScratchFile(std::string("assoc-") + (spp == 2 ? "grey" : "rgb") + (tiled ? "-tiled" : "") + ".tif");
      TIFF* tif = TIFFOpen(path.c_str(), "w");
      ASSERT_NE(tif, nullptr);
      TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
      TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
      TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, spp == 2 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
      TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
      const uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
      if (tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, h);
        TIFFWriteTile(tif, samples.data(), 0, 0, 0, 0);
      } else {
        // Five rows a strip split the 16 rows into 5, 5, 5 and 1, so a short last strip is read as
        // well.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
        for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(tif, samples.data() + y * w * spp, y, 0);
      }
      // Closing writes the directory out; until then the file cannot be read back.
      TIFFClose(tif);

      TTiffImage tiff;
      ASSERT_NO_THROW(tiff.LoadFromFile(path));
      ASSERT_EQ(tiff.Bitmap().PixelFormat(), pf32bit);
      const TRgbaPicture ours = PictureRgba(tiff.Bitmap());
      // Pixel 1: alpha 37, colour 13 * 37 / 255 = 1 (grey) stands for about 7.
      EXPECT_EQ(int(ours.Pixels[7]), 37);
      // Adding 18, half of 37, rounds the division to nearest: (1 * 255 + 18) / 37 = 7.
      // samples[spp] is the first colour of pixel 1 whatever the number of samples.
      EXPECT_EQ(int(ours.Pixels[4]), (samples[spp] * 255 + 18) / 37);
      ExpectSameRgba(ours, Tiff2RgbaReference(path), true);
      const TRgbaPicture magick = MagickReference(path);
      ASSERT_TRUE(magick.Valid());
      ASSERT_EQ(magick.Pixels.size(), ours.Pixels.size());
      int off = 0;
      for (size_t i = 0; i < ours.Pixels.size(); i += 4) {
        // With alpha 0 the straight colour cannot be recovered, so readers may differ there.
        // Elsewhere a difference of 1 is allowed for rounding, and alpha is held to the same
        // limit.
        if (ours.Pixels[i + 3] == 0) continue;  // no colour to speak of
        for (size_t c = 0; c < 4; ++c) off += std::abs(int(ours.Pixels[i + c]) - int(magick.Pixels[i + c])) > 1;
      }
      EXPECT_EQ(off, 0);
    }
  }
}

// libtiff turns the rows to top-left once; the tag is reported as found.
TEST(TiffReader, OrientationIsAppliedOnce) {
  // Bottom-left means that the first stored row is the lowest, so the white row comes out on top.
  // Turning the rows twice would put black back on top and fail. A file without the tag reports 1.
  const Bytes rows = {0, 255};  // top row black, bottom row white in the file
  struct TCase {
    int Tag;  // 0: none
    uint16_t Expected;
    uint8_t TopGrey;
  } cases[] = {{0, 1, 0}, {ORIENTATION_TOPLEFT, 1, 0}, {ORIENTATION_BOTLEFT, 4, 255}};
  for (const TCase& c : cases) {
    const std::string path = ScratchFile("orientation.tif");
    WriteTiffWithLibtiff(path, 1, 2, 1, 8, PHOTOMETRIC_MINISBLACK, rows, [&](TIFF* tif) {
      if (c.Tag) TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(c.Tag));
    });
    TTiffImage tiff;
    tiff.LoadFromFile(path);
    EXPECT_EQ(tiff.Orientation, c.Expected);
    EXPECT_EQ(tiff.Bitmap().ScanLine(0)[0], c.TopGrey) << c.Tag;
    EXPECT_EQ(tiff.Bitmap().ScanLine(1)[0], 255 - c.TopGrey) << c.Tag;
  }
}

TEST(TiffReader, SizesAboveThePixelCapAreRefusedBeforeDecoding) {
  const std::string path = ScratchFile("huge.tif");
  // 100000 x 100000 stated, one tiny strip present.
  WriteTiffWithLibtiff(path, 1, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {7});
  Bytes bytes = LoadFileBytes(path);
  TTiffImage small;
  // The untouched file has to load first; otherwise the refusals below could have some other
  // cause.
  small.LoadFromFile(path);
  // Looks for directory entries byte by byte after the 8 byte header: tag, type, count, value, 12
  // bytes in all. Requiring a count of 1 and a value of 1 keeps chance matches from being patched.
  // A 16 bit value cannot hold 100000, so it gets 60000.
  for (size_t i = 8; i + 12 <= bytes.size(); ++i)  // patch the width and length entries
    if (GetU16LE(&bytes[i]) == 256 || GetU16LE(&bytes[i]) == 257) {
      if (GetU16LE(&bytes[i + 2]) == 4 && GetU32LE(&bytes[i + 4]) == 1 && GetU32LE(&bytes[i + 8]) == 1)
        PutU32LE(&bytes[i + 8], 100000);
      else if (GetU16LE(&bytes[i + 2]) == 3 && GetU32LE(&bytes[i + 4]) == 1 && GetU16LE(&bytes[i + 8]) == 1)
        PutU16LE(&bytes[i + 8], 60000);
    }
  TBytesReadStream huge(bytes.data(), bytes.size());
  TTiffImage tiff;
  EXPECT_THROW(tiff.LoadFromStream(huge), ETiffError);

  TTiffImage capped;
  // Zero is a real limit and not a sign for no limit: it refuses even the one-pixel file that
  // loaded above.
  capped.MaxPixels = 0;
  EXPECT_THROW(capped.LoadFromFile(path), ETiffError);
}

TEST(TiffReader, NotATiffIsRefused) {
  // Nothing at all, a header that ends before its directory offset, a big-endian header whose
  // offset points to the end of the file, bytes without a signature, and the signature of another
  // format. Each must end in the reader's own error type.
  const std::vector<Bytes> inputs = {{}, {'I', 'I', 42, 0}, {'M', 'M', 0, 42, 0, 0, 0, 8}, Bytes(100, 0xFF),
                                     {'G', 'I', 'F', '8', '9', 'a'}};
  for (const Bytes& b : inputs) {
    TBytesReadStream s(b.data(), b.size());
    TTiffImage tiff;
    EXPECT_THROW(tiff.LoadFromStream(s), ETiffError) << b.size();
  }
}

TEST(TiffReader, ReadsFromTheStreamsPosition) {
  TTiffImage tiff;
  tiff.Bitmap().Assign(NoisePicture(5, 3, pf24bit));
  TMemoryStream file;
  file.WriteBuffer("junk", 4);
  tiff.SaveToStream(file);
  // Offsets inside a TIFF count from its own header and not from the start of the stream, so the
  // load has to begin where the save began, after the 4 stray bytes.
  file.SetPosition(4);
  TTiffImage back;
  back.LoadFromStream(file);
  ExpectSameRgba(PictureRgba(back.Bitmap()), PictureRgba(tiff.Bitmap()), false);
}

TEST(TiffFiles, ExtensionsAndResolution) {
  // Case is ignored and only the last extension counts, so g.tif.png is refused. A bare name
  // without a dot has no extension, and part of an extension is not enough.
  struct TCase {
    const char* Name;
    bool Tiff;
  } names[] = {{"a.tif", true}, {"b.TIFF", true}, {"c.Fax", true}, {"d.tf8", false},
               {"e.btf", false}, {"f.ti", false}, {"tif", false},    {"g.tif.png", false}};
  for (const TCase& c : names) EXPECT_EQ(IsTiffFile(c.Name), c.Tiff) << c.Name;

  const std::string path = ScratchFile("centimetres.tif");
  WriteTiffWithLibtiff(path, 1, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {0}, [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 118.11);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 118.11);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
  });
  // Values per centimetre are converted to inches: 118.11 * 2.54 = 299.9994, which is why a
  // tolerance is needed.
  EXPECT_NEAR(GetTiffResolution(path), 300, 0.01);
  const std::string noUnit = ScratchFile("nounit.tif");
  WriteTiffWithLibtiff(noUnit, 1, 1, 1, 8, PHOTOMETRIC_MINISBLACK, {0}, [](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 96.0);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0);
  });
  // With no unit named, the value counts as per inch. The two directions differ here on purpose:
  // the answer is the horizontal one.
  EXPECT_NEAR(GetTiffResolution(noUnit), 96, 1e-4);
  // A file that cannot be opened gives 0 and no exception.
  EXPECT_EQ(GetTiffResolution(ScratchFile("missing.tif")), 0);
}

// A one-pixel grey file built by hand, with only the resolution tags given
// (libtiff itself always writes both).
std::string OnePixelTiff(const std::string& name, const std::vector<uint16_t>& resolutionTags) {
  Bytes f{'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&](uint32_t v) { f.push_back(uint8_t(v)), f.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Value;
  };
  // Directory entries must ascend by tag. The resolution tags are appended after 279, so callers
  // have to pass them in ascending order as well. The 0 for tag 273 is a placeholder, filled in
  // below once the place of the pixel is known.
  std::vector<TEntry> entries{{256, 3, 1}, {257, 3, 1}, {258, 3, 8}, {259, 3, 1}, {262, 3, 1},
                              {273, 4, 0}, {277, 3, 1}, {278, 3, 1}, {279, 4, 1}};
  for (uint16_t tag : resolutionTags) entries.push_back({tag, 5, 0});
  // Header, entry count, 12 bytes an entry and the offset of the next directory. With both
  // resolution tags there are 11 entries and the pixel lies at 146; with none there are 9 and it
  // lies at 122.
  const uint32_t dataAt = 8 + 2 + uint32_t(entries.size()) * 12 + 4;
  u16(uint32_t(entries.size()));
  uint32_t rationalAt = dataAt + 1;
  // Every entry has a count of 1. A 16 bit value written as 32 bits still reads correctly, because
  // the low bytes come first in this byte order. A rational takes 8 bytes and does not fit in the
  // entry, so the entry holds its offset instead.
  for (const TEntry& e : entries) {
    u16(e.Tag), u16(e.Type), u32(1);
    if (e.Tag == 273) u32(dataAt);
    else if (e.Type == 5) u32(rationalAt), rationalAt += 8;
    else u32(e.Value);
  }
  u32(0);
  f.push_back(128);  // the pixel
  // Written in the order in which the offsets were handed out, 8 bytes each: 150 over 1.
  for (size_t i = 0; i < resolutionTags.size(); ++i) u32(150), u32(1);
  const std::string path = ScratchFile(name);
  SaveFileBytes(path, f.data(), f.size());
  return path;
}

// Both resolution tags, or no resolution.
TEST(TiffFiles, ResolutionNeedsBothTags) {
  const struct {
    const char* Name;
    std::vector<uint16_t> Tags;
    double Dpi;
  } cases[] = {{"both.tif", {282, 283}, 150}, {"xonly.tif", {282}, 0}, {"yonly.tif", {283}, 0}, {"none.tif", {}, 0}};
  // One tag alone gives 0, not a guess from the direction that is present. The picture must still
  // load in all four cases, since the resolution is optional.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = OnePixelTiff(c.Name, c.Tags);
    TTiffImage tiff;
    ASSERT_NO_THROW(tiff.LoadFromFile(path));
    EXPECT_EQ(GetTiffResolution(path), c.Dpi);
  }
}

}  // namespace
