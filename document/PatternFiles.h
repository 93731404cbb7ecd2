#pragma once
// Pattern pictures read from files: the loaders of the program-wide pattern
// and of temporary patterns. The pixels stay with TPattern32; the file reading
// is the program's open hub, reached through the host installed here.
#include <string>

#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"
#include "raster/effects/Pattern32.h"

// What the pattern loaders ask of the program: picture files through the open
// hub and the patterns folder.
class TPatternFileHost {
 public:
  virtual ~TPatternFileHost() = default;
  // The hub's answer: above 0 loaded; the hub reports its own failures.
  virtual int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string& InitialDir) = 0;
  // The next open shows no failure message.
  virtual void SuppressNextFileError() = 0;
  virtual std::string PatternsFolder() = 0;
};

void InstallPatternFileHost(TPatternFileHost* Host);
TPatternFileHost* CurrentPatternFileHost();
using TScopedPatternFileHost = TScopedInstall<TPatternFileHost, InstallPatternFileHost, CurrentPatternFileHost>;

// Colour and Mask are replaced only when the hub loaded the file (true); the
// picture's alpha or key colour becomes Mask, otherwise Mask is empty.
bool LoadPatternBitmaps(const std::string& FileName, TBitmap& Colour, TBitmap& Mask);
// True when a picture was loaded into Pattern; otherwise it stays as it was.
bool LoadPatternFromFile(TPattern32& Pattern, const std::string& FileName);
bool LoadCurrentPattern(const std::string& FileName);
// A temporary pattern from the file, tiled once; nothing when it does not load.
void FillWithPatternFile(const std::string& FileName, TBitmap& Graphic, TRect Rect);
void FillLayerWithPatternFile(const std::string& FileName, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect);
