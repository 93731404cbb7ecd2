// The histogram and levels dialog on a real main window: opened from the
// Adjust menu's item, its statistics and drawing, the coupling of the gamma
// thumb with the black and white points, reset, OK, Cancel and Repeat.
#include "tools/dialogs/HistogForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <memory>

#include "../document/ui/ImageWindowFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "platform/Numerics.h"
#include "shell/MainForm.h"

using imgwin_test::Solid;

namespace {

TEST(HistogramGamma, TheMiddleThumbStandsForAGammaFromTenToATenth) {
  struct TCase {
    int P0, P1, P2;
    double Gamma;
  };
  const TCase Cases[] = {{0, 0, 255, 10.0},   {0, 255, 255, 0.1},  {0, 127, 255, 1.0},
                         {20, 20, 200, 10.0}, {20, 200, 200, 0.1}, {20, 65, 200, 5.5}};
  for (const TCase& C : Cases) EXPECT_DOUBLE_EQ(GammaFromThumb(C.P0, C.P1, C.P2), C.Gamma) << C.P1;
  // A moved point puts the thumb where the gamma belongs: c - (g - 1) / 9 x d.
  EXPECT_EQ(GammaThumbPosition(0, 200, 2.0), int(Round(100 - 100 / 9.0)));
  EXPECT_EQ(GammaThumbPosition(0, 200, 1.0), 100);
  EXPECT_EQ(GammaThumbPosition(0, 200, 0.1), 200);
  EXPECT_EQ(GammaThumbPosition(0, 200, 10.0), 0);
}

TEST(HistogramGamma, TheChannelTakesTheGammaAloneWhileThePointsActOnAllThree) {
  TFilterValues V = LevelsParams().Defaults();
  V.Set("Gamma", 200);
  V.Set("Channel", 1);
  V.Set("InBlack", 40);
  const TLevels L = LevelsFromValues(V);
  EXPECT_EQ(L.Gamma[0], 2.0);
  EXPECT_EQ(L.Gamma[1], 1.0);
  EXPECT_EQ(L.Gamma[2], 1.0);
  TBitmap B = Solid(4, 4, RGB(100, 100, 100));
  ApplyLevels(B, L, TRect(0, 0, 4, 4));
  const TColor C = B.GetPixel(1, 1);
  // Red bent up, green and blue only darkened by the black point.
  EXPECT_GT(GetRValue(C), GetGValue(C));
  EXPECT_EQ(GetGValue(C), GetBValue(C));
  EXPECT_LT(GetGValue(C), 100);
  V.Set("Channel", 0);
  const TLevels All = LevelsFromValues(V);
  EXPECT_EQ(All.Gamma[1], 2.0);
  EXPECT_EQ(All.Gamma[2], 2.0);
}

struct HistogFormTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallHistogramCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    ForgetLastCommand();
  }
  void TearDown() override {
    if (THistogForm* D = Dialog(); D && D->isVisible()) D->close();
    Main.reset();
  }
  void Open(const TBitmap& Picture) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  }
  TBitmap& Picture() { return Main->ActiveEditContext()->Layer()->Image; }
  int UndoCount() { return Main->GetActiveImageWindow()->UndoList().GetCount(); }
  THistogForm* Dialog() { return Main->findChild<THistogForm*>("HistogForm"); }
  THistogForm* Run() {
    Main->MenuItem("MenuReglageHistog")->trigger();
    QApplication::processEvents();
    THistogForm* D = Dialog();
    return D && D->isVisible() ? D : nullptr;
  }
  // A key on a slider's current thumb: the change, then the release that previews.
  static void Key(TMySlider* S, int Thumb, Qt::Key K, int Times = 1) {
    S->SetCurrentThumb(Thumb);
    S->setFocus();
    for (int i = 0; i < Times; ++i) QTest::keyClick(S, K);
    QApplication::processEvents();
  }
};

// Two greys side by side: 40 on the left third, 200 elsewhere.
TBitmap TwoGreys(int W, int H) {
  TBitmap B = Solid(W, H, RGB(200, 200, 200));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W / 3; ++x) B.SetPixel(x, y, RGB(40, 40, 40));
  return B;
}

