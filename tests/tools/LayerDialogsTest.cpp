// The layer options dialog and the text dialog, opened through their Layer
// menu rows on real image windows of the main window: what reaches the
// layer and when, what "Annuler" takes back, the undo items and what the
// dialogs remember.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../document/UndoFixtures.h"
#include "../document/ui/ImageWindowFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/LayerNavigator.h"
#include "document/NewImageWindow.h"
#include "document/TextData.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/Streams.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/MainForm.h"
#include "tools/LayerMenu.h"
#include "tools/dialogs/OpCalqueForm.h"
#include "tools/dialogs/TextForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/FontCombo.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

using layered_test::Gradient;
using layered_test::Solid;
using undo_test::DumpDocument;
using undo_test::FirstDifference;
using undo_test::TDocumentDump;

namespace {

// Each test gets its own main window holding one 80 by 60 image with a background and no other
// layer. The helpers look up the active image window on each call, so what they return belongs to
// whichever window is active at that moment.
struct LayerDialogsTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // The text layers are drawn as in the program.
    InstallQtTextRenderer();
    InstallLayerTextUpdater();
    // The command rows go in before WireCommands connects the menu items. A row added after that
    // needs WireCommands to be called again.
    InstallLayerCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    // 1 << 24 is the full-colour count, 16,777,216. The layer commands need it: a 256-colour image
    // leaves the Layer menu's rows off. The events are then run so that the new window is active
    // before a test asks for it.
    CurrentNewImageWindowHost()->NewImageWindow(Gradient(80, 60, 1), 1 << 24, 0, "");
    QApplication::processEvents();
  }
  void TearDown() override { Main.reset(); }

  // The caller owns the context. Where one is held in a variable, the tests keep it in a short
  // block, so that it is gone before a dialog opens on the same document.
  std::unique_ptr<TEditContext> Ctx() { return Main->ActiveEditContext(); }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TLayerItem& Active() { return *Doc().GetActiveLayer(); }
  TUndoList& History() { return Main->GetActiveImageWindow()->UndoList(); }
  // Null when no step is left to undo, so the tests check the count before reading through it.
  const TUndoBmpItem* Last() { return History().GetCurrentItem(); }
  // The assertion leaves only this helper, not the test that called it. The event run afterwards
  // lets a non-modal dialog appear before the test goes on.
  void Click(const char* Name) {
    QAction* A = Main->MenuItem(Name);
    ASSERT_NE(A, nullptr) << Name;
    A->trigger();
    QApplication::processEvents();
  }
  // The rows take their state from the document when the menu opens, so the menu has to be opened
  // before isEnabled means anything. popup returns at once, where exec would wait for a choice.
  bool Enabled(const char* Name) {
    QMenu* Menu = Main->findChild<QMenu*>("MenuCalqueMenu");
    Menu->popup(Main->mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    Menu->hide();
    QApplication::processEvents();
    return Main->MenuItem(Name)->isEnabled();
  }
  // A red 20 by 10 layer with its corner at (5, 5), above the layer that was active. It becomes
  // the active one, which is what the options dialog then works on.
  void AddPicture() {
    auto X = Ctx();
    AddLayerFromBitmap(*X, NewLayerName(*X), Solid(20, 10, clRed), nullptr, 5, 5);
  }
  // The form is shared between openings, so a reference kept from one opening still serves for the
  // next. The wait matters because positions and mouse clicks mean little before the window is on
  // screen. EXPECT is used since ASSERT cannot leave a function that returns a value.
  TOpCalqueForm& Options() {
    TOpCalqueForm& F = OpCalqueForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    return F;
  }
  TTextForm& Text() {
    TTextForm& F = TextForm();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
    return F;
  }
  // A real click in the middle of the widget, so a hidden or disabled button does not react as it
  // could to a direct call. The events that follow from closing a dialog are run before returning.
  static void Press(QWidget* W) {
    QTest::mouseClick(W, Qt::LeftButton);
    QApplication::processEvents();
  }
};

// --- the layer options dialog ---

