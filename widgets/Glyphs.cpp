#include "widgets/Glyphs.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include "platform/qt/Controls.h"

void SetPipetteGlyph(TSpeedButton* button) {
  if (!button) return;
  QPixmap glyph(16, 16);
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    // The bulb at the top right, the glass tube down to the tip at the bottom left.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QRectF(10, 1, 5, 5));
    p.setBrush(QColor(200, 220, 240));
    QPainterPath tube;
    tube.moveTo(11, 4);
    tube.lineTo(13, 6);
    tube.lineTo(4, 15);
    tube.lineTo(2, 15);
    tube.lineTo(2, 13);
    tube.closeSubpath();
    p.drawPath(tube);
  }
  button->setIcon(QIcon(glyph));
}

void SetFolderGlyph(TSpeedButton* button) {
  if (!button) return;
  QPixmap glyph(16, 16);
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    // A manila folder: the tab at the top left, the front flap lower.
    p.setPen(QPen(QColor(150, 110, 30), 1));
    p.setBrush(QColor(230, 190, 90));
    p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
    p.setBrush(QColor(250, 215, 120));
    p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(3, 7), QPoint(15, 7), QPoint(14, 13)}));
  }
  button->setIcon(QIcon(glyph));
}
