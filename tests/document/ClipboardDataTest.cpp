/*
 * Checks the clipboard companion, which keeps a mask, key colour and resolution beside the picture
 * on the system clipboard. A copy puts the picture on the clipboard and the rest in the companion.
 * PasteWithMask then compares the clipboard picture with the remembered size and a few probe
 * pixels, returns the kept mask on a match and forgets everything otherwise. ClipboardData() is
 * one shared object whose state outlives a test, whereas the in-memory clipboard and the window
 * are rebuilt, so a test has to set or reset what it relies on. Mask greys run from 0, opaque, to
 * 255, transparent.
 */
#include "document/ClipboardData.h"

#include <gtest/gtest.h>

#include "ClipboardFixtures.h"
#include "document/Calque.h"
#include "raster/pixels/Paste24.h"

using namespace clip_test;

namespace {

TBitmap Clipped(const TMemoryClipboard& C) { return C.Picture ? *C.Picture : TBitmap(); }

// Mask with an opaque left half and a transparent right half, 128 in the middle column.
TBitmap HalfMask(int W, int H) {
  TBitmap M(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // For W = 60, columns 0 to 29 are 0, column 30 is 128 and columns 31 to 59 are 255. The
      // single grey column lets a test tell a mask that was carried over exactly from one reduced
      // to black and white.
      const int v = x < W / 2 ? 0 : x == W / 2 ? 128 : 255;
      M.SetPixel(x, y, RGB(v, v, v));
    }
  return M;
}

}  // namespace

TEST(ClipboardData, OwnCopyPastesBackWithItsMaskAndForeignOneWithout) {
  TMemoryClipboard Clip;
  TClipWindow W;
  const TBitmap LayerMask = RampMask(60, 40);
  W.Layer().Mask = LayerMask;
  ClipboardData().CopyLayer(W.Ctx);
  ASSERT_TRUE(Clip.Picture);
  EXPECT_TRUE(SamePixels(*Clip.Picture, W.Layer().Image));
  EXPECT_EQ(ClipboardData().Resolution, 150);

  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  EXPECT_TRUE(SamePixels(P, W.Layer().Image));
  EXPECT_TRUE(SamePixels(M, LayerMask));
  EXPECT_FALSE(P.Transparent());

  // Another program copies a picture of its own: no mask, and the companion forgets.
  Clip.Picture = Solid(60, 40, RGB(1, 2, 3));
  // A 3 x 3 mask differs in size from the 60 x 40 picture, so its width shows whether the paste
  // wrote to it. The foreign picture has the size of the earlier copy, which leaves only its
  // colours to give it away.
  TBitmap P2, M2 = Solid(3, 3, clWhite);
  ClipboardData().PasteWithMask(P2, M2);
  EXPECT_TRUE(SamePixels(P2, Solid(60, 40, RGB(1, 2, 3))));
  EXPECT_EQ(M2.Width(), 3) << "the mask argument is left alone";
  // Width 0 is the companion's "nothing remembered" state; the mask, resolution and key colour
  // have to go with it, or a later paste could pick up leftovers.
  EXPECT_EQ(ClipboardData().Width, 0);
  EXPECT_TRUE(ClipboardData().Mask.Empty());
  EXPECT_EQ(ClipboardData().Resolution, 0);
  EXPECT_EQ(ClipboardData().TransparentColor, clNone);
}

