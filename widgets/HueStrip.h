#pragma once
// The hue strip of the colour dialogs: each column in the fully saturated
// colour of its hue (0 at the left, 359 at the right), under the pipette
// cursor; a press chooses the hue under it.
#include <QWidget>
#include <functional>

class THueStrip : public QWidget {
  Q_OBJECT
 public:
  THueStrip(QWidget* parent, const char* name);
  // The hue of column X on a strip Width wide: Trunc(X / (Width / 360)), within 0 .. 359.
  static int HueAt(double X, int Width);
  std::function<void(int Hue)> OnHue;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};
