// Image > "Copyright...": the option rules, the macro menu, the band inside
// and outside the picture (the layers above move with a band at the top,
// and undo puts both back), opacity, clipping, the warnings, the memory,
// Repeat, a failing stamp, the menu row; grabs of the dialog and a stamp.
#include "extras/stamp/CopyrightForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTest>
#include <memory>

#include "../filters/FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "extras/stamp/StampCommands.h"
#include "platform/Exceptions.h"
#include "platform/TextRenderer.h"
#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtTextRenderer.h"
#include "raster/pixels/BitmapUtils.h"
#include "widgets/ColorEdit.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

// Reference pictures come from filling a 24-bit bitmap and stamped ones are cut with Part; AllOf
// compares the two pixel by pixel, so one wrong pixel in the area fails the check.
TBitmap Plain(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// Crops into a bitmap of its own, so the stamped picture can be cut again by the next check.
TBitmap Part(const TBitmap& B, TRect R) {
  TBitmap Out;
  CropBitmap(B, Out, R);
  return Out;
}

// The reference takes its size from R. Right and bottom are exclusive: TRect(0, 20, 60,
// P.Height()) covers columns 0 to 59 and the rows from 20 to the last. An area without rows has to
// pass, as the clipping test asks for one above a top band and below a bottom band.
bool AllOf(const TBitmap& B, TRect R, TColor C) { return SamePixels(Part(B, R), Plain(R.Width(), R.Height(), C)); }

// Red is the low byte of a TColor: Shift 0 gives red and 8 green.
int Channel(TColor C, int Shift) { return int((C >> Shift) & 255); }

// A named font for the stamps made without the dialog, so they don't depend on the font it would
// pick. White shows against the black band.
TFont DejaVu(int Size) {
  TFont F;
  F.Name = "DejaVu Sans";
  F.SetSize(Size);
  F.Color = clWhite;
  return F;
}

// Boxes keeps the text of the message boxes and Values holds what the dialogs remember, so two
// dialogs on one window share their settings. Tests declare the window before the dialog, which is
// therefore destroyed first, while its document still exists.
struct TStampWindow : TFilterWindow {
  TBoxRecorder Boxes;
  TValuesFile Values;
  explicit TStampWindow(int W = 120, int H = 40) : TFilterWindow(W, H) {}
  TLayerItem& Background() { return Doc.Layers.GetItem(0); }
};

// Clearing the last command before each test keeps Repeat from finding a stamp made by the test
// before; the failing stamp's check that Repeat is unavailable depends on it.
struct CopyrightFormTest : testing::Test {
  void SetUp() override {
    InstallQtTextRenderer();
    ForgetLastCommand();
  }
  // A fresh dialog on the window's document, shown as the menu shows it.
  std::unique_ptr<TCopyrightForm> Show(TStampWindow& W) {
    auto D = std::make_unique<TCopyrightForm>();
    D->Prepare(W.ActiveEditContext(), nullptr);
    D->show();
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(D->isVisible());
    return D;
  }
};

// The steps build on each other, each starting from the boxes the last one left. The rules: a band
// outside needs a band colour and a place at the top or bottom, and the opacity can be set only
// while the band is inside.
TEST_F(CopyrightFormTest, OptionRulesKeepABandOutsideOpaqueAndCentredBandsInside) {
  TStampWindow W;
  auto D = Show(W);
  // Defaults: band outside at the bottom, so the opacity is off.
  EXPECT_TRUE(D->CBTxtExt->Checked());
  EXPECT_TRUE(D->RBBottom->Checked());
  EXPECT_FALSE(D->SEOpacite->isEnabled());
  EXPECT_FALSE(D->LblOpacite->isEnabled());

  // Real clicks go through the same handlers as the user's. The centre both clears the outside box
  // and disables it.
  QTest::mouseClick(D->RBCenter, Qt::LeftButton);
  EXPECT_FALSE(D->CBTxtExt->Checked());
  EXPECT_FALSE(D->CBTxtExt->isEnabled());
  EXPECT_TRUE(D->SEOpacite->isEnabled());

  // Leaving the centre makes the outside box available again but doesn't tick it, so the next step
  // has to tick it itself.
  QTest::mouseClick(D->RBTop, Qt::LeftButton);
  EXPECT_TRUE(D->CBTxtExt->isEnabled());
  EXPECT_FALSE(D->CBTxtExt->Checked());

  // No band colour: no band outside either.
  D->CBTxtExt->SetChecked(true);
  // The click toggles, so the band colour must still be on here for it to go off. The outside box
  // follows it, and the colour field is disabled.
  QTest::mouseClick(D->CBTxtFond, Qt::LeftButton);
  EXPECT_FALSE(D->CBTxtFond->Checked());
  EXPECT_FALSE(D->CBTxtExt->Checked());
  EXPECT_FALSE(D->EdiTxtFondColor->isEnabled());
  // Outside again brings the band colour back.
  QTest::mouseClick(D->CBTxtExt, Qt::LeftButton);
  EXPECT_TRUE(D->CBTxtExt->Checked());
  EXPECT_TRUE(D->CBTxtFond->Checked());
  EXPECT_TRUE(D->EdiTxtFondColor->isEnabled());
  EXPECT_FALSE(D->SEOpacite->isEnabled());
  // With the band outside, the options carry full opacity.
  EXPECT_EQ(D->StampOptions().Opacity, 100);

  // The sample follows the font and the band colour.
  D->SETxtSize->SetValue(24);
  D->EdiTxtFondColor->SetColor(clRed);
  EXPECT_EQ(D->PnlTxt->font().pointSize(), 24);
  EXPECT_EQ(D->PnlTxtFond->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(StdStr(D->PnlTxt->text()), "AbZ");
  SaveScreen(D.get(), "CopyrightForm");
}

// The clicks add up in one field, so the order of the table matters: each row's text is the row
// before plus a blank and the new macro. The first click finds an empty field and adds no blank in
// front.
TEST_F(CopyrightFormTest, MacroMenuAppendsAfterABlankAndLeavesTheCaretAtTheEnd) {
  TStampWindow W;
  auto D = Show(W);
  const struct {
    const char* Item;
    const char* Text;
  } Clicks[] = {{"MenuItem7", "Copyright ©"},
                {"MenuItem1", "Copyright © <#n>"},
                {"MenuItem2", "Copyright © <#n> <#ne>"},
                {"MenuItem3", "Copyright © <#n> <#ne> <#d>"},
                {"MenuItem4", "Copyright © <#n> <#ne> <#d> <#w> x <#h>"},
                {"MenuItem5", "Copyright © <#n> <#ne> <#d> <#w> x <#h> <#w>"},
                {"MenuItem6", "Copyright © <#n> <#ne> <#d> <#w> x <#h> <#w> <#h>"}};
  for (const auto& C : Clicks) {
    SCOPED_TRACE(C.Item);
    // The actions are found by object name; the assertion stops the test before a missing one is
    // triggered.
    auto* A = D->PopMenu->findChild<QAction*>(C.Item);
    ASSERT_NE(A, nullptr);
    A->trigger();
    EXPECT_EQ(D->EdiCopyright->Text(), C.Text);
    // The caret counts QChars, so it is compared with the QString's size. The UTF-8 text would be
    // longer, as © takes two bytes there.
    EXPECT_EQ(D->EdiCopyright->cursorPosition(), D->EdiCopyright->text().size());
  }
  EXPECT_EQ(StdStr(D->PopMenu->findChild<QAction*>("MenuItem2")->text()), "Nom fichier + Extension");
}

// With no file name the macro expands to nothing, yet the band is still added. The capital N shows
// that the macro's case doesn't matter: left unexpanded, it would be drawn as text and the band
// wouldn't be all black.
TEST_F(CopyrightFormTest, UntitledImageGetsAnEmptyBandBelowThePicture) {
  TStampWindow W(60, 20);
  const TBitmap Before = W.Picture();
  auto D = Show(W);
  D->EdiCopyright->SetText("<#N>");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  const int H = StampTextHeight(D->StampOptions().Font);
  ASSERT_GT(H, 0);
  const TBitmap& P = W.Background().Image;
  // A band outside adds the text height plus 2 rows to the picture.
  ASSERT_EQ(P.Height(), 20 + H + 2);
  EXPECT_TRUE(SamePixels(Part(P, TRect(0, 0, 60, 20)), Before));
  EXPECT_TRUE(AllOf(P, TRect(0, 20, 60, P.Height()), clBlack));
  // A band at the bottom leaves the picture's origin alone, so the layers need no shift; the undo
  // item records 0 too.
  EXPECT_EQ(D->TopBandHeight, 0);
  ASSERT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->GetParam(uvOffsetY), 0);
  EXPECT_EQ(W.Calls["ResetAfterImageChange"], 1);
  EXPECT_EQ(LastFilter().Name, "Copyright");
}

TEST_F(CopyrightFormTest, TopBandOutsideMovesTheOtherLayersAndUndoPutsBothBack) {
  TStampWindow W(60, 20);
  const int Upper = W.Navigator.AddBitmapLayer(Plain(10, 6, clRed), nullptr, "#1", 100, TPoint(5, 4));
  W.Doc.SetActiveIndex(0);
  // Taken after the layer is added and the background made active, so the comparison after the
  // undo covers the stamp alone.
  const TDocumentDump Before = DumpDocument(W.Doc);
  auto D = Show(W);
  QTest::mouseClick(D->RBTop, Qt::LeftButton);
  D->CBTxtExt->SetChecked(true);
  D->EdiCopyright->SetText("Haut <#w> x <#h>");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  const int H = StampTextHeight(D->StampOptions().Font);
  EXPECT_EQ(D->TopBandHeight, H + 2);
  EXPECT_EQ(W.Background().Image.Height(), 20 + H + 2);
  EXPECT_EQ(W.Doc.Picture.Height(), 20 + H + 2);
  // The layer at y = 4 goes down by the whole band, to 4 + H + 2, and keeps its place over the
  // picture; x doesn't change.
  EXPECT_EQ(W.Doc.Layers.GetItem(Upper).Position, TPoint(5, 4 + H + 2));
  ASSERT_EQ(W.Items(), 1);
  // The undo item carries the same shift as the dialog's TopBandHeight.
  EXPECT_EQ(W.Current()->GetParam(uvOffsetY), H + 2);
  // The picture below the band is the old one.
  TBitmap Old;
  // Rows H + 2 to H + 21 are the 20 rows of the old picture, which the fixture filled with
  // Gradient(60, 20, 1).
  CropBitmap(W.Background().Image, Old, TRect(0, H + 2, 60, H + 22));
  EXPECT_EQ(PixelsOf(Old), PixelsOf(Gradient(60, 20, 1)));
  UndoStep(W.Ctx);
  EXPECT_EQ(DumpDocument(W.Doc), Before);
}

TEST_F(CopyrightFormTest, BandAndTextInsideAtHalfOpacityAreHalfMixed) {
  TStampWindow W(80, 30);
  // Replaces the fixture's gradient, so the mixed colours can be worked out.
  W.Picture().FillColor(clRed);
  auto D = Show(W);
  D->CBTxtExt->SetChecked(false);
  D->SEOpacite->SetValue(50);
  D->EdiCopyright->SetText("MMMM");
  const TStampOptions O = D->StampOptions();
  EXPECT_EQ(O.Opacity, 50);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  const int H = StampTextHeight(O.Font);
  const TBitmap& P = W.Background().Image;
  // Inside, the band covers the last H + 2 rows and the picture doesn't grow.
  ASSERT_EQ(P.Height(), 30);
  EXPECT_TRUE(AllOf(P, TRect(0, 0, 80, 30 - H - 2), clRed));
  // The margin of the band: black over red at half.
  const TColor Margin = P.GetPixel(0, 30 - H / 2);
  EXPECT_NEAR(Channel(Margin, 0), 127, 1);
  EXPECT_EQ(Channel(Margin, 8), 0);
  // The whitest text pixel: white over red at half.
  int Green = 0;
  // Red and black have no green, so green measures the white text alone. The maximum finds a pixel
  // the glyph covers fully, past the softened edges.
  for (int y = 30 - H - 2; y < 30; ++y)
    for (int x = 0; x < 80; ++x) Green = std::max(Green, Channel(P.GetPixel(x, y), 8));
  EXPECT_NEAR(Green, 127, 2);
}

// The text is much wider than the 30 pixels, so each alignment would run over an edge; it must
// stay in columns 2 to 27.
TEST_F(CopyrightFormTest, TextLongerThanTheBandIsClippedAtItsNarrowedEdges) {
  const struct {
    TStampAlignment Align;
    TStampPosition Position;
  } Cases[] = {{saLeft, spBottom}, {saCenter, spCenter}, {saRight, spTop}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Align));
    TBitmap P = Plain(30, 40, clBlue);
    TStampOptions O;
    O.Text = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    O.Font = DejaVu(12);
    O.Alignment = C.Align;
    O.Position = C.Position;
    O.Outside = false;
    StampCopyright(P, "", "", O);
    const int H = StampTextHeight(O.Font);
    // A centred band is H rows high, without the 2 extra rows of the others. If H were 14, the
    // bottom band would take rows 24 to 39, the centred one rows 13 to 26 and the top one rows 0
    // to 15.
    const int Top = C.Position == spTop ? 0 : C.Position == spBottom ? 40 - H - 2 : (40 - H) / 2;
    const int Bottom = C.Position == spCenter ? Top + H : Top + H + 2;
    EXPECT_TRUE(AllOf(P, TRect(0, 0, 30, Top), clBlue));
    EXPECT_TRUE(AllOf(P, TRect(0, Bottom, 30, 40), clBlue));
    EXPECT_TRUE(AllOf(P, TRect(0, Top, 2, Bottom), clBlack));
    EXPECT_TRUE(AllOf(P, TRect(28, Top, 30, Bottom), clBlack));
    // Proves that text was drawn; without it the black edges would pass on an empty band.
    EXPECT_FALSE(AllOf(P, TRect(2, Top, 28, Bottom), clBlack));
  }
}

