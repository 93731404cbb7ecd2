/*
 * Runs the direct commands of the Filter and Adjust tables on a small image window and compares
 * pixels, undo steps, busy calls and the Repeat memory with references. TFilterMenu turns each
 * table row into an action, and a click passes that action to RunCommand as sender. The references
 * work on a copy taken before the click, many of them from Expected() or ExpectedAdjust(). The
 * active edit context, the last command, the current pattern and RandSeed are shared state, so a
 * test makes its window before it clicks, and a click reaches the window made last.
 */
#include "filters/commands/FilterCommands.h"
#include "shell/ActiveEditContext.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <functional>
#include <map>

#include "DirectWorks.h"
#include "FilterFixtures.h"
#include "document/LastFilter.h"
#include "document/PaletteColors.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/BuiltInTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Pattern32.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/Paste24.h"
#include "widgets/LangEntries.h"

using namespace filter_test;

namespace {

// The Filter menu as the main window will build it: one action per item,
// whose trigger runs the command with the item as sender.
struct TFilterMenu {
  // The menu owns the actions. The map holds plain pointers to them, which are good as long as the
  // menu lives.
  QMenu Menu;
  std::map<std::string, QAction*> Actions;
  TFilterMenu() {
    InstallFilterCommands();
    for (std::span<const TCommand> Table : {FilterDirectCommands(), AdjustDirectCommands()})
      for (const TCommand& C : Table) {
      QAction* A = Menu.addAction(QStr(C.Caption));
      A->setObjectName(C.Name);
      // ParentCaption may be null, and a std::string must not be made from a null pointer; an
      // empty text means no parent.
      const std::string Parent = C.ParentCaption ? C.ParentCaption : "";
      // C is itself a reference, so capturing it by reference binds to the table row, which
      // outlasts the loop. The pointer A is a local of the pass and is copied.
      QObject::connect(A, &QAction::triggered, [&C, A, Parent] {
        // The text is read at the click and not when the menu is built, so a test can change it
        // with setText and find it again in the undo step's name.
        RunCommand(*ActiveEditContext(), C, {A, StdStr(A->text()), Parent});
      });
      Actions[C.Name] = A;
      }
  }
  // at() throws for an unknown name, so a misspelt item fails the test instead of clicking
  // nothing.
  void Click(const std::string& Item) { Actions.at(Item)->trigger(); }
};

// Fills R with its right and bottom edges excluded: TRect(15, 10, 45, 30) paints 30 columns and 20
// rows.
void Paint(TBitmap& B, TRect R, TColor C) {
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) B.SetPixel(x, y, C);
}

}  // namespace

// Runs each row of the filter table in its own window, so the undo list and the call counters
// start from zero, and compares the result with the reference of the same name.
TEST(FilterCommands, EveryDirectCommandRunsFromItsMenuItem) {
  const auto Works = Expected();
  // Keeps clear of the picture's edges, so that pixel (2, 2) can show that nothing outside was
  // touched.
  const TRect R(5, 4, 50, 33);
  int Checked = 0;
  for (const TCommand& C : FilterDirectCommands()) {
    SCOPED_TRACE(C.Name);
    TFilterWindow W;
    TFilterMenu Menu;
    W.Select(ssRect, R);
    const TBitmap Before(W.Picture());
    // Some works draw random numbers. The same seed is set here and again before the reference, so
    // that both draw the same series; without the second one the pixels could differ.
    RandSeed = 7;
    Menu.Click(C.Name);
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Current()->GetParam(uvKind), ukImage);
    // Rules out a command that leaves the picture as it was, which a reference with the same fault
    // would not reveal.
    EXPECT_FALSE(SamePixels(W.Picture(), Before));
    const auto It = Works.find(C.Name);
    ASSERT_NE(It, Works.end());
    TBitmap Want(Before);
    RandSeed = 7;
    It->second(Want, Before, R);
    EXPECT_TRUE(SamePixels(W.Picture(), Want));
    ++Checked;
    // Outside the work rectangle nothing moved.
    EXPECT_EQ(W.Picture().GetPixel(2, 2), Before.GetPixel(2, 2));
    EXPECT_EQ(W.Calls["BeginBusy"], 1);
    EXPECT_EQ(W.Calls["EndBusy"], 1);
    // The guard is asked once for a row that has one, and not at all for the others.
    EXPECT_EQ(W.Calls["CheckCommandAllowed"], C.Guard ? 1 : 0);
    EXPECT_EQ(LastFilter().Sender, Menu.Actions.at(C.Name));
    EXPECT_EQ(LastFilter().Kind, rkAlways);
  }
  EXPECT_EQ(Checked, int(Works.size()));
  // Together with the count above this ties both lists: a new command without a reference fails,
  // and so does a reference without a command.
  EXPECT_EQ(FilterDirectCommands().size(), Works.size());
}

