// The path as points, drawn into pictures, and converted to and from the live
// selection and the predefined selection shapes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "document/SelectionControl.h"
#include "platform/Numerics.h"
#include "raster/rasterise/Polygon24.h"

namespace {
TFloatPoint Float(TPoint P) { return TFloatPoint{double(P.X), double(P.Y)}; }

// One quarter of a circle's Bezier handles, measured from the corner.
constexpr double ArcHandleFactor = 0.22386;
}  // namespace

std::unique_ptr<TMemPath> RememberedPath;

void FreeRememberedPath() { RememberedPath.reset(); }

// A remembered path counts only for a picture of exactly the size it was stored with; an empty one
// does not count.
bool HasRememberedPath(const TMyImageLayered& Document) {
  return RememberedPath && !RememberedPath->Vertices.empty() && RememberedPath->Width == Document.Picture.Width() &&
         RememberedPath->Height == Document.Picture.Height();
}

void TPathControl::RememberPath() {
  if (!RememberedPath) RememberedPath = std::make_unique<TMemPath>();
  RememberedPath->Vertices = Vertices;
  RememberedPath->BezierMode = BezierMode;
  RememberedPath->LoopClosed = LoopClosed;
  RememberedPath->Width = FView.Picture.Width();
  RememberedPath->Height = FView.Picture.Height();
}

// Once something is remembered, the current path is cleared and both modes are taken over in any
// case. The vertices come back only when the picture size matches; otherwise the path ends up
// empty.
void TPathControl::RecallPath() {
  if (!RememberedPath) return;
  UpdateLock = true;
  ClearPath();
  BezierMode = RememberedPath->BezierMode;
  LoopClosed = RememberedPath->LoopClosed;
  if (!RememberedPath->Vertices.empty() && RememberedPath->Width == FView.Picture.Width() &&
      RememberedPath->Height == FView.Picture.Height())
    Vertices = RememberedPath->Vertices;
  EndBulkLoad();
}

// Common end of RecallPath, LoadFromSelection and LoadShape, which set UpdateLock before they
// clear the path. Each of them must reach it once the lock is set, or the lock stays on.
void TPathControl::EndBulkLoad() {
  UpdateLock = false;
  DrawPath();
  Modified = false;
  Change(3);
}

void TPathControl::GetPathPoints(TPathPointsData& Data) const {
  Data.Bezier = BezierMode;
  Data.Points.clear();
  const int n = GetVertexCount();
  if (n > 0) {
    if (!BezierMode) {
      for (int i = 0; i < n; ++i) Data.Points.push_back(Float(VertexPoint(i)));
      if (LoopClosed) Data.Points.push_back(Float(VertexPoint(0)));
    } else {
      // Each segment adds a vertex, its out handle and the next vertex's in handle, so
      // neighbouring curves share their end point. Three vertices give 2 * 3 + 1 = 7 points when
      // open and 10 when closed, where the last curve runs back to vertex 0.
      for (int i = 0; i + 1 < n; ++i) {
        Data.Points.push_back(Float(VertexPoint(i)));
        Data.Points.push_back(Float(EffectiveHandleOut(i)));
        Data.Points.push_back(Float(EffectiveHandleIn(i + 1)));
      }
      Data.Points.push_back(Float(VertexPoint(n - 1)));
      if (LoopClosed) {
        Data.Points.push_back(Float(EffectiveHandleOut(n - 1)));
        Data.Points.push_back(Float(EffectiveHandleIn(0)));
        Data.Points.push_back(Float(VertexPoint(0)));
      }
    }
  }
  Data.Count = int(Data.Points.size());
}

namespace {
// The path as RenderPath draws it, its bounds' top-left at (X, Y).
TPolygon24 PathPolygon(const TPathControl& Path, int X, int Y) {
  TRect R;
  Path.GetPathBounds(2, R);
  TPathPointsData Data;
  Path.GetPathPoints(Data);
  for (TFloatPoint& P : Data.Points) {
    P.X += double(X) - R.Left;
    P.Y += double(Y) - R.Top;
  }
  TPolygon24 Poly;
  if (Data.Bezier)
    Poly.AddBezier(Data.Points);
  else
    Poly.AddFloatPoints(Data.Points);
  // GetPathPoints has already repeated the first vertex for a closed loop. Callers that build a
  // wide stroke set Closed from LoopClosed afterwards.
  Poly.Closed = false;
  return Poly;
}
}  // namespace

