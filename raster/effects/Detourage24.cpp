#include "raster/effects/Detourage24.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "raster/effects/GreyMasks24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/RectUtils.h"

namespace {

using pixmix::Row;

// One run of the engine: the clipped rectangle, the visited map (a bit per
// pixel of the rectangle, lowest bit first), the seed colour and the limits.
struct TDetourState {
  const TBitmap& Source;
  const TBitmap& Initial;
  TBitmap& Output;
  TRect R;
  int Tolerance = 0;
  bool NeighbourTest = false;
  size_t MapRowBytes = 0;
  std::vector<uint8_t> Visited;
  int SeedB = 0, SeedG = 0, SeedR = 0;
  bool OutsideMatches = false;  // the inverse of the seed colour, which the outside reads as, matches
  bool SeedLimit = false, RunLimit = false;
  // The runs being explored, innermost last: the recursion of the fill step
  // kept on the heap, so the depth limit, not the thread's stack, bounds it.
  struct TFrame {
    int X1, X2, Y, X;
    bool UpDone;
  };
  std::vector<TFrame> Stack;

  TDetourState(const TBitmap& S, const TBitmap& I, TBitmap& O) : Source(S), Initial(I), Output(O) {}

  bool IsVisited(int x, int y) const {
    const int i = x - R.Left;
    return (Visited[size_t(y - R.Top) * MapRowBytes + size_t(i >> 3)] >> (i & 7)) & 1;
  }
  void MarkRun(int x1, int x2, int y) {
    uint8_t* m = Visited.data() + size_t(y - R.Top) * MapRowBytes;
    for (int i = x1 - R.Left; i <= x2 - R.Left; ++i) m[i >> 3] = uint8_t(m[i >> 3] | (1 << (i & 7)));
    std::memset(Row(Output, y) + 3 * size_t(x1), 255, 3 * size_t(x2 - x1 + 1));
  }
  bool Inside(int x, int y) const { return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom; }
  bool Matches(const uint8_t* p) const {
    return std::abs(p[0] - SeedB) <= Tolerance && std::abs(p[1] - SeedG) <= Tolerance &&
           std::abs(p[2] - SeedR) <= Tolerance;
  }
  bool NeighbourMatches(int x, int y) const {
    return Inside(x, y) ? Matches(Row(Source, y) + 3 * size_t(x)) : OutsideMatches;
  }
  bool Fillable(int x, int y) const {
    if (!Inside(x, y) || IsVisited(x, y) || Row(Initial, y)[3 * size_t(x)] == 255) return false;
    if (Matches(Row(Source, y) + 3 * size_t(x))) return true;
    return NeighbourTest && (NeighbourMatches(x - 1, y) || NeighbourMatches(x + 1, y) ||
                             NeighbourMatches(x, y - 1) || NeighbourMatches(x, y + 1));
  }
  // One call of the fill step at the depth the stack gives it: a fillable
  // pixel's run is filled; below the limit it waits on the stack for its
  // neighbours above and below to be explored.
  void Enter(int x, int y) {
    if (!Fillable(x, y)) return;
    int x1 = x, x2 = x;
    while (Fillable(x1 - 1, y)) --x1;
    while (Fillable(x2 + 1, y)) ++x2;
    MarkRun(x1, x2, y);
    if (int(Stack.size()) + 1 >= DetourageDepthLimit) {
      SeedLimit = true;
      return;
    }
    Stack.push_back({x1, x2, y, x1, false});
  }
};

// The recursive fill step at (X, Y): its run, then for each of its pixels the
// step above and the step below, nested until the depth limit; a run cut off
// there is filled, its neighbours left to later seeds.
void DetourageFillRun(TDetourState& S, int X, int Y) {
  S.Enter(X, Y);
  while (!S.Stack.empty()) {
    const size_t top = S.Stack.size() - 1;
    TDetourState::TFrame& F = S.Stack[top];
    if (F.X > F.X2) {
      S.Stack.pop_back();
      continue;
    }
    const int x = F.X, y = F.Y;
    if (!F.UpDone) {
      F.UpDone = true;
      S.Enter(x, y - 1);
    } else {
      F.UpDone = false;
      ++F.X;
      S.Enter(x, y + 1);
    }
  }
}

void SeedFill(TDetourState& S, int x, int y) {
  S.OutsideMatches = std::abs(255 - 2 * S.SeedB) <= S.Tolerance && std::abs(255 - 2 * S.SeedG) <= S.Tolerance &&
                     std::abs(255 - 2 * S.SeedR) <= S.Tolerance;
  S.SeedLimit = false;
  S.Stack.clear();
  DetourageFillRun(S, x, y);
  if (S.SeedLimit) S.RunLimit = true;
}

void TakeSeedColour(TDetourState& S, int x, int y) {
  const uint8_t* p = Row(S.Source, y) + 3 * size_t(x);
  S.SeedB = p[0];
  S.SeedG = p[1];
  S.SeedR = p[2];
}

bool Excluded(const TDetourState& S, int x, int y) { return Row(S.Initial, y)[3 * size_t(x)] == 255; }

// Seeds along one line of the rectangle, from one end towards the middle:
// the first pixel not excluded gives the colour, the first one not yet
// visited from there on (still before the middle) the seed. At(i) is the
// pixel i steps from the start.
template <class At>
void SeedLine(TDetourState& S, int Steps, At at) {
  int i = 0;
  while (i < Steps && Excluded(S, at(i).X, at(i).Y)) ++i;
  if (i == Steps) return;
  TakeSeedColour(S, at(i).X, at(i).Y);
  while (i < Steps && S.IsVisited(at(i).X, at(i).Y)) ++i;
  if (i < Steps) SeedFill(S, at(i).X, at(i).Y);
}

bool Usable(const TBitmap& B, const TBitmap& Like) {
  return B.PixelFormat() == pf24bit && B.Width() == Like.Width() && B.Height() == Like.Height();
}

}  // namespace