// Pass 0 empties the size, pass 1 the opacity and pass 2 the text, with the other two filled in.
// The opacity counts even though the default band outside disables its field.
TEST_F(CopyrightFormTest, EmptyFieldWarnsAndKeepsTheDialog) {
  TStampWindow W;
  const TBitmap Before = W.Picture();
  auto D = Show(W);
  for (int Field = 0; Field < 3; ++Field) {
    SCOPED_TRACE(Field);
    D->EdiCopyright->SetText(Field == 2 ? "" : "x");
    D->SETxtSize->setText(Field == 0 ? "" : "12");
    D->SEOpacite->setText(Field == 1 ? "" : "100");
    // Emptied on each pass, so a size of 1 means one warning for this click.
    W.Boxes.Texts.clear();
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    ASSERT_EQ(W.Boxes.Texts.size(), 1u);
    EXPECT_EQ(W.Boxes.Texts[0], "Renseignez tous les champs avant de continuer !");
    EXPECT_TRUE(D->isVisible());
  }
  EXPECT_EQ(W.Items(), 0);
  EXPECT_TRUE(SamePixels(W.Picture(), Before));
}

TEST_F(CopyrightFormTest, ValuesAreWrittenOnOkOnly) {
  TStampWindow W;
  auto D = Show(W);
  D->EdiCopyright->SetText("Signé <#n>");
  QTest::mouseClick(D->SBGauche, Qt::LeftButton);
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  // Read gives "ERR!" for a value that was not written.
  EXPECT_EQ(W.Values.Read("CopyrightForm", "EdiCopyright"), "ERR!");
  EXPECT_EQ(W.Items(), 0);

  // The same dialog is shown again and still holds the text and alignment set before Cancel, so OK
  // now writes them.
  D->Prepare(W.ActiveEditContext(), nullptr);
  D->show();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(W.Values.Read("CopyrightForm", "EdiCopyright"), "Signé <#n>");
  EXPECT_EQ(W.Values.Read("CopyrightForm", "SBGauche"), "1");
  EXPECT_EQ(W.Values.Read("CopyrightForm", "SBCentre"), "0");
  EXPECT_EQ(W.Values.Read("CopyrightForm", "CmbPolices"), D->CmbPolices->Text());
  // The menu button has no state to remember, so no value is written for it.
  EXPECT_EQ(W.Values.Read("CopyrightForm", "BtnMenu"), "ERR!");

  // Shown again, a new dialog takes the remembered values.
  auto Again = Show(W);
  EXPECT_EQ(Again->EdiCopyright->Text(), "Signé <#n>");
  EXPECT_TRUE(Again->SBGauche->Down());
  EXPECT_FALSE(Again->SBCentre->Down());
}

