/*
 * Types, clicks and pastes into the integer and float spin edits and the one-arrow button, then
 * checks text, value, beeps and callbacks. A spin edit refuses bad characters as they come, but
 * leaves an out-of-range number in the field until the focus moves away, so some tests read the
 * text both before and after Leave(). Value() clamps as it reads. The decimal separator and the
 * clipboard are shared by the whole process, so TSeparator puts the separator back and the paste
 * tests load the clipboard before each paste.
 */
#include "widgets/SpinEdits.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <utility>
#include <vector>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"
#include "platform/Text.h"
#include "widgets/PrevNextButton.h"

using namespace controls_test;

namespace {
// Swaps the global decimal separator for the length of a scope. Saved is initialised before the
// constructor body runs, so it holds the old character, which the destructor puts back even when
// an ASSERT returns early.
struct TSeparator {
  char Saved = DecimalSeparator;
  explicit TSeparator(char c) { DecimalSeparator = c; }
  ~TSeparator() { DecimalSeparator = Saved; }
};

// Moves the focus to the field made by Other(), which makes the spin edit clamp and reformat its
// text. Other() must have been called on the same host first: findChild gives null otherwise, and
// it is used unchecked.
void Leave(QWidget* host) {
  auto* other = host->findChild<QLineEdit*>("Other");
  other->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
}

// The host owns the field as its parent. The object name is what Leave() searches for, so the two
// must match.
QLineEdit* Other(QWidget* host) {
  auto* e = new QLineEdit(host);
  e->setObjectName("Other");
  e->move(0, 150);
  e->show();
  return e;
}
}  // namespace

TEST(SpinEdit, FreshEditAcceptsAnyIntegerAndSign) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  spin->show();
  EXPECT_EQ(spin->Text(), "0");
  EXPECT_EQ(spin->width(), 65);
  spin->setFocus();
  spin->selectAll();
  TBeepCounter beeps;
  // The selection puts the minus at the start, where it is allowed. The sign and six digits go in;
  // the "x" is refused with the one beep.
  QTest::keyClicks(spin, "-123456x");
  EXPECT_EQ(spin->Text(), "-123456");
  // No range has been set yet, so the value comes back unclamped.
  EXPECT_EQ(spin->Value(), -123456);
  EXPECT_EQ(beeps.Count, 1);
  // A sign is refused away from the start.
  QTest::keyClick(spin, Qt::Key_End);
  QTest::keyClick(spin, Qt::Key_Minus);
  EXPECT_EQ(spin->Text(), "-123456");
  EXPECT_EQ(beeps.Count, 2);
  // With a range starting at 0 no sign at all.
  spin->MinValue = 0;
  spin->MaxValue = 100;
  QTest::keyClick(spin, Qt::Key_Home);
  QTest::keyClick(spin, Qt::Key_Minus);
  EXPECT_EQ(beeps.Count, 3);
  // Control keys that are not editing keys are refused; copy is not.
  QTest::keyClick(spin, Qt::Key_B, Qt::ControlModifier);
  QTest::keyClick(spin, Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(beeps.Count, 5);
  QTest::keyClick(spin, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(beeps.Count, 5);
}

TEST(SpinEdit, EditingKeysWorkAsInAnyTextField) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  spin->MinValue = 0;
  // The redo case ends with 2509, above this bound. It stays because typed text is not clamped
  // while the field has the focus.
  spin->MaxValue = 1000;
  spin->show();
  QClipboard* clipboard = QApplication::clipboard();
  using TKeys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
  const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
  // "clip" in the last two columns is a placeholder for the "42" that the clipboard holds at the
  // start of each case; the other entries are literal.
  const struct {
    const char* What;
    TKeys Keys;
    const char* Text;       // the field's text afterwards
    const char* Clipboard;  // the clipboard afterwards
  } cases[] = {
      {"Ctrl+A then a digit replaces all", {{Qt::Key_A, ctrl}, {Qt::Key_7, {}}}, "7", "clip"},
      {"Ctrl+A, Ctrl+C copies all", {{Qt::Key_A, ctrl}, {Qt::Key_C, ctrl}}, "250", "250"},
      {"Ctrl+A, Ctrl+X cuts all", {{Qt::Key_A, ctrl}, {Qt::Key_X, ctrl}}, "", "250"},
      {"Ctrl+A, Ctrl+V pastes a number", {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}}, "clip", "clip"},
      {"Shift+Insert pastes too", {{Qt::Key_A, ctrl}, {Qt::Key_Insert, Qt::ShiftModifier}}, "clip", "clip"},
      {"Ctrl+Z undoes a digit", {{Qt::Key_9, {}}, {Qt::Key_Z, ctrl}}, "250", "clip"},
      {"Ctrl+Shift+Z redoes it", {{Qt::Key_9, {}}, {Qt::Key_Z, ctrl}, {Qt::Key_Z, ctrl | Qt::ShiftModifier}},
       "2509", "clip"},
      {"Ctrl+Z undoes a paste", {{Qt::Key_A, ctrl}, {Qt::Key_V, ctrl}, {Qt::Key_Z, ctrl}}, "250", "clip"},
  };
  for (const auto& c : cases) {
    clipboard->setText("42");
    spin->SetText("250");
    spin->setFocus();
    // The cursor goes behind "250", so that typing 9 gives "2509".
    spin->setCursorPosition(3);
    // Made anew for each case after the setup, so it counts the beeps of the listed keys alone.
    TBeepCounter beeps;
    for (const auto& [key, modifiers] : c.Keys) QTest::keyClick(spin, key, modifiers);
    const auto expected = [](const char* text) { return std::string(text) == "clip" ? std::string("42") : text; };
    EXPECT_EQ(spin->Text(), expected(c.Text)) << c.What;
    EXPECT_EQ(clipboard->text().toStdString(), expected(c.Clipboard)) << c.What;
    EXPECT_EQ(beeps.Count, 0) << c.What;
  }
}

