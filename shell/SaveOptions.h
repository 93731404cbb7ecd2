#pragma once
// The per-format options asked just before a file is written. The main
// window's before-save event asks the installed asker (a library above the
// shell makes the dialog); without one, every format keeps its defaults.
#include "platform/ScopedInstall.h"

// The pages of the options dialog, one per format.
enum TSaveOptionsPage { spJpeg = 0, spPng = 1, spGif = 2, spTarga = 3, spTiff = 4, spNative = 5 };

// What the dialog answers; the caller reads the fields of the page it asked for.
struct TSaveChoices {
  int JpegQuality = 90;
  bool Progressive = false;
  bool Grayscale = false;
  bool MetadataChoiceShown = false;  // the keep-metadata box was offered
  bool KeepMetadata = false;
  bool PngInterlaced = false;
  int PngFilters = 1;
  bool GifInterlaced = false;
  bool GifOptimizePalette = true;
  bool TargaRle = true;
  int TiffCompression = 1;  // 0 none, 1 LZW, 2 PackBits, 3 CCITT Group 4, 4 JPEG
  int TiffJpegQuality = 90;
  bool NativeCompressed = true;
};

class TSaveOptionsAsker {
 public:
  virtual ~TSaveOptionsAsker() = default;
  // Shows the page and waits; false when cancelled (the save stops).
  virtual bool AskSaveOptions(TSaveOptionsPage Page, TSaveChoices& Choices) = 0;
};

void InstallSaveOptionsAsker(TSaveOptionsAsker* Asker);
TSaveOptionsAsker* CurrentSaveOptionsAsker();
using TScopedSaveOptionsAsker = TScopedInstall<TSaveOptionsAsker, InstallSaveOptionsAsker, CurrentSaveOptionsAsker>;
