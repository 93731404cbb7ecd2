#pragma once
// A drawn rule or frame. For now only the filled styles the message box uses.
#include <QWidget>

#include "platform/Types.h"

enum TBevelStyle { bsFill, bsGradient };

class TMyBevel : public QWidget {
  Q_OBJECT
 public:
  TMyBevel(QWidget* parent, const char* name);
  TBevelStyle Style = bsFill;
  TColor Color = clBlack;          // fill, or the start of the gradient
  TColor BackColor = clBtnFace;    // the end of the gradient

 protected:
  void paintEvent(QPaintEvent* event) override;
};
