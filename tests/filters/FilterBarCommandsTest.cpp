// The filter bar's quick adjustment, flip and turn buttons, the built-in
// textures and scan lines, and the shadow, contour and frame openers, clicked
// on a real image window of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QMenu>
#include <memory>
#include <set>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "document/LayerNavigator.h"
#include "document/NewImageWindow.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "document/ui/NewImgForm.h"
#include "filters/commands/FilterBarCommands.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterNForm.h"
#include "platform/qt/Controls.h"
#include "raster/effects/BuiltInTextures.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/Paste24.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"

using namespace filter_test;

namespace {

// Builds a real main window for each test and drives it through its QActions. Clock is declared
// before Main, so it is made first and destroyed last; TearDown drops the window before the
// members or the base fixture go away.
struct FilterBarCommandsTest : TMainFormFixture {
  TStillClock Clock;
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // The command tables go in before the window is built and WireCommands runs, so the rows are
    // there when the window ties its actions to them.
    InstallFilterCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    // This call and the next clear state kept outside the window, which an earlier test in the
    // same process may have left: the command that Repeat would run, and the toggle of the quick
    // adjustments.
    ForgetLastCommand();
    SetQuickAdjustToggle(false);
  }
  void TearDown() override { Main.reset(); }
  // Opens the picture through the new-image host and returns the window that the main window then
  // holds as active. The default size matters: several tests write TRect(0, 0, 60, 40) for the
  // whole picture.
  TNewImgForm& Open(int W = 60, int H = 40) {
    CurrentNewImageWindowHost()->NewImageWindow(Gradient(W, H, 1), 1 << 24, 0, "");
    QApplication::processEvents();
    TNewImgForm* F = Main->GetActiveImageWindow();
    EXPECT_NE(F, nullptr);
    return *F;
  }
  QAction* Action(const char* Name) const { return Main->findChild<QAction*>(Name); }
  // The button's or item's state as the main window sets it, then its click.
  void Click(const char* Name) {
    // Triggering a disabled QAction does nothing, so the states are brought up to date and checked
    // first; otherwise a greyed button would look like a command without effect. A failed ASSERT
    // leaves only this helper, and the calling test goes on.
    Main->UpdateCommandStates();
    QAction* A = Action(Name);
    ASSERT_NE(A, nullptr) << Name;
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
  }
  void Item(const char* Name) {
    QAction* A = Main->MenuItem(Name);
    ASSERT_NE(A, nullptr) << Name;
    // The menu-opening handler runs before the enabled check, as it would when a user opens the
    // menu. The texture and frame items pass through here as well.
    Main->MenuOpening(Main->findChild<QMenu*>("MenuFiltreMenu"));
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
  }
  // A closed dialog may still be a child of the main window, so visibility decides. A null result
  // is how the tests see that nothing opened.
  TFilterNForm* ShownDialog() const {
    for (TFilterNForm* D : Main->findChildren<TFilterNForm*>())
      if (D->isVisible()) return D;
    return nullptr;
  }
  // Gives the live image of the active layer, which changes with the commands and with the active
  // index. A test that needs the earlier pixels copies them into its own TBitmap before it clicks.
  static TBitmap& Picture(TNewImgForm& F) { return F.Image().GetActiveLayer()->Image; }
};

// One minus and plus pair of buttons. The hints serve twice: as the expected tool tips and as the
// expected names of the undo steps.
struct TPair {
  const char* Minus;
  const char* Plus;
  const char* MinusHint;
  const char* PlusHint;
  // Works out the expected pixels on a copy, straight from the raster routine and over the whole
  // bitmap; Plus picks the direction.
  void (*Adjust)(TBitmap&, bool Plus);
};

