// Fill, magic wand, line, shape stroke, blur, finger, clone stamp and
// artistic brush on real image windows with the real palette.
#include <gtest/gtest.h>

#include <QToolButton>
#include <optional>

#include "ToolFixtures.h"
#include "document/Calque.h"
#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/SelMask.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "raster/effects/Pattern32.h"
#include "raster/rasterise/Outlines24.h"
#include "shell/ActiveEditContext.h"
#include "tools/PixelTools.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

// The fixture's contexts pin the work rectangle to the layer; these follow
// the selection and carry the painting settings.
class TLiveContexts : public TActiveDocumentHost {
 public:
  explicit TLiveContexts(TFakeMain& M) : Main(M) {}
  TFakeMain& Main;
  bool AlphaDraw = false, AutoExpand = false;
  // Built anew on each call, so a test may change AlphaDraw or AutoExpand between two presses and
  // the next one sees it. A null context is passed on as it is.
  std::unique_ptr<TEditContext> ActiveEditContext() override {
    auto C = Main.ActiveEditContext();
    if (C) {
      // With no pinned work rectangle the tools have to work out their area from the selection,
      // which the selection tests here depend on.
      C->Work.reset();
      C->AlphaDraw = AlphaDraw;
      C->AutoExpandLayer = AutoExpand;
    }
    return C;
  }
};

// Collects the messages instead of showing them, so a test can check both that a warning came and,
// by an empty list, that none did.
class TRecordedBox : public TErrorMessageBox {
 public:
  std::vector<std::string> Texts;
  void ShowErrorMessage(const std::string& Text) override { Texts.push_back(Text); }
};

// Stands in for the held keys: 0 replaces the selection, 1 adds to it, 2 subtracts. Cleared counts
// how often a tool asked for the modifier to be dropped.
class TModifierHost : public TFakeOutilsHost {
 public:
  int Modifier = 0;
  int Cleared = 0;
  int SelectionModifier() const override { return Modifier; }
  void ClearSelectionModifier() override { ++Cleared; }
};

// Puts its own hosts over those of the base fixture. Each scoped installer is declared after the
// object it points to, and as members are destroyed in reverse order the installer is gone before
// its host.
struct TPixelFixture : TToolFixture {
  TLiveContexts Live{Main};
  TScopedActiveDocumentHost InstallLive{&Live};
  TRecordedBox Box;
  TScopedErrorMessageBox InstallBox{&Box};
  TModifierHost Modifiers;
  TScopedOutilsHost InstallModifiers{&Modifiers};
  TNewImgForm* W = nullptr;

  // W becomes the window opened last, and all the helpers below act on it. A test with two windows
  // must keep the first pointer itself.
  TNewImgForm* OpenDoc(const TMyImageLayered& Doc, const std::string& Name = "/tmp/image.png") {
    W = Open(Doc, false, Name, false);
    return W;
  }
  TMyImageLayered& Doc() { return W->Image(); }
  TLayerItem& Layer() { return *Doc().GetActiveLayer(); }
  TPoint Client(int X, int Y) { return Doc().ImageToScreenPoint(TPoint(X, Y)); }
  // Calls the tool's handler directly, without Qt events or the palette's chosen tool. Positions
  // are given on the canvas and turned into the client coordinates that handlers expect.
  void Down(TToolNumber Tool, int X, int Y, TMouseButton B = mbLeft, TShiftState S = {}) {
    const TPoint C = Client(X, Y);
    FindToolHandler(Tool)->MouseDown(B, S, C.X, C.Y);
  }
  void Move(TToolNumber Tool, int X, int Y, TShiftState S = {}) {
    const TPoint C = Client(X, Y);
    FindToolHandler(Tool)->MouseMove(S, C.X, C.Y);
  }
  void Up(TToolNumber Tool) { FindToolHandler(Tool)->MouseUp({}); }
  // Needs at least one point. A single one gives a press and a release with no move between, which
  // is enough for one dab.
  void Stroke(TToolNumber Tool, std::vector<TPoint> Points) {
    Down(Tool, Points[0].X, Points[0].Y);
    for (size_t I = 1; I < Points.size(); ++I) Move(Tool, Points[I].X, Points[I].Y);
    Up(Tool);
  }
  // Takes canvas coordinates, with the right and bottom bounds exclusive. The selection is shown
  // last, once its shape and rectangle are set.
  void ShowRectSelection(TRect CanvasRect) {
    TSelectionControl& S = W->Selection();
    S.SetShape(ssRect);
    S.SetSelectionRect(CanvasRect);
    S.SetVisible(true);
  }
  int UndoCount() { return W->UndoList().GetCount(); }
};

TColor Px(const TBitmap& B, int X, int Y) {
  const uint8_t* P = B.ScanLine(Y) + 3 * X;
  return TColor(P[2] | (P[1] << 8) | (P[0] << 16));
}
// The inverse of Px: blue goes in the first byte, so 0x123456 is stored as 0x12, 0x34, 0x56.
void SetPx(TBitmap& B, int X, int Y, TColor C) {
  uint8_t* P = B.ScanLine(Y) + 3 * X;
  P[0] = uint8_t(C >> 16), P[1] = uint8_t(C >> 8), P[2] = uint8_t(C);
}

// A picture whose every pixel differs from its neighbours.
std::unique_ptr<TMyImageLayered> Gradient(int W, int H) {
  TBitmap B(W, H, pf24bit);
  // Red is X * 5 and green Y * 7, both modulo 256. As 5 and 7 are odd, no value repeats within 256
  // pixels, so in these pictures a copied pixel tells exactly where it came from.
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) SetPx(B, X, Y, TColor((X * 5) & 255) | TColor(((Y * 7) & 255) << 8) | 0x400000);
  auto D = std::make_unique<TMyImageLayered>();
  D->NewFromBitmap(B, nullptr, "Fond");
  return D;
}

