#pragma once
// The main window's tool panel (PnlOutils) and the toolbars that sit on it:
// the panel paints its gradient rows, separator lines and grippers; a toolbar
// paints the same gradient behind its buttons, offset by its own top, so the
// gradient runs on across the panel.
#include <QToolBar>
#include <QWidget>

#include "platform/Types.h"

// Sizes of the toolbar buttons, the zoom box and the status bar for a screen:
// a screen above 96 dpi scales the status bar only; a wide 96-dpi screen gets
// larger buttons.
struct TToolbarMetrics {
  int ButtonHeight, ButtonWidth, ZoomWidth, StatusBarHeight;
};
TToolbarMetrics ToolbarMetricsFor(double dpi, int screenWidth, bool vistaOrLater);

struct TToolPanelLook {
  bool VistaSkin = false;
  bool AdvancedDisplay = false;
  TColor BaseColor = clBtnFace;  // "VistaColor2"
  TColor PanelColor = clBtnFace;
  TColor LineColor = clBtnShadow;  // the derived dark colour
  int RowHeight = 28;
  int ZoomLeft = 0;  // the second gripper stands 9 pixels left of it
};

class TToolPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TToolPanel(QWidget* parent);
  const TToolPanelLook& Look() const { return FLook; }
  void SetLook(const TToolPanelLook& look);
  // The panel's background over Rect (panel coordinates) into Image.
  void PaintBackground(QImage& image, int offsetY) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TToolPanelLook FLook;
};

class TPanelToolBar : public QToolBar {
  Q_OBJECT
 public:
  TPanelToolBar(TToolPanel* panel, const char* name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TToolPanel* FPanel;
};
