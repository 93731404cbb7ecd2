// The layer transparency dialogs: their keys and layouts, what each does to
// the layer's mask, and the Layer menu's rows that open them (the three the
// menu keeps hidden included), run on the command road.
#include "filters/dialogs/AlphaDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <set>

#include "MaskDialogFixtures.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "document/InvalidData.h"
#include "document/UndoRoad.h"
#include "platform/IniFile.h"
#include "widgets/ColorEdit.h"

using namespace filter_test;

namespace {

// The mask opaque, with a fully transparent hole.
const TRect Hole(20, 20, 60, 60);

// The warnings the document layer shows.
struct TWarnings : TErrorMessageBox {
  std::vector<std::string> Shown;
  void ShowErrorMessage(const std::string&) override {}
  void ShowWarningMessage(const std::string& Text) override { Shown.push_back(Text); }
  // Declared after Shown, so it is destroyed before the list that ShowWarningMessage fills.
  TScopedErrorMessageBox Install{this};
};

// In a mask 0 is opaque and 255 transparent, so white paint makes the hole. It covers x and y from
// 20 to 59; (40, 40) lies in it and (150, 100) in the opaque part.
void AddHoledMask(TDialogSitting& S) {
  TBitmap& M = S.AddMask(0);
  M.Canvas().Brush.Color = clWhite;
  M.Canvas().FillRect(Hole);
}

// The dialog a row opened: the shown one of that section.
TFilterNForm* ShownDialog(const char* Section) {
  // Visibility is checked along with the name, since a dialog that was closed earlier may still
  // exist hidden. The result is null when no such dialog is shown, which the refusal test below
  // relies on.
  for (QWidget* W : QApplication::topLevelWidgets())
    if (auto* D = qobject_cast<TFilterNForm*>(W); D && D->isVisible() && D->objectName() == Section) return D;
  return nullptr;
}

}  // namespace

TEST(AlphaDialogs, EachDialogWritesItsKeys) {
  struct {
    TFilterNForm* Dialog;
    const char* Section;
    const char* Caption;
    std::set<std::string> Keys;
  } Cases[] = {
      {new TAlphaOpacity, "AlphaOpacity", "Opacité", {"TBN", "CBRealTime", "CheckBox1"}},
      {new TAlphaProgContour, "AlphaProgContour", "Contour progressif", {"TBN", "CBRealTime"}},
      {new TAlphaDispContour, "AlphaDispContour", "Dispersion", {"TBN", "CBRealTime"}},
      {new TAlphaGradientForm, "AlphaGradientForm", "Dégradé transparent", {"TBN", "CBRealTime", "DirectionEdit1"}},
      {new TAlphaColorForm, "AlphaColorForm", "Couleur de transparence", {"TBN", "CBRealTime", "ColorEdit1", "TrackBar2"}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Section);
    TDialogSitting S(C.Dialog);
    TBitmap& Mask = S.AddMask(0);
    Mask.Canvas().Brush.Color = clWhite;
    Mask.Canvas().FillRect(TRect(0, 0, 300, 30));  // an edge for the edge effects
    // The picture is white, so this black band gives the colour dialog pixels that its default
    // colour must not match.
    S.Window.Picture().Canvas().Brush.Color = clBlack;
    S.Window.Picture().Canvas().FillRect(TRect(0, 100, 300, 200));
    // Copied after the white strip is painted, so a difference found later comes from the dialog
    // and not from this setup.
    const TBitmap Before(Mask);
    EXPECT_EQ(S.Dialog->objectName(), C.Section);
    EXPECT_EQ(StdStr(S.Dialog->windowTitle()), C.Caption);
    S.Open(8);
    SaveScreen(S.Dialog.get(), QString("AlphaDialog_") + C.Section);
    // At its default of 100 % opacity leaves the mask as it is, and the check below that the mask
    // changed would fail.
    if (S.Dialog->objectName() == "AlphaOpacity") S.Position(50);
    S.Ok();
    ASSERT_FALSE(S.Dialog->isVisible());
    std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection(C.Section);
    std::set<std::string> Got(Keys.begin(), Keys.end());
    // The window position is stored for each dialog, so these two keys are added here instead of
    // in each row.
    C.Keys.insert({"$Left", "$Top"});
    EXPECT_EQ(Got, C.Keys);
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukMask);
    EXPECT_FALSE(SamePixels(Mask, Before));
    // The dialogs write to the mask alone; the picture's own pixels must come through untouched.
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    // Repeat wants a mask, and the colour dialog is never repeated.
    const bool Repeated = C.Section != std::string("AlphaColorForm");
    EXPECT_EQ(bool(LastFilter().Handler), Repeated);
    if (Repeated) EXPECT_EQ(S.Dialog->RepeatKind, int(rkLayerMask));
    if (Repeated) EXPECT_EQ(S.Dialog->RepeatUndoKind, ukMask);
  }
}

