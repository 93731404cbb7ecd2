#pragma once
// The per-format write options a person may choose before a save, and the
// page of the options dialog that asks them.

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