// The match looks at the size and at single probe pixels, and allows a small difference per
// channel. With a copied red of 100, a probe reading 112 still matches and 113 does not.
TEST(ClipboardData, FingerprintTolerance) {
  struct TCase {
    const char* Name;
    int X, Y;      // pixel changed on the clipboard
    int Delta;     // added to its red channel
    int Width;     // of the clipboard picture
    bool Matches;
  };
  // On the 40 x 30 copy the probes exercised are the corners (0, 0) and (39, 29) and the middle
  // (20, 15). A change of 100 at (5, 5) goes unnoticed because no probe lies there. The last row
  // has identical colours, so only the width of 41 can refuse it.
  const TCase Cases[] = {
      {"unchanged", 0, 0, 0, 40, true},
      {"first probe off by 12", 0, 0, 12, 40, true},
      {"first probe off by 13", 0, 0, 13, 40, false},
      {"last probe off by 13", 39, 29, 13, 40, false},
      {"middle probe off by 12", 20, 15, 12, 40, true},
      {"middle probe off by 13", 20, 15, 13, 40, false},
      {"a pixel between the probes", 5, 5, 100, 40, true},
      {"another width", 0, 0, 0, 41, false},
  };
  for (const TCase& C : Cases) {
    TMemoryClipboard Clip;
    TBitmap Copy = Solid(40, 30, RGB(100, 100, 100));
    TBitmap Mask = Solid(40, 30, RGB(7, 7, 7));
    ClipboardData().SetData(&Copy, &Mask, 96);
    TBitmap Pasted = Solid(C.Width, 30, RGB(100, 100, 100));
    Pasted.SetPixel(C.X, C.Y, RGB(100 + C.Delta, 100, 100));
    // Set directly, not through SetData, so the companion still holds the fingerprint of Copy, as
    // it would after another program replaced the picture.
    Clip.Picture = Pasted;
    TBitmap P, M;
    ClipboardData().PasteWithMask(P, M);
    // The paste fills M only when the fingerprint matches, so an empty M means refusal. A refusal
    // must also clear the companion, which the width check covers.
    EXPECT_EQ(!M.Empty(), C.Matches) << C.Name;
    EXPECT_EQ(ClipboardData().Width != 0, C.Matches) << C.Name;
    // After a match the companion still remembers this copy, while the clipboard it belongs to
    // ends with the loop body.
    ClipboardData().Reset();
  }
}

TEST(ClipboardData, TransparentCopyGivesItsKeyColourBack) {
  TMemoryClipboard Clip;
  TBitmap Copy = Solid(8, 6, RGB(20, 30, 40));
  Copy.SetPixel(2, 2, RGB(255, 0, 255));
  Copy.SetTransparentColor(RGB(255, 0, 255));
  Copy.SetTransparent(true);
  ClipboardData().SetData(&Copy, nullptr, 72);
  // Only the low 24 bits hold the colour, so the comparison masks off the top byte.
  EXPECT_EQ(ClipboardData().TransparentColor & 0xFFFFFF, RGB(255, 0, 255));
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  EXPECT_TRUE(P.Transparent());
  EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, RGB(255, 0, 255));
  // SetData was given no mask here, so this one is built on pasting: 255 where the key colour
  // stands and 0 elsewhere.
  ASSERT_EQ(M.Width(), 8);
  EXPECT_EQ(Grey(M, 2, 2), 255) << "the key colour folds into the mask";
  EXPECT_EQ(Grey(M, 3, 2), 0);
  ClipboardData().Reset();
}

// A null pointer and a bitmap without size both count as no picture: the system clipboard is
// emptied and the companion forgets, even when a mask is passed along.
TEST(ClipboardData, SetDataWithoutPictureClears) {
  TMemoryClipboard Clip;
  TBitmap Copy = Solid(4, 4, clRed);
  ClipboardData().SetData(&Copy, &Copy, 300);
  ClipboardData().SetData(nullptr, &Copy, 300);
  EXPECT_FALSE(Clip.Picture);
  EXPECT_EQ(ClipboardData().Width, 0);
  EXPECT_TRUE(ClipboardData().Mask.Empty());
  EXPECT_EQ(ClipboardData().Resolution, 0);
  const TBitmap Empty;
  ClipboardData().SetData(&Copy, nullptr, 300);
  ClipboardData().SetData(&Empty, nullptr, 300);
  EXPECT_FALSE(Clip.Picture);
  // One clear for the null picture and one for the empty one; the two real copies in between add
  // none.
  EXPECT_EQ(Clip.Clears, 2);
}