// Grown - 20 is the height of one band. The second stamp must add the same again, as a second undo
// item.
TEST_F(CopyrightFormTest, RepeatStampsAgainWithTheDialogsValues) {
  TStampWindow W(60, 20);
  auto D = Show(W);
  D->EdiCopyright->SetText("x");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  const int Grown = W.Background().Image.Height();
  ASSERT_TRUE(RepeatAvailable(W.Ctx));
  MenuEditionRepeterClick(W.Ctx);
  EXPECT_EQ(W.Items(), 2);
  EXPECT_EQ(W.Background().Image.Height(), Grown + (Grown - 20));
}

// Measures text like the real renderer and fails when it draws.
struct TFailingRenderer : TTextRenderer {
  // Measuring succeeds, so the stamp gets through its layout and fails only when it draws.
  TSize TextExtent(const TFont&, int, std::string_view) override { return {40, 14}; }
  void DrawText(TBitmap&, const TRect&, int, int, std::string_view, const TFont&, int, TColor) override {
    throw EOutOfMemory("Out of memory");
  }
  // Takes the place of the Qt renderer while this object lives; the test's inner block sets how
  // long that is.
  TScopedTextRenderer Install{this};
};

TEST_F(CopyrightFormTest, FailedStampCancelsTheCommandAndKeepsTheLayersWhereTheyWere) {
  TStampWindow W(60, 20);
  W.Navigator.AddBitmapLayer(Plain(10, 6, clRed), nullptr, "#1", 100, TPoint(5, 4));
  W.Doc.SetActiveIndex(0);
  const TDocumentDump Before = DumpDocument(W.Doc);
  auto D = Show(W);
  QTest::mouseClick(D->RBTop, Qt::LeftButton);
  D->CBTxtExt->SetChecked(true);
  D->EdiCopyright->SetText("x");
  {
    TFailingRenderer Failing;
    // Called directly instead of through the OK button, so the exception reaches the check without
    // passing through Qt's event handling.
    EXPECT_THROW(D->ApplyCopyright(W.Ctx, nullptr), EOutOfMemory);
  }
  EXPECT_EQ(DumpDocument(W.Doc), Before);
  EXPECT_EQ(W.Items(), 0);
  // The failed stamp leaves no band height behind and doesn't become the command to repeat.
  EXPECT_EQ(D->TopBandHeight, 0);
  EXPECT_FALSE(RepeatAvailable(W.Ctx));
}