// Checks the name, rectangle and clipping of one step, then its undo, then the same command with
// the selection inverted.
TEST(FilterCommands, OneUndoStepNamedAfterTheCaptionClippedToAnEllipse) {
  TFilterWindow W;
  TFilterMenu Menu;
  W.Select(ssEllipse, TRect(10, 5, 50, 35));
  const TBitmap Before(W.Picture());
  // The ampersand marks the menu's shortcut letter. It must not reach the name of the undo step.
  Menu.Actions.at("MenuFiltreGris")->setText("Niveau de &gris");
  Menu.Click("MenuFiltreGris");
  ASSERT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->Name, "Niveau de gris");
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukImage);
  EXPECT_EQ(W.Current()->Rect, TRect(10, 5, 50, 35));
  const TBitmap& P = W.Picture();
  // This block lies well inside the ellipse: its corner (25, 15) is 5 and 5 from the centre (30,
  // 20), against half-axes of 20 and 15.
  EXPECT_TRUE(IsGrey(P, TRect(25, 15, 35, 25)));
  EXPECT_EQ(P.GetPixel(11, 6), Before.GetPixel(11, 6));  // inside the rectangle, outside the ellipse
  // 18 and 13 from the centre: 18/20 squared plus 13/15 squared is about 1.56, above 1, so this
  // pixel is outside too.
  EXPECT_EQ(P.GetPixel(48, 33), Before.GetPixel(48, 33));
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SamePixels(W.Picture(), Before));
  // Inverted: the whole layer is worked and the inner ellipse comes back.
  TFilterWindow V;
  TFilterMenu Menu2;
  V.Select(ssEllipse, TRect(10, 5, 50, 35), true);
  const TBitmap Before2(V.Picture());
  Menu2.Click("MenuFiltreGris");
  // The centre of the ellipse is now the part left out, while the picture's corner, checked next,
  // turns grey.
  EXPECT_EQ(V.Picture().GetPixel(30, 20), Before2.GetPixel(30, 20));
  EXPECT_TRUE(IsGrey(V.Picture(), TRect(0, 0, 5, 5)));
}

// The name of a step also becomes the Repeat caption. Both "Brume" items leave the same name, so
// the remembered sender is what tells them apart.
TEST(FilterCommands, VariantNamesAndRepeat) {
  struct {
    const char* Item;
    const char* Name;
  } Cases[] = {
      {"MenuFiltreBrume1", "Brume"},
      {"MenuFiltreBrume2", "Brume"},
      {"MenuFiltreVieillir2", "Vieillir Sépia"},
      {"MenuFiltreTeinteBleu", "Coloriser Bleu"},
      {"MenuFiltreVieillir3", "Photo ancienne"},
  };
  for (const auto& Case : Cases) {
    TFilterWindow W;
    TFilterMenu Menu;
    Menu.Click(Case.Item);
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Current()->Name, Case.Name);
    EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), std::string("Répéter ") + Case.Name);
  }
  // "Brume" > "Noire", then Repeat: black fog again, with the "Noire" item as sender.
  TFilterWindow W;
  TFilterMenu Menu;
  Menu.Click("MenuFiltreBrume1");
  const TBitmap Once(W.Picture());
  EXPECT_EQ(LastFilter().Sender, Menu.Actions.at("MenuFiltreBrume1"));
  ASSERT_TRUE(RepeatAvailable(*ActiveEditContext()));
  // The fog draws random numbers, so the seed is set before Repeat and once more before the
  // reference.
  RandSeed = 3;
  MenuEditionRepeterClick(*ActiveEditContext());
  ASSERT_EQ(W.Items(), 2);
  EXPECT_EQ(W.Current()->Name, "Brume");
  TBitmap Want(Once);
  RandSeed = 3;
  // The reference starts from Once, the result of the first fog: Repeat works on the present
  // picture and adds a second step.
  FiltreBrume(Want, clBlack, 50, W.WorkRect);
  EXPECT_TRUE(SamePixels(W.Picture(), Want));
  EXPECT_EQ(LastFilter().Sender, Menu.Actions.at("MenuFiltreBrume1"));
  EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter Brume");
  EXPECT_GE(W.Calls["AfterCommandRefresh"], 3);
  // A filter-bar click passes its menu item: remembered as "Flou".
  Menu.Click("MenuFiltreFlou");
  EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), "Répéter Flou");
}