TEST(SpinEdit, APasteIsTakenWholeOrRefusedWhole) {
  // Has to come before the edits are built and filled, since they format and read their text with
  // the global separator.
  TSeparator comma(',');
  auto host = ShownHost();
  auto* other = Other(host.get());
  QClipboard* clipboard = QApplication::clipboard();
  enum TKind { Int, Float };
  enum TAt { All, End, Start };
  // The rule applies to the text that would result, not just to the pasted piece: "1" at the start
  // of "5" gives "15", while "-3" at its end would give "5-3" and is refused. White space is
  // dropped first, so "1 000" becomes "1000". A float "2.5" turns into "2,5" on pasting and into
  // "2,50" only when the field is left and the format is applied.
  const struct {
    TKind Kind;
    double Min, Max;
    const char* Format;  // float only
    const char* Before;
    TAt At;
    const char* Pasted;
    const char* After;  // the text after the paste
    const char* Shown;  // the text once the field is left
    bool Beep;
  } cases[] = {
      {Int, 0, 100, "", "50", All, "42", "42", "42", false},
      {Int, 0, 100, "", "50", All, "12a", "50", "50", true},
      {Int, 0, 100, "", "50", All, " 42\n", "42", "42", false},
      {Int, 0, 100000, "", "5", All, "1 000", "1000", "1000", false},
      {Int, 0, 100, "", "50", All, "250", "250", "100", false},  // clamped when left, as typed
      {Int, 0, 100, "", "50", All, "-5", "50", "50", true},       // no sign in this range
      {Int, -50, 50, "", "5", All, "-5", "-5", "-5", false},
      {Int, -50, 50, "", "5", End, "-3", "5", "5", true},  // a sign only at the start
      {Int, 0, 100, "", "5", Start, "1", "15", "15", false},
      {Int, 0, 100, "", "50", All, "4.5", "50", "50", true},
      {Float, 0, 100, "0.00", "1,00", All, "2.5", "2,5", "2,50", false},  // "." is the separator
      {Float, 0, 100, "0.00", "1,00", All, "2,5,1", "1,00", "1,00", true},
      {Float, 0, 100, "0.00", "1,00", End, ",5", "1,00", "1,00", true},  // one separator only
      {Float, 0, 100, "0", "1", All, "2.5", "1", "1", true},            // no separator in "0"
      {Float, -10, 10, "0.00", "1,00", All, "-2,25", "-2,25", "-2,25", false},
  };
  for (const auto& c : cases) {
    // Each row gets a fresh edit. The host is its parent too, but a QObject destroyed first
    // removes itself from its parent, so it is not deleted twice.
    std::unique_ptr<TCustomSpinEdit> spin;
    if (c.Kind == Int) {
      auto* i = new TSpinEdit2(host.get(), "Spin");
      i->MinValue = int(c.Min);
      i->MaxValue = int(c.Max);
      spin.reset(i);
    } else {
      auto* f = new TFloatSpinEdit(host.get(), "Spin");
      f->MinValue = c.Min;
      f->MaxValue = c.Max;
      // Set before the text, because the format also decides whether a separator is accepted: "0"
      // has none.
      f->SetFormat(c.Format);
      spin.reset(f);
    }
    spin->show();
    spin->SetText(c.Before);
    spin->setFocus();
    if (c.At == All) spin->selectAll();
    else spin->setCursorPosition(c.At == End ? int(spin->text().size()) : 0);
    clipboard->setText(QString::fromUtf8(c.Pasted));
    TBeepCounter beeps;
    QTest::keyClick(spin.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin->Text(), c.After) << c.Pasted;
    // A refused paste beeps once as a whole, not once for each bad character.
    EXPECT_EQ(beeps.Count, c.Beep ? 1 : 0) << c.Pasted;
    Leave(host.get());
    EXPECT_EQ(spin->Text(), c.Shown) << c.Pasted;
    other->clearFocus();
  }
}

