// The PNG object as a picture: bitmaps in and out, drawing, pixels, the
// chunks the program adds, resizing; and the probes of PngUtils.
#include <gtest/gtest.h>

#include "PngTestUtil.h"
#include "formats/png/PngUtils.h"
#include "platform/Canvas.h"
#include "platform/Files.h"

using namespace pngtest;

namespace {

const std::string kSuite = std::string(QD_SHARED_DIR) + "/corpora/pngsuite/";

void LoadSuite(TPNGObject& png, const std::string& name) {
  TFileStream s(kSuite + name, fmOpenRead);
  png.LoadFromStream(s);
}

// A small palette picture: 4 x 2, entries red, green, blue, white.
void MakePalette(TPNGObject& png) {
  // The indexes (x + y) % 4 give row 0 the entries 0 1 2 3 and row 1 the entries 1 2 3 0. Pixel
  // (2, 0) is therefore entry 2, blue, and pixel (0, 0) is red; the tests rely on both positions.
  TBitmap b(4, 2, pf8bit);
  TPaletteEntries pal(256);
  pal[0] = {0, 0, 255, 0}, pal[1] = {0, 255, 0, 0}, pal[2] = {255, 0, 0, 0}, pal[3] = {255, 255, 255, 0};  // b, g, r
  b.SetPalette(pal);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) b.ScanLine(y)[x] = uint8_t((x + y) % 4);
  png.Assign(b);
}

// Each pixel's colour follows from its position, so tests call this again with the same size to
// get the expected colours. Red is 10 + 30x and green 20 + 40y, distinct and within a byte up to 9
// x 6 pixels; beyond that the channels would pass 255.
TBitmap Rgb(int w, int h) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(10 + x * 30, 20 + y * 40, 99));
  return b;
}

TEST(PngPicture, FormatsOfSuiteFiles) {
  // Held is the format of the picture's own bitmap, AssignedTo the one AssignTo gives a TBitmap.
  // They differ for 8-bit grey, which goes out as 24 bits, and for a palette with alpha values.
  // Two-bit files are held at 4 bits, 16-bit grey at 8.
  struct {
    const char* File;
    int Kind;
    TPixelFormat Held, AssignedTo;
  } cases[] = {
      {"basn0g01.png", 0, pf1bit, pf1bit}, {"basn0g02.png", 0, pf4bit, pf4bit},
      {"basn0g08.png", 0, pf8bit, pf24bit}, {"basn0g16.png", 0, pf8bit, pf24bit},
      {"basn3p04.png", 0, pf4bit, pf4bit}, {"basn3p08.png", 0, pf8bit, pf8bit},
      {"basn2c08.png", 0, pf24bit, pf24bit}, {"basn6a08.png", 2, pf24bit, pf24bit},
      {"tbbn0g04.png", 1, pf4bit, pf4bit}, {"tm3n3p02.png", 2, pf4bit, pf24bit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TPNGObject png;
    LoadSuite(png, c.File);
    EXPECT_EQ(png.TransparencyKind(), c.Kind);
    EXPECT_EQ(png.GetTransparent(), c.Kind != 0);
    EXPECT_EQ(png.BitmapPixelFormat(), c.Held);
    TBitmap out;
    png.AssignTo(out);
    EXPECT_EQ(out.PixelFormat(), c.AssignedTo);
    EXPECT_EQ(out.Width(), png.GetWidth());
    EXPECT_EQ(out.Transparent(), c.Kind == 1);
    // Only kind 1 has a key to compare. The mask drops the top byte of the bitmap's colour,
    // leaving the three channels that the key holds.
    if (c.Kind == 1) {
      EXPECT_EQ(out.TransparentColor() & 0xFFFFFF, png.TransparentKeyColor());
    }
  }
}

TEST(PngPicture, BitmapInKeepsDepthAndPalette) {
  TPNGObject png;
  MakePalette(png);
  EXPECT_EQ(png.HeaderChunk().BitDepth, 8);
  EXPECT_EQ(png.HeaderChunk().ColorType, 3);
  // The whole palette is kept, though the pixels use only four of its entries.
  EXPECT_EQ(png.ChunkList.FindChunk<TChunkPLTE>()->Count, 256);
  EXPECT_EQ(png.GetPixelColor(2, 0), RGB(0, 0, 255));
  EXPECT_EQ(png.GetPalette().size(), 256u);

  // The expected colour below is read from the converted bitmap and not from Rgb, because 16 bits
  // a pixel cannot hold every 24-bit colour.
  TBitmap sixteen = Rgb(3, 2);
  sixteen.SetPixelFormat(pf16bit);
  png.Assign(sixteen);
  EXPECT_EQ(png.HeaderChunk().ColorType, 2);
  EXPECT_EQ(png.HeaderChunk().BitDepth, 8);
  EXPECT_EQ(png.GetPixelColor(1, 1), sixteen.GetPixel(1, 1));
  // The same object held a palette picture before, so this also shows that the second Assign
  // leaves nothing of the first palette.
  EXPECT_TRUE(png.GetPalette().empty());

  // A bitmap with no size cannot become a picture, as a PNG needs at least one pixel each way.
  EXPECT_THROW(png.Assign(TBitmap()), EPNGInvalidNewSize);
}

TEST(PngPicture, AddedChunksAndTheirRules) {
  TPNGObject png;
  png.Assign(Rgb(4, 4));
  png.AddTextChunk("Comment", "hello");
  png.SetResolutionChunk(72);
  std::vector<std::string> order;
  for (int i = 0; i < png.ChunkList.Count(); ++i) order.push_back(png.ChunkList.Item(i)->Name());
  // Added chunks go in front of IDAT in the order of the calls, while IHDR stays first and IEND
  // last.
  EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "tEXt", "pHYs", "IDAT", "IEND"}));
  const auto* phys = png.ChunkList.FindChunk<TChunkpHYs>();
  // 72 dots per inch are 72 / 0.0254 = 2834.6 per metre, and the fraction is cut off, not rounded.
  // Unit 1 below marks the densities as per metre.
  EXPECT_EQ(phys->XDensity, 2834u);
  EXPECT_EQ(phys->YDensity, 2834u);
  EXPECT_EQ(phys->Unit, 1);
  // A try block is used because the message is checked as well as the type. The second call has
  // another resolution, so this also shows that it is refused and does not replace the first.
  try {
    png.SetResolutionChunk(300);
    ADD_FAILURE() << "a second pHYs was added";
  } catch (const EPngError& e) {
    EXPECT_STREQ(e.what(), pnglang::EPNGCannotAddChunkText);
  }
}