// A refusal must come before any effect: no undo step, no busy call, no changed pixel and nothing
// remembered for Repeat.
TEST(FilterCommands, RefusedGuardDoesNothing) {
  TFilterWindow W;
  TFilterMenu Menu;
  W.Allowed = false;
  const TBitmap Before(W.Picture());
  // Clears what an earlier test may have left, so that the Repeat check below speaks for this
  // click.
  ForgetLastCommand();
  Menu.Click("MenuFiltreAdoucir");
  EXPECT_EQ(W.Items(), 0);
  EXPECT_EQ(W.Calls["BeginBusy"], 0);
  EXPECT_TRUE(SamePixels(W.Picture(), Before));
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
  // An unguarded item runs anyway: its menu keeps it from running.
  Menu.Click("MenuFiltreLisser");
  EXPECT_EQ(W.Items(), 1);
}

// The same command has two outcomes. Without a mask the corners are painted in the palette's
// background colour; with one they become transparent in the mask. In both cases the step is
// marked as one that cannot be faded.
TEST(FilterCommands, EllipseDeformsTheMaskAndCannotBeFaded) {
  struct TPalette : TPaletteColorSource {
    TColor GetPaletteColor(bool Background) override { return Background ? 0x123456 : 0x654321; }
  } Palette;
  // Declared after Palette, so the installation ends before the object it points to is destroyed.
  TScopedPaletteColorSource Install(&Palette);
  {
    TFilterWindow W;
    TFilterMenu Menu;
    const TBitmap Before(W.Picture());
    Menu.Click("MenuFiltreEllipse");
    EXPECT_EQ(W.Current()->GetParam(uvKind), ukImage);  // no mask: kind 9 becomes 7
    EXPECT_EQ(W.Current()->GetParam(uvNoFade), 1);
    EXPECT_EQ(W.Picture().GetPixel(0, 0), TColor(0x123456));  // the corner takes the palette's background
  }
  TFilterWindow W;
  TFilterMenu Menu;
  // A black mask of the picture's size: the layer is fully opaque, but it has a mask to deform.
  NewBitmap24(W.Layer().Mask, 60, 40, clBlack);
  const TBitmap Before(W.Picture());
  Menu.Click("MenuFiltreEllipse");
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukImageMask);
  EXPECT_EQ(W.Current()->GetParam(uvNoFade), 1);
  EXPECT_EQ(W.Layer().Mask.GetPixel(0, 0), clWhite);  // the corners became transparent
  EXPECT_EQ(W.Layer().Mask.GetPixel(30, 20), clBlack);
  // With a mask the palette's background is not used to fill the corner.
  EXPECT_NE(W.Picture().GetPixel(0, 0), TColor(0x123456));
  UndoStep(*ActiveEditContext());
  // One undo step brings back both the mask and the picture.
  EXPECT_EQ(W.Layer().Mask.GetPixel(0, 0), clBlack);
  EXPECT_TRUE(SamePixels(W.Picture(), Before));
}

