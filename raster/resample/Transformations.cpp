/*
 * Maps a source rectangle onto the plane with a 3 x 3 matrix and draws a 24-bit picture through
 * that mapping. Affine mappings grow by appending steps to the matrix, while projective ones keep
 * four integer corners and derive the matrix from them in Prepare. Changes made through the
 * methods drop the prepared state, so Prepare must run again before the inverse matrix or singular
 * flag is read. TransformBitmap does that itself: it clips the bounds, hands unturned pastes to
 * the stretch kernel, and otherwise carries target pixel centres back to source positions, in
 * parallel blocks of rows.
 */
#include "raster/resample/Transformations.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/Numerics.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/resample/ScaledPaste24.h"
#include "raster/resample/Sampling24.h"

using namespace pixmix;

namespace {

constexpr TFloatMatrix Identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// C = B x A.
TFloatMatrix Multiply(const TFloatMatrix& b, const TFloatMatrix& a) {
  // With points as row vectors the product applies b first and a second, so the argument order is
  // the order of the steps.
  TFloatMatrix c{};
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 3; ++i) c[r][i] = b[r][0] * a[0][i] + b[r][1] * a[1][i] + b[r][2] * a[2][i];
  return c;
}

double Determinant(const TFloatMatrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// A determinant this small against the product of the row lengths (its
// largest possible value) means the mapping flattens the plane.
constexpr double SingularRatio = 1e-12;

// The product of the row lengths makes the test independent of scale: shrinking by 0.001 both ways
// gives a determinant of 1e-6 against a bound of 1e-6, which is no collapse. The negated
// comparison also reports a collapse for a NaN determinant and for a zero row, where both sides
// are 0.
bool Collapses(const TFloatMatrix& m, double det) {
  double bound = 1;
  for (const auto& row : m) bound *= std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  return !(std::abs(det) > SingularRatio * bound);
}

void Corners(const TRect& r, double (&x)[4], double (&y)[4]) {
  // Top-left, top-right, bottom-right, bottom-left.
  x[0] = x[3] = r.Left;
  x[1] = x[2] = r.Right;
  y[0] = y[1] = r.Top;
  y[2] = y[3] = r.Bottom;
}

}  // namespace

// ---------------------------------------------------------------- TTransformation

void TTransformation::SetSourceRect(const TRect& R) {
  // The projective matrix has this rectangle folded in, and the singular flag of both classes
  // depends on it being non-empty.
  FSourceRect = R;
  FPrepared = false;
}