// The strengths are 8 for brightness, 20 for saturation, 10 for contrast, and the factors 1.2 and
// 0.8 for gamma. The gamma factors multiply to 0.96, not 1, so applying the partner would not
// bring the old pixels back exactly; the match asked for below needs the step undone.
const TPair Pairs[] = {
    {"BtnLumMoins", "BtnLumPlus", "Luminosité (-)", "Luminosité (+)",
     [](TBitmap& P, bool Plus) { Brightness24(P, Plus ? 8 : -8, TRect(0, 0, P.Width(), P.Height())); }},
    {"BtnColMoins", "BtnColPlus", "Saturation (-)", "Saturation (+)",
     [](TBitmap& P, bool Plus) { Saturation24(P, Plus ? 20 : -20, TRect(0, 0, P.Width(), P.Height())); }},
    {"BtnCtrMoins", "BtnCtrPlus", "Contraste (-)", "Contraste (+)",
     [](TBitmap& P, bool Plus) { Contrast24(P, Plus ? 10 : -10, TRect(0, 0, P.Width(), P.Height())); }},
    {"BtnGamMoins", "BtnGamPlus", "Correction gamma (-)", "Correction gamma (+)",
     [](TBitmap& P, bool Plus) { Gamma24(P, Plus ? 1.2 : 0.8, TRect(0, 0, P.Width(), P.Height())); }},
};

}  // namespace

// Follows the undo count n through each pair: plus gives n + 1, minus n, two pluses n + 2, two
// minuses n, a third minus n + 1. The partner removes the step on top; the same button, or a
// partner with nothing left to take back, adds one.
TEST_F(FilterBarCommandsTest, ThePartnerOfAQuickAdjustmentTakesItBackAndTheSameButtonAddsAStep) {
  TNewImgForm& W = Open();
  for (const TPair& P : Pairs) {
    SCOPED_TRACE(P.Plus);
    EXPECT_EQ(StdStr(Action(P.Minus)->toolTip()), P.MinusHint);
    EXPECT_EQ(StdStr(Action(P.Plus)->toolTip()), P.PlusHint);
    const TBitmap Before(Picture(W));
    const int Items = W.UndoList().GetCount();
    Click(P.Plus);
    ASSERT_EQ(W.UndoList().GetCount(), Items + 1);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, P.PlusHint);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->GetParam(uvKind), ukImage);
    TBitmap Want(Before);
    P.Adjust(Want, true);
    EXPECT_TRUE(SamePixels(Picture(W), Want));
    Click(P.Minus);
    EXPECT_TRUE(SamePixels(Picture(W), Before));
    // The count is checked beside the pixels: an opposite adjustment recorded as a new step would
    // leave Items + 2.
    EXPECT_EQ(W.UndoList().GetCount(), Items);

    // Twice the same button: two steps, each on the last result.
    Click(P.Plus);
    Click(P.Plus);
    ASSERT_EQ(W.UndoList().GetCount(), Items + 2);
    // Want already holds the first step, so a second Adjust on it gives two in a row, with the
    // rounding of both.
    P.Adjust(Want, true);
    EXPECT_TRUE(SamePixels(Picture(W), Want));
    // The partner takes back one step at a time, then adds its own.
    Click(P.Minus);
    Click(P.Minus);
    EXPECT_TRUE(SamePixels(Picture(W), Before));
    EXPECT_EQ(W.UndoList().GetCount(), Items);
    // Both plus steps are gone by now, so this minus has nothing to take back and records a step
    // under its own name.
    Click(P.Minus);
    ASSERT_EQ(W.UndoList().GetCount(), Items + 1);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, P.MinusHint);
    Want = Before;
    P.Adjust(Want, false);
    EXPECT_TRUE(SamePixels(Picture(W), Want));
    // The toggle works from the minus side too. This also puts the picture back, so the next pair
    // starts from the same pixels.
    Click(P.Plus);
    EXPECT_TRUE(SamePixels(Picture(W), Before));
  }
  SaveScreen(Main.get(), "FilterBar_QuickAdjust");
}

