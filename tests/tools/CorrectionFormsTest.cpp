// The horizon and perspective correction dialogs on a real main window,
// opened from the Image menu's hidden items: the size check, the thumbs'
// coupling, limits, symmetry and click zones, and what OK does to the
// canvas, the layers above and the history.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "../document/ui/ImageWindowFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "tools/dialogs/HorizonForm.h"
#include "tools/dialogs/PerspectiveForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/MultiThumbSlider.h"
#include "widgets/MyMsgDlg.h"

using imgwin_test::Solid;

namespace {

// Answers message boxes by itself and keeps their texts, so that a test can check a warning
// without anyone pressing OK.
struct TBoxes : TMessageBoxObserver {
  std::vector<std::string> Texts;
  void BeforeMessageBox(QWidget* Box) override {
    auto* B = static_cast<TMsgDlgForm*>(Box);
    Texts.push_back(B->LblMsg->Caption());
    // The answer is queued because the box is not running yet at this point; it is delivered once
    // the box processes events. With B as the timer's context, nothing is called if the box is
    // destroyed first.
    QTimer::singleShot(0, B, [B] { B->SetModalResult(mrOk); });
  }
  void AfterMessageBox(QWidget*) override {}
};

struct CorrectionFormsTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallImageCorrectionCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  // Some tests end with their dialog still open. The dialogs are children of the main window, so
  // they are looked up and closed while it still exists, and only then is it destroyed.
  void TearDown() override {
    for (QWidget* D : {static_cast<QWidget*>(Horizon()), static_cast<QWidget*>(Perspective())})
      if (D && D->isVisible()) D->close();
    Main.reset();
  }
  // Each call opens another image window and expects it to be active, so Doc, Background and
  // UndoCount then refer to the new picture. The failed assertion leaves this helper only, not the
  // calling test.
  void Open(const TBitmap& Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TBitmap& Background() { return Doc().Layers.GetItem(0).Image; }
  int UndoCount() { return Main->GetActiveImageWindow()->UndoList().GetCount(); }
  // Finds the dialog by object name, visible or not. It gives nullptr before the dialog is created
  // and also when the main window itself was never built, which lets TearDown run after a failed
  // SetUp.
  THorizonForm* Horizon() { return Main ? Main->findChild<THorizonForm*>("HorizonForm") : nullptr; }
  TPerspectiveForm* Perspective() { return Main ? Main->findChild<TPerspectiveForm*>("PerspectiveForm") : nullptr; }
  // Fires the action directly, which works for items that the menu does not show, then lets the
  // pending events run so that the dialog is up when the caller looks for it.
  void Trigger(const char* Item) {
    QAction* A = Main->MenuItem(Item);
    ASSERT_NE(A, nullptr);
    A->trigger();
    QApplication::processEvents();
  }
  // Gives nullptr unless the dialog is really showing, since the object may exist while hidden.
  // Callers assert on the result before they use it.
  THorizonForm* RunHorizon() {
    Trigger("MenuImageHorizon");
    THorizonForm* D = Horizon();
    return D && D->isVisible() ? D : nullptr;
  }
  TPerspectiveForm* RunPerspective() {
    Trigger("MenuImagePerspective");
    TPerspectiveForm* D = Perspective();
    return D && D->isVisible() ? D : nullptr;
  }
  // On a picture that has only its background, the new layer gets index 1, the one passed to
  // LayerPosition afterwards.
  void AddLayerAt(TPoint At) {
    auto X = Main->ActiveEditContext();
    AddLayerFromBitmap(*X, "Calque", Solid(40, 30, clLime), nullptr, At.X, At.Y);
    QApplication::processEvents();
  }
  TPoint LayerPosition(int I) { return Doc().Layers.GetItem(I).Position; }
  // Near the left edge: a check box takes clicks on its box and its text only.
  static void Click(QWidget* W) {
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(std::min(8, W->width() / 2), W->height() / 2));
    QApplication::processEvents();
  }
  // The resolution goes into the screenshot's name, so that runs at different display scales keep
  // separate images.
  QString Dpi(QWidget* W) { return QString("_dpi%1").arg(W->logicalDpiX()); }
};

