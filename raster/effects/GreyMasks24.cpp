#include "raster/effects/GreyMasks24.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Numerics.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

namespace {

using pixmix::Is24;
using pixmix::Row;

inline void SetGrey(uint8_t* p, uint8_t v) { p[0] = p[1] = p[2] = v; }

bool ClipTo(TRect& R, const TBitmap& B) {
  ClipRectToGraphic(R, B);
  return !R.IsEmpty();
}

// First bytes of rows y - 1, y and y + 1 of a rectangle as they were before any
// write, passed through a byte table when one is given, with one column on each
// side; those columns and rows beyond the rectangle hold Outside. Index i + 1 is column
// Left + i. Rows are read one ahead, so the caller may write row y - 1 (or
// anything above) before moving on. The window starts at row Y; with Original
// it reads the rows through it (a band of an in-place filter).
class TGreyWindow {
 public:
  TGreyWindow(const TBitmap& Mask, const TRect& R, uint8_t Outside, const uint8_t* Table, int Y,
              const TOriginalRows* Original = nullptr)
      : FMask(Mask), FR(R), FW(R.Width()), FOutside(Outside), FTable(Table), FOriginal(Original),
        FStore(3 * size_t(FW + 2)) {
    FUp = FStore.data();
    FMid = FUp + FW + 2;
    FDown = FMid + FW + 2;
    Load(FUp, Y - 1);
    Load(FMid, Y);
    Load(FDown, Y + 1);
    FY = Y;
  }
  // On to the next row.
  void Advance() {
    std::swap(FUp, FMid);
    std::swap(FMid, FDown);
    ++FY;
    Load(FDown, FY + 1);
  }
  const uint8_t* Up() const { return FUp; }
  const uint8_t* Mid() const { return FMid; }
  const uint8_t* Down() const { return FDown; }

 private:
  void Load(uint8_t* d, int y) {
    d[0] = d[FW + 1] = FOutside;
    if (y < FR.Top || y >= FR.Bottom) {
      std::fill(d + 1, d + FW + 1, FOutside);
      return;
    }
    const uint8_t* s = (FOriginal ? FOriginal->Row(y) : Row(FMask, y)) + 3 * FR.Left;
    if (FTable)
      for (int i = 0; i < FW; ++i) d[i + 1] = FTable[s[3 * i]];
    else
      for (int i = 0; i < FW; ++i) d[i + 1] = s[3 * i];
  }

