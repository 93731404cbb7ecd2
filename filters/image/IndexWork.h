#pragma once
// The indexed colours command's parameters, declared once, and what they
// make of the picture and of the image's colour count. No Qt.
#include "document/FilterParams.h"
#include "platform/Bitmap.h"

// "PageControl" 0 "Optimisé", 1 "Système"; "RGManuel" 0..5 (8 to 256
// colours); "CBDiffusion"; "RGAuto" 0..6 (the system palettes).
const TFilterParams& IndexParams();

// The colour count OK records: N on the optimised page, the system
// palette's on the other.
int IndexedColorCount(const TFilterValues& Values);
// The page's reduction on the whole picture, when the image's colour count
// asks for one; false when nothing was done.
bool ReduceToIndexedColours(TBitmap& Picture, const TFilterValues& Values, int ImageColorCount);
