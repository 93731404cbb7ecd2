/*
 * Checks a layered document by building small images, painting or flattening them and comparing
 * pixels with values worked out by hand or through a second path. Tests that need a screen use a
 * TShownDocument, whose Paint composes the layers into the document's buffer; the others call the
 * document directly. Expected coordinates start from an image placed 8 pixels inside the view and
 * then apply scroll, zoom and layer position. Masks count backwards from alpha: black (0) is
 * opaque and white (255) is transparent. Drawing can consume the process-wide RandSeed, so passes
 * that are to be compared must start from the same value.
 */
#include "document/MyImageLayered.h"

#include <gtest/gtest.h>

#include "LayeredFixtures.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

using namespace layered_test;

namespace {

constexpr TColor Grey = 0xC3C3C3;

// Every kind of layer, mask, key colour, opacity, blend mode, shadow and a
// pending transformation over an opaque 40 x 30 background.
void BuildEveryKind(TMyImageLayered& Doc) {
  Doc.NewFromBitmap(Gradient(40, 30, 1), nullptr, "fond");
  const TBitmap Ramp = RampMask(12, 9);
  // One layer for each blend mode, stepped along the canvas so that neighbours overlap. Mode 0
  // starts at x = -4, so 4 of its 12 columns fall off the left edge and clipping is exercised too.
  // The remainder by 24 brings y back to the top: mode 4 gets 28 % 24 = 4.
  for (int Mode = 0; Mode <= MaxBlendMode; ++Mode) {
    const int i = Doc.AddBitmapLayer(Gradient(12, 9, Mode + 2), &Ramp, "m", 40 + 5 * Mode,
                                     TPoint(-4 + 4 * Mode, (Mode * 7) % 24));
    Doc.Layers.GetItem(i).BlendMode = Mode;
  }
  TBitmap Keyed = Gradient(10, 10, 30);
  // Rows 2 to 7 carry the key colour and the rows above and below keep the gradient, so this one
  // layer has both drawn and skipped pixels.
  for (int y = 2; y < 8; ++y)
    for (int x = 0; x < 10; ++x) Keyed.SetPixel(x, y, clFuchsia);
  Keyed.SetTransparentColor(clFuchsia);
  Keyed.SetTransparent(true);
  // The 1 x 1 bitmap is a placeholder. The keyed bitmap goes straight into the image of the new
  // layer, which adding has made the active one.
  Doc.AddBitmapLayer(Solid(1, 1, clBlack), nullptr, "k", 85, TPoint(28, 3));
  CopyBitmap24(Keyed, Doc.GetActiveLayer()->Image);
  const int Shadowed = Doc.AddBitmapLayer(Gradient(9, 7, 40), &Ramp, "s", 90, TPoint(6, 16));
  // The mask passed on adding is 12 x 9 while the image is 9 x 7; this replaces it with one of the
  // image's size.
  Doc.Layers.GetItem(Shadowed).Mask = RampMask(9, 7);
  TShadowParams& S = Doc.Layers.GetItem(Shadowed).ShadowParams;
  S.Enabled = 1;
  S.DX = 3;
  S.DY = -2;
  S.Blur = 2;
  S.Color = RGB(20, 0, 90);
  auto Text = std::make_unique<TTextData>();
  const int T = Doc.AddTextLayer(std::move(Text), "t");
  Doc.Layers.GetItem(T).Opacity = 75;
  Doc.Layers.GetItem(T).Position = TPoint(22, 20);
  Doc.Layers.GetItem(T).ShadowParams.Enabled = 1;
  Doc.Layers.GetItem(T).ShadowParams.Blur = 1;
  const int Turned = Doc.AddBitmapLayer(Gradient(8, 6, 50), nullptr, "r", 70, TPoint(30, 18));
  auto Turn = std::make_unique<TAffineTransformation>();
  Turn->SetSourceRect(TRect(0, 0, 8, 6));
  // Turns about (4, 3), the middle of the 8 x 6 source, and then moves by the layer's own
  // position. In the other order the pivot would no longer be the middle of the picture.
  Turn->Rotate(4, 3, 30);
  Turn->Translate(30, 18);
  Doc.Layers.GetItem(Turned).Transformation = std::move(Turn);
  TAdjustParams A;
  A.Brightness = 20;
  A.Hue = 30;
  A.Gamma = 1.5;
  Doc.AddAdjustLayer(A, 50, "a");
  const int Fill = Doc.AddColorLayer(RGB(200, 40, 10), 35, "c", true);
  Doc.Layers.GetItem(Fill).BlendMode = 6;
  // This layer and the next cover the whole canvas on top of the stack. A drawing path that
  // wrongly let one of them through would differ everywhere from a path that does not.
  Doc.AddBitmapLayer(Solid(40, 30, clLime), nullptr, "hidden", 100, TPoint(0, 0));
  Doc.GetActiveLayer()->Visible = false;
  Doc.AddBitmapLayer(Solid(40, 30, clRed), nullptr, "zero", 0, TPoint(0, 0));
}

// Flattens the whole canvas into a new bitmap. The size is taken from Picture, so Picture must
// already have the canvas size.
TBitmap Flattened(TMyImageLayered& Doc) {
  TBitmap B = Solid(Doc.Picture.Width(), Doc.Picture.Height(), clBlack);
  Doc.FlattenRect(B, 0, 0, UnboundedRect, false);
  return B;
}

// Reads the composed pixels row by row, left to right. The result is compared element by element
// with PixelsOf, so the order matters, and the document must have been painted before.
std::vector<TColor> ComposedImage(TShownDocument& S) {
  std::vector<TColor> P;
  for (int y = 0; y < S.Doc.Picture.Height(); ++y)
    for (int x = 0; x < S.Doc.Picture.Width(); ++x) P.push_back(S.Composed(x, y));
  return P;
}

// Records what the document asks of the selection control.
class TFakeSelection : public TViewSelection {
 public:
  bool IsVisible() const override { return Visible; }
  bool BufferedOutline() const override { return Buffered; }
  void ScrollBuffer(int DX, int DY) override { Scrolls.push_back(TPoint(DX, DY)); }
  void RedrawBufferedOutline() override { ++Redraws; }
  // Tests set these two to choose what the document is told; the members below collect the calls
  // it makes in return.
  bool Visible = true, Buffered = true;
  std::vector<TPoint> Scrolls;
  int Redraws = 0;
};

}  // namespace