// Each case makes one change to the selection between plus and minus. The minus must then add a
// second step instead of removing the first.
TEST_F(FilterBarCommandsTest, ShowingHidingOrChangingTheSelectionEndsTheToggle) {
  TNewImgForm& W = Open();
  const struct {
    const char* What;
    // The lambdas capture nothing, so they fit a plain function pointer; the main window and the
    // image window come in as arguments.
    void (*Change)(TMainForm&, TNewImgForm&);
  } Changes[] = {
      {"hidden", [](TMainForm& M, TNewImgForm&) { M.HideSelection(); }},
      {"shown", [](TMainForm& M, TNewImgForm&) { M.ShowSelection(); }},
      {"changed", [](TMainForm&, TNewImgForm& F) { F.Selection().SetSelectionRect(TRect(0, 0, 60, 40)); }},
  };
  for (const auto& C : Changes) {
    SCOPED_TRACE(C.What);
    Main->HideSelection();  // the last case's toggle ends
    const TBitmap Before(Picture(W));
    const int Items = W.UndoList().GetCount();
    Click("BtnLumPlus");
    C.Change(*Main, W);
    // The flag is read before the next HideSelection, which ends the toggle as well and would hide
    // a case that had failed to.
    EXPECT_FALSE(QuickAdjustToggle());
    // Removes the selection the case may have left, so that the minus covers the whole picture
    // like the reference below.
    Main->HideSelection();
    Click("BtnLumMoins");
    // Had the toggle survived, the minus would have removed the plus and left the count at Items.
    ASSERT_EQ(W.UndoList().GetCount(), Items + 2);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Luminosité (-)");
    TBitmap Want(Before);
    Brightness24(Want, 8, TRect(0, 0, 60, 40));
    Brightness24(Want, -8, TRect(0, 0, 60, 40));
    EXPECT_TRUE(SamePixels(Picture(W), Want));
  }
}

// Checks two rules in one run: a quick adjustment is clipped to the selection's shape, and it does
// not replace the command that Repeat offers.
TEST_F(FilterBarCommandsTest, AQuickAdjustmentStaysInsideTheSelectionAndIsNotRepeated) {
  TNewImgForm& W = Open();
  // Gives Repeat a command to remember. It also makes the first undo step, which is why the count
  // is 2 after the quick adjustment.
  Item("MenuTextureGrille");
  Main->MenuOpening(Main->findChild<QMenu*>("MenuEditionMenu"));
  EXPECT_EQ(StdStr(Main->MenuItem("MenuEditionRepeter")->text()), "Répéter Grille");
  W.Selection().SetShape(ssEllipse);
  W.Selection().SetSelectionRect(TRect(10, 5, 50, 35));
  Main->ShowSelection();
  const TBitmap Before(Picture(W));
  Click("BtnGamPlus");
  ASSERT_EQ(W.UndoList().GetCount(), 2);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Rect, TRect(10, 5, 50, 35));
  // The ellipse has its centre at (30, 20) and half-axes of 20 and 15. Pixel (11, 6) lies 19 and
  // 14 away: 19/20 squared plus 14/15 squared is about 1.77, above 1, so it is outside although
  // the step's rectangle holds it.
  EXPECT_NE(Picture(W).GetPixel(30, 20), Before.GetPixel(30, 20));
  EXPECT_EQ(Picture(W).GetPixel(11, 6), Before.GetPixel(11, 6));  // in the rectangle, outside the ellipse
  Main->MenuOpening(Main->findChild<QMenu*>("MenuEditionMenu"));
  EXPECT_EQ(StdStr(Main->MenuItem("MenuEditionRepeter")->text()), "Répéter Grille");
}

