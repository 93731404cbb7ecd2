/*
 * Exercises forms and controls on live widgets: component bookkeeping, scaling, modal results, key
 * preview, radio groups, combo boxes and page switching by keyboard. Most tests build a
 * TSmallForm, whose controls have known names and places. Its coordinates are designed for 96 dpi,
 * so expected geometry goes through Scaled. The key preview and page tests wait for an active
 * window before they send keys, because focus depends on it.
 */
#include "platform/qt/Forms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"

namespace {
// A form of 240 by 120 with its panel designed at 80 to 120, so alignment to the bottom does not
// move it at first. The members are plain pointers that delete nothing, and one of them dangles
// once a test deletes its control.
struct TSmallForm : TForm {
  TSmallForm() {
    setObjectName("SmallForm");
    SetClientSize(240, 120);
    Pnl = new TPanel(this, "PnlBottom");
    SetBounds(Pnl, 0, 80, 240, 40);
    SetAlign(Pnl, alBottom);
    Lbl = new TLabel(this, "LblTexte");
    SetBounds(Lbl, 8, 8, 100, 15);
    Lbl->SetCaption("Rayon :");
    Edi = new TEdit(this, "EdiRayon");
    SetBounds(Edi, 8, 30, 100, 21);
    // The buttons sit in the panel, so their positions count from the panel's corner and not from
    // the form's.
    Ok = new TButton(Pnl, "BtnOk");
    Ok->SetCaption("Ok");
    SetBounds(Ok, 70, 8, 75, 25);
    // A click ends the modal loop with this value. Default ties Enter to the button, as Cancel
    // ties Escape to the other one, even while the edit has the focus.
    Ok->ModalResult = mrOk;
    Ok->Default = true;
    Cancel = new TButton(Pnl, "BtnCancel");
    Cancel->SetCaption("Annuler");
    SetBounds(Cancel, 155, 8, 75, 25);
    Cancel->ModalResult = mrCancel;
    Cancel->Cancel = true;
    SetTag(Edi, -772);
  }
  TPanel* Pnl;
  TLabel* Lbl;
  TEdit* Edi;
  TButton* Ok;
  TButton* Cancel;
};
}  // namespace

TEST(Forms, ComponentsKeepNamesOrderTagAndDesignedGeometry) {
  TSmallForm f;
  std::vector<std::string> names;
  for (QWidget* c : f.Components()) names.push_back(ComponentName(c));
  // The order is that of creation, and the buttons are listed although their parent is the panel.
  EXPECT_EQ(names, (std::vector<std::string>{"PnlBottom", "LblTexte", "EdiRayon", "BtnOk", "BtnCancel"}));
  // The lookup ignores case, and an unknown name gives null.
  EXPECT_EQ(f.FindComponent("edirayon"), f.Edi);
  EXPECT_EQ(f.FindComponent("Absent"), nullptr);
  EXPECT_EQ(Tag(f.Edi), -772);
  EXPECT_EQ(Tag(f.Lbl), 0);
  EXPECT_EQ(f.size(), QSize(Scaled(&f, 240), Scaled(&f, 120)));
  EXPECT_EQ(f.Edi->geometry(), QRect(Scaled(&f, 8), Scaled(&f, 30), Scaled(&f, 100), Scaled(&f, 21)));
  // Docked to the bottom across the whole width.
  EXPECT_EQ(f.Pnl->geometry(), QRect(0, f.height() - f.Pnl->height(), f.width(), f.Pnl->height()));
  // Resizing after construction must lay the docked panel out again, not just keep its first
  // place.
  f.SetClientSize(300, 150);
  EXPECT_EQ(f.Pnl->geometry(), QRect(0, f.height() - f.Pnl->height(), f.width(), f.Pnl->height()));
  // A deleted control has to leave the list by itself, from 5 to 4, or Components would hand out a
  // dangling pointer.
  delete f.Edi;
  EXPECT_EQ(f.Components().size(), 4u);
}

