/*
 * Warps pictures by working backwards: for each target pixel a formula gives the source point to
 * sample. The public functions check and clip, take a copy where source and target are the same
 * picture, and hand their formula to Remap, which does the sampling and writing. The Transform
 * functions that warp run with progress and parallel rows, while the bulge, twirl and pinch dabs
 * run on the calling thread. The dabs share DeformSamplingCounter, which each uses to pick its
 * sampling mode, so the order of calls affects their result.
 */
#include "raster/effects/Distortions24.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/Numerics.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

// Process-wide and stepped per call: the deformations stay on the calling thread.
int DeformSamplingCounter = 0;

namespace {

constexpr double Pi = std::numbers::pi;

// What a map answers for a target pixel.
enum TMapResult { mrSample, mrBackground, mrKeep };

struct TTarget {
  TBitmap& Bitmap;
  TRect Rect;
};

// The samplers only read their picture.
TBitmap& Readable(const TBitmap& Source) { return const_cast<TBitmap&>(Source); }

// What a remap samples: Source within Rect, in Mode, with Background outside.
struct TSampling {
  // Held by reference, so the picture, or the copy made by Distinct, must outlive the Remap call.
  const TBitmap& Source;
  TRect Rect;
  TSamplingMode Mode;
  // White unless a caller replaces it; the ripple and the three dabs leave it so.
  TPixel24 Background{255, 255, 255};
};

// Walks the pixels of R in Target. Map(x, y, sx, sy) chooses: sample Source
// at (sx - OffX, sy - OffY), paint Bg, or keep the pixel. With FollowTarget
// the sampler's background is the target pixel itself. Every pixel reads the
// source only, so rows run on every core, each band with a sampler of its own
// (FollowTarget moves its background). Without Progress (the deform brush's
// dabs: brush-sized, many per stroke, each stepping the process-wide counter
// that picks its sampling) the rows stay on the calling thread.
template <class Map>
void Remap(const TSampling& S, double OffX, double OffY, TBitmap& Target, const TRect& R, bool FollowTarget,
           TPixel24 Bg, bool Progress, Map&& map) {
  // Handles rows y0 up to but not including y1. The sampler is built here, not outside, because
  // its Background changes from pixel to pixel when FollowTarget is set and bands may run at the
  // same time.
  auto band = [&](int y0, int y1) {
    TScanLinesManagerEx s(Readable(S.Source), S.Rect);
    s.SetSamplingMode(S.Mode);
    s.Background = S.Background;
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = pixmix::Row(Target, y);
      for (int x = R.Left; x < R.Right; ++x) {
        double sx = 0, sy = 0;
        switch (map(x, y, sx, sy)) {
          case mrSample:
            // The pixel must be read before the write below: a sample falling outside the source
            // then gives back what was already there, so the picture shows through.
            if (FollowTarget) s.Background = ReadPixel24(row, x);
            WritePixel24(row, x, s.Sample(sx - OffX, sy - OffY));
            break;
          case mrBackground: WritePixel24(row, x, Bg); break;
          case mrKeep: break;
        }
      }
    }
  };
  if (!Progress) return band(R.Top, R.Bottom);
  TProgressRun run(R.Height());
  if (run.Go()) ParallelRows(R.Top, R.Bottom, 0, band, &run);
}

// Rect clipped to Target, both pictures 24-bit; false when there is nothing to do.
bool Prepare(const TBitmap& Source, const TBitmap& Target, TRect& Rect) {
  // Rect is clipped to Target only. Source may be smaller, in which case points beyond it are left
  // to the sampler's background.
  if (!pixmix::Is24(Source) || !pixmix::Is24(Target) || Source.Empty()) return false;
  ClipRectToGraphic(Rect, Target);
  return !Rect.IsEmpty();
}

// The two-picture forms read a copy when both are the same picture.
const TBitmap& Distinct(const TBitmap& Source, const TBitmap& Target, TBitmap& Copy) {
  if (&Source != &Target) return Source;
  // Without the copy, pixels already written would be sampled again by later ones. Copy belongs to
  // the caller because the returned reference may point to it.
  Copy = Source;
  return Copy;
}

