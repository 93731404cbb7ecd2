#pragma once
// The checks the commands and dialogs of every subsystem make on a document
// before they go on, each showing its warning in the program's message box
// (InvalidData.h), and what the image information reads of a document.
#include <cstdint>
#include <string>

#include "platform/SharedWords.h"  // their texts

class TMyImageLayered;

// True to go on: exactly one layer.
bool CheckSingleLayer(const TMyImageLayered& Doc);
// True to go on: more than one layer.
bool CheckSeveralLayers(const TMyImageLayered& Doc);
// True when the caller must stop: some layer is a text layer.
bool WarnIfTextLayers(const TMyImageLayered& Doc);
// True to go on: the clipboard offers a raster or a vector picture.
bool CheckClipboardImage();

struct TImageInfoFacts {
  int Width = 0, Height = 0;  // the canvas (the background layer)
  // Every layer's picture and mask, 3 bytes a pixel each.
  int64_t MemorySize = 0;
  // Distinct colours of the visible layers flattened now.
  int ColorCount = 0;
  double Resolution = 0;  // dots per inch
};
// Flattens the visible layers into Doc.Picture to count its colours.
TImageInfoFacts ImageInfoFacts(TMyImageLayered& Doc);
