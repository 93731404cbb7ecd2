#pragma once
// The view on which the user draws a new selection shape with the mouse: a
// shape dragged between two corners, a line, a freehand lasso or a polygon
// clicked vertex by vertex, shown as an exclusive-or rubber band, constrained
// with Shift and the grid, and reported step by step through OnSelection. It
// also scrolls with the arrow keys. The layered document derives from it.
#include <cstdint>
#include <functional>

#include "document/MyCustomImage.h"
#include "document/ShapeManager.h"

enum TSelMode { smNone, smShape, smLine, smMoveLayer };
// This view sends every option but soChanged. Scoped: the stream seek origin
// has an soEnd of its own.
enum class TSelOption : uint8_t { soStart, soChanging, soEnd, soChanged, soNoValid };

class TMyImage;
class TSelectionControl;
using TSelectingEvent = std::function<void(TMyImage& Sender, const TRect& R, TSelOption Option)>;

// Width in image pixels of an ssLineWidth line; the tool palette sets it.
extern int SelectionLineWidth;

class TMyImage : public TMyCustomImage {
 public:
  TMyImage();
  ~TMyImage() override;

  TSelMode SelectionMode = smNone;
  TMyShape SelShape() const { return FSelShape; }
  // Ignored while drawing, and for the line kinds.
  void SetSelShape(TMyShape S);
  TMyShape LineShape() const { return FLineShape; }
  // Ignored while drawing; only ssLine and ssLineWidth are taken.
  void SetLineShape(TMyShape S);
  // With ssPolygon: vertices are clicked instead of drawn freehand.
  bool MultiLine = false;
  TSelectingEvent OnSelection;

  // Collects the outline being drawn (screen points until it ends).
  TShapeManager Outline;
  // Set by the selection control that lies on this view; not owned.
  TSelectionControl* SelectionControl = nullptr;
  int MinShapeSize = 8;   // screen pixels
  int DrawState = 0;      // 0 idle, 1 pressed, 2 drawing
  TPoint StartPoint;      // client point of the press that began the shape
  TRect ShapeRect;        // client rectangle of the rubber band
  TPoint FloatingPoint;   // polygon mode: the vertex following the mouse
  bool SuppressContextMenu = false;

  // SelShape in smShape mode, LineShape otherwise.
  TMyShape CurrentShape() const;
  bool IsPolygonMode() const;
  bool IsDrawing() const { return DrawState == 2; }

  // --- the composition buffer of the layered document ---
  // Null for a view that draws its picture straight to the screen buffer.
  virtual TBitmap* CompositionBuffer() { return nullptr; }
  // Client point of the buffer's top-left.
  virtual TPoint GetBufferOrigin() { return TPoint(); }
  // Composes the client rectangle R into the buffer / copies it to the screen buffer.
  virtual void ComposeRect(TRect R) { (void)R; }
  virtual void BlitBuffer(TRect R) { (void)R; }

  // --- the view's hooks ---
  void PaintImage() override;
  void DrawWithEvents(bool WithFrame) override;
  void RepaintScreenRect(TRect R) override;
  void ImageScrolled(int DX, int DY) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  bool DoContextPopup(TPoint MousePos) override;

  // --- drawing steps ---
  void StartShape();
  void UpdateRubberBand(int X, int Y);
  void DrawRubberBand();
  void AddPolygonPoint(int X, int Y, bool Draw);
  void MoveFloatingPoint(int X, int Y);
  void EraseFloatingSegment();
  bool IsNearFirstPoint(int X, int Y) const;
  bool IsShapeValid() const;
  void FinishShape(bool Close);
  void CancelShape();
  void DeleteLastPoint();
  void RedrawAfterShift();
  TPoint ClampToImage(TPoint P);
  void IncludePoint(TPoint P);
  // The canvas clip limited to the image (less its border line when an
  // inverted selection is shown).
  TRect RestrictCanvasToImage();

 private:
  void Report(const TRect& R, TSelOption Option);
  void DrawSegment(TPoint A, TPoint B);
  void DrawBandNow();
  void DrawCollected();
  void EndDrawing();
  bool InvertedSelectionShown() const;
  void ShiftChanged(TShiftState Shift);
  TPoint MousePoint() const;

  TMyShape FSelShape = ssRect;
  TMyShape FLineShape = ssLineWidth;
  bool FShiftDown = false;      // Shift at the last evaluation
  bool FBandShown = false;      // the rubber band is on the screen
  bool FFloatingShown = false;  // so is the floating segment
};