// Spoils one condition at a time and restores it before the next, so each refusal has a single
// cause. The second half does the same for the kinds of repeat.
TEST(FilterCommands, Availability) {
  TFilterWindow W;
  EXPECT_TRUE(PixelCommandsAvailable(*ActiveEditContext()));
  W.Doc.ColorCount = 256;
  EXPECT_FALSE(PixelCommandsAvailable(*ActiveEditContext()));
  W.Doc.ColorCount = 16777216;
  W.Layer().Locked = true;
  EXPECT_FALSE(PixelCommandsAvailable(*ActiveEditContext()));
  W.Layer().Locked = false;
  W.Layer().Visible = false;
  EXPECT_FALSE(PixelCommandsAvailable(*ActiveEditContext()));
  W.Layer().Visible = true;
  W.Layer().Image.SetTransparent(true);
  EXPECT_FALSE(PixelCommandsAvailable(*ActiveEditContext()));
  W.Layer().Image.SetTransparent(false);
  QWidget Tool;
  W.ToolDialog = &Tool;
  EXPECT_FALSE(PixelCommandsAvailable(*ActiveEditContext()));
  // Tool is declared after W and is destroyed before it, so the pointer is cleared here.
  W.ToolDialog = nullptr;

  struct {
    TMyShape Shape;
    bool Shown, Inverted;
    // Kind 0 is allowed in each case. Kind 1 is refused for a shown ellipse and for an inverted
    // selection, kind 2 for an inverted one. Kind 3 needs a shown selection that is not inverted.
    bool Kinds[4];  // kinds 0..3
  } Cases[] = {
      {ssRect, false, false, {true, true, true, false}},
      {ssRect, true, false, {true, true, true, true}},
      {ssRect, true, true, {true, false, false, false}},
      {ssEllipse, true, false, {true, false, true, true}},
      {ssEllipse, true, true, {true, false, false, false}},
  };
  for (const auto& C : Cases) {
    W.Select(C.Shape, TRect(5, 5, 20, 20), C.Inverted);
    // Comes after Select, so that the case's own flag decides whether the selection is shown.
    W.Sel.SetVisible(C.Shown);
    for (int K = 0; K < 4; ++K) EXPECT_EQ(RepeatKindAllows(*ActiveEditContext(), K), C.Kinds[K]) << int(C.Shape) << " " << K;
  }
  EXPECT_FALSE(RepeatKindAllows(*ActiveEditContext(), rkLayerMask));
  NewBitmap24(W.Layer().Mask, 60, 40, clBlack);
  EXPECT_TRUE(RepeatKindAllows(*ActiveEditContext(), rkLayerMask));
  // CurrentPattern is shared by the whole program: it is emptied before the refusal is checked and
  // again at the end, so that no later test finds the 4 by 4 pattern.
  CurrentPattern.PatternColour = TBitmap();
  EXPECT_FALSE(RepeatKindAllows(*ActiveEditContext(), rkPattern));
  NewBitmap24(CurrentPattern.PatternColour, 4, 4, clBlack);
  EXPECT_TRUE(RepeatKindAllows(*ActiveEditContext(), rkPattern));
  CurrentPattern.PatternColour = TBitmap();
}

TEST(FilterCommands, KernelsOfTheMenu) {
  // The commands pass the raster kernels; their values are the menu's.
  struct {
    // A reference, so the check reads the very kernel objects that the commands use.
    const TKernel3x3& K;
    TKernel3x3 Want;
  } Cases[] = {
      {KernelSoften, {{1, 2, 1, 2, 20, 2, 1, 2, 1}, 32, 0}},
      {KernelSharpen, {{-1, -2, -1, -2, 28, -2, -1, -2, -1}, 16, 0}},
      {KernelEmboss, {{0, 1, 0, 1, 1, -1, 0, -1, 0}, 1, 0}},
      {KernelEmbossMore, {{0, 2, 0, 2, 1, -2, 0, -2, 0}, 1, 0}},
      {KernelEmbossSoft, {{0, 2, 0, 2, 7, -2, 0, -2, 0}, 7, 0}},
      {KernelPlaster, {{0, -3, -3, 0, 6, 0, 0, 0, 0}, 1, 0}},
  };
  // In the first five kernels the values add up to the divisor, so flat areas keep their tone:
  // soften has 12 + 20 = 32 over 32, sharpen 28 - 12 = 16 over 16. The plaster kernel adds up to 0
  // and turns flat areas black.
  for (const auto& C : Cases) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(C.K.Values[i], C.Want.Values[i]);
    EXPECT_EQ(C.K.Divisor, C.Want.Divisor);
    EXPECT_EQ(C.K.Bias, C.Want.Bias);
  }
}

