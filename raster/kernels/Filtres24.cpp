#include "raster/kernels/Filtres24.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/Numerics.h"
#include "raster/kernels/Convolution.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

namespace {

using TTable = std::array<uint8_t, 256>;

uint8_t Clamp255(int V) { return uint8_t(std::clamp(V, 0, 255)); }

// Clipped, 24-bit, not empty.
bool Usable(const TBitmap& Picture, TRect& Rect) {
  ClipRectToGraphic(Rect, Picture);
  return !Rect.IsEmpty() && Picture.PixelFormat() == pf24bit;
}

// Calls F(p) with the address of every pixel of the rectangle, in scan order:
// for the routines that draw from the process-wide generator.
template <class F>
void ForEachPixelInOrder(TBitmap& Picture, const TRect& R, F&& Fn) {
  for (int y = R.Top; y < R.Bottom; ++y) {
    uint8_t* p = Picture.ScanLine(y) + 3 * R.Left;
    for (int x = R.Left; x < R.Right; ++x, p += 3) Fn(p);
  }
}

// The same for a pixel rule that reads and writes its pixel alone, on every core.
template <class F>
void ForEachPixel(TBitmap& Picture, const TRect& R, F&& Fn) {
  ParallelRows(R.Top, R.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* p = Picture.ScanLine(y) + 3 * R.Left;
      for (int x = R.Left; x < R.Right; ++x, p += 3) Fn(p);
    }
  });
}

void MapTables(TBitmap& Picture, const TRect& R, const TTable& B, const TTable& G, const TTable& Rd) {
  ForEachPixel(Picture, R, [&](uint8_t* p) {
    p[0] = B[p[0]];
    p[1] = G[p[1]];
    p[2] = Rd[p[2]];
  });
}

template <class F>
TTable MakeTable(F&& Fn) {
  TTable t;
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp255(Fn(v));
  return t;
}

TTable TintTable(int Target, int Percent) {
  return MakeTable([&](int v) { return v + Percent * (Target - v) / 100; });
}

TTable BrightnessTable(int P) {
  return MakeTable([&](int v) { return P < 0 ? v + P * v / 100 : v + P * (255 - v) / 100; });
}

TTable ContrastTable(int P) {
  return MakeTable([&](int v) { return v + (v - 128) * P / 100; });
}

// The products of the grey formula, rounded to extended precision as the sum of
// the three is: adding table entries gives the same sum bit for bit.
struct TGreyTables {
  long double B[256], G[256], R[256];
  TGreyTables() {
    for (int v = 0; v < 256; ++v) {
      B[v] = 0.11L * v;
      G[v] = 0.59L * v;
      R[v] = 0.3L * v;
    }
  }
};
const TGreyTables& GreyTables() {
  static const TGreyTables t;
  return t;
}

TPixel24 ResolvedPixel(TColor Colour) { return ColorToPixel24(ColorToRGB(Colour)); }

void SetPixel(uint8_t* p, TPixel24 c) {
  p[0] = c.B;
  p[1] = c.G;
  p[2] = c.R;
}

}  // namespace

int GreyLevel24(uint8_t B, uint8_t G, uint8_t R) {
  const TGreyTables& t = GreyTables();
  return int(t.B[B] + t.G[G] + t.R[R]);
}

void Grayscale24(TBitmap& Picture, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  const TGreyTables& t = GreyTables();
  // The exact sum is Q / 100 with Q = 11 B + 59 G + 30 R, and the extended sum
  // lies within 1e-15 of it: unless Q is a multiple of 100 the truncation is Q
  // div 100 (here as a multiply and shift, exact for Q <= 25500). The multiples
  // of 100, one pixel in a hundred, take the extended sum.
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    const unsigned q = 11u * p[0] + 59u * p[1] + 30u * p[2];
    const unsigned d = (q * 5243u) >> 19;
    const uint8_t v = q == d * 100 ? uint8_t(t.B[p[0]] + t.G[p[1]] + t.R[p[2]]) : uint8_t(d);
    p[0] = p[1] = p[2] = v;
  });
}

