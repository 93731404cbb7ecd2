/*
 * Reads a path's vertices, measures them, scales a copy down in thumbnail mode, and strokes the
 * result as one antialiased line or Bezier chain on white. The vertices and size as read stay in
 * the members; only the drawn copy is changed.
 */
#include "formats/hub/QdvImage.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Exceptions.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"

namespace {

// Handles count as well as vertices for a Bezier path, since the curve stays within the hull of
// both. Needs at least one vertex, which the caller's minimum of 2 guarantees.
TRect PathBounds(const std::vector<TPathVertexData>& vertices, bool bezier) {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  auto take = [&](TPoint p) {
    left = std::min(left, p.X);
    top = std::min(top, p.Y);
    right = std::max(right, p.X);
    bottom = std::max(bottom, p.Y);
  };
  for (const TPathVertexData& v : vertices) {
    take(v.Point);
    if (bezier) {
      take(v.HandleIn);
      take(v.HandleOut);
    }
  }
  // Right and bottom are exclusive: points from 0 to 10 give a width of 11.
  return TRect(left, top, right + 1, bottom + 1);
}

TPoint Scaled(TPoint p, double s) { return TPoint(int(std::lround(p.X * s)), int(std::lround(p.Y * s))); }

}  // namespace

void TQdvImage::LoadFromStream(TStream& Stream) {
  std::vector<TPathVertexData> read;
  bool bezier = false, closed = false;
  try {
    TPathControl::ReadFile(Stream, read, bezier, closed);
  } catch (const EReadError&) {
    throw EReadError("");
  } catch (const EStreamError&) {
    throw EReadError("");
  }
  if (read.size() < 2) throw EReadError("");
  Bezier = bezier;
  Closed = closed;
  Vertices = std::move(read);
  TRect bounds = PathBounds(Vertices, Bezier);
  Width = bounds.Width();
  Height = bounds.Height();

  std::vector<TPathVertexData> drawn = Vertices;
  if (ThumbnailMode) {
    // Fitting divides by the bounds' size less one: a path one pixel wide or
    // high has no thumbnail.
    if (bounds.Width() <= 1 || bounds.Height() <= 1) throw EReadError("");
    // Works on distances between the outer pixels, hence the less one. Bounds of 401 x 101 give
    // 199 / 400 = 0.4975, which takes x = 400 to 199 and the width to 200.
    const double s = std::min(double(QdvThumbnailBox - 1) / (bounds.Width() - 1),
                              double(QdvThumbnailBox - 1) / (bounds.Height() - 1));
    if (s < 1) {
      for (TPathVertexData& v : drawn) {
        v.Point = Scaled(v.Point, s);
        if (Bezier) {
          v.HandleIn = Scaled(v.HandleIn, s);
          v.HandleOut = Scaled(v.HandleOut, s);
        }
      }
      // Measured again because each point was rounded on its own.
      bounds = PathBounds(drawn, Bezier);
    }
  }

  TBitmap picture;
  NewBitmap24(picture, bounds.Width(), bounds.Height(), clWhite);
  TFloatPointArray points;
  const size_t n = drawn.size();
  // A closed Bezier path needs the most: the first point and three more for each of its n
  // segments, 13 for 4 vertices.
  points.reserve(3 * n + 1);
  for (size_t j = 0; j + 1 < n; ++j) {
    points.push_back(PointToFloatPoint(drawn[j].Point));
    // A Bezier segment is the start point, its outgoing handle, the next vertex's incoming handle
    // and the next point, which the following round or the line after the loop adds.
    if (Bezier) {
      points.push_back(PointToFloatPoint(drawn[j].HandleOut));
      points.push_back(PointToFloatPoint(drawn[j + 1].HandleIn));
    }
  }
  points.push_back(PointToFloatPoint(drawn[n - 1].Point));
  // Closing adds the segment from the last vertex back to the first, with the same order of
  // handles.
  if (Closed) {
    if (Bezier) {
      points.push_back(PointToFloatPoint(drawn[n - 1].HandleOut));
      points.push_back(PointToFloatPoint(drawn[0].HandleIn));
    }
    points.push_back(PointToFloatPoint(drawn[0].Point));
  }
  const TRect clip(0, 0, picture.Width(), picture.Height());
  if (Bezier)
    DrawBezierPathAA(picture, points, clBlack, 100, clip);
  else
    DrawFloatPolyline(picture, points, clBlack, false, true, 100, clip);
  Bitmap = std::move(picture);
}
