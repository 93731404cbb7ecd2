// The composition drawn in bands of rows on every core: the same bytes on one
// thread and on many, and the same as drawing the layers one after the other
// over the whole rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <thread>

#include "LayeredFixtures.h"
#include "document/LayerTransform.h"
#include "document/MyImageLayered.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

using namespace layered_test;

namespace {

// Every kind of layer that draws in bands: masks, key colour, opacities, the
// blend modes but diffusion, shadows (masked, unmasked, text), adjustment and
// colour layers, a hidden one. Masked background: the checkerboard shows.
void BuildDocument(TMyImageLayered& Doc, bool MaskedBackground) {
  const TBitmap BackMask = RampMask(150, 100);
  Doc.NewFromBitmap(Gradient(150, 100, 1), MaskedBackground ? &BackMask : nullptr, "fond");
  int Mode = 0;
  for (int i = 0; i < 12; ++i) {
    if (++Mode == 1) ++Mode;  // diffusion draws in pixel order
    Mode %= 12;
    const TBitmap Mask = RampMask(40 + i, 30);
    const int k = Doc.AddBitmapLayer(Gradient(40 + i, 30, i + 2), i % 3 == 2 ? nullptr : &Mask, "m", 35 + 5 * i,
                                     TPoint(-10 + 13 * i, (i * 23) % 90 - 10));
    Doc.Layers.GetItem(k).BlendMode = Mode;
  }
  TBitmap Keyed = Gradient(20, 20, 30);
  for (int y = 4; y < 14; ++y)
    for (int x = 0; x < 20; ++x) Keyed.SetPixel(x, y, clFuchsia);
  Keyed.SetTransparentColor(clFuchsia);
  Keyed.SetTransparent(true);
  Doc.AddBitmapLayer(Solid(1, 1, clBlack), nullptr, "k", 85, TPoint(100, 10));
  CopyBitmap24(Keyed, Doc.GetActiveLayer()->Image);
  const TBitmap Ramp = RampMask(50, 40);
  const int Shadowed = Doc.AddBitmapLayer(Gradient(50, 40, 40), &Ramp, "s", 90, TPoint(40, 35));
  TShadowParams& S = Doc.Layers.GetItem(Shadowed).ShadowParams;
  S.Enabled = 1;
  S.DX = 5;
  S.DY = -3;
  S.Blur = 6;
  S.Color = RGB(20, 0, 90);
  const int Plain = Doc.AddBitmapLayer(Gradient(30, 20, 45), nullptr, "p", 100, TPoint(90, 60));
  Doc.Layers.GetItem(Plain).ShadowParams.Enabled = 1;
  Doc.Layers.GetItem(Plain).ShadowParams.Blur = 1;
  const int T = Doc.AddTextLayer(std::make_unique<TTextData>(), "t");
  Doc.Layers.GetItem(T).Position = TPoint(70, 20);
  Doc.Layers.GetItem(T).ShadowParams.Enabled = 1;
  TAdjustParams A;
  A.Brightness = 20;
  A.Hue = 30;
  A.Gamma = 1.5;
  Doc.AddAdjustLayer(A, 50, "a");
  const int Fill = Doc.AddColorLayer(RGB(200, 40, 10), 35, "c", true);
  Doc.Layers.GetItem(Fill).BlendMode = 6;
  Doc.AddColorLayer(RGB(0, 90, 200), 20, "c2", false);
  Doc.AddBitmapLayer(Solid(150, 100, clLime), nullptr, "hidden", 100, TPoint(0, 0));
  Doc.GetActiveLayer()->Visible = false;
}

// The layers one after the other over the whole buffer.
TBitmap LayerByLayer(TMyImageLayered& Doc) {
  TBitmap B(Doc.Buffer);
  const TRect R = GraphicRect(B);
  if (Doc.BackgroundNeedsChecker()) {
    const TRect I = Doc.GetImageScreenRect();
    const TPoint O = Doc.GetBufferOrigin();
    TilePatternRect(*CreateCheckerBitmap(Doc.CheckerSize), B, I.Left - O.X, I.Top - O.Y, R, 100);
  }
  for (int i = 0; i < Doc.Layers.GetCount(); ++i) {
    TLayerItem& L = Doc.Layers.GetItem(i);
    if (!L.Visible || L.Opacity == 0) continue;
    const TBlendMode Mode = TBlendMode(L.BlendMode);
    if (L.Kind == lkAdjustment) {
      DrawAdjustmentLayer(B, L.AdjustParams, L.Opacity, R);
    } else if (L.Kind == lkColorFill) {
      DrawColorLayer(B, L.FillColor, L.Opacity, L.FillInvert != 0, R, Mode);
    } else {
      const TRect Bounds = L.GetBounds(), View = Doc.ImageToBufferRect(Bounds);
      if (L.ShadowParams.Enabled && !L.Transformation) {
        TRect S;
        GetLayerShadowRect(Bounds, L.ShadowParams, S);
        DrawLayerShadow(L.Mask, B, Bounds, View, S, Doc.ImageToBufferRect(S), Doc.BufferToImageRect(R), R, L.Opacity,
                        L.ShadowParams);
      }
      if (L.Transformation)
        DrawLayerTransformed(L.Image, B, View, R, *L.Transformation, L.Opacity, &L.Mask, Mode);
      else if (View.Width() == L.Image.Width() && View.Height() == L.Image.Height())
        DrawLayer(L.Image, B, View.Left, View.Top, R, L.Opacity, &L.Mask, Mode);
      else
        DrawLayerScaled(L.Image, B, View, R, L.Opacity, &L.Mask, Mode);
    }
  }
  return B;
}

int ManyThreads() { return std::max(4, int(std::thread::hardware_concurrency())); }

bool Same(const TBitmap& A, const TBitmap& B) { return PixelsOf(A) == PixelsOf(B); }

}  // namespace

