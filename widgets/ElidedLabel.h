#pragma once
// A status panel whose text (a file path) is shortened in the middle to the
// room it is given, instead of being cut at its end.
#include <QLabel>

class TElidedLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Any width down to a few letters: the bar gives it the room left over.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // The text as it shows now.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