TEST(AlphaDialogs, OpacityWithAndWithoutReset) {
  for (bool Reset : {true, false}) {
    SCOPED_TRACE(Reset);
    TDialogSitting S(new TAlphaOpacity);
    AddHoledMask(S);
    S.Open(8);
    S.Position(50);
    S.Check("CheckBox1", Reset);
    S.Ok();
    // Reset: all at half opacity, the hole too; else each keeps half its opacity.
    EXPECT_EQ(S.MaskAt(40, 40), Reset ? 128 : 255);
    // Half of 255 is 127.5, and the two ways round it differently: the reset sets 128, while
    // scaling the opaque pixel's own opacity gives 127. The hole has no opacity to halve and so
    // stays at 255 unless reset.
    EXPECT_EQ(S.MaskAt(150, 100), Reset ? 128 : 127);
  }
  TDialogSitting S(new TAlphaOpacity);
  AddHoledMask(S);
  // Each pixel keeps 100 % of its own opacity here, so even the hole must come back the same.
  const TBitmap Before(S.Window.Layer().Mask);
  S.Open(8);
  S.Ok();  // 100 % unticked
  EXPECT_TRUE(SamePixels(S.Window.Layer().Mask, Before));
}

TEST(AlphaDialogs, GradientMakesItsSideTransparentAndNeverLowersTransparency) {
  // The dialog's direction number is translated to a gradient kind. Direction 6, the default used
  // below, makes the left side transparent.
  EXPECT_EQ(AlphaGradientKind(6), 2);
  EXPECT_EQ(AlphaGradientKind(0), 3);
  EXPECT_EQ(AlphaGradientKind(3), 8);
  TDialogSitting S(new TAlphaGradientForm);
  TBitmap& M = S.AddMask(0);
  M.Canvas().Brush.Color = clWhite;
  M.Canvas().FillRect(TRect(200, 0, 250, 200));  // a transparent band on the opaque side
  S.Open(8);
  S.Ok();  // direction 6, level 20
  EXPECT_EQ(S.MaskAt(0, 100), 255);
  // The transparency falls from left to right, from 255 at x = 0 to about 0 at x = 299; one step
  // is allowed for rounding.
  EXPECT_GT(S.MaskAt(50, 100), S.MaskAt(150, 100));
  EXPECT_LE(S.MaskAt(299, 100), 1);
  // x = 220 lies in the band that was already transparent. The gradient alone would give a lower
  // value there, but the old 255 is kept.
  EXPECT_EQ(S.MaskAt(220, 100), 255);
  // Level 1 starts at 5 %.
  TDialogSitting L(new TAlphaGradientForm);
  L.AddMask(0);
  L.Open(8);
  L.Position(1);
  L.Ok();
  // 5 % of 255 is 12.75, cut to 12. The default level 20 reaches the full 255 at the same place.
  EXPECT_EQ(L.MaskAt(0, 100), 12);
}

TEST(AlphaDialogs, TransparencyColourWithinTheTolerance) {
  struct {
    // Tolerance picks the pixels and Opacity is what they get: 0 gives mask 255, 100 gives 0, and
    // 50 gives 127.5 rounded to 128. Pixels outside the tolerance keep StartMask, as the third row
    // shows with its 255.
    int Tolerance, Opacity, StartMask;
    int White, NearWhite, Other;  // the mask values after
  } Cases[] = {
      {0, 0, 0, 255, 0, 0},
      {30, 0, 0, 255, 255, 0},
      {30, 100, 255, 0, 0, 255},
      {30, 50, 0, 128, 128, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Tolerance);
    SCOPED_TRACE(C.Opacity);
    TDialogSitting S(new TAlphaColorForm);
    S.AddMask(C.StartMask);
    TBitmap& P = S.Window.Picture();
    // This differs from white by 5, 15 and 3, so it is matched at tolerance 30 but not at 0. The
    // green below differs by up to 225 and is matched in no row.
    P.Canvas().Brush.Color = RGB(250, 240, 252);
    P.Canvas().FillRect(TRect(0, 0, 100, 200));
    P.Canvas().Brush.Color = RGB(90, 200, 30);
    P.Canvas().FillRect(TRect(200, 0, 300, 200));
    S.Open(8);
    S.Position(C.Tolerance);
    auto* Opacity = S.Control<TTrackBar>("TrackBar2");
    Opacity->SetPosition(C.Opacity);
    S.Ok();
    // Columns 100 to 199 were left unpainted and are still pure white, so they match at each
    // tolerance.
    EXPECT_EQ(S.MaskAt(150, 100), C.White);
    EXPECT_EQ(S.MaskAt(50, 100), C.NearWhite);
    EXPECT_EQ(S.MaskAt(250, 100), C.Other);
  }
}