TEST(FilterCommands, ResourceTextures) {
  const std::pair<const char*, TSize> Sizes[] = {{"TXT1", {32, 32}}, {"TXT2", {96, 96}}, {"TXT3", {96, 96}},
                                                 {"TXT4", {8, 9}},   {"TXT5", {6, 6}},   {"TXT6", {20, 18}},
                                                 {"TXT7", {9, 9}},   {"TXT8", {135, 71}}};
  for (const auto& [Name, Size] : Sizes) {
    TBitmap T;
    ASSERT_TRUE(LoadBuiltInTexture(Name, T)) << Name;
    EXPECT_EQ(T.Width(), Size.cx) << Name;
    EXPECT_EQ(T.Height(), Size.cy) << Name;
    EXPECT_EQ(T.PixelFormat(), pf24bit);
  }
  TBitmap None;
  // An unknown name is reported by the return value and not by an exception.
  EXPECT_FALSE(LoadBuiltInTexture("TXT9", None));

  // Tiled: the red holes of the grid leave the picture as it was.
  TBitmap Grey(30, 30, pf24bit);
  Grey.FillColor(0x808080);
  TBitmap Tiled(Grey);
  // With the fourth argument true the texture's own colours are laid on; at 100 they replace the
  // grey completely, so exact black and white are expected.
  ApplyResourceTexture(Tiled, "TXT7", TRect(0, 0, 30, 30), true, 100);
  EXPECT_EQ(Tiled.GetPixel(0, 0), clBlack);
  EXPECT_EQ(Tiled.GetPixel(1, 1), clWhite);
  EXPECT_EQ(Tiled.GetPixel(4, 4), TColor(0x808080));
  // The texture is 9 by 9, so (9, 9) falls on its pixel (0, 0) again.
  EXPECT_EQ(Tiled.GetPixel(9, 9), clBlack);  // tiled from the origin
  // Shades: black darkens, white lightens, red stays.
  TBitmap Shaded(Grey);
  // With false the texture only shades what is there, so the test asks for darker or lighter than
  // 0x80 and not for exact values.
  ApplyResourceTexture(Shaded, "TXT7", TRect(0, 0, 30, 30), false, 50);
  EXPECT_LT(Shaded.GetPixel(0, 0) & 0xFF, 0x80u);
  EXPECT_GT(Shaded.GetPixel(1, 1) & 0xFF, 0x80u);
  EXPECT_EQ(Shaded.GetPixel(4, 4), TColor(0x808080));
  TBitmap Unknown(Grey);
  // A name without a texture leaves the picture untouched.
  ApplyResourceTexture(Unknown, "XX", TRect(0, 0, 30, 30), true, 100);
  EXPECT_TRUE(SamePixels(Unknown, Grey));
}

// When the work throws, RunCommand puts the pixels back, removes the undo step, ends the busy
// state and lets the exception through.
TEST(FilterCommands, FailingWorkRestoresAndPassesOn) {
  TFilterWindow W;
  // Puts a command in the memory first, so that the last Repeat check shows it does not survive
  // the failed run.
  RememberLastCommand(*ActiveEditContext(), "Flou", &W, 0, [](TEditContext&, const void*) {});
  const TBitmap Before(W.Picture());
  const TCommand Failing{"MenuEssai", "Essai", nullptr, TCommandNaming::Item, nullptr, false, ukImage,
                               [](TCommandWork& Work) {
                                 // The picture is spoilt before the throw; otherwise there would
                                 // be nothing to restore and the comparison would prove little.
                                 Work.Picture.FillColor(clBlack);
                                 throw std::runtime_error("panne");
                               }};
  EXPECT_THROW(RunCommand(*ActiveEditContext(), Failing), std::runtime_error);
  EXPECT_TRUE(SamePixels(W.Picture(), Before));
  EXPECT_EQ(W.Items(), 0);
  EXPECT_EQ(W.Calls["BeginBusy"], 1);
  EXPECT_EQ(W.Calls["EndBusy"], 1);
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
  // Without an image window nothing runs.
  TUndoWindow Empty;
  // No TFilterMenu is made in this test, so the tables are installed here before FindCommand looks
  // into them.
  InstallFilterCommands();
  EXPECT_FALSE(RunCommand(*ActiveEditContext(), *FindCommand("MenuFiltreFlou")));
  EXPECT_EQ(FindCommand("MenuInconnu"), nullptr);
}