TEST_F(CopyrightFormTest, StampedPictureGrab) {
  TBitmap P = Gradient(520, 90, 3);
  TStampOptions O;
  O.Text = "Copyright © <#n> <#d> <#w> x <#h>";
  O.Font = DejaVu(12);
  const std::string File = "/tmp/Château d'été.png";
  // Read once and passed to both the stamp and the expansion, so the two can't differ.
  const std::string Date = CopyrightDate(File, false);
  // The return value is the shift for the other layers: 0, as this band is at the bottom.
  EXPECT_EQ(StampCopyright(P, File, Date, O), 0);
  const int H = StampTextHeight(O.Font);
  ASSERT_EQ(P.Height(), 90 + H + 2);
  EXPECT_FALSE(AllOf(P, TRect(0, 90, 520, P.Height()), clBlack));
  // The name loses its folder and extension, and the size is the one passed in, here with the band
  // included.
  EXPECT_EQ(ExpandCopyrightMacros(O.Text, File, Date, 520, P.Height()),
            "Copyright © Château d'été " + Date + " 520 x " + std::to_string(P.Height()));
  QLabel Shown;
  Shown.setPixmap(QPixmap::fromImage(BitmapToImage(P)));
  Shown.resize(P.Width(), P.Height());
  Shown.show();
  EXPECT_FALSE(SaveScreen(&Shown, "CopyrightStamp").isEmpty());
}