TEST(AlphaDialogs, ColourDialogLayoutAndOpacityLabel) {
  TDialogSitting S(new TAlphaColorForm);
  S.AddMask(0);
  S.Open(8);
  auto* D = S.Dialog.get();
  auto* Colour = S.Control<TColorEdit>("ColorEdit1");
  auto* Opacity = S.Control<TTrackBar>("TrackBar2");
  EXPECT_EQ(Colour->Color(), clWhite);
  // From top to bottom the order must be colour, tolerance label, tolerance bar, opacity bar.
  EXPECT_LT(Colour->y(), D->LblN->y());
  EXPECT_LT(D->LblN->y(), D->TBN->y());
  EXPECT_LT(D->TBN->y(), Opacity->y());
  EXPECT_EQ(D->LblN->Caption(), "Tolérance : 30");
  TLabel* OpacityLabel = D->ParamLabel("Opacity");
  ASSERT_NE(OpacityLabel, nullptr);
  EXPECT_EQ(OpacityLabel->Caption(), "Opacité : 0%");
  // Only the bar is moved, so the label must follow the bar's own signal.
  Opacity->SetPosition(35);
  EXPECT_EQ(OpacityLabel->Caption(), "Opacité : 35%");
  // A colour picked on the image lands in the colour edit.
  D->PipetteColor(clRed);
  EXPECT_EQ(Colour->Color(), clRed);
}

TEST(AlphaDialogs, GradientStandsBesideItsDirection) {
  TDialogSitting S(new TAlphaGradientForm);
  QWidget* Direction = S.Control<QWidget>("DirectionEdit1");
  ASSERT_NE(Direction, nullptr);
  // The bar starts at the right of the direction control, with 10 pixels of overlap allowed. The
  // next check puts the bar's top above the control's bottom, so the two share a row.
  EXPECT_GT(S.Dialog->TBN->x(), Direction->x() + Direction->width() - 10);
  EXPECT_LT(S.Dialog->TBN->y(), Direction->y() + Direction->height());
}

// ---- the Layer menu's rows ----------------------------------------------------------

TEST(AlphaDialogs, RowsOpenTheirDialogOverAMaskItem) {
  InstallAlphaDialogCommands();
  struct {
    const char* Item;
    const char* Section;
    // The colour and the two edge commands hide the selection when they open; opacity and gradient
    // leave it shown.
    bool HidesSelection;
  } Cases[] = {
      {"MenuCalqueCouleurTrans", "AlphaColorForm", true},
      {"MenuCalqueOpacite", "AlphaOpacity", false},
      {"MenuCalqueDegrade1", "AlphaGradientForm", false},
      {"MenuCalqueBordProgressif", "AlphaProgContour", true},
      {"MenuCalqueBordDispersion", "AlphaDispContour", true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    const TCommand* Row = FindCommand(C.Item);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    EXPECT_EQ(Row->UndoKind, ukMask);
    ASSERT_NE(Row->Params, nullptr);
    // The sitting gets no dialog and supplies just the window. The command brings up its own,
    // which ShownDialog then has to find.
    TDialogSitting S(nullptr);
    AddHoledMask(S);
    S.Window.Select(ssEllipse, TRect(10, 10, 120, 90));
    ASSERT_TRUE(RunCommand(S.Window.Ctx, *Row));
    TFilterNForm* D = ShownDialog(C.Section);
    ASSERT_NE(D, nullptr);
    // Addresses are compared: the dialog must work on the row's own parameter record, not on an
    // equal copy.
    EXPECT_EQ(D->Declared(), &Row->Params());
    EXPECT_EQ(S.Window.Calls["HideSelection"], C.HidesSelection ? 1 : 0);
    EXPECT_EQ(S.Window.Sel.Visible(), !C.HidesSelection);
    ASSERT_EQ(S.Window.Items(), 1);
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukMask);
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    EXPECT_EQ(S.Window.Items(), 0);
  }
}

