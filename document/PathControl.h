#pragma once
// The vector path editor: an overlay over a layered view holding one path of
// vertices in image pixels, each with two Bezier handles that may be set or
// left to their one-third default. Edited with the mouse and keys, saved to and
// read from the .qdv path file, rendered into pictures and turned into or built
// from the live selection. It never changes a layer itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/ShapeManager.h"
#include "document/ViewOverlay.h"
#include "platform/Streams.h"
#include "platform/Types.h"
#include "raster/resample/Transformations.h"

class TMyImageLayered;
class TSelectionControl;
class TBitmap;

class TPathVertexData {
 public:
  TPoint Point;
  TPoint HandleIn;
  bool HandleInActive = false;
  TPoint HandleOut;
  bool HandleOutActive = false;

  void Assign(const TPathVertexData& Source) { *this = Source; }
  friend bool operator==(const TPathVertexData&, const TPathVertexData&) = default;
};

// 0 none, 1 add points, 2 delete points, 3 modify points, 4 reset a point's
// handles, 5 move all points.
using TPathEditMode = int;

// 0 a drag begins, 1 a drag moved something (or a cancelled drag restored it),
// 2 a drag ended, 3 the path changed otherwise (or a drag that changed it ended).
using TOverlayChangeKind = int;

class TPathControl;
using TPathChangeEvent = std::function<void(TPathControl& Sender, TOverlayChangeKind Kind)>;

// The path remembered from one opening of the editor to the next.
class TMemPath {
 public:
  std::vector<TPathVertexData> Vertices;
  bool BezierMode = false;
  bool LoopClosed = false;
  int Width = 0, Height = 0;
};

// Largest coordinate magnitude a path file may hold; paths of files stay well
// inside Int32 through every offset and scale, and below the bounds' sentinels.
constexpr int32_t MaxPathCoordinate = 1 << 19;

// The path as a point list for rendering: 3 per segment plus 1 in Bezier mode.
struct TPathPointsData {
  TFloatPointArray Points;
  int Count = 0;
  bool Bezier = false;
};

// Created on first use.
extern std::unique_ptr<TMemPath> RememberedPath;
void FreeRememberedPath();
// A remembered path with vertices, made on a document of Document's size.
bool HasRememberedPath(const TMyImageLayered& Document);

// True at start: failed path file reads and writes show the invalid-data message.
extern bool ShowPathFileErrors;

class TPathControl : public TViewOverlay {
 public:
  explicit TPathControl(TMyImageLayered& View);
  ~TPathControl() override;

  TMyImageLayered& View() const { return FView; }

  std::vector<TPathVertexData> Vertices;
  bool BezierMode = false;
  bool LoopClosed = false;
  TPathEditMode EditMode = 0;
  int SelectedIndex = -1;
  bool Modified = false;
  bool UpdateLock = false;
  bool SymmetricHandles = true;
  bool ForwardMouse = false;
  TCursor CursorMoveAll = crSizeAll, CursorModify = crDrag, CursorAdd = crDefault, CursorDelete = crDefault,
          CursorReset = crDefault;
  TPathChangeEvent OnChange;
  std::function<void(TPathControl& Sender)> OnDblClick;
  std::function<void(TPathControl& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)> OnMouseDown;

  int GetVertexCount() const { return int(Vertices.size()); }
  // Flag 1 adds the effective handles, flag 2 the flattened curves (both in
  // Bezier mode only). Right and bottom exclusive; (0, 0, 0, 0) without vertices.
  void GetPathBounds(int Flags, TRect& R) const;

  // --- the path rules; positions include a pending transformation ---
  int NextIndex(int Index) const;
  int PrevIndex(int Index) const;
  TPoint VertexPoint(int Index) const;
  TPoint EffectiveHandleIn(int Index) const;
  TPoint EffectiveHandleOut(int Index) const;
  // The segment from Index to its next vertex is a straight line.
  bool SegmentIsStraight(int Index) const;