TEST_F(LayerDialogsTest, OptionsNeedALayerAboveTheBackgroundOrTheBackgroundsMask) {
  // A bare background has nothing to set. Once it has a mask its opacity counts, and the item
  // comes on.
  EXPECT_FALSE(Enabled("MenuCalqueOptions"));
  Doc().Layers.GetItem(0).EnsureMask(false);
  EXPECT_TRUE(Enabled("MenuCalqueOptions"));
  // On the background only the opacity shows.
  Click("MenuCalqueOptions");
  TOpCalqueForm& F = Options();
  EXPECT_TRUE(F.TBOpacite->isVisible());
  EXPECT_FALSE(F.Pages->isVisible());
  EXPECT_FALSE(F.BReset->isVisible());
  // With the pages hidden the buttons move up: OK has to start less than 30 pixels below the
  // opacity bar, or the dialog would keep an empty gap.
  EXPECT_LT(F.BOk->geometry().top(), F.TBOpacite->geometry().bottom() + 30);
  SaveScreen(&F, "OpCalqueForm_Background");
  Press(F.BAnnuler);

  AddPicture();
  // The flags are set straight on the layer with no notice to the menu. Its next opening has to
  // see them, and either one alone is enough to turn the item off.
  Active().Visible = false;
  EXPECT_FALSE(Enabled("MenuCalqueOptions"));
  Active().Visible = true;
  Active().Locked = true;
  EXPECT_FALSE(Enabled("MenuCalqueOptions"));
  Active().Locked = false;
  EXPECT_TRUE(Enabled("MenuCalqueOptions"));
}

TEST_F(LayerDialogsTest, CancelledNewColourLayerLeavesNoLayerAndNoUndoItem) {
  // Taken before the command runs, because the new layer enters the document as soon as the dialog
  // opens and not when it is confirmed.
  const TDocumentDump Start = DumpDocument(Doc());
  Click("MenuCalqueCouleur");
  TOpCalqueForm& F = Options();
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Active().Kind, lkColorFill);
  EXPECT_TRUE(F.TshColor->isVisible());
  EXPECT_FALSE(F.TshStd->isVisible());
  EXPECT_EQ(F.windowTitle(), "Nouveau");
  // 50 is the opacity a colour layer starts with when no other has been confirmed before.
  EXPECT_EQ(Active().Opacity, 50);
  SaveScreen(&F, "OpCalqueForm_Colour");
  Press(F.BAnnuler);
  EXPECT_FALSE(F.isVisible());
  // FirstDifference gives an empty string when two dumps agree, and otherwise text that shows up
  // in the failure message.
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  EXPECT_EQ(History().GetCount(), 0);
}

TEST_F(LayerDialogsTest, ConfirmedColourLayerIsOneStepAndItsOpacityIsTheNextDefault) {
  Click("MenuCalqueCouleur");
  TOpCalqueForm& F = Options();
  // The colour reaches the layer at once, unlike the opacity, which waits for the end of the key
  // press or drag.
  F.ColorEdit->SetColor(clBlue);
  EXPECT_EQ(Active().FillColor, clBlue);
  F.TBOpacite->setFocus();
  // The keys move the bar; the layer follows when the key comes up.
  F.TBOpacite->SetPosition(31);
  // Press and release are sent apart so the state between them can be read: the bar goes from 31
  // to 30 while the layer still has 50. Only the release hands 30 over.
  QTest::keyPress(F.TBOpacite, Qt::Key_Left);
  EXPECT_EQ(F.TBOpacite->Position(), 30);
  EXPECT_EQ(Active().Opacity, 50);
  QTest::keyRelease(F.TBOpacite, Qt::Key_Left);
  EXPECT_EQ(Active().Opacity, 30);
  Press(F.BOk);
  // The colour change and the opacity change both happened while the dialog was open, yet creation
  // and changes together make a single step.
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Last()->Name, "Nouveau > Couleur");
  EXPECT_EQ(Last()->GetParam(uvKind), ukCreateLayer);
  // Dumped before Undo, so that Redo can be held to the layer as confirmed, with its blue fill and
  // opacity of 30, and not as first created.
  const TDocumentDump After = DumpDocument(Doc());
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(Doc().Layers.GetCount(), 1);
  Main->MenuItem("MenuEditionRedo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), After), "");

  // A second new layer starts from the confirmed values, 30 and blue, in place of the first
  // default of 50.
  Click("MenuCalqueCouleur");
  EXPECT_EQ(Active().Opacity, 30);
  EXPECT_EQ(Active().FillColor, clBlue);
  Press(Options().BAnnuler);
}