void Invert24(TBitmap& Picture, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  ForEachPixel(Picture, Rect, [](uint8_t* p) {
    p[0] = uint8_t(255 - p[0]);
    p[1] = uint8_t(255 - p[1]);
    p[2] = uint8_t(255 - p[2]);
  });
}

void Posterize24(TBitmap& Picture, int Step, TRect Rect) {
  if (Step <= 1 || !Usable(Picture, Rect)) return;
  const TTable t = MakeTable([&](int v) { return v < Step ? 0 : v > 255 - Step ? 255 : Step * (v / Step); });
  MapTables(Picture, Rect, t, t, t);
}

void AddNoise24(TBitmap& Picture, int Amount, TRect Rect) {
  if (Amount <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  const int half = Amount / 2;
  ForEachPixelInOrder(Picture, Rect, [&](uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + Random(Amount) - half);
  });
}

void AddMonoNoise24(TBitmap& Picture, int Amount, TRect Rect) {
  if (Amount <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  const int half = Amount / 2;
  ForEachPixelInOrder(Picture, Rect, [&](uint8_t* p) {
    const int r = Random(Amount) - half;
    for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + r);
  });
}

void Smooth24(TBitmap& Picture, int Strength, TRect Rect) { ApplyKernel3x3(Picture, KernelMean2x2, Strength, Rect); }

void KernelBlur3x3(TBitmap& Picture, int Strength, bool Gaussian, TRect Rect) {
  ApplyKernel3x3(Picture, Gaussian ? KernelGaussian3x3 : KernelSoften, Strength, Rect);
}

void ApplyKernel3x3(TBitmap& Picture, const TKernel3x3& Kernel, int Strength, TRect Rect) {
  ApplyFilterMatrix(Picture, MatrixFromKernel3x3(Kernel), Strength, 0, Rect);
}

void SharpenLevel24(TBitmap& Picture, int Level, int Strength, TRect Rect) {
  ApplyFilterMatrix(Picture, SharpenLevelMatrix(Level), Strength, 0, Rect);
}

void TintToColor24(TBitmap& Picture, TColor Colour, int Percent, TRect Rect) {
  if (Percent == 0 || !Usable(Picture, Rect)) return;
  Percent = std::clamp(Percent, -100, 100);
  const TPixel24 c = ResolvedPixel(Colour);
  MapTables(Picture, Rect, TintTable(c.B, Percent), TintTable(c.G, Percent), TintTable(c.R, Percent));
}

void DitherMonochrome24(TBitmap& Picture, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  const TRect R = Rect;
  auto spread = [&](int X, int Y, int Share) {
    if (X < R.Left || X >= R.Right || Y >= R.Bottom) return;
    uint8_t* p = Picture.ScanLine(Y) + 3 * X;
    p[0] = p[1] = p[2] = Clamp255(p[0] + Share);
  };
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      uint8_t* p = Picture.ScanLine(y) + 3 * x;
      const int v = p[0], out = v >= 128 ? 255 : 0, e = v - out;
      p[0] = p[1] = p[2] = uint8_t(out);
      spread(x + 1, y, 7 * e / 16);
      spread(x - 1, y + 1, 3 * e / 16);
      spread(x, y + 1, 5 * e / 16);
      spread(x + 1, y + 1, e / 16);
    }
}

void Mosaic24(TBitmap& Picture, int Size, TRect Rect) {
  if (Size <= 0 || !Usable(Picture, Rect)) return;
  // Rows go down and blocks start at or before the rectangle, so every source
  // pixel is read before it could change (it keeps its own colour).
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* src = Picture.ScanLine(Size * (y / Size));
    uint8_t* row = Picture.ScanLine(y);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
      const uint8_t* s = src + 3 * (Size * (x / Size));
      uint8_t* p = row + 3 * x;
      p[0] = s[0];
      p[1] = s[1];
      p[2] = s[2];
    }
  }
}

