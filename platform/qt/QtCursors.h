#pragma once
// The Qt shape of a cursor number.
#include <QCursor>

#include "platform/Input.h"

// crDefault and numbers without a standard shape give the arrow; crNone hides the cursor.
QCursor ToQCursor(TCursor cursor);
