// The Photoshop and Paintshop Pro readers on small files made by hand: the
// layouts and edge cases the corpora do not show, and hostile headers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ForeignTestUtil.h"
#include "formats/foreign/GraphicColor.h"
#include "formats/foreign/PSDGraphic.h"
#include "formats/foreign/PSPGraphic.h"
#include "formats/hub/GraphicUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"

using namespace foreigntest;

namespace {

// The byte order is part of what is tested: TPsd and WithOneLayer write big-endian numbers through
// BE16 and BE32, the Paintshop Pro builders little-endian ones through LE16 and LE32. For 0x0102,
// BE16 appends 01 02 and LE16 appends 02 01. All four append at the end, so the order of calls is
// the file layout.
void BE16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void BE32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
void LE16(Bytes& b, uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void LE32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

// The stream lives just for this call. A reader may be loaded again with another file, which
// several tests do to check that the new picture replaces the old one.
template <class T>
void Load(T& reader, const Bytes& file) {
  TBytesReadStream s(file.data(), file.size());
  reader.LoadFromStream(s);
}

// Returns the message of the program's Exception, or an empty string when the load succeeds, so a
// test for refusal must check for a non-empty result. An exception of another type is not caught
// here and fails the calling test.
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

// Copies bytes in the bitmap's own memory order, which is blue first for 24 and 32 bits. The
// caller must not ask for more bytes than a scan line holds.
Bytes Row(const TBitmap& bmp, int y, size_t bytes) { return Bytes(bmp.ScanLine(y), bmp.ScanLine(y) + bytes); }

// ---- Photoshop

struct TPsd {
  // The defaults describe a 1 x 1 RGB picture of 8 bits. RefusedLayouts fills this struct by
  // position, so the order of the fields matters: inserting or moving one would silently change
  // the meaning of its rows.
  uint16_t Channels = 3;
  uint32_t Rows = 1, Columns = 1;
  uint16_t Bits = 8, Mode = 3;
  Bytes ModeData;
  uint16_t Compression = 0;
  Bytes Data;
  Bytes ToBytes() const {
    // Signature, version 1 and six reserved bytes. With the five fields that follow, the header is
    // 26 bytes long, a size WithOneLayer relies on.
    Bytes b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    BE16(b, Channels);
    BE32(b, Rows);
    BE32(b, Columns);
    BE16(b, Bits);
    BE16(b, Mode);
    BE32(b, uint32_t(ModeData.size()));
    b.insert(b.end(), ModeData.begin(), ModeData.end());
    BE32(b, 4);
    b.insert(b.end(), {'8', 'B', 'I', 'M'});  // resources, skipped
    // An empty layer section is just this zero length. WithOneLayer overwrites it and inserts the
    // section's contents behind it, so a change to the parts before it must be repeated in the
    // offset computed there.
    BE32(b, 0);
    BE16(b, Compression);
    b.insert(b.end(), Data.begin(), Data.end());
    return b;
  }
};

TEST(Photoshop, BitmapModeShowsSetBitsBlack) {
  TPsd f;
  // 0x81 is 10000001 in binary, so the first and the last of the eight pixels are set and the six
  // between them are clear.
  f.Channels = 1, f.Columns = 8, f.Bits = 1, f.Mode = 0, f.Data = {0x81};
  TPSDGraphic psd;
  Load(psd, f.ToBytes());
  ASSERT_EQ(psd.Bitmap().PixelFormat(), pf1bit);
  EXPECT_EQ(psd.Bitmap().GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(psd.Bitmap().GetPixel(1, 0), RGB(255, 255, 255));
  EXPECT_EQ(psd.Bitmap().GetPixel(7, 0), RGB(0, 0, 0));
}

TEST(Photoshop, ColourLayouts) {
  struct {
    const char* What;
    uint16_t Channels, Mode, Compression;
    Bytes Planes;  // one byte per channel: a 1 x 1 picture
    TPixelFormat Format;
    const char* Pixel;  // the bitmap's bytes
  } cases[] = {
      {"RGB", 3, 3, 0, {10, 20, 30}, pf24bit, "1E 14 0A"},
      {"RGB with alpha", 4, 3, 0, {10, 20, 30, 40}, pf32bit, "1E 14 0A 28"},
      {"five channels: the fifth is ignored", 5, 3, 0, {10, 20, 30, 40, 50}, pf32bit, "1E 14 0A 28"},
      {"zip compression codes read as uncompressed", 3, 3, 2, {10, 20, 30}, pf24bit, "1E 14 0A"},
      {"code 3 too", 3, 3, 3, {10, 20, 30}, pf24bit, "1E 14 0A"},
      {"CMYK: no ink is white", 4, 4, 0, {255, 255, 255, 255}, pf24bit, "FF FF FF"},
      {"CMYK: full cyan", 4, 4, 0, {0, 255, 255, 255}, pf24bit, "FF FF 00"},
      {"multichannel of three", 3, 7, 0, {1, 2, 3}, pf24bit, "03 02 01"},
  };
  // Expected bytes are in bitmap order: red 10, green 20, blue 30 become 1E 14 0A. CMYK samples
  // are stored inverted, 255 meaning no ink, so a cyan sample of 0 takes away all the red and
  // gives FF FF 00.
  for (const auto& c : cases) {
    TPsd f;
    f.Channels = c.Channels, f.Mode = c.Mode, f.Compression = c.Compression, f.Data = c.Planes;
    TPSDGraphic psd;
    Load(psd, f.ToBytes());
    ASSERT_EQ(psd.Bitmap().PixelFormat(), c.Format) << c.What;
    // BitsPerPixel() / 8 limits the comparison to the single pixel, 3 or 4 bytes, and leaves out
    // any padding of the scan line.
    EXPECT_EQ(ToHex(Row(psd.Bitmap(), 0, psd.Bitmap().BitsPerPixel() / 8)), c.Pixel) << c.What;
  }
}

// The file with a layer section of one layer covering a w x 1 RGBA picture
// (raw channel data); a negative layer count says the merged image's alpha is
// its transparency, its colours blended over white.
Bytes WithOneLayer(const TPsd& f, uint32_t w, const std::vector<Bytes>& rgba, bool mergedAlpha) {
  Bytes info;
  // -1 is written as 0xFFFF. Its size still says one layer, and its sign carries the statement
  // about the merged alpha.
  BE16(info, uint16_t(mergedAlpha ? -1 : 1));
  // The rectangle is stored as top, left, bottom, right, here 0, 0, 1, w.
  for (uint32_t v : {0u, 0u, 1u, w}) BE32(info, v);
  BE16(info, 4);
  // Channel -1 is the transparency, 0 to 2 are red, green and blue. A channel's length includes
  // its two-byte compression code, hence 2 + w for w raw bytes.
  for (int id : {-1, 0, 1, 2}) BE16(info, uint16_t(id)), BE32(info, 2 + w);
  // Normal blend mode, full opacity of 255, then zero clipping, flags and filler.
  info.insert(info.end(), {'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm', 255, 0, 0, 0});
  BE32(info, 12);
  for (int i = 0; i < 12; ++i) info.push_back(0);  // no mask, no blending ranges, empty name
  // The channel data must follow the order of the ids above, alpha first, while rgba holds alpha
  // last; hence the index 3 before 0, 1 and 2.
  for (int k : {3, 0, 1, 2}) BE16(info, 0), info.insert(info.end(), rgba[size_t(k)].begin(), rgba[size_t(k)].end());
  // The layer info has to be of even length. For w = 5 it is already 100 bytes and gets no
  // padding; the whole section is then 4 + 100 + 4 = 108 bytes.
  if (info.size() % 2) info.push_back(0);
  Bytes section;
  BE32(section, uint32_t(info.size()));
  section.insert(section.end(), info.begin(), info.end());
  BE32(section, 0);  // global mask
  Bytes file = f.ToBytes();
  // Header, length of the mode data, the mode data, then 8 bytes of resources (a length and four
  // bytes). Without mode data the offset is 38.
  const size_t at = 26 + 4 + f.ModeData.size() + 8;  // the empty layer section's length
  // The length is patched before the insertion, while the offset still points at the old zero. The
  // compression code and the merged pixels then move behind the new section.
  PutU32BE(file.data() + at, uint32_t(section.size()));
  file.insert(file.begin() + ptrdiff_t(at + 4), section.begin(), section.end());
  return file;
}

// The merged image of a picture with transparency was blended over white:
// its colours come back as they were (as ImageMagick and GIMP read them);
// an alpha channel beside an opaque merged image changes no colour.
TEST(Photoshop, MergedTransparencyLosesTheWhiteMatte) {
  // Red, green, blue, alpha of five pixels, as a blend over white stores them.
  const std::vector<Bytes> planes = {{200, 255, 10, 200, 255}, {150, 255, 20, 220, 254}, {140, 255, 30, 240, 254},
                                     {128, 0, 255, 64, 1}};
  // Undoing the blend takes (stored - (255 - alpha)) * 255 / alpha. Red 200 at alpha 128 gives 73
  // * 255 / 128 = 145, or 91 in hex. At alpha 0 nothing can be recovered and white stays; at alpha
  // 255 the value is unchanged. At alpha 1, a stored 254 comes back as 0 and 255 as 255.
  const struct {
    bool MergedAlpha;
    const char* Pixels;  // R, G, B, A
  } cases[] = {
      {true, "91 2E 1A 80 FF FF FF 00 0A 14 1E FF 24 74 C3 40 FF 00 00 01"},
      {false, "C8 96 8C 80 FF FF FF 00 0A 14 1E FF C8 DC F0 40 FF FE FE 01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.MergedAlpha);
    TPsd f;
    f.Channels = 4, f.Columns = 5;
    f.Data = Concat({planes[0], planes[1], planes[2], planes[3]});
    // The layer and the merged image hold the same planes, so the two cases differ in nothing but
    // the sign of the layer count.
    const Bytes file = WithOneLayer(f, 5, planes, c.MergedAlpha);
    TPSDGraphic psd;
    Load(psd, file);
    ASSERT_EQ(psd.Bitmap().PixelFormat(), pf32bit);
    const Bytes ours = PictureRGBA(psd.Bitmap());
    EXPECT_EQ(ToHex(ours), c.Pixels);
    if (!c.MergedAlpha) continue;  // ImageMagick shows no alpha there
    const std::string path = TempFilePath("merged-alpha.psd");
    SaveFileBytes(path, file.data(), file.size());
    bool ok = false;
    // The suffix [0] makes ImageMagick return the merged image and not the separate layer.
    const Bytes ref = ReferenceRGBA(path + "[0]", ok);
    ASSERT_TRUE(ok);
    // The sizes must agree before the loop indexes both buffers. The tolerance of 1 lets the two
    // programs round the recovered colours differently.
    ASSERT_EQ(ref.size(), ours.size());
    for (size_t i = 0; i < ref.size(); ++i) EXPECT_NEAR(ours[i], ref[i], 1) << "byte " << i;
  }
}

TEST(Photoshop, PackBitsRowsOfEveryChannel) {
  TPsd f;
  f.Columns = 3, f.Rows = 2, f.Compression = 1;
  // Six rows (R0 R1 G0 G1 B0 B1): a run of three, or three literals.
  const Bytes run = {0xFE, 0x07}, lit = {0x02, 1, 2, 3};
  // The byte counts of all six rows come first, here 2 4 2 4 2 4, and the packed rows follow. In
  // PackBits 0xFE is -2 and repeats the next byte three times, while 0x02 announces three literal
  // bytes.
  for (int i = 0; i < 6; ++i) BE16(f.Data, uint16_t(i % 2 ? lit.size() : run.size()));
  for (int i = 0; i < 6; ++i) f.Data.insert(f.Data.end(), (i % 2 ? lit : run).begin(), (i % 2 ? lit : run).end());
  TPSDGraphic psd;
  Load(psd, f.ToBytes());
  EXPECT_EQ(psd.ImageProperties().Compression, ctPackBits);
  EXPECT_EQ(ToHex(Row(psd.Bitmap(), 0, 9)), "07 07 07 07 07 07 07 07 07");
  // Row 1 uses the literals in all three channels, so pixel x has the same value in blue, green
  // and red: 1, then 2, then 3.
  EXPECT_EQ(ToHex(Row(psd.Bitmap(), 1, 9)), "01 01 01 02 02 02 03 03 03");
}

TEST(Photoshop, GreyIndexedAndDuotone) {
  {
    TPsd f;  // duotone: its colour data is skipped, the picture is grey
    f.Channels = 1, f.Mode = 8, f.ModeData = Bytes(20, 0xAA), f.Columns = 2, f.Data = {0, 200};
    TPSDGraphic psd;
    Load(psd, f.ToBytes());
    ASSERT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(psd.Bitmap().GetPixel(1, 0), RGB(200, 200, 200));
  }
  {
    TPsd f;  // 16-bit grey comes down to 8 bits
    f.Channels = 1, f.Mode = 1, f.Bits = 16, f.Columns = 2, f.Data = {0xFF, 0xFF, 0x80, 0x00};
    TPSDGraphic psd;
    Load(psd, f.ToBytes());
    ASSERT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
    // 0x8000 is scaled by 255 / 65535, which gives 127.5, and the fraction is dropped: 7F. Taking
    // the high byte alone would give 80, so this value tells the two methods apart.
    EXPECT_EQ(ToHex(Row(psd.Bitmap(), 0, 2)), "FF 7F");
  }
  {
    TPsd f;  // colour data longer than 768 bytes: its three planes give 256 entries
    f.Channels = 1, f.Mode = 2, f.Columns = 1, f.Data = {1};
    // 1536 bytes are three planes of 512, so entry 1 has its red at 1, green at 513 and blue at
    // 1025. A reader that kept the planes 256 bytes apart would find zeros for green and blue.
    f.ModeData = Bytes(1536, 0);
    f.ModeData[1] = 10, f.ModeData[512 + 1] = 20, f.ModeData[1024 + 1] = 30;
    TPSDGraphic psd;
    Load(psd, f.ToBytes());
    ASSERT_EQ(psd.Bitmap().PixelFormat(), pf8bit);
    EXPECT_EQ(psd.Bitmap().GetPixel(0, 0), RGB(10, 20, 30));
  }
}

TEST(Photoshop, RefusedLayouts) {
  struct {
    const char* What;
    TPsd File;
    const char* Error;
  } cases[] = {
      {"multichannel of two", {2, 1, 1, 8, 7, {}, 0, {1, 2}}, "Invalid color format in PSD or PDD file."},
      {"CMYK without black", {3, 1, 1, 8, 4, {}, 0, {1, 2, 3}}, "Invalid color format in PSD or PDD file."},
      {"grey with alpha", {2, 1, 1, 8, 1, {}, 0, {1, 2}}, "Format de pixel incorrect"},
      {"another signature", {}, "Cannot load image. Invalid or unexpected PSD or PDD image format."},
  };
  // The last row is a valid default file whose first byte is changed here, because TPsd has no
  // field for the signature.
  for (auto& c : cases) {
    Bytes file = c.File.ToBytes();
    if (std::string(c.What) == "another signature") file[0] = '9';
    EXPECT_EQ(LoadError<TPSDGraphic>(file), c.Error) << c.What;
  }
}

TEST(Photoshop, HostileSizesAndShortDataAreRefused) {
  TPsd huge;
  // The header promises 30000 x 30000 x 3, or 2.7 billion bytes, and no pixel data follows.
  huge.Rows = huge.Columns = 30000;
  EXPECT_FALSE(LoadError<TPSDGraphic>(huge.ToBytes()).empty());
  huge.Compression = 1;
  // Now the table of row counts is complete, 90000 entries of two bytes, but the rows themselves
  // are absent. The refusal therefore cannot come from a short table.
  for (int i = 0; i < 3 * 30000; ++i) BE16(huge.Data, 2);
  EXPECT_FALSE(LoadError<TPSDGraphic>(huge.ToBytes()).empty());
  TPsd wide;
  // As a signed 32-bit number this width would be -1.
  wide.Rows = 1, wide.Columns = 0xFFFFFFFF;
  EXPECT_FALSE(LoadError<TPSDGraphic>(wide.ToBytes()).empty());
  TPsd shortData;
  // Four pixels in three channels need 12 bytes, and three are there.
  shortData.Columns = 4, shortData.Data = {1, 2, 3};
  EXPECT_FALSE(LoadError<TPSDGraphic>(shortData.ToBytes()).empty());
}

// ---- Paintshop Pro

Bytes Block(uint16_t id, const Bytes& data) {
  // A block header has 10 bytes: marker, id and the length of the data without the header. Blocks
  // are nested by passing finished blocks as data: LayerStart wraps layers, and a layer wraps its
  // channels.
  Bytes b = {'~', 'B', 'K', 0};
  LE16(b, id);
  LE32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

struct TPspChannel {
  uint16_t BitmapType = 0, ChannelType = 0;
  Bytes Stored;
  // Zero means the same as the stored size, which suits uncompressed channels; ToBytes makes the
  // substitution.
  uint32_t Unpacked = 0;
};

struct TPspLayer {
  uint8_t Type = 1;  // raster
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::vector<TPspChannel> Channels;
  Bytes ToBytes() const {
    Bytes info;
    const std::string name = "Layer";
    // The chunk length counts itself: 4 + 2 + 5 for the name + 115 fixed bytes = 126. The layer's
    // type is the first of the fixed bytes and the rectangle follows it unaligned, at 1, 5, 9 and
    // 13.
    LE32(info, uint32_t(4 + 2 + name.size() + 115));
    LE16(info, uint16_t(name.size()));
    info.insert(info.end(), name.begin(), name.end());
    Bytes rest(115, 0);
    rest[0] = Type;
    PutU32LE(&rest[1], uint32_t(Left));
    PutU32LE(&rest[5], uint32_t(Top));
    PutU32LE(&rest[9], uint32_t(Right));
    PutU32LE(&rest[13], uint32_t(Bottom));
    info.insert(info.end(), rest.begin(), rest.end());
    // A second chunk of 8 bytes, its own length included, gives the number of bitmaps and of
    // channels. The channel count comes from the vector, so it cannot disagree with the blocks
    // that follow.
    LE32(info, 8);
    LE16(info, 1);
    LE16(info, uint16_t(Channels.size()));
    for (const TPspChannel& c : Channels) {
      Bytes ch;
      // The chunk has 16 bytes with its length: three 32-bit and two 16-bit numbers. The stored
      // pixels come right after it.
      LE32(ch, 16);
      LE32(ch, uint32_t(c.Stored.size()));
      LE32(ch, c.Unpacked ? c.Unpacked : uint32_t(c.Stored.size()));
      LE16(ch, c.BitmapType);
      LE16(ch, c.ChannelType);
      ch.insert(ch.end(), c.Stored.begin(), c.Stored.end());
      const Bytes b = Block(5, ch);
      info.insert(info.end(), b.begin(), b.end());
    }
    return Block(4, info);
  }
};

struct TPsp {
  uint16_t Major = 5;
  uint32_t Width = 2, Height = 1;
  double Resolution = 72;
  uint8_t Metric = 1;
  uint16_t Compression = 0, Depth = 8;
  uint8_t Grey = 1;
  std::vector<Bytes> Blocks;  // after the attributes
  Bytes ToBytes() const {
    Bytes b(32, 0);
    // 25 letters and blanks, a line feed and 0x1A are copied; the rest of the 32 bytes stays zero.
    std::memcpy(b.data(), "Paint Shop Pro Image File\n\x1a", 27);
    LE16(b, Major);
    LE16(b, 0);
    Bytes a;
    // 46 is the size of the attributes with this length field. A field added or widened below must
    // be counted here too.
    LE32(a, 46);
    LE32(a, Width);
    LE32(a, Height);
    uint8_t r[8];
    // The double is copied by its bytes in memory, which matches the file's order on a
    // little-endian machine.
    std::memcpy(r, &Resolution, 8);
    a.insert(a.end(), r, r + 8);
    a.push_back(Metric);
    LE16(a, Compression);
    LE16(a, Depth);
    LE16(a, 1);
    LE32(a, 256);
    a.push_back(Grey);
    LE32(a, 0);
    LE32(a, 0);
    LE16(a, 1);
    LE32(a, 0);
    const Bytes attributes = Block(0, a);
    b.insert(b.end(), attributes.begin(), attributes.end());
    for (const Bytes& block : Blocks) b.insert(b.end(), block.begin(), block.end());
    return b;
  }
};

// The result is finished bytes and keeps no link to the layers, so a test that changes a layer
// afterwards must build the block again.
Bytes LayerStart(std::initializer_list<TPspLayer> layers) {
  Bytes data;
  for (const TPspLayer& l : layers) {
    const Bytes b = l.ToBytes();
    data.insert(data.end(), b.begin(), b.end());
  }
  return Block(3, data);
}

Bytes Palette(std::initializer_list<TRGBQuad> entries) {
  Bytes data;
  // The chunk of 8 bytes is its own length and the number of entries. Entries are then written
  // blue first with a zero fourth byte, whatever the quad's reserved field holds.
  LE32(data, 8);
  LE32(data, uint32_t(entries.size()));
  for (const TRGBQuad& q : entries) data.insert(data.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  return Block(2, data);
}

// The right and bottom edges are exclusive and the layer starts at 0, 0. For 8 bits, pixels
// therefore needs right x bottom bytes if the layer is to be complete.
TPspLayer GreyLayer(int32_t right, int32_t bottom, const Bytes& pixels) {
  TPspLayer l;
  l.Right = right, l.Bottom = bottom;
  l.Channels.push_back({0, 0, pixels});
  return l;
}

TEST(PaintshopPro, FirstRasterLayerAfterAVectorLayer) {
  TPspLayer vector = GreyLayer(2, 1, {9, 9});
  // The vector layer carries pixels of its own, so a reader that failed to skip it would show 9 9.
  // The third layer would show up as 3C 46 if a later raster layer replaced the first.
  vector.Type = 3;
  TPsp f;
  f.Blocks = {LayerStart({vector, GreyLayer(2, 1, {40, 50}), GreyLayer(2, 1, {60, 70})})};
  TPSPGraphic psp;
  Load(psp, f.ToBytes());
  ASSERT_EQ(psp.Bitmap().PixelFormat(), pf8bit);
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 0, 2)), "28 32");
  EXPECT_EQ(psp.Bitmap().GetPixel(1, 0), RGB(50, 50, 50));
}

TEST(PaintshopPro, PaletteAfterTheLayerStillApplies) {
  TPsp f;
  f.Grey = 0;
  // The indices 0 and 1 are read before their colours are known, so the reader has to go on past
  // the layer it has taken.
  f.Blocks = {LayerStart({GreyLayer(2, 1, {0, 1})}), Palette({TRGBQuad{3, 2, 1, 0}, TRGBQuad{30, 20, 10, 0}})};
  TPSPGraphic psp;
  Load(psp, f.ToBytes());
  EXPECT_EQ(psp.Bitmap().GetPixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(psp.Bitmap().GetPixel(1, 0), RGB(10, 20, 30));
}

TEST(PaintshopPro, ColourChannelsAndTheTransparencyMask) {
  TPspLayer l;
  l.Right = 2, l.Bottom = 1;
  // Each colour channel declares 6 unpacked bytes, what two pixels need over three channels, but
  // stores its own 2. The last channel has bitmap type 1 and is the mask.
  l.Channels = {{0, 1, {1, 2}, 6}, {0, 2, {3, 4}, 6}, {0, 3, {5, 6}, 6}, {1, 0, {0xFF, 0x80}}};
  TPsp f;
  f.Depth = 24, f.Grey = 0;
  f.Blocks = {LayerStart({l})};
  TPSPGraphic psp;
  Load(psp, f.ToBytes());
  // A fourth channel makes the picture 32-bit; the mask does not become its colours.
  ASSERT_EQ(psp.Bitmap().PixelFormat(), pf32bit);
  // Two pixels of blue, green, red and a fourth byte. That byte is 00 and not the mask's FF.
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 0, 6)), "05 03 01 00 06 04");
}

TEST(PaintshopPro, RunLengthAndDeflatedChannels) {
  TPsp rle;
  rle.Compression = 1, rle.Width = 5;
  // A count above 128 repeats the next byte, 0x83 - 0x80 = 3 times; a smaller one announces
  // literals, here two.
  rle.Blocks = {LayerStart({GreyLayer(5, 1, {0x83, 7, 2, 8, 9})})};
  TPSPGraphic a;
  Load(a, rle.ToBytes());
  EXPECT_EQ(ToHex(Row(a.Bitmap(), 0, 5)), "07 07 07 08 09");

  // The stream's checksum is the Adler-32 of 01 02 03: the low half is 1 + 1 + 2 + 3 = 7, the high
  // half 2 + 4 + 7 = 13. If the pixels are changed, these four bytes must change with them.
  TPsp z;
  z.Compression = 2, z.Width = 3;
  // zlib stream of 01 02 03, stored.
  z.Blocks = {LayerStart({GreyLayer(3, 1, Hex("78 01 01 03 00 FC FF 01 02 03 00 0D 00 07"))})};
  TPSPGraphic b;
  Load(b, z.ToBytes());
  EXPECT_EQ(ToHex(Row(b.Bitmap(), 0, 3)), "01 02 03");
}

TEST(PaintshopPro, LayerIsPlacedAtItsRectangle) {
  TPsp f;
  f.Width = 4, f.Height = 2;
  TPspLayer l = GreyLayer(3, 1, {7, 8});
  // Columns 1 and 2 of row 0 are covered; pixels outside the rectangle are expected to be 0.
  l.Left = 1;
  f.Blocks = {LayerStart({l})};
  TPSPGraphic psp;
  Load(psp, f.ToBytes());
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 0, 4)), "00 07 08 00");
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 1, 4)), "00 00 00 00");
  // A layer hanging over the picture's edges is cut to it.
  l.Left = -1, l.Top = 1, l.Right = 1, l.Bottom = 2;
  f.Blocks = {LayerStart({l})};
  Load(psp, f.ToBytes());
  // The layer now spans columns -1 and 0 of row 1. Its first pixel, 7, falls outside, and 8 lands
  // in column 0. A reader that skipped no source bytes on the left would show 07.
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 1, 4)), "08 00 00 00");
}

