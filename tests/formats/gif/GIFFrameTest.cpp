// GIF frames and bitmaps: frames built from bitmaps, renderings and masks,
// frame copies, the picture's options and palette, first-frame loading.
#include <gtest/gtest.h>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/gif/GIFImage.h"
#include "platform/Streams.h"

namespace {

// The colours are dealt out in reading order and start over when they run out, across row ends
// too. For 3x2 pixels and five colours, pixel (2, 1) is number 5 and takes colour 0 again. The
// list must not be empty, since its size is the divisor.
TBitmap Colours24(int w, int h, std::initializer_list<TColor> colours) {
  TBitmap b(w, h, pf24bit);
  const std::vector<TColor> c(colours);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, c[size_t(y * w + x) % c.size()]);
  return b;
}

std::vector<uint8_t> SaveBytes(TGIFImage& gif) {
  TMemoryStream s;
  gif.SaveToStream(s);
  return s.Data();
}

void LoadBytes(TGIFImage& gif, const std::vector<uint8_t>& bytes) {
  TBytesReadStream s(bytes.data(), bytes.size());
  gif.LoadFromStream(s);
}

TEST(GIFPicture, FreshPictureAndOptions) {
  TGIFImage gif;
  EXPECT_TRUE(gif.GetEmpty());
  EXPECT_EQ(gif.GetWidth(), 0);
  EXPECT_EQ(gif.ReductionMethod, 6);
  EXPECT_EQ(gif.DitherMethod, 0);
  EXPECT_EQ(gif.QuantizeBits(), 8);
  EXPECT_EQ(gif.DisplayFlags, 0x060F);
  TMemoryStream s;
  // Caught by hand instead of with EXPECT_THROW because the message is compared as well.
  try {
    gif.SaveToStream(s);
    ADD_FAILURE() << "an empty picture was written";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported GIF version");
  }
  EXPECT_TRUE(gif.GetPalette().empty());
  // 2 and 9 lie just outside the accepted range; its ends, 3 and 8, are covered by the call below
  // and by the default above.
  for (int bad : {2, 9}) EXPECT_THROW(gif.SetQuantizeBits(bad), GIFException);
  gif.SetQuantizeBits(3);
  EXPECT_EQ(gif.QuantizeBits(), 3);
  // Display dithering only on palette displays, with the default flags.
  EXPECT_FALSE(gif.DoesDisplayDither());
  // This is a global, so it has to be put back to false here, or later tests in the same process
  // would run as on a palette display.
  GIFPaletteDisplay = true;
  EXPECT_TRUE(gif.DoesDisplayDither());
  GIFPaletteDisplay = false;
}

TEST(GIFPicture, AddWithDefaultsGivesTheColourCube) {
  TGIFImage gif;
  EXPECT_EQ(gif.Add(Colours24(7, 5, {RGB(10, 200, 30), RGB(250, 250, 250)})), 0);
  ASSERT_EQ(gif.Images().Count(), 1);
  TGIFSubImage* frame = gif.Images()[0];
  EXPECT_EQ(gif.Width(), 7);
  EXPECT_EQ(gif.Height(), 5);
  ASSERT_EQ(frame->ColorMap().Count(), 256);
  // Entry 36r + 6g + b holds the levels r, g and b from 0 to 5, each times 51. 215 = 36 x 5 + 6 x
  // 5 + 5 is therefore white, and entry 25 below has green 4 x 51 = 204 and blue 51.
  EXPECT_EQ(frame->ColorMap().ColorAt(215), RGB(255, 255, 255));
  EXPECT_EQ(frame->ColorMap().ColorAt(36 * 0 + 6 * 4 + 1), RGB(0, 204, 51));
  // The cube takes 6 x 6 x 6 = 216 entries; the table is filled up to 256 with black.
  for (int i = 216; i < 256; ++i) EXPECT_EQ(frame->ColorMap().ColorAt(i), clBlack);
}

