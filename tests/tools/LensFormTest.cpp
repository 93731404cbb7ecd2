// The lens dialog on a real main window, opened from the Filter menu: the
// strength's factor, the thumbnail preview and its background, OK against
// the deformation called directly, a masked layer, Cancel, Repeat and fade.
#include "tools/dialogs/LensForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <memory>
#include <string>

#include "../document/ui/ImageWindowFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "raster/effects/Distortions24.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"

using imgwin_test::Solid;

namespace {

// Drives the lens dialog through the main window's menu and compares its results with
// TransformLens called directly on a copy of the same pixels. A test opens a picture, RunLens
// triggers the item and sets strength and colour, and then OK or Cancel ends the dialog. The
// preview is checked with Bilinear sampling and the applied result with Lagrange, so the two are
// never compared with each other. The last command outlives a single window, so the fixture
// forgets it before and after each test.
constexpr TSamplingMode Bilinear = 1, Lagrange = 4;

// No pure white, red or blue anywhere, so a background shows.
TBitmap Pattern(int W, int H) {
  TBitmap B(W, H, pf24bit);
  // Red stays within 20 to 219, green within 30 to 229 and blue within 90 to 149. At x = 70, for
  // example, red is 20 + 210 % 200 = 30.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixel(x, y, RGB(20 + x * 3 % 200, 30 + y * 5 % 200, 90 + (x + y) % 60));
  return B;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  // Sizes are compared first, so the loops read both bitmaps within their bounds.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

struct LensFormTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // The commands must be installed before WireCommands connects the menu items to them.
    InstallLensCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    ForgetLastCommand();
  }
  void TearDown() override {
    // The dialog is looked up as a child of the main window, so it has to be closed before Main is
    // reset.
    if (TLensForm* D = Lens(); D && D->isVisible()) D->close();
    Main.reset();
    ForgetLastCommand();
  }
  void Open(const TBitmap& Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TLayerItem& Layer() { return *Doc().GetActiveLayer(); }
  TUndoList& History() { return Main->GetActiveImageWindow()->UndoList(); }
  // TearDown calls this too, so it copes with a Main that was never built.
  TLensForm* Lens() { return Main ? Main->findChild<TLensForm*>("LensForm") : nullptr; }
  // A failed ASSERT leaves only this helper, not the calling test. RunLens therefore checks for
  // itself that the dialog is showing.
  void Trigger(const char* Item) {
    QAction* A = Main->MenuItem(Item);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(A->isEnabled()) << Item;
    A->trigger();
    QApplication::processEvents();
  }
  // Returns null if the dialog did not appear. On a masked layer the colour edit is disabled and
  // Colour is ignored. UpdatePreview is called directly, so the preview matches the new values on
  // return.
  TLensForm* RunLens(int Strength, TColor Colour) {
    Trigger("MenuFiltreSphere");
    TLensForm* D = Lens();
    if (!D || !D->isVisible()) return nullptr;
    D->TBN->SetPosition(Strength);
    if (D->ColorEdit->isEnabled()) D->ColorEdit->SetColor(Colour);
    D->UpdatePreview();
    return D;
  }
  void Ok(TLensForm* D) {
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    QApplication::processEvents();
  }
  // A real click on the image at (X, Y) of the picture.
  void ClickImage(int X, int Y) {
    TNewImgForm* W = Main->GetActiveImageWindow();
    const TPoint S = W->Image().ImageToScreenPoint(TPoint(X, Y));
    QTest::mouseClick(W->ViewWidget().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(S.X, S.Y));
    QApplication::processEvents();
  }
  QMenu* EditMenu() { return Main->findChild<QMenu*>("MenuEditionMenu"); }
};

}  // namespace

TEST_F(LensFormTest, TheStrengthGivesTheFactorAndTheLabel) {
  struct {
    int Strength;
    double Factor;
  } Cases[] = {{1, 1.13}, {5, 0.93}, {20, 0.18}, {10, 0.68}};
  for (const auto& C : Cases) EXPECT_NEAR(LensFactor(C.Strength), C.Factor, 1e-12) << C.Strength;
  Open(Pattern(80, 60));
  Trigger("MenuFiltreSphere");
  TLensForm* D = Lens();
  ASSERT_TRUE(D && D->isVisible());
  EXPECT_EQ(D->TBN->Position(), 5);
  EXPECT_EQ(D->Label2->Caption(), "Quantité : 5");
  EXPECT_EQ(D->LblFond->Caption(), "Fond :");
  EXPECT_EQ(D->windowTitle(), "Sphérisation / Lentille");
  // The keyboard moves the strength, the label follows.
  D->TBN->setFocus();
  QTest::keyClick(D->TBN, Qt::Key_End);
  EXPECT_EQ(D->TBN->Position(), 20);
  EXPECT_EQ(D->Label2->Caption(), "Quantité : 20");
}