// WorkRect, cut to the layer, decides which part is copied. A mask is kept only when a
// non-rectangular selection or the layer's own mask makes some of it transparent, and where both
// apply a pixel has to be covered by both.
TEST(ClipboardData, CopyLayerMasks) {
  // Opaque, Clear and Half stand for the greys 0, 255 and 128. Layer compares with the layer's own
  // mask at the matching place instead of a fixed grey.
  enum TExpect { Opaque, Clear, Half, Layer };
  struct TProbe {
    int X, Y;  // in the copied picture
    TExpect E;
  };
  struct TCase {
    const char* Name;
    TRect Work;
    bool Select;
    TMyShape Shape;
    TRect SelRect;
    bool Inverted;
    bool WithLayerMask;
    TRect Expected;  // the copied part of the layer
    std::vector<TProbe> Probes;  // none: no mask kept
  };
  const TRect All(0, 0, 60, 40), Ellipse(10, 5, 50, 35);
  // Probes count from the corner of the copied part. In "cropped ellipse and layer mask" the copy
  // starts at (10, 5), so probe (20, 15) is layer pixel (30, 20): the centre of the ellipse and
  // the 128 column of the layer mask, hence Half.
  const TCase Cases[] = {
      {"whole layer", All, false, ssRect, {}, false, false, All, {}},
      {"whole layer keeps the layer mask", All, false, ssRect, {}, false, true, All,
       {{5, 5, Opaque}, {30, 5, Half}, {50, 5, Clear}}},
      {"rectangle selection is no shape", TRect(5, 5, 25, 15), true, ssRect, TRect(5, 5, 25, 15), false, false,
       TRect(5, 5, 25, 15), {}},
      {"ellipse over the whole layer", All, true, ssEllipse, TRect(0, 0, 60, 40), false, false, All,
       {{30, 20, Opaque}, {1, 1, Clear}, {58, 38, Clear}}},
      {"ellipse and layer mask", All, true, ssEllipse, TRect(0, 0, 60, 40), false, true, All,
       {{10, 20, Opaque}, {30, 20, Half}, {50, 20, Clear}, {1, 1, Clear}}},
      {"inverted ellipse", All, true, ssEllipse, Ellipse, true, false, All,
       {{30, 20, Clear}, {1, 1, Opaque}, {58, 38, Opaque}}},
      {"cropped ellipse", Ellipse, true, ssEllipse, Ellipse, false, false, Ellipse,
       {{20, 15, Opaque}, {0, 0, Clear}, {39, 29, Clear}}},
      {"cropped ellipse and layer mask", Ellipse, true, ssEllipse, Ellipse, false, true, Ellipse,
       {{5, 15, Opaque}, {20, 15, Half}, {35, 15, Clear}, {0, 0, Clear}}},
      {"cropped layer mask", TRect(20, 10, 40, 30), false, ssRect, {}, false, true, TRect(20, 10, 40, 30),
       {{0, 0, Layer}, {10, 0, Layer}, {19, 19, Layer}}},
      {"work rectangle clipped to the layer", TRect(50, 30, 90, 90), false, ssRect, {}, false, false,
       TRect(50, 30, 60, 40), {}},
  };
  for (const TCase& C : Cases) {
    TMemoryClipboard Clip;
    TClipWindow W;
    W.WorkRect = C.Work;
    if (C.WithLayerMask) W.Layer().Mask = HalfMask(60, 40);
    if (C.Select) W.Select(C.Shape, C.SelRect, C.Inverted);
    ClipboardData().CopyLayer(W.Ctx);
    ASSERT_TRUE(Clip.Picture) << C.Name;
    EXPECT_TRUE(SamePixels(*Clip.Picture, CroppedCopy(W.Layer().Image, C.Expected))) << C.Name;
    const TBitmap& M = ClipboardData().Mask;
    // The companion is not reset between cases, so a case without probes that follows one with a
    // mask also shows that a copy drops the previous mask.
    EXPECT_EQ(M.Empty(), C.Probes.empty()) << C.Name;
    if (!M.Empty()) {
      EXPECT_EQ(M.Width(), C.Expected.Width()) << C.Name;
      EXPECT_EQ(M.Height(), C.Expected.Height()) << C.Name;
    }
    for (const TProbe& P : C.Probes) {
      const int V = Grey(M, P.X, P.Y);
      switch (P.E) {
        case Opaque: EXPECT_EQ(V, 0) << C.Name << " at " << P.X << "," << P.Y; break;
        case Clear: EXPECT_EQ(V, 255) << C.Name << " at " << P.X << "," << P.Y; break;
        case Half: EXPECT_EQ(V, 128) << C.Name << " at " << P.X << "," << P.Y; break;
        case Layer:
          // Adding the corner of the copied part turns a probe into layer coordinates: (10, 0) in
          // the part starting at (20, 10) is layer pixel (30, 10), in the grey column.
          EXPECT_EQ(V, Grey(W.Layer().Mask, P.X + C.Expected.Left, P.Y + C.Expected.Top)) << C.Name;
          break;
      }
    }
  }
}

