/*
 * Shows the dots, turns clicks and arrow keys into a direction, and saves that direction as text.
 * Input of every kind ends in SetDirection, which checks the range, reports through OnChange and
 * asks for a repaint. Painting and hit testing both take their positions from DotRect, so what is
 * drawn and what can be clicked stay in step. The geometry is worked out from the current size on
 * each call and nothing is cached.
 */
#include "widgets/DirectionEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/effects/Gradients24.h"
#include "raster/pixels/Paste24.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"

TDirectionEdit::TDirectionEdit(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer clears the background with this set, so paintEvent has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(54, 54);
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

double TDirectionEdit::AngleRadian() const { return FDirection * 2 * M_PI / FItemCount; }

void TDirectionEdit::SetItemCount(int value) {
  // Values out of range are ignored, not clamped, as in the other setters.
  if (value < 3 || value > 33 || value == FItemCount) return;
  FItemCount = value;
  // The new count must be in place first, since SetDirection checks against it. Symmetry is
  // dropped because the new count may not be a multiple of 4.
  SetDirection(0);
  FSymmetry = false;
  update();
}

void TDirectionEdit::SetDirection(int value) {
  if (value < 0 || value >= FItemCount || value == FDirection) return;
  FDirection = value;
  // Runs only for a real change, so choosing the current dot again reports nothing.
  if (OnChange && !FQuiet) OnChange();
  update();
}

void TDirectionEdit::SetItemRadius(int value) {
  if (value < 3 || value > 20 || value == FItemRadius) return;
  FItemRadius = value;
  update();
}

void TDirectionEdit::SetActiveColor(TColor value) {
  if (value == FActiveColor) return;
  FActiveColor = value;
  update();
}

void TDirectionEdit::SetSymmetry(bool value) {
  if (value == FSymmetry || FItemCount % 4 != 0) return;
  FSymmetry = value;
  update();
}

int TDirectionEdit::CircleRadius() const {
  // The dot radius is taken off so the dots stay inside: 54 pixels and radius 6 give 26 - 6 = 20,
  // with the centre at 26.
  return std::min((width() - 1) / 2 - FItemRadius, (height() - 1) / 2 - FItemRadius);
}

QPoint TDirectionEdit::Centre() const {
  const int c = CircleRadius() + FItemRadius;
  return QPoint(c, c);
}

TRect TDirectionEdit::DotRect(int index) const {
  // Subtracting the index's angle from a quarter turn puts 0 at the top and runs clockwise; y uses
  // minus sine because rows grow downwards. At the default size dot 2 of 8 has angle 0 and sits at
  // 46, 26.
  const double a = M_PI / 2 - index * 2 * M_PI / FItemCount;
  const int r = CircleRadius();
  const QPoint c = Centre();
  const int x = int(std::nearbyint(c.x() + r * std::cos(a))), y = int(std::nearbyint(c.y() - r * std::sin(a)));
  return TRect(x - FItemRadius, y - FItemRadius, x + FItemRadius + 1, y + FItemRadius + 1);
}

int TDirectionEdit::DotAt(const QPoint& p) const {
  // Tests the dot's bounding square, corners included; where squares overlap, the lowest index
  // wins.
  for (int i = 0; i < FItemCount; ++i)
    if (PtInRect(DotRect(i), TPoint(p.x(), p.y()))) return i;
  return -1;
}

bool TDirectionEdit::DotActive(int index) const {
  // The modulo wraps the opposite dot: direction 6 of 8 also marks 2.
  return index == FDirection || (FSymmetry && index == (FDirection + FItemCount / 2) % FItemCount);
}

void TDirectionEdit::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  const QColor back = palette().color(QPalette::Window);
  TBitmap picture;
  NewBitmap24(picture, width(), height(), RGB(back.red(), back.green(), back.blue()));
  for (int i = 0; i < FItemCount; ++i) {
    const TRect r = DotRect(i);
    if (!isEnabled()) {
      // Disabled, the dots are bare outlines and the chosen one is not marked.
      DrawEllipseOutlineAA(picture, r, clGrayText, UnboundedRect);
      continue;
    }
    const TColor fill = ColorToRGB(DotActive(i) ? FActiveColor : clBtnHighlight);
    // Outlined in black unless the dot itself is black.
    TPolygon24 dot;
    dot.AddEllipse(r);
    dot.Draw(picture, clBlack, fill);
    // Right and Bottom are exclusive, hence the - 1 when finding the dot's centre.
    if (DotActive(i))
      FillRadialGradient(picture, MixColors(ColorToRGB(FActiveColor), clWhite, 77), (r.Left + r.Right - 1) / 2,
                         (r.Top + r.Bottom - 1) / 2, FItemRadius, 0, TRect(0, 0, width(), height()));
  }
  QPainter(this).drawImage(0, 0, BitmapImageView(picture));
}

void TDirectionEdit::mousePressEvent(QMouseEvent* event) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  const int dot = DotAt(event->position().toPoint());
  if (dot >= 0) SetDirection(dot);
  QWidget::mousePressEvent(event);
}

bool TDirectionEdit::event(QEvent* e) {
  // The arrows choose dots instead of moving the focus.
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
        k->key() == Qt::Key_Down) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(e);
}

void TDirectionEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      // Adding the count keeps the remainder from going negative: from 0 of 8 this gives 7.
      SetDirection((FDirection - 1 + FItemCount) % FItemCount);
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      SetDirection((FDirection + 1) % FItemCount);
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

std::string TDirectionEdit::RememberedText() const { return IntToStr(FDirection); }

void TDirectionEdit::RestoreRememberedText(const std::string& text, bool quiet) {
  FQuiet = quiet;
  // Text that is no number falls back to the current direction, and an index beyond the count is
  // refused by SetDirection; either way nothing changes.
  SetDirection(StrToIntDef(text, FDirection));
  FQuiet = false;
}