TEST_F(CopyrightFormTest, MenuRowOpensTheDialogOverTheImage) {
  InstallStampCommands();
  TStampWindow W;
  const TCommand* Row = FindCommand("MenuImageCopyright");
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->Params, &CopyrightFormParams);
  EXPECT_TRUE(CommandAvailable(*Row, W.Ctx));
  // The selection is there to be hidden: opening the dialog must call HideSelection once.
  W.Select(ssRect, TRect(2, 2, 10, 10));
  // Returns while the dialog is still open, so the test can find it and fill it in.
  ASSERT_TRUE(RunCommand(W.Ctx, *Row));
  // If the dialog isn't the active modal widget, the visible top-level windows are searched for
  // it.
  auto* D = qobject_cast<TCopyrightForm*>(QApplication::activeModalWidget());
  if (!D)
    for (QWidget* Top : QApplication::topLevelWidgets())
      if (auto* F = qobject_cast<TCopyrightForm*>(Top); F && F->isVisible()) D = F;
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(W.Calls["HideSelection"], 1);
  EXPECT_EQ(W.Items(), 0);  // the dialog opens its item on OK
  D->EdiCopyright->SetText("x");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Current()->GetParam(uvKind), ukAllLayers);

  // Not for a locked background or an image of 256 colours.
  W.Background().Locked = true;
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
  // Unlocked again, so the next refusal comes from the 256 colours alone.
  W.Background().Locked = false;
  W.Doc.ColorCount = 256;
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
}

}  // namespace
