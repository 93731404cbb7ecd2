// Conversions between the formats' pictures and the working form.
#include "formats/hub/BmpConvert.h"

#include <gtest/gtest.h>

#include "formats/gif/GIFImage.h"
#include "formats/png/PngObject.h"
#include "raster/pixels/AlphaSplit.h"

namespace {

// The bitmap is 24-bit because several conversions below accept or refuse their input by pixel
// format, for example PrepareGifBitmapWithMask.
TBitmap Filled(int w, int h, TColor c) {
  TBitmap b(w, h, pf24bit);
  b.FillColor(c);
  return b;
}

// A one-frame GIF on the global table: pixels 0 1 2 2, transparent index 2.
std::unique_ptr<TGIFImage> TransparentGif(std::vector<TColor> table, int index) {
  // The index may lie past the table on purpose: with two colours and index 5 the row becomes 0 1
  // 5 5, and the last two pixels have no table entry.
  auto gif = std::make_unique<TGIFImage>();
  for (TColor c : table) gif->GlobalColorMap().AppendColor(c);
  auto frame = std::make_unique<TGIFSubImage>(gif.get());
  // The bounds are set first, since the row must be four bytes wide before the copy writes to it.
  frame->SetFrameBounds(0, 0, 4, 1);
  const uint8_t pixels[] = {0, 1, uint8_t(index), uint8_t(index)};
  std::copy(pixels, pixels + 4, frame->RowAt(0));
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
  control->MarkTransparent(true);
  control->TransparentIndex = uint8_t(index);
  // The flag and the index are set before this move, after which the local pointer is empty and
  // the frame owns the extension.
  frame->Extensions().Add(std::move(control));
  gif->Add(std::move(frame));
  return gif;
}

// The key must be a colour that no visible pixel shows. In {red, blue, red} with index 2, pixel 0
// is red as well, so keeping red as the key would hide it and DefaultKeyColor is expected instead.
// When entry 0 already holds DefaultKeyColor, the green channel drops by 3, from 0xED to 0xEA.
TEST(BmpConvert, GifFrameKeyColours) {
  const TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  struct {
    const char* What;
    std::vector<TColor> Table;
    int Index;
    TColor Key;
  } cases[] = {
      {"unique transparent colour", {red, blue, RGB(1, 2, 3)}, 2, RGB(1, 2, 3)},
      {"shared with a visible entry", {red, blue, red}, 2, DefaultKeyColor},
      {"shared, and the default key taken", {DefaultKeyColor, blue, blue}, 2, RGB(0xCE, 0xEA, 0xDC)},
      {"index outside the table", {red, blue}, 5, DefaultKeyColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto gif = TransparentGif(c.Table, c.Index);
    TBitmap b;
    GifFrameToBitmap(*gif, b, 7, true);  // out of range: frame 0
    EXPECT_TRUE(b.Transparent());
    // The mask compares the three colour bytes and ignores whatever the top byte holds.
    EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, c.Key);
    EXPECT_EQ(b.GetPixel(2, 0), c.Key);
    EXPECT_EQ(b.GetPixel(0, 0), c.Table[0]);
    EXPECT_NE(b.GetPixel(0, 0), c.Key);
    EXPECT_NE(b.GetPixel(1, 0), c.Key);
    // The picture's own table takes the key where the index has an entry.
    if (c.Index < int(c.Table.size())) {
      // The conversion writes to the source picture too, so a caller that passes its GIF must
      // expect a changed table entry. With index 5 in a table of two there is no entry to check.
      EXPECT_EQ(gif->GlobalColorMap().ColorAt(c.Index), c.Key);
    }
  }
  // Without the unique key the entry's colour is the key, shared or not.
  auto shared = TransparentGif({red, blue, red}, 2);
  TBitmap b;
  // Entry 0 is red too, so the visible pixel 0 shares the key here; that is the price of passing
  // false.
  GifFrameToBitmap(*shared, b, 0, false);
  EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, red);
  // An opaque frame is not transparent.
  TGIFImage opaque;
  opaque.ReductionMethod = 0;
  opaque.Add(Filled(2, 2, red));
  // The bitmap still carries the transparency of the call before, so this also shows that an
  // opaque frame clears the flag.
  GifFrameToBitmap(opaque, b, 0, true);
  EXPECT_FALSE(b.Transparent());
}