// In the mask 0 means selected and 255 not selected. The document must be active, as the mask is
// made from the active context.
std::unique_ptr<TBitmap> CanvasMask(TNewImgForm& W) {
  auto Ctx = ActiveEditContext();
  return CanvasSelectionMask(*Ctx, false, false);
}

}  // namespace

// --- fill ---

TEST(PixelTools, FillAtToleranceZeroTakesExactlyTheTouchingPixelsOfTheClickedColour) {
  TPixelFixture F;
  auto D = Picture(60, 40, clWhite);
  TBitmap& B = D->GetActiveLayer()->Image;
  // Column 30 cuts the picture into 0..29 and 31..59, so a fill that leaks past it shows at once.
  for (int Y = 0; Y < 40; ++Y) SetPx(B, 30, Y, clBlack);  // a wall
  // One step from white in each channel, the smallest difference that tolerance zero still has to
  // keep out.
  SetPx(B, 10, 10, 0xFEFEFE);                                // almost white
  F.OpenDoc(*D);
  F.Palette->SetPaletteColor(0x0000FF, false);
  F.Palette->SEFillTolerance->SetValue(0);
  F.Palette->SEFillOpacite->SetValue(100);
  F.Palette->CBMotifRemplir->SetChecked(false);
  F.Down(ToolRemplir, 5, 5);
  const TBitmap& L = F.Layer().Image;
  EXPECT_EQ(Px(L, 0, 0), TColor(0x0000FF));
  // The far corner of the left part, so the fill went all the way and not only round the click.
  EXPECT_EQ(Px(L, 29, 39), TColor(0x0000FF));
  EXPECT_EQ(Px(L, 10, 10), TColor(0xFEFEFE));
  EXPECT_EQ(Px(L, 30, 5), clBlack);
  EXPECT_EQ(Px(L, 31, 5), clWhite);  // beyond the wall
  EXPECT_EQ(F.UndoCount(), 1);
  EXPECT_EQ(F.W->UndoList().Names().back(), "Outil Remplissage");
  // Right button: the background colour.
  F.Palette->SetPaletteColor(0x00FF00, true);
  // This press is right of the wall, where the picture is still white, and the fill must reach the
  // last corner.
  F.Down(ToolRemplir, 40, 5, mbRight);
  EXPECT_EQ(Px(L, 59, 39), TColor(0x00FF00));
  EXPECT_TRUE(F.Box.Texts.empty());
}

TEST(PixelTools, FillOutsideAShownRectangularSelectionDoesNothingAndSaysNothing) {
  TPixelFixture F;
  auto D = Picture(60, 40, clWhite);
  F.OpenDoc(*D);
  F.ShowRectSelection(TRect(10, 10, 30, 30));
  const TBitmap Before = F.Layer().Image;
  F.Down(ToolRemplir, 40, 5);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Before));
  // A press with no effect must not leave an empty undo step either.
  EXPECT_EQ(F.UndoCount(), 0);
  EXPECT_TRUE(F.Box.Texts.empty());
  // Inside: the fill keeps to the selection.
  F.Down(ToolRemplir, 15, 15);
  // No colour was set in this test, so the fill takes the palette's starting foreground, black.
  // Pixel (5, 5) is white and touching too, yet lies outside the selection.
  EXPECT_EQ(Px(F.Layer().Image, 15, 15), clBlack);
  EXPECT_EQ(Px(F.Layer().Image, 5, 5), clWhite);
}

TEST(PixelTools, FillOnATransparentPointWarnsAndChangesNothing) {
  TPixelFixture F;
  auto D = std::make_unique<TMyImageLayered>();
  // In a layer mask black is opaque and white transparent. Here the columns 0 to 29 are
  // transparent, and the press at (10, 10) falls among them.
  TBitmap Mask = Solid(60, 40, clBlack);
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 30; ++X) SetPx(Mask, X, Y, clWhite);
  D->NewFromBitmap(Solid(60, 40, clWhite), &Mask, "Fond");
  F.OpenDoc(*D);
  const TBitmap Before = F.Layer().Image;
  F.Down(ToolRemplir, 10, 10);
  // An assertion, because the next line reads the first entry, which would not exist without a
  // warning.
  ASSERT_EQ(F.Box.Texts.size(), 1u);
  EXPECT_EQ(F.Box.Texts[0], "Aucun pixel à traiter !");
  EXPECT_TRUE(SameBytes(F.Layer().Image, Before));
  EXPECT_EQ(F.UndoCount(), 0);
}

// Painting on alpha: at a mostly transparent point the region is the mask's
// alone, whatever the colours under it; it becomes the colour and opaque.
TEST(PixelTools, FillOnAlphaSearchesTheMaskAloneWhereThePointIsMostlyTransparent) {
  TPixelFixture F;
  F.Live.AlphaDraw = true;
  auto D = std::make_unique<TMyImageLayered>();
  TBitmap Image = Solid(60, 40, clWhite), Mask = Solid(60, 40, clBlack);
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 60; ++X) {
      // The rest of the mask stays 0, so at tolerance zero the region ends after column 29.
      if (X < 30) SetPx(Mask, X, Y, 0xC8C8C8);  // 200: mostly transparent
      if (X % 7 == 0) SetPx(Image, X, Y, 0x123456);  // stripes the mask does not see
    }
  D->NewFromBitmap(Image, &Mask, "Fond");
  F.OpenDoc(*D);
  F.Palette->SetPaletteColor(0x0000FF, false);
  F.Palette->SEFillTolerance->SetValue(0);
  F.Down(ToolRemplir, 10, 10);
  const TLayerItem& L = F.Layer();
  // Columns 0, 7 and 14 are stripes and 29 is the last of the region. A search that also looked at
  // the colours would stop at the first stripe.
  for (int X : {0, 7, 14, 29}) {
    EXPECT_EQ(Px(L.Image, X, 20), TColor(0x0000FF)) << X;
    EXPECT_EQ(L.Mask.ScanLine(20)[3 * X], 0) << X;
  }
  // Column 35 is a stripe and 36 is white, both in the opaque half: the fill must leave picture
  // pixels there as they were.
  EXPECT_EQ(Px(L.Image, 35, 20), TColor(0x123456));
  EXPECT_EQ(Px(L.Image, 36, 20), clWhite);
  EXPECT_TRUE(F.Box.Texts.empty());
  // One undo gives picture and mask back.
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(F.Layer().Image, Image));
  EXPECT_TRUE(SameBytes(F.Layer().Mask, Mask));
}