// One button serves two targets. With the background active it flips that image without running
// the layer row; with another layer active the click ends in the row registered below.
TEST_F(FilterBarCommandsTest, TheFlipButtonTurnsTheBackgroundOnlyOrTheActiveLayerOnly) {
  // The Layer menu's row lives with the layer commands: a stand-in mirrors its layer.
  static int LayerRuns = 0;
  // The table is static so that the row outlives the call that registers it. The counter is static
  // because a lambda without captures can still reach it.
  static const TCommand LayerRow[] = {
      {"MenuCalqueSymVert", "Symétrie horizontale", nullptr, TCommandNaming::Item, nullptr, false, ukLayerWhole,
       [](TCommandWork& Work) {
         ++LayerRuns;
         // The work opens its undo step itself, before it touches the pixels. The count of 2
         // further down shows that no other step is added for this row.
         BeginUndoableAction(Work.Ctx, ukLayerWhole, Work.Name);
         Work.Layer.MirrorLeftRight();
       },
       nullptr, TCommandRoad::Layers, nullptr, -1}};
  AddCommands(LayerRow);
  TNewImgForm& W = Open();
  // Adding the layer through the navigator leaves the undo list empty here: the first flip below
  // is step 1.
  W.Navigator().AddBitmapLayer(Gradient(20, 10, 7), nullptr, "#1", 255, TPoint{5, 5});
  TMyImageLayered& D = W.Image();
  const TBitmap Background(D.Layers.GetItem(0).Image), Layer(D.Layers.GetItem(1).Image);
  // The expected flip, pixel by pixel: in a bitmap 60 wide, column 0 takes column 59 and column 59
  // takes column 0. Rows stay in place.
  auto Mirrored = [](const TBitmap& B) {
    TBitmap M(B);
    for (int y = 0; y < B.Height(); ++y)
      for (int x = 0; x < B.Width(); ++x) M.SetPixel(x, y, B.GetPixel(B.Width() - 1 - x, y));
    return M;
  };

  D.SetActiveIndex(0);
  Click("BtnSymVert");
  EXPECT_TRUE(SamePixels(D.Layers.GetItem(0).Image, Mirrored(Background)));
  EXPECT_TRUE(SamePixels(D.Layers.GetItem(1).Image, Layer));
  EXPECT_EQ(LayerRuns, 0);
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Symétrie horizontale");

  D.SetActiveIndex(1);
  Click("BtnSymVert");
  EXPECT_EQ(LayerRuns, 1);
  // Still mirrored once, so the second click left the background alone.
  EXPECT_TRUE(SamePixels(D.Layers.GetItem(0).Image, Mirrored(Background)));
  EXPECT_TRUE(SamePixels(D.Layers.GetItem(1).Image, Mirrored(Layer)));
  EXPECT_EQ(W.UndoList().GetCount(), 2);

  // The background turned a quarter: the canvas follows it.
  D.SetActiveIndex(0);
  Click("BtnRotation90h");
  EXPECT_EQ(D.Layers.GetItem(0).Image.Width(), 40);
  EXPECT_EQ(D.Layers.GetItem(0).Image.Height(), 60);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Rotation 90° horaire");
  Main->MenuItem("MenuEditionUndo")->trigger();
  // Undo takes back the turn alone and stops at the flipped background, not at the picture first
  // opened.
  EXPECT_TRUE(SamePixels(D.Layers.GetItem(0).Image, Mirrored(Background)));
}