TEST(MyImageLayered, Defaults) {
  TMyImageLayered Doc;
  EXPECT_EQ(Doc.ActiveIndex, -1);
  EXPECT_EQ(Doc.GetActiveLayer(), nullptr);
  EXPECT_EQ(Doc.CheckerSize, 8);
  EXPECT_EQ(Doc.FlattenBackground, clWhite);
  EXPECT_FALSE(Doc.PreviewMode);
  EXPECT_FALSE(Doc.ShowLayerFrame());
  EXPECT_EQ(Doc.LayerMoveState, 0);
  EXPECT_FALSE(Doc.BackgroundNeedsChecker());
  // With no layers there is no canvas, so even (0, 0) counts as outside, whether flattening is
  // asked for or not.
  EXPECT_EQ(Doc.GetColorAt(0, 0, true), clNone);
  EXPECT_EQ(Doc.GetColorAt(0, 0, false), clNone);
}

TEST(MyImageLayered, ComposingEqualsFlatteningAtZoomOne) {
  TBlockTextUpdater Text;
  TShownDocument S;
  BuildEveryKind(S.Doc);
  // Diffusion draws from the process-wide generator: both passes start alike.
  RandSeed = 4242;
  S.Paint();
  const std::vector<TColor> Composed = ComposedImage(S);
  RandSeed = 4242;
  const TBitmap Flat = Flattened(S.Doc);
  EXPECT_EQ(Composed, PixelsOf(Flat));
  // Read after both the paint and the flattening, so the second pass must have reused the text
  // picture made by the first.
  EXPECT_EQ(Text.Calls, 1);  // rendered once, then kept
  // The layers did draw: the text block, the turned layer, the shadow.
  const TBitmap Background = Gradient(40, 30, 1);
  int Changed = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) Changed += Flat.GetPixel(x, y) != Background.GetPixel(x, y);
  // Guards against two equal but empty results: more than 1000 of the 40 x 30 = 1200 pixels must
  // differ from the bare background.
  EXPECT_GT(Changed, 1000);
  // The background is opaque: the export is the 24-bit flattening.
  TBitmap Exported;
  // The export is a third drawing pass and needs the same seed again to give the same diffusion
  // pixels.
  RandSeed = 4242;
  S.Doc.GetFlattened(Exported);
  EXPECT_EQ(Exported.PixelFormat(), pf24bit);
  EXPECT_EQ(PixelsOf(Exported), PixelsOf(Flat));
  // And what was composed is the screen's.
  const TRect I = S.Doc.GetImageScreenRect();
  // At zoom 1 an image pixel lies at the image's screen corner plus its own coordinates. The
  // second point, (39, 29), is the last pixel of the 40 x 30 image and would reveal an edge cut
  // short.
  EXPECT_EQ(S.Doc.ScreenBuffer().GetPixel(I.Left + 5, I.Top + 7), S.Composed(5, 7));
  EXPECT_EQ(S.Doc.ScreenBuffer().GetPixel(I.Left + 39, I.Top + 29), S.Composed(39, 29));
}

