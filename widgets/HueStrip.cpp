/*
 * Paints a hue scale across the widget and reports the hue under a left press through OnHue.
 * Painting and pressing both go through HueAt, so the hue reported matches the colour seen.
 */
#include "widgets/HueStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/QtCursors.h"
#include "raster/pixels/ColorUtils.h"
#include "platform/qt/Controls.h"

THueStrip::THueStrip(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(name);
  setCursor(ToQCursor(TCursor(5)));
}

// On a strip 720 wide D is 2, so X = 101 gives trunc(50.5) = 50.
int THueStrip::HueAt(double X, int Width) {
  if (Width <= 0) return 0;
  const double D = Width / 360.0;
  // A press on the last pixel (or past it, at fractional scales) stays on the wheel.
  return std::clamp(int(std::trunc(X / D)), 0, 359);
}

void THueStrip::paintEvent(QPaintEvent*) {
  QPainter P(this);
  for (int i = 0; i < width(); ++i) {
    const TColor C = HSVToColor(HueAt(i, width()), 255, 255);
    P.setPen(ToQColor(C));
    P.drawLine(i, 0, i, height() - 1);
  }
}

void THueStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (OnHue) OnHue(HueAt(event->position().x(), width()));
}
