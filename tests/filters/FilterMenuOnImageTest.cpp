// The Filter and Adjust menus' direct commands on a real image window of the
// main window: the items follow the menu-opening rules and change the picture
// through the main window's own services.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <memory>
#include <span>
#include <vector>

#include "../shell/MainFormFixture.h"
#include "DirectWorks.h"
#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "filters/commands/FilterCommands.h"
#include "platform/Numerics.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"

using namespace filter_test;

namespace {

// Runs the commands on a TNewImgForm opened inside a real TMainForm, so the items are enabled and
// disabled by the window's own rules. Clock is a member: it is installed before SetUp() builds
// Main and is still there when TearDown() destroys it.
struct FilterMenuOnImageTest : TMainFormFixture {
  TStillClock Clock;
  std::unique_ptr<TMainForm> Main;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // Comes before the window is built and wired, so the filter rows exist by the time
    // WireCommands() gives the items their commands.
    InstallFilterCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  void TearDown() override { Main.reset(); }
  // Opens a 60 by 40 gradient and returns the window that is active afterwards. The default of 1
  // << 24 colours gives a true-colour image; a test passes 256 to get one that disables the menus.
  TNewImgForm& Open(int ColorCount = 1 << 24) {
    CurrentNewImageWindowHost()->NewImageWindow(Gradient(60, 40, 1), ColorCount, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    return *W;
  }
  // Once its menu has opened: the item and every sub-menu on the way to it are enabled.
  bool Enabled(const char* Menu, const char* Name) {
    Main->MenuOpening(Main->findChild<QMenu*>(QString(Menu) + "Menu"));
    const QAction* A = Main->MenuItem(Name);
    bool On = A->isEnabled();
    // Climbs from the item's own menu towards the top one and stops there, so the top menu's own
    // action is not checked. An item placed directly in the top menu skips the loop.
    for (auto* M = qobject_cast<const QMenu*>(A->parent()); M && M->menuAction()->objectName() != Menu;
         M = qobject_cast<const QMenu*>(M->parent()))
      On = On && M->menuAction()->isEnabled();
    return On;
  }
  // Pairs each command with the top menu that Enabled() must open for it. The pointers lead into
  // the rows of the two command lists, not to copies.
  static std::vector<std::pair<const char*, const TCommand*>> All() {
    std::vector<std::pair<const char*, const TCommand*>> Items;
    for (const TCommand& C : FilterDirectCommands()) Items.push_back({"MenuFiltre", &C});
    for (const TCommand& C : AdjustDirectCommands()) Items.push_back({"MenuReglage", &C});
    return Items;
  }
};

}  // namespace

TEST_F(FilterMenuOnImageTest, EveryDirectCommandChangesThePictureAsItsRoutineDoes) {
  for (const auto& [Menu, C] : All()) EXPECT_FALSE(Enabled(Menu, C->Name)) << "no image: " << C->Name;
  TNewImgForm& W = Open();
  auto Works = Expected();
  // Moves the Adjust routines into the same map; at() below throws for a command that has no
  // expected routine.
  Works.merge(ExpectedAdjust());
  for (const auto& [Menu, C] : All()) {
    SCOPED_TRACE(C->Name);
    ASSERT_TRUE(Enabled(Menu, C->Name));
    TBitmap& Picture = W.Image().GetActiveLayer()->Image;
    const TBitmap Before(Picture);
    // Set again before the expected routine runs, so both draw the same random numbers.
    RandSeed = 11;
    Main->MenuItem(C->Name)->trigger();
    ASSERT_EQ(W.UndoList().GetCount(), 1);
    ASSERT_NE(W.UndoList().GetCurrentItem(), nullptr);
    EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, CommandName(*C, {}));
    TBitmap Want(Before);
    RandSeed = 11;
    Works.at(C->Name)(Want, Before, TRect(0, 0, 60, 40));
    EXPECT_TRUE(SamePixels(Picture, Want));
    // Without this a command and a routine that both did nothing would pass.
    EXPECT_FALSE(SamePixels(Picture, Before));
    // Edit > Undo gives the picture back; the next command drops the redo step.
    ASSERT_TRUE(Enabled("MenuEdition", "MenuEditionUndo"));
    Main->MenuItem("MenuEditionUndo")->trigger();
    EXPECT_TRUE(SamePixels(W.Image().GetActiveLayer()->Image, Before));
  }
  // The loop ended by undoing Négatif, yet Repeat still offers it: an undo does not clear the
  // remembered command.
  EXPECT_TRUE(Enabled("MenuEdition", "MenuEditionRepeter"));
  EXPECT_EQ(StdStr(Main->MenuItem("MenuEditionRepeter")->text()), "Répéter Négatif");
  Main->MenuItem("MenuEditionRepeter")->trigger();
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Négatif");
  SaveScreen(Main.get(), "FilterMenu_OnImage");
}

