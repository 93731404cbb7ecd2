#pragma once
// The live selection over a document view: an overlay placed exactly over the
// selection's rectangle, holding its shape and outline, animating the outline
// as marching ants, offering eight resize grips and a move zone (grid and
// aspect lock), nudging and resizing with the arrow keys, flipping and turning
// its shape, and showing an inverted selection (ants also around the image).
// Presses that miss the selection pass through to the view. On a view with a
// composition buffer the outline is drawn into that buffer (BufferedOutline).
#include <cstdint>
#include <functional>
#include <memory>

#include "document/MyImage.h"
#include "document/ShapeManager.h"
#include "document/ViewOverlay.h"

// -1 none, 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom,
// 6 bottom-left, 7 left, 8 inside (move).
using TGripZone = int;

class TSelectionControl;
// Stage 0 a drag started, 1 the rectangle changed during a drag, 2 a drag
// ended, 3 the selection changed outside a drag (or a drag changed the
// rectangle, reported before 2).
using TSelectionChangeEvent = std::function<void(TSelectionControl& Sender, int Stage)>;
using TSelectionMouseEvent =
    std::function<void(TSelectionControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TSelectionNotifyEvent = std::function<void(TSelectionControl& Sender)>;

// Outline parts, as flag bits of DrawOutline and EraseOutline.
constexpr int opShape = 1;     // the ants along the shape
constexpr int opFrame = 2;     // the bounding frame
constexpr int opImage = 4;     // the ants around the whole image
constexpr int opAdvance = 8;   // advance the ant phase
constexpr int opScreen = 16;   // erasing: show the repaired area at once

class TSelectionControl : public TViewOverlay {
 public:
  // Lies on View and becomes its SelectionControl; hidden.
  explicit TSelectionControl(TMyImage& View);
  ~TSelectionControl() override;

  TMyImage& View() const { return FView; }
  TShapeManager Outline;

  TMyShape Shape() const { return FShape; }
  // The line kinds and ssPolyline are kept as ssRect.
  void SetShape(TMyShape S);
  // Image coordinates.
  const TRect& SelectionRect() const { return FSelectionRect; }
  // Ignored for an empty R; stage 1 while dragging, 3 otherwise.
  void SetSelectionRect(const TRect& R);
  // Back over SelectionRect after a zoom or scroll, without an event.
  void UpdateBounds();
  // The outline just drawn on the view and its SelShape.
  void TakeShapeFromImage();

  bool Resizable = true;
  bool Movable = true;
  bool KeepAspect = false;  // Shift held inverts it
  bool ForwardMouseMoves = false;
  int GripSize = 4;
  TColor AntColorA = 0xFFFFFF, AntColorB = 0x000000;
  TCursor MoveCursor = crSizeAll;
  TSelectionChangeEvent OnSelectionChange;
  TSelectionMouseEvent OnMouseDown;
  TSelectionNotifyEvent OnDblClick;

  bool Inverted() const { return FInverted; }
  void SetInverted(bool B);
  bool ShowFrame() const { return FShowFrame; }
  void SetShowFrame(bool B);
  bool ShowSelection() const { return FShowSelection; }
  void SetShowSelection(bool B);
  // Every mouse event goes to the view.
  bool Passive() const { return FPassive; }
  void SetPassive(bool B);
  bool Animated() const { return FAnimated; }
  void SetAnimated(bool B);
  // The outline goes into the view's composition buffer.
  bool BufferedOutline() const { return FBuffered; }

  TGripZone GripZone() const { return FGripZone; }
  int DragState() const { return FDragState; }  // 0 idle, 1 pressed on a zone, 2 dragging
  bool IsDragging() const { return FDragState == 2; }
  TPoint PressPoint() const { return FPressPoint; }  // view client coordinates
  const TRect& DragStartRect() const { return FDragStartRect; }

  // The timer stays off while locked; locks nest.
  void LockAnimation(bool Lock);
  int AnimationLock() const { return FAnimationLock; }
  struct TAntTimer {
    bool Enabled = false;
    int Interval = 112;  // milliseconds
  };
  const TAntTimer& AntTimer() const { return FAntTimer; }
  void UpdateTimer();
  void AnimateTick();

  // Code: 0 flip top-bottom, 1 mirror, 2 quarter turn clockwise, 3 anticlockwise, 4 half turn.
  void TransformShape(TFlipRotateCode Code);
  void ProcessKeyDown(uint16_t& Key, TShiftState Shift);
  void ProcessKeyUp(uint16_t& Key, TShiftState Shift);
  void NudgeBy(int DX, int DY);
  void ResizeBy(int DX, int DY);

  // --- the composition buffer (buffered mode only) ---
  // Shifts its content by (DX, DY) without wrapping.
  void ScrollBuffer(int DX, int DY);
  // The whole visible image composed again; with DrawFrame and Animated the frame drawn.
  void RefreshBuffered(bool DrawFrame);
  // The buffer was made anew: the outline goes back into it.
  void RedrawBufferedOutline();

  // --- outline parts (op… flags) ---
  int FilterOutlineFlags(int Flags) const;
  void DrawOutline(int Flags);
  void EraseOutline(int Flags);
  // View coordinates: the control's visible part within the image (1 pixel
  // less on every side when inverted).
  TRect GetOutlineClipRect();

  // Control coordinates.
  bool HitTest(TPoint P);
  void UpdateGripAt(int X, int Y);
  void UpdateCursorFromMouse();

  // --- dragging (P in view client coordinates) ---
  void BeginDrag();
  void DragTo(TPoint P);
  void EndDrag();
  void CancelDrag();

  // --- the overlay ---
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick(int X, int Y) override;

 protected:
  void VisibleChanged() override;
  void Detached() override;

 private:
  void Change(int Stage);
  void SetBoundsFromScreen(const TRect& R);
  // Draws the parts within Limit (client coordinates).
  void DrawOutlineWithin(int Flags, const TRect& Limit);
  void DrawOutlineBuffered(int Flags, uint8_t Style, const TRect& Limit);
  TRect ImageScreenRect();
  TPoint MouseInView() const;
  void ShiftChanged(bool ShiftDown);

  TMyImage& FView;
  TMyShape FShape = ssRect;
  TRect FSelectionRect;
  bool FInverted = false;
  bool FShowFrame = false;
  bool FShowSelection = true;
  bool FPassive = false;
  bool FAnimated = true;
  bool FBuffered = false;
  TGripZone FGripZone = -1;
  int FDragState = 0;
  TPoint FPressPoint;
  TRect FDragStartRect;
  bool FShiftDown = false;
  int FAnimationLock = 0;
  TAntTimer FAntTimer;
  std::unique_ptr<TViewTimer> FTimerEngine;
  int FEngineInterval = -1;
  bool FPassOn = false;  // a left press went to the view: so does the rest of it
  bool FInTick = false;
};
