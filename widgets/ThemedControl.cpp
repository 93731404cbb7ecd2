/*
 * Draws the border of edit-like controls and leaves the inside to the subclass. The setters go
 * through UpdateBorder, which stores the border's width as the widget's contents margins.
 * ClientRect reads these back, and paintEvent uses it to clip and place what PaintClient draws.
 */
#include "widgets/ThemedControl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "platform/qt/Controls.h"
#include "widgets/ThemeFlags.h"

namespace {
// The visual style's edit border.
constexpr TColor kThemedEditBorder = RGB(171, 173, 179);
}  // namespace

int EditBoxHeightFor(const QFont& font, bool ctl3D) {
  // A text height of 15 gives 23 with the 3-D border and 21 without.
  return QFontMetrics(font).height() + (ctl3D ? 8 : 6) * SystemBorderHeight;
}

TThemedCustomControl::TThemedCustomControl(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the background before painting, so PaintClient must cover the whole client
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateBorder();
}

void TThemedCustomControl::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  UpdateBorder();
}

void TThemedCustomControl::SetCtl3D(bool value) {
  if (value == FCtl3D) return;
  FCtl3D = value;
  UpdateBorder();
}

int TThemedCustomControl::EditBoxHeight() const { return EditBoxHeightFor(font(), FCtl3D); }

void TThemedCustomControl::UpdateBorder() {
  // These widths must match the rings paintEvent draws: two with Ctl3D, one without, none for
  // bsNone.
  const int b = FBorderStyle == bsNone ? 0 : FCtl3D ? SystemEdgeWidth : 1;
  setContentsMargins(b, b, b, b);
  update();
}

void TThemedCustomControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}

void TThemedCustomControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = rect();
  if (FBorderStyle == bsSingle) {
    auto frame = [&](const QRect& f, TColor topLeft, TColor bottomRight) {
      p.fillRect(QRect(f.left(), f.top(), f.width(), 1), ToQColor(topLeft));
      p.fillRect(QRect(f.left(), f.top(), 1, f.height()), ToQColor(topLeft));
      // Drawn after the top and left edges, so bottomRight takes the top-right and bottom-left
      // corners.
      p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), ToQColor(bottomRight));
      p.fillRect(QRect(f.right(), f.top(), 1, f.height()), ToQColor(bottomRight));
    };
    if (!FCtl3D) {
      frame(r, clWindowFrame, clWindowFrame);
    } else if (ThemesActive) {
      frame(r, kThemedEditBorder, kThemedEditBorder);
      frame(r.adjusted(1, 1, -1, -1), clWindow, clWindow);
    } else {
      frame(r, clBtnShadow, clBtnHighlight);
      frame(r.adjusted(1, 1, -1, -1), cl3DDkShadow, cl3DLight);
    }
  }
  const QRect client = ClientRect();
  // The clip is set before the translation because client is in widget coordinates.
  p.setClipRect(client);
  p.translate(client.topLeft());
  PaintClient(p);
}