int DetourageFromBorders(const TBitmap& Source, const TBitmap& InitialMask, const TDetourageParams& Params,
                         TRect Rect, TBitmap& Output) {
  ClipRectToGraphic(Rect, Source);
  if (Rect.IsEmpty()) return 2;
  if (!Usable(Source, Source) || !Usable(InitialMask, Source) || !Usable(Output, Source)) return -1;
  TDetourState S(Source, InitialMask, Output);
  S.R = Rect;
  S.Tolerance = std::abs(Params.Tolerance);
  S.NeighbourTest = Params.NeighbourTest;
  S.MapRowBytes = (size_t(Rect.Width()) + 7) / 8;
  try {
    S.Visited.assign(S.MapRowBytes * size_t(Rect.Height()), 0);
    S.Stack.reserve(DetourageDepthLimit);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (&Output != &InitialMask)
    for (int y = 0; y < Source.Height(); ++y) std::memcpy(Row(Output, y), Row(InitialMask, y), 3 * size_t(Source.Width()));

  const int L = Rect.Left, R = Rect.Right, T = Rect.Top, B = Rect.Bottom;
  if (Params.ScanRows) {
    const int mid = (L + R) / 2;
    for (int y = T; y < B; ++y) SeedLine(S, mid - L + 1, [&](int i) { return TPoint(L + i, y); });
    for (int y = T; y < B; ++y) SeedLine(S, R - 1 - mid + 1, [&](int i) { return TPoint(R - 1 - i, y); });
  }
  if (Params.ScanColumns) {
    const int mid = (T + B) / 2;
    for (int x = L; x < R; ++x) SeedLine(S, mid - T + 1, [&](int i) { return TPoint(x, T + i); });
    for (int x = L; x < R; ++x) SeedLine(S, B - 1 - mid + 1, [&](int i) { return TPoint(x, B - 1 - i); });
  }
  return S.RunLimit ? 1 : 2;
}

void MaskEdgeEffect24(TBitmap& Mask, int Effect) {
  const TRect All(0, 0, Mask.Width(), Mask.Height());
  switch (Effect) {
    case meSmooth:
      GrowShrinkMask(Mask, -1, All);
      AntialiasMask(Mask, All, 33);
      break;
    case meBlur:
      GrowShrinkMask(Mask, -1, All);
      GaussianBlurMask(Mask, 1, All);
      break;
    case meProgressive:
      GrowShrinkMask(Mask, -6, All);
      GaussianBlurMask(Mask, 3, All);
      break;
    case meDiffuse:
      GrowShrinkMask(Mask, -4, All);
      Diffuse24(Mask, 4, 0, All);
      break;
    default: break;
  }
}

void ColourKeyMask24(TBitmap& Picture, TColor Key, int Tolerance, int Effect) {
  if (Picture.PixelFormat() != pf24bit) Picture.SetPixelFormat(pf24bit);
  MaskFromColor(Picture, Picture, Key, Tolerance, true, TRect(0, 0, Picture.Width(), Picture.Height()));
  MaskEdgeEffect24(Picture, Effect);
}
