/*
 * Holds display flags, all true at start, and a beep that ControlBeepHook replaces when set.
 */
#include "shell/ThemeFlags.h"

#include <QApplication>

bool ThemesActive = true;
bool IsVistaOrLater = true;
bool IsWin2000OrLater = true;
bool IsXPOrLater = true;
bool ColouredSeparators = ThemesActive;

std::function<void()> ControlBeepHook;

void ControlBeep() {
  if (ControlBeepHook)
    ControlBeepHook();
  else
    QApplication::beep();
}