// The first frame on the logical screen, as the hub opens a GIF.
TEST(BmpConvert, GifFirstFrameOnScreen) {
  // Puts the 4 by 1 frame at column left of row 1 on a square screen. Row 0 is therefore uncovered
  // screen, and with left 3 the frame's pixels 0 and 1 land on columns 3 and 4.
  auto onScreen = [](int screen, int left, bool transparent, int background) {
    auto gif = TransparentGif({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}, 2);
    TGIFSubImage* f = gif->Images()[0];
    // The extension stays on the frame with its index 2; only the mark goes, so pixels 2 and 3
    // count as ordinary colours.
    if (!transparent) f->ControlExtension->MarkTransparent(false);
    // The size stays 4 by 1 and only the position changes, so the pixels set earlier survive, as
    // the colours expected at columns 3 and 4 show.
    f->SetFrameBounds(left, 1, 4, 1);
    gif->SetWidth(screen);
    gif->SetHeight(screen);
    gif->Header().BackgroundColorIndex = uint8_t(background);
    TBitmap b;
    GifFirstFrameOnScreen(*gif, b);
    return b;
  };
  // Opaque: the uncovered screen takes the background colour of the global table.
  TBitmap opaque = onScreen(8, 3, false, 1);
  EXPECT_EQ(opaque.Width(), 8);
  EXPECT_FALSE(opaque.Transparent());
  // Row 0 lies outside the frame: background index 1 gives the second colour of the table.
  EXPECT_EQ(opaque.GetPixel(0, 0), RGB(2, 2, 2));
  EXPECT_EQ(opaque.GetPixel(3, 1), RGB(1, 1, 1));
  // Background index outside the table: transparent.
  TBitmap none = onScreen(8, 3, false, 9);
  // Index 9 names nothing in a table of three, so there is no colour to fill with, and the
  // uncovered part becomes transparent although the frame is opaque.
  EXPECT_TRUE(none.Transparent());
  EXPECT_EQ(none.GetPixel(0, 0), none.TransparentColor() & 0xFFFFFF);
  EXPECT_EQ(none.GetPixel(4, 1), RGB(2, 2, 2));
  // Transparent frame: the uncovered screen is transparent too.
  TBitmap keyed = onScreen(8, 3, true, 1);
  EXPECT_EQ(keyed.PixelFormat(), pf8bit);
  // The fill is the frame's transparent entry, RGB(3, 3, 3), and not the background entry 1, which
  // would give RGB(2, 2, 2).
  EXPECT_EQ(keyed.GetPixel(0, 0), RGB(3, 3, 3));
  EXPECT_EQ(keyed.TransparentColor() & 0xFFFFFF, RGB(3, 3, 3));
  EXPECT_EQ(keyed.GetPixel(3, 1), RGB(1, 1, 1));
  // A screen far larger than its data: the frame alone.
  TBitmap alone = onScreen(4000, 0, false, 1);
  // A 4000 by 4000 screen would need 16 million pixels for a frame of four, so the result takes
  // the frame's size, 4 by 1.
  EXPECT_EQ(alone.Width(), 4);
  EXPECT_EQ(alone.Height(), 1);
}

TEST(BmpConvert, SetGifTransparentColor) {
  auto gif = TransparentGif({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)}, 1);
  // The picture has one frame, so frame 9 is out of range, yet the transparent entry 1 is still
  // recoloured.
  SetGifTransparentColor(*gif, 9, RGB(7, 7, 7));
  EXPECT_EQ(gif->GlobalColorMap().ColorAt(1), RGB(7, 7, 7));
  TGIFImage opaque;
  opaque.Add(Filled(2, 2, clWhite));
  const int before = opaque.Images()[0]->ColorMap().Count();
  // An opaque frame has no transparent index to recolour, and the call must not append an entry
  // for the new colour either.
  SetGifTransparentColor(opaque, 0, RGB(7, 7, 7));
  EXPECT_EQ(opaque.Images()[0]->ColorMap().Count(), before);
}