// The layer is 60 x 40, so a work rectangle starting at (70, 50) misses it entirely. Unlike
// SetData without a picture, such a copy leaves the companion's mask, size and resolution as they
// were.
TEST(ClipboardData, EmptyWorkRectangleEmptiesOnlyTheSystemClipboard) {
  TMemoryClipboard Clip;
  TClipWindow W;
  W.Layer().Mask = HalfMask(60, 40);
  ClipboardData().CopyLayer(W.Ctx);
  ASSERT_TRUE(Clip.Picture);
  W.WorkRect = TRect(70, 50, 90, 60);
  ClipboardData().CopyLayer(W.Ctx);
  EXPECT_FALSE(Clip.Picture);
  EXPECT_EQ(Clip.Clears, 1);
  EXPECT_EQ(ClipboardData().Width, 60);
  EXPECT_EQ(ClipboardData().Mask.Width(), 60);
  EXPECT_EQ(ClipboardData().Resolution, 150);
  // The merged copy follows the same rule.
  W.Select(ssRect, TRect(100, 100, 120, 120));
  ClipboardData().CopyMerged(W.Ctx);
  EXPECT_EQ(Clip.Clears, 2);
  EXPECT_EQ(ClipboardData().Width, 60);
}

TEST(ClipboardData, CopyMerged) {
  TMemoryClipboard Clip;
  TClipWindow W;
  // A red square over the gradient.
  W.Navigator.AddBitmapLayer(Solid(10, 10, clRed), nullptr, "#1", 100, TPoint(20, 10));
  W.Doc.FlattenToPicture(false);
  // Kept as a separate copy, so that flattening again during the merged copies cannot alter the
  // expected picture.
  const TBitmap Flat = W.Doc.Picture;
  // Guards the set-up: (25, 15) lies in the red square, which covers x 20 to 29 and y 10 to 19.
  // Without it a missing layer would go unseen in the comparisons below.
  ASSERT_EQ(Flat.GetPixel(25, 15), clRed);

  ClipboardData().CopyMerged(W.Ctx);
  ASSERT_TRUE(Clip.Picture);
  EXPECT_TRUE(SamePixels(*Clip.Picture, Flat));
  EXPECT_TRUE(ClipboardData().Mask.Empty());

  W.Select(ssRect, TRect(15, 5, 35, 25));
  ClipboardData().CopyMerged(W.Ctx);
  EXPECT_TRUE(SamePixels(*Clip.Picture, CroppedCopy(Flat, TRect(15, 5, 35, 25))));
  EXPECT_TRUE(ClipboardData().Mask.Empty());

  W.Select(ssEllipse, TRect(15, 5, 35, 25));
  ClipboardData().CopyMerged(W.Ctx);
  // The picture is still the full bounding rectangle, with the pixels outside the ellipse
  // included; the shape lives in the mask alone.
  EXPECT_TRUE(SamePixels(*Clip.Picture, CroppedCopy(Flat, TRect(15, 5, 35, 25))));
  ASSERT_EQ(ClipboardData().Mask.Width(), 20);
  EXPECT_EQ(Grey(ClipboardData().Mask, 10, 10), 0);
  EXPECT_EQ(Grey(ClipboardData().Mask, 0, 0), 255);

  // Inverted: the whole canvas, opaque outside the ellipse.
  W.Select(ssEllipse, TRect(15, 5, 35, 25), true);
  ClipboardData().CopyMerged(W.Ctx);
  EXPECT_TRUE(SamePixels(*Clip.Picture, Flat));
  ASSERT_EQ(ClipboardData().Mask.Width(), 60);
  // The mask now covers the whole canvas, so probes are canvas coordinates: (25, 15) is the centre
  // of the ellipse, which was (10, 10) in the cropped mask above.
  EXPECT_EQ(Grey(ClipboardData().Mask, 25, 15), 255);
  EXPECT_EQ(Grey(ClipboardData().Mask, 1, 1), 0);
}