TEST(PaintshopPro, FourBitRowsAndStoredSizeAboveTheLayer) {
  TPsp f;
  f.Width = 3, f.Depth = 4, f.Grey = 0;
  // (3 + 1) div 2 bytes per row; the stored bytes beyond the layer are dropped.
  f.Blocks = {LayerStart({GreyLayer(3, 1, {0x12, 0x30, 0xEE, 0xEE, 0xEE})})};
  TPSPGraphic psp;
  Load(psp, f.ToBytes());
  ASSERT_EQ(psp.Bitmap().PixelFormat(), pf4bit);
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 0, 2)), "12 30");
}

TEST(PaintshopPro, ResolutionPerCentimetre) {
  TPsp f;
  // 28.35 dots per centimetre times 2.54 are 72.009 per inch.
  f.Resolution = 28.35, f.Metric = 2;
  f.Blocks = {LayerStart({GreyLayer(2, 1, {1, 2})})};
  const Bytes file = f.ToBytes();
  TPSPGraphic psp;
  Load(psp, file);
  EXPECT_EQ(psp.ImageProperties().XResolution, float(28.35 * 2.54));
  EXPECT_NEAR(psp.ImageProperties().YResolution, 72.009, 1e-4);
  const std::string path = TempFilePath("resolution.psp");
  SaveFileBytes(path, file.data(), file.size());
  EXPECT_NEAR(GetPspResolution(path), 72.009, 1e-4);
  // GetPspResolution keeps the fraction, while GetImageResolution gives a whole number for the
  // same file.
  EXPECT_DOUBLE_EQ(GetImageResolution(path), 72.0);
}

