/*
 * Paints the label's text itself, elided afresh at each paint, so the full text stays in text().
 */
#include "widgets/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

QSize TElidedLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 4 + 2 * frameWidth(), QLabel::minimumSizeHint().height()};
}

// The preferred width is the minimum one, so a long path does not widen the layout.
QSize TElidedLabel::sizeHint() const { return {minimumSizeHint().width(), QLabel::sizeHint().height()}; }

QString TElidedLabel::ShownText() const {
  // The last 2 are the one-pixel insets paintEvent leaves on either side.
  const int room = contentsRect().width() - 2 * margin() - 2;
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(room, 0));
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawFrame(&p);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect().adjusted(margin() + 1, 0, -margin() - 1, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             ShownText());
}
