#pragma once
// One selection outline: a predefined shape fitted into a rectangle, a point
// list (lasso, polygon, file) or a pixel edge outline traced from a grey mask.
// Draws it plainly or as marching ants, tests points against it, flips, grows
// and resizes pixel outlines, and reads and writes the selection file (.qds).
// UI thread only; drawing is not re-entrant.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Streams.h"
#include "platform/Types.h"
#include "raster/composite/LayerGeometry24.h"

enum TMyShape : uint8_t {
  ssRect, ssEllipse, ssRoundRect, ssLine, ssLineWidth, ssTriangle1, ssTriangle2, ssTriangle3, ssTriangle4,
  ssLosange, ssPolygon, ssPolyline, ssBitmap
};

using TShapePointArray = std::vector<TPoint>;
// Per point of a pixel outline: 1 left, 2 top, 4 right, 8 bottom side is a boundary.
using TShapeByteArray = std::vector<uint8_t>;

// The exchange record for copying a shape (the manager's first three fields).
struct TPointsDataEx {
  TShapePointArray Points;
  TShapeByteArray EdgeFlags;
  TRect Bounds;
};

struct TAntSet {
  TPenMode PenMode;
  TColor ColorA;
  TColor ColorB;
};

// Unit settings, changed by the views and menus.
extern int MinPointDistance;     // 3: a collected point closer on both axes is dropped
extern int ShapeLineWidth;       // 1: thickness of ssLineWidth
extern int AntPhaseStep;         // 2: advance of AntPhase per style-3 drawing
extern int RoundRectDivisor;     // 4: corner size of ssRoundRect (4, 3 or 2)
extern bool ShowShapeFileErrors;  // true: a failed .qds read or write shows the message

// Coordinates read from a selection file lie within +-MaxShapeCoordinate, and
// so do width and height of a predefined shape.
constexpr int32_t MaxShapeCoordinate = 1 << 20;

class TShapeManager {
 public:
  TShapeManager();
  ~TShapeManager();
  TShapeManager(const TShapeManager&) = delete;
  TShapeManager& operator=(const TShapeManager&) = delete;

  // The outline re-based to (0, 0); Bounds' right and bottom are the largest
  // coordinates themselves.
  TShapePointArray Points;
  TShapeByteArray EdgeFlags;  // empty for point lists
  TRect Bounds;
  // Collected screen points while collecting, else Points fitted to PlacedRect
  // (empty when nothing was placed since the last reset).
  TShapePointArray Placed;
  TRect PlacedRect;
  bool Collecting = false;
  std::array<TAntSet, 3> AntSets;
  int AntPhase = 0;  // 0..7
  // Limit of direct pixel writes on bitmap targets.
  TRect ClipRect;

  // --- content ---
  void Clear();
  void Assign(const TShapeManager& Source);
  int LoadFromPointsData(const TPointsDataEx& Data);
  int SaveToPointsData(TPointsDataEx& Data) const;
  // (0, 0) for an index outside the outline.
  void GetPoint(int Index, TPoint& P) const;
  // Placed's length when it holds points, else the outline's.
  int GetPointCount() const;
  void AddEdgePoint(int X, int Y, uint8_t Flags);

  // --- point collection (screen points) ---
  void BeginPoints(TPoint P);
  // -1 when P is closer than MinPointDistance to the last point on both axes,
  // else the new point's index.
  int AddPoint(TPoint P);
  void GetFirstPoint(TPoint& P) const;
  void GetLastPoint(TPoint& P) const;
  // R: the bounding box of the points left (right and bottom inclusive).
  void DeleteLastPoint(TRect& R);
  void OffsetPlacedPoints(int DX, int DY);
  // The collected points become the outline, re-based and divided by Scale.
  void EndPoints(double Scale);

  // --- placement and drawing ---
  // R's width and height are the largest offsets (the drawing rectangle less
  // one at the right and the bottom).
  void PlacePoints(const TRect& R);
  // Set 2's colours.
  void SetAntColors(TColor ColorA, TColor ColorB);
  // Style 0 draws with the canvas's pen and brush; 1 and 2 are exclusive-or
  // ants (sets 0 and 1), 3 and 4 plain ants (set 2), 3 advancing the phase.
  // Any other style draws as 0.
  void Draw(TCanvas& Target, const TRect& R, TMyShape Kind, uint8_t Style);
  void Draw(TBitmap& Target, const TRect& R, TMyShape Kind, uint8_t Style);
  // The corners of the kinds ssLineWidth to ssPolyline fitted to R; nothing is
  // set for the others. Pts stays valid until the next drawing or polygon call.
  void GetShapePolygon(const TRect& R, TMyShape Kind, int& Count, const TPoint*& Pts);
  bool HitTest(const TRect& R, TPoint P, TMyShape Kind);
  void FlipRotate(TFlipRotateCode Code);

  // --- pixel outlines ---
  // R: the outline's rectangle in the mask (right and bottom exclusive), or
  // (0, 0, -1, -1) when nothing lies inside or the mask is missing or not 24-bit.
  void OutlineFromMask(const TBitmap* Mask, uint8_t Threshold, TRect& R);
  void GrowBitmapOutline(int N, TRect& R);
  void ResizeBitmapOutline(int W, int H, TRect& R);

  // --- the selection file ---
  bool SaveToStream(TStream& Stream, TMyShape Kind, const TRect& R);
  // A point-list or pixel file replaces the outline; a predefined shape leaves
  // it alone. A bad file leaves everything as it was.
  bool LoadFromStream(TStream& Stream, TMyShape& Kind, TRect& R);
  // Written beside the target and renamed over it when complete; a file that
  // cannot be created or opened raises.
  bool SaveToFile(const std::string& FileName, TMyShape Kind, const TRect& R);
  bool LoadFromFile(const std::string& FileName, TMyShape& Kind, TRect& R);

 private:
  friend class TShapeDrawer;
  // Rectangles (in outline pixels times the scales) of the fill runs, in order.
  template <class F>
  void ForEachFillRun(double ScaleX, double ScaleY, F&& Fn) const;
  void RenderOutlineMask(TBitmap& Bitmap, int OffX, int OffY) const;
  void ReadFile(TStream& Stream, TMyShape& Kind, TRect& R);

  std::array<TPoint, 8> FCorners{};
};

// Even-odd crossing test over the first High points of Pts (all of them when
// High exceeds their number); fewer than three points give false.
bool PointInPolygon(TPoint P, std::span<const TPoint> Pts, int High);
// The corners of ssRect, ssRoundRect and ssTriangle1 to ssLosange fitted to R,
// written to Pts as far as it has room (8 always do); 0 for the other kinds.
int ShapePolygon(TMyShape Kind, const TRect& R, std::span<TPoint> Pts);
// -(Kind + 1): -1 for ssRect to -10 for ssLosange.
int ShapeKindCode(TMyShape Kind);
TMyShape ShapeKindFromCode(int Code);
bool IsShapeKindCode(int Code);

// Selection-file lines: CR LF on writing (text cut at 254 characters); on
// reading CR, LF, CR LF, LF CR, CR CR or LF LF end one line. ReadTextLine is
// false when the stream was already at its end.
void WriteTextLine(TStream& Stream, const std::string& Text);
bool ReadTextLine(TStream& Stream, std::string& Text);
void WriteBinaryPoint(TStream& Stream, TPoint P, uint8_t Flags);
// Raises EReadError at the end of the data or for a coordinate beyond MaxShapeCoordinate.
void ReadBinaryPoint(TStream& Stream, TPoint& P, uint8_t& Flags);
