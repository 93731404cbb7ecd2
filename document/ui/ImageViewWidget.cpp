/*
 * Carries traffic between a Qt scroll area and the image view it owns. Qt events become view calls
 * in viewport pixels with translated buttons, keys and modifiers; the view answers through the
 * host methods at the end, which ask for repaints, set the cursor and adjust the scroll bars. Both
 * directions meet in the bars, so FSyncing marks the time when the widget itself is moving them
 * and stops the echo. The host is withdrawn before the widget dies.
 */
#include "document/ui/ImageViewWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "platform/qt/QtBitmap.h"
#include "platform/qt/QtCursors.h"

namespace {
// buttons() holds the state after the event: a left press carries ssLeft, a left release no longer
// does.
TShiftState ShiftOf(const QMouseEvent* e) {
  TShiftState s;
  const Qt::KeyboardModifiers m = e->modifiers();
  if (m & Qt::ShiftModifier) s.Include(ssShift);
  if (m & Qt::AltModifier) s.Include(ssAlt);
  if (m & Qt::ControlModifier) s.Include(ssCtrl);
  const Qt::MouseButtons b = e->buttons();
  if (b & Qt::LeftButton) s.Include(ssLeft);
  if (b & Qt::RightButton) s.Include(ssRight);
  if (b & Qt::MiddleButton) s.Include(ssMiddle);
  return s;
}

TShiftState ShiftOf(const QKeyEvent* e, bool press) {
  TShiftState s;
  Qt::KeyboardModifiers m = e->modifiers();
  // The platforms differ on whether a modifier's own event carries it.
  const Qt::KeyboardModifier own = e->key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                   : e->key() == Qt::Key_Control ? Qt::ControlModifier
                                   : e->key() == Qt::Key_Alt     ? Qt::AltModifier
                                                                 : Qt::NoModifier;
  // With Ctrl held, pressing Shift gives ssShift and ssCtrl, and releasing it gives ssCtrl alone,
  // whatever the event itself reported.
  if (own != Qt::NoModifier) m = press ? (m | own) : (m & ~own);
  if (m & Qt::ShiftModifier) s.Include(ssShift);
  if (m & Qt::AltModifier) s.Include(ssAlt);
  if (m & Qt::ControlModifier) s.Include(ssCtrl);
  return s;
}

// The virtual key code of a Qt key; 0 for the keys the views do not handle.
uint16_t VirtualKeyOf(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

// On false, button stays unset, so callers must test the result before using it.
bool ButtonOf(const QMouseEvent* e, TMouseButton& button) {
  switch (e->button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
  }
}
}  // namespace

TImageViewWidget::TImageViewWidget(std::unique_ptr<TMyCustomImage> view, QWidget* parent)
    : QAbstractScrollArea(parent), FView(std::move(view)) {
  // The buffer covers every pixel: no background to erase first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, moves would arrive only while a button is held.
  viewport()->setMouseTracking(true);
  FView->SetHost(this);
  FView->SetClientSize(viewport()->width(), viewport()->height());
  ScrollBarsChanged();
}

// FView is destroyed after this body; with the host cleared, its destructor cannot call back into
// a half-destroyed widget.
TImageViewWidget::~TImageViewWidget() { FView->SetHost(nullptr); }

void TImageViewWidget::paintEvent(QPaintEvent* event) {
  // Brings the buffer up to date before it is read below. The buffer and the viewport share one
  // coordinate system, so r serves as both source and target.
  FView->PaintPending();
  const QImage image = BitmapOpaqueView(FView->ScreenBuffer());
  if (image.isNull()) return;
  QPainter painter(viewport());
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image, r);
}

void TImageViewWidget::resizeEvent(QResizeEvent*) {
  FView->SetClientSize(viewport()->width(), viewport()->height());
}

void TImageViewWidget::scrollContentsBy(int, int) {
  // setValue in ScrollBarsChanged lands here too; passing it on would report the view's own
  // position as a user's scroll.
  if (FSyncing) return;
  FView->UserScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void TImageViewWidget::mousePressEvent(QMouseEvent* event) {
  TMouseButton b;
  if (ButtonOf(event, b)) FView->MouseDown(b, ShiftOf(event), event->pos().x(), event->pos().y());
}

void TImageViewWidget::mouseMoveEvent(QMouseEvent* event) {
  FView->MouseMove(ShiftOf(event), event->pos().x(), event->pos().y());
}

void TImageViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton b;
  if (ButtonOf(event, b)) FView->MouseUp(b, ShiftOf(event), event->pos().x(), event->pos().y());
}

void TImageViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press still reaches the view, marked as a double click's, before the double click.
  TMouseButton b;
  if (ButtonOf(event, b)) {
    TShiftState shift = ShiftOf(event);
    shift.Include(ssDouble);
    FView->MouseDown(b, shift, event->pos().x(), event->pos().y());
  }
  FView->DblClick();
}

void TImageViewWidget::keyPressEvent(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event->key());
  // Unmapped keys keep the scroll area's handling; mapped ones, arrows included, go to the view
  // alone.
  if (key == 0) return QAbstractScrollArea::keyPressEvent(event);
  FView->KeyDown(key, ShiftOf(event, true));
}

void TImageViewWidget::keyReleaseEvent(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event->key());
  if (key == 0) return QAbstractScrollArea::keyReleaseEvent(event);
  FView->KeyUp(key, ShiftOf(event, false));
}

void TImageViewWidget::UpdateScreen(const TRect& R) {
  viewport()->update(QRect(R.Left, R.Top, R.Width(), R.Height()));
}

void TImageViewWidget::ScrollBarsChanged() {
  if (FSyncing) return;
  FSyncing = true;
  // Showing or hiding a bar resizes the viewport, which changes the ranges the
  // bars need: a few rounds settle it.
  for (int round = 0; round < 4; ++round) {
    // Kept from before the layout, as a resizeEvent during it can already change the view's size.
    // With 800x600, a horizontal bar 16 pixels high leaves 800x584, so the view is resized and the
    // ranges are set again; the next round finds 584 on both sides and stops. The limit of four
    // ends the case of a bar that keeps appearing and vanishing.
    const int cw = FView->ClientWidth(), ch = FView->ClientHeight();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    h->setRange(0, FView->HorzMax());
    h->setPageStep(std::max(1, FView->ClientWidth()));
    h->setValue(FView->HorzPosition());
    v->setRange(0, FView->VertMax());
    v->setPageStep(std::max(1, FView->ClientHeight()));
    v->setValue(FView->VertPosition());
    setViewportMargins(0, 0, 0, 0);  // lays the bars and the viewport out now
    const QSize size = viewport()->size();
    if (size.width() == cw && size.height() == ch) break;
    FView->SetClientSize(size.width(), size.height());
  }
  FSyncing = false;
}

void TImageViewWidget::ShowCursor(TCursor Cursor) { viewport()->setCursor(ToQCursor(Cursor)); }

bool TImageViewWidget::MousePosition(TPoint& P) {
  // The point may lie outside the viewport, with negative coordinates to its left or above.
  const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
  P = TPoint(p.x(), p.y());
  return true;
}

bool TImageViewWidget::IsShowing() { return isVisible(); }
