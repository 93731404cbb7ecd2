// The mask overlay's item and button and the custom kernel's item open their
// dialogs from the real main window, over their undo items.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <memory>
#include <optional>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/KernelDialog.h"
#include "filters/dialogs/MaskDialogs.h"
#include "platform/qt/Controls.h"
#include "widgets/ColorEdit.h"
#include "widgets/MenuDrawing.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"
#include "shell/MainForm.h"

using namespace filter_test;

namespace {

// The real main window is given out as the parent for dialogs, which is how Shown can find them
// among its children. Main isn't owned here and must outlive this object.
struct TMainFilterWindow : TFilterWindow {
  QWidget* Main;
  explicit TMainFilterWindow(QWidget* M) : TFilterWindow(300, 200), Main(M) {}
  QWidget* MainWindow() override { return Main; }
};

struct MaskDialogsMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::unique_ptr<TMainFilterWindow> W;
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    // The filter commands are installed first, so that WireCommands finds them when it connects
    // the menu items.
    InstallFilterCommands();
    Main->WireCommands();
    W = std::make_unique<TMainFilterWindow>(Main.get());
    W->Layer().Mask = TBitmap(300, 200);  // the mask overlay's item then covers it too
    ForgetLastCommand();
  }
  void TearDown() override {
    // W holds a plain pointer to the main window, so it goes first.
    W.reset();
    Main.reset();
  }
  TFilterNForm* Shown() {
    // A dialog that was closed may still be a child of the main window, so the first visible one
    // is taken and not simply the first. The result is nullptr when none is open.
    for (TFilterNForm* D : Main->findChildren<TFilterNForm*>())
      if (D->isVisible()) return D;
    return nullptr;
  }
};

}  // namespace

TEST_F(MaskDialogsMenuTest, TheItemsOpenTheirDialogsOverTheirUndoItems) {
  const struct {
    const char* Item;
    const char* Section;
    // The kind is the number that the command's undo item must carry: 9 for the overlay, 7 for the
    // kernel.
    int Kind;
  } Cases[] = {{"MenuLumidra", "LumidraForm", 9}, {"MenuFiltrePerso", "PersoForm", 7}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    QAction* A = Main->MenuItem(C.Item);
    ASSERT_NE(A, nullptr);
    ASSERT_TRUE(TMainForm::HasCommand(A));
    A->trigger();
    TFilterNForm* D = Shown();
    ASSERT_NE(D, nullptr);
    EXPECT_EQ(D->objectName(), C.Section);
    // The undo item exists as soon as the dialog opens, before any OK. Cancel must therefore take
    // it away again, which the count of 0 below checks.
    ASSERT_EQ(W->Items(), 1);
    EXPECT_EQ(W->Current()->GetParam(uvKind), C.Kind);
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    EXPECT_EQ(W->Items(), 0);
  }
  // The toolbar button has to lead to the same command row as the menu item. The row is asserted
  // first because its name is read next.
  const TCommand* Row = FindCommandByButton("BtnLumidra");
  ASSERT_NE(Row, nullptr);
  EXPECT_STREQ(Row->Name, "MenuLumidra");
}

// A control's value as its dialog shows it; nullopt for a control of another kind.
static std::optional<int> ControlValue(QWidget* C) {
  // Each cast gives null for a control of another class, so the chain stops at the first kind that
  // fits. Colours lose their top byte and boxes become 1 or 0, which makes all of them comparable
  // with a record's integer default.
  if (auto* E = qobject_cast<TSpinEdit2*>(C)) return E->Value();
  if (auto* E = qobject_cast<TColorEdit*>(C)) return int(E->Color() & 0xFFFFFF);
  if (auto* E = qobject_cast<TSpecialEdit*>(C)) return E->ItemIndex();
  if (auto* E = qobject_cast<TCheckBox*>(C)) return E->Checked() ? 1 : 0;
  if (auto* E = qobject_cast<TRadioButton*>(C)) return E->Checked() ? 1 : 0;
  return std::nullopt;
}

TEST_F(MaskDialogsMenuTest, EachRowPointsAtARecordOfItsDialogsControlsAndFirstValues) {
  const struct {
    const char* Item;
    // This is a pointer to the function that returns the record. Comparing it with Row->Params
    // shows that the row uses that very function, not just one with equal contents.
    const TFilterParams& (*Record)();
    size_t Count;
  } Cases[] = {{"MenuLumidra", MaskOverlayParams, 7}, {"MenuFiltrePerso", PersoParams, 27}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    const TCommand* Row = FindCommand(C.Item);
    ASSERT_NE(Row, nullptr);
    ASSERT_EQ(Row->Params, C.Record);
    const TFilterParams& P = Row->Params();
    // The counts are 7 controls for the overlay and 27 for the kernel: 25 coefficients, the
    // divisor and the offset. A control added to a record changes its number here.
    ASSERT_EQ(P.Params.size(), C.Count);
    Main->MenuItem(C.Item)->trigger();
    TFilterNForm* D = Shown();
    ASSERT_NE(D, nullptr);
    for (const TFilterParam& Param : P.Params) {
      // A parameter's Id must be the object name of its control, or the dialog and its record
      // would drift apart.
      auto* Control = D->findChild<QWidget*>(QStr(Param.Id));
      ASSERT_NE(Control, nullptr) << Param.Id;
      // A control of an unknown kind yields nullopt, which never equals an optional holding a
      // value, so it fails here instead of being passed over.
      EXPECT_EQ(ControlValue(Control), std::optional<int>(Param.Default)) << Param.Id;
    }
    // The mode list is drawn like the program's menus when they are.
    if (auto* L = dynamic_cast<TLumidraForm*>(D))
      EXPECT_EQ(IsMenuOwnerDrawn(L->PopMode), Main->MainSettings().XPMenu);
    // Cancel hides this dialog before the next round, where Shown would otherwise find it instead
    // of the new one.
    QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  }
}
