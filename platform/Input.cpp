/*
 * Keeps one borrowed keyboard-state pointer, null until installed, which the Caps Lock query
 * consults.
 */
#include "platform/Input.h"

namespace {
TKeyboardState* Installed = nullptr;
}

void InstallKeyboardState(TKeyboardState* State) { Installed = State; }

TKeyboardState* CurrentKeyboardState() { return Installed; }

bool IsCapsLockOn() { return Installed && Installed->CapsLockOn(); }