TEST_F(FilterMenuOnImageTest, OneStepClippedToAnEllipseAndRepeatFromTheEditMenu) {
  TNewImgForm& W = Open();
  W.Selection().SetShape(ssEllipse);
  // The ellipse has its centre at (30, 20) and half-axes 20 and 15. Pixel (11, 6) is 19 and 14
  // away from the centre, and 0.90 + 0.87 is more than 1, so it lies outside.
  W.Selection().SetSelectionRect(TRect(10, 5, 50, 35));
  Main->ShowSelection();
  TBitmap& Picture = W.Image().GetActiveLayer()->Image;
  const TBitmap Before(Picture);
  Main->MenuItem("MenuFiltreBrume1")->trigger();
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Brume");
  EXPECT_EQ(W.UndoList().GetCurrentItem()->GetParam(uvKind), ukImage);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Rect, TRect(10, 5, 50, 35));
  EXPECT_NE(Picture.GetPixel(30, 20), Before.GetPixel(30, 20));
  EXPECT_EQ(Picture.GetPixel(11, 6), Before.GetPixel(11, 6));  // in the rectangle, outside the ellipse
  EXPECT_EQ(Picture.GetPixel(2, 2), Before.GetPixel(2, 2));
  ASSERT_TRUE(Enabled("MenuEdition", "MenuEditionRepeter"));
  EXPECT_EQ(StdStr(Main->MenuItem("MenuEditionRepeter")->text()), "Répéter Brume");
  const TBitmap Once(Picture);
  Main->MenuItem("MenuEditionRepeter")->trigger();
  ASSERT_EQ(W.UndoList().GetCount(), 2);
  // Starts from the picture already fogged once, since Repeat lays a second fog over the first.
  // The expected fog fills the whole rectangle with no ellipse, so it is compared at the centre
  // only.
  TBitmap Want(Once);
  FiltreBrume(Want, clBlack, 50, TRect(10, 5, 50, 35));
  EXPECT_EQ(Picture.GetPixel(30, 20), Want.GetPixel(30, 20));
  EXPECT_EQ(Picture.GetPixel(11, 6), Before.GetPixel(11, 6));
  SaveScreen(Main.get(), "FilterMenu_FogInEllipse");
}

TEST_F(FilterMenuOnImageTest, A256ColourImageOrALockedLayerDisablesTheMenus) {
  Open(256);
  EXPECT_FALSE(Enabled("MenuFiltre", "MenuFiltreFlou"));
  EXPECT_FALSE(Enabled("MenuReglage", "MenuReglageNegatif"));
  TNewImgForm& W = Open();
  EXPECT_TRUE(Enabled("MenuFiltre", "MenuFiltreFlou"));
  W.Image().GetActiveLayer()->Locked = true;
  EXPECT_FALSE(Enabled("MenuFiltre", "MenuFiltreFlou"));
  EXPECT_FALSE(Enabled("MenuReglage", "MenuReglageNegatif"));
  // Run all the same (a copy, a shortcut), the command does nothing.
  const TBitmap Before(W.Image().GetActiveLayer()->Image);
  Main->MenuItem("MenuReglageNegatif")->trigger();
  Main->MenuItem("MenuFiltreFlou")->trigger();
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  EXPECT_TRUE(SamePixels(W.Image().GetActiveLayer()->Image, Before));
}
