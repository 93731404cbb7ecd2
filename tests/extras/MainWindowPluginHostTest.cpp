// The plug-in host functions over the real main window: a run stays on the
// image window it started on while the plug-in activates another.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "document/EditContext.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/plugins/MainWindowPluginHost.h"
#include "shell/MainForm.h"

namespace {

// Calls the host functions a plug-in would get and checks which image window each one acts on. Two
// windows are opened and the run is started on the second; the first is then activated, and file
// name calls must still reach the second. The context and the run live in an inner block, because
// the end of the run is part of the test. EnumCount is global since the enumeration callback has
// no parameter for the caller's data.
int32_t EnumCount;
// Returning 1 lets the enumeration go on: the test sees both windows counted.
int32_t CountImages(const char*, int32_t, int32_t, int32_t, int32_t) {
  ++EnumCount;
  return 1;
}

struct MainWindowPluginHostTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallMainWindowPluginServices(*Main);
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  void TearDown() override { Main.reset(); }
  // The name goes to the active window, which is the new one once the events are processed.
  TNewImgForm& Open(int Seed, const std::string& Name) {
    CurrentNewImageWindowHost()->NewImageWindow(layered_test::Gradient(60, 40, Seed), 1 << 24, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    Main->SetActiveFileName(Name);
    return *W;
  }
};

}  // namespace

TEST_F(MainWindowPluginHostTest, TheRunKeepsToTheWindowItStartedOn) {
  TNewImgForm& A = Open(1, "/pics/a.png");
  TNewImgForm& B = Open(2, "/pics/b.png");
  ASSERT_EQ(Main->GetActiveImageWindow(), &B);
  {
    // Taken while B is active, which ties the run to B. Run is declared after Ctx and so ends
    // before the context it points to is freed.
    const std::unique_ptr<TEditContext> Ctx = PluginRunContext(*Main);
    ASSERT_NE(Ctx, nullptr);
    TPluginRun Run(Ctx.get());
    THostInterface R{};
    FillHostInterface(&R, 4);
    EXPECT_EQ(R.MainWindow, uint64_t(Main->effectiveWinId()));
    EXPECT_EQ(R.ImageBounds.Right, 60);
    A.ActivateChild();  // the plug-in activates another window
    QApplication::processEvents();
    ASSERT_EQ(Main->GetActiveImageWindow(), &A);
    char Name[64];
    EXPECT_EQ(std::string(R.HostGetFileName(Name, 64)), "/pics/b.png");
    EXPECT_EQ(R.HostSetFileName("/pics/renamed.png"), -1);
    EXPECT_EQ(B.FileName, "/pics/renamed.png");
    EXPECT_EQ(A.FileName, "/pics/a.png");
    EnumCount = 0;
    EXPECT_EQ(R.HostEnumImages(CountImages), -1);
    EXPECT_EQ(EnumCount, 2);
    THostBitmap Bmp{};
    // The caller sets the size before HostCreateBitmap; 60 by 40 matches the pictures made by
    // Open.
    Bmp.Width = 60;
    Bmp.Height = 40;
    ASSERT_EQ(R.HostCreateBitmap(&Bmp), 1);
    EXPECT_EQ(R.HostGetImageByName(Bmp.Bitmap, "/pics/a.png"), -1);
    EXPECT_EQ(R.HostGetBitmapRow(&Bmp, 0)[0], A.Image().Picture.ScanLine(0)[0]);
    // A new image bound to a file, and one untitled.
    const size_t Before = ImageWindows().size();
    EXPECT_EQ(R.HostNewImage(Bmp.Bitmap, "/pics/new.png", 1, 16, 0x0000FF), -1);
    ASSERT_EQ(ImageWindows().size(), Before + 1);
    TNewImgForm* Made = Main->GetActiveImageWindow();
    EXPECT_EQ(Made->FileName, "/pics/new.png");
    EXPECT_FALSE(Made->IsImageModified());
    EXPECT_EQ(Made->Image().ColorCount, 16);
    // A colour count of 1000 ends up as 16777216, or 1 << 24, whereas the 16 above was kept.
    // Without a bitmap the call gives 0 and not -1.
    EXPECT_EQ(R.HostNewImage(Bmp.Bitmap, "", 0, 1000, clNone), -1);
    EXPECT_EQ(Main->GetActiveImageWindow()->Image().ColorCount, 16777216);
    EXPECT_EQ(R.HostNewImage(nullptr, "", 0, 0, 0), 0);
    EXPECT_EQ(std::string(R.HostGetFileName(Name, 64)), "/pics/renamed.png");  // still the run's document
    EXPECT_EQ(R.HostSetWindowState(3), 3);
    EXPECT_FALSE(Main->isVisible());
  }
  // State 3 hid the main window; the end of the run at the closing brace brings it back.
  EXPECT_TRUE(Main->isVisible());
}