// Grey with a dark band across the middle, so that a turn shows.
TBitmap Banded(int W, int H) {
  TBitmap B = Solid(W, H, RGB(150, 150, 150));
  // The band is 10 rows high around the middle: for a height of 300 it covers rows 145 to 154.
  for (int y = H / 2 - 5; y < H / 2 + 5; ++y)
    for (int x = 0; x < W; ++x) B.SetPixel(x, y, RGB(20, 20, 80));
  return B;
}

TEST_F(CorrectionFormsTest, ACanvasUnderAHundredPixelsGivesTheWarningAndNoDialog) {
  for (const char* Item : {"MenuImageHorizon", "MenuImagePerspective"}) {
    SCOPED_TRACE(Item);
    // One pixel under the limit in width while the height is ample: a single short side is enough
    // to refuse the picture.
    Open(Solid(99, 500, clGray));
    TBoxes Boxes;
    TScopedMessageBoxObserver Install{&Boxes};
    Trigger(Item);
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0], "La sélection ou l'image est trop petite par rapport\naux valeurs actuelles !");
    // The dialog may not have been created at all, so the pointer is tested before its visibility.
    EXPECT_FALSE(Horizon() && Horizon()->isVisible());
    EXPECT_FALSE(Perspective() && Perspective()->isVisible());
    EXPECT_EQ(UndoCount(), 0);
  }
}

TEST_F(CorrectionFormsTest, TheMenuKeepsBothItemsHiddenButTheyRun) {
  Open(Banded(300, 200));
  EXPECT_FALSE(Main->MenuItem("MenuImageHorizon")->isVisible());
  EXPECT_FALSE(Main->MenuItem("MenuImagePerspective")->isVisible());
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  // Modal-like: the main window's menus wait while the dialog is up.
  EXPECT_FALSE(Main->menuBar()->isEnabled());
  // The top slider has the focus from the start, so the arrow keys can act on it without a click.
  EXPECT_TRUE(D->SliderTop->hasFocus());
  D->close();
  QApplication::processEvents();
  EXPECT_TRUE(Main->menuBar()->isEnabled());
}

// ---- horizon ----------------------------------------------------------------------------

TEST_F(CorrectionFormsTest, CentredThumbsGiveNoAngleAndOkLeavesNoItem) {
  Open(Banded(400, 300));
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  // The sliders count tenths of a preview pixel, which allows finer angles than whole pixels
  // would. A preview 400 wide gives a maximum of 3999 and a middle of 1999, by integer division.
  const int W = D->PreviewWidth(), H = D->PreviewHeight();
  EXPECT_EQ(D->SliderTop->Max(), 10 * W - 1);
  EXPECT_EQ(D->SliderLeft->Max(), 10 * H - 1);
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), (10 * W - 1) / 2);
  EXPECT_EQ(D->SliderRight->GetThumbPosition(0), (10 * H - 1) / 2);
  EXPECT_EQ(D->LblAngle->text().toStdString(), "0.00°");
  EXPECT_TRUE(D->LblAngle->font().bold());
  EXPECT_EQ(D->windowTitle().toStdString(), "Correction de ligne d'horizon");
  SaveScreen(D, "horizon_centred" + Dpi(D));
  // A copy, taken before OK, because Background returns a reference to the live picture.
  const TBitmap Before = Background();
  Click(D->BOk);
  EXPECT_FALSE(D->isVisible());
  // A zero angle is no correction: OK closes the dialog without adding to the history or touching
  // the canvas.
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Background().Width(), 400);
  EXPECT_EQ(Background().GetPixel(0, 0), Before.GetPixel(0, 0));
}