// Makes an opaque red background see-through in four ways. At 99 % opacity red still dominates, so
// that case checks the pattern of the squares but not their exact colours.
TEST(MyImageLayered, TheCheckerboardShowsUnderATransparentBackground) {
  struct Case {
    const char* name;
    void (*make)(TLayerItem&);
    bool transparent;  // fully: the flattening is plain white
  };
  const Case cases[] = {
      {"hidden", [](TLayerItem& B) { B.Visible = false; }, true},
      {"masked", [](TLayerItem& B) { NewLayerBitmap(B.Mask, B.Image.Width(), B.Image.Height(), clWhite); }, true},
      {"keyed",
       [](TLayerItem& B) {
         B.Image.SetTransparentColor(clRed);
         B.Image.SetTransparent(true);
       },
       true},
      {"opacity 99", [](TLayerItem& B) { B.Opacity = 99; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TShownDocument S;
    S.Doc.NewFromBitmap(Solid(40, 30, clRed), nullptr, "fond");
    EXPECT_FALSE(S.Doc.BackgroundNeedsChecker());
    c.make(S.Doc.Layers.GetItem(0));
    EXPECT_TRUE(S.Doc.BackgroundNeedsChecker());
    S.Paint();
    // 8-pixel squares from the image's corner.
    EXPECT_NE(S.Composed(0, 0), S.Composed(8, 0));
    // (0, 0) and (7, 7) are opposite corners of one square. (8, 0) and (0, 8) lie in its two
    // neighbours, which share the other colour, and (8, 8) is on the diagonal, back to the first
    // colour.
    EXPECT_EQ(S.Composed(0, 0), S.Composed(7, 7));
    EXPECT_EQ(S.Composed(8, 0), S.Composed(0, 8));
    EXPECT_EQ(S.Composed(0, 0), S.Composed(8, 8));
    if (c.transparent) {
      EXPECT_EQ(S.Composed(0, 0), Grey);
      EXPECT_EQ(S.Composed(8, 0), clWhite);
    }
    // Flattened onto white: no squares.
    S.Doc.FlattenToPicture(false);
    EXPECT_EQ(S.Doc.Picture.GetPixel(0, 0), S.Doc.Picture.GetPixel(8, 0));
    if (c.transparent) {
      EXPECT_EQ(S.Doc.Picture.GetPixel(0, 0), clWhite);
    }
  }
}

TEST(MyImageLayered, TheCheckerboardStaysOnTheImageWhileScrolledAndZoomed) {
  TShownDocument S(200, 160);
  S.Doc.NewFromBitmap(Solid(400, 300, clRed), nullptr, "fond");
  S.Doc.Layers.GetItem(0).Visible = false;
  S.Paint();
  S.Doc.UserScroll(13, 5);
  ASSERT_EQ(S.Doc.GetImageScreenRect().Left, 8 - 13);
  // The image's left edge is at 8 - 13 = -5, off the view, so the buffer starts at 0. Its top edge
  // is at 8 - 5 = 3, still in view, so the buffer starts there.
  EXPECT_EQ(S.Doc.GetBufferOrigin(), TPoint(0, 3));
  // Grey where (x div 8 + y div 8) is even, in image pixels at zoom 1.
  for (TPoint P : {TPoint(7, 7), TPoint(13, 5), TPoint(16, 8), TPoint(16, 16), TPoint(100, 41)}) {
    // (16, 8) shows where the board is anchored. It lies at (11, 8) in the buffer, where squares
    // counted from the buffer's corner would give 1 + 1, grey; counted from the image's corner
    // they give 2 + 1, white.
    const bool grey = (P.X / 8 + P.Y / 8) % 2 == 0;
    EXPECT_EQ(S.Composed(P.X, P.Y), grey ? Grey : clWhite) << P.X << "," << P.Y;
  }
  // At 200 % the squares keep 8 screen pixels: 4 image pixels.
  S.Doc.SetZoom(2);
  const TRect I = S.Doc.GetImageScreenRect();
  const TPoint O = S.Doc.GetBufferOrigin();
  auto screen = [&](int x, int y) { return S.Doc.Buffer.GetPixel(I.Left - O.X + x, I.Top - O.Y + y); };
  ASSERT_EQ(I.Left, -5);  // still scrolled
  EXPECT_EQ(screen(8, 8), Grey);
  EXPECT_EQ(screen(15, 15), Grey);
  EXPECT_EQ(screen(16, 8), clWhite);
  EXPECT_EQ(screen(23, 8), clWhite);
  EXPECT_EQ(screen(24, 8), Grey);
}

// Tells whether painting went through Picture or drew the layers directly. Smoothing for reduction
// uses Picture below zoom 1, omAllways at zoom 1 and 2 as well, omNone does not, and a background
// that needs the checkerboard is drawn directly even when reduced.
TEST(MyImageLayered, TheDrawingPathFollowsZoomSmoothingAndBackground) {
  struct Case {
    TOptimizeMode mode;
    double zoom;
    bool checker;
    bool viaPicture;
  };
  const Case cases[] = {
      {omReduction, 0.5, false, true}, {omReduction, 2, false, false}, {omReduction, 0.5, true, false},
      {omNone, 0.5, false, false},     {omAllways, 2, false, true},    {omAllways, 1, false, true},
  };
  constexpr TColor Sentinel = RGB(1, 2, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.mode)) + " at " + std::to_string(c.zoom) + (c.checker ? " checker" : ""));
    TShownDocument S(300, 260);
    S.Doc.NewFromBitmap(Gradient(80, 60, 3), nullptr, "fond");
    const TBitmap Ramp = RampMask(30, 20);
    S.Doc.AddBitmapLayer(Gradient(30, 20, 9), &Ramp, "l", 80, TPoint(10, 12));
    if (c.checker) S.Doc.Layers.GetItem(0).Opacity = 50;
    S.Doc.SetOptimizeMode(c.mode);
    S.Doc.SetZoom(c.zoom);
    // Filled after the mode and zoom are set and right before painting, so a changed pixel can
    // only come from this Paint.
    S.Doc.Picture.FillColor(Sentinel);
    S.Paint();
    // The layer spans x 10 to 39, so (40, 30) is bare background just beside it.
    const bool untouched = S.Doc.Picture.GetPixel(40, 30) == Sentinel;
    EXPECT_EQ(untouched, !c.viaPicture);
    TBitmap Flat = Flattened(S.Doc);
    if (c.viaPicture) {
      EXPECT_EQ(PixelsOf(S.Doc.Picture), PixelsOf(Flat));
    }
    // What the buffer holds is the right stretch of the flattened picture.
    TBitmap Expected = Solid(S.Doc.Buffer.Width(), S.Doc.Buffer.Height(), clWhite);
    // Where the 80 x 60 canvas lands in the buffer at this zoom: 40 x 30 at 0.5, 160 x 120 at 2.
    const TRect Dest = S.Doc.ImageToBufferRect(TRect(0, 0, 80, 60));
    if (c.checker) continue;  // drawn directly, over the checkerboard
    // Halftone is expected only when the layers went through Picture and the zoom engine asks for
    // it. Layers drawn directly must match the nearest-pixel stretch of the flattened image.
    if (c.viaPicture && S.Doc.ZoomEngine().Halftone) StretchDrawHalftone(Flat, Expected, Dest, GraphicRect(Expected));
    else StretchDrawNearest(Flat, Expected, Dest, GraphicRect(Expected));
    EXPECT_EQ(PixelsOf(S.Doc.Buffer), PixelsOf(Expected));
  }
}

