/*
 * Declares a small widget that holds one look, a border width and two colours and draws itself
 * from them; the defaults give a separator in the button colours, and each setter that changes
 * something triggers a repaint.
 */
#pragma once
// A drawn rule, separator, frame, band or shadow in one of twelve looks.
#include <QWidget>

#include "platform/Types.h"
#include "widgets/Decorations.h"

class TMyBevel : public QWidget {
  Q_OBJECT
 public:
  TMyBevel(QWidget* parent, const char* name);

  TMyBevelStyle Style() const { return FStyle; }
  void SetStyle(TMyBevelStyle value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int value);
  TColor DrawColor() const { return FDrawColor; }
  void SetDrawColor(TColor value);
  TColor Color() const { return FColor; }
  void SetColor(TColor value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TMyBevelStyle FStyle = bsSeparator;
  int FBorderWidth = 1;
  TColor FDrawColor = clBtnShadow;
  TColor FColor = clBtnFace;
};
