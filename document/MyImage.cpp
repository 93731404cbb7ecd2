/*
 * Turns arrow keys into scroll steps when KeyScroll is set, after the base class has seen the key,
 * and updates the cursor afterwards.
 */
#include "document/MyImage.h"

void TMyImage::KeyDown(uint16_t& Key, TShiftState Shift) {
  TMyCustomImage::KeyDown(Key, Shift);
  if (!KeyScroll || (SelectionControl && SelectionControl->IsVisible())) return;
  const int Step = Shift.Contains(ssShift) || IsCapsLockOn() ? 24 : 3;
  switch (Key) {
    case VK_LEFT: ScrollBy(-Step, 0); break;
    case VK_RIGHT: ScrollBy(Step, 0); break;
    case VK_UP: ScrollBy(0, -Step); break;
    case VK_DOWN: ScrollBy(0, Step); break;
    default: return;
  }
  UpdateCursor();
}