void TPathControl::RenderPath(TBitmap& Picture, int X, int Y, TColor StrokeColour, int StrokeWidth,
                              TColor FillColour, bool Antialias, int Opacity, const TRect& Clip) const {
  if (GetVertexCount() < 2) return;
  TPolygon24 Poly = PathPolygon(*this, X, Y);
  Poly.ClipRect = Clip;
  Poly.Antialias = Antialias;
  Poly.PenOpacity = Opacity;
  Poly.BrushOpacity = Opacity;
  // Filled first, so that the stroke lies on top. A StrokeWidth of 0 or less leaves just the fill.
  Poly.Fill(Picture, FillColour);
  if (StrokeWidth == 1) {
    Poly.DrawOutline(Picture, StrokeColour);
  } else if (StrokeWidth > 1) {
    Poly.Closed = LoopClosed;
    Poly.GetStrokePolygon(StrokeWidth).Draw(Picture, clNone, StrokeColour);
  }
}

void TPathControl::GetStrokeBounds(int StrokeWidth, TRect& R) const {
  GetPathBounds(2, R);
  if (GetVertexCount() < 2 || StrokeWidth <= 1) return;
  // Passing the bounds' own corner makes the shift in PathPolygon zero, so the stroke's contours
  // come in the path's coordinates and can be compared with R.
  TPolygon24 Poly = PathPolygon(*this, R.Left, R.Top);
  Poly.Closed = LoopClosed;
  const TPolygon24 Stroke = Poly.GetStrokePolygon(StrokeWidth);
  for (const TFloatPointArray& Contour : Stroke.Contours())
    for (const TFloatPoint& P : Contour) {
      // Converting a NaN or an infinity to int is undefined, so such points are left out.
      if (!std::isfinite(P.X) || !std::isfinite(P.Y)) continue;
      R.Left = std::min(R.Left, int(std::floor(P.X)));
      R.Top = std::min(R.Top, int(std::floor(P.Y)));
      // Right and Bottom are exclusive: a point at 10.2 gives 11 + 1 = 12, so pixel 11 is still
      // inside.
      R.Right = std::max(R.Right, int(std::ceil(P.X)) + 1);
      R.Bottom = std::max(R.Bottom, int(std::ceil(P.Y)) + 1);
    }
}

void TPathControl::ConvertToSelection(TSelectionControl& Selection) const {
  const int n = GetVertexCount();
  if (n < 2) return;
  TRect R;
  if (BezierMode) {
    GetPathBounds(2, R);
    TBitmap Mask(R.Width(), R.Height(), pf24bit);
    Mask.FillColor(clWhite);
    // Black on white, with the bounds' corner at the mask's corner. With stroke width 0 the clNone
    // stroke is not drawn, so the mask holds the filled shape alone.
    RenderPath(Mask, 0, 0, clNone, 0, 0, true, 100, UnboundedRect);
    Selection.SetShape(ssBitmap);
    TRect Traced;
    Selection.Outline.OutlineFromMask(&Mask, 128, Traced);
  } else {
    GetPathBounds(0, R);
    Selection.SetShape(ssPolygon);
    Selection.Outline.BeginPoints(VertexPoint(0));
    for (int i = 1; i < n; ++i) Selection.Outline.AddPoint(VertexPoint(i));
    Selection.Outline.EndPoints(1);
  }
  Selection.SetSelectionRect(R);
  Selection.SetInverted(false);
}