TEST_F(CorrectionFormsTest, TheTopThumbTurnsTheWholeCrossKeepingItsLinesPerpendicular) {
  Open(Banded(400, 300));
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  const int W = D->PreviewWidth(), H = D->PreviewHeight(), MidT = D->MidT(), MidL = D->MidL();
  D->SliderTop->SetThumbPosition(0, MidT + 60);
  // The side thumbs move by the top offset times the preview's aspect, in the opposite sense. With
  // a 4:3 preview, 60 tenths at the top give Dd = -80: the left thumb goes up by 80 and the right
  // one down by 80.
  const int Dd = int(Round(-60.0 * W / H));
  EXPECT_EQ(D->SliderBottom->GetThumbPosition(0), MidT - 60);
  EXPECT_EQ(D->SliderLeft->GetThumbPosition(0), MidL + Dd);
  EXPECT_EQ(D->SliderRight->GetThumbPosition(0), MidL - Dd);
  EXPECT_EQ(D->SliderTop->CurrentThumb(), 0);
  // The two guide lines, in preview pixels, meet at a right angle.
  const double VX = (D->SliderBottom->GetThumbPosition(0) - D->SliderTop->GetThumbPosition(0)) / 10.0, VY = H;
  const double HX = W, HY = (D->SliderRight->GetThumbPosition(0) - D->SliderLeft->GetThumbPosition(0)) / 10.0;
  // The scalar product divided by both lengths is the cosine of the angle between the lines, zero
  // for a right angle. At 4:3 it is -12 * W + 16 * H, which vanishes; the tolerance covers thumbs
  // rounded to whole tenths.
  EXPECT_NEAR((VX * HX + VY * HY) / std::hypot(VX, VY) / std::hypot(HX, HY), 0.0, 0.005);
  // Top moved right: the picture leans clockwise and is turned back the other way.
  EXPECT_LT(D->Angle(), 0);
  // The label shows the lean of the picture, so its sign is the reverse of Angle, the turn that
  // corrects it.
  EXPECT_EQ(D->LblAngle->text().toStdString(), QString::asprintf("%.2f°", -D->Angle()).toStdString());
  // A key on a side slider turns the cross back through the same coupling.
  D->SliderLeft->setFocus();
  // The key moves the current thumb of the focused slider, so both are set before it is sent.
  D->SliderLeft->SetCurrentThumb(0);
  const int Left = D->SliderLeft->GetThumbPosition(0);
  QTest::keyClick(D->SliderLeft, Qt::Key_Down);
  QApplication::processEvents();
  const int C = D->SliderLeft->GetThumbPosition(0);
  ASSERT_NE(C, Left);
  EXPECT_EQ(D->SliderRight->GetThumbPosition(0), 2 * MidL - C);
  // The inverse of the coupling above: the left offset is divided by the aspect. At 4:3, a left
  // thumb 80 above the middle puts the top thumb 60 to the right of it.
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), MidT + int(Round((MidL - C) / (double(W) / H))));
  SaveScreen(D, "horizon_turned" + Dpi(D));
}

TEST_F(CorrectionFormsTest, AThumbStopsWhereItsLineMeetsACorner) {
  struct TCase {
    // One picture wider than high and one higher than wide, since the limits are derived
    // differently for the two.
    int W, H;
  } Cases[] = {{400, 300}, {300, 400}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.W);
    Open(Banded(Case.W, Case.H));
    THorizonForm* D = RunHorizon();
    ASSERT_NE(D, nullptr);
    const int W = D->PreviewWidth(), H = D->PreviewHeight();
    const double Aspect = double(W) / H;
    // The limits are offsets from the middle in tenths, so 5 * H is half the preview height. For a
    // 400 by 300 preview LimL is 1500 and LimT is 1500 / (4 / 3) = 1125; for 300 by 400 the two
    // values change places. At the limit the perpendicular line through the centre ends in a
    // corner.
    const int LimT = W < H ? 5 * W : int(Round(5 * H / Aspect));
    const int LimL = W < H ? int(Round(5 * W * Aspect)) : 5 * H;
    EXPECT_EQ(D->LimT(), LimT);
    EXPECT_EQ(D->LimL(), LimL);
    // Asks for more than is allowed: the thumb must stop at the limit instead of refusing the
    // move.
    D->SliderTop->SetThumbPosition(0, D->SliderTop->Max());
    EXPECT_EQ(D->SliderTop->GetThumbPosition(0), D->MidT() + LimT);
    D->SliderLeft->SetThumbPosition(0, 0);
    // The middle is rounded down, so the limit can fall one tenth below zero: at height 300, 1499
    // - 1500 = -1 is held at 0.
    EXPECT_EQ(D->SliderLeft->GetThumbPosition(0), std::max(0, D->MidL() - LimL));
    // The wider side's lines reach a corner: one end at the slider's end.
    if (W >= H) {
      EXPECT_LE(D->SliderTop->GetThumbPosition(0) / 10, W);
      EXPECT_LE(std::abs(D->SliderLeft->GetThumbPosition(0) + D->SliderRight->GetThumbPosition(0) - 2 * D->MidL()), 1);
    }
    // Ends the dialog before the next picture is opened, so that the next case starts from a fresh
    // show.
    D->close();
    QApplication::processEvents();
  }
}