TEST_F(LayerDialogsTest, TrackBarReachesTheLayerOnReleaseOnly) {
  Click("MenuCalqueReglage");
  TOpCalqueForm& F = Options();
  ASSERT_EQ(Active().Kind, lkAdjustment);
  EXPECT_TRUE(F.TshAdjust->isVisible());
  EXPECT_TRUE(F.BReset->isVisible());
  SaveScreen(&F, "OpCalqueForm_Adjustment");
  TTrackBar* T = F.TBLuminosite;
  const QRect G = T->rect();
  // The drag starts in the middle of the bar, where the handle stands for a brightness of 0, and
  // ends two pixels short of the right edge so that it stays inside the widget.
  QTest::mousePress(T, Qt::LeftButton, Qt::NoModifier, QPoint(G.center().x(), G.center().y()));
  QTest::mouseMove(T, QPoint(G.right() - 2, G.center().y()));
  QApplication::processEvents();
  // The value is read from the bar and not written as a number, because it depends on the width
  // the bar has on this screen.
  const int Moved = T->Position();
  EXPECT_GT(Moved, 0);
  // In mid-drag the bar and its caption have moved on but the layer still has 0. The release then
  // brings exactly the value the bar showed.
  EXPECT_EQ(Active().AdjustParams.Brightness, 0);
  EXPECT_NE(F.LblLuminosite->Caption(), "Luminosité : 0%");
  QTest::mouseRelease(T, Qt::LeftButton, Qt::NoModifier, QPoint(G.right() - 2, G.center().y()));
  EXPECT_EQ(Active().AdjustParams.Brightness, Moved);
  // Reset goes straight to the layer, without a release of any bar, and covers the opacity as well
  // as the adjustments.
  Press(F.BReset);
  EXPECT_EQ(Active().AdjustParams, TAdjustParams());
  EXPECT_EQ(Active().Opacity, 100);
  Press(F.BOk);
  EXPECT_EQ(Last()->Name, "Nouveau > Réglage");
}

TEST_F(LayerDialogsTest, StoredGammaShowsRoundedAndWritesBackTheRoundedValue) {
  {
    // The layer is made directly, since the dialog's bar could not produce 1.25: it moves in
    // tenths.
    auto X = Ctx();
    TAdjustParams P;
    P.Gamma = 1.25;
    AddAdjustmentLayer(*X, "#1", P, 100);
  }
  Click("MenuCalqueOptions");
  TOpCalqueForm& F = Options();
  // The bar holds ten times the gamma: 1.25 gives 12.5, rounded to 13 and shown as 1.30. Opening
  // the dialog alone writes nothing, so the layer still has 1.25.
  EXPECT_EQ(F.TBGamma->Position(), 13);
  EXPECT_EQ(F.LblGamma->Caption(), "Correction gamma : 1.30");
  EXPECT_DOUBLE_EQ(Active().AdjustParams.Gamma, 1.25);
  F.TBHue->setFocus();
  // keyClick is a press and a release, so the layer is updated. The update writes the whole set of
  // bars back, which is why moving the hue by 1 also turns the stored gamma of 1.25 into 1.3.
  QTest::keyClick(F.TBHue, Qt::Key_Right);
  EXPECT_DOUBLE_EQ(Active().AdjustParams.Gamma, 1.3);
  EXPECT_EQ(Active().AdjustParams.Hue, 1);
  Press(F.BOk);
  EXPECT_EQ(Last()->Name, "Calque > Options");
  EXPECT_EQ(Last()->GetParam(uvKind), ukLayerOptions);
}

TEST_F(LayerDialogsTest, ShadowOptionsFollowTheBoxAndCancelPutsTheLayerBack) {
  AddPicture();
  // The history is emptied so that the count of 0 after the cancel speaks of the dialog alone.
  History().Clear();
  const TDocumentDump Start = DumpDocument(Doc());
  Click("MenuCalqueOptions");
  TOpCalqueForm& F = Options();
  EXPECT_EQ(F.windowTitle(), "Options");
  // Only the active layer changes meanwhile: the view keeps the layers below.
  EXPECT_TRUE(Doc().KeepsLayersBelow());
  // The shadow's fields are off until its box is ticked, and ticking it also turns the shadow on
  // in the layer without waiting for OK.
  EXPECT_FALSE(F.EdiDX->isEnabled());
  F.CBOmbre->click();
  EXPECT_TRUE(F.EdiDX->isEnabled());
  EXPECT_TRUE(F.RGStyle->isEnabled());
  EXPECT_EQ(Active().ShadowParams.Enabled, 1);
  // Styles: "Plat" 0, "Contour progressif" 6, "Diffusion" 4 with the grain.
  const struct {
    int Index, Blur, Noise;
  } Styles[] = {{0, 0, 0}, {2, 4, 1}, {1, 6, 0}};
  // Button 2 comes before button 1 on purpose in this order of checks: the grain it sets to 1 has
  // to go back to 0 when the next style is chosen.
  for (const auto& S : Styles) {
    F.RGStyle->Button(S.Index)->click();
    EXPECT_EQ(Active().ShadowParams.Blur, S.Blur) << S.Index;
    EXPECT_EQ(Active().ShadowParams.Noise, S.Noise) << S.Index;
  }
  SaveScreen(&F, "OpCalqueForm_Picture");
  Press(F.BAnnuler);
  // Cancel has to undo the box and three style changes that had already reached the layer, and to
  // leave no trace of them in the history.
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  EXPECT_EQ(History().GetCount(), 0);
  // The view may hold on to the layers below only while the dialog is open. If this stayed set
  // after closing, later changes to those layers could be drawn from old pixels.
  EXPECT_FALSE(Doc().KeepsLayersBelow());
}

