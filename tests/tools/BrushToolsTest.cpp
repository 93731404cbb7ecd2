#include <gtest/gtest.h>

#include "ToolFixtures.h"
#include "document/CurEx.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "raster/effects/Pattern32.h"
#include "tools/stroke/BrushList.h"
#include "tools/stroke/BrushTools.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

struct TBrushFixture : TToolFixture {
  TNewImgForm* W = nullptr;
  void OpenPicture(int Width, int Height, TColor C = clWhite) { OpenDocument(Picture(Width, Height, C)); }
  void OpenDocument(std::unique_ptr<TMyImageLayered> D) {
    Doc = std::move(D);
    W = Open(*Doc);
  }
  TMyImageLayered& V() { return W->Image(); }
  TLayerItem& Layer() { return *V().GetActiveLayer(); }
  // The view point of a point of the active layer.
  TPoint At(int X, int Y) {
    const TPoint P = Layer().Position;
    return V().ImageToScreenPoint(TPoint(X + P.X, Y + P.Y));
  }
  template <class TTool>
  void Press(TTool& T, int X, int Y, TMouseButton B = mbLeft, TShiftState S = {}) {
    const TPoint C = At(X, Y);
    if constexpr (std::is_base_of_v<TBrushTool, TTool>)
      T.BrushMouseDown(*ActiveEditContext(), B, S, C.X, C.Y);
    else
      T.AirbrushMouseDown(*ActiveEditContext(), B, S, C.X, C.Y);
  }
  void Move(TBrushTool& T, int X, int Y, TShiftState S = {}) {
    const TPoint C = At(X, Y);
    T.BrushMouseMove(V(), S, C.X, C.Y);
  }
  uint8_t Blue(int X, int Y) { return Layer().Image.ScanLine(Y)[3 * X]; }
  TColor Pixel(int X, int Y) {
    const uint8_t* P = Layer().Image.ScanLine(Y) + 3 * X;
    return TColor(P[0] << 16 | P[1] << 8 | P[2]);
  }
  std::unique_ptr<TMyImageLayered> Doc;
};

// A brush list holding one black square tip of that side.
TBrushList SquareBrush(int Side) {
  TBrushList L;
  AddBrushTip(L, Solid(Side, Side, clBlack));
  return L;
}

}  // namespace

// "Atténuer" with "Pas" 1 on a 40-pixel brush at full pressure: spacing 4,
// fade 3 every third dab, nothing painted after about a hundred dabs.
TEST(BrushTools, TheFadeOfTheAdvancedBrush) {
  TBrushFixture F;
  F.OpenPicture(1400, 100);
  const TBrushList L = SquareBrush(40);
  TBrushTool T;
  T.Options.Advanced = true;
  T.Options.Brush = L.Items[0].get();
  T.Options.Step = 1;
  T.Options.Fade = true;
  T.Options.PressurePosition = 10;
  F.Press(T, 50, 50);
  EXPECT_EQ(StrokeState.Spacing, 4);
  EXPECT_EQ(StrokeState.Fade, 3);
  EXPECT_EQ(StrokeState.Pressure, 100);
  // Dabs at 50, 55 and 60: the third lowers the pressure.
  F.Move(T, 60, 50);
  EXPECT_EQ(StrokeState.DabCount, 3);
  EXPECT_EQ(StrokeState.Pressure, 97);
  F.Move(T, 1300, 50);
  EXPECT_LE(StrokeState.Pressure, 0);
  const TPoint Last = StrokeState.LastPoint;
  F.Move(T, 1350, 50);  // nothing more while the pressure is spent
  EXPECT_EQ(StrokeState.LastPoint, Last);
  T.BrushMouseUp();
  // Dab k stands at 50 + 5 k (its tip from 31 to 70 around it) at 100 - 3 (k + 1) div 3.
  EXPECT_EQ(F.Blue(50, 50), 0);
  EXPECT_LT(F.Blue(50 + 5 * 90 + 10, 50), 255);   // pressure 10
  EXPECT_EQ(F.Blue(50 + 5 * 102 + 21, 50), 255);  // past the last painting dab
  EXPECT_EQ(F.W->UndoList().GetCount(), 1);
}