// Divides the adjugate by the determinant. It overwrites FSingular, so callers add their own
// conditions afterwards.
void TTransformation::InvertMatrix() {
  const TFloatMatrix& m = Matrix;
  const double det = Determinant(m);
  FSingular = Collapses(m, det);
  if (FSingular) {
    InverseMatrix = Identity;
    return;
  }
  const double k = 1 / det;
  TFloatMatrix& v = InverseMatrix;
  v[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
  v[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
  v[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
  v[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
  v[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
  v[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
  v[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
  v[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
  v[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
}

// The bounds are whole pixels, so a fractional offset survives: a left edge at 3.4 rounds to 3 and
// ends at 0.4.
void TTransformation::MoveToOrigin() {
  TRect r;
  GetTransformedBounds(r);
  Translate(-r.Left, -r.Top);
}

// Compares rounded corners, so a slight turn can pass: 100 pixels turned by 0.1 degree about the
// origin rise only 0.17 pixel. A quarter turn fails, because its top edge becomes vertical.
bool TTransformation::IsAxisAligned() const {
  TPoint p[4];
  GetTransformedCorners(p);
  return p[0].Y == p[1].Y && p[3].Y == p[2].Y && p[0].X == p[3].X && p[1].X == p[2].X;
}

// Tests order only, so a turn of 30 degrees passes as well; callers must pair it with an alignment
// test. The strict comparisons reject an image of zero width or height.
bool KeepsCornerOrder(const TTransformation& T) {
  TPoint p[4];
  T.GetTransformedCorners(p);
  return p[0].X < p[1].X && p[0].Y < p[3].Y;
}

// Mirrors of unchanged size pass too, which is why TransformBitmap tests the corner order first.
bool TTransformation::IsTranslation() const {
  if (!IsAxisAligned()) return false;
  TRect r;
  GetTransformedBounds(r);
  return r.Width() == FSourceRect.Width() && r.Height() == FSourceRect.Height();
}

// ---------------------------------------------------------------- TAffineTransformation

TAffineTransformation::TAffineTransformation() { Clear(); }

void TAffineTransformation::Clear() {
  Matrix = Identity;
  FPrepared = false;
}

// The new step acts on the result of the earlier ones, so scaling after a translation also scales
// the offset.
void TAffineTransformation::Append(const TFloatMatrix& Step) {
  Matrix = Multiply(Matrix, Step);
  FPrepared = false;
}

// The source rectangle of this object stays. A source of another class returns false and changes
// nothing.
bool TAffineTransformation::Assign(const TTransformation& Source) {
  const auto* other = dynamic_cast<const TAffineTransformation*>(&Source);
  if (other == nullptr) return false;
  Matrix = other->Matrix;
  FPrepared = false;
  return true;
}

void TAffineTransformation::Prepare() {
  if (FPrepared) return;
  InvertMatrix();
  // Must follow InvertMatrix, which would otherwise overwrite the empty-rectangle condition.
  FSingular = FSingular || FSourceRect.IsEmpty();
  FPrepared = true;
}

// Reads Matrix directly and needs no Prepare. The third column is left out because the steps
// appended here all keep it at (0, 0, 1).
void TAffineTransformation::TransformPoint(int X, int Y, double& DstX, double& DstY) const {
  DstX = X * Matrix[0][0] + Y * Matrix[1][0] + Matrix[2][0];
  DstY = X * Matrix[0][1] + Y * Matrix[1][1] + Matrix[2][1];
}

// Valid only after Prepare; following a change it would still answer for the previous matrix.
void TAffineTransformation::InverseTransformPoint(int X, int Y, double& SrcX, double& SrcY) const {
  SrcX = X * InverseMatrix[0][0] + Y * InverseMatrix[1][0] + InverseMatrix[2][0];
  SrcY = X * InverseMatrix[0][1] + Y * InverseMatrix[1][1] + InverseMatrix[2][1];
}

void TAffineTransformation::GetTransformedCorners(TPoint (&P)[4]) const {
  double x[4], y[4];
  Corners(FSourceRect, x, y);
  for (int i = 0; i < 4; ++i) {
    const double tx = x[i] * Matrix[0][0] + y[i] * Matrix[1][0] + Matrix[2][0];
    const double ty = x[i] * Matrix[0][1] + y[i] * Matrix[1][1] + Matrix[2][1];
    P[i] = TPoint(int32_t(Round(tx)), int32_t(Round(ty)));
  }
}

void TAffineTransformation::GetTransformedBounds(TRect& R) const {
  double x[4], y[4];
  Corners(FSourceRect, x, y);
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    const double tx = x[i] * Matrix[0][0] + y[i] * Matrix[1][0] + Matrix[2][0];
    const double ty = x[i] * Matrix[0][1] + y[i] * Matrix[1][1] + Matrix[2][1];
    // The first corner seeds all four limits, so an image far from the origin does not have (0, 0)
    // drawn into its bounds.
    if (i == 0 || tx < minX) minX = tx;
    if (i == 0 || tx > maxX) maxX = tx;
    if (i == 0 || ty < minY) minY = ty;
    if (i == 0 || ty > maxY) maxY = ty;
  }
  // Rounds to the nearest pixel rather than outwards, and only after the extremes are found in
  // real numbers.
  R = TRect(int32_t(Round(minX)), int32_t(Round(minY)), int32_t(Round(maxX)), int32_t(Round(maxY)));
}

void TAffineTransformation::Translate(int DX, int DY) { TranslateF(DX, DY); }

void TAffineTransformation::TranslateF(double DX, double DY) {
  TFloatMatrix step = Identity;
  step[2][0] = DX;
  step[2][1] = DY;
  Append(step);
}

// With y down, 90 degrees takes (1, 0) to (0, -1), which is upwards on screen.
void TAffineTransformation::Rotate(double CX, double CY, double Angle) {
  const double a = Angle * std::numbers::pi / 180;
  const double c = std::cos(a), s = std::sin(a);
  const bool about = CX != 0 || CY != 0;
  // Moves the centre to the origin, turns there and moves back; without the pair the picture would
  // swing about (0, 0).
  if (about) TranslateF(-CX, -CY);
  Append(TFloatMatrix{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}});
  if (about) TranslateF(CX, CY);
}

// Scales about the origin. A negative factor mirrors, and a zero factor makes the mapping singular
// at Prepare.
void TAffineTransformation::Scale(double SX, double SY) { Append(TFloatMatrix{{{SX, 0, 0}, {0, SY, 0}, {0, 0, 1}}}); }

// FX = 0.5 takes (0, 10) to (5, 10). The determinant is 1 - FX FY, so factors whose product is 1
// flatten the plane.
void TAffineTransformation::Skew(double FX, double FY) {
  Append(TFloatMatrix{{{1, FY, 0}, {FX, 1, 0}, {0, 0, 1}}});
}

// ---------------------------------------------------------------- TProjectiveTransformation

TProjectiveTransformation::TProjectiveTransformation() { Matrix = InverseMatrix = Identity; }

void TProjectiveTransformation::SetCorner(int I, TPoint P) {
  CornerX[I] = P.X;
  CornerY[I] = P.Y;
  FPrepared = false;
}

void TProjectiveTransformation::SetReversed(bool Value) {
  if (Value == FReversed) return;
  FReversed = Value;
  FPrepared = false;
}

// Copies neither the source rectangle nor the reversed setting; both stay as set on this object.
bool TProjectiveTransformation::Assign(const TTransformation& Source) {
  const auto* other = dynamic_cast<const TProjectiveTransformation*>(&Source);
  if (other == nullptr) return false;
  std::copy(std::begin(other->CornerX), std::end(other->CornerX), CornerX);
  std::copy(std::begin(other->CornerY), std::end(other->CornerY), CornerY);
  FPrepared = false;
  return true;
}

// Unlike the affine version this needs Prepare first, since the corners reach Matrix only there.
void TProjectiveTransformation::TransformPoint(int X, int Y, double& DstX, double& DstY) const {
  const TFloatMatrix& m = Matrix;
  const double w = X * m[0][2] + Y * m[1][2] + m[2][2];
  const double x = X * m[0][0] + Y * m[1][0] + m[2][0];
  const double y = X * m[0][1] + Y * m[1][1] + m[2][1];
  if (w == 0) {
    DstX = DstY = -9999;
  } else if (w == 1) {
    DstX = x;
    DstY = y;
  } else {
    DstX = x / w;
    DstY = y / w;
  }
}

// When reversed, InverseMatrix equals Matrix, so this gives the same point as TransformPoint.
void TProjectiveTransformation::InverseTransformPoint(int X, int Y, double& SrcX, double& SrcY) const {
  const TFloatMatrix& m = InverseMatrix;
  const double w = X * m[0][2] + Y * m[1][2] + m[2][2];
  const double x = X * m[0][0] + Y * m[1][0] + m[2][0];
  const double y = X * m[0][1] + Y * m[1][1] + m[2][1];
  if (w == 0) {
    SrcX = SrcY = -9999;
  } else if (w == 1) {
    SrcX = x;
    SrcY = y;
  } else {
    SrcX = x / w;
    SrcY = y / w;
  }
}

// Uses the corners themselves, so it is exact and current even before Prepare.
void TProjectiveTransformation::GetTransformedBounds(TRect& R) const {
  R = TRect(*std::min_element(CornerX, CornerX + 4), *std::min_element(CornerY, CornerY + 4),
            *std::max_element(CornerX, CornerX + 4), *std::max_element(CornerY, CornerY + 4));
}

void TProjectiveTransformation::GetTransformedCorners(TPoint (&P)[4]) const {
  for (int i = 0; i < 4; ++i) P[i] = TPoint(CornerX[i], CornerY[i]);
}

void TProjectiveTransformation::Translate(int DX, int DY) {
  for (int i = 0; i < 4; ++i) {
    CornerX[i] += DX;
    CornerY[i] += DY;
  }
  FPrepared = false;
}

// Going clockwise, each edge direction must drop by at least 0.2 radian from the one before. An
// upright rectangle gives 0, -pi/2, pi and pi/2.
bool TProjectiveTransformation::IsValidQuad() const {
  const int* x = CornerX;
  const int* y = CornerY;
  // Edge directions with y pointing up.
  const double a1 = std::atan2(double(y[0] - y[1]), double(x[1] - x[0]));
  const double a2 = std::atan2(double(y[1] - y[2]), double(x[2] - x[1]));
  const double a3 = std::atan2(double(y[2] - y[3]), double(x[3] - x[2]));
  const double a4 = std::atan2(double(y[3] - y[0]), double(x[0] - x[3]));
  constexpr double MinTurn = 0.2;
  constexpr double WrapLimit = -3.3415926535897932;  // -(pi + MinTurn)
  // Directions jump from -pi to pi, so a proper turn may show up as a large negative difference.
  // For the upright rectangle a2 - a3 is -3 pi/2, below WrapLimit and therefore accepted as a turn
  // of pi/2.
  auto inGap = [](double d) { return d > WrapLimit && d < MinTurn; };
  return !(a1 - a2 < MinTurn || a4 - a1 < MinTurn || inGap(a2 - a3) || inGap(a3 - a4));
}

// The bounds are taken before any corner is overwritten, and they are the same afterwards.
void TProjectiveTransformation::ResetToBounds() {
  TRect b;
  GetTransformedBounds(b);
  SetTopLeft({b.Left, b.Top});
  SetTopRight({b.Right, b.Top});
  SetBottomRight({b.Right, b.Bottom});
  SetBottomLeft({b.Left, b.Bottom});
}

void TProjectiveTransformation::Prepare() {
  if (FPrepared) return;
  if (!IsValidQuad()) ResetToBounds();
  const int* X = CornerX;
  const int* Y = CornerY;
  // Unit square onto the quadrilateral.
  TFloatMatrix q{};
  // Both sums are zero exactly when the corners form a parallelogram; the mapping is then affine
  // and needs no perspective terms.
  const int sx = X[0] - X[1] + X[2] - X[3], sy = Y[0] - Y[1] + Y[2] - Y[3];
  if (sx == 0 && sy == 0) {
    q = TFloatMatrix{{{double(X[1] - X[0]), double(Y[1] - Y[0]), 0},
                      {double(X[2] - X[1]), double(Y[2] - Y[1]), 0},
                      {double(X[0]), double(Y[0]), 1}}};
  } else {
    const double dx1 = X[1] - X[2], dx2 = X[3] - X[2], dy1 = Y[1] - Y[2], dy2 = Y[3] - Y[2];
    const double den = dx1 * dy2 - dx2 * dy1;
    // With a zero denominator q stays all zero, and the mapping ends up singular.
    if (den != 0) {
      // g and h are the perspective terms that bring (1, 1) onto the third corner. Corners (0,0),
      // (10,0), (8,10), (2,10) give sx = -4, sy = 0, den = -60, g = 0 and h = 2/3; then (1, 1) has
      // weight 5/3 and x = 13.33 / (5/3) = 8.
      const double g = (sx * dy2 - sy * dx2) / den, h = (dx1 * sy - dy1 * sx) / den;
      q = TFloatMatrix{{{X[1] - X[0] + g * X[1], Y[1] - Y[0] + g * Y[1], g},
                        {X[3] - X[0] + h * X[3], Y[3] - Y[0] + h * Y[3], h},
                        {double(X[0]), double(Y[0]), 1}}};
    }
  }
  // Source rectangle onto the unit square first.
  const TRect& r = FSourceRect;
  const bool emptySource = r.IsEmpty();
  TFloatMatrix t = Identity;
  t[2][0] = -r.Left;
  t[2][1] = -r.Top;
  TFloatMatrix s = Identity;
  // An empty rectangle would divide by zero here; it is marked singular below instead.
  if (!emptySource) {
    s[0][0] = 1.0 / r.Width();
    s[1][1] = 1.0 / r.Height();
  }
  // Shift, then scale, then q: with Left = 20 and a width of 100, x = 70 becomes 0.5 before q
  // places it.
  Matrix = Multiply(Multiply(t, s), q);
  if (FReversed) {
    // Rendering looks up source positions through InverseMatrix, so using the forward matrix makes
    // points of the rectangle read from the quadrilateral. InvertMatrix is skipped, hence the
    // separate collapse test.
    InverseMatrix = Matrix;
    FSingular = Collapses(Matrix, Determinant(Matrix));
  } else {
    InvertMatrix();
  }
  FSingular = FSingular || emptySource;
  FPrepared = true;
}

// ---------------------------------------------------------------- TransformBitmap

namespace {

using sampling::TSourceView;

// x values (reals) for which a + b x lies within [lo, hi].
struct TSpan {
  // Lo greater than Hi means an empty span.
  double Lo, Hi;
};

TSpan LinearSpan(double a, double b, double lo, double hi) {
  if (b == 0) {
    if (a >= lo && a <= hi) return {-INFINITY, INFINITY};
    return {INFINITY, -INFINITY};
  }
  double x0 = (lo - a) / b, x1 = (hi - a) / b;
  // A negative slope reverses the ends: a = 10, b = -2 within [0, 4] gives 5 and 3, stored as 3 to
  // 5.
  if (x0 > x1) std::swap(x0, x1);
  return {x0, x1};
}

// Whole pixels of [left, right] (inclusive) within the span, widened by pad.
void PixelRange(TSpan s, int left, int right, int pad, int& x0, int& x1) {
  // A negative pad narrows the range: 2.3 to 7.8 gives 2 to 8 with pad 1 and 4 to 6 with pad -1.
  const double lo = std::ceil(s.Lo) - pad, hi = std::floor(s.Hi) + pad;
  // Limits are compared as doubles before the cast, because converting an infinite or huge value
  // to int is undefined. A span off to one side yields x0 > x1.
  x0 = lo <= left ? left : (lo > right ? right + 1 : int(lo));
  x1 = hi >= right ? right : (hi < left ? left - 1 : int(hi));
}

TSpan Meet(TSpan a, TSpan b) { return {std::max(a.Lo, b.Lo), std::min(a.Hi, b.Hi)}; }


// The position must have passed InRange for the same Kind; for nearest this guarantees that
// rounding lands on an existing pixel.
template <int Kind>
inline void SampleChecked(const TSourceView& s, double X, double Y, uint8_t* d) {
  if constexpr (Kind == 0) {
    // In range means inside for the nearest pixel.
    pixmix::Copy(d, s.Pixel(sampling::RoundToInt(X), sampling::RoundToInt(Y)));
  } else if constexpr (Kind == 1) {
    sampling::Bilinear<true>(s, X, Y, d);
  } else {
    sampling::Cubic<Kind, true>(s, X, Y, d);
  }
}

// Rounding must not push a point that lies on the edge of the range out of it
// (a half turn lands exactly on the last row and column).
constexpr double EdgeSlack = 1e-9;

// The margin is the reach of the kernel beyond the outermost pixel centres: for W = 10, bilinear
// accepts X from -1 to 10. AffineRow must use the same margin.
template <int Kind>
inline bool InRange(const TSourceView& s, double X, double Y) {
  constexpr double m = (Kind == 0 ? 0 : Kind == 1 ? 1 : 2) + EdgeSlack;
  return X >= -m && X <= s.W - 1 + m && Y >= -m && Y <= s.H - 1 + m;
}

// One row of an affine mapping: the source point of pixel x is (ax + bx x, ay + by x).
template <int Kind>
void AffineRow(const TSourceView& s, uint8_t* row, int left, int right, double ax, double bx, double ay, double by) {
  constexpr double m = (Kind == 0 ? 0 : Kind == 1 ? 1 : 2) + EdgeSlack;
  // Pixels that may take a sample at all (checked one by one near the ends).
  int o0, o1;
  // One extra pixel at each end absorbs rounding in the division; the check for each pixel has the
  // final say.
  PixelRange(Meet(LinearSpan(ax, bx, -m, s.W - 1 + m), LinearSpan(ay, by, -m, s.H - 1 + m)), left, right, 1, o0, o1);
  if (o0 > o1) return;
  auto checked = [&](int x0, int x1) {
    for (int x = x0; x <= x1; ++x) {
      const double X = ax + bx * x, Y = ay + by * x;
      if (InRange<Kind>(s, X, Y)) SampleChecked<Kind>(s, X, Y, row + 3 * x);
    }
  };
  // Pixels whose whole support lies inside the source need no checks: the
  // integer part of the position within [lo, hiX] x [lo, hiY].
  const int lo = Kind >= 2 ? 1 : 0;
  // Bilinear reads columns i and i + 1, the cubic kernels i - 1 to i + 2. For W = 10 the last
  // allowed i is 9 for nearest, 8 for bilinear and 7 for cubic.
  const int hiX = Kind == 0 ? s.W - 1 : Kind == 1 ? s.W - 2 : s.W - 3;
  const int hiY = Kind == 0 ? s.H - 1 : Kind == 1 ? s.H - 2 : s.H - 3;
  // A source smaller than the kernel, such as 3 columns for cubic, has no unchecked interior.
  if (hiX < lo || hiY < lo) return checked(o0, o1);
  // An integer part of hiX covers positions up to hiX + 1, whereas nearest ends at the last pixel
  // centre.
  const double endX = Kind == 0 ? hiX : hiX + 1, endY = Kind == 0 ? hiY : hiY + 1;
  int i0, i1;
  // Drawn in by one pixel at each end, so rounding cannot let an unchecked read leave the source.
  PixelRange(Meet(LinearSpan(ax, bx, lo, endX), LinearSpan(ay, by, lo, endY)), o0, o1, -1, i0, i1);

  if constexpr (Kind == 1) {
    // Fixed point 32.32 positions stepped exactly, so both ends inside means
    // every pixel between is; 11-bit weights.
    constexpr double One = 4294967296.0;
    const int64_t stepX = std::llround(bx * One), stepY = std::llround(by * One);
    // The base is taken at i0 rather than at column 0, so the rounding error of the step builds up
    // only across this strip.
    const int64_t baseX = std::llround((ax + bx * i0) * One), baseY = std::llround((ay + by * i0) * One);
    auto inside = [&](int x) {
      const int64_t px = baseX + stepX * (x - i0), py = baseY + stepY * (x - i0);
      return px >= 0 && py >= 0 && (px >> 32) <= hiX && (py >> 32) <= hiY;
    };
    // The rounded fixed-point positions may differ from the real ones, so the ends are trimmed
    // until both pass.
    int j0 = i0, j1 = i1;
    while (j0 <= j1 && !inside(j1)) --j1;
    while (j0 <= j1 && !inside(j0)) ++j0;
    if (j0 > j1) return checked(o0, o1);
    // Head, middle and tail must cover each pixel once, because checked samples may blend with the
    // target and a second visit would blend again.
    checked(o0, j0 - 1);
    int64_t px = baseX + stepX * (j0 - i0), py = baseY + stepY * (j0 - i0);
    const uint8_t* bits = s.Bits;
    const size_t stride = s.Stride;
    uint8_t* d = row + 3 * j0;
    for (int x = j0; x <= j1; ++x, d += 3, px += stepX, py += stepY) {
      const uint8_t* p0 = bits + size_t(py >> 32) * stride + size_t(px >> 32) * 3;
      // The limits hiX and hiY guarantee that the next row and the next column exist.
      const uint8_t* p1 = p0 + stride;
      // Keeps the top 11 bits of the fraction: position 5.25 gives fx = 512 and gx = 1536, weights
      // of 1/4 and 3/4.
      const uint32_t fx = uint32_t(px >> 21) & 2047, fy = uint32_t(py >> 21) & 2047;
      const uint32_t gx = 2048 - fx, gy = 2048 - fy;
      for (int c = 0; c < 3; ++c) {
        const uint32_t top = p0[c] * gx + p0[c + 3] * fx;
        const uint32_t bottom = p1[c] * gx + p1[c + 3] * fx;
        // The weights multiply to 2^22 in total, so adding 2^21 rounds to nearest. The largest
        // sum, 255 x 2^22 + 2^21, fits in 32 bits.
        d[c] = uint8_t((top * gy + bottom * fy + (1u << 21)) >> 22);
      }
    }
    checked(j1 + 1, o1);
  } else {
    if (i0 > i1) return checked(o0, o1);
    checked(o0, i0 - 1);
    uint8_t* d = row + 3 * i0;
    for (int x = i0; x <= i1; ++x, d += 3) {
      double X = ax + bx * x, Y = ay + by * x;
      if constexpr (Kind == 0) {
        const int ix = std::clamp(sampling::RoundToInt(X), lo, hiX), iy = std::clamp(sampling::RoundToInt(Y), lo, hiY);
        pixmix::Copy(d, s.Pixel(ix, iy));
      } else {
        // Inside by construction; the clamp only guards against rounding.
        X = std::clamp(X, double(lo), hiX + 0.999);
        // Adding 0.999 rather than 1 keeps the integer part at hiY or below.
        Y = std::clamp(Y, double(lo), hiY + 0.999);
        sampling::Cubic<Kind, false>(s, X, Y, d);
      }
    }
    checked(i1 + 1, o1);
  }
}

// The division by w makes the source position non-linear in x, so no spans are solved and each
// pixel is checked.
template <int Kind>
void ProjectiveRow(const TSourceView& s, uint8_t* row, int left, int right, const TFloatMatrix& m, double v) {
  for (int x = left; x <= right; ++x) {
    const double u = x + 0.5;
    const double w = u * m[0][2] + v * m[1][2] + m[2][2];
    // Such a pixel has no finite source point and keeps its content.
    if (w == 0) continue;
    const double X = (u * m[0][0] + v * m[1][0] + m[2][0]) / w - 0.5;
    const double Y = (u * m[0][1] + v * m[1][1] + m[2][1]) / w - 0.5;
    if (InRange<Kind>(s, X, Y)) SampleChecked<Kind>(s, X, Y, row + 3 * x);
  }
}

template <int Kind>
void Render(const TSourceView& s, TBitmap& target, const TRect& r, const TFloatMatrix& m, TProgressRun& run) {
  // The comparison is exact; an affine inverse whose last element is off by rounding takes the
  // projective path.
  const bool affine = m[0][2] == 0 && m[1][2] == 0 && m[2][2] == 1;
  // Blocks of rows walked in strips of columns: a strip's source footprint
  // stays in cache whatever the angle. Blocks run on every core.
  constexpr int BlockRows = 64, StripWidth = 128;
  // Each block writes only its own rows and shares nothing but read-only data and the progress
  // run.
  ParallelRows(r.Top, r.Bottom, BlockRows, [&](int y0, int y1) {
    for (int x0 = r.Left; x0 < r.Right; x0 += StripWidth) {
      // The last column is inclusive: columns 0 to 299 split into 0-127, 128-255 and 256-299.
      const int x1 = std::min(x0 + StripWidth, r.Right) - 1;
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = pixmix::Row(target, y);
        const double v = y + 0.5;
        if (affine) {
          // Pixel centres: target (x + 0.5, v) maps to the source point minus 0.5.
          const double ax = 0.5 * m[0][0] + v * m[1][0] + m[2][0] - 0.5;
          const double ay = 0.5 * m[0][1] + v * m[1][1] + m[2][1] - 0.5;
          // The half pixel is folded into ax and ay so that x enters as a whole number. Identity
          // gives ax = 0; at double size m[0][0] is 0.5 and ax = -0.25.
          AffineRow<Kind>(s, row, x0, x1, ax, m[0][0], ay, m[0][1]);
        } else {
          ProjectiveRow<Kind>(s, row, x0, x1, m, v);
        }
      }
    }
  }, &run);
}

}  // namespace

void TransformBitmap(const TBitmap& Source, TBitmap& Target, TTransformation& Transformation, TSamplingMode SamplingMode) {
  if (!Is24(Source) || !Is24(Target) || Source.Empty()) return;
  if (Transformation.SourceRect().IsEmpty()) return;
  TRect bounds;
  Transformation.GetTransformedBounds(bounds);
  // The unclipped bounds are kept because the stretch derives its scale from them; r only limits
  // what is drawn.
  TRect r = bounds;
  ClipRectToGraphic(r, Target);
  if (r.IsEmpty()) return;
  // Mirrors and half turns are axis-aligned too, but only the sampling path turns them.
  if (KeepsCornerOrder(Transformation) &&
      (Transformation.IsTranslation() || (SamplingMode == 0 && Transformation.IsAxisAligned()))) {
    StretchRegion24(Source, Transformation.SourceRect(), Target, bounds, r);
    return;
  }
  // This may replace invalid corners with their bounding rectangle, which leaves the bounds, and
  // so r, correct.
  Transformation.Prepare();
  if (Transformation.Singular()) return;
  // Reading and writing the same picture: sample a copy.
  TBitmap copy;
  const TBitmap* src = &Source;
  if (&Source == &Target) {
    copy.Assign(Source);
    src = &copy;
  }
  // Built once the copy is settled; the copy lives until the function returns, so the view stays
  // valid while rendering.
  const TSourceView s(*src);
  TProgressRun run(r.Height());
  const TFloatMatrix& m = Transformation.InverseMatrix;
  // The mode becomes a template argument here, keeping the choice out of the pixel loops. Values
  // not listed render as bilinear.
  switch (SamplingMode) {
    case 0: return Render<0>(s, Target, r, m, run);
    case 2: return Render<2>(s, Target, r, m, run);
    case 3: return Render<3>(s, Target, r, m, run);
    case 4: return Render<4>(s, Target, r, m, run);
    default: return Render<1>(s, Target, r, m, run);
  }
}
