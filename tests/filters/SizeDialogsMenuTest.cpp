// The new image dialog from the real main window's File menu, and the unit
// dialogs made again when the preferences change the measurement unit.
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QTest>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "document/ui/NewImgForm.h"
#include "filters/commands/FilterCommands.h"
#include "filters/size/SizeDialogs.h"
#include "shell/MainForm.h"
#include "shell/PreferencesTargets.h"
#include "widgets/SpinEdits.h"

namespace {

// Runs the size dialogs inside a real main window, reached through its menu item, its toolbar
// button or the functions that open them. SetUp builds the window first, then installs the filter
// commands and wires them to the menu, so the tests can trigger the actions as a user would.
// TearDown frees the unit dialogs before the window, because they hang in the window's object
// tree. Both tests end their work through the dialog's Ok button or close, and then look at the
// active image window or at the newly built dialogs.
struct SizeDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallFilterCommands();
    Main->WireCommands();
  }
  void TearDown() override {
    FreeImageUnitDialogs();
    Main.reset();
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  QAction* Button(const char* Name) const { return Main->findChild<QAction*>(Name); }
};

}  // namespace

TEST_F(SizeDialogsMenuTest, NewRunsWithoutAnImageAndOpensAnUntitledWindow) {
  ASSERT_FALSE(Main->HasActiveImage());
  ASSERT_TRUE(TMainForm::HasCommand(Item("MenuFichierNouveau")));
  EXPECT_TRUE(Item("MenuFichierNouveau")->isEnabled());
  ASSERT_NE(Button("BtnNew"), nullptr);
  EXPECT_TRUE(Button("BtnNew")->isEnabled());
  std::vector<std::string> Names;
  for (int i = 1; i <= 2; ++i) {
    (i == 1 ? Item("MenuFichierNouveau") : Button("BtnNew"))->trigger();
    // The dialog is looked up among the main window's children, as triggering an action returns
    // nothing.
    auto* D = Main->findChild<TNewForm*>();
    ASSERT_NE(D, nullptr);
    ASSERT_TRUE(D->isVisible());
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    TNewImgForm* W = Main->GetActiveImageWindow();
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->Image().Layers.GetItem(0).Image.Width(), 800);
    EXPECT_EQ(W->Image().Layers.GetItem(0).Image.Height(), 600);
    Names.push_back(W->FileName);
  }
  // The untitled counter is the process's: the second follows the first.
  ASSERT_EQ(Names[0].rfind("Sans titre ", 0), 0u) << Names[0];
  // The prefix "Sans titre " is 11 characters long, so substr(11) leaves the number alone. The
  // first number is read and not assumed, because earlier tests in the process may have moved the
  // counter.
  EXPECT_EQ(Names[1], "Sans titre " + std::to_string(std::stoi(Names[0].substr(11)) + 1));
}

TEST_F(SizeDialogsMenuTest, AChangeOfUnitMakesTheDialogsAgainInIt) {
  // A QPointer turns null when its object is deleted, which lets the test see that freeing the
  // dialogs destroyed this one.
  QPointer<TNewForm> D = OpenNewImageDialog();
  ASSERT_TRUE(D);
  EXPECT_EQ(D->CmbUnit->ItemIndex(), 0);
  D->close();
  Main->MainSettings().ImageUnit = 2;
  CurrentPreferencesTargets()->FreeImageUnitDialogs();
  EXPECT_FALSE(D);
  D = OpenNewImageDialog();
  // The unit is taken over when a dialog is built, so the preference shows only in the new one.
  EXPECT_EQ(D->CmbUnit->ItemIndex(), 2);
  EXPECT_EQ(D->EdiL->Format(), "0.00");
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_TRUE(Main->HasActiveImage());
  // The image dialogs' lists have "%" second: inches are the fourth entry.
  TRedimForm* R = OpenImageSizeDialog();
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->CmbUnit->ItemIndex(), 3);
  EXPECT_EQ(R->CBResample->isEnabled(), true);
  R->close();
  TRecadrerForm* C = OpenCanvasSizeDialog();
  ASSERT_NE(C, nullptr);
  EXPECT_EQ(C->CmbUnit->ItemIndex(), 3);
  C->close();
}