TEST_F(CorrectionFormsTest, CroppingShrinksTheTurnedCanvasAndMovesTheUpperLayers) {
  Open(Banded(1000, 800));
  AddLayerAt({300, 200});
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  const int H = D->PreviewHeight();
  // About 5 degrees: the vertical line leans by tan 5° over its height.
  D->SliderTop->SetThumbPosition(0, D->MidT() + int(Round(5.0 * H * std::tan(5 * std::numbers::pi / 180))));
  const double A = D->Angle();
  // The preview is small and the thumb sits on whole tenths, so the angle is only near 5. The
  // expected sizes below are computed from the angle actually reached.
  EXPECT_NEAR(A, -5, 0.3);
  ASSERT_TRUE(D->CBCrop->Checked());
  Click(D->BOk);
  EXPECT_FALSE(D->isVisible());
  // The extent the turn grows to, halved, comes off each side.
  const double T = A * std::numbers::pi / 180;
  const double X = 1000 * std::abs(std::cos(T)) + 800 * std::abs(std::sin(T));
  const double Y = 800 * std::abs(std::cos(T)) + 1000 * std::abs(std::sin(T));
  // At exactly 5 degrees X is about 1065.9 and Y about 884.1, so DX = 32 and DY = 42. The canvas
  // becomes 936 by 716 and the layer moves from (300, 200) to (268, 158), keeping its place over
  // the picture.
  const int DX = -int(Trunc((1000 - X) / 2)), DY = -int(Trunc((800 - Y) / 2));
  EXPECT_EQ(Background().Width(), 1000 - 2 * DX);
  EXPECT_EQ(Background().Height(), 800 - 2 * DY);
  EXPECT_EQ(LayerPosition(1), TPoint(300 - DX, 200 - DY));
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(Main->GetActiveImageWindow()->UndoList().GetCurrentItem()->Name, "Correction de ligne d'horizon");
  // No blank corner is left.
  const TBitmap& B = Background();
  for (TPoint P : {TPoint(0, 0), TPoint(B.Width() - 1, 0), TPoint(0, B.Height() - 1), TPoint(B.Width() - 1, B.Height() - 1)})
    EXPECT_NE(B.GetPixel(P.X, P.Y), clWhite) << P.X << "," << P.Y;
  // Undo gives the canvas and the layer back.
  auto Ctx = Main->ActiveEditContext();
  // A single step must restore the canvas size and the layer position together, as the correction
  // is one history item.
  UndoStep(*Ctx);
  EXPECT_EQ(Background().Width(), 1000);
  EXPECT_EQ(Background().Height(), 800);
  EXPECT_EQ(LayerPosition(1), TPoint(300, 200));
}

