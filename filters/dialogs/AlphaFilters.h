#pragma once
// The layer transparency filters: their parameter records and the work on
// the active layer's mask (0 opaque, 255 transparent). Pure C++: no Qt.
#include "filters/dialogs/DialogFilters.h"

class TBitmap;
class TEditContext;

extern const TDialogFilter AlphaOpacityFilter, AlphaProgContourFilter, AlphaDispContourFilter, AlphaGradientFilter,
    AlphaColorFilter;

// Within W. Reset: every pixel takes the opacity P; otherwise each keeps P
// percent of its own.
void AlphaOpacity(TBitmap& Mask, TRect W, int P, bool Reset);
// The gradient kind of FillGradient for a direction 0..7 (the side or corner
// made most transparent, clockwise from the top).
int AlphaGradientKind(int Direction);
// A ramp from the transparency of Level (1..20, 5 % each) on Direction's side
// to opaque on the other, never below the mask's value in Before.
void AlphaGradient(TBitmap& Mask, const TBitmap& Before, TRect W, int Direction, int Level);
// The whole mask: where the picture's channels each lie within Tolerance of
// Colour the mask takes the opacity Opacity (0 fully transparent).
void AlphaColor(const TBitmap& Picture, TBitmap& Mask, TColor Colour, int Tolerance, int Opacity);
