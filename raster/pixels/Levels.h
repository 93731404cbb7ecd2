#pragma once
// Levels of a 24-bit picture: input black and white points, a gamma per
// channel and output black and white points; and the histogram of a
// rectangle with its statistics. Counters are 64-bit: one level of a large
// photograph passes 2^32 when multiplied by a view height.
#include <array>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// The settings of one levels application. Gammas are red, green, blue.
struct TLevels {
  int InBlack = 0;
  int InWhite = 255;
  double Gamma[3] = {1.0, 1.0, 1.0};
  int OutBlack = 0;
  int OutWhite = 255;
};

// Whether the settings change anything (any gamma other than 1, or a point off its end).
bool LevelsHaveEffect(const TLevels& L);
// The input points as the routine uses them: at least 3 apart, the white
// point moved up when the black one is below 128, else the black one down.
void LevelsInputSpan(int& InBlack, int& InWhite);
// The table of one channel of gamma G under L.
std::array<uint8_t, 256> LevelsTable(const TLevels& L, double G);
// Every pixel of the rectangle (clipped) through the three tables, on every
// core. An empty rectangle or a picture that is not 24-bit does nothing.
void ApplyLevels(TBitmap& Picture, const TLevels& L, TRect Rect);

// Channel 0 is the luminosity (the largest of red, green and blue), 1 red, 2 green, 3 blue.
struct THistogram {
  std::array<std::array<uint64_t, 256>, 4> Counts{};
  uint64_t N = 0;
  double Mean[4] = {0, 0, 0, 0};
  int Median[4] = {0, 0, 0, 0};
  uint64_t Peak[4] = {1, 1, 1, 1};  // largest count of levels 0..254, at least 1
};

// The counts of the rectangle (clipped) with their statistics. An empty
// rectangle or a picture that is not 24-bit counts nothing.
THistogram ComputeHistogram(const TBitmap& Picture, TRect Rect);
// The height of a level's bar in a view Height pixels high (frame and
// margins excluded); a level-255 bar above the peak is not cut here.
int64_t HistogramBarHeight(uint64_t Count, uint64_t Peak, int Height);