// On alpha a press beside the layer passes the transparency checks; with
// no growth of the layer there is nothing to fill, and nothing is read there.
TEST(PixelTools, FillOnAlphaBesideALayerThatDoesNotGrowChangesNothing) {
  TPixelFixture F;
  F.Live.AlphaDraw = true;
  auto D = Picture(200, 100, clWhite);
  const TBitmap Opaque = Solid(60, 40, clBlack);
  // The layer covers canvas columns 50 to 109 and rows 20 to 59, so the press at (10, 10) is
  // beside it.
  D->AddBitmapLayer(Solid(60, 40, 0x00FF00), &Opaque, "#1", 100, TPoint(50, 20));
  F.OpenDoc(*D);
  SelectLayer(*ActiveEditContext(), 1);
  const TBitmap Before = F.Layer().Image;
  F.Down(ToolRemplir, 10, 10);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Before));
  EXPECT_EQ(F.UndoCount(), 0);
  EXPECT_TRUE(F.Box.Texts.empty());
  F.Down(ToolRemplir, 60, 30);
  // The press at canvas (60, 30) is layer point (10, 10) once the layer's position (50, 20) is
  // taken off.
  EXPECT_EQ(Px(F.Layer().Image, 10, 10), clBlack);
}

TEST(PixelTools, FillWithPatternAndNoPatternDefinedChangesNoPixel) {
  TPixelFixture F;
  auto D = Picture(60, 40, clWhite);
  F.OpenDoc(*D);
  // Checked while a pattern was loaded; the pattern went since.
  CurrentPattern.PatternColour = Solid(4, 4, 0x00FF00);
  F.Palette->CBMotifRemplir->SetChecked(true);
  // Takes the pattern away behind the checked box. The assertion that follows makes sure the box
  // stayed checked, so that the press really takes the pattern path.
  CurrentPattern.PatternColour = TBitmap();
  CurrentPattern.PatternMask = TBitmap();
  ASSERT_TRUE(F.Palette->CBMotifRemplir->Checked());
  const TBitmap Before = F.Layer().Image;
  F.Down(ToolRemplir, 10, 10);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Before));
  EXPECT_TRUE(F.Box.Texts.empty());
  // With a pattern it tiles the region, its transparent pixels left out.
  CurrentPattern.PatternColour = Solid(2, 1, 0x00FF00);
  CurrentPattern.PatternMask = Solid(2, 1, clBlack);
  SetPx(CurrentPattern.PatternMask, 1, 0, clWhite);
  F.Down(ToolRemplir, 10, 10);
  EXPECT_EQ(Px(F.Layer().Image, 10, 10), TColor(0x00FF00));
  EXPECT_EQ(Px(F.Layer().Image, 11, 10), clWhite);
  EXPECT_EQ(Px(F.Layer().Image, 58, 39), TColor(0x00FF00));
  // CurrentPattern is global and outlives the fixture, so it is emptied for the tests that follow.
  CurrentPattern.PatternColour = TBitmap();
  CurrentPattern.PatternMask = TBitmap();
}

// --- magic wand ---

namespace {
// Two red squares apart on white: (5..14, 5..14) and (40..49, 20..29).
std::unique_ptr<TMyImageLayered> TwoSquares() {
  auto D = Picture(60, 40, clWhite);
  TBitmap& B = D->GetActiveLayer()->Image;
  for (int Y = 0; Y < 10; ++Y)
    for (int X = 0; X < 10; ++X) {
      SetPx(B, 5 + X, 5 + Y, 0x0000FF);
      SetPx(B, 40 + X, 20 + Y, 0x0000FF);
    }
  return D;
}
}  // namespace

TEST(PixelTools, WandSelectsTheTouchingRegionOrWithColourEveryMatchingPixel) {
  TPixelFixture F;
  auto D = TwoSquares();
  F.OpenDoc(*D);
  F.Palette->EdiMagicTolerance->SetValue(0);
  F.Palette->CBMagicCouleur->SetChecked(false);
  // The right button does nothing.
  F.Down(ToolMagic, 7, 7, mbRight);
  // Only the shape is checked, since a wand result is a bitmap selection and the right button must
  // not make one.
  EXPECT_NE(F.W->Selection().Shape(), ssBitmap);
  F.Down(ToolMagic, 7, 7);
  EXPECT_EQ(F.W->Selection().Shape(), ssBitmap);
  EXPECT_EQ(F.W->Selection().SelectionRect(), TRect(5, 5, 15, 15));
  F.Palette->CBMagicCouleur->SetChecked(true);
  F.Down(ToolMagic, 7, 7);
  // The bounds now span both squares, from (5, 5) to (50, 30) exclusive. They also enclose white,
  // so the mask is read to show that only matching pixels were taken.
  EXPECT_EQ(F.W->Selection().SelectionRect(), TRect(5, 5, 50, 30));
  auto Mask = CanvasMask(*F.W);
  ASSERT_TRUE(Mask);
  // Each mask pixel is three bytes, so 3 * 45 is the first byte of column 45.
  EXPECT_EQ(Mask->ScanLine(25)[3 * 45], 0);    // the other square: selected
  EXPECT_EQ(Mask->ScanLine(25)[3 * 20], 255);  // white between: not
  // Selections are not undoable.
  EXPECT_EQ(F.UndoCount(), 0);
  // At least once for each of the two left presses, so a held modifier does not stick to the next
  // click.
  EXPECT_GE(F.Modifiers.Cleared, 2);
}