// Major version 3: block headers carry an initial-data length, blocks no chunk sizes.
Bytes Block3(uint16_t id, const Bytes& data) {
  Bytes b = {'~', 'B', 'K', 0};
  LE16(b, id);
  // The extra length makes this header 14 bytes, against 10 in Block. It is left at zero here, and
  // the second length covers all the data.
  LE32(b, 0);
  LE32(b, uint32_t(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes Layer3(uint8_t type, const Bytes& grey) {
  // 256 fixed bytes stand where version 5 has a counted name. The 115 bytes behind them have the
  // same offsets as in TPspLayer. The rectangle is fixed at 2 x 1, so grey must hold two bytes.
  Bytes l(256, 0);
  Bytes info(115, 0);
  info[0] = type;
  PutU32LE(&info[9], 2);  // right
  PutU32LE(&info[13], 1);  // bottom
  l.insert(l.end(), info.begin(), info.end());
  LE16(l, 1);
  LE16(l, 1);
  Bytes ch;
  LE32(ch, uint32_t(grey.size()));
  LE32(ch, uint32_t(grey.size()));
  LE16(ch, 0);
  LE16(ch, 0);
  ch.insert(ch.end(), grey.begin(), grey.end());
  const Bytes channel = Block3(5, ch);
  l.insert(l.end(), channel.begin(), channel.end());
  return Block3(4, l);
}

TEST(PaintshopPro, VersionThreeLayout) {
  Bytes file(32, 0);
  std::memcpy(file.data(), "paint shop pro image file", 25);  // compared without regard to case
  LE16(file, 3);
  LE16(file, 0);
  Bytes a;
  LE32(a, 2);
  LE32(a, 1);
  // Resolution and metric are left zero. Version 3 has no chunk length in front, so the attributes
  // take 42 bytes and not 46, and the greyscale flag sits at 27.
  a.resize(a.size() + 8 + 1, 0);
  LE16(a, 0);
  LE16(a, 8);
  a.resize(42, 0);
  a[27] = 1;  // greyscale
  // The layer of type 1 comes first. It would be the raster layer under version 5 rules, and its 5
  // 5 would appear if the reader applied them.
  for (const Bytes& b : {Block3(0, a), Block3(3, Concat({Layer3(1, {5, 5}), Layer3(0, {30, 60})}))})
    file.insert(file.end(), b.begin(), b.end());
  TPSPGraphic psp;
  // The probe has a stream of its own, so its read position cannot affect the load that follows.
  TBytesReadStream probe(file.data(), file.size());
  EXPECT_TRUE(psp.CanLoadStream(probe));
  Load(psp, file);
  EXPECT_EQ(psp.ImageProperties().Version, 3u);
  // Only type 0 is a raster layer in version 3.
  EXPECT_EQ(ToHex(Row(psp.Bitmap(), 0, 2)), "1E 3C");
}

TEST(PaintshopPro, RefusedFiles) {
  TPsp jpeg;
  jpeg.Compression = 3;
  jpeg.Blocks = {LayerStart({GreyLayer(2, 1, {1, 2})})};
  TPsp deep;
  // This file has no layer either, yet the expected message is about the depth, so the depth must
  // be checked before a missing layer is reported.
  deep.Depth = 48;
  TPsp noLayer;
  TPsp oldVersion;
  oldVersion.Major = 2;
  TPsp hugeLayer;
  hugeLayer.Width = hugeLayer.Height = 16000;
  hugeLayer.Blocks = {LayerStart({GreyLayer(16000, 16000, {1, 2})})};
  // Copied after the layer was added, so it keeps the same 16000 x 16000 claim, 256 million
  // pixels, and differs in the compression alone.
  TPsp hugeDeflate = hugeLayer;
  hugeDeflate.Compression = 2;
  struct {
    const char* What;
    Bytes File;
    const char* Error;  // nullptr: any of the program's errors
  } cases[] = {
      {"JPEG channels", jpeg.ToBytes(), "Invalid color format in PSP file."},
      {"48 bits", deep.ToBytes(), "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16."},
      {"no raster layer", noLayer.ToBytes(), "Cannot load image. Invalid or unexpected PSP image format."},
      {"major version 2", oldVersion.ToBytes(), "Cannot load image. Invalid or unexpected PSP image format."},
      {"a huge layer of two bytes", hugeLayer.ToBytes(), nullptr},
      {"a huge deflated layer of two bytes", hugeDeflate.ToBytes(), nullptr},
  };
  for (const auto& c : cases) {
    const std::string error = LoadError<TPSPGraphic>(c.File);
    if (c.Error)
      EXPECT_EQ(error, c.Error) << c.What;
    else
      EXPECT_FALSE(error.empty()) << c.What;
  }
  // Cut anywhere, a good file is refused.
  TPsp good;
  good.Blocks = {LayerStart({GreyLayer(2, 1, {1, 2})})};
  const Bytes whole = good.ToBytes();
  // Without this check the loop could pass on a file that is refused even when complete. The file
  // has 274 bytes, so steps of 7 end at 273, one byte short.
  ASSERT_TRUE(LoadError<TPSPGraphic>(whole).empty());
  for (size_t keep = 0; keep < whole.size(); keep += 7)
    EXPECT_FALSE(LoadError<TPSPGraphic>(Bytes(whole.begin(), whole.begin() + long(keep))).empty()) << keep;
}

}  // namespace
