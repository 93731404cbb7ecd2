#pragma once
// The adjustment dialogs' filters (the Adjust menu's colour dialogs and the
// Filter menu's "Filtre coloré..."): one parameter record each and the pixel
// work on the picture within the work rectangle. Pure C++: no Qt.
#include <span>

#include "filters/dialogs/DialogFilters.h"

// The dialogs over the filter dialog base.
extern const TDialogFilter LumCtrFilter, HueSatFilter, GammaFilter, SwapRGBFilter, DuotoneFilter, PosterizeFilter,
    ReplaceColorFilter, ColoredLayerFilter;
// The colour balance, the replacement of a colour range and the hue variation.
extern const TDialogFilter ColorBalanceFilter, ReplaceRangeFilter, HueVariationFilter;

// The first eight, then the last three.
std::span<const TDialogFilter* const> AdjustFilters();

// The brightness and contrast percents are 80 % of the track bars' values.
int ScaledLumCtr(int Position);
// The swatch of a hue: HSV(Hue, 255, 255).
TColor HueSwatch(int Hue);
// The hue variation on R: colorised toward Colour (grey, 12 % of the colour,
// contrast 17 %, saturation 33 %), or every pixel given Colour's hue.
void HueVariation24(TBitmap& Picture, TColor Colour, bool Colorise, TRect R);