TEST(PixelTools, WandAddsWithCtrlAndSubtractsWithAltOverAShownSelection) {
  TPixelFixture F;
  auto D = TwoSquares();
  F.OpenDoc(*D);
  F.Palette->EdiMagicTolerance->SetValue(0);
  F.Palette->CBMagicCouleur->SetChecked(false);
  F.Down(ToolMagic, 7, 7);
  // Shown by hand before each combined press, because the modifier has no effect over a hidden
  // selection.
  F.W->Selection().SetVisible(true);
  F.Modifiers.Modifier = 1;
  F.Down(ToolMagic, 45, 25);
  EXPECT_EQ(F.W->Selection().SelectionRect(), TRect(5, 5, 50, 30));
  F.W->Selection().SetVisible(true);
  F.Modifiers.Modifier = 2;
  F.Down(ToolMagic, 7, 7);
  // Taking the first square away shrinks the bounds to the second one, so the rectangle is worked
  // out anew and not merely kept.
  EXPECT_EQ(F.W->Selection().SelectionRect(), TRect(40, 20, 50, 30));
  // The mode counts only over a shown selection.
  F.W->Selection().SetVisible(false);
  F.Modifiers.Modifier = 1;
  F.Down(ToolMagic, 7, 7);
  // With the selection hidden, modifier 1 is ignored and the press replaces what was there: only
  // the first square is left.
  EXPECT_EQ(F.W->Selection().SelectionRect(), TRect(5, 5, 15, 15));
}

TEST(PixelTools, AWandSelectionInvertedTwiceIsTheSameSelection) {
  TPixelFixture F;
  auto D = TwoSquares();
  F.OpenDoc(*D);
  F.Palette->EdiMagicTolerance->SetValue(0);
  F.Palette->CBMagicCouleur->SetChecked(true);
  F.Down(ToolMagic, 7, 7);
  auto First = CanvasMask(*F.W);
  const TRect Rect = F.W->Selection().SelectionRect();
  // Afterwards a pixel in a square reads 255 and the white corner reads 0. Checking both keeps the
  // test from passing if the inversion did nothing.
  F.Palette->InvertWandSelection();
  auto Inverted = CanvasMask(*F.W);
  ASSERT_TRUE(First && Inverted);
  EXPECT_EQ(Inverted->ScanLine(7)[3 * 7], 255);
  EXPECT_EQ(Inverted->ScanLine(0)[0], 0);
  F.Palette->InvertWandSelection();
  auto Twice = CanvasMask(*F.W);
  ASSERT_TRUE(Twice);
  EXPECT_TRUE(SameBytes(*First, *Twice));
  // The mask alone is not enough. The inverted selection reaches the canvas corner, so its bounds
  // must shrink back too.
  EXPECT_EQ(F.W->Selection().SelectionRect(), Rect);
}

// --- line ---

namespace {
// Sets every line option at once, so that a test does not depend on the palette's starting values.
void SetLine(TOutilsForm& P, int Width, bool Duotone, bool Head1, bool Head2, int Opacity, bool Smooth) {
  P.SELineWidth->SetValue(Width);
  P.CBLineDuotone->SetChecked(Duotone);
  P.CBFleche1->SetChecked(Head1);
  P.CBFleche2->SetChecked(Head2);
  P.SELineOpacite->SetValue(Opacity);
  P.CBLisserLigne->SetChecked(Smooth);
}
}  // namespace

TEST(PixelTools, LineOfWidthOneWithTwoColoursIsPlainForeground) {
  TPixelFixture F;
  auto D = Picture(60, 40, clWhite);
  F.OpenDoc(*D);
  F.Palette->SetPaletteColor(0x0000FF, false);
  F.Palette->SetPaletteColor(0x00FF00, true);
  SetLine(*F.Palette, 1, true, false, false, 100, false);
  const TPoint A = F.Client(5, 20), B = F.Client(50, 20);
  // The rectangle holds a start and an end point in client coordinates, not ordered bounds: the
  // top may be greater than the bottom when a line runs upwards.
  F.Palette->DrawLine(TRect(A.X, A.Y, B.X, B.Y));
  for (int X = 5; X <= 50; ++X) EXPECT_EQ(Px(F.Layer().Image, X, 20), TColor(0x0000FF)) << X;
  EXPECT_EQ(Px(F.Layer().Image, 20, 19), clWhite);
  EXPECT_EQ(F.W->UndoList().Names().back(), "Outil Ligne");
}

TEST(PixelTools, AShortLineWithTwoHeadsIsDrawnWithoutThem) {
  // Each call builds a fixture of its own, so both lines start on the same white picture. The
  // bitmap is returned by value because the window closes with the fixture.
  auto Draw = [](bool Heads) {
    TPixelFixture F;
    auto D = Picture(60, 40, clWhite);
    F.OpenDoc(*D);
    SetLine(*F.Palette, 2, false, Heads, false, 100, true);
    const TPoint A = F.Client(20, 20), B = F.Client(30, 20);  // 10 pixels, heads of 11
    F.Palette->DrawLine(TRect(A.X, A.Y, B.X, B.Y));
    return F.Layer().Image;
  };
  const TBitmap With = Draw(true), Without = Draw(false);
  EXPECT_TRUE(SameBytes(With, Without));
  EXPECT_EQ(Px(Without, 25, 20), clBlack);
}