TEST(Forms, ScalingFollowsTheLogicalDpi) {
  QWidget w;
  const int dpi = w.logicalDpiX();
  EXPECT_EQ(Scaled(&w, 96), dpi);
  // At 120 dpi, for example, 377 becomes 471.25 before rounding; the fraction lost there must not
  // shift the value when it is scaled back.
  EXPECT_EQ(Unscaled(&w, Scaled(&w, 377)), 377);
}

// Each row ends the modal loop in a different way. Closing or hiding the form without a result
// counts as mrCancel, and a result set from code ends the loop just as a button does.
TEST(Forms, ModalResultsFromButtonsKeysAndClose) {
  const struct {
    std::function<void(TSmallForm&)> Act;
    int Expected;
    const char* What;
  } cases[] = {
      {[](TSmallForm& f) { QTest::mouseClick(f.Ok, Qt::LeftButton); }, mrOk, "click OK"},
      {[](TSmallForm& f) { QTest::mouseClick(f.Cancel, Qt::LeftButton); }, mrCancel, "click Cancel"},
      {[](TSmallForm& f) { QTest::keyClick(f.Edi, Qt::Key_Return); }, mrOk, "Enter"},
      {[](TSmallForm& f) { QTest::keyClick(f.Edi, Qt::Key_Escape); }, mrCancel, "Escape"},
      {[](TSmallForm& f) { f.close(); }, mrCancel, "close"},
      {[](TSmallForm& f) { f.SetModalResult(mrYes); }, mrYes, "result set"},
      {[](TSmallForm& f) { f.hide(); }, mrCancel, "hidden"},
  };
  for (const auto& c : cases) {
    TSmallForm f;
    // Queued before ShowModal, which blocks, so the action runs inside the modal loop. That is
    // also the only place where InModalLoop can be seen as true.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(f.InModalLoop());
      EXPECT_TRUE(f.isModal() || f.windowModality() == Qt::ApplicationModal);
      if (std::string(c.What) == "Enter") SaveScreen(&f, "form_small");
      c.Act(f);
    });
    EXPECT_EQ(f.ShowModal(), c.Expected) << c.What;
    EXPECT_FALSE(f.isVisible()) << c.What;
    EXPECT_FALSE(f.InModalLoop());
  }
}

TEST(Forms, KeyPreviewSeesKeysFirst) {
  struct TPreview : TSmallForm {
    bool PreviewKeyPress(QKeyEvent* e) override {
      ++Seen;
      // Returning true consumes the key, so "a" never reaches the edit while "b" does.
      return e->key() == Qt::Key_A;
    }
    int Seen = 0;
  } f;
  f.SetKeyPreview(true);
  f.show();
  QApplication::setActiveWindow(&f);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  f.Edi->setFocus();
  QTest::keyClicks(f.Edi, "ab");
  EXPECT_EQ(f.Edi->Text(), "b");
  EXPECT_EQ(f.Seen, 2);  // once per key, although keys bubble to the form
}

TEST(Controls, RadioGroupColumnsFillTopToBottom) {
  TSmallForm f;
  auto* rg = new TRadioGroup(&f, "RGColonnes");
  rg->setGeometry(0, 0, 260, 90);
  rg->SetItems({"Un", "Deux", "Trois", "Quatre", "Cinq"});
  EXPECT_EQ(rg->Columns(), 1);
  rg->SetColumns(2);
  EXPECT_EQ(rg->Columns(), 2);
  // Three rows: the first column takes items 0 to 2, the second 3 and 4.
  EXPECT_EQ(rg->Button(1)->x(), rg->Button(0)->x());
  EXPECT_GT(rg->Button(1)->y(), rg->Button(0)->y());
  // The right-hand side is the last pixel column of button 0, so the two columns may touch but not
  // overlap.
  EXPECT_GT(rg->Button(3)->x(), rg->Button(0)->x() + rg->Button(0)->width() - 1);
  EXPECT_EQ(rg->Button(3)->y(), rg->Button(0)->y());
  EXPECT_EQ(rg->Button(4)->y(), rg->Button(1)->y());
  rg->SetColumns(0);  // at least one
  EXPECT_EQ(rg->Columns(), 1);
  EXPECT_EQ(rg->Button(4)->x(), rg->Button(0)->x());
}