TEST_F(HistogFormTest, AHundredPixelsOrFewerOpenNothing) {
  Open(Solid(10, 10, clGray));
  EXPECT_EQ(Run(), nullptr);
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(HistogFormTest, OpensWithTheStatisticsAndDefaultsCloseWithoutAnItem) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->Histogram().N, 2400u);
  EXPECT_EQ(D->LblPixels->text().toStdString(), "2400 pixels");
  EXPECT_EQ(D->LblMediane->text().toStdString(), "Médiane : 200");
  EXPECT_EQ(D->LblMoyenne->text().toStdString(), "Moyenne : 146.67");
  EXPECT_EQ(D->LblIn->text().toStdString(), "Niveau : 1.00");
  SaveScreen(D, QString("histogram_dpi%1").arg(D->logicalDpiX()));
  const TBitmap Before = Picture();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_EQ(Picture().GetPixel(0, 0), Before.GetPixel(0, 0));
}

// The level stays between the two points' captions, each whole, as they widen.
TEST_F(HistogFormTest, ThePointCaptionsShowWholeAsTheirNumbersGrow) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  struct TStep {
    int Thumb;
    Qt::Key Key;
    int Times;
  };
  // Defaults; a three-digit black point; a gamma of two digits after the point; white point 200.
  const TStep Steps[] = {{0, Qt::Key_Right, 0}, {0, Qt::Key_Right, 100}, {1, Qt::Key_Left, 20}, {2, Qt::Key_Left, 55}};
  for (const TStep& S : Steps) {
    Key(D->SliderIn, S.Thumb, S.Key, S.Times);
    SCOPED_TRACE(D->LblInMin->text().toStdString() + " | " + D->LblIn->text().toStdString() + " | " +
                 D->LblInMax->text().toStdString());
    const QStringList Cut = ClippedCaptions(D);
    EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  }
  SaveScreen(D, QString("histogram_points_dpi%1").arg(D->logicalDpiX()));
}

TEST_F(HistogFormTest, TheGammaThumbFollowsTheMovedWhitePointAndKeepsItsGamma) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  // Black point 2 (c = 128, d = 126), then the gamma thumb to c - d / 9 = 114.
  Key(D->SliderIn, 0, Qt::Key_Right, 2);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(1), 128);
  Key(D->SliderIn, 1, Qt::Key_Left, 14);
  EXPECT_EQ(D->LblIn->text().toStdString(), "Niveau : 2.00");
  Key(D->SliderIn, 2, Qt::Key_Left, 55);
  const int P0 = D->SliderIn->GetThumbPosition(0), P2 = D->SliderIn->GetThumbPosition(2);
  ASSERT_EQ(P2, 200);
  const int c = (P0 + P2) / 2, d = c - P0;
  EXPECT_EQ(D->SliderIn->GetThumbPosition(1), int(Round(c - d / 9.0)));
  EXPECT_EQ(D->Gamma, 2.0);
  EXPECT_EQ(D->LblIn->text().toStdString(), "Niveau : 2.00");
  EXPECT_TRUE(D->PreviewApplied);
  // The preview shows the levels of the picture as it was.
  TLevels L;
  L.InBlack = 2;
  L.InWhite = 200;
  L.Gamma[0] = L.Gamma[1] = L.Gamma[2] = 2.0;
  TBitmap Expected = TwoGreys(60, 40);
  ApplyLevels(Expected, L, TRect(0, 0, 60, 40));
  EXPECT_EQ(Picture().GetPixel(0, 0), Expected.GetPixel(0, 0));
  EXPECT_EQ(Picture().GetPixel(59, 39), Expected.GetPixel(59, 39));
}

TEST_F(HistogFormTest, ResetAfterTheWhitePointWentBelowTheMiddlePutsTheGammaThumbOn128) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  const TBitmap Before = Picture();
  Key(D->SliderIn, 2, Qt::Key_Left, 160);
  ASSERT_LT(D->SliderIn->GetThumbPosition(2), 128);
  QTest::mouseClick(D->BReset, Qt::LeftButton);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(0), 0);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(1), 128);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(2), 255);
  EXPECT_EQ(D->SliderIn->CurrentThumb(), 1);
  EXPECT_EQ(Picture().GetPixel(59, 0), Before.GetPixel(59, 0));
  // The mirror case: the black point past the middle.
  Key(D->SliderIn, 0, Qt::Key_Right, 200);
  QTest::mouseClick(D->BReset, Qt::LeftButton);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(1), 128);
}

