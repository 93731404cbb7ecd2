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

void FiltreContoursNet(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
void FiltreFlouInt(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
// Nothing unless Radius > 0 and Amount > 0.
void FiltreUnsharpMask(TBitmap& Bitmap, int Radius, int Amount, int Threshold, bool PreBlur, TRect Rect,
                       bool TwoPasses);
void FiltreFragmenter(TBitmap& Bitmap, const TBitmap& Before, TRect Rect);
void FiltreVerre(TBitmap& Bitmap, const TBitmap& Before, int Strength, TRect Rect);
void FiltreContoursEncres(TBitmap& Bitmap, TRect Rect);
void FiltrePhotocopie(TBitmap& Bitmap, TRect Rect);
void FiltrePapier(TBitmap& Bitmap, TRect Rect);
void FiltreSmudge(TBitmap& Bitmap, int Strength, TRect Rect);
void FiltreCrystal(TBitmap& Bitmap, int CellSize, TRect Rect);
void FiltreKnife(TBitmap& Bitmap, int Strength, TRect Rect);
void FiltreOil(TBitmap& Bitmap, int Strength, TRect Rect);
