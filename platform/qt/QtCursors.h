#pragma once
// The Qt shape of a cursor number.
#include <QCursor>

#include "platform/Input.h"

// crDefault and numbers without a shape give the arrow; crNone hides the cursor;
// positive numbers are the program's own cursors placed in the cursor table.
QCursor ToQCursor(TCursor cursor);

// The program's cursor table: its own cursors at positive numbers.
void SetCustomCursor(TCursor number, const QCursor& cursor);
bool HasCustomCursor(TCursor number);