TEST(BmpConvert, PrepareGifBitmapWithMaskNudgesTheKey) {
  // Pixel 0 has exactly the key colour but a black mask, so it must stay visible. Left as it is,
  // it would vanish once the key is set; moving its green from 0xED to 0xEA avoids that.
  TBitmap colour = Filled(3, 1, DefaultKeyColor);
  colour.SetPixel(2, 0, RGB(10, 100, 20));
  TBitmap mask = Filled(3, 1, clBlack);
  // The values 129 and 128 sit on the two sides of the threshold: a mask pixel is transparent only
  // above 128.
  mask.SetPixel(1, 0, RGB(129, 129, 129));
  mask.SetPixel(2, 0, RGB(128, 128, 128));
  TBitmap target;
  PrepareGifBitmapWithMask(colour, mask, target, 0, false);
  EXPECT_TRUE(target.Transparent());
  EXPECT_EQ(target.TransparentColor() & 0xFFFFFF, DefaultKeyColor);
  EXPECT_EQ(target.GetPixel(0, 0), RGB(0xCE, 0xED - 3, 0xDC));  // nudged, still visible
  EXPECT_EQ(target.GetPixel(1, 0), DefaultKeyColor);          // mask 129: transparent
  EXPECT_EQ(target.GetPixel(2, 0), RGB(10, 100, 20));         // mask 128: visible
  // Not both 24-bit, or of other sizes: nothing.
  TBitmap untouched;
  // A mask of 2 by 1 does not fit a picture of 3 by 1, so the target must stay empty.
  PrepareGifBitmapWithMask(colour, Filled(2, 1, clBlack), untouched, 0, false);
  EXPECT_TRUE(untouched.Empty());
}

TEST(BmpConvert, TransparentBitmapsBecomeTransparentFrames) {
  // 32 bits: alpha of 128 or less is transparent, the key is DefaultKeyColor.
  TBitmap rgba(4, 1, pf32bit);
  const uint8_t alpha[] = {0, 128, 129, 255};
  for (int x = 0; x < 4; ++x) {
    rgba.SetPixel(x, 0, RGB(40 * x, 50, 60));
    // The alpha is the fourth byte of each pixel. It is written after SetPixel so that this value
    // is the one that stands.
    rgba.ScanLine(0)[4 * x + 3] = alpha[x];
  }
  TBitmap prepared;
  PrepareTransparentGifBitmap(rgba, prepared, false, 0);
  EXPECT_EQ(prepared.PixelFormat(), pf24bit);
  EXPECT_EQ(prepared.TransparentColor() & 0xFFFFFF, DefaultKeyColor);
  EXPECT_EQ(prepared.GetPixel(0, 0), DefaultKeyColor);
  EXPECT_EQ(prepared.GetPixel(1, 0), DefaultKeyColor);
  // Alpha 129 is just above the limit, so pixel 2 keeps its own colour, 40 * 2 = 80 in red.
  EXPECT_EQ(prepared.GetPixel(2, 0), RGB(80, 50, 60));

  TGIFImage gif;
  BitmapToGifWithTransparency(rgba, gif, false, 0);
  ASSERT_EQ(gif.Images().Count(), 1);
  TGIFSubImage* f = gif.Images()[0];
  ASSERT_TRUE(f->Transparent);
  EXPECT_EQ(gif.ReductionMethod, 0);
  // The key must come through the conversion to a colour table exactly; a neighbouring shade in
  // the transparent entry would fail here.
  EXPECT_EQ(f->ColorMap().ColorAt(f->ControlExtension->TransparentIndex), DefaultKeyColor);
  EXPECT_EQ(f->PixelAt(1, 0), f->ControlExtension->TransparentIndex);

  // A plain opaque 24-bit bitmap gives nothing.
  TGIFImage none;
  // With neither alpha nor a key colour there is no transparency to carry over, so no frame is
  // added, not even an opaque one.
  BitmapToGifWithTransparency(Filled(2, 2, clWhite), none, false, 0);
  EXPECT_TRUE(none.Empty());
}