void TintHorizontalLines24(TBitmap& Picture, int BandHeight, int Gap, TColor Colour, int Percent, TRect Rect) {
  if (Percent <= 0 || int64_t(BandHeight) + Gap <= 0 || !Usable(Picture, Rect)) return;
  for (int64_t y = int64_t(Rect.Top) + Gap; y < Rect.Bottom; y += int64_t(BandHeight) + Gap) {
    const int top = int(std::max<int64_t>(y, Rect.Top));
    const int bottom = int(std::min<int64_t>(y + BandHeight, Rect.Bottom));
    if (top < bottom) TintToColor24(Picture, Colour, Percent, TRect(Rect.Left, top, Rect.Right, bottom));
  }
}

void Threshold24(TBitmap& Picture, int Level, TColor BelowColour, TColor AboveColour, TRect Rect) {
  if (Level <= 0) return TintToColor24(Picture, AboveColour, 100, Rect);
  if (Level >= 255) return TintToColor24(Picture, BelowColour, 100, Rect);
  if (!Usable(Picture, Rect)) return;
  const TPixel24 below = ResolvedPixel(BelowColour), above = ResolvedPixel(AboveColour);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) { SetPixel(p, GreyLevel24(p[0], p[1], p[2]) > Level ? above : below); });
}

void Diffuse24(TBitmap& Picture, int Radius, int Mode, TRect Rect) {
  if (Radius <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  TScanLinesManager lines(Picture, Rect);
  const int left = lines.Left(), right = lines.Right(), top = lines.Top(), bottom = lines.Bottom();
  const int r = Radius;
  // Rows more than the rectangle's height away all read as its edge rows.
  const int n = std::min(r, bottom - top + 1);
  lines.AllocRowBuffers(lines.Row(top), n + 1);
  for (int y = top; y <= bottom; ++y) {
    lines.PushRow(lines.Row(y));
    // The pass reads the pixels as they were: rows up to the current one from the copies.
    auto source = [&](int sx, int sy) {
      sx = std::clamp(sx, left, right);
      sy = std::clamp(sy, top, bottom);
      const uint8_t* row = sy > y ? lines.Row(sy) : lines.BufferRow(n - (y - sy));
      return row + 3 * sx;
    };
    uint8_t* out = lines.Row(y);
    for (int x = left; x <= right; ++x) {
      const uint8_t* s;
      switch (Mode) {
        case 1: s = source(x + Random(2 * r + 1) - r, y); break;
        case 2: s = source(x, y + Random(2 * r + 1) - r); break;
        case 3: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + r - h);
          break;
        }
        case 4: {
          const int a = Random(r + 1);
          s = source(x + a, y + Random(r + 1));
          break;
        }
        case 5: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + h - r);
          break;
        }
        default: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + Random(2 * r + 1) - r);
          break;
        }
      }
      out[3 * x] = s[0];
      out[3 * x + 1] = s[1];
      out[3 * x + 2] = s[2];
    }
  }
}

void Brightness24(TBitmap& Picture, int Percent, TRect Rect) {
  if (Percent == 0) return;
  BrightnessRGB24(Picture, Percent, Percent, Percent, Rect);
}

void BrightnessRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  MapTables(Picture, Rect, BrightnessTable(Blue), BrightnessTable(Green), BrightnessTable(Red));
}

void Contrast24(TBitmap& Picture, int Percent, TRect Rect) { ContrastRGB24(Picture, Percent, Percent, Percent, Rect); }

void ContrastRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  MapTables(Picture, Rect, ContrastTable(Blue), ContrastTable(Green), ContrastTable(Red));
}

void Saturation24(TBitmap& Picture, int Percent, TRect Rect) {
  SaturationRGB24(Picture, Percent, Percent, Percent, Rect);
}

void SaturationRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    const int g = GreyLevel24(p[0], p[1], p[2]);
    p[0] = Clamp255(p[0] + Blue * (p[0] - g) / 100);
    p[1] = Clamp255(p[1] + Green * (p[1] - g) / 100);
    p[2] = Clamp255(p[2] + Red * (p[2] - g) / 100);
  });
}

