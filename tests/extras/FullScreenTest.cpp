// The full-screen view on a 1280 x 1024 screen: where the picture lands, the
// information strip, the slide show on an injected clock (its delay, its end
// without "Boucler", a picture that fails to open, a message box), the keys
// and the idle pointer.
#include "extras/fullscreen/PeForm.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "../shell/BoxAnswers.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/fullscreen/FullScreenCommands.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "shell/MainForm.h"
#include "shell/SlideShow.h"
#include "tools/ToolsMenu.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/MenuDrawing.h"

namespace {

// Shows the full-screen view from its menu item and checks it from inside its own event loop. Time
// is a plain counter: a test step adds milliseconds and then calls the view's timer handler
// directly, so delays are tested to the millisecond without waiting. The helper that shows the
// view queues the test body, triggers the item, which blocks, and sends Escape when the body ends.
// Checks placed after that helper therefore see the hidden view. Pictures are generated into a
// temporary folder, and the active file name tells which one the view has reached.
struct TFakeClock : TClock {
  uint64_t Ms = 5000000;
  uint64_t Milliseconds() override { return Ms; }
};

void MakeSized(const std::string& Path, int W, int H, QColor Color) {
  QImage I(W, H, QImage::Format_RGB888);
  // The file format follows from the name's extension, so callers choose it through the path.
  I.fill(Color);
  ASSERT_TRUE(I.save(QString::fromStdString(Path)));
}

struct FullScreenTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::string Pics;
  TFakeClock Clock;
  std::unique_ptr<TScopedClock> ClockScope;

  void SetUp() override {
    TMainFormFixture::SetUp();
    const QScreen* S = QGuiApplication::primaryScreen();
    // The expected rectangles hold for this screen size only. Skipping here leaves the window and
    // clock pointers null, and TearDown can reset those without harm.
    if (!S || S->size() != QSize(1280, 1024)) GTEST_SKIP() << "needs the 1280 x 1024 offscreen screen (ctest entry)";
    QDir(root.path()).mkdir("pics");
    Pics = root.path().toStdString() + "/pics/";
    // The clock is in place before the window is built and is released after the window is
    // destroyed, so the window never runs on the real one.
    ClockScope = std::make_unique<TScopedClock>(&Clock);
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallToolsMenuCommands(*Main);
    InstallFullScreenCommands(*Main);
    Main->WireCommands();
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    Main.reset();
    ClockScope.reset();
  }
  TNewImgForm* Open(const std::string& Name) {
    EXPECT_TRUE(Main->OpenImage(Pics + Name, true, true));
    return Main->GetActiveImageWindow();
  }
  std::string Active() { return Main->GetActiveFileName(); }
  // Runs Body while the view is shown from its menu item, then Escape.
  void WhileShown(const std::function<void(TPeForm&)>& Body) {
    bool Ran = false;
    // Queued before the trigger, because the trigger returns only when the view has closed.
    QTimer::singleShot(0, [&] {
      TPeForm* F = FullScreenForm();
      // A failed assertion leaves just this lambda, so the flag stays false and the check after
      // the trigger reports that the body never ran.
      ASSERT_TRUE(F && QTest::qWaitFor([&] { return F->isVisible(); }, 3000));
      Ran = true;
      // Escape is sent from a destructor so that the view closes however the scope is left;
      // otherwise the trigger would keep blocking.
      struct TLeave {
        TPeForm* F;
        ~TLeave() { QTest::keyClick(F, Qt::Key_Escape); }
      } Leave{F};
      Body(*F);
    });
    QAction* Item = Main->MenuItem("MenuZoomPe");
    ASSERT_NE(Item, nullptr);
    // Triggering a disabled action does nothing, so this tells a disabled item apart from a view
    // that failed to appear.
    ASSERT_TRUE(Item->isEnabled());
    Item->trigger();
    EXPECT_TRUE(Ran);
    ASSERT_NE(FullScreenForm(), nullptr);
    EXPECT_FALSE(FullScreenForm()->isVisible());
  }
  // One timer step after the injected clock moved by Ms.
  void Tick(TPeForm& F, uint64_t Ms) {
    // The clock moves first, so the handler already sees the new time.
    Clock.Ms += Ms;
    F.TimerTimer();
  }
};