TEST(PngPicture, ChangeSize) {
  TPNGObject png;
  png.Assign(Rgb(4, 3));
  png.AddAlphaChannel();
  // This one marked alpha value shows below that the alpha plane is moved along with the colours.
  png.AlphaRow(1)[2] = 7;
  // The refused size must leave the picture as it was, since the checks below go on with the same
  // object.
  EXPECT_THROW(png.ChangeSize(0, 10), EPNGInvalidNewSize);
  // Going from 4 x 3 to 6 x 2 widens and shortens in one call. Columns 0 to 3 of rows 0 and 1 are
  // kept, columns 4 and 5 are new: black and opaque.
  png.ChangeSize(6, 2);
  EXPECT_EQ(png.GetWidth(), 6);
  EXPECT_EQ(png.GetHeight(), 2);
  EXPECT_EQ(png.GetPixelColor(3, 1), Rgb(4, 3).GetPixel(3, 1));
  EXPECT_EQ(png.GetPixelColor(5, 0), 0);  // new pixels are black
  EXPECT_EQ(png.AlphaRow(1)[2], 7);
  EXPECT_EQ(png.AlphaRow(1)[5], 255);
  // Setting one dimension keeps the other. The marked alpha in column 2 is cut off here, so the
  // picture read back below is opaque at (1, 1).
  png.SetWidth(2);
  EXPECT_EQ(png.GetWidth(), 2);
  EXPECT_EQ(png.GetHeight(), 2);
  // What was kept is written and read back.
  TPNGObject back;
  Load(back, Save(png));
  EXPECT_EQ(back.GetPixelColor(1, 1), Rgb(4, 3).GetPixel(1, 1));
  EXPECT_EQ(back.AlphaRow(1)[1], 255);
}

