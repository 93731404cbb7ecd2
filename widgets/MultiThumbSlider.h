/*
 * Declares the slider widget and its two callbacks. Thumbs are addressed by index in the order of
 * adding, which is also meant to be their order along the track, and their positions are values
 * between Min and Max, not pixels. OnBeforeChange may rewrite a value before it is limited;
 * OnChange reports the moved thumb and the source of the move.
 */
#pragma once
// A slider with any number of triangular thumbs on one track; a thumb never
// passes its neighbours.
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/Types.h"

enum TBarPosition { bpTopLeft, bpBottomRight, bpCenter };
enum TSliderOrientation { soHorizontal, soVertical };
// Where a move came from: SetThumbPosition, a drag or a key.
enum TChangeMode { cmProperty, cmMouse, cmKey };

using TChangeEvent = std::function<void(int index, TChangeMode mode)>;
using TBeforeChangeEvent = std::function<void(int index, int& value)>;

class TMySlider : public QWidget {
  Q_OBJECT
 public:
  TMySlider(QWidget* parent, const char* name);

  int AddThumb(int position, TColor outlineColor, TColor fillColor);
  int GetThumbPosition(int index) const;
  void SetThumbPosition(int index, int value);
  void SetCurrentThumb(int index);
  int CurrentThumb() const { return FCurrent; }
  int ThumbCount() const { return int(FThumbs.size()); }

  int CursorSize() const { return FCursorSize; }
  void SetCursorSize(int value);  // 4..20
  int Min() const { return FMin; }
  void SetMin(int value);
  int Max() const { return FMax; }
  void SetMax(int value);
  // Step of PageUp and PageDown in values; the arrow keys step by 1.
  int PageSize = 8;
  bool DrawBar() const { return FDrawBar; }
  void SetDrawBar(bool value);
  TBarPosition BarPosition() const { return FBarPosition; }
  void SetBarPosition(TBarPosition value);
  TSliderOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TSliderOrientation value);

  TChangeEvent OnChange;
  // Called even when the limits then leave the thumb where it was, in which case OnChange stays
  // silent.
  TBeforeChangeEvent OnBeforeChange;

  QPoint ValueToPoint(int value) const;
  int PointToValue(int x, int y) const;
  TRect ThumbRect(int index) const;
  int ThumbAt(int x, int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct TThumb {
    int Position;
    TColor Outline;
    TColor Fill;
  };
  void Change(int index, int value);
  // Pixels from the first to the last usable pixel of the track.
  int Span() const;
  // Ascending by position; Change looks only at the direct neighbours and relies on this.
  std::vector<TThumb> FThumbs;
  int FCursorSize = 8;
  int FMin = 0;
  int FMax = 100;
  bool FDrawBar = true;
  TBarPosition FBarPosition = bpTopLeft;
  TSliderOrientation FOrientation = soHorizontal;
  // The thumb the keys move, -1 until the first one is added.
  int FCurrent = -1;
  // The thumb being dragged, -1 while none is held.
  int FDragged = -1;
  TChangeMode FPendingMode = cmProperty;
};

// Shared by all sliders: the direction of the next hit test.
extern bool SliderHitFromFirst;
