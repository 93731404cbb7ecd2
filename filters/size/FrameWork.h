#pragma once
// What the offset, outer frame, outer shadow and assemble dialogs do to the
// document, from their parameter records' values. The canvas routines open
// their own undo item (kind 1) and, like the size routines (SizeWork.h),
// leave the document and its history as they were when they fail; a canvas
// that would pass the program's size limit is refused before the item
// opens, with EOutOfMemory. Pure C++: no Qt.
#include <string>

#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

class TEditContext;

// "DX", "DY" (pixels 0..1000), "Left" (else right), "Up" (else down).
const TFilterParams& OffsetParams();
// "Width" (1..500), "Color", "Pattern" (tile the pattern file).
const TFilterParams& OuterFrameParams();
// "Offset" (3..50), "Opacity" (10..100), "Margin" (0..500), "Background",
// "Color" (the shadow's), "Position" (0 "Haut / Gauche", 1 "Bas / Gauche",
// 2 "Haut / Droite", 3 "Bas / Droite"), "Style" (0 "Plat", 1 "Contour
// progressif"), "Pattern".
const TFilterParams& OuterShadowParams();
// "Side": 0 "Droite", 1 "Bas", 2 "Gauche", 3 "Haut".
const TFilterParams& AssembleParams();

// The signed offset the values give: left and up negative.
TPoint OffsetOf(const TFilterValues& Values);
// The background picture and its mask shifted by (DX, DY) with wrap-around;
// the layers above are not touched.
void WrapBackground(TEditContext& Ctx, int DX, int DY);

// Throws EOutOfMemory when a W x H canvas passes the program's size limit.
void CheckCanvasSize(int64_t Width, int64_t Height);

// The canvas grows by "Width" on every side, filled with the colour (or the
// pattern of PatternFile when "Pattern" is set, Patterned and it loads); the
// upper layers move with the picture. False without a background.
bool AddOuterFrame(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile, bool Patterned,
                   const std::string& Name);
// The W x H shadow mask (0 casts the full shadow, 255 none): flat, or soft
// with its outer 6 pixels fading out.
void OuterShadowMask(TBitmap& Mask, int Width, int Height, bool Soft);
// Where the shadow and the picture land on the new canvas.
void OuterShadowPlaces(const TFilterValues& Values, TPoint& Shadow, TPoint& Picture);
bool AddOuterShadow(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile, bool Patterned,
                    const std::string& Name);

// One side's layout: the new canvas, where the old picture is anchored,
// where the clipboard picture goes and how far the upper layers move.
struct TAssembleLayout {
  int Width = 0, Height = 0;
  TAnchorCode Anchor = 0;
  TPoint Paste, LayerOffset;
};
TAssembleLayout AssembleLayout(int Side, int Width, int Height, int PictureWidth, int PictureHeight);
// Picture (24-bit) joined to the side; Mask empty when it came without one.
// Fill is the tool palette's background colour: the new area, and the
// transparent parts of a masked picture on a background without a mask.
bool Assemble(TEditContext& Ctx, int Side, TBitmap Picture, TBitmap Mask, TColor Fill, const std::string& Name);
