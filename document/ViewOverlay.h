#pragma once
// A windowless control lying over a view (the live selection, the path and
// deformation editors): a rectangle in the view's client coordinates that moves
// with the content when the view scrolls. The view paints it after itself
// where it paints, and hands it the mouse over its rectangle; a left press
// keeps the mouse with it until the left button is released. Created hidden,
// on top of the overlays already there; destroyed before its view (a view that
// goes first leaves it detached, and a detached overlay must only be destroyed).
#include "platform/Input.h"
#include "platform/Types.h"

class TMyCustomImage;

class TViewOverlay {
 public:
  explicit TViewOverlay(TMyCustomImage& ParentView);
  virtual ~TViewOverlay();
  TViewOverlay(const TViewOverlay&) = delete;
  TViewOverlay& operator=(const TViewOverlay&) = delete;

  TMyCustomImage& ParentView() const { return *FParent; }
  bool Attached() const { return FParent != nullptr; }
  const TRect& BoundsRect() const { return FBounds; }
  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width(); }
  int Height() const { return FBounds.Height(); }
  TRect ClientRect() const { return TRect(0, 0, Width(), Height()); }
  // The view repaints the old and the new place of a visible control.
  void SetBounds(const TRect& R);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  TCursor Cursor() const { return FCursor; }
  // Shown at once while the mouse is over the control.
  void SetCursor(TCursor Value);

  // Runs after the view painted a part of the control; the view's canvas is
  // clipped to that part.
  virtual void Paint() {}
  // Control coordinates. Shift carries ssDouble on the second press of a double click.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
  virtual void MouseMove(TShiftState Shift, int X, int Y) { (void)Shift, (void)X, (void)Y; }
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) { (void)Button, (void)Shift, (void)X, (void)Y; }
  virtual void DblClick(int X, int Y) { (void)X, (void)Y; }

 protected:
  // After Visible changed (the view has already been asked to repaint the area).
  virtual void VisibleChanged() {}
  // The view is being destroyed; nothing may touch it any more.
  virtual void Detached() {}

 private:
  friend class TMyCustomImage;
  TMyCustomImage* FParent;
  TRect FBounds;
  bool FVisible = false;
  TCursor FCursor = crDefault;
};
