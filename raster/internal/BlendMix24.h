#pragma once
// The twelve blend functions and the weighted blend rules on pixels in rows, as
// inline templates: kernels pick the mode once per call (WithBlend) and their
// pixel loops make no call. Internal to raster/.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "platform/Bitmap.h"
#include "platform/Numerics.h"
#include "platform/Types.h"
#include "raster/composite/BlendModes24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/internal/HsvModel.h"
#include "raster/internal/RegionGeometry.h"
#include "raster/pixels/RectUtils.h"

namespace blendmix {

// Every blend function writes r = f(source colour s, destination d).

struct BlendNormal {
  void operator()(const uint8_t* s, const uint8_t*, uint8_t* r) const {
    r[0] = s[0];
    r[1] = s[1];
    r[2] = s[2];
  }
};

// Steps the process-wide generator in a register and hands the state back at
// the end of the kernel: the same sequence as one Random(2) per pixel.
class BlendDissolve {
 public:
  BlendDissolve() : FSeed(RandSeed) {}
  ~BlendDissolve() { RandSeed = FSeed; }
  BlendDissolve(const BlendDissolve&) = delete;
  BlendDissolve& operator=(const BlendDissolve&) = delete;
  void operator()(const uint8_t* s, const uint8_t* d, uint8_t* r) {
    FSeed = FSeed * 134775813u + 1;
    // Random(2): the upper 32 bits of seed x 2.
    const uint8_t* p = (FSeed >> 31) == 0 ? s : d;
    r[0] = p[0];
    r[1] = p[1];
    r[2] = p[2];
  }

