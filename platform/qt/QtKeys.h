#pragma once
// Qt keys in the platform's virtual-key numbering, and the platform's own
// name of a key.
#include <QKeySequence>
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