  const TBitmap& FMask;
  TRect FR;
  int FW;
  uint8_t FOutside;
  const uint8_t* FTable;
  const TOriginalRows* FOriginal;
  std::vector<uint8_t> FStore;
  uint8_t *FUp, *FMid, *FDown;
  int FY;
};

constexpr int kNever = INT_MIN / 2;

// Fill(from, to) for each run of columns with last[i] >= Limit.
template <class Fill>
void ForCoveredRuns(const int* Last, int W, int Limit, Fill fill) {
  int i = 0;
  while (true) {
    while (i < W && Last[i] < Limit) ++i;
    if (i == W) return;
    const int from = i;
    while (i < W && Last[i] >= Limit) ++i;
    fill(from, i);
  }
}

// The first set byte of Flags from I on, or W; skips clear words at once.
static_assert(std::endian::native == std::endian::little, "the first byte in memory is the lowest");
int NextFlag(const uint8_t* Flags, int I, int W) {
  for (; I < W && (I & 7) != 0; ++I)
    if (Flags[I]) return I;
  for (; I + 8 <= W; I += 8) {
    uint64_t word;
    std::memcpy(&word, Flags + I, 8);
    if (word) return I + std::countr_zero(word) / 8;
  }
  for (; I < W; ++I)
    if (Flags[I]) return I;
  return W;
}

// Marks every pixel of rows Y0 .. Y1 - 1 of the rectangle that lies in the box
// [e - Before, e + After] x [f - Before, f + After] of some flagged pixel (e, f).
// Flags(f) gives the flags of row f (one byte per column, nonzero when flagged),
// asked for rows in order from Y0 - After (at least the rectangle's top);
// Emit(y, last, limit) then receives row y once every flag that could reach it is known:
// column i is covered when last[i] >= limit. Row y is emitted after the flags of
// row y + Before, so with Before >= 1 a flag maker that reads one row ahead never
// sees an emitted row. The cost does not depend on the box size.
template <class Flags, class Emit>
void SpreadFlags(const TRect& R, int Y0, int Y1, int Before, int After, Flags flagsOf, Emit emit) {
  const int W = R.Width(), H = R.Height();
  // Reach beyond the rectangle changes nothing.
  const int bx = std::min(Before, W), ax = std::min(After, W);
  const int by = std::min(Before, H), ay = std::min(After, H);
  std::vector<int> last(size_t(W), kNever);
  for (int f = std::max(R.Top, Y0 - ay); f < Y1 + by; ++f) {
    if (f < R.Bottom) {
      const uint8_t* flags = flagsOf(f);
      // A flag at e covers columns e - bx .. e + ax; each covered column is
      // written once, so a row costs its flags and its covered columns.
      int done = 0;
      for (int e = NextFlag(flags, 0, W); e < W; e = NextFlag(flags, e + 1, W)) {
        const int to = std::min(e + ax + 1, W);
        for (int x = std::max(e - bx, done); x < to; ++x) last[size_t(x)] = f;
        done = std::max(done, to);
      }
    }
    const int y = f - by;
    if (y >= Y0) emit(y, last.data(), y - ay);
  }
}

// SpreadFlags over the whole rectangle, the flags of row f made by
// MakeFlags(window, f, flags) from a window on Mask (Outside, Table) as it was.
// On one thread, or when Emit writes Mask itself, one pass down the rows
// makes each row's flags as it comes; else the flags of every row first, then
// bands of rows, each spreading the flags that reach it, both on every core.
template <class MakeFlags, class Emit>
void SpreadMaskFlags(const TBitmap& Mask, const TRect& R, uint8_t Outside, const uint8_t* Table, int Before,
                     int After, bool WritesMask, MakeFlags makeFlags, Emit emit) {
  const int W = R.Width(), H = R.Height();
  const int threads = PixelThreadCount();
  if (threads == 1 || WritesMask) {
    TGreyWindow win(Mask, R, Outside, Table, R.Top);
    std::vector<uint8_t> row(static_cast<size_t>(W));
    auto flagsOf = [&](int f) {
      if (f > R.Top) win.Advance();
      makeFlags(win, f, row.data());
      return static_cast<const uint8_t*>(row.data());
    };
    SpreadFlags(R, R.Top, R.Bottom, Before, After, flagsOf, emit);
    return;
  }
  std::vector<uint8_t> flags(size_t(W) * size_t(H));
  ParallelRows(R.Top, R.Bottom, 0, [&](int y0, int y1) {
    TGreyWindow win(Mask, R, Outside, Table, y0);
    for (int f = y0; f < y1; ++f) {
      if (f > y0) win.Advance();
      makeFlags(win, f, flags.data() + size_t(f - R.Top) * W);
    }
  });
  // A band also reads the flags of the reach on either side: bands of a few
  // per core keep that small against their own rows.
  const int grain = std::max((H + 2 * threads - 1) / (2 * threads), 1);
  ParallelRows(R.Top, R.Bottom, grain, [&](int y0, int y1) {
    auto flagsOf = [&](int f) { return static_cast<const uint8_t*>(flags.data() + size_t(f - R.Top) * W); };
    SpreadFlags(R, y0, y1, Before, After, flagsOf, emit);
  });
}

template <int Rule>  // 0 MaskFromColor, 1 ColorSelectionMask, 2 ExcludeColorFromMask
void ColourMask(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, bool Flag, TRect Rect) {
  if (Tolerance < 0 || !Is24(Source)) return;
  if (!Is24(Mask)) Mask.SetPixelFormat(pf24bit);
  if (Mask.Width() != Source.Width() || Mask.Height() != Source.Height())
    Mask.SetSize(Source.Width(), Source.Height());
  if (!ClipTo(Rect, Source)) return;
  const TColor C = ColorToRGB(Colour);
  const int cb = GetBValue(C), cg = GetGValue(C), cr = GetRValue(C);
  // Each mask pixel from its source pixel alone: rows run on every core.
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Row(Source, y) + 3 * Rect.Left;
      uint8_t* m = Row(Mask, y) + 3 * Rect.Left;
      for (int x = Rect.Left; x < Rect.Right; ++x, s += 3, m += 3) {
        const bool match =
            std::abs(s[0] - cb) <= Tolerance && std::abs(s[1] - cg) <= Tolerance && std::abs(s[2] - cr) <= Tolerance;
        if constexpr (Rule == 0) {
          if (!match) SetGrey(m, 0);
          else if (Flag) SetGrey(m, 255);
        } else if constexpr (Rule == 1) {
          if (match) SetGrey(m, 0);
          else if (Flag) SetGrey(m, 255);
        } else {
          if (match) SetGrey(m, 255);
        }
      }
    }
  });
}