TEST_F(CorrectionFormsTest, WithoutCroppingTheCanvasKeepsItsSizeWithWhiteCorners) {
  Open(Banded(500, 400));
  AddLayerAt({30, 20});
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  Click(D->CBCrop);
  ASSERT_FALSE(D->CBCrop->Checked());
  // 150 tenths lower the left end of the horizontal line by 15 preview pixels, and the coupling
  // raises the right end by as much.
  D->SliderLeft->SetThumbPosition(0, D->MidL() + 150);
  // A click sent to the slider at a point outside it finishes the adjustment before Result is
  // read, without choosing a new thumb position.
  QTest::mouseClick(D->SliderLeft, Qt::LeftButton, {}, QPoint(-100, -100));
  QApplication::processEvents();
  // The straightened preview is not cropped either: its size is the preview's, corners white.
  EXPECT_EQ(D->Result().Width(), D->PreviewWidth());
  EXPECT_EQ(D->Result().GetPixel(0, 0), clWhite);
  Click(D->BOk);
  EXPECT_EQ(Background().Width(), 500);
  EXPECT_EQ(Background().Height(), 400);
  EXPECT_EQ(Background().GetPixel(0, 0), clWhite);
  EXPECT_EQ(Background().GetPixel(499, 399), clWhite);
  // The turn is about the centre, so in the middle column the band stays near rows 195 to 204 and
  // row 120 remains plain grey.
  EXPECT_EQ(Background().GetPixel(250, 120), RGB(150, 150, 150));
  // Nothing is cut from the left or the top, so the upper layer has no offset to follow.
  EXPECT_EQ(LayerPosition(1), TPoint(30, 20));
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(CorrectionFormsTest, AConfirmedTurnIsKeptForTheNextShowACancelledOneIsNot) {
  Open(Banded(1000, 800));
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  // With an unchanged canvas the preview keeps its size too, so the thumb position can be compared
  // between the two shows.
  Click(D->CBCrop);  // same size afterwards
  D->SliderTop->SetThumbPosition(0, D->MidT() + 40);
  const int Top = D->SliderTop->GetThumbPosition(0);
  Click(D->BOk);
  ASSERT_EQ(UndoCount(), 1);
  D = RunHorizon();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), Top);
  EXPECT_FALSE(D->CBCrop->Checked());  // kept in the dialog-values file
  Click(D->BAnnuler);
  D = RunHorizon();
  ASSERT_NE(D, nullptr);
  // After Cancel the dialog opens centred, not at the offset of 40 confirmed earlier: cancelling
  // drops the kept turn as well.
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), D->MidT());
}

// Pixels of the shown picture that the lines changed, and how many of them lean to the colour.
struct TLinePixels {
  int Changed = 0, Reddish = 0, Bluish = 0;
};
// Compares the bare preview with the picture shown, which has the lines drawn on it. The counts by
// colour mean something only on a neutral grey picture, where red and blue start equal and any
// difference comes from a line.
TLinePixels LinePixels(const TCorrectionForm& D) {
  TLinePixels N;
  const TBitmap &P = D.Preview(), &Shown = D.Picture();
  for (int y = 0; y < P.Height(); ++y)
    for (int x = 0; x < P.Width(); ++x) {
      const TColor C = Shown.GetPixel(x, y);
      if (C == P.GetPixel(x, y)) continue;
      ++N.Changed;
      N.Reddish += GetRValue(C) > GetBValue(C);
      N.Bluish += GetBValue(C) > GetRValue(C);
    }
  return N;
}

TEST_F(CorrectionFormsTest, TheGridBoxAndTheColourRedrawTheLines) {
  Open(Solid(400, 300, RGB(150, 150, 150)));
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  const TLinePixels WithGrid = LinePixels(*D);
  // Every changed pixel leans to red, so the lines start in a reddish colour and nothing else has
  // altered the preview.
  EXPECT_EQ(WithGrid.Reddish, WithGrid.Changed);
  Click(D->CBGrille);
  ASSERT_FALSE(D->CBGrille->Checked());
  const TLinePixels GuidesOnly = LinePixels(*D);
  EXPECT_GT(GuidesOnly.Changed, 0);
  // The guide lines stay when the grid is off, but the grid accounts for most of the changed
  // pixels.
  EXPECT_GT(WithGrid.Changed, 4 * GuidesOnly.Changed);
  D->ColorEdit->SetColor(clBlue);
  QApplication::processEvents();
  const TLinePixels Blue = LinePixels(*D);
  // The same guide lines (their dashes may start at another phase).
  EXPECT_NEAR(Blue.Changed, GuidesOnly.Changed, GuidesOnly.Changed / 10);
  EXPECT_EQ(Blue.Bluish, Blue.Changed);
}