TEST(ClipboardData, CopyMergedOverATransparentBackgroundKeepsTheCoverage) {
  TMemoryClipboard Clip;
  TClipWindow W;
  W.Layer().Mask = HalfMask(60, 40);
  W.Select(ssRect, TRect(20, 10, 40, 30));
  ClipboardData().CopyMerged(W.Ctx);
  ASSERT_TRUE(Clip.Picture);
  EXPECT_EQ(Clip.Picture->Width(), 20);
  const TBitmap& M = ClipboardData().Mask;
  ASSERT_EQ(M.Width(), 20);
  // Mask column 0 is canvas column 20, in the opaque half, and column 19 is canvas column 39, in
  // the transparent half. A rectangular selection gives no mask of its own, so this one comes from
  // the flattened layers.
  EXPECT_EQ(Grey(M, 0, 5), 0);
  EXPECT_EQ(Grey(M, 19, 5), 255);
  EXPECT_EQ(Clip.Picture->GetPixel(0, 5), W.Layer().Image.GetPixel(20, 15));

  // A hidden background is transparent as a whole.
  W.Layer().Mask.Clear();
  W.Layer().Visible = false;
  W.Select(ssEllipse, TRect(20, 10, 40, 30));
  ClipboardData().CopyMerged(W.Ctx);
  // The centre of the ellipse is selected but has nothing visible under it, so the selection must
  // not make it opaque.
  EXPECT_EQ(Grey(ClipboardData().Mask, 10, 10), 255);
  EXPECT_EQ(Grey(ClipboardData().Mask, 0, 0), 255);
}

// The left half is the image and the right half the mask. With 201 columns each half gets 201 / 2
// = 100: columns 0 to 99 and 100 to 199, and the odd last column is dropped.
TEST(ClipboardData, PasteImageAndMaskSplitsTheWidth) {
  TMemoryClipboard Clip;
  const TBitmap Both = Gradient(201, 7, 5);
  Clip.Picture = Both;
  TBitmap Image, Mask;
  ClipboardData().PasteImageAndMask(Image, Mask);
  EXPECT_TRUE(SamePixels(Image, CroppedCopy(Both, TRect(0, 0, 100, 7))));
  EXPECT_TRUE(SamePixels(Mask, CroppedCopy(Both, TRect(100, 0, 200, 7))));
}

// The clipboard picture itself becomes the mask, and the image is a plain area of the same size in
// the palette's foreground colour.
TEST(ClipboardData, PasteAsMaskTakesThePaletteColour) {
  TMemoryClipboard Clip;
  TFixedPalette Palette;
  const TBitmap Picture = Gradient(9, 4, 2);
  Clip.Picture = Picture;
  TBitmap Image, Mask;
  ClipboardData().PasteAsMask(Image, Mask);
  EXPECT_TRUE(SamePixels(Mask, Picture));
  EXPECT_TRUE(SamePixels(Image, Solid(9, 4, Palette.Foreground)));
}

TEST(ClipboardData, EmptyClipboardPastesNothing) {
  TMemoryClipboard Clip;
  TBitmap Copy = Solid(4, 4, clRed);
  ClipboardData().SetData(&Copy, &Copy, 96);
  // Empties the clipboard behind the companion's back, which still remembers the copy until the
  // paste finds nothing.
  Clip.Clear();
  // P starts with a size, so the check proves that the paste empties it instead of leaving the
  // caller's old picture.
  TBitmap P = Solid(2, 2, clBlue), M;
  ClipboardData().PasteWithMask(P, M);
  EXPECT_TRUE(P.Empty());
  EXPECT_TRUE(M.Empty());
  EXPECT_EQ(ClipboardData().Width, 0);
}

