#pragma once
// The size fields of the image size, canvas size, new image and fit dialogs:
// a width or height in pixels, per cent of the old size, centimetres or
// inches, turned into pixels with the resolution in dots per inch and back.
// Pure C++: no Qt.
#include <cstdint>

enum TSizeUnit : uint8_t { suPixels = 0, suPercent = 1, suCm = 2, suInches = 3 };

constexpr int MinImageSide = 1;
constexpr int MaxImageSide = 60000;
constexpr double MinDotsPerInch = 10;
constexpr double MaxDotsPerInch = 20000;

// The resolution field's value in dots per inch: times 2.54 when it is per centimetre.
double DotsPerInch(double Resolution, bool PerCm);
// The field's value for a resolution in dots per inch.
double ResolutionField(double Dpi, bool PerCm);
// A field value as pixels, rounded halves to even (OldSide serves %); not clamped.
int SizeToPixels(double Value, TSizeUnit Unit, int OldSide, double Dpi);
// Pixels as a field value in Unit.
double PixelsToSize(int Pixels, TSizeUnit Unit, int OldSide, double Dpi);
// 1 .. 60000.
int ClampImageSide(int64_t Pixels);
// The preference's unit (0 pixels, 1 cm, 2 inches) as a size unit.
TSizeUnit PreferenceUnit(int ImageUnit);
