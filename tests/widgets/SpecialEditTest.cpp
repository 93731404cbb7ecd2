/*
 * Drives a TSpecialEdit through mouse, keys and setters and checks its text, item index,
 * callbacks, shortened display text and border pixels. With a menu attached the text follows the
 * chosen item; without one it is what SetText gave. Dropping the menu does not return until the
 * menu closes, so whatever answers it is queued before the click or key that opens it. The clock
 * is moved by hand to land inside or past the pause that follows a close.
 */
#include "widgets/SpecialEdit.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"
#include "platform/qt/Forms.h"

using namespace controls_test;

TEST(SpecialEdit, MenuIndexAndText) {
  auto host = ShownHost();
  auto* e = new TSpecialEdit(host.get(), "Mode");
  EXPECT_EQ(e->width(), 80);
  EXPECT_EQ(e->height(), e->EditBoxHeight());
  EXPECT_EQ(e->ItemIndex(), -1);
  QMenu menu;
  menu.addAction("&A");
  menu.addSeparator();
  menu.addAction("B&leu");
  e->SetDropDownMenu(&menu);
  int changes = 0;
  e->OnChange = [&] { ++changes; };
  // Item indexes skip separators, so 1 is the third action, "B&leu", and its text loses the
  // mnemonic ampersand.
  e->SetItemIndex(1);
  EXPECT_EQ(e->Text(), "Bleu");
  EXPECT_EQ(changes, 1);
  e->SetItemIndex(-5);
  EXPECT_EQ(e->ItemIndex(), -1);
  EXPECT_EQ(e->Text(), "");
  e->SetItemIndex(7);
  EXPECT_EQ(e->Text(), "");
  // With a menu attached the text follows the item index, so free text does not show while the
  // index names no item.
  e->SetText("Libre");
  EXPECT_EQ(e->Text(), "");
  e->SetItemIndex(0);
  EXPECT_EQ(e->Text(), "A");
  // The index is what gets remembered, not the caption "A".
  EXPECT_EQ(e->RememberedText(), "0");
}

TEST(SpecialEdit, DroppingAndPicking) {
  TManualClock clock;
  auto host = ShownHost();
  auto* e = new TSpecialEdit(host.get(), "Mode");
  e->move(10, 10);
  e->resize(120, 21);
  e->show();
  QMenu menu;
  menu.addAction("Normal");
  menu.addSeparator();
  menu.addAction("Couleur");
  e->SetDropDownMenu(&menu);
  e->SetItemIndex(1);
  int changes = 0, selects = 0, clicks = 0;
  bool lastChanged = true;
  e->OnChange = [&] { ++changes; };
  e->OnSelectItem = [&](bool c) {
    ++selects;
    lastChanged = c;
  };
  e->OnClick = [&] { ++clicks; };
  bool checked = false;
  // Runs inside the menu's own event loop. actions() counts the separator, so item 1 is
  // actions()[2] here.
  QTimer::singleShot(0, [&] {
    checked = menu.actions()[2]->isChecked() && !menu.actions()[0]->isChecked();
  });
  WhenMenuShown("Couleur");
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(checked);
  // Picking the item that is already current still reports a selection, but with false and without
  // OnChange.
  EXPECT_EQ(selects, 1);
  EXPECT_FALSE(lastChanged);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(clicks, 1);
  // A click right after the menu closed does not reopen it.
  clock.Now += 100;
  bool opened = false;
  QTimer::singleShot(0, [&] {
    opened = QApplication::activePopupWidget() != nullptr;
    // Closes a menu that opened against expectation; otherwise the click below would keep waiting
    // for it.
    if (auto* m = QApplication::activePopupWidget()) m->close();
  });
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(20, 10));
  // With no menu loop to run the timer, it has to run here before opened means anything.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_EQ(clicks, 2);
  clock.Now += 1000;
  WhenMenuShown("Normal");
  e->setFocus();
  QTest::keyClick(e, Qt::Key_Down);
  EXPECT_EQ(e->ItemIndex(), 0);
  EXPECT_TRUE(lastChanged);
  EXPECT_EQ(changes, 1);
  SaveScreen(host.get(), "controls_special_edit");
  // Read-only: no menu, a disabled button.
  e->SetShowButton(true);
  e->SetReadOnly(true);
  EXPECT_FALSE(e->Button()->isEnabled());
  clock.Now += 1000;
  opened = false;
  QTimer::singleShot(0, [&] {
    opened = QApplication::activePopupWidget() != nullptr;
    if (auto* m = QApplication::activePopupWidget()) m->close();
  });
  QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(20, 10));
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  // Up from 2: the Down key that dropped the menu and this click add one each.
  EXPECT_EQ(clicks, 4);  // the form still hears the click
}