TEST(AlphaDialogs, RowsNeedAMaskAndPixelsUnderTheSelection) {
  InstallAlphaDialogCommands();
  TDialogSitting S(nullptr);
  const TCommand* Opacity = FindCommand("MenuCalqueOpacite");
  const TCommand* Edge = FindCommand("MenuCalqueBordProgressif");
  ASSERT_TRUE(Opacity && Edge);
  // No mask: the "Transparence" items are off, the edge items stay on.
  EXPECT_FALSE(CommandAvailable(*Opacity, S.Window.Ctx));
  EXPECT_TRUE(CommandAvailable(*Edge, S.Window.Ctx));
  S.AddMask(0);
  EXPECT_TRUE(CommandAvailable(*Opacity, S.Window.Ctx));
  // A locked layer turns the item off even though its mask is there.
  S.Window.Layer().Locked = true;
  EXPECT_FALSE(CommandAvailable(*Opacity, S.Window.Ctx));
  S.Window.Layer().Locked = false;
  // A selection beside the layer: the warning, no item, no dialog.
  S.Window.Ctx.Interactive = true;
  // The layer ends at (300, 200), so this rectangle shares no pixel with it.
  S.Window.Select(ssRect, TRect(400, 300, 500, 400));
  TWarnings Warnings;
  EXPECT_FALSE(RunCommand(S.Window.Ctx, *Opacity));
  EXPECT_EQ(Warnings.Shown, std::vector<std::string>{"Aucun pixel à traiter !"});
  EXPECT_EQ(S.Window.Items(), 0);
  EXPECT_EQ(ShownDialog("AlphaOpacity"), nullptr);
}

TEST(AlphaDialogs, TransparencyColourUndoGivesTheWholeMaskBack) {
  InstallAlphaDialogCommands();
  TDialogSitting S(nullptr);
  AddHoledMask(S);
  // White pixels inside and outside the selection's rectangle.
  S.Window.Picture().Canvas().Brush.Color = clBlack;
  S.Window.Picture().Canvas().FillRect(TRect(100, 0, 200, 200));
  const TBitmap Before(S.Window.Layer().Mask);
  // The rectangle lies wholly inside the black columns 100 to 199. The white pixel checked at x =
  // 250 is outside it, and changes because this command works on the whole layer.
  S.Window.Select(ssRect, TRect(120, 50, 180, 150));
  ASSERT_TRUE(RunCommand(S.Window.Ctx, *FindCommand("MenuCalqueCouleurTrans")));
  TFilterNForm* D = ShownDialog("AlphaColorForm");
  ASSERT_NE(D, nullptr);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_FALSE(D->isVisible());
  EXPECT_EQ(S.MaskAt(250, 100), 255);
  EXPECT_EQ(S.MaskAt(150, 100), 0);
  // The undo item must span the whole layer and not the selection, or the step back would leave
  // the outer pixels changed.
  EXPECT_EQ(S.Window.Current()->Rect, TRect(0, 0, 300, 200));
  UndoStep(S.Window.Ctx);
  EXPECT_TRUE(SamePixels(S.Window.Layer().Mask, Before));
}

TEST(AlphaDialogs, RepeatNeedsAMaskAndAppliesAgainOnANewMaskItem) {
  TDialogSitting S(new TAlphaOpacity);
  AddHoledMask(S);
  S.Open(8);
  S.Position(50);
  S.Ok();
  ASSERT_TRUE(RepeatAvailable(S.Window.Ctx));
  MenuEditionRepeterClick(S.Window.Ctx);
  // The repeat opens an undo item of its own beside the first one, so each application can be
  // undone alone.
  ASSERT_EQ(S.Window.Items(), 2);
  EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukMask);
  // Mask 127 is an opacity of 128; half of that is 64, and 255 - 64 = 191.
  EXPECT_EQ(S.MaskAt(150, 100), 191);  // 127 keeps half its opacity again
  const TBitmap Mask = S.Window.Layer().Mask;
  // An empty bitmap means no mask. The remembered filter stays, so repeating is possible again as
  // soon as the mask is put back.
  S.Window.Layer().Mask = TBitmap();
  EXPECT_FALSE(RepeatAvailable(S.Window.Ctx));
  S.Window.Layer().Mask = Mask;
  EXPECT_TRUE(RepeatAvailable(S.Window.Ctx));
}
