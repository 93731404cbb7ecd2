// "Spirale..." and "Trapèze / Perspective..." opened from the real main
// window's Filter menu through their registry rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/TransformDialogs.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

struct TMainFilterWindow : TFilterWindow {
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct TransformDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    // The rows are registered before WireCommands ties commands to menu items, so the two filter
    // items have something to run.
    InstallFilterCommands();
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    ForgetLastCommand();
  }
  void TearDown() override {
    // W keeps a plain pointer to Main, so it goes first.
    W.reset();
    Main.reset();
  }
};

}  // namespace

TEST_F(TransformDialogsMenuTest, EachItemShowsItsDialogWithoutAnUndoItem) {
  struct {
    const char* Item;
    const char* Form;
    const TFilterParams* Params;
  } Cases[] = {{"MenuFiltreSpirale", "TwirlForm", &TwirlParams()},
               {"MenuFiltreTapeze", "TrapezForm", &TrapezeParams()}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    const TCommand* Row = FindCommand(C.Item);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    ASSERT_NE(Row->Params, nullptr);
    // Compares addresses: the row has to return the very record that the accessor returns, not an
    // equal one.
    EXPECT_EQ(&Row->Params(), C.Params);
    QAction* A = Main->MenuItem(C.Item);
    ASSERT_TRUE(A && TMainForm::HasCommand(A));
    ASSERT_TRUE(A->isEnabled());
    A->trigger();
    TThumbnailPreviewForm* Shown = nullptr;
    // A dialog from the previous round can still be a child of Main after its cancel, so the
    // visible one is picked, not the first found.
    for (TThumbnailPreviewForm* D : Main->findChildren<TThumbnailPreviewForm*>())
      if (D->isVisible()) Shown = D;
    ASSERT_NE(Shown, nullptr);
    EXPECT_EQ(Shown->objectName(), C.Form);
    EXPECT_EQ(W->Items(), 0);
    QTest::mouseClick(Shown->BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(Shown->isVisible());
    EXPECT_EQ(W->Items(), 0);
  }
}
