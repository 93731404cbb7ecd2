#pragma once
// Toolbar image lists derived from another: shadowed and disabled looks.
#include <optional>

#include "platform/Types.h"
#include "raster/pixels/ImageList.h"

// Toolbar image lists made from Source image by image, at its image size; no
// list when Source's size is not positive, one of its images is not of that
// size (24 or 32-bit), or a picture cannot be made.
// 32-bit images with alpha, each with a soft shadow one pixel right of and below it.
std::optional<TImageList> BuildShadowedImageList(const TImageList& Source, int ShadowOpacity, int BlurStrength);
// 32-bit images with alpha: grey, tinted toward Colour by Percent, lightly blurred.
std::optional<TImageList> BuildDisabledImageList(const TImageList& Source, TColor Colour, int Percent,
                                                 int BlurStrength);
// Keyed on Colour: the background turns into Colour, the rest grey tinted toward it.
std::optional<TImageList> BuildDisabledImageListMasked(const TImageList& Source, TColor Colour, int Percent);