// Flags of a row from the window, eight pixels per step: Test(up, left, centre,
// right, down) works on the bytes of 64-bit words and answers a nonzero byte for
// a flagged pixel; the last pixels go one at a time through the same test.
template <class Test>
void FlagRow(const TGreyWindow& Win, int W, uint8_t* Flags, Test test) {
  const uint8_t *u = Win.Up() + 1, *c = Win.Mid() + 1, *d = Win.Down() + 1;
  auto load = [](const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  int i = 0;
  for (; i + 8 <= W; i += 8) {
    const uint64_t f = test(load(u + i), load(c + i - 1), load(c + i), load(c + i + 1), load(d + i));
    std::memcpy(Flags + i, &f, 8);
  }
  for (; i < W; ++i) Flags[i] = uint8_t(test(u[i], c[i - 1], c[i], c[i + 1], d[i]) & 0xFF);
}

constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL, kHigh = 0x8080808080808080ULL;
// 0x80 in each byte of X that is 255, 0 elsewhere.
constexpr uint64_t Bytes255(uint64_t X) {
  const uint64_t t = ~X;
  return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// The four-neighbour variants write each row at once: rows above come from the
// window's copies, the row below is not written yet. Beyond the rectangle the
// window holds 255: it counts as outside when shrinking and, never being below
// 255, does not count when growing.
void GrowShrinkByOne(TBitmap& Mask, bool Grow, const TRect& R) {
  const int W = R.Width();
  // Bands on every core, each reading the rows around it as they were.
  TInPlaceBands bands(Mask, R.Top, R.Bottom, 1, size_t(3) * R.Right);
  bands.Run([&](TOriginalRows& original, int Y0, int Y1) {
    TGreyWindow win(Mask, R, 255, nullptr, Y0, &original);
    for (int y = Y0; y < Y1; ++y) {
      if (y > Y0) win.Advance();
      const uint8_t *u = win.Up() + 1, *c = win.Mid() + 1, *d = win.Down() + 1;
      original.Keep(y);
      uint8_t* p = Row(Mask, y) + 3 * R.Left;
      if (Grow) {
        for (int i = 0; i < W; ++i)
          if (c[i] == 255 && (c[i - 1] < 255 || c[i + 1] < 255 || u[i] < 255 || d[i] < 255)) SetGrey(p + 3 * i, 0);
      } else {
        for (int i = 0; i < W; ++i)
          if (c[i] < 255 && (c[i - 1] == 255 || c[i + 1] == 255 || u[i] == 255 || d[i] == 255)) SetGrey(p + 3 * i, 255);
      }
    }
  });
}

void GrowShrinkByRadius(TBitmap& Mask, bool Grow, int Radius, const TRect& R) {
  const int W = R.Width();
  // Growing: region pixels next to an outside pixel are centres, and 255 is the
  // only value that counts, so the window's 0 beyond the rectangle never does.
  // Shrinking: outside pixels next to a region pixel, and the rectangle's border.
  auto makeFlags = [&](const TGreyWindow& win, int f, uint8_t* row) {
    if (Grow) {
      FlagRow(win, W, row, [](uint64_t u, uint64_t l, uint64_t c, uint64_t r, uint64_t d) {
        return ~Bytes255(c) & kHigh & (Bytes255(l) | Bytes255(r) | Bytes255(u) | Bytes255(d));
      });
    } else if (f == R.Top || f == R.Bottom - 1) {
      std::fill(row, row + W, uint8_t(1));
    } else {
      FlagRow(win, W, row, [](uint64_t u, uint64_t l, uint64_t c, uint64_t r, uint64_t d) {
        return Bytes255(c) & ~(Bytes255(l) & Bytes255(r) & Bytes255(u) & Bytes255(d));
      });
      row[0] = row[W - 1] = 1;
    }
  };
  const uint8_t value = Grow ? 0 : 255;
  auto emit = [&](int y, const int* last, int limit) {
    uint8_t* p = Row(Mask, y) + 3 * R.Left;
    ForCoveredRuns(last, W, limit, [&](int from, int to) { std::memset(p + 3 * from, value, 3 * size_t(to - from)); });
  };
  // With a radius of at least 2, a row is written after the flags of the row
  // below it are made: the one pass reads the mask as it was.
  SpreadMaskFlags(Mask, R, Grow ? 0 : 255, nullptr, Radius, Radius, false, makeFlags, emit);
}

}  // namespace

void MaskFromColor(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, bool Flag, TRect Rect) {
  ColourMask<0>(Source, Mask, Colour, Tolerance, Flag, Rect);
}

void ColorSelectionMask(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, bool Flag, TRect Rect) {
  ColourMask<1>(Source, Mask, Colour, Tolerance, Flag, Rect);
}

void ExcludeColorFromMask(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, TRect Rect) {
  ColourMask<2>(Source, Mask, Colour, Tolerance, false, Rect);
}

void SmoothMask24(TBitmap& Mask, TRect Rect) {
  if (!Is24(Mask) || !ClipTo(Rect, Mask)) return;
  const int W = Rect.Width();
  constexpr uint16_t kOutside = 377;  // the weight of 255 and of everything beyond the rectangle
  // Bands of rows on every core; each reads the rows around it as they were
  // (a band reads its own rows before it writes them).
  TInPlaceBands bands(Mask, Rect.Top, Rect.Bottom, 1, size_t(3) * Rect.Right);
  bands.Run([&](TOriginalRows& original, int Y0, int Y1) {
    // Weights of rows y - 1, y and y + 1 as they were, columns Left - 1 .. Right.
    std::vector<uint16_t> store(3 * (size_t(W) + 2)), cols(size_t(W) + 2);
    std::vector<uint8_t> result(static_cast<size_t>(W));
    uint16_t *up = store.data(), *mid = up + W + 2, *down = mid + W + 2;
    auto weigh = [&](uint16_t* w, int y) {
      w[0] = w[W + 1] = kOutside;
      if (y < Rect.Top || y >= Rect.Bottom) {
        std::fill(w + 1, w + W + 1, kOutside);
        return;
      }
      const uint8_t* s = original.Row(y) + 3 * Rect.Left;
      for (int i = 0; i < W; ++i) w[i + 1] = s[3 * i] == 255 ? kOutside : s[3 * i];
    };
    weigh(up, Y0 - 1);
    weigh(mid, Y0);
    for (int y = Y0; y < Y1; ++y) {
      weigh(down, y + 1);
      for (int i = 0; i < W + 2; ++i) cols[size_t(i)] = uint16_t(up[i] + mid[i] + down[i]);
      for (int i = 0; i < W; ++i)
        result[size_t(i)] = uint8_t(std::min(int(cols[size_t(i)] + cols[size_t(i) + 1] + cols[size_t(i) + 2]) / 9, 255));
      uint8_t* p = Row(Mask, y) + 3 * Rect.Left;
      for (int i = 0; i < W; ++i)
        if (mid[i + 1] != kOutside) SetGrey(p + 3 * i, result[size_t(i)]);
      std::swap(up, mid);
      std::swap(mid, down);
    }
  });
}

void GrowShrinkMask(TBitmap& Mask, int Amount, TRect Rect) {
  if (Amount == 0 || !Is24(Mask) || !ClipTo(Rect, Mask)) return;
  const bool Grow = Amount > 0;
  // Beyond the rectangle's size a larger radius changes nothing more.
  const int64_t r = std::min<int64_t>(std::llabs(int64_t(Amount)), std::max(Rect.Width(), Rect.Height()) + 1);
  if (Amount == 1 || Amount == -1) GrowShrinkByOne(Mask, Grow, Rect);
  else GrowShrinkByRadius(Mask, Grow, int(r), Rect);
}

void StrokeMaskEdge24(const TBitmap& Mask, TBitmap& Target, TColor Colour, int Width, int Threshold, TRect Rect) {
  if (Width <= 0 || !Is24(Mask) || !Is24(Target) || !ClipTo(Rect, Mask) || !ClipTo(Rect, Target)) return;
  const int W = Rect.Width();
  // Inside is 1; beyond the rectangle is outside.
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = uint8_t(v <= Threshold);
  auto makeFlags = [&](const TGreyWindow& win, int, uint8_t* flags) {
    // Table values are 0 and 1.
    FlagRow(win, W, flags, [](uint64_t u, uint64_t l, uint64_t c, uint64_t r, uint64_t d) {
      return c & ~(l & r & u & d);
    });
  };
  const TColor C = ColorToRGB(Colour);
  const uint8_t b = uint8_t(GetBValue(C)), g = uint8_t(GetGValue(C)), r = uint8_t(GetRValue(C));
  auto emit = [&](int y, const int* last, int limit) {
    uint8_t* row = Row(Target, y) + 3 * Rect.Left;
    ForCoveredRuns(last, W, limit, [&](int from, int to) {
      for (uint8_t *p = row + 3 * from, *end = row + 3 * to; p < end; p += 3) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
      }
    });
  };
  // The square of an edge pixel (x, y) starts at (x - h, y - h).
  const int h = (Width - 1) / 2;
  SpreadMaskFlags(Mask, Rect, 0, table, h, Width - 1 - h, &Mask == &Target, makeFlags, emit);
}

