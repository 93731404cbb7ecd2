#pragma once
// The artistic filters: fixed chains of the simpler filters, on a rectangle of a
// 24-bit picture in place. Before, where taken, is a copy of Bitmap made before
// the filter. Random parts draw from the process-wide generator as it stands.
// Temporary masks follow the paste kernels: 0 lets the colour or the pasted
// picture through, 255 keeps Bitmap.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Dest becomes a grey mask of Source's edges (dark on edges, white on flat
// areas); Level 0..9, Threshold makes it black and white.
void BuildEdgeMask(const TBitmap& Source, TBitmap& Dest, int Level, bool Threshold, TRect Rect);

// Strokes of Colour from every pixel whose grey (R + G + B) div 3, counting
// earlier strokes, lies in MinGrey..MaxGrey, with a chance of one in Chance;
// rising, or horizontal.
void DrawRandomStrokes(TBitmap& Bitmap, int Length, int Chance, int Jitter, int MinGrey, int MaxGrey, TColor Colour,
                       bool Horizontal, TRect Rect);
// Strokes onto Target from the pixels of Source, more of them where Source is
// dark; grey levels in steps of GreyStep (Coloured: the pixel's colour in such
// steps); Density 0..9; Direction 0 rising, 1 falling, any other horizontal.
void DrawToneStrokes(const TBitmap& Source, TBitmap& Target, int Length, int Jitter, int GreyStep, int Density,
                     bool Coloured, int Direction, TRect Rect);

void FiltreContoursNet(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
void FiltreFlouInt(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
// Nothing unless Radius > 0 and Amount > 0.
void FiltreUnsharpMask(TBitmap& Bitmap, int Radius, int Amount, int Threshold, bool PreBlur, TRect Rect,
                       bool TwoPasses);
void FiltreContours(TBitmap& Bitmap, int Level, TRect Rect, bool TwoPasses);
void FiltreCraie(TBitmap& Bitmap, TRect Rect);
void FiltreContoursCouleurs(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
// Colour laid at Opacity percent through blurred clouds.
void FiltreBrume(TBitmap& Bitmap, TColor Colour, int Opacity, TRect Rect);
void FiltreFragmenter(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
void FiltrePhotoAncienne(TBitmap& Bitmap, TRect Rect);
void FiltreVerre(TBitmap& Bitmap, const TBitmap& Before, int Strength, TRect Rect);
void FiltreContoursEncres(TBitmap& Bitmap, TRect Rect);
void FiltrePhotocopie(TBitmap& Bitmap, TRect Rect);
void FiltrePapier(TBitmap& Bitmap, TRect Rect);
void FiltreSmudge(TBitmap& Bitmap, int Strength, TRect Rect);
void FiltreCrystal(TBitmap& Bitmap, int CellSize, TRect Rect);
void FiltreKnife(TBitmap& Bitmap, int Strength, TRect Rect);
void FiltreOil(TBitmap& Bitmap, int Strength, TRect Rect);
void FiltreAqua(TBitmap& Bitmap, int Strength, bool Wide, bool Edges, TRect Rect);
void FiltreIndiaInk(TBitmap& Bitmap, int Level, int Threshold, TRect Rect);
void FiltreCharcoal(TBitmap& Bitmap, int Threshold, int HighlightThreshold, bool Sanguine, bool Highlights,
                    TRect Rect);
void FiltreBlackPencil(TBitmap& Bitmap, const TBitmap& Before, int StrokeLength, int Density, bool Outline,
                       TRect Rect);
// Strength 1..20 (clamped).
void FiltreColorPencil(TBitmap& Bitmap, const TBitmap& Before, int Strength, TRect Rect);
void FiltrePastels(TBitmap& Bitmap, int Strength, bool Texture, bool Lines, TRect Rect);
void FiltreComics(TBitmap& Bitmap, int Level, int Level2, bool Posterize, bool Hatching, TRect Rect);
