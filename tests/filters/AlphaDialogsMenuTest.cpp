// The Layer menu's transparency items, the hidden edge and gradient ones
// included, open their dialogs from the real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/AlphaDialogs.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

// Stands in for the document window at 300 by 200 pixels and names the real form as its main
// window. The test then finds the dialogs a menu item opens among that form's children.
struct TMainFilterWindow : TFilterWindow {
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : TFilterWindow(300, 200), Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct AlphaDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallFilterCommands();
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    // The mask has the picture's size. Without one the opacity item is unavailable, so triggering
    // it would show no dialog.
    W->Layer().Mask = TBitmap(300, 200);
    ForgetLastCommand();
  }
  void TearDown() override {
    // W goes first because it holds a raw pointer to the form that Main owns.
    W.reset();
    Main.reset();
  }
};

}  // namespace

TEST_F(AlphaDialogsMenuTest, EveryItemOpensItsDialogOverAMaskItem) {
  const struct {
    const char* Item;
    const char* Section;
    // It can differ from the dialog's title: the gradient's item is named "Direction" while its
    // window says "Dégradé transparent".
    const char* UndoName;  // the item's own caption
  } Cases[] = {
      {"MenuCalqueCouleurTrans", "AlphaColorForm", "Couleur de transparence"},
      {"MenuCalqueOpacite", "AlphaOpacity", "Opacité"},
      {"MenuCalqueDegrade1", "AlphaGradientForm", "Direction"},
      {"MenuCalqueBordProgressif", "AlphaProgContour", "Contour progressif"},
      {"MenuCalqueBordDispersion", "AlphaDispContour", "Dispersion"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    QAction* A = Main->MenuItem(C.Item);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(TMainForm::HasCommand(A));
    A->trigger();
    TFilterNForm* Shown = nullptr;
    // Hidden dialogs are children of the form too, so only a visible one counts as opened.
    for (TFilterNForm* D : Main->findChildren<TFilterNForm*>())
      if (D->isVisible()) Shown = D;
    ASSERT_NE(Shown, nullptr);
    EXPECT_EQ(Shown->objectName(), C.Section);
    ASSERT_EQ(W->Items(), 1);
    EXPECT_EQ(W->Current()->GetParam(uvKind), ukMask);
    EXPECT_EQ(W->Current()->Name, C.UndoName);
    QTest::mouseClick(Shown->BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(Shown->isVisible());
    // Cancel takes back the undo item the trigger added, so the next case again counts from 0 to
    // 1.
    EXPECT_EQ(W->Items(), 0);
  }
}
