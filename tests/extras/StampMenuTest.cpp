// "Copyright..." and "Sorbelin..." from the real main window: their items
// run their rows, and the stamp takes the active window's file name.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <memory>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/stamp/CopyrightForm.h"
#include "extras/stamp/StampCommands.h"
#include "extras/stamp/TubeForm.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/MainForm.h"

namespace {

// Stamp dialogs are opened from the main window's menu over a 320 x 120 gradient, then accepted or
// cancelled with mouse clicks. SetUp installs the stamp commands before WireCommands, opens the
// image window and only then names the active file, since that name belongs to the window just
// made. Forgetting the last command comes at the end, so a test starts without one. Each test
// triggers its item, finds the dialog through Shown and checks the image, the last filter or the
// undo list.
struct StampMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallQtTextRenderer();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallStampCommands();
    Main->WireCommands();
    Main->resize(700, 500);
    WaitFirstPaint(*Main);
    CurrentNewImageWindowHost()->NewImageWindow(layered_test::Gradient(320, 120, 2), 1 << 24, 0, "");
    QApplication::processEvents();
    ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
    Main->SetActiveFileName("/photos/Vacances d'été.png");
    ForgetLastCommand();
  }
  void TearDown() override { Main.reset(); }
  // The kept dialog may have been made before this main window.
  template <class TForm>
  TForm* Shown() {
    // All widgets of the application are searched, not the main window's children, and hidden
    // dialogs are passed over.
    for (QWidget* W : QApplication::allWidgets())
      if (auto* D = qobject_cast<TForm*>(W); D && D->isVisible()) return D;
    return nullptr;
  }
};

}  // namespace

TEST_F(StampMenuTest, CopyrightItemStampsWithTheActiveFilesName) {
  QAction* A = Main->MenuItem("MenuImageCopyright");
  ASSERT_NE(A, nullptr);
  ASSERT_TRUE(TMainForm::HasCommand(A));
  A->trigger();
  // trigger() has returned with the dialog still open, so no timer is needed to reach it.
  auto* D = Shown<TCopyrightForm>();
  ASSERT_NE(D, nullptr);
  D->EdiCopyright->SetText("© <#ne> <#W> x <#H>");
  // The folder is dropped from the name: "/photos/Vacances d'été.png" gives "Vacances d'été.png",
  // and 320 and 120 replace <#W> and <#H>.
  EXPECT_EQ(D->ExpandCopyrightMacros(320, 120, Main->GetActiveFileName()), "© Vacances d'été.png 320 x 120");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  TMyImageLayered* Image = Main->GetActiveImage();
  ASSERT_NE(Image, nullptr);
  EXPECT_GT(Image->Picture.Height(), 120);
  EXPECT_EQ(LastFilter().Name, "Copyright");
  QApplication::processEvents();
  SaveScreen(Main.get(), "CopyrightStamp_MainWindow");
}

TEST_F(StampMenuTest, SorbelinItemOpensItsDialogAndCancelLeavesNoUndoItem) {
  QAction* A = Main->MenuItem("MenuSorbelin");
  ASSERT_NE(A, nullptr);
  ASSERT_TRUE(TMainForm::HasCommand(A));
  A->trigger();
  auto* D = Shown<TTubeForm>();
  ASSERT_NE(D, nullptr);
  EXPECT_FALSE(D->BOk->isEnabled());
  // Read while the dialog is open: the undo item already exists at this point, and cancelling has
  // to take it away again, from 1 to 0.
  EXPECT_EQ(Main->GetUndoList()->GetCount(), 1);
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(Main->GetUndoList()->GetCount(), 0);
}