void ContrastInRange24(TBitmap& Picture, int Percent, int Lo, int Hi, int Centre, TRect Rect) {
  if (Percent == 0 || Centre < 0 || Centre > 255 || Lo < 0 || Hi > 255 || Lo >= Hi) return;
  if (!Usable(Picture, Rect)) return;
  const TTable t = MakeTable([&](int v) { return v >= Lo && v <= Hi ? v + Percent * (v - Centre) / 100 : v; });
  MapTables(Picture, Rect, t, t, t);
}

void Gamma24(TBitmap& Picture, double Gamma, TRect Rect) { GammaRGB24(Picture, Gamma, Gamma, Gamma, Rect); }

void GammaRGB24(TBitmap& Picture, double Red, double Green, double Blue, TRect Rect) {
  auto neutral = [](double g) { return g == 0 || g == 1; };
  if ((neutral(Red) && neutral(Green) && neutral(Blue)) || !Usable(Picture, Rect)) return;
  auto table = [](double g) {
    TTable t;
    for (int v = 0; v < 256; ++v) {
      if (!(g > 0) || g == 1) {
        t[size_t(v)] = uint8_t(v);
        continue;
      }
      const long double r = 255 * std::pow(v / 255.0L, 1 / (long double)g);
      t[size_t(v)] = uint8_t(std::clamp<long double>(std::trunc(r), 0, 255));
    }
    return t;
  };
  MapTables(Picture, Rect, table(Blue), table(Green), table(Red));
}

namespace {
// Each pixel through HSV with a new hue from NewHue(hue); grey pixels stay grey.
template <class F>
void MapHue(TBitmap& Picture, const TRect& Rect, F&& NewHue) {
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    int h, s, v, r, g, b;
    RGBToHSV(p[2], p[1], p[0], h, s, v);
    if (!NewHue(p, h)) return;
    HSVToRGB(h, s, v, r, g, b);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
  });
}
}  // namespace

void SetHue24(TBitmap& Picture, uint16_t Hue, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  MapHue(Picture, Rect, [&](const uint8_t*, int& h) {
    h = Hue;
    return true;
  });
}

void SetHueFromColor24(TBitmap& Picture, TColor Colour, TRect Rect) {
  int h, s, v;
  ColorToHSV(ColorToRGB(Colour), h, s, v);
  SetHue24(Picture, uint16_t(h), Rect);
}

void ShiftHue24(TBitmap& Picture, int Degrees, TRect Rect) {
  if (Degrees == 0 || !Usable(Picture, Rect)) return;
  MapHue(Picture, Rect, [&](const uint8_t*, int& h) {
    h += Degrees;
    if (h < 0) h += 360;
    else if (h > 359) h -= 360;
    return true;
  });
}

void ReplaceColor24(TBitmap& Picture, TColor Colour, TColor NewColour, int Tolerance, TRect Rect) {
  if (Tolerance < 0 || !Usable(Picture, Rect)) return;
  const TPixel24 key = ResolvedPixel(Colour), fill = ResolvedPixel(NewColour);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    if (SamePixel24(Tolerance, TPixel24{p[0], p[1], p[2]}, key)) SetPixel(p, fill);
  });
}

void ReplaceHue24(TBitmap& Picture, TColor Colour, TColor HueColour, int Tolerance, TRect Rect) {
  if (Tolerance < 0 || !Usable(Picture, Rect)) return;
  const TPixel24 key = ResolvedPixel(Colour);
  int hue, s, v;
  ColorToHSV(ColorToRGB(HueColour), hue, s, v);
  MapHue(Picture, Rect, [&](const uint8_t* p, int& h) {
    if (!SamePixel24(Tolerance, TPixel24{p[0], p[1], p[2]}, key)) return false;
    h = hue;
    return true;
  });
}