TEST(SpinEdit, ThePasteOfTheContextMenuIsCheckedAlike) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  spin->MinValue = 0;
  spin->MaxValue = 100;
  spin->show();
  spin->SetText("50");
  spin->setFocus();
  spin->selectAll();
  TBeepCounter beeps;
  // The refused "7x" must leave the selection as it was: the "73" that follows then replaces "50"
  // instead of landing beside it.
  for (const char* pasted : {"7x", "73"}) {
    QApplication::clipboard()->setText(pasted);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), spin->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(spin, &menuEvent);
    // Unlike the drop-down menus, this one does not block: sendEvent returns with the menu still
    // open, so it can be searched and clicked from here.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    // Qt puts the shortcut behind a tab in the action's text, which finds Paste whatever language
    // the caption is in.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction* a : menu->actions())
      if (a->text().endsWith("\t" + pasteKeys)) paste = a;
    ASSERT_NE(paste, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    QApplication::processEvents();
  }
  EXPECT_EQ(spin->Text(), "73");
  EXPECT_EQ(beeps.Count, 1);  // the first, refused whole
}

TEST(SpinEdit, LeavingClampsAndKeepsEmpty) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  Other(host.get());
  spin->show();
  spin->MinValue = 0;
  spin->MaxValue = 100;
  int changes = 0;
  spin->OnChange = [&] { ++changes; };
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "250");
  // How many changes the typing made does not matter here; the clamp from 250 to 100 must add
  // exactly one.
  const int typed = changes;
  Leave(host.get());
  EXPECT_EQ(spin->Text(), "100");
  EXPECT_EQ(changes, typed + 1);
  spin->setFocus();
  spin->clear();
  Leave(host.get());
  EXPECT_EQ(spin->Text(), "");
  // Leaving an empty field does not fill in a number, although Value() still has to return one and
  // gives the minimum.
  EXPECT_TRUE(spin->IsTextEmpty());
  EXPECT_EQ(spin->Value(), 0);
  spin->MinValue = 5;
  EXPECT_EQ(spin->Value(), 5);  // an empty text reads as the minimum
}

TEST(SpinEdit, ClampingTable) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  // Equal bounds mean no range, so -99999 passes through 0..0. Otherwise the number goes to the
  // nearer bound: 250 in 0..100 gives 100. Text that is no number gives the minimum, as "abc"
  // gives 10, and 99999999999, too large for an int, gives 0 in the row without a range.
  const struct {
    int Min, Max;
    const char* Text;
    int Value;
  } cases[] = {
      {0, 0, "-99999", -99999}, {0, 100, "250", 100}, {-50, 50, "-70", -50}, {10, 400, "abc", 10},
      {10, 400, "", 10},        {1, 50, "25", 25},     {0, 0, "99999999999", 0},
  };
  for (const auto& c : cases) {
    spin->MinValue = c.Min;
    spin->MaxValue = c.Max;
    spin->SetText(c.Text);
    EXPECT_EQ(spin->Value(), c.Value) << c.Text;
  }
  spin->MinValue = 0;
  spin->MaxValue = 100;
  // The setter clamps before it writes the text, so no focus change is needed.
  spin->SetValue(1000);
  EXPECT_EQ(spin->Text(), "100");
}