TEST_F(LensFormTest, TheMenuRowOpensTheDialogWithoutAnUndoItemAndCancelLeavesNothing) {
  const TCommand* Row = FindCommand("MenuFiltreSphere");
  ASSERT_NE(Row, nullptr);
  EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
  ASSERT_NE(Row->Params, nullptr);
  // Compares addresses: the menu row and the apply command must share one parameter object, not
  // hold equal copies.
  EXPECT_EQ(&Row->Params(), &LensParams());
  EXPECT_EQ(&LensApplyCommand().Params(), &LensParams());
  Open(Pattern(80, 60));
  const TBitmap Before(Layer().Image);
  TLensForm* D = RunLens(12, clRed);
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_FALSE(D->PreviewSource().Empty());
  EXPECT_FALSE(D->Thumbnail().Empty());
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(History().GetCount(), 0);
  EXPECT_TRUE(SamePixels(Layer().Image, Before));
  EXPECT_FALSE(LastFilter().Handler);
  // The preview state goes with the dialog.
  EXPECT_TRUE(D->PreviewSource().Empty());
  EXPECT_TRUE(D->Thumbnail().Empty());
  // It is kept for the next time.
  Trigger("MenuFiltreSphere");
  // The same pointer shows that closing only hides the dialog, which is also why D could still be
  // read after Cancel.
  EXPECT_EQ(Lens(), D);
}

// Without a mask the preview paints the colour OK applies, also where the
// background layer shows through (below full opacity).
TEST_F(LensFormTest, ThePreviewShowsTheBackgroundTheApplicationPaints) {
  struct {
    const char* Case;
    bool Mask;
    int BackgroundOpacity;
    TColor Preview;
  } Cases[] = {{"plain", false, 100, clRed}, {"background at half opacity", false, 50, clRed},
               {"masked layer", true, 100, clWhite}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Case);
    // Each case opens its own image window, so the history counted below starts empty.
    Open(Pattern(80, 60));
    Doc().Layers.GetItem(0).Opacity = C.BackgroundOpacity;
    if (C.Mask) Layer().Mask = Solid(80, 60, clBlack);
    TLensForm* D = RunLens(20, clRed);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->PreviewBackground(), C.Preview);
    // The preview source is the layer itself (smaller than the preview's frame).
    const TBitmap& P = D->PreviewSource();
    ASSERT_EQ(P.Width(), 80);
    TBitmap Want(P);
    // 0.18 is the factor of strength 20, the value passed to RunLens.
    TransformLens(P, Want, C.Preview, 0.18, TRect(0, 0, 80, 60), Bilinear);
    EXPECT_TRUE(SamePixels(D->PreviewResult(), Want));
    EXPECT_EQ(D->PreviewResult().GetPixel(0, 0), C.Preview);
    Ok(D);
    ASSERT_EQ(History().GetCount(), 1);
    // With a mask, OK makes the outside transparent instead of painting it, so the corner colour
    // is checked only without one.
    if (!C.Mask) {
      EXPECT_EQ(Layer().Image.GetPixel(0, 0), C.Preview);
    }
  }
}

TEST_F(LensFormTest, OkAppliesTheLensAsOneStepThatCannotBeFadedAndRepeatAppliesItAgain) {
  Open(Pattern(90, 70));
  const TBitmap Before(Layer().Image);
  TLensForm* D = RunLens(8, clBlue);
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->ColorEdit->isEnabled());
  EXPECT_EQ(D->DialogMode, 3);
  // A click on the image picks the background colour.
  const TColor Under = Layer().Image.GetPixel(10, 12);
  ClickImage(10, 12);
  EXPECT_EQ(D->ColorEdit->Color(), Under);
  // The click replaced the blue, so it is set again: the expected bitmap is computed with clBlue.
  D->ColorEdit->SetColor(clBlue);
  Ok(D);
  EXPECT_FALSE(D->isVisible());
  ASSERT_EQ(History().GetCount(), 1);
  const TUndoBmpItem* Item = History().GetCurrentItem();
  EXPECT_EQ(Item->Name, "Sphérisation / Lentille");
  EXPECT_EQ(Item->GetParam(uvKind), ukImage);
  EXPECT_EQ(Item->GetParam(uvNoFade), 1);
  TBitmap Want(Before);
  // Strength 8 gives the factor 1.18 - 0.40 = 0.78.
  TransformLens(Before, Want, clBlue, LensFactor(8), TRect(0, 0, 90, 70), Lagrange);
  EXPECT_TRUE(SamePixels(Layer().Image, Want));
  EXPECT_EQ(Layer().Image.GetPixel(0, 0), clBlue);

  QMenu* Edit = EditMenu();
  ASSERT_NE(Edit, nullptr);
  // Called by hand in place of popping the menu up, before the states and text of its items are
  // read.
  Main->MenuOpening(Edit);
  EXPECT_FALSE(Main->MenuItem("MenuAttenuer")->isEnabled());
  QAction* Repeat = Main->MenuItem("MenuEditionRepeter");
  EXPECT_TRUE(Repeat->isEnabled());
  EXPECT_EQ(Repeat->text(), "Répéter Sphérisation / Lentille");
  // Repeat: the same strength and colour on the picture as it is now, a new step.
  const TBitmap Once(Layer().Image);
  Repeat->trigger();
  QApplication::processEvents();
  ASSERT_EQ(History().GetCount(), 2);
  EXPECT_EQ(History().GetCurrentItem()->Name, "Sphérisation / Lentille");
  EXPECT_EQ(History().GetCurrentItem()->GetParam(uvNoFade), 1);
  TBitmap Twice(Once);
  // Computed from the once-deformed picture, not from the original: repeating adds to the first
  // result.
  TransformLens(Once, Twice, clBlue, LensFactor(8), TRect(0, 0, 90, 70), Lagrange);
  EXPECT_TRUE(SamePixels(Layer().Image, Twice));
  // Makes sure the second pass changes pixels; otherwise a Repeat that did nothing would pass too.
  EXPECT_FALSE(SamePixels(Twice, Once));
  Main->MenuOpening(Edit);
  EXPECT_FALSE(Main->MenuItem("MenuAttenuer")->isEnabled());
}

