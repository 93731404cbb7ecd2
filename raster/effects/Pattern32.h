#pragma once
// The fill pattern: a small picture with an optional transparency mask that
// fills, brushes, strokes and filters tile over an area, anchored at (0, 0) of
// the destination. One program-wide pattern, CurrentPattern, lives from
// start-up to exit. Loading from files is the document's (PatternFiles.h).
#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

// What the pattern store asks of the program: the tool palette's two
// pattern check boxes.
class TPatternHost {
 public:
  virtual ~TPatternHost() = default;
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
  // At 100 % through the pattern's own mask, Rect clipped to Graphic.
  void Tile(TBitmap& Graphic, TRect Rect) const;
  // Without a layer mask this is Tile; with one, the tiled coverage also
  // makes the area visible in LayerMask.
  void TileOntoLayer(TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect) const;
};

extern TPattern32 CurrentPattern;
