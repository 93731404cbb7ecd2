#pragma once
// Qt keys in the platform's virtual-key numbering, and the platform's own
// name of a key.
#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/Input.h"

// 0 when the key has no virtual-key code here; keypad digits are 96..105.
uint16_t QtKeyToVirtualKey(int QtKey, bool Keypad);
// The shortcut of a key combination (its modifiers in the shortcut's bits);
// 0 when the key has no virtual-key code.
TShortCut KeyCombinationToShortCut(QKeyCombination Key);
// The first combination of the sequence; 0 for an empty sequence.
TShortCut KeySequenceToShortCut(const QKeySequence& Sequence);
// What the platform calls the key, for keys that have a printed name ("+",
// ",", "Num *"...); empty when it has none.
std::string PlatformKeyName(uint16_t VirtualKey);

// Caps Lock as the application's key events tell it: where the window system
// passes its modifier state along (X11, Wayland), every key event carries the
// lock bit; elsewhere each press of Caps Lock toggles it.
class TQtKeyboardState : public QObject, public TKeyboardState {
 public:
  explicit TQtKeyboardState(bool NativeLockBit);
  bool CapsLockOn() override { return FCapsLock; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FNativeLockBit;
  bool FCapsLock = false;
  // A key event reaches the filter once for each widget it passes through:
  // the Caps Lock press counts where it arrives, not again on its way up.
  const QEvent* FLastToggle = nullptr;
  QPointer<QWidget> FLastWidget;
};
// Watches the application's key events and makes them CurrentKeyboardState()
// (needs a QGuiApplication).
void InstallQtKeyboardState();
