/*
 * Maps the program's cursor numbers to Qt cursors. Positive numbers are looked up in a table that
 * SetCustomCursor fills, and the rest go through a fixed switch; both ways end in the arrow when
 * nothing matches.
 */
#include "platform/qt/QtCursors.h"

#include <map>

namespace {
// The table is built on first use, so a cursor can be registered even while other static objects
// are still being set up.
std::map<TCursor, QCursor>& CursorTable() {
  static std::map<TCursor, QCursor> table;
  return table;
}
}  // namespace

void SetCustomCursor(TCursor number, const QCursor& cursor) { CursorTable()[number] = cursor; }

bool HasCustomCursor(TCursor number) { return CursorTable().count(number) != 0; }

QCursor ToQCursor(TCursor cursor) {
  if (cursor > 0) {
    const auto it = CursorTable().find(cursor);
    // The search uses find because operator[] would add an entry for an unknown number, and
    // HasCustomCursor would then report it as present.
    return it != CursorTable().end() ? it->second : QCursor(Qt::ArrowCursor);
  }
  switch (cursor) {
    case crNone: return QCursor(Qt::BlankCursor);
    case crCross: return QCursor(Qt::CrossCursor);
    case crIBeam: return QCursor(Qt::IBeamCursor);
    case crSizeNESW: return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS: return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE: return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE: return QCursor(Qt::SizeHorCursor);
    case crUpArrow: return QCursor(Qt::UpArrowCursor);
    case crHourGlass:
    case crSQLWait: return QCursor(Qt::WaitCursor);
    case crDrag:
    case crMultiDrag: return QCursor(Qt::DragCopyCursor);
    case crNoDrop:
    case crNo: return QCursor(Qt::ForbiddenCursor);
    case crHSplit: return QCursor(Qt::SplitHCursor);
    case crVSplit: return QCursor(Qt::SplitVCursor);
    case crAppStart: return QCursor(Qt::BusyCursor);
    case crHelp: return QCursor(Qt::WhatsThisCursor);
    case crHandPoint: return QCursor(Qt::PointingHandCursor);
    case crSizeAll: return QCursor(Qt::SizeAllCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}
