#pragma once
// The core of half-tone stretching, shared by the canvas and the zoomed view:
// each destination pixel the weighted mean of the source pixels it covers,
// filtered across and then down.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Per destination column (or row): the source pixels Src[First .. First + Count)
// with weights W in 1/65536, summing to 65536.
struct TAreaWeights {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<int> Src;
  std::vector<uint32_t> W;
};

// Fills Area of Dest: its columns take Across from Area.Left on, its rows Down
// from Area.Top on. 24 and 32-bit pictures; Opaque sets the fourth byte of a
// 32-bit destination to 255, else it is left.
void AreaStretch(TBitmap& Dest, const TRect& Area, const TBitmap& Source, const TAreaWeights& Across,
                 const TAreaWeights& Down, bool Opaque);
