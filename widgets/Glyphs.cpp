#include "widgets/Glyphs.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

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
