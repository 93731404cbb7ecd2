#pragma once
// Whole-picture helpers: orientation, crop, canvas size, borders, wrap-around
// offsets, trimming and tiling. Unless a name ends in 24 they take any pixel
// format; pictures they rebuild keep the source's format, palette, transparent
// flag and colour. Resizing by quality is in resample/Resize24.h, the framed
// thumbnail and the toolbar image lists in effects/.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

// The background on which images are drawn when their uncovered part becomes a mask.
constexpr TColor NeutralKeyColor = 0xDCEDCE;

void FlipBitmapVertical(TBitmap& Picture);
void FlipBitmapHorizontal(TBitmap& Picture);
void RotateBitmap180(TBitmap& Picture);

// Rect is normalised and clipped to Source; Target receives that part.
void CropBitmap(const TBitmap& Source, TBitmap& Target, TRect Rect);
void CropBitmapInPlace(TBitmap& Picture, TRect Rect);
// Target becomes NewWidth x NewHeight filled with FillColour, Source placed by
// Anchor; PlacedRect is where it landed (it may stick out). Nothing, and an
// empty PlacedRect, for a size of 0 or less.
void EnlargeCanvas(const TBitmap& Source, TBitmap& Target, int NewWidth, int NewHeight, TColor FillColour,
                   TAnchorCode Anchor, TRect& PlacedRect);
void EnlargeCanvasInPlace(TBitmap& Picture, int NewWidth, int NewHeight, TColor FillColour, TAnchorCode Anchor,
                          TRect& PlacedRect);
// As EnlargeCanvas, into a 24-bit Target that is first filled with FillColour
// and then, when a pattern is given, with the pattern tiled through its mask.
void PlaceOnNewCanvas24(const TBitmap& Source, TBitmap& Target, int NewWidth, int NewHeight, TColor FillColour,
                        TAnchorCode Anchor, const TBitmap* Pattern, const TBitmap* PatternMask, TRect& PlacedRect);
// Enlarge: the canvas grows by Width on every side (centred); otherwise a frame
// of Width pixels is painted over the picture's edge.
void AddBitmapBorder(TBitmap& Picture, int Width, TColor Colour, bool Enlarge);
// Four bands of Width pixels inside Rect, filled with a solid brush of Colour.
void FillRectFrame(TCanvas& Canvas, TRect Rect, TColor Colour, int Width);
void FillPatternFrame24(TBitmap& Dest, TRect Rect, int Width, const TBitmap& Pattern, const TBitmap* PatternMask);

// Wrap: the offsets wrap around (taken modulo the size); otherwise the content
// moves and the strip it leaves keeps its former pixels.
void OffsetBitmapWrap(TBitmap& Picture, int DX, int DY, bool Wrap);
// Columns move right by DX (left when negative); those pushed out re-enter at the other edge.
void OffsetBitmapWrapHorizontal(TBitmap& Picture, int DX);
void OffsetBitmapWrapVertical(TBitmap& Picture, int DY);

// The picture minus the rows and columns of uniform colour at its edges, each
// side compared with BackColour, or with clNone its own middle pixel.
void FindTrimRect(const TBitmap& Picture, int Tolerance, TColor BackColour, TRect& Rect);
// Fills (X, Y, X + AreaWidth, Y + AreaHeight) of Dest with copies of the tile
// at (0, 0) of Source; the last row and column of tiles are cut to the area.
void TileBitBlt(TCanvas& Dest, int X, int Y, int AreaWidth, int AreaHeight, TCanvas& Source, int TileWidth,
                int TileHeight);