TEST_F(FullScreenTest, ThePictureIsShrunkToFitNeverEnlargedAndCentred) {
  const struct {
    const char* Name;
    int W, H;
    bool Strip;
    TRect Expected;  // in the back buffer
    const char* Text;
  } Cases[] = {
      {"small.png", 640, 480, false, TRect(320, 272, 960, 752), "small.png (640x480, 100%)"},
      {"big.png", 4000, 3000, true, TRect(0, 21, 1280, 981), "big.png (4000x3000, 32%)"},
      // With the strip the height left is 1024 - 22.
      {"tall.png", 1000, 3000, true, TRect(473, 0, 807, 1002), "tall.png (1000x3000, 33%)"},
  };
  // The scale is the smaller of the width and height ratios, capped at 1. For big.png that is 1280
  // / 4000 = 0.32, giving 1280 x 960 and a top of (1002 - 960) / 2 = 21. For tall.png it is 1002 /
  // 3000 = 0.334, giving a width of 334 and a left edge of (1280 - 334) / 2 = 473. The small
  // picture keeps its size, with a left edge of (1280 - 640) / 2 = 320.
  for (const auto& C : Cases) {
    MakeSized(Pics + C.Name, C.W, C.H, Qt::green);
    Open(C.Name);
    WhileShown([&](TPeForm& F) {
      EXPECT_EQ(F.geometry(), QRect(0, 0, 1280, 1024));
      // Triggering toggles the strip, so it is done only when the present state differs from the
      // one the case needs.
      if (F.PopPeInfos->isChecked() != C.Strip) F.PopPeInfos->trigger();
      EXPECT_EQ(F.Zoom().GetImageRect(), C.Expected) << C.Name;
      EXPECT_EQ(F.PnlInfos->isVisible(), C.Strip);
      EXPECT_EQ(F.PnlInfos->text().toStdString(), C.Text);
      TBitmap B;
      B.Assign(F.BackBuffer());
      const TRect R = C.Expected;
      EXPECT_EQ(B.Canvas().GetPixel((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2), RGB(0, 255, 0)) << C.Name;
      // Uncovered parts in the background colour.
      if (R.Left > 0) EXPECT_EQ(B.Canvas().GetPixel(R.Left - 1, R.Top), clBlack) << C.Name;
      if (C.Strip) {
        EXPECT_EQ(F.PnlInfos->geometry(), QRect(0, 1002, 1280, 22));
        // Gives the view time to paint before the screen is captured.
        QTest::qWait(30);
        SaveScreen(&F, "FullScreen_Strip");
      }
    });
    Main->GetActiveImageWindow()->SubWindow()->close();
    QApplication::processEvents();
  }
}

TEST_F(FullScreenTest, LongNamesAreCutInTheStrip) {
  const std::string Long(80, 'n');
  // The cut falls at 70 characters and takes the extension with it; the size and zoom are appended
  // after the cut and stay whole.
  EXPECT_EQ(FullScreenInfoText("/p/" + Long + ".png", 10, 20, 0.5), std::string(70, 'n') + "... (10x20, 50%)");
  EXPECT_EQ(FullScreenInfoText("/p/a & b.png", 10, 20, 1), "a & b.png (10x20, 100%)");
}

TEST_F(FullScreenTest, TheSlideShowNeedsASavedUnmodifiedFile) {
  MakeSized(Pics + "a.png", 64, 48, Qt::red);
  TNewImgForm* W = Open("a.png");
  WhileShown([](TPeForm& F) { EXPECT_TRUE(F.PopPeDiaporama->isEnabled()); });
  // The file is still on disk here; the modified flag alone must disable the show.
  W->KeptModified = true;
  WhileShown([](TPeForm& F) {
    EXPECT_FALSE(F.PopPeDiaporama->isEnabled());
    // Enter does not start a show that cannot run.
    QTest::keyClick(&F, Qt::Key_Return);
    EXPECT_FALSE(F.IsSlideShowRunning());
  });
  TBitmap New(50, 40);
  ASSERT_NE(CurrentNewImageWindowHost(), nullptr);
  // The opposite case: a new picture with an empty file name, which gives the show no folder to
  // walk.
  CurrentNewImageWindowHost()->NewImageWindow(New, 16777216, 1, "");
  QApplication::processEvents();
  WhileShown([](TPeForm& F) { EXPECT_FALSE(F.PopPeDiaporama->isEnabled()); });
}

TEST_F(FullScreenTest, TheShowAdvancesAfterWholeSecondsAndStopsAtTheEndWithoutLoop) {
  for (const char* N : {"a.png", "b.png", "c.png"}) MakeSized(Pics + N, 64, 48, Qt::blue);
  Open("a.png");
  WhileShown([&](TPeForm& F) {
    F.PopPeDelay->actions()[0]->trigger();  // "1 s"
    EXPECT_EQ(F.Delay(), 1);
    EXPECT_TRUE(F.PopPeDelays[0]->isChecked());
    EXPECT_FALSE(F.PopPeDelays[2]->isChecked());
    F.PopPeLoop->trigger();  // off
    EXPECT_FALSE(F.WrapFlag());
    QTest::keyClick(&F, Qt::Key_Space);
    // The view's own state and the program-wide function must agree that the show runs.
    ASSERT_TRUE(F.IsSlideShowRunning());
    ASSERT_TRUE(IsSlideShowRunning());
    // Timer steps every 337 ms of the injected clock from the start.
    uint64_t Elapsed = 0;
    while (Active() == Pics + "a.png" && Elapsed < 5000) Tick(F, 337), Elapsed += 337;
    // Three steps make 1011 ms and four make 1348, so only a change on the third step fits both
    // bounds.
    EXPECT_GE(Elapsed, 1000u);
    EXPECT_LE(Elapsed, 1340u);
    EXPECT_EQ(Active(), Pics + "b.png");
    // Twenty steps are 6740 ms, enough to reach the last picture and then let several more delays
    // pass without wrapping.
    for (int I = 0; I < 20; ++I) Tick(F, 337);
    EXPECT_EQ(Active(), Pics + "c.png");  // and there it stays
    // "Boucler" wraps to the first picture.
    F.PopPeLoop->trigger();
    EXPECT_TRUE(F.WrapFlag());
    // The loop stops at the first change, so the picture compared is the one that directly follows
    // the last.
    for (int I = 0; I < 10 && Active() == Pics + "c.png"; ++I) Tick(F, 337);
    EXPECT_EQ(Active(), Pics + "a.png");
  });
  // Hiding ends the show and clears the wrap flag.
  EXPECT_FALSE(FullScreenForm()->PopPeDiaporama->isChecked());
  EXPECT_FALSE(FullScreenForm()->WrapFlag());
  EXPECT_FALSE(IsSlideShowRunning());
}

TEST_F(FullScreenTest, APictureThatFailsToOpenStopsTheShow) {
  MakeSized(Pics + "a.png", 64, 48, Qt::blue);
  {
    QFile Bad(QString::fromStdString(Pics + "b.png"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    // The file begins with a valid PNG signature but holds no image data, so it looks like a PNG
    // and still cannot be decoded.
    Bad.write("\x89PNG\r\n\x1a\nnot a picture");
  }
  Open("a.png");
  WhileShown([&](TPeForm& F) {
    QTest::keyClick(&F, Qt::Key_Space);
    ASSERT_TRUE(F.IsSlideShowRunning());
    // The scripted answer must exist before the tick, since the error box opens, and blocks,
    // inside it.
    TBoxAnswers Boxes("O");
    Boxes.Screen = "FullScreen_OpenError";
    Tick(F, 3400);
    EXPECT_FALSE(Boxes.Texts.empty());
    EXPECT_FALSE(F.IsSlideShowRunning());
    EXPECT_EQ(Active(), Pics + "a.png");
  });
}

TEST_F(FullScreenTest, AMessageBoxRestartsTheDelayAndKeepsThePointer) {
  for (const char* N : {"a.png", "b.png"}) MakeSized(Pics + N, 64, 48, Qt::blue);
  Open("a.png");
  WhileShown([&](TPeForm& F) {
    QTest::keyClick(&F, Qt::Key_Space);
    // 2500 ms is past the two seconds that hide the pointer but short of the three-second delay,
    // so the first picture is still showing.
    Tick(F, 2500);
    ASSERT_FALSE(F.PointerShown());
    bool ShownDuringBox = false;
    std::string FileDuringBox;
    // Runs inside the message box's event loop. The tick jumps far past the delay, yet the picture
    // must stay and the pointer must come back. Clicking the button is what lets ShowMessageBox
    // return.
    QTimer::singleShot(0, [&] {
      Tick(F, 10000);
      ShownDuringBox = F.PointerShown();
      FileDuringBox = Active();
      if (TMsgDlgForm* Box = CurrentMessageBox()) Box->BtnOk->click();
    });
    ShowMessageBox("x", mtInformation, mbOK);
    EXPECT_TRUE(ShownDuringBox);
    EXPECT_EQ(FileDuringBox, Pics + "a.png");
    // The 3 s count from the box.
    Tick(F, 2999);
    // By now 15499 ms have passed since the show started, so staying here proves that the delay
    // was restarted by the tick during the box.
    EXPECT_EQ(Active(), Pics + "a.png");
    Tick(F, 1);
    EXPECT_EQ(Active(), Pics + "b.png");
  });
}

TEST_F(FullScreenTest, TheKeysWalkTheFolderAndEscapeCloses) {
  for (const char* N : {"a.png", "b.png", "c.png"}) MakeSized(Pics + N, 64, 48, Qt::blue);
  Open("b.png");
  WhileShown([&](TPeForm& F) {
    const struct {
      Qt::Key Key;
      const char* Expected;
    } Keys[] = {{Qt::Key_PageDown, "c.png"}, {Qt::Key_Home, "a.png"}, {Qt::Key_End, "c.png"},
                {Qt::Key_PageUp, "b.png"}};
    // The keys form one walk, each starting where the last ended: b to c, to a, to c, and back to
    // b.
    for (const auto& K : Keys) {
      QTest::keyClick(&F, K.Key);
      EXPECT_EQ(Active(), Pics + K.Expected) << K.Key;
    }
    // The wheel: down the next picture, up the previous one.
    QWheelEvent Down(QPointF(5, 5), F.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&F, &Down);
    EXPECT_EQ(Active(), Pics + "c.png");
    // Each key must flip the state it finds, so the two presses together bring the show back to
    // where it was.
    for (Qt::Key K : {Qt::Key_Return, Qt::Key_Space}) {
      const bool Before = F.PopPeDiaporama->isChecked();
      QTest::keyClick(&F, K);
      EXPECT_NE(F.PopPeDiaporama->isChecked(), Before) << K;
    }
  });
  // Escape, sent when the body ended, closes the view with result 1, both in its own field and in
  // the dialog's.
  EXPECT_EQ(FullScreenForm()->ModalResult(), 1);
  EXPECT_EQ(FullScreenForm()->result(), 1);
}

TEST_F(FullScreenTest, TheIdlePointerHidesTwoSecondsAfterItWasShown) {
  MakeSized(Pics + "a.png", 64, 48, Qt::blue);
  Open("a.png");
  WhileShown([&](TPeForm& F) {
    // The limit is exact: the pointer is still visible at 1999 ms and hidden at 2000.
    Tick(F, 1999);
    EXPECT_TRUE(F.PointerShown());
    Tick(F, 1);
    EXPECT_FALSE(F.PointerShown());
    EXPECT_EQ(F.cursor().shape(), Qt::BlankCursor);
    QTest::mousePress(&F, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseRelease(&F, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(F.PointerShown());
    EXPECT_NE(F.cursor().shape(), Qt::BlankCursor);
    // A pop-up menu keeps it: the timer does nothing while one is open.
    QEvent Begin(PopupLoopBeginEvent);
    // The begin and end events are sent by hand in place of opening a real menu, which would block
    // the test before it could tick.
    QApplication::sendEvent(&F, &Begin);
    Tick(F, 5000);
    EXPECT_TRUE(F.PointerShown());
    QEvent End(PopupLoopEndEvent);
    QApplication::sendEvent(&F, &End);
    // The two seconds start afresh when the menu loop ends; the 5000 ms spent inside it do not
    // count.
    Tick(F, 1999);
    EXPECT_TRUE(F.PointerShown());
    Tick(F, 1);
    EXPECT_FALSE(F.PointerShown());
  });
}

TEST_F(FullScreenTest, TheChosenBackgroundFillsTheScreenAndTheTransparentAreasUntilHidden) {
  MakeSized(Pics + "a.png", 64, 48, Qt::blue);
  Open("a.png");
  struct TPicker : TColorDialogHost {
    int Calls = 0;
    bool ExecuteColorDialog(TColor& Color) override {
      ++Calls;
      Color = RGB(200, 10, 20);
      return true;
    }
  } Picker;
  // Replaces the colour dialog with one that accepts a fixed colour at once, for as long as this
  // scope lives.
  TScopedColorDialogHost Scope(&Picker);
  WhileShown([&](TPeForm& F) {
    F.PopPeFond->trigger();
    EXPECT_EQ(Picker.Calls, 1);
    EXPECT_EQ(F.BackgroundColor(), RGB(200, 10, 20));
    TBitmap B;
    B.Assign(F.BackBuffer());
    // The 64 x 48 picture is centred from (608, 488), so the corner pixel can show nothing but the
    // background.
    EXPECT_EQ(B.Canvas().GetPixel(0, 0), RGB(200, 10, 20));
    EXPECT_EQ(F.PnlInfos->palette().color(QPalette::Window), QColor(200, 10, 20));
    EXPECT_EQ(Main->GetActiveImage()->FlattenBackground, RGB(200, 10, 20));
  });
  // The colour was lent to the picture only while the view was shown; hiding puts white back.
  EXPECT_EQ(Main->GetActiveImage()->FlattenBackground, clWhite);
}

}  // namespace