// The same round for the adjustment table. These steps are named after the caption alone, and
// Repeat shows that name too.
TEST(FilterCommands, AdjustCommandsRunFromTheirItems) {
  const auto Works = ExpectedAdjust();
  const TRect R(4, 2, 56, 38);
  ASSERT_EQ(AdjustDirectCommands().size(), Works.size());
  for (const TCommand& C : AdjustDirectCommands()) {
    SCOPED_TRACE(C.Name);
    TFilterWindow W;
    TFilterMenu Menu;
    W.Select(ssRect, R);
    const TBitmap Before(W.Picture());
    Menu.Click(C.Name);
    ASSERT_EQ(W.Items(), 1);
    EXPECT_EQ(W.Current()->Name, C.Caption);
    EXPECT_EQ(W.Current()->GetParam(uvKind), ukImage);
    TBitmap Want(Before);
    // at() throws when a command has no reference, so a missing one cannot pass unseen.
    Works.at(C.Name)(Want, Before, R);
    EXPECT_TRUE(SamePixels(W.Picture(), Want));
    EXPECT_FALSE(SamePixels(W.Picture(), Before));
    EXPECT_EQ(W.Calls["CheckCommandAllowed"], C.Guard ? 1 : 0);
    EXPECT_EQ(LastFilter().Sender, Menu.Actions.at(C.Name));
    EXPECT_EQ(RepeatMenuCaption(UiTextTable.GetTrMnuRepeat), std::string("Répéter ") + C.Caption);
    // Compares addresses: the lookup must give the table's own row and not a copy.
    EXPECT_EQ(FindCommand(C.Name), &C);
  }
}

TEST(FilterCommands, AutomaticLevelsMeasureTheCentralHalf) {
  // 60 x 40: the sample is columns 15..44 and rows 10..29. Mid-tones outside
  // it would move the means if they were counted.
  TFilterWindow W;
  TFilterMenu Menu;
  W.Picture().FillColor(0xAAAAAA);
  Paint(W.Picture(), TRect(15, 10, 45, 30), 0x8C7864);  // red 100, green 120, blue 140
  Menu.Click("MenuReglageNivAuto");
  ASSERT_EQ(W.Items(), 1);
  // Each channel's gamma is 133 / its mean: 255 (v / 255)^(mean / 133), truncated.
  EXPECT_EQ(W.Picture().GetPixel(30, 20), TColor(0x87817E));  // 126, 129, 135
  // Grey 170 lies outside the sample but is corrected with the sample's gammas. For red, 255 (170
  // / 255)^(100 / 133) is about 187.99, truncated to 187. The colour is written blue, green, red,
  // so 187 is the low byte 0xBB.
  EXPECT_EQ(W.Picture().GetPixel(2, 2), TColor(0xA6B0BB));    // 187, 176, 166
  // One column and one row short of the sample's corner at (15, 10).
  EXPECT_EQ(W.Picture().GetPixel(14, 9), TColor(0xA6B0BB));
  EXPECT_EQ(LastFilter().Name, "Niveaux automatiques");

  // A channel without mid-tones in the sample: nothing changes, nothing is
  // remembered, the undo step stays.
  TFilterWindow V;
  TFilterMenu Menu2;
  // The run above was remembered. It is cleared so that the Repeat check below can only be about
  // the second run.
  ForgetLastCommand();
  V.Picture().FillColor(0x808080);
  Paint(V.Picture(), TRect(15, 10, 45, 30), 0x8080F0);  // red 240 in the sample
  const TBitmap Before(V.Picture());
  Menu2.Click("MenuReglageNivAuto");
  EXPECT_EQ(V.Items(), 1);
  EXPECT_TRUE(SamePixels(V.Picture(), Before));
  EXPECT_FALSE(RepeatAvailable(*ActiveEditContext()));
  // Nothing changed, so no repaint is asked for; the busy calls still have to come as a pair.
  EXPECT_EQ(V.Calls["InvalidateImage"], 0);
  EXPECT_EQ(V.Calls["BeginBusy"], 1);
  EXPECT_EQ(V.Calls["EndBusy"], 1);
}

