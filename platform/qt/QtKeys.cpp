/*
 * Translates Qt key codes into virtual-key numbers, builds shortcuts from them and follows the
 * Caps Lock state. The shortcut functions and PlatformKeyName work without state, sharing one
 * table of punctuation and keypad keys. Caps Lock is tracked by an application-wide event filter,
 * which InstallQtKeyboardState creates once and also registers as the keyboard state.
 */
#include "platform/qt/QtKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include <array>
#include <utility>

namespace {

// Keys outside the letters, digits, function keys and the named keys, with
// the text the platform prints for them.
struct TOemKey {
  uint16_t Vk;
  int QtKey;
  const char* Name;
};
// Plus, minus, period and slash occur twice, once for the keypad and once for the main block, so a
// search by QtKey must check the block as well.
constexpr std::array<TOemKey, 17> kOemKeys{{
    {0x6A, Qt::Key_Asterisk, "Num *"},
    {0x6B, Qt::Key_Plus, "Num +"},
    {0x6D, Qt::Key_Minus, "Num -"},
    {0x6E, Qt::Key_Period, "Num Del"},
    {0x6F, Qt::Key_Slash, "Num /"},
    {0xBA, Qt::Key_Semicolon, ";"},
    {0xBB, Qt::Key_Plus, "+"},
    {0xBC, Qt::Key_Comma, ","},
    {0xBD, Qt::Key_Minus, "-"},
    {0xBE, Qt::Key_Period, "."},
    {0xBF, Qt::Key_Slash, "/"},
    {0xC0, Qt::Key_QuoteLeft, "`"},
    {0xDB, Qt::Key_BracketLeft, "["},
    {0xDC, Qt::Key_Backslash, "\\"},
    {0xDD, Qt::Key_BracketRight, "]"},
    {0xDE, Qt::Key_Apostrophe, "'"},
    {0x13, Qt::Key_Pause, "Pause"},
}};

bool IsKeypadOem(uint16_t vk) { return vk >= 0x6A && vk <= 0x6F; }

}  // namespace

uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad) {
  // Main-block digits have the same code in both numberings, while keypad digits start at 96: a 5
  // gives 53 in the main block and 101 on the keypad.
  if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return uint16_t(Keypad ? 96 + (QtKey - Qt::Key_0) : QtKey);
  if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) return uint16_t(QtKey);
  if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return uint16_t(112 + (QtKey - Qt::Key_F1));
  switch (QtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return VK_DELETE;
    default: break;
  }
  // The keypad flag must agree with the entry's block: Key_Plus gives 0x6B with it and 0xBB
  // without.
  for (const TOemKey& k : kOemKeys)
    if (k.QtKey == QtKey && IsKeypadOem(k.Vk) == Keypad) return k.Vk;
  // The "=+" key of the main block.
  if (QtKey == Qt::Key_Equal) return 0xBB;
  // An asterisk typed outside the keypad finds no match in the table and shares the keypad key's
  // code.
  if (QtKey == Qt::Key_Asterisk) return 0x6A;
  return 0;
}

TShortCut KeyCombinationToShortCut(QKeyCombination Key) {
  const Qt::KeyboardModifiers m = Key.keyboardModifiers();
  const uint16_t vk = QtKeyToVirtualKey(Key.key(), m.testFlag(Qt::KeypadModifier));
  // Without a key code the modifiers are dropped too, so a result never consists of modifier bits
  // alone.
  if (vk == 0) return 0;
  TShortCut s = vk;
  if (m.testFlag(Qt::ShiftModifier)) s |= scShift;
  if (m.testFlag(Qt::ControlModifier)) s |= scCtrl;
  if (m.testFlag(Qt::AltModifier)) s |= scAlt;
  return s;
}

TShortCut KeySequenceToShortCut(const QKeySequence& Sequence) {
  // Further combinations are ignored: Ctrl+K, Ctrl+C becomes Ctrl+K.
  return Sequence.isEmpty() ? 0 : KeyCombinationToShortCut(Sequence[0]);
}

std::string PlatformKeyName(uint16_t VirtualKey) {
  for (const TOemKey& k : kOemKeys)
    if (k.Vk == VirtualKey) return k.Name;
  return {};
}

namespace {
// The lock bit of the native modifier state, the same on X11 and in xkb.
constexpr quint32 NativeLockMask = 0x2;
}  // namespace

TQtKeyboardState::TQtKeyboardState(bool NativeLockBit) : FNativeLockBit(NativeLockBit) {}

bool TQtKeyboardState::eventFilter(QObject* Watched, QEvent* Event) {
  // A key event comes to the window first, then to the focus widget and up its parents.
  if ((Event->type() != QEvent::KeyPress && Event->type() != QEvent::KeyRelease) || !Watched->isWidgetType())
    return QObject::eventFilter(Watched, Event);
  const auto* Key = static_cast<const QKeyEvent*>(Event);
  auto* Widget = static_cast<QWidget*>(Watched);
  if (Key->key() == Qt::Key_CapsLock) {
    // The event's own modifiers are those from before the key acted.
    if (Event->type() == QEvent::KeyPress && !Key->isAutoRepeat()) {
      // The event's address alone does not prove a repeat, since a later event may reuse it; the
      // widget must also be an ancestor of the last one. A press going from an edit field to its
      // panel and then the window thus toggles once. If the last widget has been destroyed,
      // FLastWidget is null and the press counts as new.
      const bool GoingUp = Event == FLastToggle && FLastWidget && Widget != FLastWidget && Widget->isAncestorOf(FLastWidget);
      if (!GoingUp) FCapsLock = !FCapsLock;
      FLastToggle = Event;
      FLastWidget = Widget;
    }
  } else if (FNativeLockBit) {
    // Any other key event, press or release, resets the state from the lock bit, which also
    // corrects a change made while another application had the keyboard.
    FCapsLock = (Key->nativeModifiers() & NativeLockMask) != 0;
  }
  return QObject::eventFilter(Watched, Event);
}

void InstallQtKeyboardState() {
  const QString Platform = QGuiApplication::platformName();
  // The platform name is known only once the application object exists, so this must run after it
  // is created.
  static TQtKeyboardState State(Platform.startsWith("xcb") || Platform.startsWith("wayland"));
  QCoreApplication::instance()->installEventFilter(&State);
  InstallKeyboardState(&State);
}