TEST(GIFFrame, FromBitmaps) {
  // 4 bits: the 16 entries, values high nibble first.
  TBitmap four(5, 1, pf4bit);
  TPaletteEntries pal(16);
  for (int i = 0; i < 16; ++i) pal[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(2 * i), uint8_t(3 * i), 0};
  four.SetPalette(pal);
  // Five pixels take two and a half bytes: 0x1F gives 1 and 15, 0x23 gives 2 and 3, 0x40 gives 4,
  // and its low nibble lies past the width.
  four.ScanLine(0)[0] = 0x1F, four.ScanLine(0)[1] = 0x23, four.ScanLine(0)[2] = 0x40;
  TGIFImage gif;
  gif.Add(four);
  TGIFSubImage* f = gif.Images()[0];
  EXPECT_EQ(f->ColorMap().Count(), 16);
  EXPECT_EQ(std::vector<uint8_t>(f->Data(), f->Data() + 5), (std::vector<uint8_t>{1, 15, 2, 3, 4}));

  // 24 bits with the colours kept: the table in order of first occurrence.
  TGIFImage exact;
  exact.ReductionMethod = 0;
  // Four colours are listed but RGB(9, 9, 9) comes twice, so three entries are expected. Pixel (3,
  // 1) is number 7, which takes the last colour listed and so entry 2.
  exact.Add(Colours24(4, 2, {RGB(9, 9, 9), RGB(1, 2, 3), RGB(9, 9, 9), RGB(200, 0, 0)}));
  TGIFSubImage* e = exact.Images()[0];
  ASSERT_EQ(e->ColorMap().Count(), 3);
  EXPECT_EQ(e->ColorMap().ColorAt(0), RGB(9, 9, 9));
  EXPECT_EQ(e->ColorMap().ColorAt(1), RGB(1, 2, 3));
  EXPECT_EQ(e->ColorMap().ColorAt(2), RGB(200, 0, 0));
  EXPECT_EQ(e->PixelAt(3, 1), 2);
  // More than 256 colours cannot be kept.
  TBitmap many(300, 1, pf24bit);
  // Red runs through 0 to 255 and green steps up at x = 256, which makes all 300 colours distinct.
  for (int x = 0; x < 300; ++x) many.SetPixel(x, 0, RGB(x % 256, x / 256, 7));
  TGIFImage overflow;
  overflow.ReductionMethod = 0;
  EXPECT_THROW(overflow.Add(many), GIFException);
}

TEST(GIFFrame, TransparentBitmaps) {
  // The key's pixels take an appended black entry, marked by a control extension.
  TBitmap keyed = Colours24(3, 2, {RGB(1, 1, 1), RGB(50, 60, 70), RGB(1, 1, 1), RGB(1, 1, 1), RGB(9, 8, 7)});
  keyed.SetTransparentColor(RGB(50, 60, 70));
  keyed.SetTransparent(true);
  // Copied before the import, to show that Add leaves the caller's bitmap in its own pixel format.
  const TBitmap unchanged = keyed;
  TGIFImage gif;
  gif.ReductionMethod = 0;
  gif.Add(keyed);
  EXPECT_EQ(keyed.PixelFormat(), unchanged.PixelFormat());
  TGIFSubImage* f = gif.Images()[0];
  ASSERT_NE(f->ControlExtension, nullptr);
  EXPECT_TRUE(f->Transparent);
  const int index = f->ControlExtension->TransparentIndex;
  EXPECT_EQ(index, f->ColorMap().Count() - 1);
  EXPECT_EQ(f->ColorMap().ColorAt(index), clBlack);
  EXPECT_EQ(f->PixelAt(1, 0), index);
  EXPECT_EQ(f->ColorMap().ColorAt(f->PixelAt(0, 0)), RGB(1, 1, 1));

  // No pixel of the key: no extension and the table of an opaque import.
  TBitmap absent = Colours24(2, 2, {RGB(1, 1, 1), RGB(2, 2, 2)});
  TGIFImage opaque;
  opaque.ReductionMethod = 0;
  // Imported before the key is set on the same bitmap, so this is the opaque table the second
  // import is compared with.
  opaque.Add(absent);
  absent.SetTransparentColor(RGB(77, 77, 77));
  absent.SetTransparent(true);
  TGIFImage withKey;
  withKey.ReductionMethod = 0;
  withKey.Add(absent);
  EXPECT_EQ(withKey.Images()[0]->ControlExtension, nullptr);
  EXPECT_EQ(withKey.Images()[0]->ColorMap().Count(), opaque.Images()[0]->ColorMap().Count());

  // An 8-bit bitmap that uses all 256 entries has no room for transparency.
  TBitmap full(256, 1, pf8bit);
  TPaletteEntries pal(256);
  // Pixel i has value i, so every entry is in use and none can be given up for transparency.
  for (int i = 0; i < 256; ++i) pal[size_t(i)] = TRGBQuad{uint8_t(i), 0, 0, 0}, full.ScanLine(0)[i] = uint8_t(i);
  full.SetPalette(pal);
  // The key is a colour that does occur, at pixel 3, so a missing extension can only come from the
  // full table and not from an absent key.
  full.SetTransparentColor(full.GetPixel(3, 0));
  full.SetTransparent(true);
  TGIFImage crowded;
  crowded.Add(full);
  EXPECT_EQ(crowded.Images()[0]->ControlExtension, nullptr);
  EXPECT_EQ(crowded.Images()[0]->ColorMap().Count(), 256);

  // In animation mode the transparent entry is 255.
  SetGIFAnimationMode(true);
  TGIFImage animated;
  animated.ReductionMethod = 0;
  animated.Add(keyed);
  // The mode is global and is switched off before the ASSERT below, which could leave the test
  // early and carry the mode into the next one.
  SetGIFAnimationMode(false);
  ASSERT_NE(animated.Images()[0]->ControlExtension, nullptr);
  EXPECT_EQ(animated.Images()[0]->ControlExtension->TransparentIndex, 255);
  EXPECT_EQ(animated.Images()[0]->PixelAt(1, 0), 255);
}

