/*
 * Corrects levels and contrast from measurements of the middle of a rectangle. AutoToneSample
 * picks the part measured, while the corrections apply to the whole of R. Both routines return
 * false before correcting anything when the measurement is unusable.
 */
#include "raster/kernels/AutoTones24.h"

#include <utility>

#include "platform/Numerics.h"
#include "raster/kernels/Filtres24.h"

namespace {
constexpr uint8_t MidLow = 77, MidHigh = 177;
}

TRect AutoToneSample(TRect R) {
  const int DX = 3 * R.Width() / 4, DY = 3 * R.Height() / 4;
  // Keeps the central half: 0..100 gives DX = 75 and so 25..75. At width 1 DX is 0 and the edges
  // come out reversed, hence the swaps.
  TRect S(R.Right - DX, R.Bottom - DY, R.Left + DX, R.Top + DY);
  if (S.Left > S.Right) std::swap(S.Left, S.Right);
  if (S.Top > S.Bottom) std::swap(S.Top, S.Bottom);
  return S;
}

bool AutoLevels24(TBitmap& Picture, TRect R) {
  uint8_t Red = 0, Green = 0, Blue = 0;
  ChannelMeansInRange24(Picture, AutoToneSample(R), MidLow, MidHigh, Red, Green, Blue);
  // A zero mean would divide by zero below.
  if (Red == 0 || Green == 0 || Blue == 0) return false;
  GammaRGB24(Picture, 133.0 / Red, 133.0 / Green, 133.0 / Blue, R);
  return true;
}

TAutoContrast AutoContrastPercents(int Dark, int Mid, int Light) {
  const double Total = double(Dark) + Mid + Light;
  if (Total <= 0) return {};  // nothing measured: no division by zero
  const int PDark = int(Round(100.0 * Dark / Total));
  const int PMid = int(Round(100.0 * Mid / Total));
  const int PLight = int(Round(100.0 * Light / Total));
  // Shares of 20, 50 and 30 percent give 15 and 10; a band larger than the middle one gives a
  // negative value.
  return {(PMid - PDark) / 2, (PMid - PLight) / 2};
}

bool AutoContrast24(TBitmap& Picture, TRect R) {
  int Dark = 0, Mid = 0, Light = 0;
  CountToneRanges24(Picture, AutoToneSample(R), MidLow, MidHigh, Dark, Mid, Light);
  if (Dark + Mid + Light == 0) return false;
  // Both amounts are fixed before the first adjustment changes the picture.
  const TAutoContrast C = AutoContrastPercents(Dark, Mid, Light);
  ContrastInRange24(Picture, C.Dark, 0, 127, 127, R);
  ContrastInRange24(Picture, C.Light, 128, 255, 128, R);
  return true;
}
