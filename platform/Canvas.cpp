#include "platform/Canvas.h"

TCanvas* CreateCanvas(TBitmap& bitmap) { return new TCanvas(bitmap); }
void DestroyCanvas(TCanvas* canvas) { delete canvas; }