TEST_F(LensFormTest, OnAMaskedLayerTheColourIsOffAndTheOutsideBecomesTransparent) {
  Open(Pattern(90, 70));
  // Black in the mask means opaque and white means transparent, so the layer starts fully visible.
  Layer().Mask = Solid(90, 70, clBlack);
  const TBitmap Before(Layer().Image);
  TLensForm* D = RunLens(20, clRed);
  ASSERT_NE(D, nullptr);
  EXPECT_FALSE(D->ColorEdit->isEnabled());
  EXPECT_FALSE(D->LblFond->isEnabled());
  EXPECT_EQ(D->DialogMode, 1);
  const TColor Colour = D->ColorEdit->Color();
  ClickImage(10, 12);
  EXPECT_EQ(D->ColorEdit->Color(), Colour);
  Ok(D);
  ASSERT_EQ(History().GetCount(), 1);
  // Image and mask both change, so the step is of another kind than the ukImage of an unmasked
  // layer.
  EXPECT_EQ(History().GetCurrentItem()->GetParam(uvKind), ukImageMask);
  EXPECT_EQ(History().GetCurrentItem()->GetParam(uvNoFade), 1);
  const TBitmap& Mask = Layer().Mask;
  const TBitmap& Image = Layer().Image;
  // The lens circle (radius 70 x 0.18 at the centre) stays opaque; the outside turns transparent.
  EXPECT_EQ(Mask.GetPixel(45, 35), clBlack);
  // The radius is 70 x 0.18 = 12.6, so (45, 5), 30 pixels above the centre (45, 35), lies outside
  // the circle just as the corners do.
  for (TPoint P : {TPoint(0, 0), TPoint(89, 0), TPoint(0, 69), TPoint(89, 69), TPoint(45, 5)})
    EXPECT_EQ(Mask.GetPixel(P.X, P.Y), clWhite) << P.X << "," << P.Y;
  // No background colour is painted; along the circle the hidden pixels carry
  // the colours next to them, so a later unmasking shows no white fringe.
  int Red = 0, Coloured = 0;
  // Starting at 1 and stopping one short of the edge keeps the x - 1 and x + 1 reads inside the
  // mask.
  for (int y = 1; y < 69; ++y)
    for (int x = 1; x < 89; ++x) {
      Red += Image.GetPixel(x, y) == clRed;
      // Counts transparent pixels that have an opaque neighbour to the left or right and whose
      // hidden colour is not white.
      if (Mask.GetPixel(x, y) == clWhite && Image.GetPixel(x, y) != clWhite &&
          (Mask.GetPixel(x + 1, y) == clBlack || Mask.GetPixel(x - 1, y) == clBlack))
        ++Coloured;
    }
  EXPECT_EQ(Red, 0);
  EXPECT_GT(Coloured, 10);
  // Only 5 pixels from the centre, this point is inside the circle, where the lens must have moved
  // the picture.
  EXPECT_NE(Image.GetPixel(45, 30), Before.GetPixel(45, 30));
}

TEST_F(LensFormTest, GrabOverAPhotograph) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  TLensForm* D = RunLens(5, clWhite);
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
  // A large layer previews on a copy reduced to twice the preview's frame.
  EXPECT_LE(D->PreviewSource().Width(), 314);
  EXPECT_LE(D->PreviewSource().Height(), 314);
  // One side must reach the limit exactly, which rules out a copy reduced further than needed.
  EXPECT_TRUE(D->PreviewSource().Width() == 314 || D->PreviewSource().Height() == 314);
  SaveScreen(D, "LensForm_Photograph");
  D->TBN->SetPosition(15);
  D->UpdatePreview();
  SaveScreen(D, "LensForm_Photograph_15");
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
}