TEST(PixelTools, LineOpacityBlendsTheOldPixelsBackOverTheFullLine) {
  auto Draw = [](int Opacity, TBitmap* Old) {
    TPixelFixture F;
    auto D = Gradient(60, 40);
    // Read before the document is opened and drawn on, as the old pixels are half of the expected
    // blend.
    if (Old) *Old = D->GetActiveLayer()->Image;
    F.OpenDoc(*D);
    SetLine(*F.Palette, 5, false, false, false, Opacity, true);
    const TPoint A = F.Client(5, 8), B = F.Client(50, 30);
    F.Palette->DrawLine(TRect(A.X, A.Y, B.X, B.Y));
    return F.Layer().Image;
  };
  TBitmap Old;
  const TBitmap Full = Draw(100, &Old), Faint = Draw(40, nullptr);
  int Changed = 0;
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 60; ++X)
      for (int C = 0; C < 3; ++C) {
        const int O = Old.ScanLine(Y)[3 * X + C], L = Full.ScanLine(Y)[3 * X + C];
        // At opacity 40 the old pixel weighs 60 parts in 100. An old value of 200 under a full
        // line of 0 gives 0 + 200 * 60 / 100 = 120. One step of difference is allowed for
        // rounding.
        const int Expected = L + (O - L) * 60 / 100;
        ASSERT_NEAR(Faint.ScanLine(Y)[3 * X + C], Expected, 1) << X << "," << Y;
        Changed += O != L;
      }
  // Without this the test would pass with no line at all, since then old, full and faint would be
  // equal everywhere.
  EXPECT_GT(Changed, 100);
}

TEST(PixelTools, TheLinesUndoRegionGrowsByTheWidthTheHeadAndOne) {
  struct TCase {
    int Width;
    bool Head;
    int Grow;
  };
  // Without a head the growth is the width plus one: 4 gives 5 and 1 gives 2. A head adds 6 more
  // at width 4 and 7 more at width 7.
  const TCase Cases[] = {{4, false, 5}, {4, true, 11}, {1, false, 2}, {7, true, 15}};
  for (const TCase& C : Cases) {
    TPixelFixture F;
    auto D = Picture(200, 200, clWhite);
    F.OpenDoc(*D);
    SetLine(*F.Palette, C.Width, false, false, C.Head, 100, true);
    // The line runs upwards, from row 90 to 70, so the region must also put its bounds in order:
    // for growth 5 it is (55, 65, 125, 95). The picture is large enough that nothing is clipped at
    // its border.
    const TPoint A = F.Client(60, 90), B = F.Client(120, 70);
    F.Palette->DrawLine(TRect(A.X, A.Y, B.X, B.Y));
    TUndoBmpItem* Item = F.W->UndoList().GetCurrentItem();
    ASSERT_NE(Item, nullptr);
    EXPECT_EQ(Item->Rect, TRect(60 - C.Grow, 70 - C.Grow, 120 + C.Grow, 90 + C.Grow)) << C.Width << C.Head;
  }
}

// --- shape stroke and fill ---

TEST(PixelTools, ARectangleFilledAndOutlinedTakesBothColoursAndBothNames) {
  TPixelFixture F;
  auto D = Picture(80, 60, clWhite);
  F.OpenDoc(*D);
  F.Palette->SetPaletteColor(0x0000FF, false);
  F.Palette->SetPaletteColor(0x00FF00, true);
  F.Palette->CBContour->SetChecked(true);
  F.Palette->CBRemplir->SetChecked(true);
  F.Palette->CBMotifRemplir->SetChecked(false);
  F.Palette->SELineWidth->SetValue(2);
  // The outline, two pixels wide, follows the edges at columns 20 and 60 and rows 10 and 50, and
  // so reaches a little outside the rectangle itself.
  F.ShowRectSelection(TRect(20, 10, 60, 50));
  F.Palette->StrokeFillShape();
  const TBitmap& L = F.Layer().Image;
  EXPECT_EQ(Px(L, 40, 30), TColor(0x00FF00));  // inside: background
  EXPECT_EQ(Px(L, 20, 30), TColor(0x0000FF));  // on the outline: foreground
  EXPECT_EQ(Px(L, 40, 10), TColor(0x0000FF));
  EXPECT_EQ(Px(L, 5, 5), clWhite);
  EXPECT_EQ(Px(L, 70, 30), clWhite);
  ASSERT_EQ(F.UndoCount(), 1);
  EXPECT_EQ(F.W->UndoList().Names().back(), "Contour/Remplir");
  // One undo takes back fill and outline, the part of the stroke outside the rectangle too.
  UndoStep(*ActiveEditContext());
  // The whole canvas is compared, as an undo region cut to the rectangle would leave the outer
  // part of the outline behind.
  for (int Y = 0; Y < 60; ++Y)
    for (int X = 0; X < 80; ++X) ASSERT_EQ(Px(F.Layer().Image, X, Y), clWhite) << X << "," << Y;
}

// --- blur, finger, artistic brush ---

TEST(PixelTools, BlurLeavesAHardEdgeAtTheSelection) {
  TPixelFixture F;
  auto D = Gradient(80, 60);
  F.OpenDoc(*D);
  F.Palette->SERGoutte->SetValue(10);
  F.ShowRectSelection(TRect(0, 0, 40, 60));
  TBitmap Expected = F.Layer().Image;
  // Column 40 is the first one outside the selection, so the dab of radius 10 lies across the edge
  // and only its left part may take effect.
  F.Down(ToolGoutte, 40, 30);
  F.Up(ToolGoutte);
  EXPECT_EQ(F.W->UndoList().Names().back(), "Outil Flou");
  // Exactly the dab within the selection: nothing of the edge blended back.
  BlurDab(Expected, 40, 30, 10, F.Palette->TBGoutte->Position() * 10, TRect(0, 0, 40, 60));
  EXPECT_TRUE(SameBytes(F.Layer().Image, Expected));
  // D was not touched by the stroke, so it still has the old pixel. This shows that the dab did
  // change the picture next to the edge and that two untouched pictures were not compared.
  EXPECT_NE(Px(Expected, 39, 30), Px(D->GetActiveLayer()->Image, 39, 30));
}

