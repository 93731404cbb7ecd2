#pragma once
// The base of the program's edit-like custom controls: a client area inside
// an edit border, drawn in the visual style when themes are active.
#include <QWidget>

#include "platform/Types.h"

enum TBorderStyle { bsNone, bsSingle };

class TThemedCustomControl : public QWidget {
  Q_OBJECT
 public:
  explicit TThemedCustomControl(QWidget* parent);

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle value);
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool value);
  // The area inside the border, in widget coordinates.
  QRect ClientRect() const { return contentsRect(); }
  // The height an edit box with this control's font has.
  int EditBoxHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Paints the client area; the painter's origin is the client's top-left corner.
  virtual void PaintClient(QPainter& painter) = 0;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateBorder();
  TBorderStyle FBorderStyle = bsSingle;
  bool FCtl3D = true;
};

// The height of an edit box with that font: its text height and the border.
int EditBoxHeightFor(const QFont& font, bool ctl3D);
