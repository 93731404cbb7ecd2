// The cell, tile, ripple and radial mask dialogs opened from the real main
// window's Filter menu; the frames' items run the frame commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/CellDialogs.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

// Hands the real form out as the main window of a 300 by 200 test window. Open can then find the
// dialogs among the form's children.
struct TMainFilterWindow : TFilterWindow {
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : TFilterWindow(300, 200), Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct CellDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallFilterCommands();
    // The filter commands are installed before the form wires its menu, and the tests expect each
    // item to have its command afterwards.
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    ForgetLastCommand();
  }
  void TearDown() override {
    // The window refers to the form by raw pointer, so it has to go before the form does.
    W.reset();
    Main.reset();
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  // Triggers the item and returns the first visible dialog, or null when the item or a shown
  // dialog is absent. Close one dialog before opening the next, or the old one may be returned.
  TFilterNForm* Open(const std::string& Name) {
    QAction* A = Item(Name);
    EXPECT_TRUE(A && A->isEnabled()) << Name;
    if (!A) return nullptr;
    A->trigger();
    for (TFilterNForm* D : Main->findChildren<TFilterNForm*>())
      if (D->isVisible()) return D;
    return nullptr;
  }
};

}  // namespace

TEST_F(CellDialogsMenuTest, EveryItemOpensItsDialogOverAnUndoItemNamedAfterIt) {
  // Seven of the eleven cell filters have their rows here; the four frames are rows of the frame
  // commands.
  ASSERT_EQ(CellDialogCommands().size(), 7u);
  for (const TFilterDialogCommand& C : CellDialogCommands()) {
    SCOPED_TRACE(C.Filter->ItemName);
    ASSERT_TRUE(TMainForm::HasCommand(Item(C.Filter->ItemName)));
    const int Before = W->Items();
    TFilterNForm* D = Open(C.Filter->ItemName);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->objectName(), C.Filter->FormName);
    EXPECT_EQ(StdStr(D->windowTitle()), TFilterNForm::GetMenuCaption(C.Filter->MenuCaption));
    ASSERT_EQ(W->Items(), Before + 1);
    EXPECT_EQ(W->Current()->Name, StdStr(D->windowTitle()));
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(W->Items(), Before);
    // The same object comes back on the second opening: cancelling hides the dialog and does not
    // destroy it.
    EXPECT_EQ(Open(C.Filter->ItemName), D);
    D->close();
  }
}

TEST_F(CellDialogsMenuTest, EveryItemIsARegistryRowOnTheDialogRoad) {
  for (const TFilterDialogCommand& C : CellDialogCommands()) {
    SCOPED_TRACE(C.Filter->ItemName);
    const TCommand* Row = FindCommand(C.Filter->ItemName);
    ASSERT_NE(Row, nullptr);
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    EXPECT_EQ(Row->Params, C.Filter->Params);
    EXPECT_EQ(Row->UndoKind, CellDialogUndoKind(*C.Filter));
  }
  // The grid's declared kind covers the mask as well as the image, because its lines can be
  // painted into both.
  EXPECT_EQ(FindCommand("MenuFiltreQuadrillage")->UndoKind, ukImageMaskPaint);
  // The frames' items are rows of the frame commands, on the same road.
  for (const TDialogFilter* F : {&FrameFilter, &SlideFilter, &Button3DFilter, &Frame3DFilter}) {
    const TCommand* Row = FindCommand(F->ItemName);
    ASSERT_NE(Row, nullptr) << F->ItemName;
    EXPECT_EQ(Row->Road, TCommandRoad::Dialog);
    EXPECT_EQ(Row->Params, F->Params);
    EXPECT_EQ(Row->UndoKind, CellDialogUndoKind(*F));
  }
}

TEST_F(CellDialogsMenuTest, TheGridTakesTheMaskAlongUnderAlphaDraw) {
  W->Layer().Mask = TBitmap(300, 200);
  W->AlphaDraw = true;
  TFilterNForm* D = Open("MenuFiltreQuadrillage");
  ASSERT_NE(D, nullptr);
  // With a mask and alpha-draw on, the undo item must hold more than the image, since the grid
  // will change the mask too.
  EXPECT_NE(W->Current()->GetParam(uvKind), ukImage);
  D->close();
  TFilterNForm* Tiles = Open("MenuFiltreCarreaux");
  ASSERT_NE(Tiles, nullptr);
  // Alpha-draw is still on, yet the tiles change only the picture and their item stays an image
  // one.
  EXPECT_EQ(W->Current()->GetParam(uvKind), ukImage);
  Tiles->close();
}

TEST_F(CellDialogsMenuTest, FrameItemsRunTheFrameCommands) {
  for (const char* Name : {"MenuEncadrementEncadrer", "MenuEncadrementDiapositive", "MenuEncadrementBouton3D",
                           "MenuEncadrementRelief"}) {
    // Only the wiring is checked here; nothing is triggered and no dialog opens.
    QAction* A = Item(Name);
    ASSERT_NE(A, nullptr) << Name;
    EXPECT_TRUE(TMainForm::HasCommand(A)) << Name;
  }
}
