#pragma once
// The filters of the artistic, blur, sharpen and noise dialogs: one parameter
// record each, the values derived from it and the pixel work on the picture
// within the work rectangle. The dialogs, Repeat and the menu's commands read
// them from here. Pure C++: no Qt.
#include <span>

#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Picture is the active layer's picture, Before its copy from before the
// command (the whole picture, also outside R).
using TDialogWork = void (*)(TBitmap& Picture, const TBitmap& Before, const TFilterValues& Values, TRect R);

struct TDialogFilter {
  const char* FormName;     // the section of the dialog-values file
  const char* ItemName;     // its Filter menu item: "MenuFiltreArographe"
  const char* MenuCaption;  // the item's caption before translation
  bool Guard;               // the command shares its handler with a filter-bar button
  const TFilterParams& (*Params)();
  TDialogWork Work;
};

// The artistic sub-menu's dialogs.
extern const TDialogFilter AeroFilter, CrystalFilter, AquaFilter, OilFilter, KnifFilter, SmudgeFilter,
    IndiaInkFilter, PointFilter, CharcoalFilter, BlackPencilFilter, PastelsFilter, ComicsFilter, ColorPencilFilter;
// The blur, sharpen and noise dialogs.
extern const TDialogFilter NoizeFilter, MinFilter, MaxFilter, SharpMoreFilter, UnsharpMaskFilter, DeNoiseFilter,
    BoxBlurFilter, GaussBlurFilter, EstampFilter, RadialBlurFilter, CircularBlurFilter, DirectionBlurFilter;

// All 25: the artistic dialogs, then the blur, sharpen and noise ones.
std::span<const TDialogFilter* const> DialogFilters();

// Derived values.
struct TPointillismStyle {
  int DotSize;
  int Step;
  TColor Background;  // clNone: the picture shows between the dots
};
// D = Level + 5; the step is 3D/4 over a white background, 2D/3 over the picture.
TPointillismStyle PointillismStyle(int Level, bool Background);
// The black pencil's stroke scale, from the whole picture: at least 17.
int BlackPencilLength(int Width, int Height);
// Shorter strokes at higher levels, never below 3.
int BlackPencilStroke(int Length, int Level);
// The comics filter's first level, capped at 33.
int ComicsLevel(int Threshold);
// The emboss routine's direction code for the direction control's 0..7.
int EmbossDirectionCode(int Direction);
// Samples either side of the radius; degrees either side of the angle; samples on the line.
int RadialBlurSamples(int Level);
int CircularBlurDegrees(int Level);
int DirectionBlurSamples(int Level);
// The direction control's angle in degrees (0 at the top, clockwise).
double DirectionAngle(int Direction);
