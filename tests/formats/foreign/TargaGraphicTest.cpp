/*
 * Builds small Targa files in memory from an edited TTgaHeader and hex pixel data, loads them
 * through TTargaGraphic and checks the bitmap, the properties or the exact error text. The writer
 * is held to literal header bytes and to round trips through the reader. Tests set only the header
 * fields they care about and lean on the defaults, an uncompressed 24-bit picture of one pixel
 * stored bottom row first, so changing a default in the helper changes what many of them test. The
 * last test looks the class up in the format registry instead of loading anything.
 */
#include "formats/foreign/TargaGraphic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ForeignTestUtil.h"
#include "formats/foreign/GraphicCompression.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FormatRegistrations.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

using namespace foreigntest;

namespace {

// An exception from the reader passes straight through to the caller, which the refusal tests
// depend on.
void Load(TTargaGraphic& tga, const Bytes& file) {
  TBytesReadStream s(file.data(), file.size());
  tga.LoadFromStream(s);
}

// Goes through WriteTarga and not SaveToStream, because there the caller chooses between raw and
// run-length data.
Bytes Save(TTargaGraphic& tga, bool compressed) {
  TMemoryStream out;
  tga.WriteTarga(out, compressed);
  return out.Data();
}

// Rows of a 2 x 2 24-bit picture, as stored: the first stored row, then the second.
const Bytes kRows24 = Hex("01 02 03 04 05 06  07 08 09 0A 0B 0C");

// Descriptor bit 0x20 means the top row is stored first, and bit 0x10 that rows run right to left.
// Pixels are stored blue, green, red, so with descriptor 0 the second stored row, 07 08 09 0A 0B
// 0C, becomes the top one and reads 09 08 07, 0C 0B 0A. Alpha is FF because 24-bit pixels have
// none.
TEST(Targa, RowOrderFollowsTheDescriptor) {
  struct {
    uint8_t Descriptor;
    const char* TopRowRGBA;  // of the loaded picture
  } cases[] = {
      {0x00, "09 08 07 FF 0C 0B 0A FF"},  // bottom row stored first
      {0x20, "03 02 01 FF 06 05 04 FF"},  // top row first
      {0x10, "0C 0B 0A FF 09 08 07 FF"},  // bottom first, right to left
      {0x30, "06 05 04 FF 03 02 01 FF"},  // top first, right to left
  };
  for (const auto& c : cases) {
    TTgaHeader h;
    h.Width = 2, h.Height = 2, h.Descriptor = c.Descriptor;
    TTargaGraphic tga;
    Load(tga, Concat({h.ToBytes(), kRows24}));
    ASSERT_EQ(tga.Bitmap().PixelFormat(), pf24bit);
    const Bytes rgba = PictureRGBA(tga.Bitmap());
    EXPECT_EQ(ToHex(Bytes(rgba.begin(), rgba.begin() + 8)), c.TopRowRGBA) << int(c.Descriptor);
  }
}

// Depths 15 and 16 both load as pf15bit. The bytes 1F 80 are 0x801F, blue 31 with the top bit set:
// the bit must stay in the row data yet leave the colour pure blue. E0 03 is 0x03E0, green 31.
TEST(Targa, SixteenBitPixelsKeepTheirStoredValues) {
  for (uint8_t depth : {15, 16}) {
    TTgaHeader h;
    h.Depth = depth, h.Width = 2, h.Descriptor = 0x20;
    TTargaGraphic tga;
    Load(tga, Concat({h.ToBytes(), Hex("1F 80 E0 03")}));
    ASSERT_EQ(tga.Bitmap().PixelFormat(), pf15bit);
    EXPECT_EQ(ToHex(Bytes(tga.Bitmap().ScanLine(0), tga.Bitmap().ScanLine(0) + 4)), "1F 80 E0 03");
    EXPECT_EQ(tga.Bitmap().GetPixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(tga.Bitmap().GetPixel(1, 0), RGB(0, 255, 0));
  }
}

// The low four bits of descriptor 0x28 announce 8 alpha bits, and the 0x20 bit puts the top row
// first. The row keeps the file's byte order, so no channel may be swapped on the way.
TEST(Targa, ThirtyTwoBitPixelsKeepTheirFourthByte) {
  TTgaHeader h;
  h.Depth = 32, h.Descriptor = 0x28;
  TTargaGraphic tga;
  Load(tga, Concat({h.ToBytes(), Hex("10 20 30 40")}));
  ASSERT_EQ(tga.Bitmap().PixelFormat(), pf32bit);
  EXPECT_EQ(ToHex(Bytes(tga.Bitmap().ScanLine(0), tga.Bitmap().ScanLine(0) + 4)), "10 20 30 40");
}

// The map takes 256 * 3 = 768 bytes between header and pixels. If it were not skipped, the picture
// would be filled with 0x55.
TEST(Targa, ColourMapOfATrueColourPictureIsSkipped) {
  TTgaHeader h;
  h.ColorMapType = 1, h.MapLength = 256, h.MapEntrySize = 24, h.Width = 2, h.Height = 2, h.Descriptor = 0x20;
  TTargaGraphic tga;
  Load(tga, Concat({h.ToBytes(), Bytes(256 * 3, 0x55), kRows24}));
  EXPECT_EQ(tga.Bitmap().GetPixel(0, 0), RGB(3, 2, 1));
  EXPECT_EQ(tga.Bitmap().GetPixel(1, 1), RGB(0x0C, 0x0B, 0x0A));
}

// The field sits directly after the header. If its five bytes were taken for pixels, the first one
// would come out as RGB(0x43, 0x42, 0x41).
TEST(Targa, IdentificationFieldIsSkipped) {
  TTgaHeader h;
  h.IdLength = 5, h.Width = 2, h.Height = 2, h.Descriptor = 0x20;
  TTargaGraphic tga;
  Load(tga, Concat({h.ToBytes(), Hex("41 42 43 44 45"), kRows24}));
  EXPECT_EQ(tga.Bitmap().GetPixel(0, 0), RGB(3, 2, 1));
}

// With MapStart 5, pixel value 5 refers to the first entry stored in the file. Value 0 lies before
// the map and must show black, and the row keeps the stored value 5 instead of an index counted
// from the map's start.
TEST(Targa, ColourMapsOfEveryEntrySizeAndTheirFirstIndex) {
  struct {
    uint8_t EntrySize;
    const char* Entry;  // the map's one entry
    TColor Expected;
  } cases[] = {
      {24, "10 20 30", RGB(0x30, 0x20, 0x10)},
      {32, "10 20 30 00", RGB(0x30, 0x20, 0x10)},
      {16, "1F 7C", RGB(255, 0, 255)},      // 0x7C1F: red 31, blue 31
      {15, "E0 03", RGB(0, 255, 0)},
      {16, "03 00", RGB(0, 0, 24)},        // blue 3 widened as 3 << 3 | 3 >> 2
  };
  for (const auto& c : cases) {
    TTgaHeader h;
    h.ColorMapType = 1, h.ImageType = 1, h.MapStart = 5, h.MapLength = 1, h.MapEntrySize = c.EntrySize;
    h.Depth = 8, h.Width = 2;
    TTargaGraphic tga;
    Load(tga, Concat({h.ToBytes(), Hex(c.Entry), Hex("05 00")}));
    ASSERT_EQ(tga.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(tga.Bitmap().GetPixel(0, 0), c.Expected) << int(c.EntrySize);
    EXPECT_EQ(tga.Bitmap().GetPixel(1, 0), RGB(0, 0, 0)) << "index before the map";
    EXPECT_EQ(tga.Bitmap().ScanLine(0)[0], 5);
  }
}

// One object loads three files in turn, so each load has to replace the palette, pixel format and
// properties left by the one before.
TEST(Targa, BlackAndWhiteGetsAGreyPaletteAndGreyAlphaBecomes32Bit) {
  TTgaHeader h;
  h.ImageType = 3, h.Depth = 8, h.Width = 2;
  TTargaGraphic tga;
  Load(tga, Concat({h.ToBytes(), Hex("00 C8")}));
  ASSERT_EQ(tga.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(tga.Bitmap().GetPixel(1, 0), RGB(200, 200, 200));
  EXPECT_EQ(tga.ImageProperties().ColorScheme, schGrey);

  // A colour map before grey pixels is skipped too.
  h.ColorMapType = 1, h.MapLength = 2, h.MapEntrySize = 24;
  // The two white entries take six bytes. If the map were applied or read as pixels, the second
  // pixel would be white instead of grey 200.
  Load(tga, Concat({h.ToBytes(), Hex("FF FF FF FF FF FF"), Hex("00 C8")}));
  EXPECT_EQ(tga.Bitmap().GetPixel(1, 0), RGB(200, 200, 200));

  TTgaHeader la;
  la.ImageType = 11, la.Depth = 16, la.Width = 3, la.Descriptor = 0x28;
  // Packet 81 has its high bit set and a count of 1 + 1, so it repeats grey 40 with alpha 80
  // twice; packet 00 is a literal of one pixel, grey 10 with alpha 20. The grey value goes to red,
  // green and blue.
  Load(tga, Concat({la.ToBytes(), Hex("81 40 80 00 10 20")}));
  ASSERT_EQ(tga.Bitmap().PixelFormat(), pf32bit);
  EXPECT_EQ(ToHex(PictureRGBA(tga.Bitmap())), "40 40 40 80 40 40 40 80 10 10 10 20");
  EXPECT_EQ(tga.ImageProperties().ColorScheme, schGreyAlpha);
}

TEST(Targa, RunLengthRowsAndPacketsAcrossRows) {
  // 3 x 2, 24-bit, bottom row first: a repeat of 4 crossing into the next row.
  TTgaHeader h;
  h.ImageType = 10, h.Width = 3, h.Height = 2;
  // 83 repeats the pixel 01 02 03 four times: three fill the bottom row and the fourth begins the
  // top row. 01 then brings two literal pixels that complete it. A decoder that restarted its
  // packets at each row would get this wrong.
  const Bytes data = Hex("83 01 02 03 01 04 05 06 07 08 09");
  TTargaGraphic tga;
  Load(tga, Concat({h.ToBytes(), data, Hex("AA BB")}));
  EXPECT_EQ(ToHex(PictureRGBA(tga.Bitmap())),
            "03 02 01 FF 06 05 04 FF 09 08 07 FF "
            "03 02 01 FF 03 02 01 FF 03 02 01 FF");
  EXPECT_EQ(tga.ImageProperties().Compression, ctRunLength);
  // The stream stops right after the pixel data.
  const Bytes file = Concat({h.ToBytes(), data, Hex("AA BB")});
  TBytesReadStream fs(file.data(), file.size());
  tga.LoadFromStream(fs);
  // The picture ends at 18 + 11 = 29 and AA BB stay unread, so whatever follows a picture in the
  // same stream can be read from there.
  EXPECT_EQ(fs.Position(), int64_t(18 + data.size()));
}

// Offsets count from where the stream stands, not from its beginning; read from 0, the 99 bytes
// would be taken for the header.
TEST(Targa, LoadStartsAtTheStreamPosition) {
  TTgaHeader h;
  h.Descriptor = 0x20;
  const Bytes file = Concat({Hex("99 99 99"), h.ToBytes(), Hex("01 02 03")});
  TBytesReadStream s(file.data(), file.size());
  s.SetPosition(3);
  TTargaGraphic tga;
  tga.LoadFromStream(s);
  EXPECT_EQ(tga.Bitmap().GetPixel(0, 0), RGB(3, 2, 1));
}

// Header faults, layouts the reader does not take, data that ends early.
TEST(Targa, RefusesWhatItCannotShow) {
  // Starts from a valid 2 x 2 picture of 24 bits, which needs 12 bytes of pixels, so that a case
  // fails for its own edit. "pixels cut", for example, is that header with 11 bytes.
  auto hdr = [](auto edit) {
    TTgaHeader h;
    h.Width = 2, h.Height = 2;
    edit(h);
    return h.ToBytes();
  };
  const std::string sampleCount = "Sample count per pixel does not correspond to the given color scheme.";
  const std::string header = "Cannot load image. Invalid or unexpected Targa image format.";
  const std::string layout = "Invalid color format in Targa file.";
  const std::string read = "Stream read error";
  // The exact message is part of each case, so moving one check ahead of another in the reader can
  // fail a case although the file is still refused. In the last case DB asks for 0x5B + 1 = 92
  // pixels in a picture of four and supplies half a pixel; the missing data is what must be
  // reported. The 60000 x 60000 case likewise expects the read error, so too little data has to be
  // noticed before the size is objected to.
  struct {
    const char* Name;
    Bytes File;
    const std::string* Message;
  } cases[] = {
      {"depth 1", Concat({hdr([](TTgaHeader& h) { h.Depth = 1; }), Bytes(4)}), &sampleCount},
      {"depth 0", Concat({hdr([](TTgaHeader& h) { h.Depth = 0; }), Bytes(4)}), &sampleCount},
      {"zero width", hdr([](TTgaHeader& h) { h.Width = 0; }), &header},
      {"zero height", hdr([](TTgaHeader& h) { h.Height = 0; }), &header},
      {"colour-map type 2", Concat({hdr([](TTgaHeader& h) { h.ColorMapType = 2; }), Bytes(12)}), &header},
      {"no image data", Concat({hdr([](TTgaHeader& h) { h.ImageType = 0; }), Bytes(12)}), &layout},
      {"image type 32", Concat({hdr([](TTgaHeader& h) { h.ImageType = 32; }), Bytes(12)}), &layout},
      {"colour-mapped without a map", Concat({hdr([](TTgaHeader& h) { h.ImageType = 1, h.Depth = 8; }), Bytes(4)}),
       &layout},
      {"colour map of 8-bit entries",
       Concat({hdr([](TTgaHeader& h) { h.ImageType = 1, h.Depth = 8, h.ColorMapType = 1, h.MapLength = 2,
                                       h.MapEntrySize = 8; }),
               Bytes(6)}),
       &layout},
      {"colour-mapped 24-bit pixels",
       Concat({hdr([](TTgaHeader& h) { h.ImageType = 1, h.ColorMapType = 1, h.MapLength = 1, h.MapEntrySize = 24; }),
               Bytes(15)}),
       &layout},
      {"true colour of 8 bits", Concat({hdr([](TTgaHeader& h) { h.Depth = 8; }), Bytes(4)}), &layout},
      {"grey of 32 bits", Concat({hdr([](TTgaHeader& h) { h.ImageType = 11, h.Depth = 32; }), Hex("03 01 02 03 04")}),
       &layout},
      {"header cut", Hex("00 00 02 00 00"), &read},
      {"identification cut", Concat({hdr([](TTgaHeader& h) { h.IdLength = 200; }), Bytes(20)}), &read},
      {"colour map cut",
       Concat({hdr([](TTgaHeader& h) { h.ImageType = 1, h.Depth = 8, h.ColorMapType = 1, h.MapLength = 256,
                                       h.MapEntrySize = 24; }),
               Bytes(100)}),
       &read},
      {"pixels cut", Concat({hdr([](TTgaHeader&) {}), Bytes(11)}), &read},
      {"run-length data cut", Concat({hdr([](TTgaHeader& h) { h.ImageType = 10; }), Hex("83 01 02")}), &read},
      {"run-length data too short for the size",
       Concat({hdr([](TTgaHeader& h) { h.ImageType = 10, h.Width = 60000, h.Height = 60000; }), Hex("FF 01 02 03")}),
       &read},
      {"run-length literal cut", Concat({hdr([](TTgaHeader& h) { h.ImageType = 11, h.Depth = 8; }), Hex("03 01 02")}),
       &read},
      {"run-length packet past the picture end cut",
       Concat({hdr([](TTgaHeader& h) { h.ImageType = 10, h.Depth = 32; }), Hex("DB FF FF")}), &read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTargaGraphic tga;
    try {
      Load(tga, c.File);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), *c.Message);
    }
  }
}

TEST(Targa, TooLargeAPictureIsRefusedBeforeItIsAllocated) {
  TTgaHeader h;
  // 65535 * 4100 is 268,693,500 pixels. The 4,300,000 bytes of FF make 2,150,000 repeat packets of
  // 128 pixels, 275,200,000 in all, so the data does suffice and the error has to come from the
  // size.
  h.ImageType = 11, h.Depth = 8, h.Width = 65535, h.Height = 4100;
  // Data enough to pass for that many pixels; the pixel cap refuses them.
  Bytes file = Concat({h.ToBytes(), Bytes(4'300'000, 0xFF)});
  TTargaGraphic tga;
  EXPECT_THROW(Load(tga, file), EOutOfResources);
  // A refused load leaves the object without a picture, not with a half-built one.
  EXPECT_TRUE(tga.GetEmpty());
}

// Cutting off even the last byte must fail. The reader stops right after the pixels, so this also
// holds the writer to ending its files there: with a footer added, the longest cuts would load.
TEST(Targa, EveryTruncationIsRefusedWithTheProgramsError) {
  std::vector<TBitmap> pictures;
  for (TPixelFormat f : {pf8bit, pf15bit, pf24bit, pf32bit}) {
    // Blocks of three equal pixels alternate with pixels that change with x, so the compressed
    // files contain repeats and literals and the cuts fall inside both.
    TBitmap bmp(7, 5, f);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) bmp.SetPixel(x, y, (x / 3 + y) % 2 ? RGB(200, 10, 30) : RGB(x * 30, y * 40, 77));
    pictures.push_back(bmp);
  }
  for (const TBitmap& bmp : pictures)
    for (bool compressed : {false, true}) {
      TTargaGraphic writer;
      writer.Assign(bmp);
      const Bytes file = Save(writer, compressed);
      for (size_t n = 0; n < file.size(); ++n) {
        TTargaGraphic tga;
        EXPECT_THROW(Load(tga, Bytes(file.begin(), file.begin() + ptrdiff_t(n))), Exception)
            << "format " << bmp.PixelFormat() << " compressed " << compressed << " cut at " << n;
      }
    }
}

// The check asks for more than the 18 header bytes and looks at a few header fields. A yes does
// not promise that the file loads: image type 0 passes here, while LoadFromStream refuses it.
TEST(Targa, CanLoadStreamLooksAtTheSignatureOnly) {
  auto file = [](auto edit, size_t tail) {
    TTgaHeader h;
    // An entry size of 0 is turned down even for a header without a colour map, so the base header
    // needs a valid one for the other cases to test their own field.
    h.MapEntrySize = 24;
    edit(h);
    return Concat({h.ToBytes(), Bytes(tail, 0)});
  };
  struct {
    const char* Name;
    Bytes File;
    bool Expected;
  } cases[] = {
      {"plain", file([](TTgaHeader&) {}, 3), true},
      {"exactly 18 bytes", file([](TTgaHeader&) {}, 0), false},
      {"19 bytes", file([](TTgaHeader&) {}, 1), true},
      {"image type 0", file([](TTgaHeader& h) { h.ImageType = 0; }, 1), true},
      {"image type 11", file([](TTgaHeader& h) { h.ImageType = 11; }, 1), true},
      {"image type 4", file([](TTgaHeader& h) { h.ImageType = 4; }, 1), false},
      {"image type 12", file([](TTgaHeader& h) { h.ImageType = 12; }, 1), false},
      {"colour-map type 2", file([](TTgaHeader& h) { h.ColorMapType = 2; }, 1), false},
      {"map entry size 0", file([](TTgaHeader& h) { h.MapEntrySize = 0; }, 1), false},
      {"map entry size 15", file([](TTgaHeader& h) { h.MapEntrySize = 15; }, 1), true},
      {"depth 15", file([](TTgaHeader& h) { h.Depth = 15; }, 1), true},
      {"depth 12", file([](TTgaHeader& h) { h.Depth = 12; }, 1), false},
  };
  for (const auto& c : cases) {
    TBytesReadStream s(c.File.data(), c.File.size());
    s.SetPosition(0);
    TTargaGraphic tga;
    EXPECT_EQ(tga.CanLoadStream(s), c.Expected) << c.Name;
    // The stream has to be back where it was, so that the same stream can go on to another check
    // or to the load itself.
    EXPECT_EQ(s.Position(), 0) << c.Name;
  }
  // The base class answers no even to the plain file that the Targa class accepts.
  TGraphicExGraphic base;
  TBytesReadStream s(cases[0].File.data(), cases[0].File.size());
  EXPECT_FALSE(base.CanLoadStream(s));
}

TEST(Targa, CanLoadFileOpensTheFile) {
  TTgaHeader h;
  h.MapEntrySize = 24;
  const std::string path = testing::TempDir() + "canload.tga";
  const Bytes file = Concat({h.ToBytes(), Hex("01 02 03")});
  SaveFileBytes(path, file.data(), file.size());
  TTargaGraphic tga;
  EXPECT_TRUE(tga.CanLoadFile(path));
  // A file that cannot be opened is an error here, not a plain no, so callers have to expect the
  // exception.
  EXPECT_THROW(tga.CanLoadFile(path + ".missing"), EStreamError);
}

// The streams hold the header alone, so the properties must come without touching pixel data, and
// the position ends right behind it. One object serves all cases, so values from the previous
// header must not linger. Depth 16 in true colour counts as 5 * 3 = 15 bits per pixel, and the
// unknown depth 7 gives 0 samples and 0 bits while the call still returns true.
TEST(Targa, ImagePropertiesFromTheHeader) {
  struct {
    uint8_t Type, Depth;
    TPixelScheme Scheme;
    uint8_t Bits, Samples;
    uint8_t Compression;
  } cases[] = {
      {3, 8, schGrey, 8, 1, ctNone},       {11, 8, schGrey, 8, 1, ctRunLength},  {1, 8, schIndexed, 8, 1, ctNone},
      {9, 8, schIndexed, 8, 1, ctRunLength}, {2, 15, schRGB, 5, 3, ctNone},      {10, 16, schRGB, 5, 3, ctRunLength},
      {3, 16, schGreyAlpha, 8, 2, ctNone},  {2, 24, schRGB, 8, 3, ctNone},       {2, 32, schRGBA, 8, 4, ctNone},
      {2, 7, schUnknown, 8, 0, ctNone},
  };
  TTargaGraphic tga;
  for (const auto& c : cases) {
    TTgaHeader h;
    h.ImageType = c.Type, h.Depth = c.Depth, h.Width = 300, h.Height = 20;
    const Bytes file = h.ToBytes();
    TBytesReadStream s(file.data(), file.size());
    ASSERT_TRUE(tga.ReadImageProperties(s, 0));
    const TImageProperties& p = tga.ImageProperties();
    EXPECT_EQ(p.ColorScheme, c.Scheme) << int(c.Type) << "/" << int(c.Depth);
    EXPECT_EQ(p.BitsPerSample, c.Bits);
    EXPECT_EQ(p.SamplesPerPixel, c.Samples);
    EXPECT_EQ(p.BitsPerPixel, c.Bits * c.Samples);
    EXPECT_EQ(p.Compression, c.Compression);
    EXPECT_EQ(p.Width, 300);
    EXPECT_EQ(p.Height, 20);
    EXPECT_FLOAT_EQ(p.FileGamma, 1.0f);
    EXPECT_EQ(s.Position(), 18);
  }
}

TEST(Targa, AssignCopiesAReadersPropertiesButNotABitmaps) {
  TTgaHeader h;
  h.Width = 2, h.Height = 2;
  TTargaGraphic loaded;
  Load(loaded, Concat({h.ToBytes(), kRows24}));
  TTargaGraphic copy;
  copy.Assign(loaded);
  EXPECT_EQ(copy.ImageProperties().Width, 2);
  EXPECT_EQ(copy.ImageProperties().Compression, ctNone);
  EXPECT_EQ(PictureRGBA(copy.Bitmap()), PictureRGBA(loaded.Bitmap()));
  // A bare bitmap brings no file properties, so those of the earlier picture stay: the graphic is
  // now 5 wide while ImageProperties still says 2. Use GetWidth for the current picture.
  copy.Assign(TBitmap(5, 1, pf8bit));
  EXPECT_EQ(copy.GetWidth(), 5);
  EXPECT_EQ(copy.ImageProperties().Width, 2);
}

// Byte 2 is the image type, with 8 added for run-length data; the last two bytes are depth and
// descriptor, 28 instead of 20 where there is alpha. Formats of 1, 4 and 8 bits are all written as
// 8-bit pixels with a map of 00 01, that is 256, entries of 24 bits, and pf15bit and pf16bit both
// as depth 16.
TEST(Targa, WriterHeaders) {
  struct {
    TPixelFormat Format;
    bool Compressed;
    const char* Header;
  } cases[] = {
      {pf24bit, true, "00 00 0A 00 00 00 00 00 00 00 00 00 03 00 02 00 18 20"},
      {pf24bit, false, "00 00 02 00 00 00 00 00 00 00 00 00 03 00 02 00 18 20"},
      {pf32bit, true, "00 00 0A 00 00 00 00 00 00 00 00 00 03 00 02 00 20 28"},
      {pf15bit, false, "00 00 02 00 00 00 00 00 00 00 00 00 03 00 02 00 10 20"},
      {pf16bit, true, "00 00 0A 00 00 00 00 00 00 00 00 00 03 00 02 00 10 20"},
      {pf8bit, true, "00 01 09 00 00 00 01 18 00 00 00 00 03 00 02 00 08 20"},
      {pf4bit, false, "00 01 01 00 00 00 01 18 00 00 00 00 03 00 02 00 08 20"},
      {pf1bit, false, "00 01 01 00 00 00 01 18 00 00 00 00 03 00 02 00 08 20"},
  };
  for (const auto& c : cases) {
    TTargaGraphic tga;
    tga.Assign(TBitmap(3, 2, c.Format));
    const Bytes file = Save(tga, c.Compressed);
    ASSERT_GE(file.size(), 18u);
    EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 18)), c.Header) << c.Format;
  }
  // The hub's save (SaveToStream) run-length encodes.
  TTargaGraphic tga;
  tga.Assign(TBitmap(3, 2, pf24bit));
  TMemoryStream out;
  tga.SaveToStream(out);
  EXPECT_EQ(out.Data()[2], 10);
}

