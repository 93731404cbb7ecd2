// "Niveau de gris" through the command registry: on a context over a
// document that no window shows, and clicked in the main window's menu; both
// give the raster routine's bytes, and undo and redo give the document back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/ActiveDocumentHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "filters/commands/FilterCommands.h"
#include "raster/kernels/Filtres24.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

constexpr int Width = 300, Height = 200;

// What the raster routine alone makes of the picture.
std::string GreyBytes(const TBitmap& Picture, int Times = 1) {
  TBitmap Want(Picture);
  for (int i = 0; i < Times; ++i) Grayscale24(Want, TRect(0, 0, Width, Height));
  return BitmapBytes(Want);
}

struct FilterRegistryTest : TMainFormFixture {};

}  // namespace

TEST(FilterRegistry, GreyOnADocumentNoWindowShows) {
  ASSERT_EQ(CurrentActiveDocumentHost(), nullptr);
  ASSERT_EQ(CurrentCommandHost(), nullptr);
  InstallFilterCommands();
  TMyImageLayered Doc;
  TLayerNavigator Navigator(Doc);
  TUndoList History(24);
  Navigator.NewFromBitmap(Gradient(Width, Height, 5), nullptr, "#0");
  Doc.ColorCount = 16777216;
  TEditContext Ctx(Navigator, History);
  const TDocumentDump Before = DumpDocument(Doc);
  const std::string Want = GreyBytes(Doc.Layers.GetItem(0).Image);
  const std::string Twice = GreyBytes(Doc.Layers.GetItem(0).Image, 2);

  const TCommand* Grey = FindCommand("MenuFiltreGris");
  ASSERT_NE(Grey, nullptr);
  ASSERT_TRUE(RunCommand(Ctx, *Grey));
  EXPECT_TRUE(BitmapBytes(Doc.Layers.GetItem(0).Image) == Want);
  ASSERT_EQ(History.GetCount(), 1);
  EXPECT_EQ(History.GetCurrentItem()->Name, "Niveau de gris");
  const TDocumentDump After = DumpDocument(Doc);
  UndoStep(Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(Doc), Before), "");
  RedoStep(Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(Doc), After), "");
  // Repeat runs it again on the context it is given.
  ASSERT_TRUE(RepeatAvailable(Ctx));
  MenuEditionRepeterClick(Ctx);
  EXPECT_EQ(History.GetCount(), 2);
  EXPECT_TRUE(BitmapBytes(Doc.Layers.GetItem(0).Image) == Twice);
}

TEST_F(FilterRegistryTest, GreyClickedInTheMainWindowGivesTheSameBytes) {
  InstallFilterCommands();
  TMainForm Main(Env({"-noplugins"}));
  Main.WireCommands();
  Main.resize(900, 700);
  WaitFirstPaint(Main);
  CurrentNewImageWindowHost()->NewImageWindow(Gradient(Width, Height, 5), 16777216, 0, "");
  QApplication::processEvents();
  TNewImgForm* W = Main.GetActiveImageWindow();
  ASSERT_NE(W, nullptr);
  TBitmap& Picture = W->Image().GetActiveLayer()->Image;
  const std::string Before = BitmapBytes(Picture);
  const std::string Want = GreyBytes(Picture);

  // The Filter menu opens (its states), then its "Couleur" sub-menu, and the item is clicked.
  Main.MenuOpening(Main.findChild<QMenu*>("MenuFiltreMenu"));
  QAction* Item = Main.MenuItem("MenuFiltreGris");
  auto* Menu = qobject_cast<QMenu*>(Item->parent());
  ASSERT_NE(Menu, nullptr);
  ASSERT_TRUE(Item->isEnabled());
  Menu->popup(Main.mapToGlobal(QPoint(100, 100)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
  QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Item).center());
  QApplication::processEvents();

  EXPECT_TRUE(BitmapBytes(Picture) == Want);
  ASSERT_EQ(W->UndoList().GetCount(), 1);
  Main.MenuItem("MenuEditionUndo")->trigger();
  EXPECT_TRUE(BitmapBytes(W->Image().GetActiveLayer()->Image) == Before);
  Main.MenuItem("MenuEditionRedo")->trigger();
  EXPECT_TRUE(BitmapBytes(W->Image().GetActiveLayer()->Image) == Want);
}
