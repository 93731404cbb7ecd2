// "Niveau de gris" through the command registry: on a context over a
// document that no window shows, and clicked in the main window's menu; both
// give the raster routine's bytes, and undo and redo give the document back.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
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

namespace {

QToolButton* ButtonWidget(TMainForm& Main, const char* Name) {
  QAction* A = Main.findChild<QAction*>(Name);
  for (QToolBar* Bar : Main.findChildren<QToolBar*>())
    if (auto* W = qobject_cast<QToolButton*>(Bar->widgetForAction(A))) return W;
  return nullptr;
}

// The sub-menu of the Filter menu that holds the item, and the Filter menu.
struct TGreyPlace {
  QMenu* Filter;
  QMenu* Sub;
  QAction* Item;
};
TGreyPlace GreyPlace(TMainForm& Main) {
  QAction* Item = Main.MenuItem("MenuFiltreGris");
  return {Main.findChild<QMenu*>("MenuFiltreMenu"), qobject_cast<QMenu*>(Item->parent()), Item};
}

// A sub-menu opens when the pointer rests on its entry.
bool OpenSubMenu(QMenu* Menu, QMenu* Sub) {
  QTest::mouseMove(Menu, Menu->actionGeometry(Sub->menuAction()).center());
  for (int i = 0; i < 100 && !Sub->isVisible(); ++i) QTest::qWait(20);
  return QTest::qWaitForWindowExposed(Sub);
}

void CloseMenus() {
  while (QWidget* Popup = QApplication::activePopupWidget()) Popup->close();
  QApplication::processEvents();
}

}  // namespace

// The item and the button of a registry row are enabled exactly where the
// row's rule lets its command run, whether the menu opens with the mouse or
// the keys, and stay so while the menus are open.
TEST_F(FilterRegistryTest, PixelCommandsAreEnabledWhereTheirRowsRun) {
  InstallFilterCommands();
  TMainForm Main(Env({"-noplugins"}));
  Main.WireCommands();
  Main.resize(900, 700);
  WaitFirstPaint(Main);
  Main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main));
  const TGreyPlace P = GreyPlace(Main);
  ASSERT_NE(P.Sub, nullptr);
  ASSERT_NE(P.Sub, P.Filter);
  QMenuBar* Bar = Main.menuBar();
  const QPoint FilterTitle = Bar->actionGeometry(P.Filter->menuAction()).center();
  QToolButton* Button = ButtonWidget(Main, "BtnGris");
  ASSERT_NE(Button, nullptr);

  // No image: the Filter menu opens on disabled entries and the button is off.
  QTest::mouseClick(Bar, Qt::LeftButton, {}, FilterTitle);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P.Filter));
  EXPECT_FALSE(P.Item->isEnabled());
  EXPECT_FALSE(P.Sub->menuAction()->isEnabled());
  CloseMenus();
  EXPECT_FALSE(Button->isEnabled());

  CurrentNewImageWindowHost()->NewImageWindow(Gradient(Width, Height, 5), 16777216, 0, "");
  QApplication::processEvents();
  TNewImgForm* W = Main.GetActiveImageWindow();
  ASSERT_NE(W, nullptr);
  TBitmap& Picture = W->Image().GetActiveLayer()->Image;
  EXPECT_TRUE(Button->isEnabled());

  // With the mouse: the bar's title, the sub-menu, the item.
  QTest::mouseClick(Bar, Qt::LeftButton, {}, FilterTitle);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P.Filter));
  EXPECT_TRUE(P.Sub->menuAction()->isEnabled());
  ASSERT_TRUE(OpenSubMenu(P.Filter, P.Sub));
  EXPECT_TRUE(P.Item->isEnabled());
  SaveScreen(P.Sub, "FilterRegistry_GreyEnabledInTheOpenMenu");
  std::string Want = GreyBytes(Picture);
  QTest::mouseClick(P.Sub, Qt::LeftButton, {}, P.Sub->actionGeometry(P.Item).center());
  QApplication::processEvents();
  EXPECT_TRUE(BitmapBytes(Picture) == Want);
  EXPECT_EQ(W->UndoList().GetCount(), 1);
  CloseMenus();

  // With the keys: Alt and the title's letter, the sub-menu entered with Right, Return.
  QTest::keyClick(&Main, Qt::Key_L, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P.Filter));
  EXPECT_TRUE(P.Item->isEnabled());
  P.Filter->setActiveAction(P.Sub->menuAction());
  QTest::keyClick(P.Filter, Qt::Key_Right);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P.Sub));
  EXPECT_TRUE(P.Item->isEnabled());
  P.Sub->setActiveAction(P.Item);
  EXPECT_TRUE(P.Item->isEnabled());
  Want = GreyBytes(Picture);
  QTest::keyClick(P.Sub, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(BitmapBytes(Picture) == Want);
  EXPECT_EQ(W->UndoList().GetCount(), 2);
  CloseMenus();

  // Where the rule refuses, the menu and the button say so, and the button runs nothing.
  struct TCase {
    const char* Name;
    void (*Set)(TNewImgForm&, bool);
  } Cases[] = {
      {"a locked layer", [](TNewImgForm& F, bool On) { F.Image().GetActiveLayer()->Locked = On; }},
      {"256 colours", [](TNewImgForm& F, bool On) { F.Image().ColorCount = On ? 256 : 16777216; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    C.Set(*W, true);
    Main.UpdateCommandStates();
    EXPECT_FALSE(Button->isEnabled());
    Main.MenuOpening(P.Filter);
    EXPECT_FALSE(P.Item->isEnabled());
    QTest::mouseClick(Button, Qt::LeftButton);
    EXPECT_EQ(W->UndoList().GetCount(), 2);
    C.Set(*W, false);
    Main.UpdateCommandStates();
    EXPECT_TRUE(Button->isEnabled());
    Main.MenuOpening(P.Filter);
    EXPECT_TRUE(P.Item->isEnabled());
  }
  // The button runs the command too.
  Want = GreyBytes(Picture);
  QTest::mouseClick(Button, Qt::LeftButton);
  EXPECT_TRUE(BitmapBytes(Picture) == Want);
  EXPECT_EQ(W->UndoList().GetCount(), 3);
}
