/*
 * Writes icons at four colour depths and checks them with ImageMagick, with the program's own
 * reader and byte by byte in the directory entry. MakeIcon computes colours and mask from the
 * coordinates, and the depth codes 0, 1, 2 and 3 stand for 4, 8, 24 and 32 bits. Further tests
 * cover the depth class chosen for an icon, icons made from a picture, and streams cut short. In
 * the masks a set bit means transparent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "formats/icons/IconGraphic.h"
#include "formats/icons/IconUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/bmp/MagickDecode.h"

using namespace bmptest;

namespace {

void SetMaskBit(TBitmap& mask, int x, int y, bool transparent) {
  // Eight pixels share a byte, leftmost in the highest bit: x = 10 changes bit 0x20 of byte 1 and
  // must leave its seven neighbours alone.
  uint8_t& b = mask.ScanLine(y)[x >> 3];
  b = transparent ? uint8_t(b | (0x80 >> (x & 7))) : uint8_t(b & ~(0x80 >> (x & 7)));
}

bool MaskBit(const TBitmap& mask, int x, int y) { return (mask.ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1; }

// An icon whose colours survive the depth: the 16 standard colours for 4 bits.
std::unique_ptr<TIconGraphic> MakeIcon(int size, int depthCode) {
  auto made = std::make_unique<TIconGraphic>();
  TIconGraphic& icon = *made;
  TBitmap& c = icon.Color();
  c.SetPixelFormat(pf24bit);
  c.SetSizeZeroed(size, size);
  const TPaletteEntries vga = TBitmap::DefaultPalette(pf4bit);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The two palette depths get only colours of the standard palette, running along the
      // diagonals, so nothing is lost in writing; the others get many more colours than 16.
      if (depthCode == 0 || depthCode == 1) {
        const TRGBQuad& q = vga[size_t(x + y) % 16];
        c.SetPixel(x, y, RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
      } else {
        c.SetPixel(x, y, RGB(x * 5, y * 3, (x * y) & 255));
      }
    }
  icon.Mask().SetPixelFormat(pf1bit);
  icon.Mask().SetSizeZeroed(size, size);
  // A period of 7 does not divide the 8 bits of a byte, so the pattern shifts from byte to byte
  // and a swapped bit order or a wrong offset shows up.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) SetMaskBit(icon.Mask(), x, y, (x + 2 * y) % 7 == 0);
  return made;
}

TEST(IconWriter, EveryDepthReadsBackInImageMagickWithItsMask) {
  ASSERT_TRUE(HaveMagick());
  struct {
    int Code, Bits;
  } cases[] = {{0, 4}, {1, 8}, {2, 24}, {3, 32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bits);
    const auto made = MakeIcon(32, c.Code);
    const TIconGraphic& icon = *made;
    const std::string path = TempFilePath("qd_icon_" + std::to_string(c.Bits) + ".ico");
    SaveIconFile(path, icon, c.Code);
    const TRgbaPicture ref = MagickRgba(path);
    ASSERT_EQ(ref.Width, 32);
    ASSERT_EQ(ref.Height, 32);
    int diffs = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint8_t* r = ref.Rgba.data() + (size_t(y) * 32 + size_t(x)) * 4;
        const bool transparent = MaskBit(icon.Mask(), x, y);
        const TColor col = icon.Color().GetPixel(x, y);
        bool same = r[3] == (transparent ? 0 : 255);
        // Under a transparent pixel the stored colour does not matter, so only the alpha is
        // compared there.
        if (!transparent) same = same && r[0] == (col & 0xFF) && r[1] == ((col >> 8) & 0xFF) && r[2] == ((col >> 16) & 0xFF);
        diffs += !same;
      }
    EXPECT_EQ(diffs, 0);
    // And our reader gives the same icon back.
    TIconGraphic back;
    back.LoadFromFile(path);
    // The reader keeps the depth of the file and does not convert it to a common one.
    EXPECT_EQ(back.Color().BitsPerPixel(), c.Bits);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // ASSERT stops at the first wrong pixel, where EXPECT could report up to 1024 of them.
        ASSERT_EQ(MaskBit(back.Mask(), x, y), MaskBit(icon.Mask(), x, y));
        if (!MaskBit(icon.Mask(), x, y)) ASSERT_EQ(back.Color().GetPixel(x, y), icon.Color().GetPixel(x, y));
      }
  }
}

TEST(IconWriter, DirectoryEntryAndHeader) {
  // Width and height have one byte each, so 256 is stored as 0. The colour count is 16 for 4 bits
  // and 0 for the deeper formats.
  struct {
    int Size, Code;
    uint8_t DirSize, Colors;
    int Bits;
  } cases[] = {{48, 0, 48, 16, 4}, {48, 1, 48, 0, 8}, {256, 2, 0, 0, 24}, {16, 3, 16, 0, 32}};
  for (const auto& c : cases) {
    TMemoryStream out;
    WriteIconStream(out, *MakeIcon(c.Size, c.Code), c.Code);
    const uint8_t* p = out.Memory();
    EXPECT_EQ(GetU16LE(p + 2), 1);
    EXPECT_EQ(GetU16LE(p + 4), 1);
    EXPECT_EQ(p[6], c.DirSize);
    EXPECT_EQ(p[7], c.DirSize);
    EXPECT_EQ(p[8], c.Colors);
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(GetU16LE(p + 10), 1);
    EXPECT_EQ(GetU16LE(p + 12), c.Bits);
    // The image follows the 6-byte header and the single 16-byte entry, hence offset 22.
    EXPECT_EQ(GetU32LE(p + 18), 22u);
    // The resource holds the header, its palette, the colour bits and the mask bits: the rest of the file.
    EXPECT_EQ(GetU32LE(p + 14), out.Size() - 22);
    // The bitmap header counts the colour rows and the mask rows together: 96 for a 48-pixel icon.
    EXPECT_EQ(int32_t(GetU32LE(p + 22 + 8)), 2 * c.Size);
  }
}

TEST(IconWriter, ColourClasses) {
  auto icon = [](std::initializer_list<TColor> colors, bool maskAll = false, bool alpha = false) {
    auto made = std::make_unique<TIconGraphic>();
    TIconGraphic& i = *made;
    i.Color().SetPixelFormat(alpha ? pf32bit : pf24bit);
    i.Color().SetSizeZeroed(20, 20);
    int n = 0;
    const std::vector<TColor> list(colors);
    // The list is repeated over 400 pixels, so each given colour occurs in the icon.
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) i.Color().SetPixel(x, y, list[size_t(n++) % list.size()]);
    // A single half-transparent pixel is enough to make the icon class 3.
    if (alpha) i.Color().ScanLine(0)[3] = 128;
    i.Mask().SetPixelFormat(pf1bit);
    i.Mask().SetSizeZeroed(20, 20);
    if (maskAll)
      for (int y = 0; y < 20; ++y) std::fill_n(i.Mask().ScanLine(y), i.Mask().RowBytes(), 0xFF);
    return made;
  };
  EXPECT_EQ(GetIconColorClass(*icon({clBlack, clWhite, clRed})), 0);
  // Two colours would fit in 4 bits, but 0x123456 is not a standard colour, so the class is 1.
  EXPECT_EQ(GetIconColorClass(*icon({clBlack, 0x123456})), 1);
  // Seventeen different colours, one more than 4 bits can index.
  std::initializer_list<TColor> seventeen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(GetIconColorClass(*icon(seventeen)), 1);
  EXPECT_EQ(GetIconColorClass(*icon({clBlack, clWhite}, true)), 2);
  EXPECT_EQ(GetIconColorClass(*icon({clBlack}, false, true)), 3);
  TIconGraphic many;
  many.Color().SetSizeZeroed(20, 20);
  // 400 different colours, more than a palette of 256 can hold.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) many.Color().SetPixel(x, y, RGB(x, y, 7));
  many.Mask().SetSizeZeroed(20, 20);
  EXPECT_EQ(GetIconColorClass(many), 2);
  EXPECT_THROW(GetIconColorClass(TIconGraphic()), EInvalidGraphic);
}

TEST(IconWriter, IconFromAPictureIsCentred) {
  TBitmap picture(20, 10, pf24bit);
  picture.FillColor(clRed);
  picture.SetPixel(0, 0, clBlue);
  // The margins are (32 - 20) / 2 = 6 and (32 - 10) / 2 = 11, so the picture covers columns 6 to
  // 25 and rows 11 to 20. Around it the icon is black and masked.
  const auto icon = CreateIconFromGraphic(picture, 32);
  ASSERT_EQ(icon->GetWidth(), 32);
  EXPECT_EQ(icon->Color().GetPixel(6, 11), clBlue);
  EXPECT_EQ(icon->Color().GetPixel(25, 20), clRed);
  EXPECT_EQ(icon->Color().GetPixel(5, 11), clBlack);
  EXPECT_FALSE(MaskBit(icon->Mask(), 6, 11));
  EXPECT_TRUE(MaskBit(icon->Mask(), 5, 11));
  EXPECT_TRUE(MaskBit(icon->Mask(), 6, 21));
  // A transparent colour stays transparent in the mask.
  picture.SetTransparentColor(clRed);
  picture.SetTransparent(true);
  const auto keyed = CreateIconFromGraphic(picture, 32);
  EXPECT_FALSE(MaskBit(keyed->Mask(), 6, 11));
  EXPECT_TRUE(MaskBit(keyed->Mask(), 7, 11));
  EXPECT_EQ(keyed->Color().GetPixel(7, 11), clBlack);
}

TEST(IconReader, TruncatedBytesRaiseTheProgramError) {
  TMemoryStream out;
  WriteIconStream(out, *MakeIcon(16, 2), 2);
  const std::vector<uint8_t> bytes = out.Data();
  // The cuts fall before the first byte, inside the header, one byte short of the full directory,
  // inside the bitmap header, right after it, and 100 bytes into the 768 bytes of colour rows.
  for (size_t cut : {size_t(0), size_t(5), size_t(21), size_t(30), size_t(62), size_t(22 + 40 + 100)}) {
    TBytesReadStream s(bytes.data(), cut);
    TIconGraphic back;
    EXPECT_THROW(back.LoadFromStream(s), EInvalidGraphic) << cut;
  }
}

}  // namespace