// The local deformations sample Source within Rect only: in place, a copy of
// the rectangle alone does, sampled with its origin moved to Rect's corner.
template <class Core>
void InPlaceDab(TBitmap& Bitmap, TRect Rect, Core&& core) {
  if (!pixmix::Is24(Bitmap)) return;
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty()) {
    // The two-picture dabs step the counter before they check their rectangle, so an empty one
    // steps it here too. Otherwise the core's callback does the stepping, once per dab.
    ++DeformSamplingCounter;
    return;
  }
  TBitmap part;
  NewBitmap24(part, Rect.Width(), Rect.Height(), clWhite);
  PasteRegion24(Bitmap, Rect, part, 0, 0, GraphicRect(part));
  // The core gets target coordinates throughout; Rect's corner goes along as the offset that Remap
  // subtracts before sampling the small copy.
  core(part, GraphicRect(part), double(Rect.Left), double(Rect.Top), Rect);
}

}  // namespace

// Each row is scaled to a width running from TopFactor at the top to BottomFactor at the bottom,
// and each column to a height running from LeftFactor to RightFactor, both centred in Rect. With W
// 100 and TopFactor 0.5 the top row is 50 wide: x = L + 25 samples L, and x = L + 75 samples L +
// 100.
void TransformTrapeze(const TBitmap& Source, TBitmap& Target, TColor Background, double LeftFactor, double TopFactor,
                      double RightFactor, double BottomFactor, TRect Rect, TSamplingMode SamplingMode) {
  if (LeftFactor == 1 && TopFactor == 1 && RightFactor == 1 && BottomFactor == 1) return;
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  TSampling s{src, Rect, SamplingMode};
  const bool follow = Background == clNone;
  if (!follow) s.Background = ColorToPixel24(Background);
  const double L = Rect.Left, T = Rect.Top, W = Rect.Width(), H = Rect.Height();
  Remap(s, 0, 0, Target, Rect, follow, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    const double wr = W * (TopFactor + (BottomFactor - TopFactor) * (y - T) / H);
    const double hc = H * (LeftFactor + (RightFactor - LeftFactor) * (x - L) / W);
    // A row or column squeezed to nothing holds no source point.
    if (wr == 0 || hc == 0 || !std::isfinite(wr) || !std::isfinite(hc)) {
      // A point far outside Rect, sent through the sampler rather than answered with mrBackground,
      // so that a clNone background still resolves to the target pixel.
      sx = sy = -1e300;
      return mrSample;
    }
    sx = W * (x - (W - wr) / 2 - L) / wr + L;
    sy = H * (y - (H - hc) / 2 - T) / hc + T;
    return mrSample;
  });
}

// The skewed picture grows by the full shift of its far edge: 200 x 100 with Horizontal 0.5 and
// Vertical 0 gives 250 x 100. The range test comes before the conversion to int, and its spare 1
// leaves room for rounding up. On false W2 and H2 are not set.
bool SkewedSize(int W, int H, double Horizontal, double Vertical, int& W2, int& H2) {
  const double fx = Horizontal * H, fy = Vertical * W;
  if (!std::isfinite(fx) || !std::isfinite(fy) || std::fabs(fx) > INT_MAX - W - 1 || std::fabs(fy) > INT_MAX - H - 1)
    return false;
  W2 = W + std::abs(int(Round(fx)));
  H2 = H + std::abs(int(Round(fy)));
  return true;
}