TEST(BmpConvert, ReducePixelFormat) {
  // A 4-bit bitmap asked for 200 colours is only widened.
  TBitmap four(3, 1, pf4bit);
  // The high half of a byte is the left pixel: 0x5A holds indices 5 and 10, and 0xC0 holds 12
  // followed by an unused half.
  four.ScanLine(0)[0] = 0x5A, four.ScanLine(0)[1] = 0xC0;
  // The reduction works in place, so a copy is needed to compare the colours afterwards.
  const TBitmap fourBefore = four;
  ReducePixelFormat(four, 200, true, true);
  EXPECT_EQ(four.PixelFormat(), pf8bit);
  EXPECT_EQ(four.ScanLine(0)[0], 5);
  EXPECT_EQ(four.ScanLine(0)[1], 10);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(four.GetPixel(x, 0), fourBefore.GetPixel(x, 0));

  // Two colours: monochrome.
  TBitmap two = Filled(4, 2, RGB(10, 10, 10));
  two.SetPixel(1, 1, RGB(240, 240, 240));
  // The two greys do not survive as they are: 10 becomes black and 240 becomes white.
  ReducePixelFormat(two, 2, false, false);
  EXPECT_EQ(two.PixelFormat(), pf1bit);
  EXPECT_EQ(two.GetPixel(1, 1), clWhite);
  EXPECT_EQ(two.GetPixel(0, 0), clBlack);

  // Sixteen colours through the quantizer: 4 bits, the key colour kept.
  TBitmap many(32, 8, pf24bit);
  // All 256 pixels differ, with red in steps of 8 up to 248 and green in steps of 30 up to 210, so
  // a real reduction to 16 colours is needed.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) many.SetPixel(x, y, RGB(x * 8, y * 30, 128));
  // This is the colour of pixel (1, 1), one of 256. It has to keep its exact value through the
  // reduction, or the bitmap would lose its transparent pixel.
  many.SetTransparentColor(RGB(8, 30, 128));
  many.SetTransparent(true);
  ReducePixelFormat(many, 16, true, false);
  EXPECT_EQ(many.PixelFormat(), pf4bit);
  EXPECT_EQ(many.Palette().size(), 16u);
  EXPECT_TRUE(many.Transparent());
  EXPECT_EQ(many.TransparentColor() & 0xFFFFFF, RGB(8, 30, 128));

  // Nothing for a count outside 1..256 or an empty bitmap.
  TBitmap same = Filled(2, 2, clWhite);
  // Both calls must return without touching the bitmap: 0 and 257 are the first values outside the
  // range at either end.
  ReducePixelFormat(same, 0, true, true);
  ReducePixelFormat(same, 257, true, true);
  EXPECT_EQ(same.PixelFormat(), pf24bit);
}

TEST(BmpConvert, Pack8BitTo4Bit) {
  TBitmap eight(5, 1, pf8bit);
  // Indices 1 to 5 pack two to a byte, left pixel in the high half: 0x12, 0x34, then 0x50, where
  // the odd fifth pixel leaves the low half zero.
  for (int x = 0; x < 5; ++x) eight.ScanLine(0)[x] = uint8_t(x + 1);
  eight.SetTransparentColor(eight.GetPixel(2, 0));
  eight.SetTransparent(true);
  Pack8BitTo4Bit(eight);
  EXPECT_EQ(eight.PixelFormat(), pf4bit);
  EXPECT_EQ(eight.Palette().size(), 16u);
  EXPECT_EQ(eight.ScanLine(0)[0], 0x12);
  EXPECT_EQ(eight.ScanLine(0)[1], 0x34);
  EXPECT_EQ(eight.ScanLine(0)[2], 0x50);
  EXPECT_TRUE(eight.Transparent());
  TBitmap other = Filled(2, 2, clWhite);
  // Anything but an 8-bit bitmap is left in its own format.
  Pack8BitTo4Bit(other);
  EXPECT_EQ(other.PixelFormat(), pf24bit);
}

