// The artistic, blur, sharpen and noise dialogs opened from the real main
// window's Filter menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "raster/effects/RankFilters24.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

// The image window over the main window, which owns the dialogs.
struct TMainFilterWindow : TFilterWindow {
  // Not owned. The fixture's TMainForm must outlive this window, which is why TearDown resets W
  // before Main.
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct FilterDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    // The form comes first because the commands are wired on it and the image window takes a
    // pointer to it.
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallFilterCommands();
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    ForgetLastCommand();
  }
  void TearDown() override {
    W.reset();
    Main.reset();
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  // The dialog the item showed.
  TFilterNForm* Open(const std::string& Name) {
    // A missing or disabled item is reported here, but only a missing one stops the call, so
    // callers check the result for null.
    QAction* A = Item(Name);
    EXPECT_TRUE(A && A->isEnabled()) << Name;
    if (!A) return nullptr;
    A->trigger();
    // Dialogs stay children of the main window after closing, so the visible one is taken. A test
    // must close its dialog before opening the next, or this search may return the earlier one.
    for (TFilterNForm* D : Main->findChildren<TFilterNForm*>())
      if (D->isVisible()) return D;
    return nullptr;
  }
};

}  // namespace

TEST_F(FilterDialogsMenuTest, EveryItemOpensItsDialogOverAnUndoItemNamedAfterIt) {
  for (const TFilterDialogCommand& C : FilterDialogCommands()) {
    SCOPED_TRACE(C.Filter->ItemName);
    ASSERT_TRUE(TMainForm::HasCommand(Item(C.Filter->ItemName)));
    const int Before = W->Items();
    TFilterNForm* D = Open(C.Filter->ItemName);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->objectName(), C.Filter->FormName);
    EXPECT_EQ(StdStr(D->windowTitle()), TFilterNForm::GetMenuCaption(C.Filter->MenuCaption));
    ASSERT_EQ(W->Items(), Before + 1);
    EXPECT_EQ(W->Current()->Name, StdStr(D->windowTitle()));
    EXPECT_EQ(W->Current()->GetParam(uvKind), ukImage);
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    // Cancelling takes back the undo item that opening added, so the count returns to its old
    // value.
    EXPECT_EQ(W->Items(), Before);
    // Made once and kept.
    EXPECT_EQ(Open(C.Filter->ItemName), D);
    // Closed so that the next round of the loop finds just its own dialog visible.
    D->close();
  }
}

// OK records the dialog as the last filter's sender, and the repeat item then runs the same filter
// again on the result as a second undo item.
TEST_F(FilterDialogsMenuTest, OkIsRememberedForRepeat) {
  TFilterNForm* D = Open("MenuFiltreMinimum");
  ASSERT_NE(D, nullptr);
  // Copied before OK, because the filter writes into the window's own picture.
  const TBitmap Before(W->Picture());
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(LastFilter().Sender, D);
  TBitmap Want(Before);
  MinimumFilter24(Want, 1, W->WorkRect);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
  Item("MenuEditionRepeter")->trigger();
  ASSERT_EQ(W->Items(), 2);
  EXPECT_EQ(W->Current()->Name, "Minimum");
  // Want already holds the first minimum, so this second pass gives a minimum of a minimum, which
  // is what repeating on the filtered picture must produce.
  MinimumFilter24(Want, 1, W->WorkRect);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
}

TEST_F(FilterDialogsMenuTest, BorrowedCaptionsFollowATranslatedMenu) {
  // What a language library does to the items.
  Item("MenuTrace")->setText("&Outlines");
  // The new texts carry menu marks that must not reach the dialogs: "&Outlines" is expected as
  // "Outlines", "Grain paper " loses its trailing space and "Unsharp mask..." its dots.
  Item("MenuFiltreCraie")->setText("White chalk");
  Item("MenuTexturePapier")->setText("Grain paper ");
  Item("MenuFiltreRenforcement")->setText("Unsharp mask...");
  Item("MenuReglagePosteriser")->setText("Posterize...");
  Item("MenuFiltreCrayonNoir")->setText("Black pencil...");
  Item("MenuFiltreAdoucir")->setText("Soften");
  Item("MenuFiltreAquarelle")->setText("&Watercolour...");
  struct {
    const char* Item;
    const char* Title;
    std::vector<std::pair<const char*, const char*>> Boxes;
  } Cases[] = {
      {"MenuFiltreAquarelle", "Watercolour", {{"CheckBox2", "Outlines"}}},
      {"MenuFiltreCrayonNoir", "Black pencil", {{"CheckBox1", "Outlines"}}},
      {"MenuFiltreFusain", "Fusain / Sanguine", {{"CheckBox4", "White chalk"}}},
      {"MenuFiltrePastel", "Pastels", {{"CheckBox1", "Grain paper"}, {"CheckBox2", "Unsharp mask"}}},
      {"MenuFiltreBD", "Bande dessinée", {{"CheckBox1", "Posterize"}, {"CheckBox2", "Black pencil"}}},
      {"MenuFiltreRenforcement", "Unsharp mask", {{"CheckBox3", "Soften"}}},
  };
  // The charcoal, pastel and comics items were not renamed, so their titles stay French while
  // their boxes take the new texts of other items.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    TFilterNForm* D = Open(C.Item);
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(StdStr(D->windowTitle()), C.Title);
    // The undo item carries the translated title too.
    EXPECT_EQ(W->Current()->Name, C.Title);
    for (const auto& [Name, Caption] : C.Boxes) {
      auto* Box = D->findChild<QCheckBox*>(Name);
      ASSERT_NE(Box, nullptr) << Name;
      EXPECT_EQ(StdStr(Box->text()), Caption) << Name;
    }
    // Leaves no visible dialog behind for the next Open to pick up.
    D->close();
  }
}