void TransformSkewTo(const TBitmap& Source, TBitmap& Target, TColor Background, double Horizontal, double Vertical,
                     TSamplingMode SamplingMode) {
  // Target is resized below, which would destroy the source if they were one picture.
  // TransformSkew comes back here with a separate copy, so the two calls do not loop.
  if (&Source == &Target) {
    TransformSkew(Target, Background, SamplingMode, Horizontal, Vertical);
    return;
  }
  if (Horizontal == 0 && Vertical == 0) {
    Target.Assign(Source);
    return;
  }
  if (!pixmix::Is24(Source) || Source.Empty() || !std::isfinite(Horizontal) || !std::isfinite(Vertical)) return;
  const int W = Source.Width(), H = Source.Height();
  int W2, H2;
  // A size that does not fit leaves Target as it was.
  if (!SkewedSize(W, H, Horizontal, Vertical, W2, H2)) return;
  // The sign is reversed, so a positive factor gives a negative total, and offset() tells the two
  // directions apart by it.
  const int dxTotal = -int(Round(Horizontal * H)), dyTotal = -int(Round(Vertical * W));
  NewBitmap24(Target, W2, H2, Background);
  const int W1 = Target.Width() - 1, H1 = Target.Height() - 1;
  TSampling s{Source, GraphicRect(Source), SamplingMode};
  s.Background = ColorToPixel24(Background);
  // A target one pixel high (wide) has only its first row (column): its offset is that of row (column) 0.
  auto offset = [](int total, int i, int last) -> double {
    // Offsets run from 0 to the size of the total, never below 0, so the picture stays inside the
    // enlarged target. A total of -50 over rows 0 to 99 shifts row 0 by 0 and row 99 by 50; a
    // total of 50 shifts row 0 by 50 and row 99 by 0. The 64-bit product keeps large sizes from
    // overflowing.
    if (last == 0) return total >= 1 ? total : 0;
    return total >= 1 ? double(int64_t(total) * (last - i)) / last : double(-int64_t(total) * i) / last;
  };
  Remap(s, 0, 0, Target, GraphicRect(Target), false, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    sx = x - offset(dxTotal, y, H1);
    sy = y - offset(dyTotal, x, W1);
    return mrSample;
  });
}

void TransformSkew(TBitmap& Bitmap, TColor Background, TSamplingMode SamplingMode, double Horizontal,
                   double Vertical) {
  // The copy is needed even for the zero skew, since TransformSkewTo tells the two pictures apart
  // by address.
  const TBitmap copy(Bitmap);
  TransformSkewTo(copy, Bitmap, Background, Horizontal, Vertical, SamplingMode);
}

void TransformEllipse(const TBitmap& Source, TBitmap& Target, TColor Background, TRect Rect,
                      TSamplingMode SamplingMode) {
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  TRect inner = Rect;
  // Sampling stops 2 pixels short of Rect's edges, so points that map onto that border take the
  // background.
  InflateRect(inner, -2, -2);
  TSampling s{src, inner, SamplingMode};
  const bool follow = Background == clNone;
  if (!follow) s.Background = ColorToPixel24(Background);
  // The sums are done in a square of side D, where the ellipse is a circle of radius r; kx and ky
  // convert to and from Rect's own proportions.
  const double W = Rect.Width(), H = Rect.Height(), D = std::max(W, H), kx = W / D, ky = H / D, r = D / 2;
  Remap(s, 0, 0, Target, Rect, follow, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    const double v = (y - Rect.Top) / ky, u = (x - Rect.Left) / kx;
    // hw is half the circle's chord at height v, and the chord is stretched to the full width.
    // With r 100 and v 20 it is 60, so u = 160 samples 200, the right edge, and u = 40 samples 0.
    // The max keeps a rounding slip from reaching the square root as a negative number. A chord of
    // no length gives 0, which lies in the border left out of sampling.
    const double hw = std::sqrt(std::max(0.0, 2 * r * v - v * v));
    const double su = hw != 0 ? r + r * (u - r) / hw : 0;
    const double hh = std::sqrt(std::max(0.0, 2 * r * u - u * u));
    const double sv = hh != 0 ? r + r * (v - r) / hh : 0;
    sx = su * kx + Rect.Left;
    sy = sv * ky + Rect.Top;
    return mrSample;
  });
}

void TransformTwirl(const TBitmap& Source, TBitmap& Target, TColor Background, double Angle, TRect Rect,
                    TSamplingMode SamplingMode) {
  if (!Prepare(Source, Target, Rect)) return;
  const int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  const int Rm = std::max(cx - Rect.Left, cy - Rect.Top);
  if (Rm == 0) return;  // a single pixel: nothing turns
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  TSampling s{src, Rect, SamplingMode};
  const bool follow = Background == clNone;
  if (!follow) s.Background = ColorToPixel24(Background);
  // One unit of Angle is an eighth of a half turn, 22.5 degrees.
  const double A = Angle * Pi / 8;
  Remap(s, 0, 0, Target, Rect, follow, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
    // The turn is A at the centre and shrinks evenly to 0 at distance Rm: with Angle 8, a pixel at
    // half that distance samples 90 degrees away. Corners lie beyond Rm and turn slightly the
    // other way. atan2 takes dx first, which is why x uses the sine and y the cosine below.
    const double t = std::atan2(dx, dy) + (1 - d / Rm) * A;
    sx = cx + d * std::sin(t);
    sy = cy + d * std::cos(t);
    return mrSample;
  });
}

