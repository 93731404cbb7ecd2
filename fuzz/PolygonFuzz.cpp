// Polygons, shapes and lines from callers may hold any coordinates: whatever
// they are, drawing stays inside the picture and its work bounded by it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/Bitmap.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"

namespace {

// Turns the input bytes into polygon settings, contours and outline calls, and draws them all into
// one small 24-bit picture. The reader hands out numbers from a single advancing position, so each
// value read decides what the following bytes mean. The target builds one polygon from a short
// list of operations, draws it, fills its stroke and offset polygons, then calls the separate line
// and outline routines. It checks no result itself: a run fails only by crashing, hanging or
// tripping a sanitizer.
class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool Empty() const { return FPos >= FSize; }
  // Past the end this gives 0 without advancing, so the other readers need no length check: Int
  // and Real then give 0 and Rect gives UnboundedRect.
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return int32_t(v);
  }
  // Mostly small values near the picture, sometimes far or extreme ones.
  int32_t Coord() {
    switch (Byte() % 4) {
      case 0: return Int();
      // Gives -64 to 191, while the picture's sides are 1 to 48, so points fall on both sides of
      // its edges.
      default: return int32_t(Byte()) - 64;
    }
  }
  double Real() {
    switch (Byte() % 8) {
      case 0: {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | Byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // NaN becomes 0, but infinities pass through to the drawing code.
        return std::isnan(d) ? 0.0 : d;
      }
      case 1: return (Byte() & 1 ? -1 : 1) * std::numeric_limits<double>::max() / (1 + Byte());
      case 2: return double(Int()) * 1e6;
      // Fractions from -32768 to just under 32768: Int 98304 gives 1.5.
      case 3: return double(Int()) / 65536.0;
      default: return (int32_t(Byte()) - 64) + Byte() / 256.0;
    }
  }
  TRect Rect() {
    if (Byte() % 3 == 0) return UnboundedRect;
    return TRect(Coord(), Coord(), Coord(), Coord());
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TReader in(data, size);
  TBitmap picture(1 + in.Byte() % 48, 1 + in.Byte() % 48, pf24bit);
  TPolygon24 poly;
  poly.Antialias = in.Byte() & 1;
  poly.Closed = in.Byte() & 1;
  poly.NonZeroWinding = in.Byte() & 1;
  poly.ClipRect = in.Rect();
  // Runs from -20 to 235, so negative opacities occur too.
  poly.PenOpacity = int32_t(in.Byte()) - 20;
  poly.BrushOpacity = int32_t(in.Byte()) - 20;
  // Not a local: setting it on every run keeps the previous input's value from carrying over.
  RoundCornerDivisor = in.Byte() % 6;

  const int ops = in.Byte() % 12;
  for (int op = 0; op < ops && !in.Empty(); ++op) {
    switch (in.Byte() % 10) {
      case 0: poly.NewContour(); break;
      case 1: poly.AddRectangle(in.Rect()); break;
      case 2: poly.AddEllipse(in.Rect()); break;
      case 3: poly.AddRoundRect(in.Rect()); break;
      case 4: poly.AddArc(in.Coord(), in.Coord(), in.Coord(), in.Real(), in.Real()); break;
      case 5: {
        // Any count from 0 to 13, including ones that do not complete a curve.
        TFloatPointArray pts(size_t(in.Byte() % 14));
        for (TFloatPoint& p : pts) p = {in.Real(), in.Real()};
        poly.AddBezier(pts);
        break;
      }
      default: {
        const int n = in.Byte() % 40;
        for (int i = 0; i < n; ++i) poly.AddPoint({in.Real(), in.Real()});
      }
    }
  }

  poly.Draw(picture, TColor(in.Int() & 0xFFFFFF), in.Byte() & 1 ? clNone : TColor(in.Int() & 0xFFFFFF));
  // One time in four any 32-bit width, negative ones included; otherwise 0 to 23.
  const int width = in.Byte() % 4 == 0 ? in.Int() : in.Byte() % 24;
  poly.GetStrokePolygon(width).Fill(picture, clRed);
  poly.GetOffsetPolygon(in.Real(), in.Real()).Fill(picture, clBlue);

  // Shared by all the outline calls below; the polygon keeps its own ClipRect.
  const TRect clip = in.Rect();
  DrawLine24(picture, in.Coord(), in.Coord(), in.Coord(), in.Coord(), clLime, in.Byte() & 1, 60, clip);
  DrawLineAA(picture, clLime, in.Byte() & 1, in.Real(), in.Real(), in.Real(), in.Real(), 60, clip);
  DrawLineRounded(picture, clLime, in.Byte() & 1, in.Real(), in.Real(), in.Real(), in.Real(), 60, clip);
  DrawStyledLineAA(picture, clBlack, 80, in.Real(), in.Real(), in.Real(), in.Real(), TPenStyle(in.Byte() % 7), clip);
  DrawRectOutline24(picture, in.Rect(), clBlack, clip);
  DrawEllipseOutlineAA(picture, in.Rect(), clBlack, clip);
  DrawRoundRectOutlineAA(picture, in.Rect(), clBlack, clip);
  DrawArcOutlineAA(picture, in.Coord(), in.Coord(), in.Coord(), in.Real(), in.Real(), clBlack, clip);
  {
    TFloatPointArray pts(size_t(in.Byte() % 11));
    for (TFloatPoint& p : pts) p = {in.Real(), in.Real()};
    DrawBezierPathAA(picture, pts, clBlack, 70, clip);
  }
  // The remainder keeps its sign, so this size lies between -63 and 63.
  DrawArrowLine(picture, in.Coord(), in.Coord(), in.Coord(), in.Coord(), clBlack, clYellow, in.Coord() % 64,
                in.Coord(), in.Coord(), in.Byte() & 1, in.Byte() & 1, in.Byte() & 1, clip);
  return 0;
}
