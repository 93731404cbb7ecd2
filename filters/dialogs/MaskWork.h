#pragma once
// The pixel work of the mask overlay and texture dialogs: a grey picture
// loaded from a file, fitted to the work rectangle, lets a colour, a grey
// level, a blur, a pattern or transparency through onto the active layer, or
// lightens and darkens it as a relief map. Pure C++: no Qt.
#include <string>

#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;

// Modes of the mask overlay, in list order.
enum TMaskMode : int { mmColour = 0, mmGrey = 1, mmBlur = 2, mmPattern = 3, mmTransparency = 4 };

struct TMaskOverlay {
  int Mode = mmColour;
  int Opacity = 100;
  TColor Colour = clWhite;
  bool Stretch = true;  // else the picture is tiled from the top-left corner
  bool Blur = false;
  bool Bichromy = false;
  std::string PatternFile;
};

// The mask overlay's parameters, each named after its control in the dialog
// (the picture and the pattern are files, not values).
const TFilterParams& MaskOverlayParams();

// The loaded picture made grey and 24-bit; with Negative and Angle (0, 90,
// 180, 270 clockwise; others nothing) applied as remembered.
void PrepareMaskPicture(TBitmap& Picture);
void ApplyStoredOrientation(TBitmap& Picture, bool Negative, int Angle);

// The picture fitted to W x H: stretched (near-white fringes made white) or
// tiled; blurred, thresholded at 128 and inverted as asked.
void BuildFittedMask(const TBitmap& Picture, int W, int H, bool Stretch, bool Blur, bool Threshold, bool Invert,
                     TBitmap& Fitted);

// Whether "Transparence" can work on the active layer: through its mask, or
// through the key colour of the background when it is the only layer. The
// key colour of an upper layer's background would lie outside the undo item.
bool TransparencyOffered(const TEditContext& Ctx);

// Over W of the active layer; Before is the layer's picture before the command.
void ApplyMaskEffect(TEditContext& Ctx, const TBitmap& Picture, const TBitmap& Before, TRect W,
                     const TMaskOverlay& P);

// The texture scaled by Scale percent and tiled from W's corner lightens and
// darkens Layer by up to Opacity percent; a relief above 0 then embosses.
void ApplyTexture(const TBitmap& Texture, TBitmap& Layer, TRect W, int Opacity, int Scale, int Relief);