namespace {

// Each texture's recipe, step by step from the raster routines.
using TRecipe = void (*)(TBitmap& P, const TBitmap& Before, TRect R);
// Shades P with a built-in texture. ASSERT needs a function that returns void; on failure it
// returns before a texture that did not load is used.
void Relief(TBitmap& P, const char* Name, TRect R, int Amount) {
  TBitmap T;
  ASSERT_TRUE(LoadBuiltInTexture(Name, T));
  ApplyTextureShades24(T, P, R, Amount);
}
// Lays the texture's own colours over P. TColor keeps red in its low byte, so the key colour
// 0x0000FF is pure red: the holes, where P shows through.
void Tiled(TBitmap& P, const char* Name, TRect R, int Opacity) {
  TBitmap T;
  ASSERT_TRUE(LoadBuiltInTexture(Name, T));
  FillPatternKeyColor24(T, P, 0, 0, R, Opacity, 0x0000FF, 7);
}
// The values add up to 1 with divisor 1 and bias 0, so flat areas keep their tone: for grey 100,
// 100 + 100 + 100 - 100 - 100 = 100. Edges are what the kernel brings out.
const TKernel3x3 Kernel{{0, 1, 0, 1, 1, -1, 0, -1, 0}, 1, 0};

// The two scan line rows share a name and differ in colour, so it is Item, not Name, that tells
// the rows apart.
const struct {
  const char* Item;
  const char* Name;
  TRecipe Recipe;
} Textures[] = {
    {"MenuTextureCraquelure", "Craquelure",
     [](TBitmap& P, const TBitmap&, TRect R) {
       // The order counts: the kernel reads neighbouring pixels and has to see the relief that the
       // texture left.
       Relief(P, "TXT3", R, 12);
       ApplyKernel3x3(P, Kernel, 77, R);
     }},
    {"MenuTextureMaillageFin", "Maillage fin", [](TBitmap& P, const TBitmap&, TRect R) { Tiled(P, "TXT5", R, 22); }},
    {"MenuTextureMailleLarge", "Maillage large",
     [](TBitmap& P, const TBitmap&, TRect R) { Tiled(P, "TXT6", R, 22); }},
    {"MenuTextureToile", "Vieille toile",
     [](TBitmap& P, const TBitmap&, TRect R) {
       Tiled(P, "TXT5", R, 17);
       Relief(P, "TXT8", R, 15);
       ApplyKernel3x3(P, Kernel, 77, R);
     }},
    {"MenuTexturePapier", "Papier à grain",
     [](TBitmap& P, const TBitmap& Before, TRect R) {
       Relief(P, "TXT1", R, 10);
       ApplyKernel3x3(P, Kernel, 100, R);
       // The only recipe that reads Before: it blends the untouched picture back over the result.
       // Without this step it would equal the "Grès" row.
       PasteRegionOpacity24(Before, R, P, R.Left, R.Top, R, 77);
     }},
    {"MenuTextureZebre", "Peau de zèbre", [](TBitmap& P, const TBitmap&, TRect R) { Relief(P, "TXT2", R, 12); }},
    {"MenuTextureGres", "Grès",
     [](TBitmap& P, const TBitmap&, TRect R) {
       Relief(P, "TXT1", R, 10);
       ApplyKernel3x3(P, Kernel, 100, R);
     }},
    {"MenuTextureGrille", "Grille", [](TBitmap& P, const TBitmap&, TRect R) { Relief(P, "TXT7", R, 33); }},
    {"MenuTextureZigzag", "Zigzag", [](TBitmap& P, const TBitmap&, TRect R) { Relief(P, "TXT4", R, 33); }},
    {"MenuLignes1", "Lignes de balayage",
     [](TBitmap& P, const TBitmap&, TRect R) { TintHorizontalLines24(P, 1, 1, clBlack, 40, R); }},
    {"MenuLignes2", "Lignes de balayage",
     [](TBitmap& P, const TBitmap&, TRect R) { TintHorizontalLines24(P, 1, 1, clWhite, 40, R); }},
};

}  // namespace

TEST_F(FilterBarCommandsTest, EachTextureIsItsRecipeAndRunsAgainFromRepeat) {
  TNewImgForm& W = Open();
  const TRect All(0, 0, 60, 40);
  for (const auto& T : Textures) {
    SCOPED_TRACE(T.Item);
    // The textures pile up, each working on the result of the one before, so the reference picture
    // is copied anew in each pass.
    const TBitmap Before(Picture(W));
    const int Items = W.UndoList().GetCount();
    Item(T.Item);
    ASSERT_EQ(W.UndoList().GetCount(), Items + 1);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, T.Name);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->GetParam(uvKind), ukImage);
    TBitmap Want(Before);
    T.Recipe(Want, Before, All);
    EXPECT_TRUE(SamePixels(Picture(W), Want));
    // Catches a command and a recipe that both do nothing, which the comparison above would let
    // through.
    EXPECT_FALSE(SamePixels(Picture(W), Before));

    Main->MenuOpening(Main->findChild<QMenu*>("MenuEditionMenu"));
    EXPECT_EQ(StdStr(Main->MenuItem("MenuEditionRepeter")->text()), std::string("Répéter ") + T.Name);
    const TBitmap Once(Picture(W));
    Main->MenuItem("MenuEditionRepeter")->trigger();
    ASSERT_EQ(W.UndoList().GetCount(), Items + 2);
    Want = Once;
    // Once stands for Before in the second run: "Papier à grain" must blend with the picture as
    // Repeat found it, not with the one before the first run.
    T.Recipe(Want, Once, All);
    EXPECT_TRUE(SamePixels(Picture(W), Want));
  }
}