TEST(GIFFrame, RenderingAndMask) {
  TGIFImage gif;
  gif.SetWidth(40);
  gif.SetHeight(30);
  auto frame = std::make_unique<TGIFSubImage>(&gif);
  frame->SetFrameBounds(10, 10, 4, 3);
  for (TColor c : {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}) frame->ColorMap().AppendColor(c);
  // The indices run diagonally as (x + y) % 3. Index 2, the transparent one, is therefore at (2,
  // 0) and at (3, 2), where 5 % 3 = 2, while (0, 0) holds 0.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) frame->RowAt(y)[x] = uint8_t((x + y) % 3);
  auto control = std::make_unique<TGIFGraphicControlExtension>(frame.get());
  control->MarkTransparent(true);
  control->TransparentIndex = 2;
  frame->Extensions().Add(std::move(control));
  // The pointer is taken before the frame is moved into the picture, which owns it from then on; f
  // is valid only as long as gif is.
  TGIFSubImage* f = frame.get();
  gif.Add(std::move(frame));

  TBitmap b;
  f->AssignTo(b);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.Height(), 3);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  // The palette has the full 256 entries although the frame's table has three colours.
  ASSERT_EQ(b.Palette().size(), 256u);
  EXPECT_EQ(b.GetPixel(1, 0), RGB(4, 5, 6));
  EXPECT_EQ(b.ScanLine(2)[3], 2);
  ASSERT_TRUE(f->HasRenderingMask());
  const TBitmap* mask = f->RenderingMask();
  EXPECT_EQ(mask->GetPixel(2, 0), clWhite);
  EXPECT_EQ(mask->GetPixel(0, 0), clBlack);

  // No pixel at the transparent index: no mask.
  f->ControlExtension->TransparentIndex = 7;
  f->SetHasRendering(false);
  EXPECT_FALSE(f->HasRenderingMask());

  // A changed table makes the rendering again.
  f->ColorMap().SetColorAt(1, RGB(99, 98, 97));
  f->AssignTo(b);
  EXPECT_EQ(b.GetPixel(1, 0), RGB(99, 98, 97));

  // Display dithering: the cube; transparent pixels keep the fill index.
  f->ControlExtension->TransparentIndex = 2;
  GIFPaletteDisplay = true;
  gif.DisplayFlags = 0x0600;
  // The rendering is dropped so that the next AssignTo makes it under the display settings just
  // changed.
  f->SetHasRendering(false);
  f->AssignTo(b);
  GIFPaletteDisplay = false;
  EXPECT_EQ(b.GetPixel(0, 0), clBlack);  // (1, 2, 3) is nearest black
  // The transparent entry is RGB(7, 8, 9): 36 x 7 / 51 = 4.94 rounds to 5, 6 x 8 / 51 = 0.94
  // rounds to 1, and 9 div 51 is 0, so the fill index is 7.
  const int fill = 5 + 1 + 0 + 1;  // Round(36 x 7 / 51) + Round(6 x 8 / 51) + 9 div 51 + 1
  EXPECT_EQ(b.ScanLine(0)[2], fill);
  EXPECT_TRUE(f->RenderingMask() != nullptr);
}

TEST(GIFFrame, CopiesAndPictureAssignment) {
  TGIFImage source;
  source.ReductionMethod = 0;
  TBitmap keyed = Colours24(3, 2, {RGB(1, 1, 1), RGB(50, 60, 70)});
  keyed.SetTransparentColor(RGB(50, 60, 70));
  keyed.SetTransparent(true);
  source.Add(keyed);
  // This frame gets no bounds and no pixels; it only carries a comment that follows the last
  // image, and it still counts as an entry of Images().
  auto closing = std::make_unique<TGIFSubImage>(&source);
  auto comment = std::make_unique<TGIFCommentExtension>(closing.get());
  comment->Text = {"end"};
  closing->Extensions().Add(std::move(comment));
  source.Add(std::move(closing));

  TGIFImage copy;
  copy.Assign(source);
  ASSERT_EQ(copy.Images().Count(), 2);
  EXPECT_EQ(SaveBytes(copy), SaveBytes(source));
  TGIFSubImage* f = copy.Images()[0];
  ASSERT_NE(f->ControlExtension, nullptr);
  // The copy must have an extension of its own; a shared one would tie the copy to the source's
  // lifetime and edits.
  EXPECT_NE(f->ControlExtension, source.Images()[0]->ControlExtension);
  EXPECT_TRUE(f->Transparent);

  // The picture as a bitmap is its first frame's rendering; any picture can
  // become a frame through its bitmap.
  TBitmap first;
  copy.AssignTo(first);
  EXPECT_EQ(first.PixelFormat(), pf8bit);
  EXPECT_EQ(first.Width(), 3);
  TBitmapGraphic other;
  other.Bitmap() = Colours24(2, 2, {RGB(0, 0, 0), RGB(255, 255, 255)});
  TGIFImage fromGraphic;
  fromGraphic.ReductionMethod = 0;
  fromGraphic.Assign(static_cast<const TGraphic&>(other));
  EXPECT_EQ(fromGraphic.Images()[0]->ColorMap().Count(), 2);
}

