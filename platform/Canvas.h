#pragma once
// Software canvas over a TBitmap: the drawing calls pixel code makes, the same
// on every machine.
#include "platform/Bitmap.h"

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
  TBitmap& Bitmap() { return FBitmap; }

 private:
  TBitmap& FBitmap;
};

// Used by TBitmap, which owns its canvas but sees only a forward declaration.
TCanvas* CreateCanvas(TBitmap& bitmap);
void DestroyCanvas(TCanvas* canvas);