  // --- edits ---
  void ClearPath();
  void SetEditMode(TPathEditMode Mode);
  void SetBezierMode(bool On);
  void SetClosed(bool On);
  void ResetAllVertices();
  void SmoothAllVertices();
  // Mode 0 smooth from the neighbours, 1 HandleIn mirrors HandleOut, 2 the other way.
  void SmoothVertex(int Index, int Mode);
  // 0 mirror left-right, 1 top-bottom, 2 quarter turn clockwise, 3 anticlockwise, 4 half turn.
  void FlipRotate(int Kind);
  void SetPreviewTransformation(const TAffineTransformation* T);
  void ApplyTransformation();
  void CancelTransformation();
  // Back over the view's image after a zoom or scroll.
  void UpdateBounds();
  void UpdateCursor();
  TPathEditMode GetEffectiveMode() const;
  // Key codes of keys typed while the editor is open.
  void ProcessKeyDown(uint16_t& Key, TShiftState Shift);
  void ProcessKeyUp(uint16_t& Key, TShiftState Shift);
  // The grid magnet, then (KeepInside) the picture; image pixels.
  TPoint SnapPoint(TPoint P, bool KeepInside) const;

  // --- hit tests, control pixels ---
  bool HitVertex(int X, int Y, int& Index, int& Part) const;
  int HitSegment(int X, int Y) const;
  bool NearVertex(int Index, int X, int Y) const;

  // -1 no drag, -2 the whole path, else the dragged vertex; part 0 point, 1 HandleIn, 2 HandleOut.
  int DragIndex() const { return FDragIndex; }
  int DragPart() const { return FDragPart; }
  bool CtrlHeld() const { return FCtrlHeld; }
  bool ShiftHeld() const { return FShiftHeld; }

  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick(int X, int Y) override;
  void OffsetPath(int DX, int DY);
  void ScalePath(double SX, double SY);
  void FitIntoRect(const TRect& R, bool OnlyShrink);

  // --- the remembered path ---
  void RememberPath();
  void RecallPath();

  // --- output and conversion ---
  void GetPathPoints(TPathPointsData& Data) const;
  // The path's bounds with curve extents start at (X, Y). StrokeWidth below 1
  // draws no stroke; FillColour clNone no fill.
  void RenderPath(TBitmap& Picture, int X, int Y, TColor StrokeColour, int StrokeWidth, TColor FillColour,
                  bool Antialias, int Opacity, const TRect& Clip) const;
  // The pixels a stroke of that width drawn by RenderPath can reach, joins
  // and mitres included (image pixels, right and bottom exclusive); the
  // path's bounds with curve extents for a width of 1 or less.
  void GetStrokeBounds(int StrokeWidth, TRect& R) const;
  void ConvertToSelection(TSelectionControl& Selection) const;
  void LoadFromSelection(TSelectionControl& Selection, int MinStep);
  void LoadShape(TMyShape Kind, const TRect& R);

  // --- the .qdv path file ---
  bool WritePath(TStream& Stream);
  bool ReadPath(TStream& Stream, const TRect& Target);
  // Open and create failures reach the caller as exceptions.
  bool SaveToFile(const std::string& FileName);
  bool LoadFromFile(const std::string& FileName, const TRect& Target);

  // A preview transformation: every position read goes through it until it is
  // applied or cancelled.
  const TAffineTransformation* PendingTransform() const { return FPendingTransform.get(); }

  // The stored vertices as they stand in a path file; raises EReadError on a
  // wrong signature or damaged data.
  static void ReadFile(TStream& Stream, std::vector<TPathVertexData>& Read, bool& Bezier, bool& Closed);

 protected:
  void Change(TOverlayChangeKind Kind);
  // Redraw hooks of the editing steps; nothing while hidden or locked.
  void DrawPath();
  // After a bulk load: drawn once, unmodified, kind 3.
  void EndBulkLoad();

 private:
  TPoint Transformed(TPoint P) const;
  TPoint StoredHandleIn(int Index) const;
  TPoint StoredHandleOut(int Index) const;
  TPoint ImagePoint(int X, int Y) const;
  TPoint ControlPoint(TPoint ImageP) const;
  TPoint PartPosition(const TPathVertexData& V, int Index, int Part) const;
  void DragTo(int X, int Y);
  void EndDrag();
  void CancelDrag();
  void VisibleChanged() override;

  TMyImageLayered& FView;
  std::unique_ptr<TAffineTransformation> FPendingTransform;
  int FDragIndex = -1;
  int FDragPart = 0;
  TPoint FDragStart;
  TPathVertexData FDragSaved;
  bool FCtrlHeld = false, FShiftHeld = false;
  TPoint FMouse{-1, -1};
};
