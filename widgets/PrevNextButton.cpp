/*
 * Implements an up-down control with two arrow halves and a single-arrow button made from it.
 * TPrevNextButton holds a TMyUpDown about twice its own size and shifts it so that one half shows,
 * its own edges clipping the other. A press goes through TUpDown, which starts the repeat timer
 * and calls Notify; TMyUpDown adds OnMyClick at the moment ClickMode selects, and the button
 * passes that on as its OnClick.
 */
#include "widgets/PrevNextButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QThread>

#include "platform/qt/Forms.h"
#include "widgets/ThemeFlags.h"

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  FRepeat.setSingleShot(false);
  connect(&FRepeat, &QTimer::timeout, this, [this] {
    // The press starts the timer with RepeatDelay; from the first tick on it runs at
    // RepeatInterval.
    FRepeat.setInterval(RepeatInterval);
    if (FHeld) Notify(FHeldButton);
  });
}

void TUpDown::SetOrientation(TUDOrientation value) {
  FOrientation = value;
  update();
}

TUDBtnType TUpDown::HalfAt(const QPoint& p) const {
  // Up and right mean next: with a height of 35, y from 0 to 16 is btNext and from 17 on btPrev.
  if (FOrientation == udVertical) return p.y() < height() / 2 ? btNext : btPrev;
  return p.x() < width() / 2 ? btPrev : btNext;
}

void TUpDown::Notify(TUDBtnType button) {
  if (OnClick) OnClick(button);
}

void TUpDown::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  FHeld = true;
  FHeldButton = HalfAt(event->position().toPoint());
  // Painted at once, so the pressed look is there before the handler called below runs.
  repaint();
  FRepeat.start(RepeatDelay);
  Notify(FHeldButton);
}

void TUpDown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FRepeat.stop();
  FHeld = false;
  update();
}

void TUpDown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool vertical = FOrientation == udVertical;
  const int w = width(), h = height();
  // The order has to match the values of TUDBtnType, because FHeldButton is compared with the
  // index below.
  const QRect halves[2] = {
      vertical ? QRect(0, 0, w, h / 2) : QRect(w / 2, 0, w - w / 2, h),   // btNext
      vertical ? QRect(0, h / 2, w, h - h / 2) : QRect(0, 0, w / 2, h)};  // btPrev
  for (int i = 0; i < 2; ++i) {
    QStyleOptionButton o;
    o.initFrom(this);
    // A themed arrow button keeps a one-pixel margin inside its part, which is
    // why the layouts enlarge the up-down by a pixel on every side when themed:
    // the frame then shows on the visible edges, here as there.
    o.rect = ThemesActive ? halves[i].adjusted(1, 1, -1, -1) : halves[i];
    const bool down = FHeld && int(FHeldButton) == i;
    o.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p, this);
    QStyleOption a;
    a.initFrom(this);
    const int side = std::max(5, std::min(halves[i].width(), halves[i].height()) - 4);
    a.rect = QRect(0, 0, side, side);
    a.rect.moveCenter(o.rect.center() + (down ? QPoint(1, 1) : QPoint()));
    const QStyle::PrimitiveElement arrow =
        vertical ? (i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown)
                 : (i == 0 ? QStyle::PE_IndicatorArrowRight : QStyle::PE_IndicatorArrowLeft);
    style()->drawPrimitive(arrow, &a, &p, this);
  }
}

TMyUpDown::TMyUpDown(QWidget* parent) : TUpDown(parent) {}

void TMyUpDown::Notify(TUDBtnType button) {
  TUpDown::Notify(button);
  // In this mode the handler runs for the press and again for each repeat tick while the button is
  // held.
  if (ClickMode == cmMulti && OnMyClick) OnMyClick();
}

void TMyUpDown::mousePressEvent(QMouseEvent* event) {
  TUpDown::mousePressEvent(event);
  if (ClickMode != cmDown || event->button() != Qt::LeftButton || !isEnabled()) return;
  // The pressed look shows a moment before whatever the click opens.
  repaint();
  // This blocks the event loop for 100 ms; the base class has already called OnClick by then.
  QThread::msleep(100);
  if (OnMyClick) OnMyClick();
}

void TMyUpDown::mouseReleaseEvent(QMouseEvent* event) {
  // Read first, because the base class clears FHeld. In cmUp mode a release outside the control
  // gives no click.
  const bool wasHeld = FHeld;
  TUpDown::mouseReleaseEvent(event);
  if (ClickMode == cmUp && wasHeld && event->button() == Qt::LeftButton &&
      rect().contains(event->position().toPoint()) && OnMyClick)
    OnMyClick();
}

TPrevNextButton::TPrevNextButton(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  FUpDown = new TMyUpDown(this);
  // OnClick is looked up at the time of the click, so it can be assigned after construction.
  FUpDown->OnMyClick = [this] {
    if (OnClick) OnClick();
  };
  resize(SystemScrollArrowWidth, SystemScrollArrowWidth);
  Layout();
  if (name && *name)
    if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

void TPrevNextButton::SetStyle(TPNStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Layout();
}

void TPrevNextButton::Layout() {
  const int w = width(), h = height();
  QRect r;  // left, top, right, bottom as in the platform (right and bottom exclusive)
  int l = 0, t = 0, rr = w, b = h;
  // For 17 by 17 and stDown, unthemed, the up-down spans y from -18 to 17 and is 35 high; its
  // lower half starts at -18 + 17 = -1 and so covers the whole visible area.
  switch (FStyle) {
    case stDown: l = 0, t = -(h + 1), rr = w, b = h; break;
    case stUp: l = 0, t = 0, rr = w, b = 2 * h + 1; break;
    case stLeft: l = 0, t = 0, rr = 2 * w + 1, b = h; break;
    case stRight: l = -(w + 1), t = 0, rr = w, b = h; break;
  }
  if (ThemesActive) --l, --t, ++rr, ++b;
  if (IsVistaOrLater && (FStyle == stLeft || FStyle == stRight)) --b;
  FUpDown->SetOrientation(FStyle == stDown || FStyle == stUp ? udVertical : udHorizontal);
  FUpDown->setGeometry(l, t, rr - l, b - t);
}

void TPrevNextButton::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void TPrevNextButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) FUpDown->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}