TEST(PngPicture, PixelsGetAndSet) {
  TPNGObject palette;
  MakePalette(palette);
  // The columns just outside a width of 4, on either side, answer 0 and read nothing beyond the
  // row.
  EXPECT_EQ(palette.GetPixelColor(-1, 0), 0);
  EXPECT_EQ(palette.GetPixelColor(4, 0), 0);
  palette.SetPixelColor(0, 0, RGB(250, 250, 240));  // nearest entry: white
  // The row holds indexes, not colours. White is off by 5, 5 and 15 from the colour asked for,
  // while red, the entry at this pixel before, is off by 250 in green alone.
  EXPECT_EQ(palette.PixelRow(0)[0], 3);
  palette.SetPixelColor(9, 9, clWhite);  // ignored

  TPNGObject grey;
  LoadSuite(grey, "basn0g01.png");
  const TColor first = grey.GetPixelColor(0, 0);
  // One bit of grey has just two colours, so the test flips whichever one the file has here.
  EXPECT_TRUE(first == clWhite || first == clBlack);
  grey.SetPixelColor(0, 0, first == clWhite ? clBlack : clWhite);
  EXPECT_NE(grey.GetPixelColor(0, 0), first);

  TPNGObject rgb;
  rgb.Assign(Rgb(2, 2));
  rgb.SetPixelColor(1, 0, RGB(1, 2, 3));
  EXPECT_EQ(rgb.GetPixelColor(1, 0), RGB(1, 2, 3));
}

TEST(PngPicture, AddAlphaChannel) {
  TPNGObject rgb;
  rgb.Assign(Rgb(3, 2));
  rgb.AddAlphaChannel();
  EXPECT_EQ(rgb.HeaderChunk().ColorType, 6);
  EXPECT_EQ(rgb.TransparencyKind(), 2);
  EXPECT_EQ(rgb.AlphaRow(1)[2], 255);

  // A key colour becomes alpha 0 and its tRNS goes.
  TBitmap keyed = Rgb(3, 2);
  // The key is RGB(40, 60, 99), a colour that only pixel (1, 1) has. Pixel (1, 0) differs from it
  // in green alone, 20 against 60, and must stay opaque below.
  keyed.SetTransparentColor(keyed.GetPixel(1, 1));
  keyed.SetTransparent(true);
  TPNGObject withKey;
  withKey.Assign(keyed);
  withKey.AddAlphaChannel();
  EXPECT_EQ(withKey.ChunkList.FindChunk<TChunktRNS>(), nullptr);
  EXPECT_EQ(withKey.AlphaRow(1)[1], 0);
  EXPECT_EQ(withKey.AlphaRow(0)[1], 255);

  TPNGObject palette;
  MakePalette(palette);
  palette.AddAlphaChannel();
  // A palette picture gets no alpha plane here: its alpha goes into tRNS, one byte for each of the
  // 256 entries. SingleKey must be false, or those bytes would be taken for a key colour.
  const TChunktRNS* trns = palette.ChunkList.FindChunk<TChunktRNS>();
  ASSERT_NE(trns, nullptr);
  EXPECT_EQ(trns->DataSize(), 256u);
  EXPECT_FALSE(trns->SingleKey);

  // Grey below 8 bits widens to 8-bit grey with alpha, greys unchanged.
  TPNGObject grey;
  LoadSuite(grey, "basn0g02.png");
  // Widening changes how a grey is stored, from a 4-bit index to a byte, so the colour is compared
  // and not the raw row data. It is checked again after a save and load.
  const TColor before = grey.HeaderChunk().ImageData.GetPixel(5, 5);
  grey.AddAlphaChannel();
  EXPECT_EQ(grey.HeaderChunk().ColorType, 4);
  EXPECT_EQ(grey.HeaderChunk().BitDepth, 8);
  EXPECT_EQ(grey.HeaderChunk().ImageData.GetPixel(5, 5), before);
  TPNGObject back;
  Load(back, Save(grey));
  EXPECT_EQ(back.HeaderChunk().ImageData.GetPixel(5, 5), before);
}

