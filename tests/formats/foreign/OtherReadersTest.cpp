// The PCX, SGI, Photo-CD, portable map, CUT, RLA and Autodesk readers on
// small files made by hand: layouts and edge cases the corpora do not show,
// hostile headers. (ImageMagick, the reference of the corpus tests, gives no
// picture for RLA files and does not read Autodesk files.)
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "ForeignTestUtil.h"
#include "formats/foreign/AutodeskGraphic.h"
#include "formats/foreign/CUTGraphic.h"
#include "formats/foreign/PCDGraphic.h"
#include "formats/foreign/PCXGraphic.h"
#include "formats/foreign/PPMGraphic.h"
#include "formats/foreign/RLAGraphic.h"
#include "formats/foreign/SGIGraphic.h"
#include "formats/hub/GraphicUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"

using namespace foreigntest;

namespace {

// Used for the big-endian SGI and RLA files; the PCX, CUT and Autodesk headers are written with
// PutU16LE.
void BE16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void BE32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

template <class T>
void Load(T& reader, const Bytes& file) {
  TBytesReadStream s(file.data(), file.size());
  reader.LoadFromStream(s);
}

// An empty result means that the load raised no error, which includes files a reader does not
// accept and leaves as an empty picture. Those cases are tested with Load and GetEmpty.
template <class T>
std::string LoadError(const Bytes& file) {
  T reader;
  try {
    Load(reader, file);
  } catch (const Exception& e) {
    return e.what();
  }
  return "";
}

Bytes Row(const TBitmap& bmp, int y, size_t bytes) { return Bytes(bmp.ScanLine(y), bmp.ScanLine(y) + bytes); }

// ---- PCX

struct TPcx {
  // The defaults give one row of two 8-bit pixels. BytesPerLine is the stride of one plane and is
  // set apart from Width, so a test has to keep the two consistent or break them on purpose.
  uint8_t Manufacturer = 10, Version = 5, Encoding = 1, Bits = 8;
  uint16_t Width = 2, Height = 1, Dpi = 300;
  Bytes Map = Bytes(48, 0);
  uint8_t Planes = 1;
  uint16_t BytesPerLine = 2, PaletteInfo = 1;
  Bytes Data;
  Bytes ToBytes() const {
    Bytes b(128, 0);
    b[0] = Manufacturer, b[1] = Version, b[2] = Encoding, b[3] = Bits;
    // The header stores the last column and row, not the size: a width of 2 is written as 1. The
    // first column and row stay zero.
    PutU16LE(&b[8], uint16_t(Width - 1));
    PutU16LE(&b[10], uint16_t(Height - 1));
    PutU16LE(&b[12], Dpi);
    PutU16LE(&b[14], Dpi);
    std::copy(Map.begin(), Map.end(), b.begin() + 16);
    b[65] = Planes;
    PutU16LE(&b[66], BytesPerLine);
    PutU16LE(&b[68], PaletteInfo);
    b.insert(b.end(), Data.begin(), Data.end());
    return b;
  }
};

TEST(Pcx, FourPlanesOfOneBit) {
  TPcx f;
  // Encoding 0 stores the planes as they are. The 0x80 and 0x40 bytes used below would otherwise
  // still be literals, since run codes start at 0xC0.
  f.Bits = 1, f.Planes = 4, f.Width = 2, f.BytesPerLine = 1, f.Encoding = 0;
  for (int i = 0; i < 16; ++i) f.Map[3 * i] = uint8_t(i * 10), f.Map[3 * i + 1] = 1, f.Map[3 * i + 2] = 2;
  // Pixel 0 has planes 0 and 2 set (5), pixel 1 plane 3 (8).
  f.Data = {0x80, 0x00, 0x80, 0x40};
  TPCXGraphic pcx;
  Load(pcx, f.ToBytes());
  ASSERT_EQ(pcx.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(ToHex(Row(pcx.Bitmap(), 0, 1)), "58");
  EXPECT_EQ(pcx.Bitmap().GetPixel(0, 0), RGB(50, 1, 2));  // the header's map
  // The same data with version 3 must ignore the map in the header: index 5 changes from 50, 1, 2
  // to the standard purple.
  f.Version = 3;
  Load(pcx, f.ToBytes());
  EXPECT_EQ(pcx.Bitmap().GetPixel(0, 0), RGB(128, 0, 128));  // the 16 standard colours
}

TEST(Pcx, TwoBitIndicesWidenToFour) {
  TPcx f;
  // 0x1B is 00 01 10 11, the indices 0 to 3. Widened to four bits they become 0, 5, 10 and 15,
  // hence 05 AF.
  f.Bits = 2, f.Width = 4, f.BytesPerLine = 1, f.Encoding = 0, f.Data = {0x1B};
  for (int i = 0; i < 4; ++i) f.Map[3 * i] = uint8_t(40 + i);
  TPCXGraphic pcx;
  Load(pcx, f.ToBytes());
  ASSERT_EQ(pcx.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(ToHex(Row(pcx.Bitmap(), 0, 2)), "05 AF");
  // Since the stored indices are now multiples of 5, the reader must place map entry x at 5 * x;
  // otherwise the colours of pixels 1 to 3 would be wrong.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(pcx.Bitmap().GetPixel(x, 0), RGB(40 + x, 0, 0)) << x;
}

TEST(Pcx, EightBitPalettes) {
  TPcx f;
  // A byte with its two top bits set is a run, and the low six bits are the count: 0xC2 means 2.
  f.Data = {0xC2, 0x07};  // a run of two 7s
  // The trailer is a marker byte of 12 and 256 colours of three bytes. Colour 7 therefore starts
  // at 1 + 3 * 7 = 22.
  Bytes trailer(769, 0);
  trailer[0] = 12;
  trailer[1 + 3 * 7] = 70, trailer[2 + 3 * 7] = 71, trailer[3 + 3 * 7] = 72;
  TPcx withMap = f;
  withMap.Data.insert(withMap.Data.end(), trailer.begin(), trailer.end());
  TPCXGraphic pcx;
  Load(pcx, withMap.ToBytes());
  EXPECT_EQ(pcx.Bitmap().GetPixel(1, 0), RGB(70, 71, 72));
  // Without the trailer the last 769 bytes are not read and the default palette stays.
  TPcx without = f;
  // As many bytes as a trailer has, but the first is 0x33 and not 12.
  without.Data.insert(without.Data.end(), 769, 0x33);
  Load(pcx, without.ToBytes());
  EXPECT_EQ(ToHex(Row(pcx.Bitmap(), 0, 2)), "07 07");
  EXPECT_EQ(pcx.Bitmap().Palette(), TBitmap::DefaultPalette(pf8bit));
  // A palette info of 2 asks for greys in place of the default palette, so index 7 shows as 7, 7,
  // 7.
  without.PaletteInfo = 2;
  Load(pcx, without.ToBytes());
  EXPECT_EQ(pcx.Bitmap().GetPixel(0, 0), RGB(7, 7, 7));
}

TEST(Pcx, TrueColourAndOddStride) {
  TPcx f;
  f.Planes = 3, f.Width = 1, f.BytesPerLine = 2, f.Encoding = 0;
  // Red, green and blue planes of one pixel, each followed by a padding byte. If the reader
  // advanced by the width and not by the stride, 0xEE would turn up as a colour.
  f.Data = {10, 0xEE, 20, 0xEE, 30, 0xEE};
  TPCXGraphic pcx;
  Load(pcx, f.ToBytes());
  ASSERT_EQ(pcx.Bitmap().PixelFormat(), pf24bit);
  EXPECT_EQ(pcx.Bitmap().GetPixel(0, 0), RGB(10, 20, 30));
}

TEST(Pcx, ShortDataZeroFillsAndHeadersAreChecked) {
  TPcx f;
  // The run gives three of the eight pixels. The 769 zeros that follow do not start with 12 and so
  // form no palette.
  f.Bits = 8, f.Width = 4, f.Height = 2, f.BytesPerLine = 4, f.Data = {0xC3, 9};
  f.Data.insert(f.Data.end(), 769, 0);
  TPCXGraphic pcx;
  Load(pcx, f.ToBytes());
  EXPECT_EQ(ToHex(Row(pcx.Bitmap(), 0, 4)), "09 09 09 00");
  EXPECT_EQ(ToHex(Row(pcx.Bitmap(), 1, 4)), "00 00 00 00");

  TPcx narrow = f;
  narrow.BytesPerLine = 3;  // the stride must hold the width
  EXPECT_EQ(LoadError<TPCXGraphic>(narrow.ToBytes()), "Cannot load image. Invalid or unexpected PCX image format.");
  TPcx planes = f;
  // Two planes of one bit is a combination the reader has no format for, so the message differs
  // from that for a bad header.
  planes.Planes = 2, planes.Bits = 1;
  EXPECT_EQ(LoadError<TPCXGraphic>(planes.ToBytes()), "Invalid color format in PCX file.");
  TPcx huge = f;
  // 60000 x 60000 is 3.6 billion, more than a signed 32-bit number holds.
  huge.Width = huge.Height = 60000, huge.BytesPerLine = 60000;
  EXPECT_FALSE(LoadError<TPCXGraphic>(huge.ToBytes()).empty());
  TPcx other = f;
  other.Manufacturer = 0;  // not accepted: an empty picture
  // The reader still holds the picture from above, so this also shows that a file it does not
  // accept clears the old one.
  Load(pcx, other.ToBytes());
  EXPECT_TRUE(pcx.GetEmpty());
  // The first byte, 10, is the right manufacturer, but 100 bytes are less than the 128-byte
  // header.
  EXPECT_FALSE(LoadError<TPCXGraphic>(Bytes(100, 10)).empty());
}

TEST(Pcx, ResolutionProbe) {
  TPcx f;
  f.Dpi = 150, f.Data = {0xC2, 1};
  const Bytes file = f.ToBytes();
  const std::string path = TempFilePath("probe.pcx");
  SaveFileBytes(path, file.data(), file.size());
  EXPECT_EQ(GetPcxResolution(path), 150);
  EXPECT_EQ(GetImageResolution(path), 150);
  // A missing file gives 0 and raises no exception.
  EXPECT_EQ(GetPcxResolution(TempFilePath("missing.pcx")), 0);
}

// ---- SGI

Bytes Sgi(uint8_t bpc, uint16_t w, uint16_t h, uint16_t channels, const Bytes& data) {
  // Magic number, storage byte (0 for uncompressed, 1 for run-length), bytes per sample, then the
  // dimensions. The header is padded to 512 bytes, so data starts there. Tests that need
  // run-length storage set byte 2 afterwards.
  Bytes b;
  BE16(b, 0x01DA);
  b.push_back(0);
  b.push_back(bpc);
  BE16(b, 3);
  BE16(b, w);
  BE16(b, h);
  BE16(b, channels);
  b.resize(512, 0);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

TEST(Sgi, LayoutsAndRowOrder) {
  // One reader takes all three files, so the pixel format has to be set anew by each load.
  TSGIGraphic sgi;
  // One channel, two rows: the first stored row is the bottom one.
  Load(sgi, Sgi(1, 2, 2, 1, {1, 2, 3, 4}));
  ASSERT_EQ(sgi.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(ToHex(Row(sgi.Bitmap(), 0, 2)), "03 04");
  EXPECT_EQ(sgi.Bitmap().GetPixel(0, 1), RGB(1, 1, 1));
  // One channel of 16 bits is scaled to 8.
  Load(sgi, Sgi(2, 2, 1, 1, {0xFF, 0xFF, 0x80, 0x00}));
  ASSERT_EQ(sgi.Bitmap().PixelFormat(), pf8bit);
  // 0x8000 times 255 / 65535 is 127.5, cut to 7F.
  EXPECT_EQ(ToHex(Row(sgi.Bitmap(), 0, 2)), "FF 7F");
  // Four channels, one plane after another.
  Load(sgi, Sgi(1, 1, 1, 4, {1, 2, 3, 4}));
  ASSERT_EQ(sgi.Bitmap().PixelFormat(), pf32bit);
  // The planes come as red, green, blue, alpha, and the bitmap holds blue first.
  EXPECT_EQ(ToHex(Row(sgi.Bitmap(), 0, 4)), "03 02 01 04");
}

TEST(Sgi, RefusedFiles) {
  EXPECT_EQ(LoadError<TSGIGraphic>(Sgi(1, 1, 1, 2, {1, 2})), "Format de pixel incorrect");
  // Twelve bytes are needed for 2 x 2 in three channels, and three are there.
  EXPECT_FALSE(LoadError<TSGIGraphic>(Sgi(1, 2, 2, 3, {1, 2, 3})).empty());
  Bytes rle = Sgi(1, 60000, 60000, 1, {});
  // With run-length storage a table of row starts and lengths is expected after the header: 60000
  // rows at 8 bytes, none of which exist.
  rle[2] = 1;
  EXPECT_FALSE(LoadError<TSGIGraphic>(rle).empty());
  // A run-length row beyond the end of the file.
  Bytes cut = Sgi(1, 1, 1, 1, {});
  cut[2] = 1;
  // The row is said to start at 600, but the file ends at 512 + 8 = 520.
  BE32(cut, 600);
  BE32(cut, 2);
  EXPECT_FALSE(LoadError<TSGIGraphic>(cut).empty());
  EXPECT_EQ(LoadError<TSGIGraphic>(Bytes(600, 0)),
            "Cannot load image. Invalid or unexpected sgi, bw or rgb(a) image format.");
}

// ---- Photo-CD

TEST(PhotoCd, UpsamplePlane) {
  // 2 x 2 to 4 x 4 with a stride of 4.
  uint8_t plane[16] = {10, 20, 0, 0, 30, 41, 0, 0};
  // The plane is enlarged in place: the four samples sit in the first two columns of the first two
  // rows. The new values lie between their neighbours: 15 from 10 and 20, 36 from 30 and 41, 25
  // from all four (mean 25.25). The last column and row have no further neighbour and repeat the
  // one before.
  UpsamplePlane(2, 2, 4, plane);
  EXPECT_EQ(ToHex(Bytes(plane, plane + 16)),
            "0A 0F 14 14 14 19 1F 1F 1E 24 29 29 1E 24 29 29");
}

Bytes PhotoCd(uint8_t rotation) {
  // The picture starts at sector 96 of 2048 bytes. It has one luma byte per pixel and two chroma
  // planes of a quarter of that size, hence the factor 3 / 2.
  Bytes b(96 * 2048 + 768 * 512 * 3 / 2, 0);
  std::memcpy(&b[2048], "PCD_IPI", 7);
  b[3586] = rotation;
  // Luma 200 at the top-left pixel, neutral chroma everywhere.
  for (int pair = 0; pair < 256; ++pair) {
    uint8_t* at = &b[96 * 2048 + size_t(pair) * 2304];
    std::memset(at + 1536, 156, 384);  // chroma 1 (blue) is neutral at 156
    std::memset(at + 1920, 137, 384);  // chroma 2 (red) at 137
  }
  // The one bright pixel is set after the loop, at the very start of the picture; the rest has
  // luma 0 and shows as black.
  b[96 * 2048] = 200;
  return b;
}

TEST(PhotoCd, OrientationTurnsThePicture) {
  struct {
    uint8_t Rotation;
    int Width, Height, X, Y;  // where the marked pixel lands
  } cases[] = {{0, 768, 512, 0, 0}, {2, 768, 512, 0, 0}, {1, 512, 768, 0, 767}, {3, 512, 768, 511, 0}};
  // Rotation 1 turns the picture to the left, so its top-left corner goes to the bottom left; 3
  // turns it to the right and the corner goes to the top right. With 2 the picture is expected as
  // stored.
  for (const auto& c : cases) {
    TPCDGraphic pcd;
    Load(pcd, PhotoCd(c.Rotation));
    ASSERT_EQ(pcd.Bitmap().Width(), c.Width) << int(c.Rotation);
    ASSERT_EQ(pcd.Bitmap().Height(), c.Height);
    EXPECT_EQ(pcd.Bitmap().GetPixel(c.X, c.Y), RGB(200, 200, 200)) << int(c.Rotation);
    // The centre must be black, so a picture filled with 200 would not pass.
    EXPECT_EQ(pcd.Bitmap().GetPixel(c.Width / 2, c.Height / 2), RGB(0, 0, 0));
  }
  Bytes overview = PhotoCd(0);
  std::memcpy(&overview[0], "PCD_OPA", 7);
  EXPECT_FALSE(LoadError<TPCDGraphic>(overview).empty());
  const Bytes cut = PhotoCd(0);
  // One byte short is an error, while the 7000 bytes below, which lack the signature, give an
  // empty picture without one.
  EXPECT_FALSE(LoadError<TPCDGraphic>(Bytes(cut.begin(), cut.end() - 1)).empty());
  TPCDGraphic other;
  Load(other, Bytes(7000, 0));
  EXPECT_TRUE(other.GetEmpty());
}

// ---- Portable maps

TEST(PortableMaps, TextAndBinaryVariants) {
  struct {
    const char* What;
    std::string File;
    TPixelFormat Format;
    const char* Row0;  // the bitmap's first bytes
  } cases[] = {
      {"header over lines, a value above the maximum keeps its low byte", "P2\n2 1\n255\n300 7\n", pf8bit, "2C 07"},
      {"the header on one line", "P2 2 1 255 300 7", pf8bit, "2C 07"},
      {"comment lines, the second with digits", "P2\n# a\n# 12 34\n2 1 255 1 2\n", pf8bit, "01 02"},
      {"text bits without separators", "P1\n3 1\n101", pf1bit, "A0"},
      {"text bits with separators", "P1 3 1 1 0 1", pf1bit, "A0"},
      {"the maximum scales text samples", "P2 2 1 15 15 0", pf8bit, "FF 00"},
      {"text pixmap stored blue first", "P3 1 1 255 1 2 3", pf24bit, "03 02 01"},
      {"byte greymap", std::string("P5 2 1 255\n") + "\x10\x20", pf8bit, "10 20"},
      {"two-byte samples", std::string("P5 2 1 65535\n\xFF\xFF\x80\x00", 17), pf8bit, "FF 80"},
      {"byte pixmap", std::string("P6 1 1 255\n") + "\x01\x02\x03", pf24bit, "03 02 01"},
      {"two-byte pixmap", std::string("P6 1 1 1023\n\x03\xFF\x00\x00\x02\x00", 18), pf24bit, "80 00 FF"},
      {"packed bits", std::string("P4 9 1\n") + "\xFF\x80", pf1bit, "FF 80"},
  };
  // 300 keeps its low byte, 300 - 256 = 44 or 2C. Other samples are scaled by 255 / maximum and
  // rounded: 512 of 1023 gives 127.6, so 80. The files with zero bytes are built with an explicit
  // length, 17 or 18, because a string made from the literal alone would end at the first zero.
  for (const auto& c : cases) {
    TPPMGraphic ppm;
    Load(ppm, Text(c.File));
    ASSERT_EQ(ppm.Bitmap().PixelFormat(), c.Format) << c.What;
    // The expected text decides how many bytes are compared, so bytes beyond it go unchecked.
    const size_t n = (Hex(c.Row0)).size();
    EXPECT_EQ(ToHex(Row(ppm.Bitmap(), 0, n)), c.Row0) << c.What;
  }
  TPPMGraphic bits;
  Load(bits, Text("P1 2 1 1 0"));
  EXPECT_EQ(bits.Bitmap().GetPixel(0, 0), RGB(0, 0, 0));  // 1 is black
  EXPECT_EQ(bits.Bitmap().GetPixel(1, 0), RGB(255, 255, 255));
}

TEST(PortableMaps, Errors) {
  EXPECT_EQ(LoadError<TPPMGraphic>(Text("P5 2 2 255\n\x01\x02\x03")), "Stream read error in PPM file.");
  EXPECT_EQ(LoadError<TPPMGraphic>(Text("P2 2 1 255 1")), "Stream read error in PPM file.");
  EXPECT_EQ(LoadError<TPPMGraphic>(Text("Q5 2 2 255 ")),
            "Cannot load image. Invalid or unexpected PBM, PGM or PPM image format.");
  EXPECT_FALSE(LoadError<TPPMGraphic>(Text("P6 60000 60000 255\n")).empty());
  // This size, about a million bytes, is modest enough that the reader is expected to get as far
  // as reading and fail there, with the read error.
  EXPECT_EQ(LoadError<TPPMGraphic>(Text("P6 600 600 255\n")), "Stream read error in PPM file.");
  // A maximum of 0 would make the scaling divide by zero.
  EXPECT_FALSE(LoadError<TPPMGraphic>(Text("P5 2 1 0\n\x01\x02")).empty());
  TPPMGraphic ppm;
  // The character after P has to be a number. A letter fails in the conversion and raises its
  // error, whereas an unknown number such as 7 gives an empty picture.
  EXPECT_THROW(Load(ppm, Text("Px 2 1 255 1 2")), EConvertError);
  Load(ppm, Text("P7 2 1 255 1 2"));
  EXPECT_TRUE(ppm.GetEmpty());
}

// ---- Dr. Halo CUT

TEST(DrHalo, GreyWithoutAPaletteFileAndColoursWithOne) {
  // 3 x 2: a run of three 5s; two literals and a run of two 9s; each row
  // with its length and end.
  const Bytes cut = Hex("03 00 02 00 00 00  03 00 83 05 00  06 00 02 01 02 82 09 00");
  TCUTGraphic reader;
  // Loaded from a stream there is no file name from which to find a palette, so the indices show
  // as greys.
  Load(reader, cut);
  ASSERT_EQ(reader.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(ToHex(Row(reader.Bitmap(), 0, 3)), "05 05 05");
  EXPECT_EQ(ToHex(Row(reader.Bitmap(), 1, 3)), "01 02 09");
  EXPECT_EQ(reader.Bitmap().GetPixel(0, 0), RGB(5, 5, 5));
  const std::string refPath = testing::TempDir() + "grey.cut";
  SaveFileBytes(refPath, cut.data(), cut.size());
  bool ok = false;
  const Bytes ref = ReferenceRGBA(refPath, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ToHex(PictureRGBA(reader.Bitmap())), ToHex(ref));

  // This is a prefix for file names and not a directory; the picture and the palette must share
  // the name before their extensions for the reader to find the palette.
  const std::string dir = TempFilePath("halo_");
  SaveFileBytes(dir + "a.cut", cut.data(), cut.size());
  // Entries 0..100: entry 5 in the first block, entry 78 at the start of the second.
  Bytes pal(1024, 0);
  // The highest index is at byte 12. Entries start at 40 and take six bytes, three 16-bit numbers.
  // An entry does not cross a block of 512 bytes: 78 fit in the first block, up to 508, and entry
  // 78 starts at 512.
  PutU16LE(&pal[12], 100);
  PutU16LE(&pal[40 + 6 * 5], 0x1234), PutU16LE(&pal[42 + 6 * 5], 0x56), PutU16LE(&pal[44 + 6 * 5], 0x78);
  PutU16LE(&pal[512], 0xAA);
  SaveFileBytes(dir + "a.pal", pal.data(), pal.size());
  reader.LoadFromFile(dir + "a.cut");
  EXPECT_EQ(reader.PaletteFile, dir + "a.pal");
  // The low byte of a colour value counts: 0x1234 becomes 0x34.
  EXPECT_EQ(reader.Bitmap().GetPixel(0, 0), RGB(0x34, 0x56, 0x78));
  EXPECT_EQ(reader.Bitmap().Palette()[78].rgbRed, 0xAA);
}

TEST(DrHalo, RowsThatEndEarlyAreRefused) {
  // The second row announces three bytes, but the file ends after its run code.
  EXPECT_FALSE(LoadError<TCUTGraphic>(Hex("03 00 02 00 00 00  03 00 83 05 00  03 00 83")).empty());
  // 65535 rows and columns are declared, with data for a single short row.
  EXPECT_FALSE(LoadError<TCUTGraphic>(Hex("FF FF FF FF 00 00  03 00 83 05 00")).empty());
  EXPECT_FALSE(LoadError<TCUTGraphic>(Hex("03 00")).empty());
}

// ---- RLA

struct TRla {
  int16_t Width = 2, Height = 2;
  int16_t Mattes = 0;
  int16_t Bits = 8;
  std::string Gamma, Channel = "rgb";
  // Rows as stored (bottom first), each channel's literal bytes.
  std::vector<std::vector<Bytes>> Rows;
  Bytes ToBytes() const {
    // The header is 740 bytes. The zeros also end the gamma and channel names, which are copied
    // without a terminator and must be shorter than their fields.
    Bytes b(740, 0);
    PutU16BE(&b[10], uint16_t(Width - 1));
    PutU16BE(&b[14], uint16_t(Height - 1));  // bottom 0 < top: bottom row first
    PutU16BE(&b[20], 3);
    PutU16BE(&b[22], uint16_t(Mattes));
    PutU16BE(&b[26], 0xFFFE);
    std::memcpy(&b[28], Gamma.data(), Gamma.size());
    std::memcpy(&b[580], Channel.data(), Channel.size());
    PutU16BE(&b[658], uint16_t(Bits));
    Bytes table, data;
    for (const auto& row : Rows) {
      // The table holds offsets from the start of the file, so it has to allow for its own size.
      // With two rows of three 2-byte channels the first row is at 748 and the second at 748 + 15
      // = 763.
      BE32(table, uint32_t(740 + 4 * Rows.size() + data.size()));
      for (const Bytes& channel : row) {
        // One literal packet: a negative count, then the bytes.
        BE16(data, uint16_t(channel.size() + 1));
        // Two literal bytes get the count -2, stored as 0xFE. The length written before it counts
        // this byte as well, hence size + 1.
        data.push_back(uint8_t(-int(channel.size())));
        data.insert(data.end(), channel.begin(), channel.end());
      }
    }
    b.insert(b.end(), table.begin(), table.end());
    b.insert(b.end(), data.begin(), data.end());
    return b;
  }
};

TEST(Rla, ChannelsAndRowOrder) {
  TRla f;
  f.Rows = {{{10, 20}, {30, 40}, {50, 60}}, {{70, 80}, {90, 100}, {110, 120}}};
  const Bytes file = f.ToBytes();
  TRLAGraphic rla;
  Load(rla, file);
  ASSERT_EQ(rla.Bitmap().PixelFormat(), pf24bit);
  EXPECT_EQ(rla.Bitmap().GetPixel(0, 1), RGB(10, 30, 50));  // the first stored row is the bottom
  EXPECT_EQ(rla.Bitmap().GetPixel(1, 0), RGB(80, 100, 120));
  // Run packets: a count of n repeats the next byte n + 1 times.
  TRla runs;
  runs.Width = 3, runs.Height = 1;
  // Rows is empty, so this is the bare header. The table of one offset and the run packets are
  // added by hand, because ToBytes writes literals; the row starts at 740 + 4 = 744.
  Bytes file2 = runs.ToBytes();
  Bytes rows;
  BE32(rows, 744);
  for (int c = 0; c < 3; ++c) {
    BE16(rows, 2);
    // A count of 2 gives the three pixels of the row, with 10, 20 and 30 for red, green and blue.
    rows.insert(rows.end(), {0x02, uint8_t(10 * (c + 1))});
  }
  file2.insert(file2.end(), rows.begin(), rows.end());
  Load(rla, file2);
  EXPECT_EQ(rla.Bitmap().GetPixel(2, 0), RGB(10, 20, 30));
}

TEST(Rla, MatteBecomesAlpha) {
  TRla f;
  f.Width = 1, f.Height = 1, f.Mattes = 1;
  // One row with four channels of one byte; the matte is stored after the colours.
  f.Rows = {{{1}, {2}, {3}, {4}}};
  TRLAGraphic rla;
  Load(rla, f.ToBytes());
  ASSERT_EQ(rla.Bitmap().PixelFormat(), pf32bit);
  EXPECT_EQ(ToHex(Row(rla.Bitmap(), 0, 4)), "03 02 01 04");
}

TEST(Rla, GammaIsReadInTheCLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  // A locale with a decimal comma, where the system has one.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  TRla f;
  f.Width = 1, f.Height = 1, f.Gamma = "2.2";
  f.Rows = {{{128}, {128}, {128}}};
  TRLAGraphic rla;
  Load(rla, f.ToBytes());
  // The locale is restored before any check, so a failing check cannot leave it changed for other
  // tests. If the system lacks the German locale, the load simply runs in the current one.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_FLOAT_EQ(rla.ImageProperties().FileGamma, 2.2f);
  EXPECT_TRUE(rla.ImageProperties().Flags & imgGammaGiven);
  EXPECT_EQ(rla.Bitmap().GetPixel(0, 0), RGB(rla.ColorManager().GammaTable()[128], rla.ColorManager().GammaTable()[128],
                                             rla.ColorManager().GammaTable()[128]));
  // Without this check the comparison above would also pass with a table that changes nothing.
  EXPECT_NE(rla.ColorManager().GammaTable()[128], 128);
  f.Gamma = "2,2";  // not a number in the C locale
  Load(rla, f.ToBytes());
  // Text that is not a number counts as gamma 1, and the sample 128 is left as it is. The reader
  // is the one used before, so the old gamma must not linger.
  EXPECT_FLOAT_EQ(rla.ImageProperties().FileGamma, 1.0f);
  EXPECT_EQ(rla.Bitmap().GetPixel(0, 0), RGB(128, 128, 128));
}

TEST(Rla, RefusedAndEmpty) {
  TRla xyz;
  // An unsupported channel name gives an empty picture, whereas the sample size and matte count
  // below raise errors.
  xyz.Channel = "XYZ";
  TRLAGraphic rla;
  Load(rla, xyz.ToBytes());
  EXPECT_TRUE(rla.GetEmpty());
  TRla deep;
  deep.Bits = 16;
  deep.Rows = {{{1}, {2}, {3}}};
  EXPECT_EQ(LoadError<TRLAGraphic>(deep.ToBytes()), "Invalid color format in RLA file.");
  TRla mattes;
  // This file has no rows at all, so the format error must come before the row table is read.
  mattes.Mattes = 2;
  EXPECT_EQ(LoadError<TRLAGraphic>(mattes.ToBytes()), "Invalid color format in RLA file.");
  TRla huge;
  huge.Width = huge.Height = 30000;
  EXPECT_FALSE(LoadError<TRLAGraphic>(huge.ToBytes()).empty());
  TRla good;
  good.Rows = {{{10, 20}, {30, 40}, {50, 60}}, {{70, 80}, {90, 100}, {110, 120}}};
  const Bytes whole = good.ToBytes();
  // Nothing, a part of the 740-byte header, and the whole file without its last byte.
  for (size_t keep : {size_t(0), size_t(700), whole.size() - 1})
    EXPECT_FALSE(LoadError<TRLAGraphic>(Bytes(whole.begin(), whole.begin() + long(keep))).empty()) << keep;
}

// ---- Autodesk

TEST(Autodesk, SixBitPaletteAndRows) {
  Bytes f(32, 0);
  PutU16LE(&f[0], 0x9119);
  PutU16LE(&f[2], 2);
  PutU16LE(&f[4], 2);
  f[10] = 8;
  Bytes map(768, 0);
  // Colour 1 in values of six bits. They are multiplied by 4, so 63, 32 and 1 become 252, 128 and
  // 4, and full intensity does not reach 255.
  map[3] = 63, map[4] = 32, map[5] = 1;
  f.insert(f.end(), map.begin(), map.end());
  // Two rows, the top one first: a reader that turned them over would show 01 00 in row 0.
  f.insert(f.end(), {0, 1, 1, 0});
  TAutodeskGraphic cel;
  Load(cel, f);
  ASSERT_EQ(cel.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(ToHex(Row(cel.Bitmap(), 0, 2)), "00 01");
  EXPECT_EQ(cel.Bitmap().GetPixel(1, 0), RGB(252, 128, 4));
  EXPECT_FALSE(LoadError<TAutodeskGraphic>(Bytes(f.begin(), f.end() - 1)).empty());
  Bytes huge = f;
  PutU16LE(&huge[2], 60000), PutU16LE(&huge[4], 60000);
  EXPECT_FALSE(LoadError<TAutodeskGraphic>(huge).empty());
  // The signature is broken last, because the cut and the enlarged files above are copies that
  // need it intact.
  f[0] = 0;
  EXPECT_EQ(LoadError<TAutodeskGraphic>(f), "Cannot load image. Invalid or unexpected Autodesk image format.");
}

}  // namespace