TEST(FilterCommands, AutomaticContrastFromTheToneShares) {
  // The sample (600 pixels) is half dark, a quarter mid and a quarter light:
  // the dark values move toward 127 by (25 - 50) / 2 = -12 %, the light ones
  // stay (25 - 25 = 0). Outside the sample, grey 100 is dark too.
  TFilterWindow W;
  TFilterMenu Menu;
  W.Picture().FillColor(0x646464);
  // The bands are 30 columns wide: 10 rows make 300 of the 600 pixels, and the two bands of 5 rows
  // below make 150 each. That gives the shares of 50, 25 and 25 per cent.
  Paint(W.Picture(), TRect(15, 10, 45, 20), 0x323232);
  Paint(W.Picture(), TRect(15, 20, 45, 25), 0x808080);
  Paint(W.Picture(), TRect(15, 25, 45, 30), 0xC8C8C8);
  Menu.Click("MenuReglageCtrAuto");
  ASSERT_EQ(W.Items(), 1);
  struct {
    int X, Y;
    TColor Want;
  } Cases[] = {
      {20, 12, 0x3B3B3B},  // 50 + 12 * 77 / 100 = 59
      {2, 2, 0x676767},    // 100 + 12 * 27 / 100 = 103
      {20, 22, 0x808080},  // 128: light side, unchanged
      {20, 27, 0xC8C8C8},
  };
  // The point (2, 2) lies outside the sample: the shares are measured in the middle, but the
  // correction runs over the whole picture.
  for (const auto& C : Cases) EXPECT_EQ(W.Picture().GetPixel(C.X, C.Y), C.Want) << C.X << "," << C.Y;
}

// TFilterMenu does not disable its actions, so these clicks do reach RunCommand, and it is there
// that the layer has to be refused.
TEST(FilterCommands, ALayerThatTakesNoPixelCommandsIsLeftAlone) {
  struct {
    const char* Why;
    std::function<void(TFilterWindow&)> Make;
  } Cases[] = {
      {"locked", [](TFilterWindow& W) { W.Layer().Locked = true; }},
      {"hidden", [](TFilterWindow& W) { W.Layer().Visible = false; }},
      {"256 colours", [](TFilterWindow& W) { W.Doc.ColorCount = 256; }},
      {"transparent colour", [](TFilterWindow& W) { W.Layer().Image.SetTransparent(true); }},
  };
  for (const auto& C : Cases) {
    TFilterWindow W;
    TFilterMenu Menu;
    // The layer is changed after the window is made and before the copy, so the comparison sees
    // the effect of the clicks alone.
    C.Make(W);
    const TBitmap Before(W.Picture());
    Menu.Click("MenuReglageNegatif");
    Menu.Click("MenuFiltreGris");
    EXPECT_EQ(W.Items(), 0) << C.Why;
    EXPECT_TRUE(SamePixels(W.Picture(), Before)) << C.Why;
  }
}

TEST(FilterCommands, DarkAndLightTonesMoveAwayFromTheirCentreByAThird) {
  // Each channel on its own: v + 33 (v - centre) / 100, truncated, clamped;
  // values outside the range stay.
  struct {
    const char* Item;
    // Red, green and blue, so one row tests three values at once.
    int In[3];
    int Want[3];
  } Cases[] = {
      {"MenuReglageTonsSombres", {50, 101, 0}, {34, 101, 0}},
      {"MenuReglageTonsSombres", {99, 100, 200}, {99, 100, 200}},
      {"MenuReglageTonsSombres", {10, 70, 255}, {0, 61, 255}},
      {"MenuReglageTonsClairs", {200, 150, 149}, {216, 150, 149}},
      {"MenuReglageTonsClairs", {255, 240, 0}, {255, 255, 0}},
  };
  // The dark range is centred on 100 and the light one on 150. Dark 50 loses 33 * 50 / 100 = 16
  // and gives 34; dark 10 would fall to -19 and is clamped to 0. Light 200 gains 16 and gives 216;
  // light 240 would reach 269 and is clamped to 255.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    TFilterWindow W;
    TFilterMenu Menu;
    W.Picture().FillColor(RGB(C.In[0], C.In[1], C.In[2]));
    Menu.Click(C.Item);
    ASSERT_EQ(W.Items(), 1);
    // The whole picture has one colour and nothing is selected, so one pixel stands for the rest.
    const TColor Got = W.Picture().GetPixel(7, 5);
    EXPECT_EQ(Got, RGB(C.Want[0], C.Want[1], C.Want[2]))
        << GetRValue(Got) << " " << GetGValue(Got) << " " << GetBValue(Got);
  }
}
