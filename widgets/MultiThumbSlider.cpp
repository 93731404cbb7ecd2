/*
 * Paints the slider and turns mouse, keyboard and property requests into thumb moves. All of them
 * meet in Change, which lets OnBeforeChange adjust the value, limits it to the neighbouring thumbs
 * and the range, repaints and then reports through OnChange. FPendingMode tells the sources apart
 * and is set by the caller just before Change. Painting and hit testing both place a thumb with
 * ValueToPoint, so it is grabbed where it is drawn.
 */
#include "widgets/MultiThumbSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/Canvas.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/Paste24.h"
#include "widgets/Decorations.h"

bool SliderHitFromFirst = false;

namespace {
// Bar thickness in pixels; the 3 in ValueToPoint and in the centring in paintEvent is the same
// measure and has to change with it.
constexpr int kTrack = 3;
}  // namespace

TMySlider::TMySlider(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  setFocusPolicy(Qt::StrongFocus);
  resize(150, kTrack + FCursorSize + 1);
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

// The position is stored as given, so thumbs have to be added in ascending order and inside the
// range for the limits in Change to hold.
int TMySlider::AddThumb(int position, TColor outlineColor, TColor fillColor) {
  FThumbs.push_back({position, outlineColor, fillColor});
  FCurrent = int(FThumbs.size()) - 1;
  return FCurrent;
}

// An index out of range gives 0, which looks the same as a thumb standing at 0.
int TMySlider::GetThumbPosition(int index) const {
  return index >= 0 && index < ThumbCount() ? FThumbs[size_t(index)].Position : 0;
}

void TMySlider::SetThumbPosition(int index, int value) {
  FPendingMode = cmProperty;
  Change(index, value);
}

void TMySlider::SetCurrentThumb(int index) {
  if (index >= 0 && index < ThumbCount()) FCurrent = index;
}

int TMySlider::Span() const {
  const int length = FOrientation == soHorizontal ? width() : height();
  // One cursor size stays free at each end so that the outer triangles fit: 150 pixels with size 8
  // leave 150 - 16 - 1 = 133. A very short control gives zero or less, which both conversions
  // check for.
  return length - 2 * FCursorSize - 1;
}

QPoint TMySlider::ValueToPoint(int value) const {
  const int s = FCursorSize;
  const double span = FMax - FMin;
  // A track too short to show the values puts every thumb at its start.
  const double pixels = Span() > 0 ? Span() : 0;
  // With a length of 150 and the defaults, value 25 lies at 8 + round(1.33 * 25) = 41, and
  // PointToValue turns 41 back into round(33 / 133 * 100) = 25.
  const int along = s + int(std::nearbyint(pixels / span * (value - FMin)));
  const int across = FDrawBar && FBarPosition == bpTopLeft ? 3 : 0;
  return FOrientation == soHorizontal ? QPoint(along, across) : QPoint(across, along);
}

int TMySlider::PointToValue(int x, int y) const {
  const int span = Span();
  if (span <= 0) return FMin;
  const double range = FMax - FMin;
  if (FOrientation == soHorizontal) return FMin + int(std::nearbyint(double(x - FCursorSize) / span * range));
  return FMin + int(std::nearbyint(range * (y - FCursorSize) / span));
}

TRect TMySlider::ThumbRect(int index) const {
  const QPoint p = ValueToPoint(GetThumbPosition(index));
  const int s = FCursorSize;
  if (FOrientation == soHorizontal) return TRect(p.x() - s, p.y(), p.x() + s, p.y() + s);
  return TRect(p.x(), p.y() - s, p.x() + s, p.y() + s);
}

int TMySlider::ThumbAt(int x, int y) const {
  // The scan direction flips on each call, so of two thumbs lying on top of each other the next
  // press gets the other one. Otherwise a thumb blocked by its neighbour could hide the one that
  // can still move.
  SliderHitFromFirst = !SliderHitFromFirst;
  const int n = ThumbCount();
  for (int k = 0; k < n; ++k) {
    const int i = SliderHitFromFirst ? k : n - 1 - k;
    if (PtInRect(ThumbRect(i), TPoint(x, y))) return i;
  }
  return -1;
}

void TMySlider::Change(int index, int value) {
  if (index < 0 || index >= ThumbCount()) return;
  if (OnBeforeChange) OnBeforeChange(index, value);
  // The limits come after OnBeforeChange, so they also bind what the handler wrote. With thumbs at
  // 20, 50 and 80, asking 95 for the middle one gives 80.
  if (index > 0) value = std::max(value, FThumbs[size_t(index - 1)].Position);
  if (index + 1 < ThumbCount()) value = std::min(value, FThumbs[size_t(index + 1)].Position);
  value = std::clamp(value, FMin, FMax);
  if (value == FThumbs[size_t(index)].Position) return;
  // The mode is copied and reset before OnChange is called, so the handler runs with cmProperty
  // already back in place.
  const TChangeMode mode = FPendingMode;
  FPendingMode = cmProperty;
  FThumbs[size_t(index)].Position = value;
  FCurrent = index;
  repaint();
  if (OnChange) OnChange(index, mode);
}

void TMySlider::SetCursorSize(int value) {
  value = std::clamp(value, 4, 20);
  if (value == FCursorSize) return;
  FCursorSize = value;
  update();
}

void TMySlider::SetMin(int value) {
  // Min stays below Max, which keeps the divisor in ValueToPoint above zero. Going from 0..100 to
  // 200..300 therefore needs SetMax first, since SetMin(200) would be ignored.
  if (value >= FMax || value == FMin) return;
  FMin = value;
  // Thumbs below the new minimum are lifted directly, without OnChange.
  for (TThumb& t : FThumbs) t.Position = std::max(t.Position, FMin);
  update();
}

void TMySlider::SetMax(int value) {
  if (value <= FMin || value == FMax) return;
  FMax = value;
  for (TThumb& t : FThumbs) t.Position = std::min(t.Position, FMax);
  update();
}

void TMySlider::SetDrawBar(bool value) {
  if (value == FDrawBar) return;
  FDrawBar = value;
  update();
}

void TMySlider::SetBarPosition(TBarPosition value) {
  if (value == FBarPosition) return;
  FBarPosition = value;
  update();
}

void TMySlider::SetOrientation(TSliderOrientation value) {
  if (value == FOrientation) return;
  FOrientation = value;
  // The size goes back to the default for the new direction, so a different size has to be set
  // after the orientation.
  if (value == soVertical)
    resize(kTrack + FCursorSize + 1, 150);
  else
    resize(150, kTrack + FCursorSize + 1);
  update();
}

void TMySlider::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const QColor back = palette().color(QPalette::Window);
  TBitmap picture;
  NewBitmap24(picture, width(), height(), RGB(back.red(), back.green(), back.blue()));
  TCanvas& c = picture.Canvas();
  const int s = FCursorSize, W = width(), H = height();
  if (FDrawBar) {
    // With size 8 the bar moves by 9 for bpBottomRight, just past the triangles, and by 3 for
    // bpCenter.
    const int shift = FBarPosition == bpBottomRight ? s + 1 : FBarPosition == bpCenter ? (s - 3 + 1) / 2 : 0;
    TRect bar = FOrientation == soHorizontal ? TRect(s, 0, W - s, kTrack) : TRect(0, s, kTrack, H - s);
    if (FOrientation == soHorizontal)
      OffsetRect(bar, 0, shift);
    else
      OffsetRect(bar, shift, 0);
    DrawEdge(c, bar, BDR_RAISEDINNER, BF_RECT);
  }
  // A bar at the bottom or right turns the triangles round, so that their tips are on the side of
  // the bar.
  const bool pointsAway = FDrawBar && FBarPosition == bpBottomRight;
  for (const TThumb& t : FThumbs) {
    const QPoint p = ValueToPoint(t.Position);
    const int x = p.x(), y = p.y();
    TPoint pts[3];
    if (FOrientation == soHorizontal) {
      if (!pointsAway)
        pts[0] = {x, y}, pts[1] = {x - s, y + s}, pts[2] = {x + s, y + s};
      else
        pts[0] = {x - s, y}, pts[1] = {x, y + s}, pts[2] = {x + s, y};
    } else {
      if (!pointsAway)
        pts[0] = {x, y}, pts[1] = {x + s, y - s}, pts[2] = {x + s, y + s};
      else
        pts[0] = {x, y - s}, pts[1] = {x + s, y}, pts[2] = {x, y + s};
    }
    c.Pen = TPen{};
    c.Pen.Color = ColorToRGB(isEnabled() ? t.Outline : clBtnShadow);
    c.Brush.Style = bsSolid;
    c.Brush.Color = ColorToRGB(isEnabled() ? t.Fill : clBtnFace);
    c.Polygon(pts);
  }
  QPainter(this).drawImage(0, 0, BitmapImageView(picture));
}