TEST(BrushTools, SpacingOfEachTip) {
  TBrushFixture F;
  F.OpenPicture(200, 200);
  const TBrushList L = SquareBrush(40);
  struct TCase {
    bool Advanced;
    int Tip, Radius, Mode, Step;
    int Spacing;
  };
  const TCase Cases[] = {
      {false, TipRound, 9, 0, 0, 0},         {false, TipRound, 10, 0, 0, 1},
      {false, TipSquare, 20, 0, 0, 3},       {false, TipDiagonal, 74, 0, 0, 2},
      {false, TipDiagonal, 36, 0, 0, 0},     {false, TipRound, 50, BrushMode3D, 0, 0},
      {false, 5, 99, 0, 0, 0},               // the 15-pixel disc: radius 7
      {true, 0, 0, 0, 0, 0},                 {true, 0, 0, 0, 5, 20},
      {true, 0, 0, BrushMode3D, 5, 0},
  };
  for (const TCase& C : Cases) {
    TBrushTool T;
    T.Options.Advanced = C.Advanced;
    T.Options.Brush = L.Items[0].get();
    T.Options.TipButton = C.Tip;
    T.Options.Radius = C.Radius;
    T.Options.Mode = C.Mode;
    T.Options.Step = C.Step;
    F.Press(T, 100, 100);
    EXPECT_EQ(StrokeState.Spacing, C.Spacing) << C.Tip << " " << C.Radius;
    T.BrushMouseUp();
  }
}

// "Pas" 0 stamps a dab at every point of the path; radius 9 likewise.
TEST(BrushTools, StepZeroStampsEveryPoint) {
  class TRecordingBrush : public TBrushTool {
   public:
    std::vector<int> Xs;
    TRect Dab(TPoint P) override {
      Xs.push_back(P.X);
      return TBrushTool::Dab(P);
    }
  };
  TBrushFixture F;
  F.OpenPicture(200, 100);
  const TBrushList L = SquareBrush(5);
  auto Walked = [](const std::vector<int>& Xs, int From, int To) {
    // The press, then every point from the press point to the end.
    std::vector<int> Expected{From};
    for (int X = From; X <= To; ++X) Expected.push_back(X);
    return Xs == Expected;
  };
  TRecordingBrush A;
  A.Options.Advanced = true;
  A.Options.Brush = L.Items[0].get();
  A.Options.Step = 0;
  F.Press(A, 20, 50);
  F.Move(A, 50, 50);
  A.BrushMouseUp();
  EXPECT_TRUE(Walked(A.Xs, 20, 50));
  TRecordingBrush B;
  B.Options.TipButton = TipRound;
  B.Options.Radius = 9;
  F.Press(B, 20, 20);
  F.Move(B, 40, 20);
  B.BrushMouseUp();
  EXPECT_TRUE(Walked(B.Xs, 20, 40));
  // Radius 10: spacing 1, every other point.
  TRecordingBrush C;
  C.Options.TipButton = TipRound;
  C.Options.Radius = 10;
  F.Press(C, 20, 20);
  F.Move(C, 30, 20);
  C.BrushMouseUp();
  EXPECT_EQ(C.Xs, (std::vector<int>{20, 22, 24, 26, 28, 30}));
}

// The right button paints the background colour even in "Arc-en-ciel"; the
// left one takes the next hue at each dab.
TEST(BrushTools, RainbowAndTheRightButton) {
  TBrushFixture F;
  F.OpenPicture(200, 100);
  TBrushTool T;
  T.Options.TipButton = TipSquare;
  T.Options.Radius = 3;
  T.Options.Mode = BrushModeRainbow;
  T.Options.Fore = 0x123456;
  T.Options.Back = 0x00FF00;
  const int Hue = RainbowHue;
  F.Press(T, 20, 20, mbRight);
  T.BrushMouseUp();
  EXPECT_EQ(F.Pixel(20, 20), TColor(0x00FF00));
  EXPECT_EQ(RainbowHue, Hue);
  F.Press(T, 100, 50);
  F.Move(T, 103, 50);
  T.BrushMouseUp();
  EXPECT_GE(StrokeState.DabCount, 4);
  EXPECT_EQ(RainbowHue, (Hue + StrokeState.DabCount) % 360);
  EXPECT_NE(F.Pixel(100, 50), TColor(0x123456));
}