// ---- both: the thin direction -----------------------------------------------------------

TEST_F(CorrectionFormsTest, AVeryNarrowCanvasOpensWithNoGridAcross) {
  Open(Banded(100, 5000));
  THorizonForm* D = RunHorizon();
  ASSERT_NE(D, nullptr);
  // Fitting a picture fifty times higher than wide leaves very few columns, too few for any grid
  // line in that direction.
  EXPECT_LT(D->PreviewWidth(), 33);
  EXPECT_EQ(TCorrectionForm::GridCount(D->PreviewWidth()), 0);
  EXPECT_FALSE(D->Picture().Empty());
  // Moves a thumb while the grid count is zero, so that the redrawing is exercised too and not
  // just the opening.
  D->SliderTop->SetThumbPosition(0, D->MidT() + 20);
  D->close();
  QApplication::processEvents();
  TPerspectiveForm* Q = RunPerspective();
  ASSERT_NE(Q, nullptr);
  EXPECT_LT(Q->PreviewWidth(), 33);
  EXPECT_FALSE(Q->Picture().Empty());
  Q->close();
}

TEST_F(CorrectionFormsTest, APreviewOnePixelAcrossCorrectsNothing) {
  Open(Solid(100, 60000, RGB(90, 90, 90)));
  // A picture 600 times higher than wide shrinks to a preview of a single column.
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  ASSERT_EQ(D->PreviewWidth(), 1);
  // The quadrilateral is moved away from its start state, so that the absence of a history item
  // after OK comes from its having no width, not from untouched thumbs.
  D->SliderLeft->SetThumbPosition(0, 20);
  QTest::mouseClick(D->SliderLeft, Qt::LeftButton, {}, QPoint(-50, -50));
  QApplication::processEvents();
  // Both left corners and both right corners are one point: no corrected preview.
  EXPECT_EQ(D->Forward().GetTopLeft(), D->Forward().GetTopRight());
  // Corners that coincide enclose no area to stretch, so the result stays empty and OK leaves the
  // canvas as it was.
  EXPECT_TRUE(D->Result().Empty());
  Click(D->BOk);
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Background().Height(), 60000);
}

// ---- perspective ------------------------------------------------------------------------

TEST_F(CorrectionFormsTest, TheStartStateLeavesNoItem) {
  Open(Banded(300, 200));
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  // The exact positions below need a preview at the picture's own size. These sliders count whole
  // preview pixels, not tenths as in the horizon dialog: a width of 300 gives a maximum of 299.
  ASSERT_EQ(D->PreviewWidth(), 300);
  EXPECT_EQ(D->SliderTop->Max(), 299);
  EXPECT_EQ(D->SliderLeft->Max(), 199);
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), 0);
  // Thumb 0 starts at the near end and thumb 1 at the far end, so the four corners together frame
  // the whole preview.
  EXPECT_EQ(D->SliderTop->GetThumbPosition(1), 299);
  EXPECT_EQ(D->SliderTop->CurrentThumb(), 0);
  EXPECT_EQ(D->Forward().GetBottomRight(), TPoint(299, 199));
  SaveScreen(D, "perspective_start" + Dpi(D));
  Click(D->BOk);
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Background().Width(), 300);
}