TEST(MyImageLayered, PreviewModeShowsThePictureAlone) {
  TShownDocument S;
  S.Doc.NewFromBitmap(Solid(20, 10, clRed), nullptr, "fond");
  // Picture gets a colour that the layer does not have, so the painted pixel tells which of the
  // two was shown.
  S.Doc.Picture.FillColor(clBlue);
  S.Doc.PreviewMode = true;
  S.Paint();
  EXPECT_EQ(S.Composed(3, 3), clBlue);
  // The mode is a plain field, so the change is checked after another Paint. That paint must go
  // back to the layers, although Picture was blue.
  S.Doc.PreviewMode = false;
  S.Paint();
  EXPECT_EQ(S.Composed(3, 3), clRed);
}

TEST(MyImageLayered, GetFlattenedGivesTwentyFourOrThirtyTwoBits) {
  // Serves the text layer in the last block. Declared out here, it outlives the documents of all
  // the blocks.
  TBlockTextUpdater Text;
  // One opaque visible layer without mask: a 24-bit copy of the composed picture.
  {
    TMyImageLayered Doc;
    Doc.NewFromBitmap(Gradient(16, 12, 5), nullptr, "fond");
    TBitmap T;
    Doc.GetFlattened(T);
    EXPECT_EQ(T.PixelFormat(), pf24bit);
    EXPECT_EQ(PixelsOf(T), PixelsOf(Gradient(16, 12, 5)));
  }
  // The same layer with a mask: 32-bit, alpha 255 minus the mask, colour as stored.
  {
    TMyImageLayered Doc;
    const TBitmap Mask = RampMask(16, 12);
    Doc.NewFromBitmap(Gradient(16, 12, 5), &Mask, "fond");
    TBitmap T;
    Doc.GetFlattened(T);
    ASSERT_EQ(T.PixelFormat(), pf32bit);
    const TBitmap G = Gradient(16, 12, 5);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) {
        // Four bytes a pixel, in the order blue, green, red, alpha. A mask value of 55 must give
        // alpha 200, and the colour must not be scaled by that alpha.
        const uint8_t* p = T.ScanLine(y) + 4 * x;
        EXPECT_EQ(p[3], 255 - (Mask.GetPixel(x, y) & 0xFF));
        EXPECT_EQ(RGB(p[2], p[1], p[0]), G.GetPixel(x, y));
      }
  }
  // A transparent background under an opaque layer: coverage only where the layer is.
  {
    TMyImageLayered Doc;
    const TBitmap Clear = Solid(20, 14, clWhite);
    Doc.NewFromBitmap(Solid(20, 14, clRed), &Clear, "fond");
    Doc.AddBitmapLayer(Solid(5, 4, clBlue), nullptr, "l", 100, TPoint(3, 2));
    TBitmap T;
    Doc.GetFlattened(T);
    ASSERT_EQ(T.PixelFormat(), pf32bit);
    EXPECT_EQ(T.ScanLine(0)[3], 0);
    // Pixel (4, 3), inside the layer that covers (3, 2) to (7, 5). The check before it reads the
    // alpha of (0, 0), where only the masked background lies.
    const uint8_t* in = T.ScanLine(3) + 4 * 4;
    EXPECT_EQ(in[3], 255);
    EXPECT_EQ(RGB(in[2], in[1], in[0]), clBlue);
  }
  // One hidden layer: nothing covers anything.
  {
    TMyImageLayered Doc;
    Doc.NewFromBitmap(Solid(6, 6, clRed), nullptr, "fond");
    Doc.Layers.GetItem(0).Visible = false;
    TBitmap T;
    Doc.GetFlattened(T);
    ASSERT_EQ(T.PixelFormat(), pf32bit);
    for (int y = 0; y < 6; ++y) EXPECT_EQ(T.ScanLine(y)[4 * 3 + 3], 0);
  }
  // A text layer whose picture is not drawn yet (as after loading a file) is
  // drawn for the export with coverage too.
  {
    TMyImageLayered Doc;
    const TBitmap Clear = Solid(30, 20, clWhite);
    Doc.NewFromBitmap(Solid(30, 20, clRed), &Clear, "fond");
    const int t = Doc.AddTextLayer(std::make_unique<TTextData>(), "texte");
    // Full opacity makes the expected alpha exactly 255 and leaves the text colour unmixed.
    Doc.Layers.GetItem(t).Opacity = 100;
    Doc.Layers.GetItem(t).Position = TPoint(4, 5);
    TBitmap T;
    Doc.GetFlattened(T);
    ASSERT_EQ(T.PixelFormat(), pf32bit);
    // Canvas pixel (6, 6) is pixel (2, 1) of the layer placed at (4, 5). The transparent sample at
    // x = 14 is column 10 of the same block.
    const uint8_t* text = T.ScanLine(6) + 4 * 6;
    EXPECT_EQ(text[3], 255);
    EXPECT_EQ(RGB(text[2], text[1], text[0]), RGB(60, 120, 200));
    EXPECT_EQ(T.ScanLine(6)[4 * 14 + 3], 0);  // the block's transparent half
  }
}

