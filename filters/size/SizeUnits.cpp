/*
 * Converts size-field values to pixels and back, with resolution taken as dots per inch
 * throughout. Going back, a zero old side or resolution gives 0 instead of a division by zero.
 * Results can lie outside the permitted sides until ClampImageSide is applied.
 */
#include "filters/size/SizeUnits.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"

double DotsPerInch(double Resolution, bool PerCm) { return PerCm ? Resolution * 2.54 : Resolution; }

double ResolutionField(double Dpi, bool PerCm) { return PerCm ? Dpi / 2.54 : Dpi; }

int SizeToPixels(double Value, TSizeUnit Unit, int OldSide, double Dpi) {
  double P = Value;
  switch (Unit) {
    case suPercent: P = Value * OldSide / 100; break;
    // 21 cm at 300 dpi is 300 * 21 / 2.54 = 2480.3, so 2480 pixels.
    case suCm: P = Dpi * Value / 2.54; break;
    case suInches: P = Dpi * Value; break;
    default: break;
  }
  // Far beyond any side: the caller clamps, the rounding must not overflow.
  if (!std::isfinite(P)) return 0;
  return int(Round(std::clamp(P, -1e9, 1e9)));
}

double PixelsToSize(int Pixels, TSizeUnit Unit, int OldSide, double Dpi) {
  switch (Unit) {
    case suPercent: return OldSide > 0 ? Pixels * 100.0 / OldSide : 0;
    case suCm: return Dpi > 0 ? Pixels / Dpi * 2.54 : 0;
    case suInches: return Dpi > 0 ? Pixels / Dpi : 0;
    default: return Pixels;
  }
}

int ClampImageSide(int64_t Pixels) { return int(std::clamp<int64_t>(Pixels, MinImageSide, MaxImageSide)); }

TSizeUnit PreferenceUnit(int ImageUnit) { return ImageUnit == 1 ? suCm : ImageUnit == 2 ? suInches : suPixels; }
