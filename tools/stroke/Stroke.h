#pragma once
// The common life of a painting stroke on the active layer: the undo item
// opened at the press, the before-copies, the clip to the selection, dabs
// spaced along the pointer's path, the Shift behaviours, the undo region
// stored at the release. A tool supplies its dab (TStrokeTool); the engine
// does the rest. One stroke runs at a time, program-wide.
#include <memory>
#include <string>

#include "document/UndoRoad.h"
#include "platform/Bitmap.h"
#include "platform/Input.h"
#include "platform/Types.h"

class TMyImageLayered;

// Dab spacing for a tip of size Size: the sum of Size div (10 k) for
// k = 1 .. Size div 10.
int DabSpacing(int Size);
// Trackbar position 1..9 to an opacity; 10 and anything else give 100.
int PressureTable(int Position);

class TActiveLayerEdit;
class TCommandHost;
class TEditContext;
class TUndoList;

struct TStrokeState {
  bool Stroke = false;   // a left-button stroke, or one of a tool that does not tell the buttons apart
  bool Preview = false;  // the clone stamp's right-button drag
  bool Scroll = false;   // the move tool's drag
  TMyImageLayered* Document = nullptr;
  // The view keeps the layers below the painted one composed meanwhile.
  std::unique_ptr<TActiveLayerEdit> Edit;
  // Of the context the stroke began on: its history, window and smoothing.
  TUndoList* History = nullptr;
  TCommandHost* Window = nullptr;
  int Smoothing = 1;
  TBitmap* Target = nullptr;      // the layer's picture, or its mask for the eraser on a masked layer
  TBitmap* TargetMask = nullptr;  // the layer's mask when painting on alpha
  const TBitmap* Before = nullptr;
  const TBitmap* BeforeMask = nullptr;
  TRect Clip;  // layer coordinates
  std::unique_ptr<TBitmap> SelectionClip;  // layer-sized, 255 where selected
  bool AntsLocked = false;
  TBitmap Tip, Texture;
  int HalfWidth = 0, HalfHeight = 0;
  TPoint LastPoint, LastDab;
  TRect Bounds;  // smallest and largest coordinates met, both inclusive
  int Margin = 0;
  bool Walk = true;     // dab steps along the segment
  bool Spaced = true;   // dab steps honour Spacing
  int Pressure = 100, Spacing = 0, Fade = 0, DabCount = 0;
  TColor Color1 = clBlack, Color2 = clWhite;
  int Mode = 0;
  bool Precise = false;
  int AxisLock = 0;  // 0 none, 1 horizontal, 2 vertical
  TRect Unpainted;   // the dabs' rectangles since the last repaint (layer coordinates)
};
extern TStrokeState StrokeState;

// A stroke or a clone preview runs.
bool IsPaintStrokeRunning();

// What a tool tells the engine at its press.
struct TStrokeSpec {
  TUndoKind Kind = ukImageGrown;
  std::string Name;       // the tool button's hint; a key suffix goes
  int Margin = 0;         // the tool's growth of dab and segment rectangles
  bool Walk = true;       // dab steps along the segment, else only at the new point
  bool Spaced = true;     // steps closer than the spacing are skipped
  bool MaskTarget = false;  // the eraser on a masked layer paints its mask
};

class TStrokeTool {
 public:
  virtual ~TStrokeTool() = default;
  // Paints one dab at P (layer coordinates) through StrokeState; answers the
  // rectangle it touched (layer coordinates).
  virtual TRect Dab(TPoint P) = 0;
};

// The press: opens the undo item on the context, takes the target and the
// clip, makes P the last point and the bounds. False (nothing opened)
// without a target layer. The context's before-copies and history must
// outlive the stroke (a window keeps them).
bool BeginStroke(TEditContext& Ctx, const TStrokeSpec& Spec, TPoint P);
// After each dab: the pixels outside the selection come back from the
// before-copies, and the rectangle waits for RepaintDabs.
void FinishDab(TRect R);
// One repaint of the union of the dabs finished since the last one; the
// engine's own steps call it once per mouse event, a caller of DabStep alone
// calls it at the end of its event.
void RepaintDabs();
// One dab step: skipped when within the spacing of the last dab.
void DabStep(TStrokeTool& Tool, TPoint P);
// A move to P: the segment from the last point walked (or P alone), the
// segment's rectangle finished, bounds and last point updated.
void StrokeTo(TStrokeTool& Tool, TPoint P);
// With Shift held during a drag: the first locked move picks the axis.
TPoint ApplyAxisLock(TPoint P, bool ShiftHeld);
// The selection clip smoothed at the edge and applied once more when Smooth
// (and the selection smoothing is not "Aucun"); the clip is released.
void EndStroke(bool Smooth);
// The release: the bounds grown by the margin become the undo region, the
// item stores it and the command refresh runs.
void ReleaseStroke(bool Smooth);
// Drops a running stroke's selection clip (the palette is hidden).
void ReleaseStrokeSelection();

// The brushes' Shift-press continuation: armed by a finished stroke of a
// tool, cleared when a tool, tip or brush is chosen or a brush flipped.
void ArmStrokeContinuation(int Tool, TPoint LastPoint);
void ClearStrokeContinuation();
// The last point of the previous stroke of Tool, when continuation is armed for it.
bool StrokeContinuationPoint(int Tool, TPoint& P);

// The common handler steps of a painting tool over the engine: the press
// (with the continuation), the move with the axis lock, the release.
class TStrokeToolHandler : public TStrokeTool {
 public:
  // Sets the stroke's parameters (tip, pressure, colours) into StrokeState
  // before the first dab, and returns the dab record.
  virtual TStrokeSpec ReadOptions(TMouseButton Button) = 0;
  // The tool number that arms the continuation (-1 none).
  virtual int ContinuationTool() const { return -1; }
  virtual bool AxisLock() const { return true; }
  virtual bool SmoothAtEnd() const { return true; }

  void StrokeMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y);
  void StrokeMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y);
  void StrokeMouseUp();
};

// The move tool: step 3 "Précis", 8 "Moyen", 16 "Saccadé".
int ScrollStep(int Mode);
// Each coordinate div Step times Step.
TPoint SnapToStep(TPoint P, int Step);
void ScrollMouseDown(TMyImageLayered& Doc, int Step, int X, int Y);
void ScrollMouseMove(TMyImageLayered& Doc, int Step, int X, int Y);
void ScrollMouseUp(TMyImageLayered& Doc);

// The airbrush's auto-repeat: the interval before the next tick after
// Calls move-handler calls (537 ms before the first).
int AutoRepeatInterval(int Calls);