void TMySlider::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  FDragged = -1;
  if (event->button() == Qt::LeftButton) {
    const QPoint p = event->position().toPoint();
    // A press only picks the thumb to drag; it becomes the current one for the keys once a move
    // really changes its position.
    FDragged = ThumbAt(p.x(), p.y());
  }
  QWidget::mousePressEvent(event);
}

void TMySlider::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click drags nothing.
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  FDragged = -1;
  QWidget::mouseDoubleClickEvent(event);
}

void TMySlider::mouseMoveEvent(QMouseEvent* event) {
  if (FDragged >= 0) {
    const QPoint p = event->position().toPoint();
    FPendingMode = cmMouse;
    Change(FDragged, PointToValue(p.x(), p.y()));
    // Change returns early when the value stays the same and then leaves the mode set, so it is
    // put back here.
    FPendingMode = cmProperty;
  }
  QWidget::mouseMoveEvent(event);
}

void TMySlider::mouseReleaseEvent(QMouseEvent* event) {
  FDragged = -1;
  QWidget::mouseReleaseEvent(event);
}

bool TMySlider::event(QEvent* e) {
  // The control wants every key, the arrows and Tab-free keys included.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Tab and Backtab stay with QWidget, which moves the focus with them.
    if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

void TMySlider::keyPressEvent(QKeyEvent* event) {
  QWidget::keyPressEvent(event);
  if (FCurrent < 0 || FCurrent >= ThumbCount()) return;
  const int p = FThumbs[size_t(FCurrent)].Position;
  int value;
  switch (event->key()) {
    // Values beyond the range may be computed here because Change limits them; Home on the middle
    // one of 20, 50 and 80 stops at 20.
    case Qt::Key_PageUp: value = p + PageSize; break;
    case Qt::Key_PageDown: value = p - PageSize; break;
    case Qt::Key_End: value = FMax; break;
    case Qt::Key_Home: value = FMin; break;
    case Qt::Key_Left:
    case Qt::Key_Up: value = p - 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: value = p + 1; break;
    default: return;
  }
  FPendingMode = cmKey;
  Change(FCurrent, value);
  FPendingMode = cmProperty;
}