TEST_F(CorrectionFormsTest, SymmetryAndLimitsHoldTheThumbs) {
  Open(Banded(300, 200));
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  ASSERT_TRUE(D->CBSymetrie->Checked());
  D->SliderTop->SetThumbPosition(0, 20);
  // The partner is mirrored in the slider's range: 299 - 20 = 279. The thumb that was moved stays
  // the current one.
  EXPECT_EQ(D->SliderTop->GetThumbPosition(1), 279);
  EXPECT_EQ(D->SliderTop->CurrentThumb(), 0);
  // 37 % of 299 is as far as either thumb goes, with or without symmetry.
  D->SliderTop->SetThumbPosition(0, 200);
  // 37 % of 299 is 110.63, cut to 110, and the mirror image is 299 - 110 = 189. The thumbs of one
  // slider therefore cannot meet or cross.
  EXPECT_EQ(D->SliderTop->GetThumbPosition(0), 110);
  EXPECT_EQ(D->SliderTop->GetThumbPosition(1), 189);
  Click(D->CBSymetrie);
  ASSERT_FALSE(D->CBSymetrie->Checked());
  D->SliderBottom->SetThumbPosition(1, 100);
  // Thumb 1 is asked to go to 100 and stops at its own limit, while thumb 0 stays put because
  // symmetry is off.
  EXPECT_EQ(D->SliderBottom->GetThumbPosition(1), 189);
  EXPECT_EQ(D->SliderBottom->GetThumbPosition(0), 0);
  // Checking it again makes every slider symmetrical from its thumb 0.
  D->SliderLeft->SetThumbPosition(0, 30);
  Click(D->CBSymetrie);
  // The left slider ends at 199, so the partner of 30 is 199 - 30 = 169.
  EXPECT_EQ(D->SliderLeft->GetThumbPosition(1), 169);
  // Thumb 0 of this slider is still at 0, so the mirrored thumb 1 goes from 189 back to 299: the
  // position set by hand is lost.
  EXPECT_EQ(D->SliderBottom->GetThumbPosition(1), 299);
  EXPECT_EQ(D->SliderTop->GetThumbPosition(1), 189);
}

TEST_F(CorrectionFormsTest, AClickInACornerZoneMovesItsTwoThumbsAndTheMiddleDoesNothing) {
  Open(Banded(300, 200));
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  Click(D->CBSymetrie);  // the thumbs alone
  // One click sets two thumbs: x goes to the top or bottom slider and y to the left or right one.
  // The values equal the click coordinates because the preview is at full size and each point lies
  // within the thumbs' limits.
  struct TCase {
    QPoint At;
    TMySlider* First;
    int FirstThumb, FirstValue;
    TMySlider* Second;
    int SecondThumb, SecondValue;
  } Cases[] = {
      {{30, 40}, D->SliderTop, 0, 30, D->SliderLeft, 0, 40},
      {{280, 20}, D->SliderTop, 1, 280, D->SliderRight, 0, 20},
      {{250, 170}, D->SliderBottom, 1, 250, D->SliderRight, 1, 170},
      {{10, 180}, D->SliderBottom, 0, 10, D->SliderLeft, 1, 180},
  };
  for (const TCase& C : Cases) {
    QTest::mouseClick(D->ImgGrille, Qt::LeftButton, {}, C.At);
    QApplication::processEvents();
    EXPECT_EQ(C.First->GetThumbPosition(C.FirstThumb), C.FirstValue) << C.At.x();
    EXPECT_EQ(C.Second->GetThumbPosition(C.SecondThumb), C.SecondValue) << C.At.x();
  }
  // All eight positions are recorded, so a change in any slider would show after the click in the
  // middle.
  std::vector<int> Thumbs;
  for (TMySlider* S : {D->SliderTop, D->SliderBottom, D->SliderLeft, D->SliderRight})
    for (int k = 0; k < 2; ++k) Thumbs.push_back(S->GetThumbPosition(k));
  // The point (150, 100) is beyond the reach of every thumb: columns 111 to 188 and rows 74 to 125
  // lie between their limits.
  QTest::mouseClick(D->ImgGrille, Qt::LeftButton, {}, QPoint(150, 100));
  QApplication::processEvents();
  std::vector<int> After;
  for (TMySlider* S : {D->SliderTop, D->SliderBottom, D->SliderLeft, D->SliderRight})
    for (int k = 0; k < 2; ++k) After.push_back(S->GetThumbPosition(k));
  EXPECT_EQ(After, Thumbs);
  SaveScreen(D, "perspective_quad" + Dpi(D));
}