void TransformLens(const TBitmap& Source, TBitmap& Target, TColor Background, double Factor, TRect Rect,
                   TSamplingMode SamplingMode) {
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  TSampling s{src, Rect, SamplingMode};
  const bool follow = Background == clNone;
  if (!follow) s.Background = ColorToPixel24(Background);
  // Rd is the lens radius. The formula below divides by 1 - d / Rd, so the test keeps d at least
  // 0.03 short of it; written as a negation, it also sends a Factor that is not a number outside
  // the lens.
  const double W = Rect.Width(), H = Rect.Height(), Rd = std::min(W, H) * Factor;
  const double mx = Rect.Left + W / 2, my = Rect.Top + H / 2;
  Remap(s, 0, 0, Target, Rect, follow, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    const double dx = x - mx, dy = y - my, d = std::sqrt(dx * dx + dy * dy);
    // Outside the lens: the background, or with none the pixel as it is.
    if (!(Rd - 0.03 > d)) return follow ? mrKeep : mrBackground;
    // At the exact centre d is 0 and the division by d below would have no result.
    if (d < 0.03) {
      sx = mx;
      sy = my;
    } else {
      // In a 200 x 200 Rect with Factor 0.5, Rd is 100 and a pixel at distance 50 samples at
      // distance 25. Near the rim w grows steeply and can leave Rect, where the background is
      // used.
      const double w = Factor * (1 / (1 - d / Rd) - 1) * (Rd / 2);
      sx = mx + dx * w / d;
      sy = my + dy * w / d;
    }
    return mrSample;
  });
}

void TransformRippleTo(const TBitmap& Source, TBitmap& Target, int Period, int Amplitude, bool Vertical, TRect Rect) {
  if (Period == 0 || !Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  // The whole source is sampled, not just Rect, so a wave can bring in pixels from around the
  // rectangle.
  const TSampling s{src, GraphicRect(src), 1};
  // Used only to ask whether a point can be sampled; where it cannot, the target pixel is kept
  // instead of taking the background.
  const TScanLinesManagerEx range(Readable(src), GraphicRect(src));
  const TRect R = Rect;
  Remap(s, 0, 0, Target, Rect, false, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    sx = x;
    sy = y;
    // A full wave takes 2 x Period pixels. With Period 10 and Amplitude 4, the row 5 below the top
    // samples 4 rows further down. The shift runs along the same axis as the wave, so bands are
    // stretched and squeezed rather than bent.
    if (Vertical) sy += Amplitude * std::sin(Pi * (y - R.Top) / Period);
    else sx += Amplitude * std::sin(Pi * (x - R.Left) / Period);
    return range.InSamplingRange(0, sx, sy) ? mrSample : mrKeep;
  });
}

void TransformRipple(TBitmap& Bitmap, int Period, int Amplitude, bool Vertical, TRect Rect) {
  const TBitmap copy(Bitmap);
  TransformRippleTo(copy, Bitmap, Period, Amplitude, Vertical, Rect);
}

void TransformReflection(const TBitmap& Source, TBitmap& Target, int Frame, int Frames, TColor Background,
                         TRect Rect) {
  if (Frames == 0 || !pixmix::Is24(Source) || !pixmix::Is24(Target)) return;
  ClipRectToGraphic(Rect, Source);
  if (Rect.IsEmpty()) return;
  TBitmap copy;
  const TBitmap& src = Distinct(Source, Target, copy);
  TSampling s{src, GraphicRect(src), 1};
  s.Background = ColorToPixel24(Background);
  // Frame 0 and Frame equal to Frames have the same phase, so a sequence of Frames pictures closes
  // into a loop.
  const double phase = Frame * 2 * Pi / Frames, H = Rect.Height(), T = Rect.Top;
  // Rows beyond Target are not written; the formula stays that of the Source rectangle.
  TRect written = Rect;
  ClipRectToGraphic(written, Target);
  if (written.IsEmpty()) return;
  Remap(s, 0, 0, Target, written, false, s.Background, true, [&](int x, int y, double& sx, double& sy) {
    const double d = y - T;
    sx = x;
    // The waves are tight at the top and widen downwards, and d + 1 keeps row 0 from dividing by
    // 0. H cancels out of the height of the wave, which is (d + 24) / 16: 1.5 pixels in the top
    // row and 20 at d = 296.
    sy = y + 2 + std::sin((H - d) * 16 / (d + 1) + phase) * (d + 24) * (H / 16) / H;
    return mrSample;
  });
}