TEST(SpinEdit, ArrowKeysAndUpDownStopAtBounds) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  spin->show();
  spin->MinValue = 0;
  spin->MaxValue = 10;
  spin->Increment = 4;
  spin->SetValue(5);
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 9);
  // 9 + 4 would be 13, so the step is cut short at the maximum instead of being refused.
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 10);
  TUpDown* ud = spin->UpDown();
  ASSERT_NE(ud, nullptr);
  EXPECT_EQ(ud->width(), 15);
  // A point near the bottom hits the lower half, which steps down: 10 - 4 = 6. The click near the
  // top then goes back to 10.
  QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(ud->width() / 2, ud->height() - 3));
  EXPECT_EQ(spin->Value(), 6);
  QTest::mouseClick(ud, Qt::LeftButton, {}, QPoint(ud->width() / 2, 2));
  EXPECT_EQ(spin->Value(), 10);
  // The arrow keys go with the up-down: once it is hidden, Down leaves 10 alone. The pointer ud is
  // not used after this.
  spin->SetShowUpDown(false);
  EXPECT_EQ(spin->UpDown(), nullptr);
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->Value(), 10);
}

TEST(SpinEdit, ReadOnlyBeepsAndKeepsValue) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  QMenu menu;
  menu.addAction("20");
  // Gives the drop button something to open. Nothing is queued to answer the menu, so the
  // read-only edit has to keep it closed.
  spin->DropDownMenu = &menu;
  spin->SetShowDropButton(true);
  spin->show();
  spin->SetValue(3);
  spin->setReadOnly(true);
  TBeepCounter beeps;
  QTest::mouseClick(spin->UpDown(), Qt::LeftButton, {}, QPoint(5, 2));
  spin->DropButtonClick();
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(spin->Value(), 3);
  // The total for three attempts: the up-down click, the drop button and the Up key.
  EXPECT_EQ(beeps.Count, 2);
}

TEST(SpinEdit, QuietSetterAndRememberedText) {
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  spin->MinValue = -10;
  spin->MaxValue = 10;
  int changes = 0;
  spin->OnChange = [&] { ++changes; };
  spin->SetValueQuiet(7);
  EXPECT_EQ(spin->Text(), "7");
  EXPECT_EQ(changes, 0);
  spin->SetValue(-3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(spin->RememberedText(), "-3");
  // A remembered number is clamped like a set one: 42 becomes 10.
  spin->RestoreRememberedText("42", true);
  EXPECT_EQ(spin->Value(), 10);
  // Unreadable remembered text becomes 0, not the minimum of -10, which differs from how
  // unreadable text in the field is read.
  spin->RestoreRememberedText("x", false);
  EXPECT_EQ(spin->Value(), 0);
  // Both restores changed the value, yet only one of them raised OnChange, taking the count from 1
  // to 2.
  EXPECT_EQ(changes, 2);
  // OnChange is back after a quiet set.
  spin->SetValue(4);
  EXPECT_EQ(changes, 3);
}

TEST(FloatSpinEdit, SeparatorRules) {
  TSeparator comma(',');
  auto host = ShownHost();
  auto* spin = new TFloatSpinEdit(host.get(), "Spin");
  spin->show();
  EXPECT_EQ(spin->Text(), "0,00");
  spin->setFocus();
  spin->selectAll();
  TBeepCounter beeps;
  // The first "." goes in as ",", and the second is refused with a beep because the text already
  // has a separator.
  QTest::keyClicks(spin, "12.5.");
  EXPECT_EQ(spin->Text(), "12,5");  // "." types the user's separator, once only
  EXPECT_EQ(beeps.Count, 1);
  EXPECT_DOUBLE_EQ(spin->Value(), 12.5);
  spin->SetText("3.25");  // a pasted point reads too
  EXPECT_DOUBLE_EQ(spin->Value(), 3.25);
  // A new format rewrites the text at once, so 3.25 shows as "3".
  spin->SetFormat("0");
  EXPECT_EQ(spin->Text(), "3");
  spin->selectAll();
  // The format "0" has no decimals, so the "." is refused and brings the beeps to 2.
  QTest::keyClicks(spin, "7.");
  EXPECT_EQ(spin->Text(), "7");
  EXPECT_EQ(beeps.Count, 2);
  spin->SetFormat("");
  EXPECT_EQ(spin->Format(), "0.00");
  EXPECT_EQ(spin->Text(), "7,00");
}

TEST(FloatSpinEdit, ValuesFormatsAndMemory) {
  auto host = ShownHost();
  auto* spin = new TFloatSpinEdit(host.get(), "Spin");
  spin->MinValue = -359;
  spin->MaxValue = 359;
  spin->SetText("abc");
  // As with integers, text that is no number reads as the minimum.
  EXPECT_DOUBLE_EQ(spin->Value(), -359);
  spin->SetValue(400);
  EXPECT_EQ(spin->Text(), "359.00");
  spin->SetValue(1.005);
  spin->Increment = 0.5;
  // 2.125 is exact in binary, so this is a true half: rounding to even would give 2.12.
  spin->SetValue(2.125);
  EXPECT_EQ(spin->Text(), "2.13");  // halves away from zero
  // Rounds to zero, and the minus sign must go with it: "0.00", not "-0.00".
  spin->SetValue(-0.001);
  EXPECT_EQ(spin->Text(), "0.00");
  spin->SetValue(10);
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->Text(), "9.50");
  // The remembered form drops the padding zero that the format shows.
  EXPECT_EQ(spin->RememberedText(), "9.5");
  {
    // Remembered text uses a point whatever the user's separator is, so it survives a change of
    // locale: "12.75" is read, shown as "12,75" and remembered as "12.75" again. The scope ends
    // before the pictures below, which expect a point.
    TSeparator comma(',');
    spin->RestoreRememberedText("12.75", true);
    EXPECT_EQ(spin->Text(), "12,75");
    EXPECT_EQ(spin->RememberedText(), "12.75");
  }
  // "0" is a digit that is always shown and "#" one that is shown only if needed: 0.5 gives ".5"
  // with "#.##", and 0.04 gives "0.0" with "0.0". Halves round away from zero on both sides, so
  // -2.5 gives "-3".
  const struct {
    const char* Picture;
    double Value;
    const char* Text;
  } pictures[] = {{"0", 2.5, "3"}, {"0", -2.5, "-3"}, {"0.0", 0.04, "0.0"}, {"#.##", 0.5, ".5"}, {"0.##", 1.2, "1.2"}};
  for (const auto& p : pictures) EXPECT_EQ(FormatFloatPicture(p.Picture, p.Value), p.Text) << p.Picture;
}