// The two ways of saving differ on an empty bitmap: WriteTarga returns quietly without output,
// while SaveToFile throws.
TEST(Targa, EmptyBitmapWritesNothing) {
  TTargaGraphic tga;
  EXPECT_TRUE(Save(tga, true).empty());
  EXPECT_THROW(tga.SaveToFile(testing::TempDir() + "empty.tga"), EWriteError);
}

TEST(Targa, TooWideABitmapIsNotWritten) {
  TTargaGraphic tga;
  // The header's width field has 16 bits. Cut to fit, 70000 would be stored as 4464 and the file
  // would describe another picture.
  tga.Assign(TBitmap(70000, 1, pf8bit));
  TMemoryStream out;
  EXPECT_THROW(tga.WriteTarga(out, false), EInvalidGraphicOperation);
}

TEST(Targa, WrittenPicturesReadBackUnchanged) {
  std::mt19937 rng(3);
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf15bit, pf24bit, pf32bit})
    for (bool compressed : {false, true}) {
      TBitmap bmp(37, 11, f);
      if (f == pf8bit) {
        TPaletteEntries pal(256);
        // The three components differ for nearly every index, so swapped channels or shifted
        // entries change the colours. The product wraps at 256: index 40 gives 280 - 256 = 24.
        for (size_t i = 0; i < 256; ++i) pal[i] = TRGBQuad{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        bmp.SetPalette(pal);
      }
      for (int y = 0; y < bmp.Height(); ++y) {
        uint8_t* row = bmp.ScanLine(y);
        // Row bytes come from RowBytesFor because 1-bit and 4-bit pixels share bytes. Stretches of
        // five equal bytes alternate with five random ones, for the sake of both packet kinds.
        for (size_t i = 0; i < TBitmap::RowBytesFor(bmp.Width(), f); ++i)
          row[i] = (i / 5) % 2 ? uint8_t(rng()) : uint8_t(y);
      }
      TTargaGraphic writer;
      writer.Assign(bmp);
      TTargaGraphic reader;
      Load(reader, Save(writer, compressed));
      SCOPED_TRACE(testing::Message() << "format " << f << " compressed " << compressed);
      ASSERT_EQ(reader.GetWidth(), 37);
      ASSERT_EQ(reader.GetHeight(), 11);
      EXPECT_EQ(PictureRGBA(reader.Bitmap()), PictureRGBA(bmp));
      // 1-bit and 4-bit pictures come back as 8-bit ones, so just their colours can be compared.
      // The test relies on TPixelFormat listing those two before pf8bit.
      if (f >= pf8bit) {
        EXPECT_EQ(reader.Bitmap().PixelFormat(), f);
        // Compares stored bytes, not colours, and leaves out padding at the row's end. The random
        // rows also set the top bit of some 15-bit pixels, and that bit has to survive writing and
        // reading.
        for (int y = 0; y < 11; ++y)
          ASSERT_EQ(0, std::memcmp(reader.Bitmap().ScanLine(y), bmp.ScanLine(y), size_t(37) * bmp.BitsPerPixel() / 8));
      }
    }
}