// ---- local deformations (sampled within Rect, shifted by Off when Source is a copy of Rect alone)

namespace {

void BulgeCore(const TBitmap& Source, const TRect& SourceRect, double OffX, double OffY, TBitmap& Target, TRect Rect,
               double Strength, TSamplingMode Mode) {
  TSampling s{Source, SourceRect, Mode};
  const double W = Rect.Width(), H = Rect.Height(), k = 1.33, Rs = std::min(W, H) * k;
  // The halving is in whole pixels, so a Rect with a side under 6 has no radius left and nothing
  // is drawn. Strength is capped at 1 from above only.
  const double r = std::min(Rect.Width(), Rect.Height()) / 2 - 2, e = 0.17 * std::min(Strength, 1.0);
  if (r <= 0) return;
  const double mx = Rect.Left + W / 2, my = Rect.Top + H / 2;
  Remap(s, OffX, OffY, Target, Rect, false, s.Background, false, [&](int x, int y, double& sx, double& sy) {
    const double dx = x - mx, dy = y - my, d = std::sqrt(dx * dx + dy * dy);
    if (d >= r) return mrKeep;
    if (d < 0.03) {
      sx = mx;
      sy = my;
      return mrSample;
    }
    // c falls from 1 at the centre to 0 at radius r, so the dab joins the untouched pixels without
    // a step. In a 100 x 100 Rect at Strength 1, a pixel at distance 24 has c = 0.5 and w about
    // 19.5, and so samples about 0.4 pixels nearer the centre.
    const double c = (r - d) / r, w = (1 / (1 - d / Rs) - 1) * (Rs / 2) * k;
    const double px = mx + dx * w / d, py = my + dy * w / d;
    sx = x + (px - x) * c * e;
    sy = y + (py - y) * c * e;
    return mrSample;
  });
}

void TwirlCore(const TBitmap& Source, const TRect& SourceRect, double OffX, double OffY, TBitmap& Target, TRect Rect,
               bool Clockwise, double Strength, TSamplingMode Mode) {
  const int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  const int Rm = std::max(cx - Rect.Left, cy - Rect.Top), r = std::min(cx - Rect.Left, cy - Rect.Top) - 2;
  if (r <= 0) return;
  TSampling s{Source, SourceRect, Mode};
  // The largest turn is about 0.067 radians, just under 4 degrees; a stronger twirl comes from
  // repeated dabs. A positive k samples from the anticlockwise side, which moves the content
  // clockwise.
  const double k = Clockwise ? 0.0667588438887831 : -0.0667588438887831, strength = std::min(Strength, 1.0);
  Remap(s, OffX, OffY, Target, Rect, false, s.Background, false, [&](int x, int y, double& sx, double& sy) {
    const int n = IntDistance(x, y, cx, cy);
    if (n >= r) return mrKeep;
    // The centre has no direction to turn in, so it samples a little to the right and up instead.
    if (n == 0) {
      sx = x + 0.77;
      sy = y - 0.77;
      return mrSample;
    }
    // e fades the turn to 0 at r, on top of the linear fall over Rm, so the edge of the dab meets
    // the kept pixels smoothly.
    const double d = std::hypot(x - cx, y - cy), e = double(r - n) / r * strength;
    const double t = std::atan2(double(x - cx), double(y - cy)) + (1 - d / Rm) * k * e;
    sx = cx + d * std::sin(t);
    sy = cy + d * std::cos(t);
    return mrSample;
  });
}

void PinchCore(const TBitmap& Source, const TRect& SourceRect, double OffX, double OffY, TBitmap& Target, TRect Rect,
               bool Outward, double Strength, TSamplingMode Mode) {
  const int cx = (Rect.Left + Rect.Right) / 2, cy = (Rect.Top + Rect.Bottom) / 2;
  const int r = std::min(cx - Rect.Left, cy - Rect.Top) - 2;
  // r > 0 makes both halves at least 3 pixels, so g divides by no 0.
  if (r <= 0) return;
  TSampling s{Source, SourceRect, Mode};
  const int hw = Rect.Width() / 2, hh = Rect.Height() / 2;
  const double g = (Outward ? 17.33 : -17.33) / 100 / hw / hh;
  // Strength 0 still gives 0.5 and Strength 1 gives 1, so this dab does not vanish at zero
  // strength as the bulge does.
  const double a = std::min(1.0, std::min(Strength, 1.0) / 2 + 0.5);
  Remap(s, OffX, OffY, Target, Rect, false, s.Background, false, [&](int x, int y, double& sx, double& sy) {
    const int n = IntDistance(x, y, cx, cy);
    if (n >= r) return mrKeep;
    const double u = double(r - n) / r * a;
    const double dx = x - Rect.Left - hw, dy = y - Rect.Top - hh;
    // The shift needs both dx and dy, so pixels on the two centre lines stay put and the diagonals
    // move most. A positive g samples nearer the centre, which pushes the content outward. Since u
    // is squared, the effect dies away quickly towards r.
    sx = x - g * dy * dy * dx * u * u;
    sy = y - g * dx * dx * dy * u * u;
    return mrSample;
  });
}

}  // namespace

