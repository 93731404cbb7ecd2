#pragma once
// Inside the canvas: a drawing call first gathers the horizontal runs it
// covers, then paints them once, so exclusive-or and inversion touch each
// pixel exactly once and clipping happens in one place.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/CanvasTools.h"

struct TSpan {
  int Y, X0, X1;  // X1 exclusive
};

class TSpans {
 public:
  explicit TSpans(const TRect& clip) : FClip(clip) {}
  const TRect& Clip() const { return FClip; }
  // Clipped on entry; empty runs are dropped.
  void Add(int y, int x0, int x1);
  void AddRect(const TRect& r);
  // Sorted by row then column, overlapping and touching runs merged.
  void Normalise();
  // Both normalised; the result stays normalised.
  void Subtract(const TSpans& other);
  const std::vector<TSpan>& Items() const { return FItems; }
  bool Empty() const { return FItems.empty(); }

 private:
  TRect FClip;
  std::vector<TSpan> FItems;
};

// What a span is painted with: a colour, the hatch of a brush or its pattern.
class TSpanFill {
 public:
  static TSpanFill FromColor(TColor color);
  static TSpanFill FromBrush(const TBrush& brush, TPoint origin);
  bool Visible() const { return FKind != kNone; }
  // Paints the spans (already clipped to the picture) in the given mode.
  void Paint(TBitmap& bitmap, const TSpans& spans, TPenMode mode) const;

 private:
  enum TKind { kNone, kSolid, kHatch, kPattern };
  TKind FKind = kNone;
  TColor FColor = clBlack;
  uint8_t FHatch[8] = {};
  TPoint FOrigin;
  const TBitmap* FPattern = nullptr;  // 24-bit; FOwnPattern when converted
  std::shared_ptr<TBitmap> FOwnPattern;
};