void MaxMask24(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect Rect) {
  if (!Is24(Source) || !Is24(Dest) || !ClipTo(Rect, Dest)) return;
  const int64_t l = std::max<int64_t>(Rect.Left, X), t = std::max<int64_t>(Rect.Top, Y);
  const int64_t r = std::min<int64_t>(Rect.Right, int64_t(X) + Source.Width());
  const int64_t b = std::min<int64_t>(Rect.Bottom, int64_t(Y) + Source.Height());
  if (l >= r || t >= b) return;
  auto rows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Row(Source, int(y - int64_t(Y))) + 3 * (l - X);
      uint8_t* d = Row(Dest, y) + 3 * l;
      for (int64_t x = l; x < r; ++x, s += 3, d += 3)
        if (d[0] < s[0]) pixmix::Copy(d, s);
    }
  };
  // A mask maxed with itself shifted reads rows that other rows change: in order.
  if (&Source == &Dest) rows(int(t), int(b));
  else ParallelRows(int(t), int(b), 0, rows);
}

void MaxMaskTiled24(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect Rect) {
  if (!Is24(Source) || !Is24(Dest) || Source.Empty() || !ClipTo(Rect, Dest)) return;
  const int SW = Source.Width(), SH = Source.Height();
  auto wrap = [](int64_t v, int n) { return int(((v % n) + n) % n); };
  const int sx0 = wrap(int64_t(Rect.Left) - X, SW);
  auto rows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Row(Source, wrap(int64_t(y) - Y, SH));
      uint8_t* d = Row(Dest, y) + 3 * Rect.Left;
      int sx = sx0;
      for (int x = Rect.Left; x < Rect.Right; ++x, d += 3) {
        if (d[0] < s[3 * sx]) pixmix::Copy(d, s + 3 * sx);
        if (++sx == SW) sx = 0;
      }
    }
  };
  if (&Source == &Dest) rows(Rect.Top, Rect.Bottom);
  else ParallelRows(Rect.Top, Rect.Bottom, 0, rows);
}

