#pragma once
// Basic per-pixel and small-neighbourhood filters over a rectangle of a 24-bit
// picture, in place. Rectangles are normalised and clipped first; an empty one,
// or a picture that is not 24-bit, does nothing. Colours are resolved to RGB.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/kernels/MatrixConst.h"

// The integer part of 0.11 B + 0.59 G + 0.3 R in extended precision: some neutral
// greys come out one lower ((15, 15, 15) gives 14).
int GreyLevel24(uint8_t B, uint8_t G, uint8_t R);

void Grayscale24(TBitmap& Picture, TRect Rect);
void Invert24(TBitmap& Picture, TRect Rect);

// The same routines from Source's pixels into Picture's (both 24-bit, of one
// size; they may be one picture): every pixel of the rectangle is written,
// even where nothing changes. A sized picture is filled without a copy first.
void Grayscale24(const TBitmap& Source, TBitmap& Picture, TRect Rect);
void Invert24(const TBitmap& Source, TBitmap& Picture, TRect Rect);
void Brightness24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect);
void Contrast24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect);
void Saturation24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect);
void Gamma24(const TBitmap& Source, TBitmap& Picture, double Gamma, TRect Rect);

// Step <= 1 does nothing.
void Posterize24(TBitmap& Picture, int Step, TRect Rect);
// The clock reseeds the random generator at every call. Amount <= 0 does nothing.
void AddNoise24(TBitmap& Picture, int Amount, TRect Rect);
void AddMonoNoise24(TBitmap& Picture, int Amount, TRect Rect);

// The constant kernels through ApplyFilterMatrix, threshold 0.
void Smooth24(TBitmap& Picture, int Strength, TRect Rect);
void KernelBlur3x3(TBitmap& Picture, int Strength, bool Gaussian, TRect Rect);
void ApplyKernel3x3(TBitmap& Picture, const TKernel3x3& Kernel, int Strength, TRect Rect);
void SharpenLevel24(TBitmap& Picture, int Level, int Strength, TRect Rect);

// Percent -100..100 toward the colour (negative: away); 100 fills with it.
void TintToColor24(TBitmap& Picture, TColor Colour, int Percent, TRect Rect);
// Black and white error diffusion driven by the blue byte; error that would fall
// outside the rectangle is dropped.
void DitherMonochrome24(TBitmap& Picture, TRect Rect);
// Blocks aligned on multiples of Size from the picture's origin take their top-left pixel.
void Mosaic24(TBitmap& Picture, int Size, TRect Rect);
// Bands of BandHeight rows every BandHeight + Gap rows, the first Gap rows below the top.
void TintHorizontalLines24(TBitmap& Picture, int BandHeight, int Gap, TColor Colour, int Percent, TRect Rect);
// Grey level above Level gives AboveColour, else BelowColour.
void Threshold24(TBitmap& Picture, int Level, TColor BelowColour, TColor AboveColour, TRect Rect);
// Mode 1 horizontal, 2 vertical, 3 and 5 diagonals, 4 down and right, else any direction.
void Diffuse24(TBitmap& Picture, int Radius, int Mode, TRect Rect);

void Brightness24(TBitmap& Picture, int Percent, TRect Rect);
void BrightnessRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect);
void Contrast24(TBitmap& Picture, int Percent, TRect Rect);
void ContrastRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect);
void Saturation24(TBitmap& Picture, int Percent, TRect Rect);
void SaturationRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect);
void ContrastInRange24(TBitmap& Picture, int Percent, int Lo, int Hi, int Centre, TRect Rect);
// A gamma of 0 or less leaves its channel as it is.
void Gamma24(TBitmap& Picture, double Gamma, TRect Rect);
void GammaRGB24(TBitmap& Picture, double Red, double Green, double Blue, TRect Rect);

void SetHue24(TBitmap& Picture, uint16_t Hue, TRect Rect);
void SetHueFromColor24(TBitmap& Picture, TColor Colour, TRect Rect);
void ShiftHue24(TBitmap& Picture, int Degrees, TRect Rect);
// Within Tolerance: every channel differs by at most Tolerance. Tolerance < 0 does nothing.
void ReplaceColor24(TBitmap& Picture, TColor Colour, TColor NewColour, int Tolerance, TRect Rect);
void ReplaceHue24(TBitmap& Picture, TColor Colour, TColor HueColour, int Tolerance, TRect Rect);

// Per channel, the mean of the values within Lo..Hi; a channel without any keeps its out value.
void ChannelMeansInRange24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, uint8_t& Red, uint8_t& Green,
                           uint8_t& Blue);
// Pixels by grey level: below Lo, Lo..Hi, above Hi. An empty rectangle leaves the counters alone.
void CountToneRanges24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, int& Dark, int& Mid, int& Light);
// The whole picture: grey, tinted toward TintColour by Percent; pixels near KeyColour become TintColour.
void GreyTintWithKey24(TBitmap& Picture, TColor KeyColour, TColor TintColour, int Percent);
// 0 swaps green and blue, 1 red and green, 2 and 3 rotate, any other red and blue.
void SwapRGB24(TBitmap& Picture, int Mode, TRect Rect);
// Dest = Source + half the base colour - Source shifted by Distance in Direction: 0 right,
// 1 upper right, 2 up, 3 lower left, 4 left, 5 lower right, 6 down, any other upper left.
void Emboss24(const TBitmap& Source, TBitmap& Dest, int Direction, int Distance, TColor BaseColour, TRect Rect);