TEST_F(FilterBarCommandsTest, EveryOtherPixelDarkensTheDiagonalsAt55PerCent) {
  TNewImgForm& W = Open();
  W.Selection().SetShape(ssRect);
  // Right and bottom are excluded: the selection holds columns 3 to 20 and rows 2 to 12.
  W.Selection().SetSelectionRect(TRect(3, 2, 21, 13));
  Main->ShowSelection();
  const TBitmap Before(Picture(W));
  Item("MenuTexture12");
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "1 pixel sur 2");
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const TColor Was = Before.GetPixel(x, y), Now = Picture(W).GetPixel(x, y);
      TColor Want = Was;
      // Parity counts from the picture's corner, not from the selection's: (3, 2) adds up to 5 and
      // stays although it is the first selected pixel, while (4, 2) adds up to 6 and is darkened.
      if (x >= 3 && x < 21 && y >= 2 && y < 13 && (x + y) % 2 == 0) {
        Want = 0;
        for (int Shift : {0, 8, 16}) {
          const int C = int((Was >> Shift) & 0xFF);
          // The integer division truncates towards zero: 200 becomes 200 - 110 = 90, and 101
          // becomes 101 - 55 = 46, where 45 per cent of it would truncate to 45.
          Want |= TColor(uint8_t(C + (0 - C) * 55 / 100)) << Shift;
        }
      }
      // ASSERT stops at the first wrong pixel, where EXPECT could print up to 2400 messages.
      ASSERT_EQ(Now, Want) << x << "," << y;
    }
}

TEST_F(FilterBarCommandsTest, ContourItemsSelectTheLayerFirstAndStopWithoutOne) {
  TNewImgForm& W = Open();
  // A layer whose mask is fully transparent: nothing to select, nothing opens.
  TBitmap Clear(20, 10, pf24bit);
  // White in a mask is transparent and black is opaque.
  Clear.FillColor(clWhite);
  const int Index = W.Navigator().AddBitmapLayer(Gradient(20, 10, 7), &Clear, "#1", 255, TPoint{5, 5});
  W.Image().SetActiveIndex(Index);
  Main->HideSelection();
  Item("MenuFiltreCtr3D");
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  EXPECT_FALSE(W.Selection().Visible());
  EXPECT_EQ(ShownDialog(), nullptr);

  // An opaque layer: its bounds become the selection and the dialog opens over a step.
  W.Image().GetActiveLayer()->Mask = TBitmap();
  // An empty mask counts as opaque, so the same item now finds something to select.
  Item("MenuFiltreCtr3D");
  EXPECT_TRUE(W.Selection().Visible());
  // The 20 by 10 layer was placed at (5, 5), hence the right edge 25 and the bottom 15.
  EXPECT_EQ(W.Selection().SelectionRect(), TRect(5, 5, 25, 15));
  TFilterNForm* D = ShownDialog();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->objectName(), "Border3DForm");
  // The step is there as soon as the dialog opens, not on its acceptance, so Cancel has to take it
  // away again.
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Contour 3D");
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_EQ(W.UndoList().GetCount(), 0);

  // On the background without a selection the 3-D contour takes the whole
  // canvas; the progressive contour stops.
  W.Image().SetActiveIndex(0);
  // Drops the selection made for the layer, since the next two items are tried without one.
  Main->HideSelection();
  Item("MenuFiltreProgressif");
  EXPECT_EQ(ShownDialog(), nullptr);
  EXPECT_FALSE(W.Selection().Visible());
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  Item("MenuFiltreCtr3D");
  EXPECT_TRUE(W.Selection().Visible());
  EXPECT_EQ(W.Selection().SelectionRect(), TRect(0, 0, 60, 40));
  D = ShownDialog();
  ASSERT_NE(D, nullptr);
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
}

