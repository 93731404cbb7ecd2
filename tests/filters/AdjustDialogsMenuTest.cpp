// The adjustment dialogs opened from the real main window's Adjust and Filter
// menus: registry rows on the dialog road, the undo item each opens, and the
// main window's colour dialog behind their colour edits.
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QTest>
#include <QTimer>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "FilterFixtures.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/AdjustDialogs.h"
#include "filters/dialogs/ColorDialogs.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/ColorEdit.h"
#include "widgets/ColorPicker.h"

using namespace filter_test;

namespace {

// The tests run adjustment commands through the menu and tool bar actions of a real TMainForm,
// while a fake filter window stands in for the image and counts undo items. This window names the
// form as its main window, so dialogs opened by a command become children of the form, where Open
// looks for them. The fixture builds the form, installs and wires the commands, then makes the
// window. Dialogs are kept between openings, so a test closes one before it opens the next.
struct TMainFilterWindow : TFilterWindow {
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : TFilterWindow(300, 200), Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct AdjustDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    // Comes before WireCommands so that the filter commands exist when the menu is wired to them.
    InstallFilterCommands();
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    // The last command is shared state outside the fixture, and an earlier test may have left one.
    ForgetLastCommand();
  }
  void TearDown() override {
    // W holds a plain pointer to the form, so it goes first.
    W.reset();
    Main.reset();
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  // Triggers the item and returns the first visible dialog of the form, or null if the item is
  // missing or nothing opened. Another dialog left open could be returned instead, so close it
  // beforehand.
  TMainDialogForm* Open(const std::string& Name) {
    QAction* A = Item(Name);
    // Does not end the test: a disabled item is reported here, then trigger does nothing.
    EXPECT_TRUE(A && A->isEnabled()) << Name;
    if (!A) return nullptr;
    A->trigger();
    for (TMainDialogForm* D : Main->findChildren<TMainDialogForm*>())
      if (D->isVisible()) return D;
    return nullptr;
  }
};

// Answers the next modal colour dialog: its name, then OK on Colour or Cancel.
struct TColorDialogAnswer {
  QString Name;
  // Make it before the click that opens the dialog: the click blocks in the modal loop, and the
  // zero timer fires inside that loop. The object must outlive the click, as the timer writes to
  // its Name. If no colour dialog is up, Name stays empty and the caller's comparison fails.
  explicit TColorDialogAnswer(bool Accept, QColor Colour = {}) {
    QTimer::singleShot(0, [this, Accept, Colour] {
      auto* D = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (!D) return;
      Name = D->objectName();
      if (Accept) {
        D->setCurrentColor(Colour);
        D->accept();
      } else {
        D->reject();
      }
    });
  }
};

}  // namespace

TEST_F(AdjustDialogsMenuTest, EveryItemOpensItsDialogOnItsRegistryRow) {
  ASSERT_EQ(AdjustFilters().size(), 11u);
  for (const TDialogFilter* F : AdjustFilters()) {
    SCOPED_TRACE(F->ItemName);
    const TCommand* Row = FindCommand(F->ItemName);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    EXPECT_EQ(Row->Params, F->Params);
    ASSERT_TRUE(TMainForm::HasCommand(Item(F->ItemName)));
    // The hue variation opens its undo item at OK only.
    const bool OpensItem = F != &HueVariationFilter;
    // Counted afresh for each dialog, so the checks compare differences, not totals.
    const int Before = W->Items();
    TMainDialogForm* D = Open(F->ItemName);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->objectName(), F->FormName);
    SaveScreen(D, QString("AdjustMenu_") + F->FormName);
    ASSERT_EQ(W->Items(), Before + (OpensItem ? 1 : 0));
    if (OpensItem) EXPECT_EQ(W->Current()->Name, StdStr(D->windowTitle()));
    // Escape must both hide the dialog and take its undo item away again.
    QTest::keyClick(D, Qt::Key_Escape);
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(W->Items(), Before);
    // The second opening returns the same object, so dialogs are reused and must cope with being
    // shown again.
    EXPECT_EQ(Open(F->ItemName), D);  // made once
    // Without this the next pass of Open could find this dialog instead of its own.
    D->close();
  }
  EXPECT_EQ(StdStr(Item("MenuFiltreFiltre")->text()), "Filtre coloré...");
}

TEST_F(AdjustDialogsMenuTest, TheButtonsRunTheirItemsAndTheGuardHoldsThem) {
  QAction* Rgb = Main->findChild<QAction*>("BtnRGB");
  ASSERT_NE(Rgb, nullptr);
  // Its state follows a real image window, which this sitting has not.
  Rgb->setEnabled(true);
  Rgb->trigger();
  auto* Balance = Main->findChild<TRVBForm*>();
  ASSERT_NE(Balance, nullptr);
  EXPECT_TRUE(Balance->isVisible());
  EXPECT_EQ(W->Items(), 1);
  Balance->close();
  // Refused while a tool holds the image: no dialog, no item.
  W->Allowed = false;
  Item("MenuReglageVariante")->trigger();
  // This dialog has not been opened before in this test, so its absence proves the refusal.
  // Balance already exists, so there only its visibility can tell.
  EXPECT_EQ(Main->findChild<TVarianteForm*>(), nullptr);
  Item("MenuReglageRVB")->trigger();
  EXPECT_FALSE(Balance->isVisible());
  // Also shows that closing Balance above removed the item it had opened.
  EXPECT_EQ(W->Items(), 0);
}

TEST_F(AdjustDialogsMenuTest, ASwatchOpensTheMainWindowsColourDialog) {
  EXPECT_NE(CurrentColorDialogHost(), nullptr);
  TMainDialogForm* D = Open("MenuReglageBichromie");
  ASSERT_NE(D, nullptr);
  auto* Edit = D->findChild<TColorEdit*>("ColorEdit1");
  ASSERT_NE(Edit, nullptr);
  ASSERT_EQ(Edit->Color(), clBlack);
  {
    TColorDialogAnswer Answer(true, QColor(10, 20, 30));
    // Returns once the timer has answered the dialog, so the name and the colour can be checked
    // right after it.
    QTest::mouseClick(Edit->Picker(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Answer.Name, "GlobalColorDialog");
  }
  EXPECT_EQ(Edit->Color(), RGB(10, 20, 30));
  {
    TColorDialogAnswer Answer(false);
    QTest::mouseClick(Edit->Picker(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Answer.Name, "GlobalColorDialog");
  }
  // Cancel keeps the colour chosen in the first round, not the black that the edit started with.
  EXPECT_EQ(Edit->Color(), RGB(10, 20, 30));
  D->close();
}