TEST(SpinEdit, PresetMenu) {
  TManualClock clock;
  auto host = ShownHost();
  auto* spin = new TSpinEdit2(host.get(), "Spin");
  QMenu menu;
  for (const char* t : {"800 x 600", "50%  (1:2)", "&25"}) menu.addAction(t);
  spin->DropDownMenu = &menu;
  spin->SetShowDropButton(true);
  spin->show();
  EXPECT_EQ(spin->DropButton()->width(), 15);
  EXPECT_EQ(spin->UpDown()->x() + spin->UpDown()->width(), spin->DropButton()->x());  // side by side
  int changes = 0, selects = 0;
  bool lastChanged = true;
  spin->OnChange = [&] { ++changes; };
  spin->OnSelectItem = [&](bool changed) {
    ++selects;
    lastChanged = changed;
  };
  // Queued first, because DropButtonClick returns only when the menu has closed; the text is
  // checked straight after it.
  WhenMenuShown("800 x 600");
  spin->DropButtonClick();
  EXPECT_EQ(spin->Text(), "800");
  // The menu remembers which control dropped it, so a menu shared by several controls can tell
  // them apart.
  EXPECT_EQ(PopupComponent(&menu), spin);
  EXPECT_TRUE(lastChanged);
  // Too soon after closing: nothing opens.
  clock.Now += 200;
  bool opened = false;
  QTimer::singleShot(0, [&] {
    opened = QApplication::activePopupWidget() != nullptr;
    // Would end a menu opened by mistake, so that the test fails instead of hanging.
    if (auto* m = QApplication::activePopupWidget()) m->close();
  });
  spin->DropButtonClick();
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  // Now 400 after the close. The drop was refused at 200 and works here, so the pause ends
  // somewhere between the two.
  clock.Now += 200;
  WhenMenuShown("50%  (1:2)");
  spin->DropButtonClick();
  EXPECT_EQ(spin->Text(), "50");
  clock.Now += 1000;
  const int before = changes;
  WhenMenuShown("50%  (1:2)");
  spin->DropButtonClick();
  // The picks were 800, 50 and 50 again; the refused drop adds none. Picking the same preset twice
  // reports false and raises no OnChange.
  EXPECT_EQ(selects, 3);
  EXPECT_FALSE(lastChanged);
  EXPECT_EQ(changes, before);
  SaveScreen(host.get(), "controls_spin_edit");
  EXPECT_EQ(TCustomSpinEdit::CaptionToValueText("&25"), "25");
  // The sign and the decimal point belong to the number; the unit behind it is cut off.
  EXPECT_EQ(TCustomSpinEdit::CaptionToValueText("-1.5 px"), "-1.5");
}

