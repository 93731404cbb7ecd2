#include "platform/Input.h"

namespace {
TKeyboardState* Installed = nullptr;
}

void InstallKeyboardState(TKeyboardState* State) { Installed = State; }

TKeyboardState* CurrentKeyboardState() { return Installed; }

bool IsCapsLockOn() { return Installed && Installed->CapsLockOn(); }

bool ArrowKeyDelta(uint16_t Key, int& DX, int& DY) {
  DX = DY = 0;
  switch (Key) {
    case VK_LEFT: DX = -1; return true;
    case VK_RIGHT: DX = 1; return true;
    case VK_UP: DY = -1; return true;
    case VK_DOWN: DY = 1; return true;
    default: return false;
  }
}

int ArrowKeyStep(int Base, TShiftState Shift) { return Shift.Contains(ssShift) || IsCapsLockOn() ? 8 * Base : Base; }