// Metafile sizes are in hundredths of a millimetre and are drawn at 96 pixels per inch: 2540 is
// one inch, so 96 pixels, and 1270 gives 48. The drawn rectangle is in percent, so 25 to 75 trims
// 96 x 48 down to 48 x 24.
TEST(ClipboardData, RasteriseMetafile) {
  struct TCase {
    const char* Name;
    TFakeMetafile Metafile;
    bool Trim;
    int W, H;
    TColor Corner;  // at (0, 0) of the result
    bool Transparent;
  };
  const TColor Red = RGB(200, 0, 0);
  // In the rounding case 2646 gives 100.006 and 26 gives 0.98, hence 100 x 1. A side of 2540000
  // would need 96000 pixels and yields an empty bitmap, as does a zero width. When nothing was
  // drawn, trimming would leave no pixels, so the full 10 x 10 is kept.
  const TCase Cases[] = {
      {"transparent, trimmed to the drawing", {2540, 1270, true, TRect(25, 25, 75, 75), Red}, true, 48, 24, Red, true},
      {"opaque, trimmed by the side colours", {2540, 1270, false, TRect(25, 25, 75, 75), Red}, true, 48, 24, Red, false},
      {"transparent, untrimmed", {2540, 1270, true, TRect(25, 25, 75, 75), Red}, false, 96, 48, NeutralKeyColor, true},
      {"size rounded from hundredths of a millimetre", {2646, 26, false, TRect(0, 0, 100, 100), Red}, false, 100, 1,
       Red, false},
      {"nothing drawn stays whole", {254, 254, true, TRect(0, 0, 0, 0), Red}, true, 10, 10, NeutralKeyColor, true},
      {"no size", {0, 1000, true, TRect(0, 0, 100, 100), Red}, true, 0, 0, clNone, false},
      {"too large", {2540000, 2540000, false, TRect(0, 0, 100, 100), Red}, true, 0, 0, clNone, false},
  };
  for (const TCase& C : Cases) {
    // Starts with a size and a colour, so that the refused metafiles have to empty the target
    // actively.
    TBitmap B = Solid(3, 3, clBlue);
    RasteriseMetafile(C.Metafile, B, C.Trim);
    EXPECT_EQ(B.Width(), C.W) << C.Name;
    EXPECT_EQ(B.Height(), C.H) << C.Name;
    EXPECT_EQ(B.PixelFormat(), pf24bit) << C.Name;
    EXPECT_EQ(B.Transparent(), C.Transparent) << C.Name;
    if (C.Transparent) EXPECT_EQ(B.TransparentColor() & 0xFFFFFF, NeutralKeyColor) << C.Name;
    if (!B.Empty()) EXPECT_EQ(B.GetPixel(0, 0), C.Corner) << C.Name;
  }
}

TEST(ClipboardData, TransparentMetafilePastesWithAMaskFromTheKeyColour) {
  TMemoryClipboard Clip;
  // An earlier copy of another size with a mask of its own.
  TBitmap Copy = Solid(5, 5, clRed), CopyMask = Solid(5, 5, RGB(9, 9, 9));
  ClipboardData().SetData(&Copy, &CopyMask, 96);
  TFakeMetafile Frame(2540, 2540, true, TRect(20, 20, 80, 80), RGB(0, 90, 0));
  // In pixels the hole runs from 38 to 57. Trimming removes the first 19, which puts it at about
  // 19 to 38 in the result, and the probe at (29, 29) falls inside it.
  Frame.Hole = TRect(40, 40, 60, 60);
  Frame.Varied = true;
  Clip.Picture.reset();
  Clip.Metafile = Frame;
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  // 19.2 becomes 19 and 76.8 becomes 76, and 76 - 19 = 57.
  ASSERT_EQ(P.Width(), 57);  // from 96 x 0.2 to 96 x 0.8, rounded down
  EXPECT_TRUE(P.Transparent());
  EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, NeutralKeyColor);
  ASSERT_EQ(M.Width(), P.Width());
  ASSERT_EQ(M.Height(), P.Height());
  EXPECT_EQ(Grey(M, 0, 0), 0);
  EXPECT_EQ(P.GetPixel(29, 29), NeutralKeyColor);
  EXPECT_EQ(Grey(M, 29, 29), 255);
  // Without the fingerprint the picture comes with nothing.
  ClipboardData().Reset();
  TBitmap Image, Mask;
  ClipboardData().PasteImageAndMask(Image, Mask);
  EXPECT_EQ(ClipboardData().Width, 0);
}

// The key colour always turns the mask transparent. An empty mask is first created opaque at the
// picture's size, while an existing one keeps its greys elsewhere, such as the 60 at (0, 0).
TEST(ClipboardData, MakeMaskFromKey) {
  TBitmap B = Solid(4, 3, clWhite);
  B.SetPixel(1, 1, clLime);
  B.SetTransparentColor(clLime);
  TBitmap M;
  MakeMaskFromKey(B, M);
  ASSERT_EQ(M.Width(), 4);
  EXPECT_EQ(Grey(M, 1, 1), 255);
  EXPECT_EQ(Grey(M, 0, 0), 0);
  TBitmap Kept = Solid(4, 3, RGB(60, 60, 60));
  MakeMaskFromKey(B, Kept);
  EXPECT_EQ(Grey(Kept, 1, 1), 255);
  EXPECT_EQ(Grey(Kept, 0, 0), 60);
}