TEST(PrevNextButton, ClickModes) {
  auto host = ShownHost();
  auto* b = new TPrevNextButton(host.get(), "Btn");
  b->move(20, 20);
  b->show();
  EXPECT_EQ(b->size(), QSize(SystemScrollArrowWidth, SystemScrollArrowWidth));
  int clicks = 0;
  b->OnClick = [&] { ++clicks; };
  TMyUpDown* ud = b->UpDown();
  // The up-down inside is larger than the button and shifted, so a point has to be converted: with
  // the stDown offset of (-1, -19), the button's (8, 8) is (9, 27) there.
  const QPoint inside = ud->mapFrom(b, QPoint(8, 8));
  // Released outside: no click.
  QTest::mousePress(ud, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(ud, Qt::LeftButton, {}, ud->mapFrom(b, QPoint(8, 8)) + QPoint(200, 200));
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(ud, Qt::LeftButton, {}, inside);
  EXPECT_EQ(clicks, 1);
  b->SetClickMode(cmDown);
  QTest::mousePress(ud, Qt::LeftButton, {}, inside);
  // In this mode the press itself counts, and the release below adds nothing.
  EXPECT_EQ(clicks, 2);
  QTest::mouseRelease(ud, Qt::LeftButton, {}, inside);
  EXPECT_EQ(clicks, 2);
  b->SetClickMode(cmMulti);
  QTest::mousePress(ud, Qt::LeftButton, {}, inside);
  // Long enough for the first repeat and several more. The check needs only the press and two
  // repeats on top of the 2 clicks so far, which leaves room for slow timers.
  QTest::qWait(TUpDown::RepeatDelay + 3 * TUpDown::RepeatInterval + 30);
  QTest::mouseRelease(ud, Qt::LeftButton, {}, inside);
  EXPECT_GE(clicks, 5);  // the press and the repeats while held
  b->setEnabled(false);
  EXPECT_FALSE(ud->isEnabled());

  // The button shows one half of an up-down about twice its length. Moved up by 19, the
  // 37-pixel-high control leaves its lower 18 rows in view for stDown; at -1 the upper half shows
  // for stUp. stLeft and stRight do the same sideways.
  const struct {
    TPNStyle Style;
    QRect Expected;
  } layouts[] = {{stDown, QRect(-1, -19, 19, 37)}, {stUp, QRect(-1, -1, 19, 37)},
                 {stLeft, QRect(-1, -1, 37, 18)}, {stRight, QRect(-19, -1, 37, 18)}};
  for (const auto& l : layouts) {
    b->SetStyle(l.Style);
    EXPECT_EQ(ud->geometry(), l.Expected) << l.Style;
  }
}

// The one visible half shows its whole frame: every edge is darker than the face.
TEST(PrevNextButton, DrawsItsFrameOnEveryEdge) {
  auto host = ShownHost();
  for (TPNStyle style : {stDown, stUp, stLeft, stRight}) {
    auto* b = new TPrevNextButton(host.get(), nullptr);
    b->SetStyle(style);
    b->move(10, 10);
    b->show();
    const QImage img = b->grab().toImage();
    ASSERT_EQ(img.size(), QSize(SystemScrollArrowWidth, SystemScrollArrowWidth));
    const int w = img.width(), h = img.height();
    // The face colour is sampled just inside the frame, near the corner and away from the arrow in
    // the middle.
    const int face = qGray(img.pixel(3, 3));
    // The edges the layout leaves inside the button (a half has an odd share of
    // the up-down, so one edge may sit a pixel in).
    auto edgeDarker = [&](QPoint a, QPoint b2) {
      // One of the two pixels is enough, but it must be more than 20 grey levels darker than the
      // face, so a slight shade does not pass for a frame.
      return qGray(img.pixel(a)) < face - 20 || qGray(img.pixel(b2)) < face - 20;
    };
    EXPECT_TRUE(edgeDarker({w / 2, 0}, {w / 2, 1})) << "top, style " << style;
    EXPECT_TRUE(edgeDarker({w / 2, h - 1}, {w / 2, h - 2})) << "bottom, style " << style;
    EXPECT_TRUE(edgeDarker({0, h / 2}, {1, h / 2})) << "left, style " << style;
    EXPECT_TRUE(edgeDarker({w - 1, h / 2}, {w - 2, h / 2})) << "right, style " << style;
    if (style == stDown) SaveScreen(b, "controls_prev_next_down");
    // Removes the button from the host before the next style is built at the same place.
    delete b;
  }
}