void AntialiasMask(TBitmap& Mask, TRect Rect, int MaxRun) {
  if (!Is24(Mask) || !ClipTo(Rect, Mask)) return;
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  const size_t W = size_t(R - L);
  TProgressRun run((B - T) + (R - L));
  if (!run.Go()) return;
  const int n = MaxRun < 0 ? 99999 : MaxRun;
  std::vector<uint8_t*> rows(size_t(B - T));
  for (int y = T; y < B; ++y) rows[size_t(y - T)] = Row(Mask, y);
  // Lowering keeps a pixel above 0, and every test asks only whether a pixel
  // is 0: those answers, taken once, hold through both passes. A row's runs
  // then lower that row alone and a column's that column alone, whatever the
  // others did: rows, then columns, run on every core.
  std::vector<uint8_t> zeroStore(W * size_t(B - T));
  ParallelRows(T, B, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* p = rows[size_t(y - T)] + 3 * L;
      uint8_t* z = zeroStore.data() + W * size_t(y - T);
      for (size_t i = 0; i < W; ++i) z[i] = p[3 * i] == 0;
    }
  });
  // Captures by value keep the bands' loops in registers.
  uint8_t* const* const rp = rows.data();
  const uint8_t* const zp = zeroStore.data();
  auto px = [rp, T](int x, int y) { return rp[y - T] + 3 * x; };
  auto zero = [zp, W, L, T](int x, int y) { return zp[W * size_t(y - T) + size_t(x - L)] != 0; };
  // A run of j outside pixels next to an inside pixel: the k-th from it.
  auto lower = [](uint8_t* p, int k, int j) {
    const int v = int(Round(double(k) * 255 / (j + 1) + 0.5));
    if (v < p[0]) SetGrey(p, uint8_t(v));
  };

  // Runs along row y from column x + Dir, beside row Ny.
  auto rowRun = [=](int x, int y, int Ny, int Dir) {
    int j = 0;
    for (int c = x + Dir; c >= L && c <= R - 1 && j < n && !zero(c, y) && zero(c, Ny); c += Dir) ++j;
    if (j > 0 && j < n)
      for (int k = 1; k <= j; ++k) lower(px(x + Dir * k, y), k, j);
  };
  if (!ParallelRows(T, B, 0, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
          for (int x = L + 1; x <= R - 2; ++x) {
            if (!zero(x, y)) continue;
            for (int Dir : {-1, 1}) {
              if (zero(x + Dir, y)) continue;
              if (y > T) rowRun(x, y, y - 1, Dir);
              if (y < B - 1) rowRun(x, y, y + 1, Dir);
            }
          }
      }, &run))
    return;

  auto colRun = [=](int x, int y, int Nx, int Dir) {
    int j = 0;
    for (int r = y + Dir; r >= T && r <= B - 1 && j < n && !zero(x, r) && zero(Nx, r); r += Dir) ++j;
    if (j > 0 && j < n)
      for (int k = 1; k <= j; ++k) lower(px(x, y + Dir * k), k, j);
  };
  ParallelRows(L, R, 0, [&](int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      for (int y = T + 1; y <= B - 2; ++y) {
        if (!zero(x, y)) continue;
        for (int Dir : {-1, 1}) {
          if (zero(x, y + Dir)) continue;
          if (x > L) colRun(x, y, x - 1, Dir);
          if (x < R - 1) colRun(x, y, x + 1, Dir);
        }
      }
  }, &run, B - T);
}

