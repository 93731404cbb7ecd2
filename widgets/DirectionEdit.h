/*
 * Declares a widget whose state is a count, a chosen index and its looks, with both angles derived
 * from the index. The setters ignore values outside their ranges, so the index stays below the
 * count. As a TRememberedControl it supplies its own text form for saving and restoring.
 */
#pragma once
// Picks one of ItemCount directions: dots on a circle, 0 at the top, clockwise.
#include <QWidget>
#include <functional>

#include "platform/Types.h"
#include "widgets/RememberedControl.h"

class TDirectionEdit : public QWidget, public TRememberedControl {
  Q_OBJECT
 public:
  TDirectionEdit(QWidget* parent, const char* name);

  int ItemCount() const { return FItemCount; }
  void SetItemCount(int value);  // 3..33
  int Direction() const { return FDirection; }
  void SetDirection(int value);  // 0..ItemCount - 1
  int ItemRadius() const { return FItemRadius; }
  void SetItemRadius(int value);  // 3..20
  TColor ActiveColor() const { return FActiveColor; }
  void SetActiveColor(TColor value);
  bool Symmetry() const { return FSymmetry; }
  void SetSymmetry(bool value);  // only with a multiple of 4 dots
  // Direction 3 of 8 gives 135 degrees, measured clockwise from the top.
  double AngleDegree() const { return FDirection * 360.0 / FItemCount; }
  double AngleRadian() const;
  // Called after the direction has changed, by user or by code, but before the repaint; may be
  // empty.
  std::function<void()> OnChange;

  // Geometry from the current size.
  int CircleRadius() const;
  QPoint Centre() const;
  TRect DotRect(int index) const;
  int DotAt(const QPoint& p) const;  // -1 between dots
  bool DotActive(int index) const;

  std::string RememberedText() const override;
  void RestoreRememberedText(const std::string& text, bool quiet) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int FItemCount = 8;
  int FDirection = 0;
  int FItemRadius = 6;
  TColor FActiveColor = 255;
  bool FSymmetry = false;
  // True only during a quiet RestoreRememberedText; it holds back OnChange while the direction
  // still changes.
  bool FQuiet = false;
};