TEST_F(FilterBarCommandsTest, OpenersShowTheirDialogsOverTheirUndoKinds) {
  TNewImgForm& W = Open(200, 150);
  W.Selection().SetShape(ssRect);
  W.Selection().SetSelectionRect(TRect(20, 20, 120, 100));
  Main->ShowSelection();
  const struct {
    const char* Item;
    const char* Form;
    TUndoKind Kind;
  } Openers[] = {
      {"MenuFiltreProgressif", "ProgCtrForm", ukImageMaskPaint},
      {"MenuFiltreOmbre", "ShadowForm", ukImageMaskPaint},
      {"MenuFiltreCtr3D", "Border3DForm", ukImage},
      {"MenuEncadrementEncadrer", "FrameForm", ukImageMaskPaint},
      {"MenuEncadrementDiapositive", "SlideForm", ukImageMaskPaint},
      {"MenuEncadrementBouton3D", "Button3DForm", ukImage},
      {"MenuEncadrementRelief", "Frame3DForm", ukImage},
  };
  for (const auto& O : Openers) {
    SCOPED_TRACE(O.Item);
    // The table row is checked before the click, so a wrong undo kind or road shows up apart from
    // a wrong dialog.
    const TCommand* Row = FindCommand(O.Item);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->UndoKind, O.Kind);
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    EXPECT_NE(Row->Params, nullptr);
    Item(O.Item);
    TFilterNForm* D = ShownDialog();
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->objectName(), O.Form);
    // The count is 1 in each pass and not a running number, because Cancel took the previous step
    // back.
    ASSERT_EQ(W.UndoList().GetCount(), 1);
    // The step takes its name from the dialog's title, so changing one changes the other.
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, StdStr(D->windowTitle()));
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    EXPECT_EQ(W.UndoList().GetCount(), 0);
  }
  // The texture dialog is named after its sub-menu.
  Item("MenuTextureAutre");
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Texture");
}

namespace {
// Collects the distinct colours of a texture. EXPECT is used because ASSERT does not compile in a
// function that returns a value.
std::set<TColor> Colours(const char* Name) {
  TBitmap T;
  EXPECT_TRUE(LoadBuiltInTexture(Name, T)) << Name;
  std::set<TColor> Seen;
  for (int y = 0; y < T.Height(); ++y)
    for (int x = 0; x < T.Width(); ++x) Seen.insert(T.GetPixel(x, y));
  return Seen;
}
}  // namespace

TEST(FilterBarTextures, ColoursOfTheBuiltInTextures) {
  const struct {
    const char* Name;
    // Allowed is the upper bound; the checks after the loop ask that black and white are really
    // there, and HasRed settles the third colour.
    std::set<TColor> Allowed;
    bool HasRed;
  } Cases[] = {
      {"TXT1", {clBlack, clWhite}, false}, {"TXT2", {clBlack, clWhite}, false},
      {"TXT3", {clBlack, clWhite}, false}, {"TXT4", {clBlack, clWhite}, false},
      {"TXT8", {clBlack, clWhite}, false}, {"TXT7", {clBlack, clWhite, 0x0000FF}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::set<TColor> Seen = Colours(C.Name);
    for (TColor Colour : Seen) EXPECT_TRUE(C.Allowed.count(Colour)) << std::hex << Colour;
    EXPECT_TRUE(Seen.count(clBlack));
    EXPECT_TRUE(Seen.count(clWhite));
    EXPECT_EQ(Seen.count(0x0000FF) == 1, C.HasRed);
  }
  // The meshes: white, greys and red holes (the large one with black too).
  for (const char* Name : {"TXT5", "TXT6"}) {
    const std::set<TColor> Seen = Colours(Name);
    EXPECT_TRUE(Seen.count(clWhite) && Seen.count(0x0000FF)) << Name;
    int Greys = 0;
    for (TColor Colour : Seen) {
      const int R = Colour & 0xFF, G = (Colour >> 8) & 0xFF, B = Colour >> 16;
      // Black and white have equal channels too, so they are kept out; 0x808080 would count.
      if (R == G && G == B && R > 0 && R < 255) ++Greys;
    }
    EXPECT_GE(Greys, 2) << Name;
    EXPECT_EQ(Seen.count(clBlack) == 1, std::string(Name) == "TXT6") << Name;
  }
}