TEST(BmpConvert, FlattenTransparency) {
  TBitmap keyed = Filled(2, 1, RGB(1, 2, 3));
  keyed.SetPixel(1, 0, RGB(9, 9, 9));
  keyed.SetTransparentColor(RGB(9, 9, 9));
  keyed.SetTransparent(true);
  // The function changes the bitmap in place and returns the kind of transparency it found. Pixel
  // 1 matches the key and turns white, and the flag is cleared, since nothing transparent remains.
  EXPECT_EQ(FlattenTransparency(keyed, clWhite), TransparencyKeyColor);
  EXPECT_FALSE(keyed.Transparent());
  EXPECT_EQ(keyed.GetPixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(keyed.GetPixel(1, 0), clWhite);

  // Alpha 0 everywhere: unused bytes, as in a 32-bit BMP.
  TBitmap zero(2, 1, pf32bit);
  zero.SetPixel(0, 0, RGB(50, 60, 70));
  // Bytes 3 and 7 are the alphas of both pixels. Read literally they would turn the whole picture
  // white, so all zeros count as no alpha and the colours stay.
  zero.ScanLine(0)[3] = zero.ScanLine(0)[7] = 0;
  EXPECT_EQ(FlattenTransparency(zero, clWhite), TransparencyNone);
  EXPECT_EQ(zero.GetPixel(0, 0), RGB(50, 60, 70));

  TBitmap plain(2, 2, pf8bit);
  // Without any transparency the bitmap is still converted, so the caller gets 24 bits either way.
  EXPECT_EQ(FlattenTransparency(plain, clWhite), TransparencyNone);
  EXPECT_EQ(plain.PixelFormat(), pf24bit);
}

TEST(BmpConvert, PngAlphaAnd32To24) {
  TBitmap colour = Filled(2, 1, RGB(10, 20, 30));
  TBitmap mask = Filled(2, 1, clBlack);
  mask.SetPixel(1, 0, clWhite);
  TPNGObject png;
  // The mask works the opposite way to alpha: black gives 255 and white gives 0. The hidden pixel
  // also loses its colour and becomes white.
  BitmapToPngAlpha(colour, mask, png, true);
  // In the PNG standard, colour type 6 is true colour with an alpha channel.
  EXPECT_EQ(png.HeaderChunk().ColorType, 6);
  EXPECT_EQ(png.AlphaRow(0)[0], 255);
  EXPECT_EQ(png.AlphaRow(0)[1], 0);
  EXPECT_EQ(png.GetPixelColor(1, 0), clWhite);
  EXPECT_EQ(png.GetPixelColor(0, 0), RGB(10, 20, 30));

  TBitmap rgba(2, 1, pf32bit);
  rgba.SetPixel(1, 0, RGB(4, 5, 6));
  // Byte 7 is the alpha of pixel 1, 4 * 1 + 3. An odd value such as 77 shows that it is copied and
  // not cut to 0 or 255.
  rgba.ScanLine(0)[7] = 77;
  TPNGObject fromRgba;
  Png32ToPngObject(rgba, fromRgba);
  EXPECT_EQ(fromRgba.AlphaRow(0)[1], 77);
  EXPECT_EQ(fromRgba.GetPixelColor(1, 0), RGB(4, 5, 6));
  TBitmap flat;
  Bitmap32To24(rgba, flat);
  EXPECT_EQ(flat.PixelFormat(), pf24bit);
  EXPECT_EQ(flat.GetPixel(1, 0), RGB(4, 5, 6));
  TBitmap kept = Filled(1, 1, clWhite);
  // The source is not 32-bit, so the target keeps its own 1 by 1 picture.
  Bitmap32To24(Filled(3, 3, clBlack), kept);
  EXPECT_EQ(kept.Width(), 1);
}

// A minimal graphic that hands out its picture only through AssignTo, with a key, RGB(200, 0, 0),
// that differs from DefaultKeyColor.
class TKeyedPicture : public TGraphic {
 public:
  void LoadFromStream(TStream&) override {}
  int GetWidth() const override { return 2; }
  int GetHeight() const override { return 1; }
  void AssignTo(TBitmap& dest) const override {
    dest = Filled(2, 1, RGB(5, 5, 5));
    dest.SetPixel(1, 0, RGB(200, 0, 0));
    dest.SetTransparentColor(RGB(200, 0, 0));
    dest.SetTransparent(true);
  }
};

TEST(BmpConvert, GraphicToBitmap24) {
  TKeyedPicture picture;
  // The target starts with another size and format, so the checks show that both are replaced.
  TBitmap target(9, 9, pf8bit);
  GraphicToBitmap24(picture, target);
  EXPECT_EQ(target.PixelFormat(), pf24bit);
  EXPECT_EQ(target.Width(), 2);
  EXPECT_TRUE(target.Transparent());
  // The picture's own key is not passed on: its transparent pixels are repainted in
  // DefaultKeyColor, which becomes the key, so callers have one key to deal with.
  EXPECT_EQ(target.TransparentColor() & 0xFFFFFF, DefaultKeyColor);
  EXPECT_EQ(target.GetPixel(1, 0), DefaultKeyColor);
  EXPECT_EQ(target.GetPixel(0, 0), RGB(5, 5, 5));
}

}  // namespace