// On a picture with a key colour the eraser paints that colour fully, with
// a hard tip, whatever the pressure.
TEST(BrushTools, TheEraserOnAKeyedPicture) {
  TBrushFixture F;
  auto D = Picture(120, 100, 0x808080);
  D->Layers.GetItem(0).Image.SetTransparentColor(0x00FF00);
  D->Layers.GetItem(0).Image.SetTransparent(true);
  F.OpenDocument(std::move(D));
  TBrushTool T;
  T.Options.Eraser = true;
  T.Options.TipButton = TipRound;
  T.Options.Radius = 30;  // soft above 20
  T.Options.PressurePosition = 1;
  T.Options.Back = clWhite;
  F.Press(T, 60, 50);
  EXPECT_EQ(StrokeState.Pressure, 100);
  for (int Y = 0; Y < StrokeState.Tip.Height(); ++Y)
    for (int X = 0; X < StrokeState.Tip.Width(); ++X) {
      const uint8_t V = StrokeState.Tip.ScanLine(Y)[3 * X];
      ASSERT_TRUE(V == 0 || V == 255) << X << "," << Y;
    }
  T.BrushMouseUp();
  EXPECT_EQ(F.Pixel(60, 50), TColor(0x00FF00));
  int Keyed = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 120; ++X) {
      const TColor C = F.Pixel(X, Y);
      ASSERT_TRUE(C == TColor(0x00FF00) || C == TColor(0x808080)) << X << "," << Y;
      Keyed += C == TColor(0x00FF00);
    }
  EXPECT_GT(Keyed, 1000);  // the soft disc cut at its middle grey
}

// On a layer with a mask the eraser makes pixels transparent; Undo gives the
// mask back byte for byte and leaves the picture alone.
TEST(BrushTools, TheEraserOnAMaskedLayer) {
  TBrushFixture F;
  auto D = Picture(100, 80);
  TBitmap Opaque = Solid(60, 50, clBlack);
  D->AddBitmapLayer(Solid(60, 50, clBlue), &Opaque, "Haut", 100, TPoint(10, 10));
  F.OpenDocument(std::move(D));
  F.V().SetActiveIndex(1);
  TLayerItem& L = F.Layer();
  const TBitmap Image = L.Image, Mask = L.Mask;
  TBrushTool T;
  T.Options.Eraser = true;
  T.Options.TipButton = TipSquare;
  T.Options.Radius = 4;
  F.Press(T, 5, 25);
  F.Move(T, 70, 25);  // past the layer's edge
  T.BrushMouseUp();
  EXPECT_TRUE(SameBytes(L.Image, Image));
  EXPECT_EQ(L.Mask.ScanLine(25)[3 * 30], 255);
  EXPECT_EQ(L.Mask.ScanLine(25)[3 * 59], 255);
  EXPECT_EQ(L.Mask.ScanLine(40)[3 * 30], 0);
  EXPECT_EQ(F.W->UndoList().GetCurrentItem()->GetParam(uvKind), ukMaskGrown);
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(L.Mask, Mask));
  EXPECT_TRUE(SameBytes(L.Image, Image));
}

// A stroke past the edge of an upper layer without a mask leaves the layer
// its size (growing it would cover the canvas in opaque white); with
// "AlphaDraw" on a masked layer, it grows the layer to the canvas.
TEST(BrushTools, AStrokePastAnUpperLayersEdge) {
  TBrushFixture F;
  auto D = Picture(200, 100);
  D->AddBitmapLayer(Solid(60, 50, clBlue), nullptr, "Sans masque", 100, TPoint(20, 20));
  TBitmap Opaque = Solid(60, 50, clBlack);
  D->AddBitmapLayer(Solid(60, 50, clBlue), &Opaque, "Masque", 100, TPoint(20, 20));
  F.OpenDocument(std::move(D));
  TBrushTool T;
  T.Options.TipButton = TipSquare;
  T.Options.Radius = 3;
  T.Options.Fore = 0x0000FF;
  auto Stroke = [&](int Index) {
    F.V().SetActiveIndex(Index);
    auto Ctx = ActiveEditContext();
    Ctx->Work.reset();
    Ctx->AutoExpandLayer = true;
    Ctx->AlphaDraw = true;
    const TPoint A = F.At(30, 25), B = F.At(120, 25);
    T.BrushMouseDown(*Ctx, mbLeft, {}, A.X, A.Y);
    T.BrushMouseMove(F.V(), {}, B.X, B.Y);
    T.BrushMouseUp();
  };
  Stroke(1);
  TLayerItem& Plain = F.V().Layers.GetItem(1);
  EXPECT_EQ(Plain.GetBounds(), TRect(20, 20, 80, 70));
  EXPECT_EQ(F.Pixel(59, 25), TColor(0x0000FF));
  EXPECT_EQ(F.Pixel(30, 40), TColor(0xFF0000));
  UndoStep(*ActiveEditContext());
  EXPECT_EQ(F.Pixel(59, 25), TColor(0xFF0000));

  Stroke(2);
  TLayerItem& Masked = F.V().Layers.GetItem(2);
  EXPECT_EQ(Masked.GetBounds(), TRect(0, 0, 200, 100));
  // Layer point (120, 25) of the old bounds is canvas (140, 45).
  EXPECT_EQ(Masked.Image.ScanLine(45)[3 * 140 + 2], 0xFF);
  EXPECT_EQ(Masked.Mask.ScanLine(45)[3 * 140], 0);
  EXPECT_EQ(Masked.Mask.ScanLine(90)[3 * 140], 255);
  UndoStep(*ActiveEditContext());
  EXPECT_EQ(Masked.GetBounds(), TRect(20, 20, 80, 70));
}

