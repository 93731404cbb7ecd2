#pragma once
// The levels dialog's record and pixel work. Pure C++: no Qt.
#include "filters/dialogs/DialogFilters.h"
#include "raster/effects/Gradients24.h"

extern const TDialogFilter LevelsFilter;

// Dark tones 0..DarkThreshold move away from the threshold by DarkPercent %,
// light tones LightThreshold..255 away from theirs by LightPercent %,
// clamped; other values and a zero percent leave their range as it is.
void Levels24(TBitmap& Picture, int DarkThreshold, int DarkPercent, int LightThreshold, int LightPercent, TRect R);

// The gradient dialog's record; its work paints into the picture alone (no
// mask), GradientWork below takes the mask too.
extern const TDialogFilter GradientFilter;

// The gradient kind for a position of the direction control (0 at the top,
// clockwise): colour 1 starts at the side or corner the position points to.
TGradientKind GradientKindOfDirection(int Direction);
// The gradient of the values on R: colour 1 at its opacity toward colour 2
// at its opacity ("Bichrome"), or toward colour 1 at 0 % ("Monochrome");
// nothing when both opacities are 0. With a mask (AlphaDraw), the ramp goes
// into the layer's coverage. Then grey noise of the noise amount.
void GradientWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& Values, TRect R);

// The fade dialog's record: its opacity alone; the work is the dialog's.
extern const TDialogFilter FadeFilter;

// The transparent colour dialog's record; the work is the dialog's.
extern const TDialogFilter TransparentColourFilter;