TEST_F(LayerDialogsTest, CancelKeepsAnEarlierOpacityChangeUndoable) {
  AddPicture();
  History().Clear();
  Active().Opacity = 100;
  // The palette's opacity change: one options step, then the new value.
  {
    auto X = Ctx();
    // The step is recorded before the value changes, so it holds the opacity of 100. The dialog
    // opened next works on the same layer with the same sort of step.
    AddLayerOptionsUndo(*X, "Calque > Options...");
  }
  Active().Opacity = 60;
  ASSERT_EQ(History().GetCount(), 1);
  Click("MenuCalqueOptions");
  TOpCalqueForm& F = Options();
  EXPECT_EQ(F.TBOpacite->Position(), 60);
  F.CBOmbre->click();
  // The cancel has to take back the shadow and nothing more: the opacity stays at 60, the value at
  // opening, and the earlier step stays in the history.
  Press(F.BAnnuler);
  EXPECT_EQ(Active().Opacity, 60);
  EXPECT_EQ(Active().ShadowParams.Enabled, 0);
  ASSERT_EQ(History().GetCount(), 1);
  // Undo has to give 100. Getting 60 would mean that the dialog had replaced the earlier step's
  // contents with its own.
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(Active().Opacity, 100);
}

TEST_F(LayerDialogsTest, RememberedOpacitiesAreReadBackWithinTheirRange) {
  // The form is used without being shown, as the remembered values are plain data that can be read
  // back before any dialog opens.
  TOpCalqueForm& F = OpCalqueForm();
  const struct {
    const char* Stored;
    int Expected;
  } Cases[] = {{"30", 30}, {"5", 50}, {"101", 50}, {"x", 50}, {"", 50}, {"100", 100}, {"10", 10}};
  // Values from 10 to 100 are taken, both ends included; anything else, text and nothing included,
  // gives 50. Since "5" follows "30", the test also shows that a refused value falls back to 50
  // and does not keep the one before.
  for (const auto& C : Cases) {
    F.SetExtraParam(1, C.Stored);
    EXPECT_EQ(F.RememberedOpacity[1], C.Expected) << C.Stored;
  }
}

// --- the text dialog ---

TEST_F(LayerDialogsTest, NewTextMakesOneLayerAndComesBackForTheNextText) {
  ASSERT_TRUE(Enabled("MenuTexte"));
  Click("MenuTexte");
  TTextForm& F = Text();
  EXPECT_EQ(F.Pages->currentWidget(), F.TshTexte);
  // The size's drop-down offers the usual sizes.
  ASSERT_NE(F.SETaille->DropDownMenu, nullptr);
  const QList<QAction*> Sizes = F.SETaille->DropDownMenu->actions();
  ASSERT_EQ(Sizes.size(), 15);
  EXPECT_EQ(Sizes.front()->text(), "8");
  EXPECT_EQ(Sizes.back()->text(), "300");
  F.SETaille->SetValue(18);
  // The second line holds only spaces and the third is empty. Both are dropped on OK, which leaves
  // the single line "Bonjour" in the layer.
  F.Memo->SetText("Bonjour\n  \n");
  // The position is set without a key or mouse release. OK reads the controls themselves, so the
  // layer still gets 70.
  F.TBOpacite->SetPosition(70);
  Press(F.BOk);
  EXPECT_FALSE(F.isVisible());
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Active().Kind, lkText);
  EXPECT_EQ(Active().Opacity, 70);
  // A picture in the layer shows that the text was drawn on confirming, which needs the renderer
  // installed in SetUp.
  EXPECT_FALSE(Active().Image.Empty());
  // The layer owns its data through a base pointer. The cast gives null for another sort of data,
  // and the pointer has to be fetched again once the layer's data may have been replaced.
  const auto* D = dynamic_cast<const TTextData*>(Active().LayerData.get());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Lines, std::vector<std::string>{"Bonjour"});
  EXPECT_EQ(D->FontSize, 18);
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Last()->Name, "Nouveau > Texte");
  EXPECT_EQ(Last()->GetParam(uvKind), ukCreateLayer);

  Click("MenuTexte");
  // The trimmed text comes back, not the lines as typed. Cancelling this second opening leaves the
  // first text layer in place.
  EXPECT_EQ(Text().Memo->Text(), "Bonjour");
  Press(F.BAnnuler);
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
}