// The Shift press joins the previous stroke's last point; Undo takes back
// every pixel of that run, its start included.
TEST(BrushTools, UndoAfterAShiftContinuation) {
  TBrushFixture F;
  F.OpenPicture(300, 200);
  TBrushTool T;
  T.Options.ToolNumber = ToolPinceau1;
  T.Options.TipButton = TipRound;
  T.Options.Radius = 12;
  F.Press(T, 40, 40);
  F.Move(T, 60, 60);
  T.BrushMouseUp();
  const TBitmap AfterFirst = F.Layer().Image;
  F.Press(T, 250, 150, mbLeft, {ssShift});
  T.BrushMouseUp();
  EXPECT_EQ(F.Blue(150, 105), 0);  // on the joining run
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(F.Layer().Image, AfterFirst));
}

// "Pastel" lets the paint through where its grain is dark only.
TEST(BrushTools, PastelPaintsThroughItsGrain) {
  TBrushFixture F;
  F.OpenPicture(200, 200);
  const TBrushList L = SquareBrush(60);
  TBrushTool T;
  T.Options.Advanced = true;
  T.Options.Brush = L.Items[0].get();
  T.Options.Mode = BrushModePastel;
  F.Press(T, 100, 100);
  const TBitmap Grain = StrokeState.Texture;
  ASSERT_EQ(Grain.Width(), 96);
  T.BrushMouseUp();
  int Light = 0, Dark = 0;
  for (int Y = 71; Y < 130; ++Y)
    for (int X = 71; X < 130; ++X) {
      const int G = Grain.ScanLine(Y % 96)[3 * (X % 96)];
      ASSERT_NEAR(F.Blue(X, Y), G, 2) << X << "," << Y;
      Light += G > 250;
      Dark += G < 5;
    }
  EXPECT_GT(Light, 100);
  EXPECT_GT(Dark, 100);
}

// A picture of two tips in the advanced brush with no brush chosen does nothing.
TEST(BrushTools, NoBrushNoStroke) {
  TBrushFixture F;
  F.OpenPicture(100, 100);
  TBrushTool T;
  T.Options.Advanced = true;
  F.Press(T, 50, 50);
  EXPECT_FALSE(StrokeState.Stroke);
  EXPECT_EQ(F.W->UndoList().GetCount(), 0);
}

TEST(BrushTools, TheAirbrushDensityZeroPaintsTheWholeDisc) {
  TBrushFixture F;
  F.OpenPicture(100, 100);
  TAirbrushTool T;
  T.Options.Radius = 10;
  T.Options.PressurePosition = 10;
  T.Options.DispersionPosition = 0;
  F.Press(T, 50, 50);
  T.AirbrushMouseUp();
  for (int Y = 35; Y < 65; ++Y)
    for (int X = 35; X < 65; ++X) {
      const int N = int(std::sqrt(double((X - 50) * (X - 50) + (Y - 50) * (Y - 50))));
      EXPECT_EQ(F.Blue(X, Y) < 255, N < 10) << X << "," << Y;
    }
  EXPECT_EQ(F.Blue(50, 50), 0);
  EXPECT_EQ(F.W->UndoList().GetCurrentItem()->GetParam(uvKind), ukImageGrown);
}

