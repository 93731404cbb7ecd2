#include "raster/kernels/AutoTones24.h"

#include <gtest/gtest.h>

#include "raster/kernels/Filtres24.h"

namespace {

bool Same(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

TBitmap Filled(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

}  // namespace

TEST(AutoTones, TheSampleIsTheCentralHalf) {
  struct {
    TRect R, Want;
  } Cases[] = {
      {{0, 0, 100, 10}, {25, 3, 75, 7}},
      {{10, 20, 110, 60}, {35, 30, 85, 50}},  // columns R.Left + 25 to + 74
      {{5, 5, 7, 9}, {6, 6, 6, 8}},           // 2 wide: no column at all
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& C : Cases) {
    const TRect S = AutoToneSample(C.R);
    EXPECT_EQ(S, C.Want) << C.R.Left << "," << C.R.Top << "," << C.R.Right << "," << C.R.Bottom;
  }
}

TEST(AutoTones, LevelsLeaveAPictureWithoutMidTonesOrAlreadyCentred) {
  // Pure blue and black: red and green have no value in 77..177.
  TBitmap Blue = Filled(40, 40, 0xFF0000);
  for (int y = 0; y < 40; y += 2)
    for (int x = 0; x < 40; ++x) Blue.SetPixel(x, y, clBlack);
  const TBitmap BlueBefore(Blue);
  EXPECT_FALSE(AutoLevels24(Blue, TRect(0, 0, 40, 40)));
  EXPECT_TRUE(Same(Blue, BlueBefore));

  // Means of 133 on each channel: every gamma is 1.
  TBitmap Centred = Filled(40, 40, 0x858585);
  Centred.SetPixel(0, 0, 0x102030);
  const TBitmap CentredBefore(Centred);
  EXPECT_TRUE(AutoLevels24(Centred, TRect(0, 0, 40, 40)));
  EXPECT_TRUE(Same(Centred, CentredBefore));
}

TEST(AutoTones, ContrastPercentsFromToneShares) {
  struct {
    int Dark, Mid, Light, WantDark, WantLight;
  } Cases[] = {
      {0, 100, 0, 50, 50},    // all mid-tones: +50 % on both halves
      {100, 0, 0, -50, 0},    // all dark: -50 % on the dark half only
      {0, 0, 100, 0, -50},
      {50, 25, 25, -12, 0},   // truncated toward zero
      {1, 1, 1, 0, 0},        // 33 each
      {0, 0, 0, 0, 0},        // nothing measured
      {1, 2, 5, 6, -18},      // 12.5 and 62.5 round to even: 12, 25, 62
  };
  for (const auto& C : Cases) {
    const TAutoContrast P = AutoContrastPercents(C.Dark, C.Mid, C.Light);
    EXPECT_EQ(P.Dark, C.WantDark) << C.Dark << " " << C.Mid << " " << C.Light;
    EXPECT_EQ(P.Light, C.WantLight) << C.Dark << " " << C.Mid << " " << C.Light;
  }
}

TEST(AutoTones, ContrastOnAllMidTonesAndAllDark) {
  // The picture outside the sample holds other tones: only the sample counts.
  TBitmap Mid = Filled(40, 40, 0x202020);
  for (int y = 10; y < 30; ++y)
    for (int x = 10; x < 30; ++x) Mid.SetPixel(x, y, 0x646464);
  TBitmap Want(Mid);
  ContrastInRange24(Want, 50, 0, 127, 127, TRect(0, 0, 40, 40));
  ContrastInRange24(Want, 50, 128, 255, 128, TRect(0, 0, 40, 40));
  EXPECT_TRUE(AutoContrast24(Mid, TRect(0, 0, 40, 40)));
  EXPECT_TRUE(Same(Mid, Want));
  EXPECT_EQ(Mid.GetPixel(20, 20), TColor(0x575757));  // 100 + 50 * (100 - 127) / 100 = 87

  TBitmap Dark(40, 40, pf24bit);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) Dark.SetPixel(x, y, (x < 20) ? 0x303030 : 0x404040);
  Dark.SetPixel(0, 0, 0xF0F0F0);  // a light pixel outside the sample: the light half stays
  TBitmap DarkWant(Dark);
  ContrastInRange24(DarkWant, -50, 0, 127, 127, TRect(0, 0, 40, 40));
  EXPECT_TRUE(AutoContrast24(Dark, TRect(0, 0, 40, 40)));
  EXPECT_TRUE(Same(Dark, DarkWant));
  EXPECT_EQ(Dark.GetPixel(0, 0), TColor(0xF0F0F0));
}

TEST(AutoTones, AnEmptySampleChangesNothing) {
  for (TRect R : {TRect(5, 0, 7, 30), TRect(0, 5, 30, 7), TRect(100, 100, 140, 140)}) {
    TBitmap P = Filled(30, 30, 0x646464);
    P.SetPixel(6, 6, 0x101010);
    const TBitmap Before(P);
    EXPECT_FALSE(AutoContrast24(P, R));
    EXPECT_FALSE(AutoLevels24(P, R));
    EXPECT_TRUE(Same(P, Before));
  }
}