// The share of the picture's dark pixels that show dark on the button's grab,
// at the best placement near the button's middle.
static double ShownShare(QWidget* Button, const QImage& Picture) {
  const QImage Grab = Button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage Pic = Picture.convertToFormat(QImage::Format_ARGB32);
  auto Dark = [](QRgb C) { return qGray(C) < 110; };
  // Offsets that centre the picture on the button: a 24 pixel button and a 16 pixel picture give
  // 4. The loops below try 25 placements around it, up to two pixels off each way, as a style may
  // shift an icon slightly.
  const int X0 = (Grab.width() - Pic.width()) / 2, Y0 = (Grab.height() - Pic.height()) / 2;
  double Best = 0;
  for (int Dy = -2; Dy <= 2; ++Dy)
    for (int Dx = -2; Dx <= 2; ++Dx) {
      int Ink = 0, Shown = 0;
      for (int Y = 0; Y < Pic.height(); ++Y)
        for (int X = 0; X < Pic.width(); ++X) {
          const QRgb P = Pic.pixel(X, Y);
          // Only solid dark pixels count as ink. Clear or light ones would match an empty button
          // face and make the share look good without a picture.
          if (qAlpha(P) < 200 || !Dark(P)) continue;
          ++Ink;
          const QPoint At(X0 + Dx + X, Y0 + Dy + Y);
          // The bounds are tested first, as a shifted picture can reach past the grab. Such a
          // pixel counts as not shown.
          Shown += Grab.rect().contains(At) && Dark(Grab.pixel(At));
        }
      // With 40 ink pixels of which 38 show, the share is 0.95. A picture without ink leaves the
      // result at 0, so it fails the test instead of dividing by zero.
      if (Ink) Best = std::max(Best, double(Shown) / Ink);
    }
  return Best;
}

TEST_F(LayerDialogsTest, TheAlignmentButtonsShowTheirPictures) {
  Click("MenuTexte");
  TTextForm& F = Text();
  SaveScreen(&F, "TextForm_Alignment");
  // Kept in the order left, centre, right. The three comparisons further on would catch the same
  // picture being put on two buttons.
  std::vector<QImage> Pictures;
  for (TSpeedButton* B : {F.SBGauche, F.SBCentre, F.SBDroite}) {
    SCOPED_TRACE(B->objectName().toStdString());
    ASSERT_FALSE(B->icon().isNull());
    const QImage Picture = B->icon().pixmap(B->iconSize()).toImage();
    EXPECT_GT(ShownShare(B, Picture), 0.9);
    Pictures.push_back(Picture);
  }
  EXPECT_NE(Pictures[0], Pictures[1]);
  EXPECT_NE(Pictures[1], Pictures[2]);
  EXPECT_NE(Pictures[0], Pictures[2]);
  // Pressed, a button still shows its picture.
  Press(F.SBDroite);
  EXPECT_TRUE(F.SBDroite->Down());
  EXPECT_GT(ShownShare(F.SBDroite, Pictures[2]), 0.9);
  Press(F.BAnnuler);
}

// Both pages show every caption whole: the fields stand right of their captions.
TEST_F(LayerDialogsTest, TheTextDialogShowsEveryCaptionWhole) {
  Click("MenuTexte");
  TTextForm& F = Text();
  // The list names the captions that are cut off, so a failure prints them one per line.
  const QStringList Cut = ClippedCaptions(&F);
  EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  for (TLabel* L : {F.LblPolice, F.LblTaille, F.LblCouleur, F.LblAlignement})
    EXPECT_LT(L->geometry().right(), F.SETaille->x()) << L->objectName().toStdString();
  Press(F.BAnnuler);
}

TEST_F(LayerDialogsTest, AnOpenTextDialogKeepsItsUseWhenOptionsAreAskedFor) {
  AddPicture();
  Click("MenuTexte");
  TTextForm& F = Text();
  // Text typed but not confirmed. It is the part that would be lost if the options command loaded
  // the form again.
  F.Memo->SetText("Neuf");
  Click("MenuCalqueOptions");
  EXPECT_TRUE(F.NewText);
  EXPECT_EQ(F.Memo->Text(), "Neuf");
  // OpCalqueFormMade is asked because it can answer null when the form does not exist yet. Either
  // no options form was made or it is not showing.
  EXPECT_TRUE(OpCalqueFormMade() == nullptr || !OpCalqueFormMade()->isVisible());
  Press(F.BOk);
  // Background, picture and the new text: the OK still creates a layer and does not turn into a
  // change of the existing picture.
  EXPECT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Active().Kind, lkText);
}