TEST(Targa, SixteenBitBitmapsAreWrittenWithFiveBitsOfGreen) {
  TBitmap bmp(3, 1, pf16bit);
  bmp.SetPixel(0, 0, RGB(255, 0, 0));
  bmp.SetPixel(1, 0, RGB(0, 255, 0));
  bmp.SetPixel(2, 0, RGB(0, 0, 255));
  TTargaGraphic tga;
  tga.Assign(bmp);
  const Bytes file = Save(tga, false);
  // Pixels start at byte 18 as there is no colour map. Red is 31 << 10 = 0x7C00, stored as 00 7C,
  // and green 31 << 5 = 0x03E0, so the bitmap's wider green has to be reduced, not copied.
  EXPECT_EQ(ToHex(Bytes(file.begin() + 18, file.end())), "00 7C E0 03 1F 00");
}

TEST(Targa, RegisteredForItsExtensions) {
  TFileFormatList& list = FileFormatList();
  // The upper-case entry checks that the lookup ignores case.
  for (const char* ext : {"tga", "win", "vst", "vda", "icb", "TGA"}) {
    const TGraphicClass cls = list.ClassOfExtension(ext);
    ASSERT_NE(cls, nullptr) << ext;
    EXPECT_EQ(cls->ClassName, "TTargaGraphic");
    EXPECT_NE(dynamic_cast<TTargaGraphic*>(cls->Create().get()), nullptr);
  }
  // The hub's own number for the format has to lead to the same class object as the type itself.
  EXPECT_EQ(HubClass(hcTarga), GraphicClassOf<TTargaGraphic>());
}

}  // namespace
