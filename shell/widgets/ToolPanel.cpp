/*
 * Paints the tool panel and its toolbars through off-screen images, and picks toolbar sizes for a
 * screen. SetLook stores the colours and row height that the painting reads, then asks the panel
 * and its bars to repaint. A bar calls back into its panel with its own top as offset, so its
 * background lines up with the panel's.
 */
#include "shell/widgets/ToolPanel.h"

#include <QPainter>
#include <QPaintEvent>

#include "platform/Canvas.h"
#include "platform/qt/QtBitmap.h"
#include "widgets/Decorations.h"

namespace {

// The panel's gradient over a bitmap of the given size whose row 0 lies
// offsetY pixels below the panel's top.
void PaintGradient(const TToolPanelLook& look, TBitmap& bitmap, int offsetY) {
  TCanvas canvas(bitmap);
  const TRect all(0, 0, bitmap.Width(), bitmap.Height());
  if (look.VistaSkin)
    DrawGlossBand(canvas, look.BaseColor, all, offsetY, look.RowHeight);
  else if (look.AdvancedDisplay)
    DrawPanelGradient(canvas, look.BaseColor, all, offsetY, look.RowHeight);
  else {
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = ColorToRGB(look.PanelColor);
    canvas.FillRect(all);
  }
}

}  // namespace

TToolbarMetrics ToolbarMetricsFor(double dpi, int screenWidth, bool vistaOrLater) {
  // The status bar starts at 23 on Vista or later, else 19; at 120 dpi 23 becomes int(28.75) = 28.
  TToolbarMetrics m{25, 26, 60, 19 + (vistaOrLater ? 4 : 0)};
  if (dpi > 96) {
    m.StatusBarHeight = int(m.StatusBarHeight * dpi / 96);
  } else if (screenWidth > 1133) {
    m.ButtonHeight = 28;
    m.ButtonWidth = 30;
    m.ZoomWidth = 73;
  }
  return m;
}

TToolPanel::TToolPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("PnlOutils");
  // Qt no longer clears the background, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TToolPanel::SetLook(const TToolPanelLook& look) {
  FLook = look;
  if (FLook.RowHeight < 1) FLook.RowHeight = 1;
  update();
  // The bars paint from this look too, so they need their own update.
  for (QToolBar* bar : findChildren<QToolBar*>()) bar->update();
}

void TToolPanel::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  TBitmap bitmap(w, h);
  const int row = FLook.RowHeight;
  // The Vista look repeats its band for each row; the plain gradient runs with the row height.
  {
    TCanvas canvas(bitmap);
    const TRect all(0, 0, w, h);
    if (FLook.VistaSkin)
      DrawGlossPanel(canvas, FLook.BaseColor, all, row);
    else
      PaintGradient(FLook, bitmap, 0);
    DrawSeparatorLine(canvas, FLook.LineColor, 0, w);
    DrawSeparatorLine(canvas, FLook.LineColor, row, w);
    DrawGripDots(canvas, FLook.BaseColor, 3, 3, row - 2);
    DrawGripDots(canvas, FLook.BaseColor, FLook.ZoomLeft - 9, 3, row - 2);
    // A second row is drawn only past the first: with row 28 its grip starts at y 31 and its line
    // lies at 56.
    if (h > row) {
      DrawGripDots(canvas, FLook.BaseColor, 3, row + 3, row - 2);
      DrawSeparatorLine(canvas, FLook.LineColor, 2 * row, w);
    }
  }
  QPainter p(this);
  p.drawImage(0, 0, BitmapImageView(bitmap));
}

void TToolPanel::PaintBackground(QImage& image, int offsetY) const {
  TBitmap bitmap(image.width(), image.height());
  PaintGradient(FLook, bitmap, offsetY);
  QPainter p(&image);
  p.drawImage(0, 0, BitmapImageView(bitmap));
}

TPanelToolBar::TPanelToolBar(TToolPanel* panel, const char* name) : QToolBar(panel), FPanel(panel) {
  setObjectName(name);
  setMovable(false);
  setFloatable(false);
  setContentsMargins(0, 0, 0, 0);
  setStyleSheet("QToolBar { border: 0px; padding: 0px; spacing: 0px; }");
}

void TPanelToolBar::paintEvent(QPaintEvent* event) {
  const TToolPanelLook& look = FPanel->Look();
  // Without AdvancedDisplay the bar keeps Qt's own painting, even when VistaSkin is set.
  if (!look.AdvancedDisplay) {
    QToolBar::paintEvent(event);
    return;
  }
  if (width() <= 0 || height() <= 0) return;
  QImage image(size(), QImage::Format_RGB32);
  // A bar whose top is at y 28 starts the gradient 28 pixels down, in line with the panel.
  FPanel->PaintBackground(image, y());
  QPainter p(this);
  p.drawImage(0, 0, image);
}