TEST_F(LayerDialogsTest, PickedColoursGoWhereThePageAndThePickButtonsSay) {
  Click("MenuTexte");
  TTextForm& F = Text();
  // Opened from the image on a text layer: the first pick is ignored once.
  F.IgnoreFirstColor = true;
  F.PipetteColor(clRed);
  EXPECT_FALSE(F.IgnoreFirstColor);
  EXPECT_EQ(F.ColorText->Color(), clBlack);
  F.PipetteColor(clRed);
  EXPECT_EQ(F.ColorText->Color(), clRed);
  F.Pages->setCurrentWidget(F.TshEffets);
  // Ticking an effect also presses its pick button. SB1 sends the next colour to the shadow, SB2
  // to the outline, and pressing one releases the other.
  F.CBOmbre->click();
  EXPECT_TRUE(F.SB1->Down());
  F.PipetteColor(clBlue);
  EXPECT_EQ(F.ColorOmbre->Color(), clBlue);
  F.CBContour->click();
  EXPECT_TRUE(F.SB2->Down());
  EXPECT_FALSE(F.SB1->Down());
  F.PipetteColor(clGreen);
  EXPECT_EQ(F.ColorContour->Color(), clGreen);
  EXPECT_EQ(F.ColorOmbre->Color(), clBlue);
  // Neither effect on: the colour goes nowhere.
  F.CBOmbre->click();
  F.CBContour->click();
  // Unticking both effects leaves no target. The earlier blue and green have to survive the yellow
  // pick.
  F.PipetteColor(clYellow);
  EXPECT_EQ(F.ColorOmbre->Color(), clBlue);
  EXPECT_EQ(F.ColorContour->Color(), clGreen);
  Press(F.BAnnuler);
}

TEST_F(LayerDialogsTest, OnlyBlankLinesCloseAndAddNothing) {
  Click("MenuTexte");
  TTextForm& F = Text();
  // Empty, spaces and a tab: no line has anything to draw. OK then acts like a cancel and makes
  // neither a layer nor an undo item.
  F.Memo->SetText("\n   \n\t\n");
  Press(F.BOk);
  EXPECT_FALSE(F.isVisible());
  EXPECT_EQ(Doc().Layers.GetCount(), 1);
  EXPECT_EQ(History().GetCount(), 0);
}

TEST_F(LayerDialogsTest, AnEmptyNumberFieldWarnsAndStaysOpen) {
  Click("MenuTexte");
  TTextForm& F = Text();
  F.Memo->SetText("A");
  // One field is emptied at a time and filled again at the end of the round, so each warning can
  // come only from the field named in the failure message.
  for (TSpinEdit2* E : {F.SETaille, F.SEAngle, F.SEDX, F.SEDY}) {
    const std::string Kept = E->Text();
    E->SetText("");
    std::string Shown;
    // The timer is set before OK because the message box holds BOkClick until it is answered. The
    // timer fires inside the box's own event loop, reads the text and closes it.
    QTimer::singleShot(0, [&Shown] {
      TMsgDlgForm* Box = CurrentMessageBox();
      ASSERT_NE(Box, nullptr);
      Shown = StdStr(Box->LblMsg->text());
      Box->BtnOk->click();
    });
    F.BOkClick();
    EXPECT_EQ(Shown, "Renseignez tous les champs avant de continuer !") << E->objectName().toStdString();
    EXPECT_TRUE(F.isVisible());
    E->SetText(Kept);
  }
  EXPECT_EQ(Doc().Layers.GetCount(), 1);
  Press(F.BAnnuler);
}

TEST_F(LayerDialogsTest, EditCancelLeavesTheTextLayerAsItWasAndOkIsOneOptionsStep) {
  Click("MenuTexte");
  TTextForm& F = Text();
  F.Memo->SetText("Texte");
  Press(F.BOk);
  History().Clear();
  // The starting point is the confirmed text with an empty history. Both the cancel and the later
  // undo have to lead back to this same dump.
  const TDocumentDump Start = DumpDocument(Doc());
  Click("MenuCalqueOptions");
  ASSERT_TRUE(Text().isVisible());
  EXPECT_EQ(F.Memo->Text(), "Texte");
  F.Memo->SetText("Autre");
  F.CBOmbre->click();
  // By now the new words and the shadow were both set in the dialog. The layer's text, picture and
  // shadow settings all have to match the dump again.
  Press(F.BAnnuler);
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_FALSE(Doc().KeepsLayersBelow());

  // The second round makes the same change of words but confirms it. It has to start from "Texte",
  // which the cancelled round must have left in the layer.
  Click("MenuCalqueOptions");
  F.Memo->SetText("Autre");
  Press(F.BOk);
  const auto* D = dynamic_cast<const TTextData*>(Active().LayerData.get());
  EXPECT_EQ(D->Lines, std::vector<std::string>{"Autre"});
  ASSERT_EQ(History().GetCount(), 1);
  EXPECT_EQ(Last()->Name, "Texte > Options");
  EXPECT_EQ(Last()->GetParam(uvKind), ukTextOptions);
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
}