TEST(MyImageLayered, GetColorAt) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(10, 8, clRed), nullptr, "fond");
  TBitmap Mask = Solid(4, 4, clBlack);
  Mask.SetPixel(1, 1, clWhite);
  Doc.AddBitmapLayer(Solid(4, 4, clBlue), &Mask, "l", 100, TPoint(5, 2));
  // The canvas is 10 pixels wide, so x = 10 is the first column outside.
  EXPECT_EQ(Doc.GetColorAt(10, 3, true), clNone);
  EXPECT_EQ(Doc.GetColorAt(-1, 3, true), clNone);
  EXPECT_EQ(Doc.GetColorAt(6, 3, true), clRed);  // under the layer's transparent pixel
  // (7, 4) is pixel (2, 2) of the layer, where the mask is opaque. The point before, (6, 3), is
  // its pixel (1, 1), the single transparent one.
  EXPECT_EQ(Doc.GetColorAt(7, 4, true), clBlue);
  // Without flattening: the active layer's stored colour, mask or not.
  EXPECT_EQ(Doc.GetColorAt(6, 3, false), clBlue);
  // Both points are on the canvas but outside the active layer, which covers (5, 2) to (8, 5).
  // Without flattening, the background under them is not consulted.
  EXPECT_EQ(Doc.GetColorAt(4, 3, false), clNone);
  EXPECT_EQ(Doc.GetColorAt(9, 6, false), clNone);
}