namespace {

// The plasma height map, indexed [u][v]: 1..192 once set, 0 while not.
class TCloudMap {
 public:
  TCloudMap() : FMap(256 * 256, 0) {}
  uint8_t& At(int u, int v) { return FMap[size_t(u) * 256 + size_t(v)]; }
  const uint8_t* Column(int u) const { return FMap.data() + size_t(u) * 256; }

  void Subdivide(int x1, int y1, int x2, int y2) {
    if (x2 - x1 < 2 && y2 - y1 < 2) return;
    const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    Midpoint(mx, y1, x1, y1, x2, y1);
    Midpoint(x2, my, x2, y1, x2, y2);
    Midpoint(mx, y2, x1, y2, x2, y2);
    Midpoint(x1, my, x1, y1, x1, y2);
    if (At(mx, my) == 0) At(mx, my) = uint8_t((At(x1, y1) + At(x2, y1) + At(x2, y2) + At(x1, y2)) / 4);
    Subdivide(x1, y1, mx, my);
    Subdivide(mx, y1, x2, my);
    Subdivide(mx, my, x2, y2);
    Subdivide(x1, my, mx, y2);
  }

 private:
  void Midpoint(int mx, int my, int ax, int ay, int bx, int by) {
    uint8_t& m = At(mx, my);
    if (m != 0) return;
    const int a = At(ax, ay), b = At(bx, by);
    const double u = Random();
    const int v = (a + b) / 2 + 4 * int(Trunc((u - 0.5) * (std::abs(ax - bx) + std::abs(ay - by))));
    m = uint8_t(std::clamp(v, 1, 192));
  }

