/*
 * Maps 24-bit pixels to palette indices and spreads the error of each choice over pixels not yet
 * visited. Kernels are compile-time tables of weights, and the row loop is instantiated for each
 * pair of kernel and lookup class. Error sums stay multiplied by the kernel's divisor in a ring of
 * row buffers until a pixel consumes them. Callers either pass a whole row to DitherRow or feed
 * single pixels to PixelIndex, then call StartNextRow, which reverses the direction and moves the
 * ring on.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "raster/pixels/Dither.h"

namespace {
struct TTap {
  int Dx, Dy, W;  // Dx counted in the direction of travel, Dy in rows below
};

// Rows: error rows kept (the current one included); Margin: cells beyond each
// end of a row, where error that leaves the picture is dropped.
struct TNoKernel {
  static constexpr int D = 1, Rows = 0, Margin = 0;
  static constexpr std::array<TTap, 0> Taps{};
};
// In this and the following kernels the weights add up to D, so the whole error is handed on. Rows
// must be the largest Dy plus 1, and Margin at least the largest distance in Dx, or SpreadTap
// would write outside the buffers.
struct TFloydSteinbergKernel {
  static constexpr int D = 16, Rows = 2, Margin = 2;
  static constexpr std::array<TTap, 4> Taps{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
};
struct TStuckiKernel {
  static constexpr int D = 42, Rows = 3, Margin = 2;
  static constexpr std::array<TTap, 12> Taps{{{1, 0, 8}, {2, 0, 4},
                                              {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                              {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
};
struct TSierraKernel {
  static constexpr int D = 32, Rows = 3, Margin = 2;
  static constexpr std::array<TTap, 10> Taps{{{1, 0, 5}, {2, 0, 3},
                                              {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
                                              {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}};
};
struct TJaJuNiKernel {
  static constexpr int D = 48, Rows = 3, Margin = 2;
  static constexpr std::array<TTap, 12> Taps{{{1, 0, 7}, {2, 0, 5},
                                              {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                              {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
};
struct TBurkesKernel {
  static constexpr int D = 32, Rows = 2, Margin = 2;
  static constexpr std::array<TTap, 7> Taps{{{1, 0, 8}, {2, 0, 4},
                                             {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}};
};
// The only tap on the current row is two columns ahead, so the very next pixel gets nothing from
// this one. Four rows is also the most that the local pointer array in TRunner::Row can hold.
struct TSteveArcheKernel {
  static constexpr int D = 200, Rows = 4, Margin = 3;
  static constexpr std::array<TTap, 12> Taps{{{2, 0, 32},
                                              {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16},
                                              {-2, 2, 12}, {0, 2, 26}, {2, 2, 12},
                                              {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}};
};

// Turns a weighted sum back into channel units, adding half the divisor before a division that
// truncates toward zero. With D = 16, an error of 100 through weight 7 leaves 700, and (700 + 8) /
// 16 adds 44; a sum of -700 adds -43. The clamp keeps the channel within a byte for the lookup.
template <int D>
inline int Adjusted(int value, int32_t errorSum) {
  return std::clamp(value + (errorSum + D / 2) / D, 0, 255);
}

// The error carried along the current row, for the pixels one and two columns on.
struct TCarry {
  int32_t R1 = 0, G1 = 0, B1 = 0, R2 = 0, G2 = 0, B2 = 0;
};

// Tap I of the kernel, unrolled so that the carried error stays in registers.
template <class K, bool Carry, size_t I>
inline void SpreadTap(int32_t* const* rows, int x, int dir, int er, int eg, int eb, TCarry& carry) {
  constexpr TTap t = K::Taps[I];
  if constexpr (Carry && t.Dy == 0) {
    // TCarry has room for two columns only; a kernel reaching further along its own row would need
    // more fields there and in the shift in Step.
    static_assert(t.Dx == 1 || t.Dx == 2);
    int32_t& r = t.Dx == 1 ? carry.R1 : carry.R2;
    int32_t& g = t.Dx == 1 ? carry.G1 : carry.G2;
    int32_t& b = t.Dx == 1 ? carry.B1 : carry.B2;
    r += er * t.W;
    g += eg * t.W;
    b += eb * t.W;
  } else {
    // The margin keeps the cell index from going negative at the row's ends: travelling right at x
    // = 0, a tap with Dx = -2 and Margin 2 lands in cell 0. Multiplying by dir mirrors the kernel
    // on rows walked from right to left.
    int32_t* p = rows[t.Dy] + (x + t.Dx * dir + K::Margin) * 3;
    p[0] += er * t.W;
    p[1] += eg * t.W;
    p[2] += eb * t.W;
  }
}

// One pixel at column x: the lookup's index, with the error spread to the cells
// of the rows below. Cells hold (red, green, blue) sums of weight x error.
// With Carry, the error that stays on the current row travels in `carry`
// instead of the row's cells, which keeps the pixel-to-pixel chain out of memory.
template <class K, bool Carry, class L>
inline int Step(int32_t* const* rows, int x, int dir, L& lookup, int red, int green, int blue, int& R, int& G,
                int& B, TCarry& carry) {
  if constexpr (K::Rows == 0) {
    return lookup.IndexOfColor(red, green, blue, R, G, B);
  } else {
    const int32_t* s = rows[0] + (x + K::Margin) * 3;
    int32_t sr = s[0], sg = s[1], sb = s[2];
    if constexpr (Carry) {
      sr += carry.R1;
      sg += carry.G1;
      sb += carry.B1;
      // Moving on one pixel turns the error meant for two columns ahead into that for one ahead.
      // This must come after R1, G1 and B1 are consumed and before SpreadTap adds the new error.
      carry = TCarry{carry.R2, carry.G2, carry.B2, 0, 0, 0};
    }
    const int r = Adjusted<K::D>(red, sr), g = Adjusted<K::D>(green, sg), b = Adjusted<K::D>(blue, sb);
    const int index = lookup.IndexOfColor(r, g, b, R, G, B);
    // The error is measured from the clamped value, so whatever the clamp cut off is not passed
    // on. An exact match in all three channels skips the spreading.
    const int er = r - R, eg = g - G, eb = b - B;
    if (er | eg | eb)
      [&]<size_t... I>(std::index_sequence<I...>) {
        (SpreadTap<K, Carry, I>(rows, x, dir, er, eg, eb, carry), ...);
      }(std::make_index_sequence<K::Taps.size()>());
    return index;
  }
}

template <class K>
constexpr std::pair<int, int> Shape() {
  return {K::Rows, K::Margin};
}
}  // namespace

struct TDitherEngine::TRunner {
  // Starts at the engine's column and leaves it just past the row's end, so a second call before
  // StartNextRow writes nothing. The carry starts at zero, but error that earlier PixelIndex calls
  // left in the row's cells is still read by Step. Source bytes are blue, green, red, and dst is
  // indexed by x, so indices land in picture order whichever way the row is walked.
  template <class K, class L>
  static void Row(TDitherEngine& e, L& lookup, const uint8_t* src, uint8_t* dst) {
    int32_t* rows[4] = {};
    std::copy(e.FRows.begin(), e.FRows.end(), rows);
    const int width = e.FWidth, dir = e.FDirection;
    int x = e.FColumn;
    int R, G, B;
    TCarry carry;
    for (; x >= 0 && x < width; x += dir) {
      const uint8_t* p = src + 3 * x;
      dst[x] = uint8_t(Step<K, true>(rows, x, dir, lookup, p[2], p[1], p[0], R, G, B, carry));
    }
    e.FColumn = x;
  }

  template <class L>
  static void RowFor(TDitherEngine& e, L& lookup, const uint8_t* src, uint8_t* dst) {
    switch (e.FKernel) {
      case TKernel::None: Row<TNoKernel>(e, lookup, src, dst); break;
      case TKernel::FloydSteinberg: Row<TFloydSteinbergKernel>(e, lookup, src, dst); break;
      case TKernel::Stucki: Row<TStuckiKernel>(e, lookup, src, dst); break;
      case TKernel::Sierra: Row<TSierraKernel>(e, lookup, src, dst); break;
      case TKernel::JaJuNi: Row<TJaJuNiKernel>(e, lookup, src, dst); break;
      case TKernel::SteveArche: Row<TSteveArcheKernel>(e, lookup, src, dst); break;
      case TKernel::Burkes: Row<TBurkesKernel>(e, lookup, src, dst); break;
    }
  }

  // Runs Step without the carry: a local carry would be lost between two calls, so error for the
  // current row goes into its cells, where the next call finds it.
  static int Pixel(TDitherEngine& e, int red, int green, int blue, int& R, int& G, int& B) {
    int32_t* const* rows = e.FRows.data();
    const int x = e.FColumn, dir = e.FDirection;
    TColorLookup& l = e.FLookup;
    auto step = [&](auto kernel) {
      TCarry unused;
      return Step<decltype(kernel), false>(rows, x, dir, l, red, green, blue, R, G, B, unused);
    };
    switch (e.FKernel) {
      case TKernel::None: break;
      case TKernel::FloydSteinberg: return step(TFloydSteinbergKernel{});
      case TKernel::Stucki: return step(TStuckiKernel{});
      case TKernel::Sierra: return step(TSierraKernel{});
      case TKernel::JaJuNi: return step(TJaJuNiKernel{});
      case TKernel::SteveArche: return step(TSteveArcheKernel{});
      case TKernel::Burkes: return step(TBurkesKernel{});
    }
    return l.IndexOfColor(red, green, blue, R, G, B);
  }

  // The constructor sizes the buffers from this shape, so each kernel here must match the one used
  // in RowFor and Pixel.
  static std::pair<int, int> ShapeOf(TKernel kernel) {
    switch (kernel) {
      case TKernel::FloydSteinberg: return Shape<TFloydSteinbergKernel>();
      case TKernel::Stucki: return Shape<TStuckiKernel>();
      case TKernel::Sierra: return Shape<TSierraKernel>();
      case TKernel::JaJuNi: return Shape<TJaJuNiKernel>();
      case TKernel::SteveArche: return Shape<TSteveArcheKernel>();
      case TKernel::Burkes: return Shape<TBurkesKernel>();
      default: return Shape<TNoKernel>();
    }
  }
};

TDitherEngine::TDitherEngine(int Width, TColorLookup& Lookup) : TDitherEngine(Width, Lookup, TKernel::None) {}

TDitherEngine::TDitherEngine(int Width, TColorLookup& Lookup, TKernel Kernel)
    : FLookup(Lookup), FKernel(Kernel), FWidth(std::max(Width, 0)) {
  const auto [rows, margin] = TRunner::ShapeOf(Kernel);
  FMargin = margin;
  // Three sums per cell, with the margin on both sides: a width of 100 with Margin 2 takes 312
  // values a row. FRows points into FErrors, which therefore must not be resized afterwards.
  const size_t cells = size_t(FWidth + 2 * margin) * 3;
  FErrors.assign(cells * size_t(rows), 0);
  for (int i = 0; i < rows; ++i) FRows.push_back(FErrors.data() + cells * size_t(i));
}

TDitherEngine::~TDitherEngine() = default;

int TDitherEngine::PixelIndex(int Red, int Green, int Blue, int& R, int& G, int& B) {
  // Outside the row there are no error cells: the nearest colour is all there is.
  const int index = FColumn >= 0 && FColumn < FWidth ? TRunner::Pixel(*this, Red, Green, Blue, R, G, B)
                                                     : FLookup.IndexOfColor(Red, Green, Blue, R, G, B);
  // The column moves on even outside the row, so extra calls stay outside until StartNextRow sets
  // it again.
  FColumn += FDirection;
  return index;
}

void TDitherEngine::DitherRow(const uint8_t* Source, uint8_t* Indices) {
  // The lookup's class is settled once per row so the pixel loop calls it directly.
  if (auto* fast = dynamic_cast<TFastColorLookup*>(&FLookup))
    TRunner::RowFor(*this, *fast, Source, Indices);
  else if (auto* cube = dynamic_cast<TNetscapeColorLookup*>(&FLookup))
    TRunner::RowFor(*this, *cube, Source, Indices);
  else if (auto* grey = dynamic_cast<TGrayScaleLookup*>(&FLookup))
    TRunner::RowFor(*this, *grey, Source, Indices);
  else if (auto* mono = dynamic_cast<TMonochromeLookup*>(&FLookup))
    TRunner::RowFor(*this, *mono, Source, Indices);
  else
    TRunner::RowFor(*this, FLookup, Source, Indices);
}

// Needed after every row. It puts the column at the end where the new direction begins: for a
// width of 5, a right-to-left row starts at column 4.
void TDitherEngine::StartNextRow() {
  FDirection = -FDirection;
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
  if (FRows.empty()) return;
  // Only the pointers move. The row below becomes the current one with its collected error, and
  // the finished row goes to the back as the furthest row below. It has to be cleared, margins
  // included, or its spent error would be applied again.
  std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
  std::memset(FRows.back(), 0, size_t(FWidth + 2 * FMargin) * 3 * sizeof(int32_t));
}

// An unknown number gives a null pointer, which the caller must test; QuantizeBitmap then returns
// its still empty result.
std::unique_ptr<TDitherEngine> CreateDitherer(int dither, int width, TColorLookup& lookup) {
  switch (dither) {
    case 0: return std::make_unique<TDitherEngine>(width, lookup);
    case 1: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case 2: return std::make_unique<TStuckiDitherer>(width, lookup);
    case 3: return std::make_unique<TSierraDitherer>(width, lookup);
    case 4: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case 5: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case 6: return std::make_unique<TBurkesDitherer>(width, lookup);
    default: return nullptr;
  }
}