TEST(ClipboardData, PasteIntoSelection) {
  struct TCase {
    const char* Name;
    bool Fit;
    TRect Work;
    std::vector<std::pair<TPoint, bool>> Probes;  // pasted or left
  };
  // Unfitted, the 10 x 10 picture is centred on (30, 20) and covers x 25 to 34 and y 15 to 24.
  // Fitted into 40 x 20 it grows to 20 x 20, over x 20 to 39 and y 10 to 29; its corner (20, 10)
  // is inside that square but outside the ellipse, so it stays grey.
  const TCase Cases[] = {
      {"centred in the ellipse", false, TRect(10, 10, 50, 30),
       {{{30, 20}, true}, {{25, 15}, true}, {{34, 24}, true}, {{24, 20}, false}, {{35, 20}, false}}},
      {"fitted, cut by the ellipse", true, TRect(10, 10, 50, 30),
       {{{30, 20}, true}, {{21, 20}, true}, {{20, 10}, false}, {{19, 20}, false}, {{40, 20}, false}}},
  };
  for (const TCase& C : Cases) {
    TMemoryClipboard Clip;
    TClipWindow W;
    W.Layer().Image.FillColor(RGB(50, 50, 50));
    W.Select(ssEllipse, TRect(10, 10, 50, 30));
    W.WorkRect = C.Work;
    Clip.Picture = Solid(10, 10, clRed);
    PasteIntoSelection(W.Ctx, C.Fit);
    for (const auto& [P, Pasted] : C.Probes)
      EXPECT_EQ(W.Layer().Image.GetPixel(P.X, P.Y), Pasted ? clRed : RGB(50, 50, 50))
          << C.Name << " at " << P.X << "," << P.Y;
    EXPECT_EQ(W.Calls["InvalidateImage"], 1) << C.Name;
    EXPECT_EQ(W.Calls["AfterCommandRefresh"], 1) << C.Name;
  }
}

TEST(ClipboardData, PasteIntoSelectionKeepsTheCopysMask) {
  TMemoryClipboard Clip;
  TClipWindow W;
  TBitmap Copy = Solid(20, 10, clRed), Mask = HalfMask(20, 10);
  ClipboardData().SetData(&Copy, &Mask, 96);
  W.Layer().Image.FillColor(RGB(50, 50, 50));
  W.Select(ssRect, TRect(0, 0, 60, 40));
  PasteIntoSelection(W.Ctx, false);
  // Placed at (20, 15): the left half opaque, the right half left out.
  EXPECT_EQ(W.Layer().Image.GetPixel(21, 20), clRed);
  // x 38 is column 18 of the pasted picture, where the mask is 255. x 19 is just left of the
  // picture and shows that the placement does not start too early.
  EXPECT_EQ(W.Layer().Image.GetPixel(38, 20), RGB(50, 50, 50));
  EXPECT_EQ(W.Layer().Image.GetPixel(19, 20), RGB(50, 50, 50));
}

TEST(ClipboardData, ShapeClipboardStartsEmpty) { EXPECT_EQ(MemSel().Kind, -1); }

TEST(ClipboardData, PasteCommandsTakeTheCompanion) {
  // Compares addresses: the paste commands must use this very object, or the masks kept by a copy
  // would never reach them.
  EXPECT_EQ(CurrentClipboardPasteSource(), &ClipboardData());
  TMemoryClipboard Clip;
  TClipWindow W;
  W.Layer().Mask = HalfMask(60, 40);
  W.WorkRect = TRect(20, 10, 40, 30);
  ClipboardData().CopyLayer(W.Ctx);
  ForgetPasteBack();
  PasteAsNewLayer(W.Ctx, "#1");
  ASSERT_EQ(W.Doc.Layers.GetCount(), 2);
  const TLayerItem& L = W.Doc.Layers.GetItem(1);
  EXPECT_TRUE(SamePixels(L.Image, CroppedCopy(W.Doc.Layers.GetItem(0).Image, TRect(20, 10, 40, 30))));
  EXPECT_TRUE(SamePixels(L.Mask, CroppedCopy(HalfMask(60, 40), TRect(20, 10, 40, 30))));
  // Another program's picture: the new layer is opaque.
  Clip.Picture = Solid(20, 20, clBlue);
  PasteAsNewLayer(W.Ctx, "#2");
  ASSERT_EQ(W.Doc.Layers.GetCount(), 3);
  // The blue picture has the size of the earlier 20 x 20 copy, so only its colours differ. Column
  // 15 of the remembered mask is layer column 35, which is 255, so a 0 here proves that the old
  // mask was not reused.
  EXPECT_EQ(Grey(W.Doc.Layers.GetItem(2).Mask, 15, 5), 0);
}