  std::vector<uint8_t> FMap;
};

// Bounces between 0 and 255.
struct TMirrorIndex {
  int Value = 0, Step = 1;
  void Advance() {
    Value += Step;
    if (Value == 255) Step = -1;
    else if (Value == 0) Step = 1;
  }
};

}  // namespace

void FillClouds(TBitmap& Picture, TColor Colour1, TColor Colour2, TRect Rect) {
  if (!Is24(Picture) || !ClipTo(Rect, Picture)) return;
  Randomize();
  TCloudMap map;
  map.At(0, 255) = uint8_t(Random(192));
  map.At(255, 255) = uint8_t(Random(192));
  map.At(255, 0) = uint8_t(Random(192));
  map.At(0, 0) = uint8_t(Random(192));
  map.Subdivide(0, 0, 255, 255);

  TPixel24 shades[256];
  const int b1 = GetBValue(Colour1), g1 = GetGValue(Colour1), r1 = GetRValue(Colour1);
  const int b2 = GetBValue(Colour2), g2 = GetGValue(Colour2), r2 = GetRValue(Colour2);
  for (int m = 0; m < 256; ++m)
    shades[m] = {uint8_t(b2 + m * (b1 - b2) / 192), uint8_t(g2 + m * (g1 - g2) / 192),
                 uint8_t(r2 + m * (r1 - r2) / 192)};

  const int W = Rect.Width();
  std::vector<int> us(static_cast<size_t>(W));
  TMirrorIndex u;
  for (int x = Rect.Left; x < Rect.Right; ++x) {
    if (x % 2 == 0) u.Advance();
    us[size_t(x - Rect.Left)] = u.Value * 256;
  }
  std::vector<int> vs(size_t(Rect.Height()));
  TMirrorIndex v;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    if (y % 2 == 0) v.Advance();
    vs[size_t(y - Rect.Top)] = v.Value;
  }
  // The map drawn, each pixel from it alone: rows on every core.
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* column = map.Column(0) + vs[size_t(y - Rect.Top)];
      uint8_t* p = Row(Picture, y) + 3 * Rect.Left;
      for (int i = 0; i < W; ++i, p += 3) WritePixel24(p, 0, shades[column[us[size_t(i)]]]);
    }
  });
}
