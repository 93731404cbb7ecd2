/*
 * Keeps the settings of a bevel and paints it by handing them to DrawMyBevel. Each setter ignores
 * an unchanged value and otherwise schedules a repaint, and paintEvent draws into a bitmap of the
 * control's size before copying it to the widget.
 */
#include "widgets/MyBevel.h"

#include <QPainter>

#include "platform/Canvas.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/Paste24.h"

TMyBevel::TMyBevel(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name));
  resize(50, 3);
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

void TMyBevel::SetStyle(TMyBevelStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  update();
}

void TMyBevel::SetBorderWidth(int value) {
  // A negative width is ignored and the old one stays.
  if (value < 0 || value == FBorderWidth) return;
  FBorderWidth = value;
  update();
}

void TMyBevel::SetDrawColor(TColor value) {
  if (value == FDrawColor) return;
  FDrawColor = value;
  update();
}

void TMyBevel::SetColor(TColor value) {
  if (value == FColor) return;
  FColor = value;
  update();
}

void TMyBevel::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  // A graphic control: what the look leaves untouched shows the parent's background.
  const QColor back = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                     : palette().color(QPalette::Window);
  TBitmap picture;
  NewBitmap24(picture, width(), height(), RGB(back.red(), back.green(), back.blue()));
  // The flag after the style follows the shape: 50 by 3 passes true, a square passes false.
  DrawMyBevel(picture.Canvas(), TRect(0, 0, width(), height()), FStyle, width() > height(), FBorderWidth, FColor,
              FDrawColor);
  QPainter(this).drawImage(0, 0, BitmapImageView(picture));
}
