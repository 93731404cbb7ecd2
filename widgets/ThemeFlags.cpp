/*
 * Keeps the desktop flags and routes each beep to the installed beeper or, when there is none, to
 * Qt's.
 */
#include "widgets/ThemeFlags.h"

#include <QApplication>

bool ThemesActive = true;
bool IsVistaOrLater = true;
bool IsWin2000OrLater = true;
bool IsXPOrLater = true;
bool ColouredSeparators = ThemesActive;

namespace {
TControlBeeper* InstalledBeeper = nullptr;
}  // namespace

// The pointer is not owned; null brings back the default beep.
void InstallControlBeeper(TControlBeeper* Beeper) { InstalledBeeper = Beeper; }

TControlBeeper* CurrentControlBeeper() { return InstalledBeeper; }

void ControlBeep() {
  if (InstalledBeeper)
    InstalledBeeper->Beep();
  else
    QApplication::beep();
}