TEST(MyImageLayered, AssignCopiesDeeplyAndNullEmpties) {
  TMyImageLayered Source;
  Source.NewFromBitmap(Gradient(12, 9, 2), nullptr, "fond");
  Source.AddBitmapLayer(Gradient(4, 4, 7), nullptr, "l", 60, TPoint(2, 3));
  Source.ResolutionX = 300;
  Source.ResolutionY = 150;
  Source.Comment = "remarque";
  Source.ColorCount = 256;
  TMyImageLayered Copy;
  Copy.Assign(&Source);
  ASSERT_EQ(Copy.Layers.GetCount(), 2);
  // The active index is not carried over: adding made layer 1 active in the source, while the copy
  // starts on its background.
  EXPECT_EQ(Copy.ActiveIndex, 0);
  EXPECT_EQ(Copy.Layers.GetItem(1).Position, TPoint(2, 3));
  EXPECT_EQ(Copy.Layers.GetItem(1).Opacity, 60);
  EXPECT_EQ(Copy.ResolutionX, 300);
  EXPECT_EQ(Copy.ResolutionY, 150);
  EXPECT_EQ(Copy.Comment, "remarque");
  EXPECT_EQ(Copy.ColorCount, 256);
  EXPECT_EQ(Copy.Picture.Width(), 12);
  // Changed after the copy was made: if both documents shared pixel storage, the copy would turn
  // lime as well.
  Source.Layers.GetItem(1).Image.SetPixel(0, 0, clLime);
  EXPECT_NE(Copy.Layers.GetItem(1).Image.GetPixel(0, 0), clLime);
  Copy.Assign(nullptr);
  EXPECT_EQ(Copy.Layers.GetCount(), 0);
  EXPECT_EQ(Copy.ActiveIndex, -1);
  EXPECT_TRUE(Copy.Picture.Empty());
}

TEST(MyImageLayered, TheActiveLayerFrameIsNeverDrawnForTheBackground) {
  TShownDocument S;
  // Background and layer have the same grey, so the layer itself cannot be seen and a differing
  // pixel must belong to the frame.
  S.Doc.NewFromBitmap(Solid(40, 30, clGray), nullptr, "fond");
  S.Doc.AddBitmapLayer(Solid(10, 8, clGray), nullptr, "l", 100, TPoint(5, 6));
  S.Paint();
  const std::vector<TColor> Plain = ComposedImage(S);
  S.Doc.SetShowLayerFrame(true);
  // Adding made layer 1 active, so the background has to be selected explicitly for the first
  // half.
  S.Doc.SetActiveIndex(0);
  S.Paint();
  EXPECT_EQ(ComposedImage(S), Plain);
  S.Doc.SetActiveIndex(1);
  S.Paint();
  // The first dot of the dotted frame at the layer's corner, xor-ed.
  EXPECT_EQ(S.Composed(5, 6), TColor(clGray ^ 0xFFD8CE));
  // The frame lies within the layer's own rectangle: the column just left of it stays grey, and so
  // does the inside.
  EXPECT_EQ(S.Composed(4, 6), clGray);
  EXPECT_EQ(S.Composed(8, 9), clGray);
}

TEST(MyImageLayered, SetActiveIndexIgnoresIndexesOutsideTheStack) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(4, 4, clRed), nullptr, "fond");
  Doc.AddColorLayer(clBlue, 50, "c", false);
  EXPECT_EQ(Doc.ActiveIndex, 1);
  // With two layers, 2 is the first index past the end. -1 is refused as well, although an empty
  // document reports it as its active index.
  Doc.SetActiveIndex(2);
  Doc.SetActiveIndex(-1);
  EXPECT_EQ(Doc.ActiveIndex, 1);
  Doc.SetActiveIndex(0);
  EXPECT_EQ(Doc.ActiveIndex, 0);
}

