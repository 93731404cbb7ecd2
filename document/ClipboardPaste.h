#pragma once
// What the paste-as-layer commands take from the clipboard exchange: the
// picture in its three readings and the resolution of the last copy. The
// program-wide clipboard companion (ClipboardData.h) answers unless a test
// installs a stand-in.
#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"

class TClipboardPasteSource {
 public:
  virtual ~TClipboardPasteSource() = default;
  // The picture (24-bit); MaskOut the copy's mask when the clipboard still
  // holds this program's copy, else left empty.
  virtual void PasteWithMask(TBitmap& Bitmap, TBitmap& MaskOut) = 0;
  // A picture holding an image (left half) and its mask (right half).
  virtual void PasteImageAndMask(TBitmap& Image, TBitmap& MaskOut) = 0;
  // The picture as a mask, with an image of the tool palette's colour.
  virtual void PasteAsMask(TBitmap& Image, TBitmap& MaskOut) = 0;
  // Dots per inch of the copy's document; 0 when unknown.
  virtual double CopyResolution() = 0;
};

// nullptr gives the companion back.
void InstallClipboardPasteSource(TClipboardPasteSource* Source);
TClipboardPasteSource* CurrentClipboardPasteSource();
using TScopedClipboardPasteSource =
    TScopedInstall<TClipboardPasteSource, InstallClipboardPasteSource, CurrentClipboardPasteSource>;