// Held still, the airbrush sprays at the press and at each tick of the
// timer: 537, 870, 1047, 1135 ms, then every 37 ms; one hue further each
// spray in "Arc-en-ciel"; nothing while both buttons are up.
TEST(BrushTools, TheAirbrushHeldStill) {
  TBrushFixture F;
  TOutilsForm& P = *F.Palette;
  F.OpenPicture(200, 150);
  P.UpdateToolAvailability();
  P.SelectTool(ToolAero);
  P.CBAeroGrad->SetChecked(true);
  QWidget* VP = F.W->ViewWidget().viewport();
  const TPoint C = F.At(60, 60);
  const QPoint At(C.X, C.Y);
  QCursor::setPos(VP->mapToGlobal(At));
  const int Hue = RainbowHue;
  QTest::mousePress(VP, Qt::LeftButton, {}, At);
  ASSERT_TRUE(StrokeState.Stroke);
  EXPECT_EQ(RainbowHue, (Hue + 1) % 360);
  std::vector<int> Times;
  int Clock = 0;
  for (int Tick = 0; Tick < 6; ++Tick) {
    Clock += P.AutoRepeat->interval();
    P.AutoRepeatTick();
    Times.push_back(Clock);
    EXPECT_EQ(RainbowHue, (Hue + 2 + Tick) % 360) << Tick;
  }
  EXPECT_EQ(Times, (std::vector<int>{537, 870, 1047, 1135, 1172, 1209}));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At);
  EXPECT_FALSE(StrokeState.Stroke);
  const int After = RainbowHue;
  P.AutoRepeatTick();
  EXPECT_EQ(RainbowHue, After);
  EXPECT_EQ(F.W->UndoList().GetCount(), 1);
}

// The outline of every tool.
TEST(BrushTools, TheOutlineOfEveryTool) {
  TBrushFixture F;
  TOutilsForm& P = *F.Palette;
  F.OpenPicture(100, 100);
  P.UpdateToolAvailability();
  const TPattern32 SavedPattern = CurrentPattern;
  CurrentPattern.PatternColour = Solid(16, 8, clRed);
  auto Outline = [] { return TBrushOutline{BrushOutlineShape, BrushOutlineWidth, BrushOutlineHeight}; };
  struct TCase {
    int Tool;
    std::function<void()> Set;
    TBrushOutline Expected;
  };
  const TCase Cases[] = {
      {ToolAero, [&] { P.SERAero->SetValue(20); }, {0, 39, 39}},
      {ToolTampon, [&] { P.SERTampon->SetValue(7); }, {0, 13, 13}},
      {ToolTampon, [&] {
         P.CBTamponMotif->SetChecked(true);
         P.CBTamponFixe->SetChecked(true);
         P.CBTamponFixe->OnClick();
       }, {1, 16, 8}},
      {ToolTampon, [&] {
         P.CBTamponFixe->SetChecked(false);
         P.CBTamponFixe->OnClick();
       }, {0, 13, 13}},
      {ToolArt, [&] { P.SERArt->SetValue(30); }, {0, 59, 59}},
      {ToolGoutte, [&] { P.SERGoutte->SetValue(5); }, {0, 9, 9}},
      {ToolDoigt, [&] { P.SERDoigt->SetValue(3); }, {0, 5, 5}},
      {ToolSelection, [] {}, {0, 0, 0}},
      {ToolRemplir, [] {}, {0, 0, 0}},
      {ToolPinceau2, [&] {
         P.ResetBrushes();
         P.CBBrush->setCurrentIndex(1);
         P.SEBrushTaille->SetValue(150);
       }, {1, 30, 30}},  // the blot's larger side 20, at 150 %
      {ToolPinceau2, [&] { P.SEBrushTaille->SetValue(33); }, {1, 7, 7}},
  };
  for (const TCase& C : Cases) {
    P.SelectTool(C.Tool);
    C.Set();
    EXPECT_EQ(Outline(), C.Expected) << C.Tool;
  }
  CurrentPattern = SavedPattern;
  P.CBTamponMotif->SetChecked(false);
  // The brush page, tip by tip, and the eraser alike.
  const TBrushOutline Tips[TipButtonCount] = {{1, 1, 1},   {1, 3, 3},   {0, 7, 7},   {0, 7, 7},
                                              {0, 11, 11}, {0, 15, 15}, {1, 3, 3},   {1, 5, 5},
                                              {1, 9, 9},   {1, 21, 21}, {0, 21, 21}, {2, 21, 21}};
  P.SERBrush->SetValue(10);
  for (int Tool : {ToolPinceau1, ToolGomme}) {
    P.SelectTool(Tool);
    for (int I = 0; I < TipButtonCount; ++I) {
      P.TlbDessin->actions()[I]->trigger();
      EXPECT_EQ(Outline(), Tips[I]) << Tool << " " << I;
    }
  }
  P.SERBrush->SetValue(4);
  EXPECT_EQ(Outline(), (TBrushOutline{2, 9, 9}));
  // An item whose text is no number counts as 3.
  EXPECT_EQ(AdvancedBrushOutline("abc", 100), (TBrushOutline{1, 3, 3}));
  EXPECT_EQ(AdvancedBrushOutline("abc", 150), (TBrushOutline{1, 5, 5}));
}