TEST(LayeredBands, OneThreadManyThreadsAndLayerByLayerAgree) {
  TBlockTextUpdater Text;
  struct Case {
    const char* What;
    bool MaskedBackground;
    double Zoom;  // 0: fitted to the window
    bool Middle;  // scrolled to the middle
  };
  const Case Cases[] = {
      {"100 %, scrolled", false, 1, true},   {"100 %, checkerboard", true, 1, true},
      {"200 %", false, 2, true},             {"300 %, checkerboard", true, 3, false},
      {"50 %", false, 0.5, false},           {"fitted, checkerboard", true, 0, false},
      {"37 %", false, 0.37, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TShownDocument S(120, 90);
    BuildDocument(S.Doc, C.MaskedBackground);
    if (C.Zoom == 0) S.Doc.FitToWindow();
    else S.Doc.SetZoom(C.Zoom);
    if (C.Middle) S.Doc.UserScroll(S.Doc.HorzMax() / 2, S.Doc.VertMax() / 2);
    TBitmap One, Many;
    {
      TScopedPixelThreads Threads(1);
      S.Paint();
      One = S.Doc.Buffer;
    }
    {
      TScopedPixelThreads Threads(ManyThreads());
      S.Paint();
      Many = S.Doc.Buffer;
    }
    ASSERT_GT(One.Height(), 30);
    EXPECT_TRUE(Same(One, Many));
    EXPECT_TRUE(Same(One, LayerByLayer(S.Doc)));
  }
}

// Layers with a pending transformation (the free transformation's preview):
// a distortion of a masked layer, a turn of the shadowed one (its shadow
// waits for the commit), a scale, each drawn in the bands too.
TEST(LayeredBands, PendingTransformationsDrawInBandsAsLayerByLayer) {
  TBlockTextUpdater Text;
  const double Zooms[] = {0, 1, 2.5};
  for (const double Zoom : Zooms) {
    SCOPED_TRACE(Zoom);
    TShownDocument S(120, 90);
    BuildDocument(S.Doc, false);
    auto Set = [&](int I, std::unique_ptr<TTransformation> T) {
      ASSERT_TRUE(T);
      S.Doc.Layers.GetItem(I).Transformation = std::move(T);
    };
    TLayerItem& Masked = S.Doc.Layers.GetItem(2);
    ASSERT_FALSE(Masked.Mask.Empty());
    const int MW = Masked.Image.Width(), MH = Masked.Image.Height();
    Set(2, QuadTransformation({TPoint(30, 12), TPoint(30 + MW + 25, 2), TPoint(30 + MW + 5, 12 + MH + 30),
                               TPoint(22, 12 + MH + 8)},
                              true, MW, MH));
    int Shadowed = -1;
    for (int i = 0; i < S.Doc.Layers.GetCount(); ++i)
      if (S.Doc.Layers.GetItem(i).Name == "s") Shadowed = i;
    ASSERT_GE(Shadowed, 0);
    TLayerItem& Turned = S.Doc.Layers.GetItem(Shadowed);
    auto Turn = std::make_unique<TAffineTransformation>();
    TTransformValues V;
    V.AngleTenths = 275;
    V.ScalePercent = 120;
    ComposeLayerTransform(*Turn, Turned.Image.Width(), Turned.Image.Height(), Turned.Position, V);
    Set(Shadowed, std::move(Turn));
    TLayerItem& Scaled = S.Doc.Layers.GetItem(6);
    Set(6, QuadTransformation({TPoint(60, 50), TPoint(60 + 70, 50), TPoint(60 + 70, 50 + 45), TPoint(60, 50 + 45)},
                              false, Scaled.Image.Width(), Scaled.Image.Height()));
    if (Zoom == 0) S.Doc.FitToWindow();
    else S.Doc.SetZoom(Zoom);
    S.Doc.UserScroll(S.Doc.HorzMax() / 3, S.Doc.VertMax() / 3);
    TBitmap One, Many;
    {
      TScopedPixelThreads Threads(1);
      S.Paint();
      One = S.Doc.Buffer;
    }
    {
      TScopedPixelThreads Threads(ManyThreads());
      S.Paint();
      Many = S.Doc.Buffer;
    }
    ASSERT_GT(One.Height(), 30);
    EXPECT_TRUE(Same(One, Many));
    EXPECT_TRUE(Same(One, LayerByLayer(S.Doc)));
  }
}

// Flattening the whole canvas in bands gives the flattening of one thread.
TEST(LayeredBands, FlatteningOnEveryCoreIsTheOneOfOneThread) {
  TBlockTextUpdater Text;
  TShownDocument S(120, 90);
  BuildDocument(S.Doc, true);
  TBitmap One = Solid(150, 100, clBlack), Many = One;
  {
    TScopedPixelThreads Threads(1);
    S.Doc.FlattenRect(One, 3, -2, UnboundedRect, false);
  }
  {
    TScopedPixelThreads Threads(ManyThreads());
    S.Doc.FlattenRect(Many, 3, -2, UnboundedRect, false);
  }
  EXPECT_TRUE(Same(One, Many));
  EXPECT_NE(One.GetPixel(50, 40), clBlack);
  // One pixel flattened alone, shadow included, is that pixel of the whole.
  for (const TPoint P : {TPoint(48, 33), TPoint(100, 55), TPoint(2, 2)})
    EXPECT_EQ(S.Doc.GetColorAt(P.X, P.Y, true), [&] {
      TBitmap W = Solid(150, 100, clBlack);
      S.Doc.FlattenRect(W, 0, 0, UnboundedRect, false);
      return W.GetPixel(P.X, P.Y);
    }());
}

// While only the active layer changes, the layers below it are composed once
// and kept: every repaint, whole or partial, on one thread or many, still
// gives the composition of all the layers, and a change of the view or of a
// layer below composes them again.
TEST(LayeredBands, TheLayersBelowTheActiveOneAreKeptWhileItAloneChanges) {
  TBlockTextUpdater Text;
  struct Case {
    const char* What;
    bool MaskedBackground;
    double Zoom;  // 0: fitted to the window
  };
  const Case Cases[] = {{"100 %, scrolled", false, 1}, {"fitted, checkerboard", true, 0}, {"200 %", false, 2}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TShownDocument S(120, 90);
    BuildDocument(S.Doc, C.MaskedBackground);
    if (C.Zoom == 0) S.Doc.FitToWindow();
    else S.Doc.SetZoom(C.Zoom);
    S.Doc.UserScroll(S.Doc.HorzMax() / 2, S.Doc.VertMax() / 2);
    S.Doc.SetActiveIndex(8);
    TLayerItem& Active = *S.Doc.GetActiveLayer();
    ASSERT_EQ(Active.Kind, lkBitmap);
    TActiveLayerEdit Edit(S.Doc);
    EXPECT_TRUE(S.Doc.KeepsLayersBelow());
    auto Check = [&](const char* Step) {
      SCOPED_TRACE(Step);
      TBitmap One, Many;
      {
        TScopedPixelThreads Threads(1);
        S.Paint();
        One = S.Doc.Buffer;
      }
      {
        TScopedPixelThreads Threads(ManyThreads());
        S.Paint();
        Many = S.Doc.Buffer;
      }
      EXPECT_TRUE(Same(One, Many));
      EXPECT_TRUE(Same(Many, LayerByLayer(S.Doc)));
    };
    Check("first paint");
    Active.Opacity = 20;
    Active.BlendMode = 0;
    Check("the active layer's opacity and mode");
    Active.Image.FillColor(clYellow);
    Active.Position.X += 7;
    Check("its pixels and position");
    // A partial repaint draws over the kept layers inside its rectangle only.
    Active.Image.FillColor(clNavy);
    S.Doc.InvalidateLayerRect(TRect(0, 0, 6, 4));
    S.Doc.PaintPending();
    TBitmap Partial = S.Doc.Buffer;
    S.Doc.InvalidateLayerRect(GraphicRect(Active.Image));
    S.Doc.PaintPending();
    EXPECT_TRUE(Same(S.Doc.Buffer, LayerByLayer(S.Doc)));
    EXPECT_FALSE(Same(Partial, S.Doc.Buffer));
    S.Doc.Layers.GetItem(3).Opacity = 90;
    S.Doc.Layers.GetItem(2).Visible = false;
    Check("a layer below changed");
    S.Doc.UserScroll(S.Doc.HorzPosition() + 5, S.Doc.VertPosition() + 3);
    Check("scrolled");
    S.Doc.SetZoom(S.Doc.GetZoom() * 1.5);
    Check("zoomed");
    S.Doc.SetActiveIndex(12);
    Check("another active layer");
  }
}

// The kept layers are not read again while the edit lasts (a change below
// that none of their properties shows stays unseen), and are let go with it.
TEST(LayeredBands, TheKeptLayersAreLetGoWhenTheEditEnds) {
  TShownDocument S(100, 80);
  S.Doc.NewFromBitmap(Solid(100, 80, clRed), nullptr, "fond");
  S.Doc.AddBitmapLayer(Solid(40, 30, clBlue), nullptr, "l", 100, TPoint(50, 40));
  S.Paint();
  {
    TActiveLayerEdit Edit(S.Doc);
    {
      TActiveLayerEdit Nested(S.Doc);
      S.Paint();
    }
    EXPECT_TRUE(S.Doc.KeepsLayersBelow());
    S.Doc.Layers.GetItem(0).Image.FillColor(clLime);
    S.Paint();
    EXPECT_EQ(S.Composed(5, 5), clRed);
    EXPECT_EQ(S.Composed(60, 50), clBlue);
  }
  EXPECT_FALSE(S.Doc.KeepsLayersBelow());
  S.Paint();
  EXPECT_EQ(S.Composed(5, 5), clLime);
  // An edit may outlive its document.
  auto Doc = std::make_unique<TMyImageLayered>();
  auto Edit = std::make_unique<TActiveLayerEdit>(*Doc);
  Doc.reset();
  Edit.reset();
}

// Smoothed, the view flattens the canvas before shrinking it: during an edit
// of the active layer the layers below it are flattened once, and the picture
// and the view come out as a document without the edit gives them.
TEST(LayeredBands, ASmoothedViewFlattensOverTheKeptLayersAsWithoutThem) {
  TBlockTextUpdater Text;
  TShownDocument Kept(120, 90), Plain(120, 90);
  for (TShownDocument* S : {&Kept, &Plain}) {
    BuildDocument(S->Doc, false);
    S->Doc.SetOptimizeMode(omReduction);
    S->Doc.SetZoom(0.5);
    S->Doc.SetActiveIndex(8);
  }
  TActiveLayerEdit Edit(Kept.Doc);
  const std::function<void(TMyImageLayered&)> Steps[] = {
      [](TMyImageLayered&) {},
      [](TMyImageLayered& D) { D.GetActiveLayer()->Opacity = 25; },
      [](TMyImageLayered& D) { D.GetActiveLayer()->Image.FillColor(clTeal); },
      [](TMyImageLayered& D) { D.Layers.GetItem(4).BlendMode = 0; },
      [](TMyImageLayered& D) { D.SetZoom(0.4); },
  };
  for (size_t i = 0; i < std::size(Steps); ++i) {
    SCOPED_TRACE(i);
    for (TShownDocument* S : {&Kept, &Plain}) {
      Steps[i](S->Doc);
      S->Paint();
    }
    ASSERT_TRUE(Kept.Doc.ZoomEngine().Halftone);
    EXPECT_TRUE(Same(Kept.Doc.Picture, Plain.Doc.Picture));
    EXPECT_TRUE(Same(Kept.Doc.Buffer, Plain.Doc.Buffer));
  }
  // The kept layers are not read again while the edit lasts.
  Kept.Doc.Layers.GetItem(0).Image.FillColor(clBlack);
  Kept.Paint();
  EXPECT_TRUE(Same(Kept.Doc.Picture, Plain.Doc.Picture));
}

// A full repaint of a large view reaches the screen buffer band by band: the
// same bytes on one thread and on many, each pixel of the image the composed
// one with its fourth byte opaque; the margins as the frame draws them.
TEST(LayeredBands, TheScreenShowsTheComposedBufferOnEveryCore) {
  TBlockTextUpdater Text;
  for (const bool Fitted : {false, true}) {
    SCOPED_TRACE(Fitted ? "fitted" : "100 %, margins");
    TShownDocument S(700, 520);
    S.Doc.NewFromBitmap(Gradient(Fitted ? 1300 : 640, Fitted ? 900 : 460, 1), nullptr, "fond");
    const TBitmap Ramp = RampMask(300, 200);
    S.Doc.AddBitmapLayer(Gradient(300, 200, 7), &Ramp, "m", 70, TPoint(90, 40));
    if (Fitted) S.Doc.FitToWindow();
    std::vector<uint8_t> One, Many;
    auto Screen = [&] {
      const TBitmap& B = S.Doc.ScreenBuffer();
      std::vector<uint8_t> Bytes;
      for (int y = 0; y < B.Height(); ++y) Bytes.insert(Bytes.end(), B.ScanLine(y), B.ScanLine(y) + B.Width() * 4);
      return Bytes;
    };
    {
      TScopedPixelThreads Threads(1);
      S.Doc.ScreenBuffer().FillColor(clBlack);
      S.Paint();
      One = Screen();
    }
    {
      TScopedPixelThreads Threads(ManyThreads());
      S.Doc.ScreenBuffer().FillColor(clBlack);
      S.Paint();
      Many = Screen();
    }
    EXPECT_TRUE(One == Many);
    const TRect V = S.Doc.GetVisibleImageRect();
    ASSERT_GT(int64_t(V.Width()) * V.Height(), 1 << 17);  // past the one-thread copy
    const TPoint O = S.Doc.GetBufferOrigin();
    int Wrong = 0;
    for (int y = V.Top; y < V.Bottom; ++y)
      for (int x = V.Left; x < V.Right; ++x) {
        const uint8_t* p = S.Doc.ScreenBuffer().ScanLine(y) + 4 * x;
        Wrong += RGB(p[2], p[1], p[0]) != S.Doc.Buffer.GetPixel(x - O.X, y - O.Y) || p[3] != 255;
      }
    EXPECT_EQ(Wrong, 0);
    if (!Fitted) EXPECT_GT(V.Left, 0);
  }
}

// A shadow's blurred part is kept from one repaint to the next; a stroke that
// writes the shadowed layer's mask in place, the shadow's settings or the
// view changing shows at the next repaint as a first paint would draw it.
TEST(LayeredBands, AShadowFollowsItsMaskWrittenInPlace) {
  TBlockTextUpdater Text;
  for (const double Zoom : {1.0, 0.5}) {
    SCOPED_TRACE(Zoom);
    TShownDocument S(120, 90);
    BuildDocument(S.Doc, false);
    S.Doc.SetZoom(Zoom);
    TLayerItem* Shadowed = nullptr;
    for (int i = 0; i < S.Doc.Layers.GetCount(); ++i)
      if (S.Doc.Layers.GetItem(i).ShadowParams.DY == -3) Shadowed = &S.Doc.Layers.GetItem(i);
    ASSERT_NE(Shadowed, nullptr);
    ASSERT_FALSE(Shadowed->Mask.Empty());
    S.Paint();
    const TBitmap Before = S.Doc.Buffer;
    struct Step {
      const char* What;
      void (*Change)(TLayerItem& L);
    };
    const Step Steps[] = {
        {"a stripe of the mask made opaque",
         [](TLayerItem& L) {
           for (int y = 5; y < 25; ++y) std::fill_n(L.Mask.ScanLine(y) + 3 * 10, 3 * 20, uint8_t(0));
         }},
        {"the mask made transparent", [](TLayerItem& L) { L.Mask.FillColor(clWhite); }},
        {"the blur", [](TLayerItem& L) { L.ShadowParams.Blur = 3; }},
        {"the offset", [](TLayerItem& L) { L.ShadowParams.DX = -8; }},
    };
    for (const Step& St : Steps) {
      SCOPED_TRACE(St.What);
      St.Change(*Shadowed);
      S.Paint();
      EXPECT_TRUE(Same(S.Doc.Buffer, LayerByLayer(S.Doc)));
    }
    EXPECT_FALSE(Same(S.Doc.Buffer, Before));
  }
}
