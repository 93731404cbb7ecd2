#pragma once
// The brush outline that stands in for the mouse pointer while a painting tool
// is active: drawn straight onto the view's screen by exclusive-or, so that
// drawing it a second time takes it away without a repaint. Everything that
// repaints the view hides it first and shows it again afterwards.
#include <cstdint>

#include "platform/Canvas.h"
#include "platform/Types.h"

class TMyCustomImage;

// The brush the tool palette describes (whenever its tool or options change):
// shape 0 round, 1 square, 2 calligraphic; sizes in image pixels, 0 no outline.
extern uint8_t BrushOutlineShape;
extern int32_t BrushOutlineWidth;
extern int32_t BrushOutlineHeight;

class TCursorEx {
 public:
  explicit TCursorEx(TMyCustomImage& View);
  TCursorEx(const TCursorEx&) = delete;
  TCursorEx& operator=(const TCursorEx&) = delete;

  TMyCustomImage& View;
  bool Shown = false;
  int32_t LastX = -1, LastY = -1;
  uint8_t Shape = 0;
  int32_t Width = 0, Height = 0;
  // A forced hide holds until ShowOutline(true).
  bool Hidden = true;

  // (X, Y) in the view's client coordinates.
  void MoveOutline(int X, int Y);
  void HideOutline(bool Force);
  void ShowOutline(bool Force);

  bool IsInView(int X, int Y) const;
  void TakeBrushSize();
  void XorOutlineAt(int X, int Y);
  void EraseOutline();
  // Answers the client rectangle the drawing touched.
  TRect DrawOutline(TCanvas& Canvas, int X, int Y);
};
