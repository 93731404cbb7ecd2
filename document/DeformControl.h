#pragma once
// The free-deformation overlay: a quadrilateral with eight handles (corners
// and edge midpoints, image pixels) over a layered view. In free mode every
// corner moves on its own; in scale mode it stays an upright rectangle that
// may keep its width-to-height ratio. The owner reads the corners and builds
// the layer's transformation itself.
#include <array>
#include <functional>

#include "document/PathControl.h"
#include "document/ViewOverlay.h"
#include "platform/Input.h"
#include "platform/Types.h"

class TMyImageLayered;

class TDeformControl;
using TDeformChangeEvent = std::function<void(TDeformControl& Sender, TOverlayChangeKind Kind)>;

class TDeformControl : public TViewOverlay {
 public:
  explicit TDeformControl(TMyImageLayered& View);

  TMyImageLayered& View() const { return FView; }

  // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left, 4 top, 5 right, 6 bottom, 7 left.
  std::array<TPoint, 8> HandlePoints{};
  std::array<TPoint, 8> SavedPoints{};
  bool FreeMode = false;
  bool KeepRatio = true;  // scale mode; Shift held inverts it
  double AspectRatio = 0;
  bool ForwardMouseMove = false;
  TCursor CursorInside = crSizeAll, CursorHandle = crDrag;
  TDeformChangeEvent OnChange;
  std::function<void(TDeformControl& Sender)> OnDblClick;
  std::function<void(TDeformControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;

  // A rectangle of zero height stores no ratio.
  void SetQuadFromRect(const TRect& R, bool StoreRatio);
  void GetCorners(std::array<TPoint, 4>& Corners) const;
  // Smallest and largest corner coordinates, right and bottom inclusive.
  void GetBounds(TRect& R) const;
  bool IsDragging() const { return FDragIndex != -1; }
  // -1 none, -2 the whole quadrilateral, else the handle.
  int DragIndex() const { return FDragIndex; }
  bool ShiftHeld() const { return FShiftHeld; }
  void UpdateBounds();
  void UpdateCursor();
  void ProcessKeyDown(uint16_t& Key, TShiftState Shift);
  void ProcessKeyUp(uint16_t& Key, TShiftState Shift);

  // Control pixels: the handle under the point or -1; inside the quadrilateral.
  int HandleAt(int X, int Y) const;
  bool IsInside(int X, int Y) const;

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick(int X, int Y) override;

 protected:
  void VisibleChanged() override;

 private:
  void UpdateMidpoints();
  void DragTo(int X, int Y, bool OnlyIfChanged);
  void EndDrag();
  void Redraw();
  void Change(TOverlayChangeKind Kind);
  TPoint ImagePoint(int X, int Y) const;

  TMyImageLayered& FView;
  int FDragIndex = -1;
  TPoint FDragStart;
  bool FShiftHeld = false;
  TPoint FMouse{-1, -1};
};