TEST(PngPicture, Drawing) {
  // Opaque: stretched by nearest pixel.
  TPNGObject png;
  png.Assign(Rgb(2, 2));
  TBitmap dest(4, 4, pf24bit);
  png.Draw(dest.Canvas(), TRect(0, 0, 4, 4));
  // Destination pixel 3 of 4 takes source pixel 3 x 2 / 4 = 1, and pixel 1 takes 1 x 2 / 4 = 0,
  // with no blending between neighbours.
  EXPECT_EQ(dest.GetPixel(3, 3), Rgb(2, 2).GetPixel(1, 1));
  EXPECT_EQ(dest.GetPixel(1, 0), Rgb(2, 2).GetPixel(0, 0));

  // Colour key: the key pixels leave the destination as it was.
  TBitmap keyed = Rgb(2, 2);
  keyed.SetTransparentColor(keyed.GetPixel(0, 1));
  keyed.SetTransparent(true);
  png.Assign(keyed);
  // The fill is a colour the picture does not contain, so a pixel left alone can be told from a
  // painted one.
  dest.FillColor(0x123456);
  png.Draw(dest.Canvas(), TRect(0, 0, 2, 2));
  EXPECT_EQ(dest.GetPixel(0, 1), 0x123456);
  EXPECT_EQ(dest.GetPixel(1, 1), keyed.GetPixel(1, 1));

  // Alpha: (s x a + (255 - a) x d + 255) shr 8; alpha 0 leaves the pixel.
  png.Assign(keyed);
  TPNGObject rgba;
  rgba.Assign(Rgb(2, 1));
  rgba.AddAlphaChannel();
  rgba.AlphaRow(0)[0] = 128;
  rgba.AlphaRow(0)[1] = 0;
  dest.FillColor(RGB(100, 100, 100));
  rgba.Draw(dest.Canvas(), TRect(0, 0, 2, 1));
  const TColor s = Rgb(2, 1).GetPixel(0, 0);
  // Red is 10 over 100, giving (10 x 128 + 127 x 100 + 255) >> 8 = 14235 >> 8 = 55. Alpha 128
  // leaves 255 - 128 = 127 parts for the destination.
  auto mix = [](int sv, int d) { return (sv * 128 + 127 * d + 255) >> 8; };
  EXPECT_EQ(dest.GetPixel(0, 0), RGB(mix(GetRValue(s), 100), mix(GetGValue(s), 100), mix(GetBValue(s), 100)));
  EXPECT_EQ(dest.GetPixel(1, 0), RGB(100, 100, 100));
  // Empty pictures and empty rectangles draw nothing.
  TPNGObject empty;
  // This object was never loaded or assigned, so it has no size. Its rectangle covers pixel (1,
  // 1), which is checked after both calls; the next rectangle starts there but has zero width.
  empty.Draw(dest.Canvas(), TRect(0, 0, 2, 2));
  rgba.Draw(dest.Canvas(), TRect(1, 1, 1, 3));
  EXPECT_EQ(dest.GetPixel(1, 1), RGB(100, 100, 100));
}

// A copy carries every chunk and writes the same picture, gamma included.
TEST(PngPicture, CopyWritesTheSameFile) {
  // The files bring in turn a palette, a gamma, a key colour and text chunks, each of which must
  // survive the copy.
  for (const char* name : {"basn3p08.png", "g03n2c08.png", "tbbn0g04.png", "ct1n0g04.png"}) {
    SCOPED_TRACE(name);
    TPNGObject png;
    LoadSuite(png, name);
    TPNGObject copy;
    copy.Assign(png);
    EXPECT_EQ(copy.ChunkList.Count(), png.ChunkList.Count());
    // Comparing the saved bytes covers the chunks' contents and order, which the count alone would
    // miss.
    EXPECT_EQ(Save(copy), Save(png));
  }
}

// --- Probes ---

std::string WritePng(const std::string& name, const std::vector<std::pair<std::string, Bytes>>& chunks,
                     size_t cut = 0) {
  // Builds a 1 x 1 grey picture with the given chunks between IHDR and IDAT. The image data is two
  // bytes, filter type 0 and one black sample.
  Bytes file = Signature();
  AddChunk(file, "IHDR", Ihdr(1, 1, 8, 0));
  for (const auto& [type, data] : chunks) AddChunk(file, type, data);
  AddChunk(file, "IDAT", Deflate({0, 0}));
  AddChunk(file, "IEND", {});
  // Zero keeps the whole file; a cut must be shorter than the file, or resize would pad it with
  // zeros. A cut at 40 keeps the 8 signature bytes, the 25 of IHDR and 7 of the next chunk's
  // 8-byte header.
  if (cut) file.resize(cut);
  const std::string path = TempFilePath(name);
  SaveFileBytes(path, file.data(), file.size());
  return path;
}