TEST(PixelTools, TheFingerTakesItsFirstDirectionFromThePressAndAPressAloneChangesNothing) {
  TPixelFixture F;
  auto D = Gradient(120, 80);
  F.OpenDoc(*D);
  F.Palette->SERDoigt->SetValue(6);
  const TBitmap Old = F.Layer().Image;
  F.Down(ToolDoigt, 50, 40);
  F.Up(ToolDoigt);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Old));
  // A stroke ending far right, then a press left of it moving one step right.
  F.Stroke(ToolDoigt, {{90, 20}, {100, 20}});
  // Copied after the first stroke, so the comparison at the end covers only what the second stroke
  // adds.
  TBitmap Expected = F.Layer().Image;
  F.Stroke(ToolDoigt, {{50, 60}, {51, 60}});
  const TRect Clip(0, 0, 120, 80);
  // A single dab at the moved point with direction (-1, 0), from 51 back to the press at 50. Had
  // the end of the earlier stroke at (100, 20) been used, the direction would point far to the
  // right.
  SmudgeDab(Expected, nullptr, 51, 60, 6, F.Palette->TBDoigt->Position() * 10, -1, 0, Clip);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Expected));
}

TEST(PixelTools, TintStampsAtEveryPointTheOtherEffectsOnlyBeyondTheSpacing) {
  struct TCase {
    int Effect;
    int AfterSmallSteps;
  };
  // Effect 8 counts the press and five moves, which makes six dabs. The other two have only the
  // press, as their moves end five pixels from it, within the spacing.
  const TCase Cases[] = {{8, 6}, {0, 1}, {3, 1}};
  for (const TCase& C : Cases) {
    TPixelFixture F;
    auto D = Gradient(200, 100);
    F.OpenDoc(*D);
    F.Palette->EdiArtMode->SetItemIndex(C.Effect);
    F.Palette->SERArt->SetValue(20);  // spacing 3 x 3
    F.Down(ToolArt, 50, 50);
    for (int X = 51; X <= 55; ++X) F.Move(ToolArt, X, 50);
    EXPECT_EQ(StrokeState.DabCount, C.AfterSmallSteps) << C.Effect;
    // Fifteen pixels from the press is beyond the spacing. The jump adds exactly one dab to each
    // effect: the gap is not filled with dabs in between.
    F.Move(ToolArt, 65, 50);
    EXPECT_EQ(StrokeState.DabCount, C.AfterSmallSteps + 1) << C.Effect;
    F.Up(ToolArt);
    EXPECT_EQ(F.W->UndoList().Names().back(), "Outil Pinceau artistique");
  }
}

// --- clone stamp ---

namespace {
// Brings the clone settings to a known state. The alignment is reset because one kept from an
// earlier stroke would decide the offset instead of the first press. The pattern option is turned
// off, so a pattern test must check it afterwards.
void SetClone(TOutilsForm& P, int Radius, bool Fixed) {
  P.SERTampon->SetValue(Radius);
  P.TBTampon->setValue(10);
  P.CBTamponFixe->SetChecked(Fixed);
  ResetCloneAlignment();
  P.CBTamponPrecis->SetChecked(true);
  P.CBTamponMotif->SetChecked(false);
}
}  // namespace

TEST(PixelTools, ASecondCloneStrokeKeepsTheSourceTargetAlignment) {
  TPixelFixture F;
  auto D = Gradient(200, 100);
  F.OpenDoc(*D);
  const TBitmap Old = F.Layer().Image;
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 20, 20);
  // The press at (120, 20) with the origin at (20, 20) fixes the offset at (-100, 0), so (125, 21)
  // copies (25, 21).
  F.Stroke(ToolTampon, {{120, 20}, {125, 20}});
  F.Stroke(ToolTampon, {{150, 70}});
  const TBitmap& L = F.Layer().Image;
  EXPECT_EQ(Px(L, 120, 20), Px(Old, 20, 20));
  EXPECT_EQ(Px(L, 125, 21), Px(Old, 25, 21));
  // The second stroke keeps the offset of -100 and reads from column 50. Had the alignment started
  // again, this pixel would show the origin (20, 20).
  EXPECT_EQ(Px(L, 150, 70), Px(Old, 50, 70));
  EXPECT_EQ(Px(L, 151, 71), Px(Old, 51, 71));
  EXPECT_EQ(F.UndoCount(), 2);
  EXPECT_EQ(F.W->UndoList().Names().back(), "Outil Tampon de clonage");
}

TEST(PixelTools, FixedCloningCopiesRoundTheOriginForEveryDab) {
  TPixelFixture F;
  auto D = Gradient(200, 100);
  F.OpenDoc(*D);
  const TBitmap Old = F.Layer().Image;
  SetClone(*F.Palette, 2, true);
  F.Down(ToolCloneOriginPick, 20, 20);
  F.Stroke(ToolTampon, {{100, 20}, {140, 20}});
  F.Stroke(ToolTampon, {{150, 70}});
  const TBitmap& L = F.Layer().Image;
  // The last dab over a pixel decides it: the ends of each stroke.
  for (TPoint P : {TPoint(140, 20), TPoint(150, 70)}) {
    // Both strokes end on the pixel of the origin although they end at different places, which no
    // constant offset could give.
    EXPECT_EQ(Px(L, P.X, P.Y), Px(Old, 20, 20)) << P.X;
    EXPECT_EQ(Px(L, P.X + 1, P.Y - 1), Px(Old, 21, 19)) << P.X;
  }
  // Left of the first press, so it shows the dab at (100, 20), which copied (19, 20) from beside
  // the origin.
  EXPECT_EQ(Px(L, 99, 20), Px(Old, 19, 20));
}

