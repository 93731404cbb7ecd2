/*
 * Draws 16 x 16 icons in code and puts them on speed buttons, sizing some of the buttons to the
 * main window's font. The setters end in SetGlyphIcon, which asks ImageListGlyph for a picture;
 * that function picks a drawing routine by index and runs it on a transparent image. No picture is
 * cached, so a call paints afresh.
 */
#include "widgets/Glyphs.h"

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include "platform/qt/Controls.h"
#include "widgets/DlgEx.h"
#include "widgets/ThemeFlags.h"

namespace {
constexpr int GlyphSize = 16;
constexpr int OpenIndex = 1, FolderIndex = 3, AnchorIndex = 40, AnchorChosenIndex = 41, PipetteIndex = 52;

void DrawOpen(QPainter& p) {
  p.setPen(QColor(150, 110, 20));
  p.setBrush(QColor(240, 200, 80));
  // The half-pixel corners put the one-pixel pen exactly on pixel rows and columns; on whole
  // coordinates antialiasing would smear the outline over two.
  p.drawRect(QRectF(1.5, 4.5, 13, 9));
  p.drawRect(QRectF(1.5, 2.5, 5, 2));
}

// A manila folder: the tab at the top left, the front flap lower.
void DrawFolder(QPainter& p) {
  // ImageListGlyph turns antialiasing on; these corners lie on whole pixels, so it goes off again
  // to keep the outline sharp.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(QColor(150, 110, 30), 1));
  p.setBrush(QColor(230, 190, 90));
  p.drawPolygon(QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 5), QPoint(14, 5), QPoint(14, 13), QPoint(1, 13)}));
  p.setBrush(QColor(250, 215, 120));
  p.drawPolygon(QPolygon({QPoint(1, 13), QPoint(3, 7), QPoint(15, 7), QPoint(14, 13)}));
}

// The bulb at the top right, the glass tube down to the tip at the bottom left.
void DrawPipette(QPainter& p) {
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

// The anchor bar's places: a hollow square, and the chosen one filled.
void DrawAnchor(QPainter& p) {
  p.setPen(QPen(QColor(110, 110, 110), 1));
  p.setBrush(QColor(235, 235, 235));
  p.drawRect(QRectF(4.5, 4.5, 7, 7));
}

void DrawAnchorChosen(QPainter& p) {
  p.setPen(QPen(QColor(20, 40, 90), 1));
  p.setBrush(QColor(40, 80, 170));
  p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void SetGlyphIcon(int imageIndex, TSpeedButton* button) {
  const QImage glyph = ImageListGlyph(imageIndex);
  // An index without a drawing gives a null image, and the button then loses whatever icon it had.
  button->setIcon(glyph.isNull() ? QIcon() : QIcon(QPixmap::fromImage(glyph)));
}

QFont MainWindowFont() {
  // Before there is an owner window the dialog font stands in, so the height can still be worked
  // out.
  if (const QWidget* main = DialogOwnerWindow()) return main->font();
  QFont f;
  f.setFamily(QString::fromStdString(DialogFontName));
  f.setPointSize(DialogFontSize);
  return f;
}
}  // namespace

QImage ImageListGlyph(int imageIndex) {
  void (*draw)(QPainter&) = imageIndex == OpenIndex      ? DrawOpen
                            : imageIndex == FolderIndex  ? DrawFolder
                            : imageIndex == PipetteIndex ? DrawPipette
                            : imageIndex == AnchorIndex  ? DrawAnchor
                            : imageIndex == AnchorChosenIndex ? DrawAnchorChosen
                                                         : nullptr;
  // Leaves before a painter is opened, as there is nothing to draw.
  if (!draw) return QImage();
  QImage glyph(GlyphSize, GlyphSize, QImage::Format_ARGB32_Premultiplied);
  glyph.fill(Qt::transparent);
  QPainter p(&glyph);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return glyph;
}

int GlyphButtonHeight() {
  // With a text height of 16 and a border of 1 this gives 16 + 8 = 24, or 26 on Vista or later.
  return QFontMetrics(MainWindowFont()).height() + 8 * SystemBorderHeight + (IsVistaOrLater ? 2 : 0);
}

void SetSpeedButtonGlyph(int imageIndex, TSpeedButton* button) {
  if (!button) return;
  SetGlyphIcon(imageIndex, button);
  button->resize(button->width(), GlyphButtonHeight());
  // One pixel up is half of the two extra pixels of height, so the button stays centred on its
  // row. The move is relative: a further call lifts the button once more.
  if (IsVistaOrLater) button->move(button->x(), button->y() - 1);
}

void SetOpenGlyph(TSpeedButton* button) { SetSpeedButtonGlyph(OpenIndex, button); }

void SetPipetteGlyph(TSpeedButton* button) {
  if (button) SetGlyphIcon(PipetteIndex, button);
}

void SetGlyphImage(int imageIndex, TSpeedButton* button) {
  if (button) SetGlyphIcon(imageIndex, button);
}

void SetFolderGlyph(TSpeedButton* button) {
  if (button) SetGlyphIcon(FolderIndex, button);
}