TEST(MyImageLayered, CoordinatesThroughTheActiveLayerAndTheBuffer) {
  TShownDocument S(100, 80);
  S.Doc.NewFromBitmap(Solid(300, 200, clRed), nullptr, "fond");
  S.Doc.AddBitmapLayer(Solid(20, 10, clBlue), nullptr, "l", 100, TPoint(30, 40));
  S.Paint();
  // The layer sits at (30, 40); going to layer coordinates subtracts that and going to image
  // coordinates adds it.
  EXPECT_EQ(S.Doc.ImageToLayerRect(TRect(30, 40, 35, 45)), TRect(0, 0, 5, 5));
  EXPECT_EQ(S.Doc.LayerToImagePoint(TPoint(1, 2)), TPoint(31, 42));
  // The image starts at the margin (8, 8); the buffer at the visible corner.
  EXPECT_EQ(S.Doc.GetBufferOrigin(), TPoint(8, 8));
  EXPECT_EQ(S.Doc.Buffer.Width(), 100 - 8);
  // Screen point (39, 50) less the margin of 8 is image point (31, 42), and less the layer's
  // position (1, 2).
  EXPECT_EQ(S.Doc.ScreenToLayerPoint(TPoint(8 + 31, 8 + 42)), TPoint(1, 2));
  EXPECT_TRUE(S.Doc.PtInActiveLayer(TPoint(8 + 30, 8 + 40)));
  EXPECT_FALSE(S.Doc.PtInActiveLayer(TPoint(8 + 50, 8 + 40)));
  EXPECT_EQ(S.Doc.ImageToBufferRect(TRect(30, 40, 50, 50)), TRect(30, 40, 50, 50));
  S.Doc.UserScroll(20, 10);
  EXPECT_EQ(S.Doc.GetBufferOrigin(), TPoint(0, 0));
  // Scrolling by (20, 10) puts the image's corner at (8 - 20, 8 - 10) = (-12, -2) on screen. The
  // buffer now starts at (0, 0), so image x 30 falls at 18 and y 40 at 38.
  EXPECT_EQ(S.Doc.ImageToBufferRect(TRect(30, 40, 50, 50)), TRect(18, 38, 38, 48));
  EXPECT_EQ(S.Doc.BufferToImageRect(TRect(18, 38, 38, 48)), TRect(30, 40, 50, 50));
  // The background: anywhere on the visible image.
  S.Doc.SetActiveIndex(0);
  EXPECT_TRUE(S.Doc.PtInActiveLayer(TPoint(90, 70)));
  // The image continues past x = 100 but the view is 100 pixels wide, so the point is no longer on
  // the visible part.
  EXPECT_FALSE(S.Doc.PtInActiveLayer(TPoint(100, 70)));
}

TEST(MyImageLayered, ALayerRepaintCoversItsShadow) {
  TShownDocument S(200, 160);
  S.Doc.NewFromBitmap(Solid(100, 80, clWhite), nullptr, "fond");
  S.Doc.AddBitmapLayer(Solid(10, 10, clBlue), nullptr, "l", 100, TPoint(20, 20));
  TShadowParams& P = S.Doc.GetActiveLayer()->ShadowParams;
  // The blur widens the 10 x 10 shadow by 3 on each side and the offset then moves it: left 20 - 3
  // + 7 = 24, top 20 - 3 + 5 = 22, size 16 x 16.
  P.Enabled = 1;
  P.DX = 7;
  P.DY = 5;
  P.Blur = 3;
  S.Paint();
  // Drops the updates recorded so far, so that the last one examined below comes from this
  // invalidation.
  S.Host.Updates.clear();
  S.Doc.InvalidateLayerRect(TRect(0, 0, 10, 10));
  ASSERT_FALSE(S.Host.Updates.empty());
  const TRect R = S.Host.Updates.back();
  // Canvas (20, 20)-(30, 30) joined with (24, 22)-(40, 38), grown by 2 for the zoom, at the margin 8.
  EXPECT_EQ(R, TRect(8 + 18, 8 + 18, 8 + 42, 8 + 40));
  // The shadow is drawn: right of and below the layer, darker than the background.
  EXPECT_NE(S.Composed(33, 32), clWhite);
  // (45, 45) is beyond the shadow's end at (40, 38), while (33, 32) is inside the shadow but
  // outside the layer.
  EXPECT_EQ(S.Composed(45, 45), clWhite);
}