TEST(SpecialEdit, ShortenedPaths) {
  auto host = ShownHost(400, 100);
  auto* e = new TSpecialEdit(host.get(), "Path");
  e->SetShowButton(true);
  e->SetButtonStyle(stRight);
  EXPECT_EQ(e->ButtonStyle(), stRight);
  e->resize(160, 21);
  e->move(5, 5);
  e->show();
  EXPECT_EQ(e->height(), e->EditBoxHeight());  // raised to the edit-box height
  EXPECT_EQ(e->Button()->geometry().right(), e->ClientRect().right());
  e->SetMinimizeText(true);
  const QFontMetrics m(e->font());
  e->SetText("C:\\Documents\\Photos\\Vacances 2009\\Bretagne\\plage.jpg");
  std::string shown = e->DisplayText();
  // rfind at position 0 tests for a prefix: the root stays, the middle folders give way to "..."
  // and the file name survives.
  EXPECT_EQ(shown.rfind("C:\\...\\", 0), 0u) << shown;
  EXPECT_NE(shown.find("plage.jpg"), std::string::npos);
  EXPECT_LE(m.horizontalAdvance(QString::fromStdString(shown)), e->TextRect().width());
  e->SetText("/home/claire/Images/Vacances 2009/Bretagne/plage.jpg");
  shown = e->DisplayText();
  EXPECT_EQ(shown.rfind("/.../", 0), 0u) << shown;
  e->SetText("Un texte bien trop long pour tenir dans ce petit champ");
  shown = e->DisplayText();
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LE(m.horizontalAdvance(QString::fromStdString(shown)), e->TextRect().width());
  e->OnDisplayText = [](std::string& t) { t = "<Auto>"; };
  EXPECT_EQ(e->DisplayText(), "<Auto>");
  e->OnDisplayText = nullptr;
  SaveScreen(host.get(), "controls_special_edit_path");

  EXPECT_EQ(EllipsisText("court", m, 500), "court");
  EXPECT_EQ(EllipsisText("ab", m, 1), "...");
  EXPECT_EQ(EllipsisText("a", m, 1), "...");
  // The limit is the width of "abc..." plus 1 pixel, so three letters fit and a fourth does not.
  const std::string cut = EllipsisText("abcdefgh", m, 10000 - 9999 + m.horizontalAdvance("abc..."));
  EXPECT_EQ(cut, "abc...");
  EXPECT_EQ(EllipsisText("abcdef", m, m.horizontalAdvance("abcdef") - 1), "abc...");  // at most length - 2 kept
}

TEST(SpecialEdit, RememberedPaths) {
  auto host = ShownHost();
  auto* e = new TSpecialEdit(host.get(), "Path");
  e->SetText("/nowhere");
  // The tag makes the restore check the path: a file that does not exist leaves "/nowhere" in
  // place.
  SetTag(e, tagRememberedFile);
  e->RestoreRememberedText("/no/such/file.png", false);
  EXPECT_EQ(e->Text(), "/nowhere");
  e->RestoreRememberedText("/proc/self/status", false);
  EXPECT_EQ(e->Text(), "/proc/self/status");
  SetTag(e, tagRememberedFolder);
  e->RestoreRememberedText("/proc/self/status", false);
  EXPECT_EQ(e->Text(), "/proc/self/status");
  e->RestoreRememberedText("/tmp", false);
  EXPECT_EQ(e->Text(), "/tmp");
  EXPECT_EQ(e->RememberedText(), "/tmp");
  // The themed edit border.
  const QImage img = e->grab().toImage();
  EXPECT_EQ(img.pixelColor(0, 5), QColor(171, 173, 179));
  EXPECT_EQ(img.pixelColor(1, 5), QColor(255, 255, 255));
}
