/*
 * Draws each tool cursor from a vector path and registers it under a fixed number. LoadToolCursors
 * walks indexes 0 to 19; MakeCursor turns the path and hot spot from Art into a 32 by 32 pixmap
 * cursor. The same index selects the name in Names, so that table and the cases of Art must keep
 * one order.
 */
#include "shell/ToolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "platform/qt/QtCursors.h"

namespace {

// Entry i belongs to cursor number 5 + i, so "LIGNE" at index 2 is number 7.
constexpr const char* Names[ToolCursorCount] = {"PIPETTE", "LASSO",   "LIGNE", "SCEAU",   "EAU",   "AERO",   "TAMPON",
                                                "POLYGON", "MOV1",    "MOV2",  "MOV3",    "MAGIC", "DOIGT",  "RETOUCH",
                                                "BRUSH",   "CROSS2",  "MAIN",  "VIDE",    "MOVEADD", "MOVEDEL"};

// Each cursor: a small black drawing with a white halo, and its hot spot.
struct TCursorArt {
  QPainterPath Path;
  QPoint Hot;
};

QPainterPath Cross(int cx, int cy, int r) {
  QPainterPath p;
  p.moveTo(cx - r, cy);
  p.lineTo(cx + r, cy);
  p.moveTo(cx, cy - r);
  p.lineTo(cx, cy + r);
  return p;
}

QPainterPath Arrow() {
  QPainterPath p;
  p.moveTo(1, 1);
  p.lineTo(1, 17);
  p.lineTo(5, 13);
  p.lineTo(9, 20);
  p.lineTo(11, 19);
  p.lineTo(7, 12);
  p.lineTo(12, 12);
  p.closeSubpath();
  return p;
}

TCursorArt Art(int index) {
  TCursorArt a;
  QPainterPath& p = a.Path;
  switch (index) {
    case 0:  // pipette
      p.moveTo(2, 29);
      p.lineTo(18, 13);
      p.addRect(18, 6, 8, 8);
      a.Hot = {2, 29};
      break;
    case 1:  // lasso
      p.addEllipse(6, 4, 22, 12);
      p.moveTo(10, 15);
      p.cubicTo(6, 22, 12, 24, 4, 30);
      a.Hot = {4, 30};
      break;
    case 2:  // line
      p = Cross(7, 7, 6);
      p.moveTo(12, 12);
      p.lineTo(29, 29);
      a.Hot = {7, 7};
      break;
    case 3:  // fill bucket
      p.addRect(10, 10, 14, 14);
      p.moveTo(10, 10);
      p.lineTo(4, 22);
      a.Hot = {4, 26};
      break;
    case 4:  // water drop
      p.moveTo(16, 3);
      p.cubicTo(8, 16, 8, 28, 16, 28);
      p.cubicTo(24, 28, 24, 16, 16, 3);
      a.Hot = {16, 3};
      break;
    case 5:  // airbrush
      p.addRect(12, 8, 8, 18);
      p.moveTo(16, 8);
      p.lineTo(16, 2);
      a.Hot = {16, 1};
      break;
    case 6:  // clone stamp
      p.addRect(8, 18, 16, 6);
      p.addRect(13, 6, 6, 12);
      p |= Cross(4, 4, 3);
      a.Hot = {4, 4};
      break;
    case 7:  // polygon
      p = Cross(4, 4, 3);
      p.moveTo(10, 10);
      p.lineTo(28, 14);
      p.lineTo(20, 28);
      p.closeSubpath();
      a.Hot = {4, 4};
      break;
    case 8: case 9: case 10: {  // move, with 1 to 3 arrows
      p = Arrow();
      // Adds index - 7 bars, 5 pixels apart: index 8 gives one at x 16, index 10 gives three at
      // 16, 21 and 26.
      for (int i = 0; i <= index - 8; ++i) p.addRect(16 + 5 * i, 22, 3, 8);
      a.Hot = {1, 1};
      break;
    }
    case 11:  // magic wand
      p.moveTo(4, 28);
      p.lineTo(20, 12);
      p |= Cross(24, 8, 5);
      a.Hot = {24, 8};
      break;
    case 12:  // finger
      p.addRoundedRect(12, 2, 6, 18, 3, 3);
      p.addRoundedRect(8, 16, 16, 14, 4, 4);
      a.Hot = {15, 2};
      break;
    case 13:  // retouch
      p.addEllipse(6, 6, 20, 20);
      p |= Cross(16, 16, 3);
      a.Hot = {16, 16};
      break;
    case 14:  // brush
      p.moveTo(28, 2);
      p.lineTo(12, 18);
      p.addEllipse(3, 19, 10, 10);
      a.Hot = {4, 28};
      break;
    case 15:  // cross
      p = Cross(15, 15, 14);
      a.Hot = {15, 15};
      break;
    case 16:  // hand
      p.addRoundedRect(8, 10, 16, 18, 5, 5);
      // Four fingers, 3 wide every 4 pixels, start at x 8, 12, 16 and 20 and reach y 14,
      // overlapping the palm that begins at y 10.
      for (int i = 0; i < 4; ++i) p.addRoundedRect(8 + 4 * i, 2, 3, 12, 1.5, 1.5);
      a.Hot = {16, 16};
      break;
    case 17:  // empty
      // The path stays empty, so the cursor is fully transparent.
      a.Hot = {0, 0};
      break;
    case 18: case 19:  // move adding or removing
      p = Arrow();
      p.moveTo(18, 25);
      p.lineTo(28, 25);
      // The vertical stroke turns the minus into a plus for index 18; index 19 keeps the minus.
      if (index == 18) {
        p.moveTo(23, 20);
        p.lineTo(23, 30);
      }
      a.Hot = {1, 1};
      break;
  }
  return a;
}

QCursor MakeCursor(int index) {
  QPixmap pixmap(32, 32);
  // A new pixmap has undefined content, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  const TCursorArt a = Art(index);
  QPainter g(&pixmap);
  g.setRenderHint(QPainter::Antialiasing, false);
  // The wide white stroke must come first: the thin black one then covers its middle and leaves a
  // pixel of white on each side.
  g.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  g.drawPath(a.Path);
  g.setPen(QPen(Qt::black, 1));
  g.drawPath(a.Path);
  g.end();
  return QCursor(pixmap, a.Hot.x(), a.Hot.y());
}

}  // namespace

std::string ToolCursorName(TCursor number) {
  const int i = number - FirstToolCursor;
  // Number 24 gives index 19, "MOVEDEL"; 4 gives -1 and 25 gives 20, which both return an empty
  // string.
  return i >= 0 && i < ToolCursorCount ? Names[i] : "";
}

void LoadToolCursors() {
  for (int i = 0; i < ToolCursorCount; ++i) SetCustomCursor(TCursor(FirstToolCursor + i), MakeCursor(i));
}