TEST_F(HistogFormTest, OkKeepsTheLevelsAsOneItemAndRepeatAppliesThemAgain) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  Key(D->SliderOut, 1, Qt::Key_Left, 55);  // output white 200
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(UndoCount(), 1);
  TLevels L;
  L.OutWhite = 200;
  TBitmap Once = TwoGreys(60, 40);
  ApplyLevels(Once, L, TRect(0, 0, 60, 40));
  EXPECT_EQ(Picture().GetPixel(59, 39), Once.GetPixel(59, 39));
  ASSERT_TRUE(LastFilter().Handler);
  MenuEditionRepeterClick(*Main->ActiveEditContext());
  QApplication::processEvents();
  EXPECT_EQ(UndoCount(), 2);
  TBitmap Twice = Once;
  ApplyLevels(Twice, L, TRect(0, 0, 60, 40));
  EXPECT_EQ(Picture().GetPixel(59, 39), Twice.GetPixel(59, 39));
  EXPECT_EQ(Picture().GetPixel(0, 0), Twice.GetPixel(0, 0));
}

TEST_F(HistogFormTest, CancelPutsThePictureBackAndLeavesNoItem) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  const TBitmap Before = Picture();
  Key(D->SliderIn, 0, Qt::Key_Right, 50);
  ASSERT_NE(Picture().GetPixel(0, 0), Before.GetPixel(0, 0));
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(Picture().GetPixel(0, 0), Before.GetPixel(0, 0));
}

TEST_F(HistogFormTest, APickedColourMovesThePointWhosePipetteIsDown) {
  Open(TwoGreys(60, 40));
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  // The luminosity of the colour: its largest part.
  D->PipetteColor(RGB(10, 60, 30));
  EXPECT_EQ(D->SliderIn->GetThumbPosition(0), 60);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(1), (60 + 255) / 2);  // the gamma thumb follows at gamma 1
  EXPECT_TRUE(D->PreviewApplied);
  QTest::mouseClick(D->SB2, Qt::LeftButton);
  EXPECT_FALSE(D->SB1->Down());
  D->CmbCouche->SetItemIndex(1);  // "Rouge": the red part
  QApplication::processEvents();
  D->PipetteColor(RGB(180, 250, 250));
  EXPECT_EQ(D->SliderIn->GetThumbPosition(2), 180);
  EXPECT_EQ(D->SliderIn->GetThumbPosition(0), 0);  // the channel change reset the thumbs
}

TEST_F(HistogFormTest, ALevel255PeakDoesNotFlattenTheRest) {
  // Mostly white, a band of grey 90: the grey's bar fills the view's inside.
  TBitmap B = Solid(100, 100, clWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 100; ++x) B.SetPixel(x, y, RGB(90, 90, 90));
  Open(B);
  THistogForm* D = Run();
  ASSERT_NE(D, nullptr);
  const QImage& V = D->HistogramImage();
  int Column = 1;
  while (int((Column - 1) / D->Scale) < 90) ++Column;
  // Height count x (H - 4) div peak from the bottom row H - 2: the top at row 3.
  EXPECT_EQ(V.pixelColor(Column, 3), QColor(Qt::black));
  EXPECT_EQ(V.pixelColor(Column, 2), QColor(Qt::white));
  EXPECT_EQ(V.pixelColor(Column, V.height() - 2), QColor(Qt::black));
  // The white column is cut at the frame.
  EXPECT_EQ(V.pixelColor(V.width() - 2, 1), QColor(Qt::black));
  EXPECT_EQ(V.pixelColor(V.width() - 2, 0), V.pixelColor(0, 0));
}

}  // namespace

namespace {

TEST(HistogForm, A6000By4000PictureOfOneGreyDrawsAFullHeightBar) {
  THistogForm D;
  const TBitmap B = Solid(6000, 4000, RGB(77, 77, 77));
  ASSERT_TRUE(D.ComputeHistogram(B, TRect(0, 0, 6000, 4000)));
  EXPECT_EQ(D.Histogram().N, 24000000u);
  const QImage& V = D.HistogramImage();
  int Column = 1;
  while (int((Column - 1) / D.Scale) < 77) ++Column;
  EXPECT_EQ(V.pixelColor(Column, 3), QColor(Qt::black));
  EXPECT_EQ(V.pixelColor(Column, V.height() - 2), QColor(Qt::black));
  EXPECT_EQ(V.pixelColor(Column, 2), QColor(Qt::white));
  EXPECT_EQ(D.LblPixels->text().toStdString(), "24000000 pixels");
}

}  // namespace