TEST(Controls, RadioGroupComboAndQuietChanges) {
  TSmallForm f;
  auto* rg = new TRadioGroup(&f, "RGChoix");
  rg->SetItems({"Un", "Deux"});
  int clicks = 0;
  rg->OnClick = [&] { ++clicks; };
  rg->SetItemIndex(1);
  EXPECT_EQ(rg->ItemIndex(), 1);
  // Setting the index from code calls OnClick, just as a user's choice would.
  EXPECT_EQ(clicks, 1);
  rg->SetItemIndex(-1);
  EXPECT_EQ(rg->ItemIndex(), -1);
  {
    QSignalBlocker quiet(rg);
    rg->SetItemIndex(0);
  }
  // Still 1: neither clearing the selection nor a change under the signal blocker calls OnClick.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(rg->ItemIndex(), 0);

  auto* cb = new TComboBox(&f, "CBListe");
  cb->SetItems({"A", "B"});
  cb->SetText("B");
  EXPECT_EQ(cb->ItemIndex(), 1);
  // In the default style a text outside the list selects nothing, and an index past the end does
  // the same. The csDropDown style further down accepts free text.
  cb->SetText("Z");
  EXPECT_EQ(cb->ItemIndex(), -1);
  cb->SetItemIndex(7);
  EXPECT_EQ(cb->ItemIndex(), -1);
  cb->SetStyle(csDropDown);
  cb->SetText("libre");
  EXPECT_EQ(cb->Text(), "libre");
}

// Ctrl+Tab anywhere in the window (a drop-down list or a button outside the
// pages holding the keyboard too) moves to the next page a user can see and
// use, wrapping; a hidden page (a feature switched off) is never entered.
TEST(Controls, PageControlCtrlTabSkipsHiddenAndDisabledPages) {
  TSmallForm f;
  auto* pc = new TPageControl(&f, "PageControl");
  pc->setGeometry(0, 0, 240, 80);
  // Entry i is the control on page i that takes the focus. Page 0 uses a combo box, so a drop-down
  // list is covered as well as edits.
  std::vector<QWidget*> keyboard;
  for (int i = 0; i < 5; ++i) {
    auto* page = new QWidget;
    if (i == 0) {
      auto* list = new TComboBox(page, "CmbPage0");
      list->SetItems({"pixels", "cm"});
      keyboard.push_back(list);
    } else {
      keyboard.push_back(new TEdit(page, ("EdiPage" + std::to_string(i)).c_str()));
    }
    pc->addTab(page, QString("Page %1").arg(i));
  }
  // With page 2 hidden and page 3 disabled, the pages left to visit are 0, 1 and 4.
  pc->setTabVisible(2, false);
  pc->setTabEnabled(3, false);
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  struct TCase {
    int From;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int To;
  };
  // Going forward, 1 jumps over 2 and 3 to 4, and 4 wraps to 0. Shift+Tab arrives in Qt as
  // Key_Backtab, so the backward rows use that key together with both modifiers.
  const TCase cases[] = {
      {0, Qt::Key_Tab, Qt::ControlModifier, 1},
      {1, Qt::Key_Tab, Qt::ControlModifier, 4},
      {4, Qt::Key_Tab, Qt::ControlModifier, 0},
      {4, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
      {0, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 4},
  };
  for (const TCase& c : cases) {
    pc->setCurrentIndex(c.From);
    keyboard[size_t(c.From)]->setFocus();
    // The key goes to whichever widget really holds the focus, as it would from a keyboard.
    QTest::keyClick(QApplication::focusWidget(), c.Key, c.Modifiers);
    EXPECT_EQ(pc->currentIndex(), c.To) << c.From << " key " << c.Key << " modifiers " << int(c.Modifiers);
  }
  // From the form's button, outside the pages.
  pc->setCurrentIndex(0);
  f.Ok->setFocus();
  QTest::keyClick(f.Ok, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pc->currentIndex(), 1);
  // A tab without Ctrl stays the focus key: the page does not change.
  keyboard[1]->setFocus();
  QTest::keyClick(keyboard[1], Qt::Key_Tab);
  EXPECT_EQ(pc->currentIndex(), 1);
}