void TPathControl::LoadFromSelection(TSelectionControl& Selection, int MinStep) {
  if (Selection.Shape() != ssPolygon) {
    LoadShape(Selection.Shape(), Selection.SelectionRect());
    return;
  }
  const int Count = Selection.Outline.GetPointCount();
  // Returns before ClearPath, so an empty outline keeps the current path.
  if (Count == 0) return;
  const TRect& SR = Selection.SelectionRect();
  UpdateLock = true;
  ClearPath();
  LoopClosed = true;
  BezierMode = false;
  TPoint Last;
  for (int i = 0; i < Count; ++i) {
    TPoint P;
    Selection.Outline.GetPoint(i, P);
    // Thins the outline by distance from the last point kept, not the last one seen. With MinStep
    // 5 and (10, 10) kept, (13, 14) is dropped and (13, 15) is kept, as one axis reaching the step
    // is enough.
    if (i > 0 && std::abs(P.X - Last.X) < MinStep && std::abs(P.Y - Last.Y) < MinStep) continue;
    Last = P;
    TPathVertexData V;
    // Outline points count from the selection rectangle's corner.
    V.Point = TPoint(SR.Left + P.X, SR.Top + P.Y);
    Vertices.push_back(V);
  }
  EndBulkLoad();
}

void TPathControl::LoadShape(TMyShape Kind, const TRect& R) {
  UpdateLock = true;
  ClearPath();
  LoopClosed = true;
  Vertices.reserve(8);  // the handles below are set through references
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom, W = R.Width(), H = R.Height();
  auto vertex = [this](int X, int Y) -> TPathVertexData& {
    TPathVertexData V;
    V.Point = TPoint(X, Y);
    Vertices.push_back(V);
    return Vertices.back();
  };
  auto handleIn = [](TPathVertexData& V, int X, int Y) {
    V.HandleIn = TPoint(X, Y);
    V.HandleInActive = true;
  };
  auto handleOut = [](TPathVertexData& V, int X, int Y) {
    V.HandleOut = TPoint(X, Y);
    V.HandleOutActive = true;
  };
  switch (Kind) {
    case ssRect:
    case ssTriangle1:
    case ssTriangle2:
    case ssTriangle3:
    case ssTriangle4:
    case ssLosange: {
      BezierMode = false;
      std::array<TPoint, 8> Corners;
      const int n = ShapePolygon(Kind, R, Corners);
      for (int i = 0; i < n; ++i) vertex(Corners[size_t(i)].X, Corners[size_t(i)].Y);
      break;
    }
    case ssEllipse: {
      BezierMode = true;
      // Handles are measured from the corners of the bounds, whose last pixel is Rt - 1. For L = 0
      // and W = 100, kw is 22: the top vertex at 50 gets its in handle at 22 and its out handle at
      // 77, which is 99 - 22.
      const int kw = int(Round(W * ArcHandleFactor)), kh = int(Round(H * ArcHandleFactor));
      TPathVertexData& Top = vertex((L + Rt) / 2, T);
      handleIn(Top, L + kw, T);
      handleOut(Top, Rt - kw - 1, T);
      TPathVertexData& Right = vertex(Rt - 1, (T + B) / 2);
      handleIn(Right, Rt - 1, T + kh);
      handleOut(Right, Rt - 1, B - kh - 1);
      TPathVertexData& Bottom = vertex((L + Rt) / 2, B - 1);
      handleIn(Bottom, Rt - kw - 1, B - 1);
      handleOut(Bottom, L + kw, B - 1);
      TPathVertexData& Left = vertex(L, (T + B) / 2);
      handleIn(Left, L, B - kh - 1);
      handleOut(Left, L, T + kh);
      break;
    }
    case ssRoundRect: {
      BezierMode = true;
      const int b = int(Round(std::min(W, H) / double(RoundCornerDivisor)));
      // A corner of length b is a quarter of an ellipse 2 * b wide: b = 20 gives c = 9. Only the
      // handles facing a corner are set, so the stretches between corners have no active handles.
      // The top left corner is the closing segment from the last vertex to the first.
      const int c = int(Round(2 * b * ArcHandleFactor));
      handleIn(vertex(L + b, T), L + c, T);
      handleOut(vertex(Rt - b - 1, T), Rt - c - 1, T);
      handleIn(vertex(Rt - 1, T + b), Rt - 1, T + c);
      handleOut(vertex(Rt - 1, B - b - 1), Rt - 1, B - c - 1);
      handleIn(vertex(Rt - b - 1, B - 1), Rt - c - 1, B - 1);
      handleOut(vertex(L + b, B - 1), L + c, B - 1);
      handleIn(vertex(L, B - b - 1), L, B - c - 1);
      handleOut(vertex(L, T + b), L, T + c);
      break;
    }
    default:
      break;
  }
  EndBulkLoad();
}