TEST(PixelTools, CloningWithinALayerNeverCopiesItsOwnPaint) {
  TPixelFixture F;
  auto D = Gradient(200, 100);
  F.OpenDoc(*D);
  const TBitmap Old = F.Layer().Image;
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 20, 50);
  // Offset -20: from 60 on, the source is paint of this very stroke.
  std::vector<TPoint> Path;
  for (int X = 40; X <= 100; X += 2) Path.push_back(TPoint(X, 50));
  F.Stroke(ToolTampon, Path);
  // Pixel 100 must show the old pixel 80. Read from the live layer, 80 would already be a copy of
  // 60, that of 40 and that of 20, and the old pixel 20 would repeat along the stroke.
  for (int X = 40; X <= 100; X += 10) EXPECT_EQ(Px(F.Layer().Image, X, 50), Px(Old, X - 20, 50)) << X;
}

TEST(PixelTools, ACloneSourceInAnotherWindowWorksUntilThatWindowCloses) {
  TPixelFixture F;
  auto Source = Gradient(100, 80);
  TNewImgForm* SW = F.OpenDoc(*Source, "/tmp/source.png");
  // Copied by value because the source window is destroyed further down.
  const TBitmap Src = SW->Image().GetActiveLayer()->Image;
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 30, 30);
  auto Target = Picture(100, 80, clWhite);
  F.OpenDoc(*Target, "/tmp/target.png");
  // The offset is (-30, -10) across the two windows, so target (62, 41) takes source (32, 31).
  F.Stroke(ToolTampon, {{60, 40}});
  EXPECT_EQ(Px(F.Layer().Image, 60, 40), Px(Src, 30, 30));
  EXPECT_EQ(Px(F.Layer().Image, 62, 41), Px(Src, 32, 31));
  // Destroys the source window with its document, so SW must not be used from here on. The events
  // are then processed so that any pending clean-up is done before the press.
  delete SW->SubWindow();
  QApplication::processEvents();
  const TBitmap Before = F.Layer().Image;
  std::string Text;
  // Arranged before the press, because the message box opens during it and needs an answer to let
  // the handler return.
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->close(); }, &Text);
  F.Down(ToolTampon, 20, 20);
  EXPECT_EQ(Text, "Vous devez définir l'origine du tampon en maintenant la touche CTRL enfoncée\net en cliquant sur "
                  "la zone à dupliquer.");
  EXPECT_FALSE(IsPaintStrokeRunning());
  EXPECT_TRUE(SameBytes(F.Layer().Image, Before));
  // The one step is the stroke made while the source was open. The refused press added none and
  // left no stroke running.
  EXPECT_EQ(F.UndoCount(), 1);
}

// A deleted source layer is never replaced by another one, even a new layer.
TEST(PixelTools, ADeletedSourceLayerShowsTheOriginMessage) {
  TPixelFixture F;
  auto D = Gradient(100, 80);
  D->AddBitmapLayer(Solid(100, 80, 0x0000FF), nullptr, "#1", 100, TPoint(0, 0));
  F.OpenDoc(*D);
  SelectLayer(*ActiveEditContext(), 1);
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 30, 30);
  F.Doc().Layers.Delete(1);
  // The new layer has the index, name, size and place of the deleted one, so a source looked up by
  // any of these would be found again by mistake.
  F.Doc().AddBitmapLayer(Solid(100, 80, 0x00FF00), nullptr, "#1", 100, TPoint(0, 0));
  const int Before = F.UndoCount();
  std::string Text;
  AnswerMessageBox([](TMsgDlgForm* Box) { Box->close(); }, &Text);
  F.Down(ToolTampon, 60, 40);
  EXPECT_FALSE(Text.empty());
  EXPECT_EQ(F.UndoCount(), Before);
}

TEST(PixelTools, TheRightButtonDragMovesOnlyTheCross) {
  TPixelFixture F;
  auto D = Gradient(200, 100);
  F.OpenDoc(*D);
  const TBitmap Old = F.Layer().Image;
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 20, 20);
  F.Down(ToolTampon, 100, 50, mbRight);
  TPoint Centre;
  ASSERT_TRUE(CloneCrosshairShown(Centre));
  EXPECT_EQ(Centre, F.Client(20, 20));
  // The drag moves the cross by its own distance: 10 right and 5 down take it from (20, 20) to
  // (30, 25).
  F.Move(ToolTampon, 110, 55);
  ASSERT_TRUE(CloneCrosshairShown(Centre));
  EXPECT_EQ(Centre, F.Client(30, 25));
  F.Up(ToolTampon);
  EXPECT_FALSE(CloneCrosshairShown(Centre));
  EXPECT_EQ(F.UndoCount(), 0);
  EXPECT_TRUE(SameBytes(F.Layer().Image, Old));
  EXPECT_FALSE(IsPaintStrokeRunning());
}

