#pragma once
// The fill pattern: a small picture with an optional transparency mask that
// fills, brushes, strokes and filters tile over an area, anchored at (0, 0) of
// the destination. One program-wide pattern, CurrentPattern, lives from
// start-up to exit; temporary ones are loaded from a file, tiled once and
// dropped. A failed load keeps the pattern that was there.
#include <string>

#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

// What the pattern store asks of the program: picture files through the open
// hub, the patterns folder, and the tool palette's two pattern check boxes.
class TPatternHost {
 public:
  virtual ~TPatternHost() = default;
  // The hub's answer: above 0 loaded; the hub reports its own failures.
  virtual int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string& InitialDir) = 0;
  // The hub's one-shot silent flag: the next open or save shows no failure message.
  virtual void SuppressNextFileError() = 0;
  virtual std::string PatternsFolder() = 0;
  // "fill with the pattern" and "stamp with the pattern" are disabled.
  virtual void DisablePatternOptions() = 0;
};

void InstallPatternHost(TPatternHost* Host);
TPatternHost* CurrentPatternHost();
using TScopedPatternHost = TScopedInstall<TPatternHost, InstallPatternHost, CurrentPatternHost>;

class TPattern32 {
 public:
  // 24-bit; empty when there is no pattern.
  TBitmap PatternColour;
  // Layer-mask convention (0 opaque, 255 transparent); empty = fully opaque.
  TBitmap PatternMask;

  // Also disables the pattern check boxes, whether or not there was a pattern.
  void Clear();
  bool IsEmpty() const { return PatternColour.Empty(); }
  bool MaskIsEmpty() const { return PatternMask.Empty(); }
  // True when a picture was loaded; otherwise the pattern stays as it was.
  bool LoadFromFile(const std::string& FileName);
  // At 100 % through the pattern's own mask, Rect clipped to Graphic.
  void Tile(TBitmap& Graphic, TRect Rect) const;
  // Without a layer mask this is Tile; with one, the tiled coverage also
  // makes the area visible in LayerMask.
  void TileOntoLayer(TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect) const;
};

extern TPattern32 CurrentPattern;

// Colour and Mask are replaced only when the hub loaded the file (true); the
// picture's alpha or key colour becomes Mask, otherwise Mask is empty.
bool LoadPatternBitmaps(const std::string& FileName, TBitmap& Colour, TBitmap& Mask);
bool LoadCurrentPattern(const std::string& FileName);
// A temporary pattern from the file, tiled once; nothing when it does not load.
void FillWithPatternFile(const std::string& FileName, TBitmap& Graphic, TRect Rect);
void FillLayerWithPatternFile(const std::string& FileName, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect);