// The header with its two-colour table takes 19 bytes and the first image 15, so that image ends
// at offset 34. Then come a comment (34 to 40), four stray bytes that start no block, a 1x1 image
// with its own table (45 to 65) and the trailer at 66. The first image's codes are clear, 0 and
// end: one pixel for a 2x2 frame.
std::vector<uint8_t> TwoFramesAndJunk() {
  std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00};
  const uint8_t local[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x80, 1, 2, 3, 4, 5, 6, 0x02, 0x02, 0x44, 0x01, 0x00};
  const uint8_t comment[] = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
  v.insert(v.end(), std::begin(frame), std::end(frame));
  v.insert(v.end(), std::begin(comment), std::end(comment));
  v.insert(v.end(), {'j', 'u', 'n', 'k'});
  v.insert(v.end(), std::begin(local), std::end(local));
  v.push_back(0x3B);
  return v;
}

TEST(GIFFirstFrame, OnlyTheFirstImageIsDecodedAndImagesAreCounted) {
  TGIFImage first;
  first.FirstFrameOnly = true;
  LoadBytes(first, TwoFramesAndJunk());
  EXPECT_EQ(first.Images().Count(), 1);
  // Both images are counted though one is kept, so the loader has to get past the comment and the
  // stray bytes. The width of 2 below tells the first image from the second, which is 1 wide.
  EXPECT_EQ(first.ImageCount(), 2);
  EXPECT_EQ(first.Images()[0]->Width(), 2);

  // A file of extensions only has no first frame.
  const std::vector<uint8_t> none = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x21, 0xFE, 1, 'x', 0, 0x3B};
  TGIFImage empty;
  empty.FirstFrameOnly = true;
  EXPECT_THROW(LoadBytes(empty, none), GIFException);
  TGIFImage extensionsOnly;
  LoadBytes(extensionsOnly, none);
  EXPECT_EQ(extensionsOnly.ImageCount(), 0);
  // Without FirstFrameOnly the same bytes load: the comment sits in a frame that ImageCount leaves
  // out.
  EXPECT_EQ(extensionsOnly.Images().Count(), 1);

  // Cut anywhere after the first image: still one frame, never a crash.
  const std::vector<uint8_t> all = TwoFramesAndJunk();
  // 34 is the first length that holds the whole first image; the cuts then fall inside the
  // comment, the stray bytes, the second image and just before the trailer.
  for (size_t n = 34; n < all.size(); ++n) {
    TGIFImage cut;
    cut.FirstFrameOnly = true;
    LoadBytes(cut, std::vector<uint8_t>(all.begin(), all.begin() + std::ptrdiff_t(n)));
    EXPECT_EQ(cut.Images().Count(), 1);
  }
}

}  // namespace

namespace {

TEST(GIFPicture, ProgressReports) {
  TGIFImage gif;
  std::vector<std::string> seen;
  gif.OnProgress = [&](int stage, int percent, const std::string& text) {
    // Stage 1, the reports between start (0) and end (2), is left out, so the test does not depend
    // on how many of them come.
    if (stage != 1) seen.push_back(text + " " + std::to_string(stage) + " " + std::to_string(percent));
  };
  gif.Add(Colours24(3, 40, {RGB(1, 1, 1), RGB(2, 2, 2)}));
  const std::vector<uint8_t> bytes = SaveBytes(gif);
  LoadBytes(gif, bytes);
  EXPECT_EQ(seen, (std::vector<std::string>{"Converting... 0 0", "Converting... 2 100", "Saving... 0 0",
                                            "Saving... 2 100", "Loading... 0 0", "Loading... 2 100"}));
  seen.clear();
  const std::vector<uint8_t> broken = {'G', 'I', 'X'};
  EXPECT_THROW(LoadBytes(gif, broken), GIFException);
  // A load that fails still reports its end, so each start has its match, but with 0 percent
  // instead of 100.
  EXPECT_EQ(seen, (std::vector<std::string>{"Loading... 0 0", "Loading... 2 0"}));
}

}  // namespace