TEST_F(CorrectionFormsTest, ATrapezoidIsStretchedOverItsBoundingRectangleAtImageScale) {
  // A blue band on the left edge, narrower than the top's inset.
  TBitmap Picture = Solid(600, 400, RGB(200, 200, 200));
  // The band is 12 image pixels wide and runs the full height, so it shows at which heights the
  // left edge was cut.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 12; ++x) Picture.SetPixel(x, y, clBlue);
  Open(Picture);
  AddLayerAt({100, 60});
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  const int W = D->PreviewWidth(), H = D->PreviewHeight();
  const double S = 600.0 / W;
  // The inset of 20 preview pixels must exceed the band's 12 image pixels, otherwise blue would
  // remain at the top and the later colour check would prove nothing.
  ASSERT_GT(20 * S, 12);
  D->SliderTop->SetThumbPosition(0, 20);
  // Symmetry is on, so the right thumb mirrors the left: W - 1 - 20 = W - 21.
  ASSERT_EQ(D->SliderTop->GetThumbPosition(1), W - 21);
  QTest::mouseClick(D->SliderTop, Qt::LeftButton, {}, QPoint(-50, -50));
  QApplication::processEvents();
  EXPECT_EQ(D->Forward().GetTopLeft(), TPoint(20, 0));
  EXPECT_EQ(D->Forward().GetTopRight(), TPoint(W - 21, 0));
  EXPECT_EQ(D->Forward().GetBottomLeft(), TPoint(0, H - 1));
  EXPECT_FALSE(D->Result().Empty());
  Click(D->BOk);
  EXPECT_FALSE(D->isVisible());
  // The bottom corners did not move, so the bounding rectangle still runs from 0 to W - 1 in
  // preview pixels. It is scaled to the image and rounded up: with W = 300 and S = 2 the width is
  // 598.
  EXPECT_EQ(Background().Width(), int(std::ceil((W - 1) * S)));
  EXPECT_EQ(Background().Height(), int(std::ceil((H - 1) * S)));
  // The top edge began 20 preview pixels in: the band is gone there, and stays at the bottom.
  EXPECT_NE(Background().GetPixel(2, 3), clBlue);
  EXPECT_EQ(Background().GetPixel(2, Background().Height() - 2), clBlue);
  EXPECT_EQ(LayerPosition(1), TPoint(100, 60));  // the rectangle starts at the origin
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(Main->GetActiveImageWindow()->UndoList().GetCurrentItem()->Name, "Correction de perspective");
  auto Ctx = Main->ActiveEditContext();
  UndoStep(*Ctx);
  EXPECT_EQ(Background().Width(), 600);
}

TEST_F(CorrectionFormsTest, AnInsetQuadrilateralCutsTheCanvasAndMovesTheLayers) {
  Open(Banded(600, 400));
  AddLayerAt({100, 60});
  TPerspectiveForm* D = RunPerspective();
  ASSERT_NE(D, nullptr);
  // Symmetry is on, so setting thumb 0 also places thumb 1, and all four corners move inwards.
  for (TMySlider* S : {D->SliderLeft, D->SliderRight}) S->SetThumbPosition(0, 30);
  for (TMySlider* S : {D->SliderTop, D->SliderBottom}) S->SetThumbPosition(0, 40);
  const double S = D->ImageScale();
  const TPoint TL = D->Forward().GetTopLeft();
  ASSERT_EQ(TL, TPoint(40, 30));
  Click(D->BOk);
  // The near sides are cut down and the far sides rounded up, so no part of the quadrilateral is
  // lost. With W = 400 and S = 1.5, Left is 60 and Top 45: the layer goes to (40, 15), and the
  // width is 539 - 60 = 479.
  const int Left = int(Trunc(40 * S)), Top = int(Trunc(30 * S));
  EXPECT_EQ(LayerPosition(1), TPoint(100 - Left, 60 - Top));
  EXPECT_EQ(Background().Width(), int(std::ceil((D->PreviewWidth() - 41) * S)) - Left);
}

}  // namespace
