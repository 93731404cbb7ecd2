#pragma once
// The vocabulary of pointer and keyboard input that pure code shares with the
// windowing layer: cursor numbers, mouse buttons and shift states.
#include <cstdint>
#include <initializer_list>

#include "platform/ScopedInstall.h"

// Cursor numbers: the standard shapes are negative, 0 is the control's default.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShiftStateItem> items) {
    for (TShiftStateItem s : items) Include(s);
  }
  constexpr bool Contains(TShiftStateItem s) const { return (FBits >> s) & 1; }
  constexpr void Include(TShiftStateItem s) { FBits = uint8_t(FBits | (1u << s)); }
  constexpr void Exclude(TShiftStateItem s) { FBits = uint8_t(FBits & ~(1u << s)); }
  friend constexpr bool operator==(const TShiftState&, const TShiftState&) = default;

 private:
  uint8_t FBits = 0;
};

// Virtual key codes of the keys the views handle (the platform's numbering).
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_MENU = 0x12;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;
constexpr uint16_t VK_DELETE = 0x2E;

// A menu shortcut: the virtual key in the low byte, the modifiers in bits 13..15.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The lock keys' state, which no key event carries; the windowing layer
// installs it. Without one, the locks read as off.
class TKeyboardState {
 public:
  virtual ~TKeyboardState() = default;
  virtual bool CapsLockOn() = 0;
};
void InstallKeyboardState(TKeyboardState* State);
TKeyboardState* CurrentKeyboardState();
using TScopedKeyboardState = TScopedInstall<TKeyboardState, InstallKeyboardState, CurrentKeyboardState>;

// Key handlers take 8 steps instead of 1 while it is on.
bool IsCapsLockOn();

// The unit step of an arrow key along each axis; false for any other key.
bool ArrowKeyDelta(uint16_t Key, int& DX, int& DY);
// An arrow key moves Base pixels, 8 times as many with Shift held or Caps Lock on.
int ArrowKeyStep(int Base, TShiftState Shift);