TEST(MyImageLayered, MakeShadowLayer) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Solid(50, 50, clWhite), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(10, 6, clBlue), nullptr, "l", 100, TPoint(20, 10));
  TLayerItem& L = *Doc.GetActiveLayer();
  L.ShadowParams.DX = 4;
  L.ShadowParams.DY = -3;
  L.ShadowParams.Blur = 2;
  L.ShadowParams.Opacity = 60;
  L.ShadowParams.Color = RGB(10, 20, 30);
  const std::unique_ptr<TLayerItem> S = Doc.MakeShadowLayer(L);
  // Blur 2 moves the corner back by 2 and adds 4 to each dimension: 10 x 6 becomes 14 x 10, placed
  // at (22, 5).
  EXPECT_EQ(S->Position, TPoint(20 - 2 + 4, 10 - 2 - 3));
  EXPECT_EQ(S->Image.Width(), 14);
  EXPECT_EQ(S->Image.Height(), 10);
  EXPECT_EQ(S->Image.GetPixel(5, 5), RGB(10, 20, 30));
  EXPECT_EQ(S->Opacity, 60);
  EXPECT_EQ(S->Mask.Width(), 14);
  // Where the layer itself is opaque the shadow is cut out; beside it, it shows.
  const int lx = 22 - S->Position.X, ly = 12 - S->Position.Y;
  // Canvas point (22, 12) is inside the layer and becomes (0, 7) in the shadow. The next sample,
  // (12, 8), is canvas point (34, 13), to the right of the layer, which ends at x = 29.
  EXPECT_EQ(S->Mask.GetPixel(lx, ly) & 0xFF, 255);
  EXPECT_LT(S->Mask.GetPixel(12, 8) & 0xFF, 255);
}

TEST(MyImageLayered, ThePictureFollowsTheBackgroundsSize) {
  TShownDocument S;
  S.Doc.NewFromBitmap(Solid(30, 20, clRed), nullptr, "fond");
  EXPECT_EQ(S.Doc.Picture.Width(), 30);
  // Replaces the image behind the document's back, without a call that announces the new size; the
  // next Paint has to notice it and resize Picture.
  S.Doc.Layers.GetItem(0).Image = Solid(45, 25, clBlue);
  S.Paint();
  EXPECT_EQ(S.Doc.Picture.Width(), 45);
  EXPECT_EQ(S.Doc.Picture.Height(), 25);
  EXPECT_EQ(S.Doc.GetImageScreenRect(), TRect(8, 8, 53, 33));
  EXPECT_EQ(S.Composed(44, 24), clBlue);
}

TEST(MyImageLayered, TheSelectionControlFollowsTheBuffer) {
  // Declared before the document, so it is destroyed after it and the pointer stored below stays
  // valid throughout.
  TFakeSelection Sel;
  TShownDocument S(100, 80);
  S.Doc.SelectionControl = &Sel;
  S.Doc.NewFromBitmap(Solid(300, 200, clRed), nullptr, "fond");
  S.Paint();
  EXPECT_EQ(Sel.Redraws, 1);  // the buffer was made for the visible rectangle
  S.Doc.UserScroll(10, 4);
  // Scrolling the view by (10, 4) moves what is already in the buffer the opposite way, hence the
  // negative amounts.
  EXPECT_EQ(Sel.Scrolls, (std::vector<TPoint>{TPoint(-10, -4)}));
  // Once the control reports no buffered outline, a further scroll must not reach ScrollBuffer, so
  // the count stays at 1.
  Sel.Buffered = false;
  S.Doc.UserScroll(12, 4);
  EXPECT_EQ(Sel.Scrolls.size(), 1u);
  S.Doc.SelectionControl = nullptr;
}

TEST(MyImageLayered, FlattenRegionPlacesACanvasPointAtTheOrigin) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Gradient(20, 16, 4), nullptr, "fond");
  Doc.AddBitmapLayer(Solid(3, 3, clBlue), nullptr, "l", 100, TPoint(10, 10));
  // The bitmap passed in sets the size of the region: 6 x 5 pixels from canvas point (8, 9), so
  // the layer's corner (10, 10) appears at (2, 1).
  TBitmap T = Solid(6, 5, clBlack);
  Doc.FlattenRegion(8, 9, T);
  EXPECT_EQ(T.Width(), 6);
  EXPECT_EQ(T.GetPixel(0, 0), Gradient(20, 16, 4).GetPixel(8, 9));
  EXPECT_EQ(T.GetPixel(2, 1), clBlue);
  // The mask starts fully transparent, so the 0 read below must have been written by the
  // flattening. The call takes the mask before the colours.
  TBitmap C = Solid(6, 5, clWhite), M = Solid(6, 5, clWhite);
  Doc.FlattenRegionWithMask(8, 9, M, C);
  EXPECT_EQ(C.GetPixel(2, 1), clBlue);
  EXPECT_EQ(M.GetPixel(2, 1) & 0xFF, 0);
}