void ChannelMeansInRange24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, uint8_t& Red, uint8_t& Green,
                           uint8_t& Blue) {
  if (!Usable(Picture, Rect)) return;
  int64_t sum[3] = {}, count[3] = {};
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* p = Picture.ScanLine(y) + 3 * Rect.Left;
    for (int x = Rect.Left; x < Rect.Right; ++x, p += 3)
      for (int c = 0; c < 3; ++c)
        if (p[c] >= Lo && p[c] <= Hi) {
          sum[c] += p[c];
          ++count[c];
        }
  }
  uint8_t* out[3] = {&Blue, &Green, &Red};
  for (int c = 0; c < 3; ++c)
    if (count[c] > 0) *out[c] = uint8_t(sum[c] / count[c]);
}

void CountToneRanges24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, int& Dark, int& Mid, int& Light) {
  if (!Usable(Picture, Rect)) return;
  Dark = Mid = Light = 0;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* p = Picture.ScanLine(y) + 3 * Rect.Left;
    for (int x = Rect.Left; x < Rect.Right; ++x, p += 3) {
      const int g = GreyLevel24(p[0], p[1], p[2]);
      ++(g < Lo ? Dark : g > Hi ? Light : Mid);
    }
  }
}

void GreyTintWithKey24(TBitmap& Picture, TColor KeyColour, TColor TintColour, int Percent) {
  TRect Rect = GraphicRect(Picture);
  if (Percent <= 0 || !Usable(Picture, Rect)) return;
  Percent = std::min(Percent, 100);
  const TColor tint = ColorToRGB(TintColour), key = ColorToRGB(KeyColour);
  const TPixel24 t = ColorToPixel24(tint);
  const TTable tb = TintTable(t.B, Percent), tg = TintTable(t.G, Percent), tr = TintTable(t.R, Percent);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    if (ColorsWithinTolerance(RGB(p[2], p[1], p[0]), key, 7)) return SetPixel(p, t);
    const int l = (p[0] + p[1] + p[2]) / 3;
    p[0] = tb[size_t(l)];
    p[1] = tg[size_t(l)];
    p[2] = tr[size_t(l)];
  });
}

void SwapRGB24(TBitmap& Picture, int Mode, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    const uint8_t b = p[0], g = p[1], r = p[2];
    switch (Mode) {
      case 0: p[0] = g, p[1] = b; break;
      case 1: p[1] = r, p[2] = g; break;
      case 2: p[2] = g, p[1] = b, p[0] = r; break;
      case 3: p[2] = b, p[1] = r, p[0] = g; break;
      default: p[0] = r, p[2] = b; break;
    }
  });
}

void Emboss24(const TBitmap& Source, TBitmap& Dest, int Direction, int Distance, TColor BaseColour, TRect Rect) {
  if (!Usable(Dest, Rect)) return;
  IntersectRect(Rect, Rect, GraphicRect(Source));
  if (Rect.IsEmpty() || Source.PixelFormat() != pf24bit) return;
  const TBitmap copy = &Source == &Dest ? Source : TBitmap();
  const TBitmap& src = &Source == &Dest ? copy : Source;
  const int d = Distance;
  static constexpr int kDx[8] = {1, 1, 0, -1, -1, 1, 0, -1}, kDy[8] = {0, -1, -1, 1, 0, 1, 1, -1};
  const int dir = Direction >= 0 && Direction < 8 ? Direction : 7;
  const int64_t dx = int64_t(kDx[dir]) * d, dy = int64_t(kDy[dir]) * d;
  const TPixel24 base = ResolvedPixel(BaseColour);
  const int half[3] = {base.B / 2, base.G / 2, base.R / 2};
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* s = src.ScanLine(y);
    const int64_t ny = y + dy;
    const bool rowInside = ny >= Rect.Top && ny < Rect.Bottom;
    const uint8_t* shifted = rowInside ? src.ScanLine(int(ny)) : nullptr;
    uint8_t* out = Dest.ScanLine(y);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
      const int64_t nx = x + dx;
      const uint8_t* n = rowInside && nx >= Rect.Left && nx < Rect.Right ? shifted + 3 * nx : s + 3 * x;
      for (int c = 0; c < 3; ++c) out[3 * x + c] = Clamp255(s[3 * x + c] + half[c] - n[c]);
    }
  }
}