// A tEXt chunk is the keyword, one zero byte and then the text, which has no terminator and ends
// with the chunk.
Bytes Text(const std::string& keyword, const std::string& text) {
  Bytes d(keyword.begin(), keyword.end());
  d.push_back(0);
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

TEST(PngProbes, Resolution) {
  const Bytes metres300 = {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 1};  // 11811 per metre
  const Bytes unitless = {0, 0, 0x2E, 0x23, 0, 0, 0x2E, 0x23, 0};
  // 11811 x 0.0254 = 299.9994, so the answer is not rounded to 300.
  EXPECT_NEAR(GetPngResolution(WritePng("r1.png", {{"pHYs", metres300}})), 299.9994, 1e-3);
  // Unit 0 says the two numbers are only a pixel aspect ratio, so they give no resolution.
  EXPECT_EQ(GetPngResolution(WritePng("r2.png", {{"pHYs", unitless}})), 0);
  EXPECT_EQ(GetPngResolution(WritePng("r3.png", {})), 0);
  EXPECT_EQ(GetPngResolution(TempFilePath("missing.png")), 0);
  // The name says PNG but the content does not: the probe must go by the signature and answer 0
  // without an error.
  const std::string foreign = TempFilePath("foreign.png");
  SaveFileBytes(foreign, "GIF89a..........", 16);
  EXPECT_EQ(GetPngResolution(foreign), 0);
  // Cut inside the chunk headers: the stream's read error.
  EXPECT_THROW(GetPngResolution(WritePng("r4.png", {{"tEXt", Text("a", "b")}}, 40)), EReadError);
}

TEST(PngProbes, Comment) {
  // A text chunk with another keyword comes first and must be passed over, not end the search.
  EXPECT_EQ(GetPngComment(WritePng("c1.png", {{"tEXt", Text("Title", "t")}, {"tEXt", Text("Comment", "here")}})),
            "here");
  EXPECT_EQ(GetPngComment(WritePng("c2.png", {{"tEXt", Text("Title", "t")}})), "");
  const std::string longText(5000, 'x');
  EXPECT_EQ(GetPngComment(WritePng("c3.png", {{"tEXt", Text("Comment", longText)}})), longText);
  // PNG text is Latin-1, where é is the single byte E9; the probe returns UTF-8, where it is C3
  // A9.
  EXPECT_EQ(GetPngComment(WritePng("c4.png", {{"tEXt", Text("Comment", "caf\xE9")}})), "caf\xC3\xA9");
  EXPECT_EQ(GetPngComment(TempFilePath("missing.png")), "");
  // The cut at 60 falls inside the text: 33 bytes of signature and IHDR, 8 of chunk header, then
  // 19 of the 5008 data bytes announced.
  EXPECT_THROW(GetPngComment(WritePng("c5.png", {{"tEXt", Text("Comment", longText)}}, 60)), EReadError);
  // The extension is matched in any letter case, needs its dot, and only the last one counts.
  EXPECT_TRUE(IsPngFile("a.PNG"));
  EXPECT_FALSE(IsPngFile("png"));
  EXPECT_FALSE(IsPngFile("a.png.gif"));
}

// Every file of the suite either loads into a bitmap or raises the codec's
// error; the key colour and alpha roads give the formats they promise.
TEST(PngLoadIntoBitmap, SuiteFormats) {
  // Format is what the loaded bitmap has, Source what LastPngPixelFormat reports. Pictures without
  // an alpha channel arrive as 24 bits, with a key if Keyed; those with one arrive as 32 bits.
  struct {
    const char* File;
    TPixelFormat Format, Source;
    bool Keyed;
  } cases[] = {
      {"basn0g01.png", pf24bit, pf1bit, false}, {"basn3p08.png", pf24bit, pf8bit, false},
      {"basn4a08.png", pf32bit, pf32bit, false}, {"basn6a16.png", pf32bit, pf32bit, false},
      {"tbbn3p08.png", pf24bit, pf8bit, true},  {"tbrn2c08.png", pf24bit, pf24bit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TBitmap b;
    LoadPngIntoBitmap(kSuite + c.File, b);
    EXPECT_EQ(b.PixelFormat(), c.Format);
    // The call takes no file or bitmap and speaks of the latest load, so it must be asked before
    // the next one.
    EXPECT_EQ(LastPngPixelFormat(), c.Source);
    EXPECT_EQ(b.Transparent(), c.Keyed);
  }
  TBitmap b;
  EXPECT_THROW(LoadPngIntoBitmap(kSuite + "xcrn0g04.png", b), Exception);
}

// Which pixels of a loaded bitmap are transparent: by key colour or alpha 0.
std::vector<bool> TransparentPixels(const TBitmap& b) {
  std::vector<bool> out;
  // The order is row by row from the left, the same as the reference's samples, so the two lists
  // can be compared index by index.
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // At 32 bits the fourth byte of a pixel is its alpha. Other formats are judged by the key,
      // without the top byte of TransparentColor, and a bitmap without a key has no transparent
      // pixel.
      if (b.PixelFormat() == pf32bit)
        out.push_back(b.ScanLine(y)[4 * x + 3] == 0);
      else
        out.push_back(b.Transparent() && TColor(b.GetPixel(x, y)) == (b.TransparentColor() & 0xFFFFFF));
    }
  return out;
}

// A 16-bit key names one 16-bit colour: pixels sharing only its high bytes
// stay opaque, as the reference decoder has them.
TEST(PngLoadIntoBitmap, SixteenBitKeysCompareAllSixteenBits) {
  // Writes a one-row 16-bit picture with a key. The width follows from the row's length at 2 bytes
  // a grey pixel or 6 an RGB one, so 8 grey bytes make 4 pixels.
  auto fixture = [](const std::string& name, uint8_t colorType, const Bytes& row, const Bytes& key) {
    Bytes file = Signature();
    AddChunk(file, "IHDR", Ihdr(uint32_t(row.size() / (colorType == 0 ? 2 : 6)), 1, 16, colorType));
    AddChunk(file, "tRNS", key);
    Bytes raw{0};
    raw.insert(raw.end(), row.begin(), row.end());
    AddChunk(file, "IDAT", Deflate(raw));
    AddChunk(file, "IEND", {});
    const std::string path = TempFilePath(name);
    SaveFileBytes(path, file.data(), file.size());
    return path;
  };
  const Bytes greyKey{0x12, 0x34};
  const Bytes rgbKey{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
  // In the first two files pixel 0 is the key itself, pixel 1 differs in one low byte, pixel 2
  // shares only the high bytes and pixel 3 differs in a high byte. Cut to 8 bits, the first three
  // would look alike, yet only pixel 0 may be transparent.
  const struct {
    std::string Path;
    std::vector<bool> Expected;  // empty: as the reference decoder says
  } cases[] = {
      {fixture("grey16key.png", 0, {0x12, 0x34, 0x12, 0x35, 0x12, 0x00, 0x40, 0x34}, greyKey),
       {true, false, false, false}},
      {fixture("rgb16key.png", 2,
               {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBD, 0x12, 0x00, 0x56, 0x00,
                0x9A, 0x00, 0x20, 0x34, 0x56, 0x78, 0x9A, 0xBC},
               rgbKey),
       {true, false, false, false}},
      {fixture("rgb16unique.png", 2, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x20, 0x34, 0x56, 0x78, 0x9A, 0xBC}, rgbKey),
       {true, false}},
      {kSuite + "tbbn2c16.png", {}},
      {kSuite + "tbgn2c16.png", {}},
      {kSuite + "tbwn0g16.png", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    TBitmap b;
    LoadPngIntoBitmap(c.Path, b);
    const auto ref = ReferenceRGBA16(c.Path);
    // Without a reference decode there is nothing to compare, and the file has only been loaded.
    if (ref.empty()) continue;
    std::vector<bool> reference;
    for (size_t i = 3; i < ref.size(); i += 4) reference.push_back(ref[i] == 0);
    const std::vector<bool> ours = TransparentPixels(b);
    ASSERT_EQ(ours.size(), reference.size());
    // first begins one past the last pixel, so the minimum settles on the earliest difference.
    // Counting gives one message per file in place of one per pixel.
    size_t differ = 0, first = ours.size();
    for (size_t i = 0; i < ours.size(); ++i)
      if (ours[i] != reference[i]) first = std::min(first, i), ++differ;
    EXPECT_EQ(differ, 0u) << "first at pixel " << first;
    if (!c.Expected.empty()) {
      // The hand-written answers check the reference decoder; our own result was compared with the
      // reference above.
      EXPECT_EQ(reference, c.Expected);
    }
  }
}

}  // namespace