TEST_F(LayerDialogsTest, NegativeModeOnThenOffLeavesTheEffectsEnabledAndUnchecked) {
  Click("MenuTexte");
  TTextForm& F = Text();
  F.Pages->setCurrentWidget(F.TshEffets);
  F.CBOmbre->click();
  F.CB3D->click();
  // The relief effect and the outline exclude each other, so ticking CB3D turns the outline's box
  // off.
  EXPECT_FALSE(F.CBContour->isEnabled());
  // Negative mode clears the three boxes as well as disabling them. Switching it off enables them
  // but does not bring the ticks back, and with CB3D cleared the outline's box is free again too.
  F.CBInverser->click();
  for (TCheckBox* C : {F.CBOmbre, F.CB3D, F.CBContour}) {
    EXPECT_FALSE(C->isEnabled()) << C->objectName().toStdString();
    EXPECT_FALSE(C->Checked()) << C->objectName().toStdString();
  }
  F.CBInverser->click();
  for (TCheckBox* C : {F.CBOmbre, F.CB3D, F.CBContour}) {
    EXPECT_TRUE(C->isEnabled()) << C->objectName().toStdString();
    EXPECT_FALSE(C->Checked()) << C->objectName().toStdString();
  }
  Press(F.BAnnuler);
}

TEST_F(LayerDialogsTest, ANonScalableFaceTurnsSmoothingOffButAStoredValueStays) {
  Click("MenuTexte");
  TTextForm& F = Text();
  // -1 means that the machine has no such font. That part is then skipped, while "DejaVu Sans" has
  // to be installed for the test to pass.
  int Bitmap = -1;
  for (int i = 0; i < F.CmbPolices->count(); ++i)
    if (F.CmbPolices->itemData(i, FontTypeRole).toInt() != FontTypeScalable) Bitmap = i;
  const int Scalable = F.CmbPolices->findText("DejaVu Sans");
  ASSERT_GE(Scalable, 0);
  F.CmbPolices->setCurrentIndex(Scalable);
  EXPECT_TRUE(F.CBLisser->isEnabled());
  EXPECT_TRUE(F.CBLisser->Checked());
  if (Bitmap >= 0) {
    F.CmbPolices->setCurrentIndex(Bitmap);
    EXPECT_FALSE(F.CBLisser->isEnabled());
    EXPECT_FALSE(F.CBLisser->Checked());
  }
  Press(F.BAnnuler);
  // A layer saved with a face of another type keeps its stored smoothing.
  auto Data = std::make_unique<TTextData>();
  Data->FontName = "DejaVu Sans";
  Data->FontType = 1;
  Data->FontSize = 12;
  Data->Smooth = 1;
  Data->Opacity = 100;
  Data->Lines = {"x"};
  {
    auto X = Ctx();
    // The layer takes over the data, so Data is empty after this call. The context goes at the end
    // of the block, before the dialog opens.
    ApplyTextLayer(*X, "#1", std::move(Data), true, TRect(0, 0, 80, 60));
  }
  Click("MenuCalqueOptions");
  EXPECT_TRUE(Text().CBLisser->Checked());
  Press(F.BAnnuler);
}

