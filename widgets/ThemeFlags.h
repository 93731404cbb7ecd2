#pragma once
// Facts about the desktop that the program's own controls and the main window
// draw by, fixed to a modern desktop with visual styles. Tests may change them.
#include "platform/ScopedInstall.h"

extern bool ThemesActive;
extern bool IsVistaOrLater;
extern bool IsWin2000OrLater;
extern bool IsXPOrLater;
// Starts as ThemesActive; the settings reader clears it when the advanced display is off.
extern bool ColouredSeparators;

// Metrics of the desktop the designed geometry assumes (pixels at 96 dpi).
constexpr int SystemEdgeWidth = 2;          // a 3-D edge
constexpr int SystemBorderHeight = 1;       // a plain border
constexpr int SystemScrollArrowWidth = 17;  // the arrow of a horizontal scroll bar

// The beep with which the controls refuse input: the desktop's default beep
// unless another is installed (tests count them).
void ControlBeep();
class TControlBeeper {
 public:
  virtual ~TControlBeeper() = default;
  virtual void Beep() = 0;
};
void InstallControlBeeper(TControlBeeper* Beeper);
TControlBeeper* CurrentControlBeeper();
using TScopedControlBeeper = TScopedInstall<TControlBeeper, InstallControlBeeper, CurrentControlBeeper>;
