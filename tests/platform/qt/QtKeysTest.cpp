// Caps Lock read from the application's key events.
#include "platform/qt/QtKeys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace {

// A key press whose native modifier state the window system filled in.
void PressWithNativeState(QWidget* w, int key, quint32 nativeModifiers) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, 0, 0, nativeModifiers);
  QApplication::sendEvent(w, &press);
}

struct Watched {
  QWidget parent;
  QWidget* child = new QWidget(&parent);  // key events it ignores go on to the parent
  TQtKeyboardState state;
  TScopedKeyboardState installed{&state};
  explicit Watched(bool nativeLockBit) : state(nativeLockBit) { qApp->installEventFilter(&state); }
  ~Watched() { qApp->removeEventFilter(&state); }
};

}  // namespace

TEST(QtKeyboardState, TheNativeLockBitOfEveryKeyEventDecides) {
  Watched w(true);
  EXPECT_FALSE(IsCapsLockOn());
  PressWithNativeState(w.child, Qt::Key_Left, 0x2);
  EXPECT_TRUE(IsCapsLockOn());
  EXPECT_EQ(ArrowKeyStep(1, {}), 8);
  PressWithNativeState(w.child, Qt::Key_A, 0x2 | 0x1);  // Shift too
  EXPECT_TRUE(IsCapsLockOn());
  PressWithNativeState(w.child, Qt::Key_Right, 0);
  EXPECT_FALSE(IsCapsLockOn());
  EXPECT_EQ(ArrowKeyStep(1, {}), 1);
  EXPECT_EQ(ArrowKeyStep(1, {ssShift}), 8);
}

TEST(QtKeyboardState, WithoutNativeStateEachCapsLockPressToggles) {
  Watched w(false);
  QTest::keyClick(w.child, Qt::Key_CapsLock);
  EXPECT_TRUE(IsCapsLockOn());
  EXPECT_EQ(ArrowKeyStep(2, {}), 16);
  // Other keys, whatever their native state, leave it.
  PressWithNativeState(w.child, Qt::Key_Left, 0);
  EXPECT_TRUE(IsCapsLockOn());
  QTest::keyClick(w.child, Qt::Key_CapsLock);
  EXPECT_FALSE(IsCapsLockOn());
  QTest::keyClick(&w.parent, Qt::Key_CapsLock);
  EXPECT_TRUE(IsCapsLockOn());
}

TEST(QtKeyboardState, InstalledForTheApplication) {
  TScopedKeyboardState none{nullptr};
  InstallQtKeyboardState();
  ASSERT_NE(CurrentKeyboardState(), nullptr);
  QWidget w;
  const bool before = IsCapsLockOn();
  QTest::keyClick(&w, Qt::Key_CapsLock);
  EXPECT_NE(IsCapsLockOn(), before);
  QTest::keyClick(&w, Qt::Key_CapsLock);
  EXPECT_EQ(IsCapsLockOn(), before);
}