// The cross, XORed in 0xFFD8CE over the view: 17 pixels across, 16 up and
// down, the centre once; drawn again, the view is as before.
TEST(PixelTools, TheCrossPixelMapBeforeAndAfterRemoval) {
  TPixelFixture F;
  auto D = Gradient(200, 100);
  F.OpenDoc(*D);
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 50, 50);
  // The press is on the origin and no move follows, so the cross stands at (50, 50).
  F.Down(ToolTampon, 50, 50, mbRight);
  TMyImageLayered& V = F.Doc();
  // Brings the screen buffer up to date before it is copied. The same is done after the release,
  // so both copies show a finished view.
  V.PaintPending();
  TPoint C;
  ASSERT_TRUE(CloneCrosshairShown(C));
  const TBitmap With = V.ScreenBuffer();
  F.Up(ToolTampon);
  V.PaintPending();
  const TBitmap Without = V.ScreenBuffer();
  int Crossed = 0;
  // The square reaches two pixels beyond the arms of eight, so stray pixels around the cross are
  // caught as well.
  for (int Y = C.Y - 10; Y <= C.Y + 10; ++Y)
    for (int X = C.X - 10; X <= C.X + 10; ++X) {
      const bool OnCross = (Y == C.Y && std::abs(X - C.X) <= 8) || (X == C.X && std::abs(Y - C.Y) <= 8);
      const TColor A = V.ScreenBuffer().Canvas().GetPixel(X, Y);
      const TColor B = const_cast<TBitmap&>(With).Canvas().GetPixel(X, Y);
      EXPECT_EQ(B, OnCross ? (A ^ 0xFFD8CE) : A) << X << "," << Y;
      Crossed += OnCross;
    }
  // Two arms of 17 pixels that share their centre: 17 + 17 - 1.
  EXPECT_EQ(Crossed, 33);
  // Drawn twice at one point: the picture back.
  DrawCloneCrosshair(V, F.Client(50, 50));
  // A second XOR with the same value cancels the first, which only holds if nothing repaints the
  // view between the two calls.
  DrawCloneCrosshair(V, F.Client(50, 50));
  V.PaintPending();
  EXPECT_TRUE(SameBytes(V.ScreenBuffer(), Without));
  (void)Without;
}

// A stroke whose snapshot grows the layer keeps its alignment, and undo and
// redo of the growth keep the origin on the same picture point.
TEST(PixelTools, ACloneStrokeThatGrowsTheLayerStaysAligned) {
  TPixelFixture F;
  // The layer grows for a tool that paints its mask too.
  F.Live.AutoExpand = true;
  F.Live.AlphaDraw = true;
  auto D = Picture(200, 100, clWhite);
  auto Top = Gradient(100, 60);
  const TBitmap Opaque = Solid(100, 60, clBlack);
  D->AddBitmapLayer(Top->GetActiveLayer()->Image, &Opaque, "#1", 100, TPoint(50, 20));
  F.OpenDoc(*D);
  SelectLayer(*ActiveEditContext(), 1);
  ASSERT_EQ(F.Layer().Position, TPoint(50, 20));
  // Keeps the pixels at their old layer coordinates. After the growth a canvas point must be
  // lowered by (50, 20) to find its pixel here.
  const TBitmap Old = F.Layer().Image;
  SetClone(*F.Palette, 3, false);
  F.Down(ToolCloneOriginPick, 70, 40);  // layer point (20, 20)
  // The origin is stored as a layer point, so its numbers change whenever the layer's position
  // does. Adding the position gives the canvas point, which has to stay the same.
  auto CanvasOrigin = [&] {
    const TCloneState& S = CloneState();
    return TPoint(S.Origin.X + F.Layer().Position.X, S.Origin.Y + F.Layer().Position.Y);
  };
  EXPECT_EQ(CanvasOrigin(), TPoint(70, 40));
  F.Stroke(ToolTampon, {{100, 50}});
  // The layer now begins at the canvas corner, so the stored origin must have gone from (20, 20)
  // to (70, 40) to mean the same picture point.
  ASSERT_EQ(F.Layer().Position, TPoint(0, 0));
  EXPECT_EQ(F.Layer().Image.Width(), 200);
  EXPECT_EQ(CanvasOrigin(), TPoint(70, 40));
  // Canvas (100, 50) took canvas (70, 40): old layer point (20, 20).
  EXPECT_EQ(Px(F.Layer().Image, 100, 50), Px(Old, 20, 20));
  UndoStep(*ActiveEditContext());
  EXPECT_EQ(F.Layer().Position, TPoint(50, 20));
  // Undo puts the layer back at (50, 20), so the origin must return to (20, 20) with it. Otherwise
  // the next stroke would copy from the wrong place.
  EXPECT_EQ(CanvasOrigin(), TPoint(70, 40));
  RedoStep(*ActiveEditContext());
  EXPECT_EQ(F.Layer().Position, TPoint(0, 0));
  EXPECT_EQ(CanvasOrigin(), TPoint(70, 40));
  // A second stroke after all that: still aligned.
  F.Stroke(ToolTampon, {{110, 60}});
  // The offset is still (-30, -10): canvas (110, 60) takes (80, 50), which was point (30, 30) of
  // the old layer.
  EXPECT_EQ(Px(F.Layer().Image, 110, 60), Px(Old, 30, 30));
}

TEST(PixelTools, PatternStampPaintsThePatternTiledFromTheLayerOrigin) {
  TPixelFixture F;
  auto D = Picture(100, 80, clWhite);
  F.OpenDoc(*D);
  TBitmap Tile(4, 4, pf24bit);
  // A chequered tile, green where X + Y is even and red where it is odd, so a shift by one pixel
  // changes every colour.
  for (int Y = 0; Y < 4; ++Y)
    for (int X = 0; X < 4; ++X) SetPx(Tile, X, Y, (X + Y) % 2 ? 0x0000FF : 0x00FF00);
  CurrentPattern.PatternColour = Tile;
  SetClone(*F.Palette, 5, false);
  // Checked after SetClone, which turns the option off, and with the pattern already loaded.
  F.Palette->CBTamponMotif->SetChecked(true);
  F.Stroke(ToolPatternClone, {{40, 40}, {50, 40}});
  const TBitmap& L = F.Layer().Image;
  // Row 40 is a multiple of 4, so it shows tile row 0, and the column is X % 4 counted from the
  // layer's edge. Counting from the press or from each dab is ruled out only by the layer origin
  // being the rule in the name.
  for (int X = 38; X <= 52; ++X) EXPECT_EQ(Px(L, X, 40), Px(Tile, X % 4, 0)) << X;
  // Ten rows above the stroke, outside the radius of 5.
  EXPECT_EQ(Px(L, 40, 30), clWhite);
  CurrentPattern.PatternColour = TBitmap();
  F.Palette->CBTamponMotif->SetChecked(false);
}