void BulgeRectTo(const TBitmap& Source, TBitmap& Target, TRect Rect, double Strength) {
  // Odd counts sample in mode 4 and even ones in mode 2. The step comes before Prepare, so a call
  // that draws nothing still advances the counter.
  const TSamplingMode mode = ++DeformSamplingCounter % 2 != 0 ? 4 : 2;
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  BulgeCore(Distinct(Source, Target, copy), Rect, 0, 0, Target, Rect, Strength, mode);
}

void BulgeRect(TBitmap& Bitmap, TRect Rect, double Strength) {
  InPlaceDab(Bitmap, Rect, [&](const TBitmap& part, TRect partRect, double ox, double oy, TRect r) {
    const TSamplingMode mode = ++DeformSamplingCounter % 2 != 0 ? 4 : 2;
    BulgeCore(part, partRect, ox, oy, Bitmap, r, Strength, mode);
  });
}

void TwirlRectTo(const TBitmap& Source, TBitmap& Target, bool Clockwise, TRect Rect, double Strength) {
  // Mode 2 is used only when the shared counter reaches a multiple of 4; bulges and pinches made
  // in between count as well.
  const TSamplingMode mode = ++DeformSamplingCounter % 4 != 0 ? 4 : 2;
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  TwirlCore(Distinct(Source, Target, copy), Rect, 0, 0, Target, Rect, Clockwise, Strength, mode);
}

void TwirlRect(TBitmap& Bitmap, bool Clockwise, TRect Rect, double Strength) {
  InPlaceDab(Bitmap, Rect, [&](const TBitmap& part, TRect partRect, double ox, double oy, TRect r) {
    const TSamplingMode mode = ++DeformSamplingCounter % 4 != 0 ? 4 : 2;
    TwirlCore(part, partRect, ox, oy, Bitmap, r, Clockwise, Strength, mode);
  });
}

void PinchRectTo(const TBitmap& Source, TBitmap& Target, bool Outward, TRect Rect, double Strength) {
  const TSamplingMode mode = ++DeformSamplingCounter % 2 != 0 ? 4 : 2;
  if (!Prepare(Source, Target, Rect)) return;
  TBitmap copy;
  PinchCore(Distinct(Source, Target, copy), Rect, 0, 0, Target, Rect, Outward, Strength, mode);
}

void PinchRect(TBitmap& Bitmap, bool Outward, TRect Rect, double Strength) {
  // partRect covers just the copied rectangle, so points that fall outside the dab are not read
  // from Bitmap.
  InPlaceDab(Bitmap, Rect, [&](const TBitmap& part, TRect partRect, double ox, double oy, TRect r) {
    const TSamplingMode mode = ++DeformSamplingCounter % 2 != 0 ? 4 : 2;
    PinchCore(part, partRect, ox, oy, Bitmap, r, Outward, Strength, mode);
  });
}