 private:
  uint32_t FSeed;
};

// x div 255 for 0 <= x <= 65535, without a division.
inline unsigned Div255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// Blends whose result byte depends only on the same byte of s and d; written
// on unsigned bytes so that whole rows of them vectorise.
template <class F>
struct PerChannel {
  void operator()(const uint8_t* s, const uint8_t* d, uint8_t* r) const {
    for (int c = 0; c < 3; ++c) r[c] = F::Channel(s[c], d[c]);
  }
};

struct BlendMinimum : PerChannel<BlendMinimum> {
  static uint8_t Channel(uint8_t s, uint8_t d) { return s < d ? s : d; }
};
struct BlendMaximum : PerChannel<BlendMaximum> {
  static uint8_t Channel(uint8_t s, uint8_t d) { return s > d ? s : d; }
};
struct BlendScreen : PerChannel<BlendScreen> {
  static uint8_t Channel(uint8_t s, uint8_t d) { return uint8_t(255 - Div255(unsigned(255 - s) * unsigned(255 - d))); }
};
struct BlendDifference : PerChannel<BlendDifference> {
  static uint8_t Channel(uint8_t s, uint8_t d) { return uint8_t(s > d ? s - d : d - s); }
};
struct BlendMultiply : PerChannel<BlendMultiply> {
  static uint8_t Channel(uint8_t s, uint8_t d) { return uint8_t((unsigned(s) * d) >> 8); }
};
struct BlendOverlay : PerChannel<BlendOverlay> {
  static uint8_t Channel(uint8_t s, uint8_t d) {
    const unsigned v = (unsigned(d) * (unsigned(d) + s)) >> 8;
    return uint8_t(v < 255 ? v : 255);
  }
};

// The integer HSV model of ColorUtils on B, G, R bytes: hues stay within
// 0..359 and p, q and t within 0..V, so no clamp is needed.
struct THsv {
  int H, S, V;
};

inline THsv ToHsv(const uint8_t* p) {
  THsv o;
  hsv::FromRgb<int>(p[2], p[1], p[0], o.H, o.S, o.V);
  return o;
}

inline void FromHsv(THsv c, uint8_t* out) {
  int r, g, b;
  hsv::ToRgb<int>(c.H, c.S, c.V, r, g, b);
  out[0] = uint8_t(b);
  out[1] = uint8_t(g);
  out[2] = uint8_t(r);
}

// Which components come from the source: hue, saturation, value.
template <bool Hue, bool Sat, bool Val>
struct BlendHsv {
  void operator()(const uint8_t* s, const uint8_t* d, uint8_t* r) const {
    const THsv a = ToHsv(s), b = ToHsv(d);
    FromHsv({Hue ? a.H : b.H, Sat ? a.S : b.S, Val ? a.V : b.V}, r);
  }
};
using BlendHue = BlendHsv<true, false, false>;
using BlendSaturation = BlendHsv<false, true, false>;
using BlendLuminosity = BlendHsv<false, false, true>;
using BlendColor = BlendHsv<true, true, false>;

// Calls f(blend) with the blend function of the mode; f is instantiated once per mode.
template <class F>
void WithBlend(TBlendMode Mode, F&& f) {
  switch (Mode) {
    case 1: {
      BlendDissolve b;
      f(b);
      return;
    }
    case 2: { BlendMinimum b; f(b); return; }
    case 3: { BlendMaximum b; f(b); return; }
    case 4: { BlendScreen b; f(b); return; }
    case 5: { BlendDifference b; f(b); return; }
    case 6: { BlendMultiply b; f(b); return; }
    case 7: { BlendOverlay b; f(b); return; }
    case 8: { BlendHue b; f(b); return; }
    case 9: { BlendSaturation b; f(b); return; }
    case 10: { BlendLuminosity b; f(b); return; }
    case 11: { BlendColor b; f(b); return; }
    default: { BlendNormal b; f(b); return; }
  }
}

inline void Copy(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// d := r.
template <class B>
inline void Blend(B& b, uint8_t* d, const uint8_t* s) {
  uint8_t r[3];
  b(s, d, r);
  Copy(d, r);
}

// d := d + W x (r - d) div D, W within 0..D.
template <int D, class B>
inline void BlendWeighted(B& b, uint8_t* d, const uint8_t* s, int W) {
  uint8_t r[3];
  b(s, d, r);
  for (int c = 0; c < 3; ++c) d[c] = uint8_t(d[c] + W * (r[c] - d[c]) / D);
}

// As BlendWeighted for any weight, clamped to 0..255.
template <int D, class B>
inline void BlendWeightedClamped(B& b, uint8_t* d, const uint8_t* s, int W) {
  uint8_t r[3];
  b(s, d, r);
  for (int c = 0; c < 3; ++c) d[c] = uint8_t(std::clamp(d[c] + W * (r[c] - d[c]) / D, 0, 255));
}

template <class B>
inline void BlendAlpha(B& b, uint8_t* d, const uint8_t* s, int Alpha) {
  if (Alpha >= 255) Blend(b, d, s);
  else BlendWeighted<255>(b, d, s, Alpha);
}

inline void SetMask(uint8_t* m, int v) { m[0] = m[1] = m[2] = uint8_t(v); }

// Porter-Duff over into a pixel p with layer-mask pixel m (0 opaque, 255
// transparent) with weight Alpha; nothing lies under a transparent pixel, so
// it takes the colour unblended.
template <class B>
inline void MergeLayer(B& b, uint8_t* p, uint8_t* m, int Alpha, const uint8_t* c) {
  if (Alpha <= 0) return;
  if (Alpha > 255) Alpha = 255;
  const int t = 255 - m[0];
  if (t == 0) {
    Copy(p, c);
    SetMask(m, 255 - Alpha);
  } else if (t == 255) {
    BlendAlpha(b, p, c, Alpha);
  } else if (Alpha == 255) {
    Blend(b, p, c);
    SetMask(m, 0);
  } else {
    const int cov = std::clamp(Alpha + t - t * Alpha / 255, 0, 255);
    SetMask(m, 255 - cov);
    if (cov > 0) BlendAlpha(b, p, c, Alpha * 255 / cov);
  }
}

// The same with a negative Alpha, which pushes the pixel away from the blend
// result; the coverage grows with |Alpha| as it does for a positive one.
template <class B>
inline void MergeLayerInverted(B& b, uint8_t* p, uint8_t* m, int Alpha, const uint8_t* c) {
  if (Alpha >= 0) return;
  if (Alpha < -255) Alpha = -255;
  const int t = 255 - m[0];
  if (t == 0) return;
  if (t == 255) {
    BlendWeightedClamped<255>(b, p, c, Alpha);
  } else if (Alpha == -255) {
    BlendWeightedClamped<255>(b, p, c, -255);
    SetMask(m, 0);
  } else {
    const int cov = std::clamp(-Alpha + t + t * Alpha / 255, 0, 255);
    SetMask(m, 255 - cov);
    if (cov > 0) BlendWeightedClamped<255>(b, p, c, Alpha * 255 / cov);
  }
}

// ---------------------------------------------------------------- geometry

inline const TBitmap* UsedMask(const TBitmap* Mask) { return Mask == nullptr || Mask->Empty() ? nullptr : Mask; }

// The picture itself, or a copy when the kernel also writes it (as dst).
inline const TBitmap& Unaliased(const TBitmap& b, const TBitmap& dst, TBitmap& holder) {
  if (&b != &dst) return b;
  holder.Assign(b);
  return holder;
}

// Source pixels the mask does not reach are left out.
inline bool ClipRegionToMask(TRegion& g, const TBitmap& mask) {
  const int cutR = std::max(0, g.SX + g.W - mask.Width()), cutB = std::max(0, g.SY + g.H - mask.Height());
  g.W -= cutR;
  g.H -= cutB;
  return g.W > 0 && g.H > 0;
}


// Target pixels beyond a target mask that is smaller than its picture are left out.
inline bool ClipRegionToTarget(TRegion& g, const TBitmap& mask) {
  g.W = std::min(g.W, mask.Width() - g.DX);
  g.H = std::min(g.H, mask.Height() - g.DY);
  return g.W > 0 && g.H > 0;
}

// Rows [First, Last) through Fn(y0, y1) on every core; in order on this thread
// for the dissolve, whose generator runs on from pixel to pixel.
template <class B, class F>
void BlendRows(int First, int Last, F&& Fn) {
  if constexpr (std::is_same_v<std::decay_t<B>, BlendDissolve>) Fn(First, Last);
  else ParallelRows(First, Last, 0, Fn);
}

}  // namespace blendmix