TEST_F(LayerDialogsTest, TextDataReadIntoTheControlsAndBackIsUnchanged) {
  TTextForm& F = TextForm();
  // Each case starts from these values and changes a few. The lines keep their leading spaces and
  // the empty last line, since the trimming belongs to OK and not to WriteData.
  auto Base = [] {
    TTextData D;
    D.FontName = "DejaVu Sans";
    D.FontType = FontTypeScalable;
    D.FontSize = 12;
    D.Smooth = 1;
    D.Opacity = 100;
    D.ShadowDX = D.ShadowDY = 7;
    D.ShadowOpacity = 80;
    D.ShadowBlur = 6;
    D.OutlineColor = clWhite;
    D.Lines = {"Un", "  deux", ""};
    return D;
  };
  const std::vector<std::pair<const char*, std::function<void(TTextData&)>>> Cases = {
      {"defaults", [](TTextData&) {}},
      {"size and style", [](TTextData& D) { D.FontSize = 999, D.FontStyle = 15; }},
      {"bold only", [](TTextData& D) { D.FontStyle = 1; }},
      {"colour", [](TTextData& D) { D.TextColor = 0x123456; }},
      {"centred", [](TTextData& D) { D.Alignment = 1; }},
      {"right", [](TTextData& D) { D.Alignment = 2; }},
      {"angle", [](TTextData& D) { D.Angle = -180; }},
      {"not smooth", [](TTextData& D) { D.Smooth = 0; }},
      {"opacity and spacing", [](TTextData& D) { D.Opacity = 10, D.SpacingX = -50, D.SpacingY = 50; }},
      {"flat shadow", [](TTextData& D) { D.Shadow = 1, D.ShadowBlur = 0, D.ShadowColor = 0xFF, D.ShadowDX = -50; }},
      {"diffuse shadow", [](TTextData& D) { D.Shadow = 1, D.ShadowBlur = 4, D.ShadowDiffusion = 1, D.ShadowOpacity = 10; }},
      {"outline", [](TTextData& D) { D.Outline = 1, D.OutlineColor = 0x00FF00; }},
      {"light blur", [](TTextData& D) { D.Blur = 1; }},
      {"strong blur", [](TTextData& D) { D.Blur = 2; }},
      {"bevel", [](TTextData& D) { D.Bevel = 1; }},
      {"negative", [](TTextData& D) { D.Negative = 1; }},
      {"pattern", [](TTextData& D) { D.UsePattern = 1, D.PatternFile = "/tmp/motif.bmp"; }},
  };
  // The same form serves the whole table without being reset, so a control that ReadData forgot to
  // set would carry a value over from the case before. "bold only" after a style of 15 is such a
  // case.
  for (const auto& [Name, Change] : Cases) {
    TTextData In = Base();
    Change(In);
    F.ReadData(In);
    TTextData Out;
    F.WriteData(Out);
    // Comparing the saved bytes covers whatever the stream holds, without listing the fields here.
    // Out starts from defaults, so a field WriteData leaves out shows up when the input has
    // another value.
    TMemoryStream A, B;
    In.SaveToStream(A);
    Out.SaveToStream(B);
    EXPECT_EQ(A.Data(), B.Data()) << Name;
  }
}

TEST_F(LayerDialogsTest, ToSelectionChangesNoLayerAndIgnoresBlurAndBevel) {
  Click("MenuTexte");
  TTextForm& F = Text();
  F.Memo->SetText("Sel");
  F.SETaille->SetValue(30);
  F.CBFlou->click();
  F.CB3D->click();
  // Dumped while the dialog is open and filled in, just before the button is pressed. The text
  // then becomes a selection and the layers stay as they are.
  const TDocumentDump Start = DumpDocument(Doc());
  Press(F.BSel);
  EXPECT_FALSE(F.isVisible());
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  EXPECT_EQ(History().GetCount(), 0);
  auto X = Ctx();
  EXPECT_TRUE(X->SelectionShown());
}

TEST_F(LayerDialogsTest, ANewUserMakesATextWithShadowOutlineAndBevel) {
  Click("MenuTexte");
  TTextForm& F = Text();
  // Typed key by key into the field as a person would do, where the other tests set the text at
  // once.
  QTest::keyClicks(F.Memo, "Quadri");
  F.SETaille->SetValue(28);
  F.CBGras->click();
  F.ColorText->SetColor(0x0000C0);
  SaveScreen(&F, "TextForm_Texte");
  F.Pages->setCurrentWidget(F.TshEffets);
  F.CBOmbre->click();
  F.CBContour->click();
  F.ColorContour->SetColor(clYellow);
  SaveScreen(&F, "TextForm_Effets");
  Press(F.BOk);
  ASSERT_EQ(Active().Kind, lkText);
  const auto* D = dynamic_cast<const TTextData*>(Active().LayerData.get());
  EXPECT_EQ(D->Shadow, 1);
  EXPECT_EQ(D->Outline, 1);
  // The text's shadow is also kept in the layer's own shadow settings, so both places have to
  // agree.
  EXPECT_EQ(Active().ShadowParams.Enabled, 1);
  // A bevel on the same text through "Options..."; it takes the outline's place.
  Click("MenuCalqueOptions");
  Text().Pages->setCurrentWidget(F.TshEffets);
  F.CB3D->click();
  EXPECT_FALSE(F.CBContour->isEnabled());
  Press(F.BOk);
  // Fetched again because the second OK may have put new data in the layer, and the earlier
  // pointer must not be read after that.
  D = dynamic_cast<const TTextData*>(Active().LayerData.get());
  EXPECT_EQ(D->Bevel, 1);
  EXPECT_EQ(D->Outline, 0);
  EXPECT_EQ(D->Shadow, 1);
  Main->GetActiveImageWindow()->SubWindow()->resize(300, 260);
  QApplication::processEvents();
  SaveScreen(Main.get(), "TextLayer_ShadowOutlineBevel");
}

}  // namespace
