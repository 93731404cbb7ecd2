/*
 * Stretches a rectangle of one 24-bit picture into a rectangle of another, by nearest neighbour
 * (plain, mixed, masked or keyed), bilinear, bicubic or area-averaged sampling. The public
 * functions settle their special cases first, then have Prepare check and clip the geometry into a
 * TStretch that the kernels share. Most hand equal-sized rectangles to the unscaled paste
 * routines. The kernels work out their column tables once, before the rows are split among
 * threads, so the threads share those tables read-only and write separate destination rows.
 */
#include "raster/resample/ScaledPaste24.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "raster/pixels/Paste24.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/internal/PixelMix24.h"
#include "raster/internal/RowMix24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Sampling24.h"

using namespace pixmix;

namespace {

// The clipped geometry shared by every kernel.
struct TStretch {
  // SR is already clipped to the source picture while DR stays as the caller gave it, so DR may
  // reach outside Dest; kernels write only where Clip and DR meet.
  TRect SR, DR, Clip;  // Clip: within Dest, before the intersection with DR
  bool EqualSizes() const { return SR.Width() == DR.Width() && SR.Height() == DR.Height(); }
};

// Fills g and returns false when there is nothing to draw. SR and DR are known to be non-empty on
// success, which keeps the later scale divisions off zero. That Clip meets DR is not checked here;
// each kernel does that with IntersectRect.
bool Prepare(const TBitmap& src, TRect sr, const TBitmap& dst, TRect dr, TRect clip, TStretch& g) {
  if (!Is24(src) || !Is24(dst)) return false;
  g.SR = sr;
  // The source rectangle is clipped but DR is not shrunk to match, so the part that remains fills
  // the whole of DR. Asking for columns 0..200 of a picture 100 wide, into a DR 50 wide, gives a
  // scale of 50 / 100, not 50 / 200.
  ClipRectToGraphic(g.SR, src);
  if (g.SR.IsEmpty() || dr.IsEmpty()) return false;
  g.DR = dr;
  g.Clip = clip;
  ClipRectToGraphic(g.Clip, dst);
  return !g.Clip.IsEmpty();
}

// The picture itself, or a copy when it is also the destination.
const TBitmap& Unaliased(const TBitmap& b, const TBitmap& dst, TBitmap& holder) {
  // Aliasing is judged by object address alone. The result may refer to holder, so the caller has
  // to keep holder alive until its last row is done; without the copy, rows already written would
  // be read again as source.
  if (&b != &dst) return b;
  holder.Assign(b);
  return holder;
}

// Nearest neighbour: f(dest pixel, source pixel, source column, source row) for
// every pixel of Clip within DR.
template <class F>
void ForNearest(const TBitmap& source, const TStretch& g, TBitmap& dst, F f) {
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  // The scales are destination pixels per source pixel, so positions are divided by them. With SR
  // 0..4 and DR 0..8 the scale is 2, and x = 5 gives 2.5, cut down to source column 2. The min
  // with the last column catches a quotient that rounding pushes up to the right edge.
  const double sx = double(g.DR.Width()) / g.SR.Width(), sy = double(g.DR.Height()) / g.SR.Height();
  TBitmap holder;
  const TBitmap& src = Unaliased(source, dst, holder);
  // The column choice is the same for all rows, so it is worked out once here and only the row is
  // mapped inside the loop.
  std::vector<int> cols(size_t(area.Width()));
  for (int x = area.Left; x < area.Right; ++x)
    cols[size_t(x - area.Left)] = std::min(int((x - g.DR.Left) / sx + g.SR.Left), g.SR.Right - 1);
  // f reads and writes its pixel alone: rows run on every core.
  ParallelRows(area.Top, area.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int row = std::min(int((y - g.DR.Top) / sy + g.SR.Top), g.SR.Bottom - 1);
      const uint8_t* s = Row(src, row);
      uint8_t* d = Row(dst, y) + size_t(area.Left) * 3;
      for (size_t i = 0; i < cols.size(); ++i, d += 3) f(d, s + size_t(cols[i]) * 3, cols[i], row);
    }
  });
}

// Nearest neighbour copied: each row's source pixels gathered straight into
// the destination row, the last one on its own so nothing beyond it is written.
void CopyNearest(const TBitmap& source, const TStretch& g, TBitmap& dst) {
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  const double sx = double(g.DR.Width()) / g.SR.Width(), sy = double(g.DR.Height()) / g.SR.Height();
  TBitmap holder;
  const TBitmap& src = Unaliased(source, dst, holder);
  // Holds byte offsets rather than the column numbers ForNearest keeps, because the gather and
  // prefetch routines address bytes within a row.
  std::vector<size_t> cols(size_t(area.Width()));
  for (int x = area.Left; x < area.Right; ++x)
    cols[size_t(x - area.Left)] = size_t(std::min(int((x - g.DR.Left) / sx + g.SR.Left), g.SR.Right - 1)) * 3;
  const size_t n = cols.size();
  ParallelRows(area.Top, area.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const int row = std::min(int((y - g.DR.Top) / sy + g.SR.Top), g.SR.Bottom - 1);
      // The look-ahead stays within this thread's band of rows. When enlarging, neighbouring
      // destination rows often share a source row, and then there is nothing new to fetch.
      if (y + 1 < y1) {
        const int next = std::min(int((y + 1 - g.DR.Top) / sy + g.SR.Top), g.SR.Bottom - 1);
        if (next != row) rowmix::PrefetchBytes(Row(src, next), cols.front(), cols.back() + 2);
      }
      const uint8_t* s = Row(src, row);
      uint8_t* d = Row(dst, y) + size_t(area.Left) * 3;
      // The second argument counts the bytes from the start of this source row to the end of the
      // picture's last row. Only n - 1 pixels are gathered; area is not empty, so n is at least 1
      // and the last pixel is there for Copy.
      rowmix::GatherPixels(s, src.RowBytes() * size_t(src.Height() - row), cols.data(), n - 1, d);
      Copy(d + 3 * (n - 1), s + cols[n - 1]);
    }
  });
}

// Nearest neighbour a chunk of pixels at a time: the source pixels of each
// chunk of a row of Clip within DR gathered, then mixed in at Percent through
// the mask (none: plainly). Pixels the mask does not reach are left out.
void MixNearest(const TBitmap& source, const TStretch& g, TBitmap& dst, const TBitmap* mask, unsigned Percent) {
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  const double sx = double(g.DR.Width()) / g.SR.Width(), sy = double(g.DR.Height()) / g.SR.Height();
  TBitmap holder, maskHolder;
  const TBitmap& src = Unaliased(source, dst, holder);
  // The mask is looked up with source columns and rows, so its origin lies on that of the source
  // picture, not on the corner of SR. It is copied when it is also the destination, for the same
  // reason as the source.
  const TBitmap* m = mask ? &Unaliased(*mask, dst, maskHolder) : nullptr;
  // Byte offsets of the source columns; columns grow with x, so those beyond
  // the mask are the last ones.
  std::vector<size_t> cols;
  cols.reserve(size_t(area.Width()));
  for (int x = area.Left; x < area.Right; ++x) {
    const int c = std::min(int((x - g.DR.Left) / sx + g.SR.Left), g.SR.Right - 1);
    // Stopping here shortens cols, and with it the run of pixels handled in each row; the
    // destination to the right of that run stays as it was.
    if (m && c >= m->Width()) break;
    cols.push_back(size_t(c) * 3);
  }
  if (cols.empty()) return;
  ParallelRows(area.Top, area.Bottom, 0, [&](int y0, int y1) {
    // Both buffers belong to one thread's band. The extra byte leaves room for a gather that
    // writes past its last pixel, which CopyNearest avoids in the destination by copying the last
    // pixel on its own.
    uint8_t gs[3 * rowmix::ChunkPixels + 1], gm[3 * rowmix::ChunkPixels + 1];
    for (int y = y0; y < y1; ++y) {
      const int row = std::min(int((y - g.DR.Top) / sy + g.SR.Top), g.SR.Bottom - 1);
      // Source rows below the end of the mask count as hidden, so the destination row is skipped.
      if (m && row >= m->Height()) continue;
      // The next row's lines come in while this one is mixed.
      if (y + 1 < y1) {
        const int next = std::min(int((y + 1 - g.DR.Top) / sy + g.SR.Top), g.SR.Bottom - 1);
        if (next != row) {
          rowmix::PrefetchBytes(Row(src, next), cols.front(), cols.back() + 2);
          if (m && next < m->Height()) rowmix::PrefetchBytes(Row(*m, next), cols.front(), cols.back());
        }
      }
      const uint8_t* s = Row(src, row);
      const size_t sBytes = src.RowBytes() * size_t(src.Height() - row);
      const uint8_t* mr = m ? Row(*m, row) : nullptr;
      uint8_t* d = Row(dst, y) + size_t(area.Left) * 3;
      for (size_t x = 0; x < cols.size(); x += rowmix::ChunkPixels) {
        const size_t k = std::min(rowmix::ChunkPixels, cols.size() - x);
        const size_t* c = cols.data() + x;
        // Without a mask a chunk counts as fully shown, so the tests below need no separate path
        // for that case.
        rowmix::TCover cover = rowmix::cvShown;
        if (m) {
          rowmix::GatherFirstBytes(mr, c, k, gm);
          cover = rowmix::MaskCover(gm, 3 * k);
          // The mask is examined before the source pixels are gathered, so a fully hidden chunk
          // costs no source reads.
          if (cover == rowmix::cvHidden) continue;
        }
        rowmix::GatherPixels(s, sBytes, c, k, gs);
        uint8_t* dx = d + 3 * x;
        // A plain copy is right only when the chunk is fully shown and Percent is at least 100. A
        // fully shown chunk at a lower Percent still has to be mixed, by the masked routine when
        // there is a mask.
        if (cover == rowmix::cvShown && Percent >= 100) std::memcpy(dx, gs, 3 * k);
        else if (!m) rowmix::MixBytes100(dx, gs, Percent, 3 * k);
        else rowmix::MixBytesMasked(dx, gs, gm, Percent, 3 * k);
      }
    }
  });
}

}  // namespace

void StretchRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  // At equal sizes both scales would be 1 and each pixel would map to exactly one source pixel, so
  // the unscaled paste does the work. It is given the clipped g.SR.
  if (g.EqualSizes()) return PasteRegion24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip);
  CopyNearest(Source, g, Dest);
}

void StretchRegionOpacity24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                            int Opacity) {
  // Below 1 nothing is drawn and from 100 up the plain stretch takes over, so MixNearest sees
  // 1..99 here and the cast to unsigned cannot wrap.
  if (Opacity < 1) return;
  if (Opacity >= 100) return StretchRegion24(Source, SourceRect, Dest, DestRect, ClipRect);
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes()) return PasteRegionOpacity24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip, Opacity);
  MixNearest(Source, g, Dest, nullptr, unsigned(Opacity));
}

void StretchRegionMasked24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                           const TBitmap* Mask) {
  // A missing or empty mask means no masking, so the whole area is drawn. A mask that is present
  // but fails Is24 draws nothing at all.
  if (Mask == nullptr || Mask->Empty()) return StretchRegion24(Source, SourceRect, Dest, DestRect, ClipRect);
  TStretch g;
  if (!Is24(*Mask) || !Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes()) return PasteRegionMasked24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip, Mask);
  MixNearest(Source, g, Dest, Mask, 100);
}

void StretchRegionMaskedOpacity24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect,
                                  TRect ClipRect, int Opacity, const TBitmap* Mask) {
  if (Opacity < 1) return;
  // Capping first lets the test for exactly 100 below catch larger values too. What is left for
  // the masked mix is 1..99.
  Opacity = std::min(Opacity, 100);
  if (Mask == nullptr || Mask->Empty())
    return StretchRegionOpacity24(Source, SourceRect, Dest, DestRect, ClipRect, Opacity);
  if (Opacity == 100) return StretchRegionMasked24(Source, SourceRect, Dest, DestRect, ClipRect, Mask);
  TStretch g;
  if (!Is24(*Mask) || !Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes())
    return PasteRegionMaskedOpacity24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip, Opacity, Mask);
  MixNearest(Source, g, Dest, Mask, unsigned(Opacity));
}

void StretchRegionKeyColor24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                             int Opacity, TColor KeyColour, int Tolerance) {
  if (Opacity < 1) return;
  Opacity = std::min(Opacity, 100);
  Tolerance = std::max(Tolerance, 0);
  // With no key colour there is nothing to leave out, so this becomes a plain stretch at the given
  // opacity, and Tolerance plays no part.
  if (KeyColour == clNone) return StretchRegionOpacity24(Source, SourceRect, Dest, DestRect, ClipRect, Opacity);
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes())
    return PasteRegionKeyColor24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip, Opacity, KeyColour, Tolerance);
  const TPixel24 key = ColorToPixel24(KeyColour);
  ForNearest(Source, g, Dest,
             [&](uint8_t* d, const uint8_t* s, int, int) { MixPixelSkipKey24(d, Opacity, Tolerance, s, key); });
}

// Paints Colour over the destination pixels whose nearest source pixel equals the source's
// transparent colour in all three channels, with no tolerance. Other destination pixels are kept,
// and no source colour is ever copied.
void StretchFillTransparent24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                              TColor Colour) {
  if (!Source.Transparent() || Source.TransparentColor() == clNone) return;
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  // Masking keeps the low three bytes, the colour channels, and drops any flag in the top byte
  // before the conversion.
  const TPixel24 t = ColorToPixel24(Source.TransparentColor() & 0xFFFFFF);
  const TPixel24 p = ColorToPixel24(Colour);
  const uint8_t c[3] = {p.B, p.G, p.R};
  ForNearest(Source, g, Dest, [&](uint8_t* d, const uint8_t* s, int, int) {
    if (s[0] == t.B && s[1] == t.G && s[2] == t.R) Copy(d, c);
  });
}

void StretchRegionBilinear24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes()) return PasteRegion24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip);
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  // Progress is counted over the rows of Clip, although only those within DR are computed; the
  // offset passed to ParallelRows is the number of Clip rows above the first computed one. If Go
  // refuses, Dest has not been touched.
  TProgressRun run(g.Clip.Height());
  if (!run.Go()) return;
  TBitmap holder;
  const TBitmap& src = Unaliased(Source, Dest, holder);
  const double sx = double(g.DR.Width()) / g.SR.Width(), sy = double(g.DR.Height()) / g.SR.Height();
  const int lastCol = g.SR.Right - 1, lastRow = g.SR.Bottom - 1;
  // Per column: byte offsets of the two source columns and the fraction.
  const size_t n = size_t(area.Width());
  std::vector<size_t> c0(n), c1(n);
  std::vector<double> fxs(n);
  for (int x = area.Left; x < area.Right; ++x) {
    const double fx = (x - g.DR.Left) / sx + g.SR.Left;
    // With SR 0..4 and DR 0..8, x = 5 falls at 2.5 and mixes columns 2 and 3 by halves. At x = 7
    // the position is 3.5 and both columns become 3, so the edge pixel is mixed with itself and
    // the fraction has no effect.
    const int col0 = std::min(int(fx), lastCol), col1 = std::min(col0 + 1, lastCol);
    const size_t i = size_t(x - area.Left);
    c0[i] = size_t(col0) * 3;
    c1[i] = size_t(col1) * 3;
    fxs[i] = fx - col0;
  }
  ParallelRows(area.Top, area.Bottom, 0, [&](int Y0, int Y1) {
    for (int y = Y0; y < Y1; ++y) {
      const double fy = (y - g.DR.Top) / sy + g.SR.Top;
      const int row0 = std::min(int(fy), lastRow), row1 = std::min(row0 + 1, lastRow);
      const double fracY = fy - row0;
      const uint8_t* r0 = Row(src, row0);
      const uint8_t* r1 = Row(src, row1);
      uint8_t* d = Row(Dest, y) + size_t(area.Left) * 3;
      for (size_t i = 0; i < n; ++i, d += 3) {
        const double fracX = fxs[i];
        // The four weights sum to 1, so a flat area keeps its colour.
        const double wtl = (1 - fracX) * (1 - fracY), wtr = fracX * (1 - fracY), wbl = (1 - fracX) * fracY,
                     wbr = fracX * fracY;
        const uint8_t *tl = r0 + c0[i], *tr = r0 + c1[i], *bl = r1 + c0[i], *br = r1 + c1[i];
        for (int c = 0; c < 3; ++c)
          d[c] = ClampToByte(tl[c] * wtl + tr[c] * wtr + bl[c] * wbl + br[c] * wbr);
      }
    }
  }, &run, area.Top - g.Clip.Top);
}

void StretchRegionBicubic24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  if (g.EqualSizes()) return PasteRegion24(Source, g.SR, Dest, g.DR.Left, g.DR.Top, g.Clip);
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  TProgressRun run(g.Clip.Height());
  if (!run.Go()) return;
  TBitmap holder;
  const TBitmap& src = Unaliased(Source, Dest, holder);
  const double sx = double(g.DR.Width()) / g.SR.Width(), sy = double(g.DR.Height()) / g.SR.Height();
  // Neighbours outside the source rectangle repeat its edge pixels.
  auto clampCol = [&](int c) { return std::clamp(c, g.SR.Left, g.SR.Right - 1); };
  auto clampRow = [&](int r) { return std::clamp(r, g.SR.Top, g.SR.Bottom - 1); };
  // Per column: the four source columns (relative to the first one used) and weights.
  const size_t n = size_t(area.Width());
  std::vector<int> cols(n * 4);
  std::vector<double> kx(n * 4);
  // The bounds start crossed over so that the first column examined sets both of them.
  int firstCol = g.SR.Right, lastCol = g.SR.Left;
  for (int x = area.Left; x < area.Right; ++x) {
    const double fx = (x - g.DR.Left) / sx + g.SR.Left;
    const int ix = int(std::floor(fx));
    const size_t i = size_t(x - area.Left) * 4;
    for (int k = 0; k < 4; ++k) {
      cols[i + k] = clampCol(ix - 1 + k);
      // The four distances always lie in 0..2, the range Kernel expects. For fx = 2.5 the columns
      // are 1, 2, 3 and 4 at distances 1.5, 0.5, 0.5 and 1.5, weighted -0.125, 0.625, 0.625 and
      // -0.125, which sum to 1. The distance uses the unclamped column, so clamping an index at
      // the edge leaves its weight unchanged.
      kx[i + k] = sampling::Kernel<2>(std::abs(fx - (ix - 1 + k)));
      firstCol = std::min(firstCol, cols[i + k]);
      lastCol = std::max(lastCol, cols[i + k]);
    }
  }
  // From here cols holds byte offsets into the column buffer, whose entry 0 is the first byte of
  // firstCol.
  for (int& c : cols) c = (c - firstCol) * 3;
  // One row of the four source rows already weighted vertically.
  const size_t span = size_t(lastCol - firstCol + 1) * 3;
  ParallelRows(area.Top, area.Bottom, 0, [&](int Y0, int Y1) {
    // Allocated per band because each thread overwrites it for each row. Weighting vertically
    // first means a source column shared by several destination pixels is summed once per row.
    std::vector<double> column(span);
    for (int y = Y0; y < Y1; ++y) {
      const double fy = (y - g.DR.Top) / sy + g.SR.Top;
      const int iy = int(std::floor(fy));
      const uint8_t* rows[4];
      double ky[4];
      for (int k = 0; k < 4; ++k) {
        rows[k] = Row(src, clampRow(iy - 1 + k)) + size_t(firstCol) * 3;
        ky[k] = sampling::Kernel<2>(std::abs(fy - (iy - 1 + k)));
      }
      for (size_t i = 0; i < span; ++i)
        column[i] = rows[0][i] * ky[0] + rows[1][i] * ky[1] + rows[2][i] * ky[2] + rows[3][i] * ky[3];
      uint8_t* d = Row(Dest, y) + size_t(area.Left) * 3;
      // The outer weights can be negative, so a sum may leave 0..255: two inner pixels of 255
      // between outer zeros give 1.25 x 255 = 318.75, which ClampToByte has to bring back.
      for (size_t i = 0; i < n; ++i, d += 3) {
        const int* c = &cols[i * 4];
        const double* w = &kx[i * 4];
        for (int ch = 0; ch < 3; ++ch)
          d[ch] = ClampToByte(column[size_t(c[0]) + ch] * w[0] + column[size_t(c[1]) + ch] * w[1] +
                                      column[size_t(c[2]) + ch] * w[2] + column[size_t(c[3]) + ch] * w[3]);
      }
    }
  }, &run, area.Top - g.Clip.Top);
}

namespace {

// Source pixels covered by each destination pixel along one axis, with the
// covered length of each.
struct TCoverage {
  std::vector<int> First, Count;  // per destination pixel
  std::vector<float> Weights;     // Count weights each, one after the other
  // Where each pixel's run begins in Weights. Like First and Count it is indexed from the first
  // pixel asked for, not from the edge of the destination rectangle.
  std::vector<size_t> Offset;
};

// Out[i] = ((0 + Rows[0][i] W[0]) + Rows[1][i] W[1]) + ... in single precision,
// the rows' order kept: a block of sums stays in registers across the rows, so
// the rows are read once and the sums written once. No FMA copy: a fused
// multiply-add would round differently.
void SumRowsWeighted(const uint8_t* const* Rows, const float* W, size_t N, size_t Span, float* __restrict Out) {
  constexpr size_t Block = 32;
  size_t i = 0;
  if (N == 0) {
    std::fill(Out, Out + Span, 0.0f);
    return;
  }
  for (; i + Block <= Span; i += Block) {
    float acc[Block];
    const uint8_t* r = Rows[0] + i;
    const float w0 = W[0];
    for (size_t k = 0; k < Block; ++k) acc[k] = float(r[k]) * w0;
    for (size_t j = 1; j < N; ++j) {
      const uint8_t* s = Rows[j] + i;
      const float w = W[j];
      for (size_t k = 0; k < Block; ++k) acc[k] += float(s[k]) * w;
    }
    std::memcpy(Out + i, acc, sizeof acc);
  }
  // The columns left over after the last full block are summed in the same row order, so a
  // column's result does not depend on which loop handled it.
  for (; i < Span; ++i) {
    float a = float(Rows[0][i]) * W[0];
    for (size_t j = 1; j < N; ++j) a += float(Rows[j][i]) * W[j];
    Out[i] = a;
  }
}

// Treats pixel x as the interval [a, b) of the source axis and weights each source pixel by its
// overlap with it, divided by k. Shrinking 5 to 2 gives k = 2.5: pixel 0 covers 0..2.5 with
// weights 0.4, 0.4 and 0.2, and pixel 1 covers 2.5..5 with 0.2, 0.4 and 0.4.
TCoverage Coverage(int srcStart, int srcLen, int dstStart, int dstLen, int from, int to) {
  TCoverage c;
  const double k = double(srcLen) / dstLen;  // source length per destination pixel
  for (int x = from; x < to; ++x) {
    const double a = srcStart + (x - dstStart) * k, b = a + k;
    const int first = std::max(int(std::floor(a)), srcStart);
    // Taking ceil(b) - 1 leaves out a source pixel that only touches the end: b = 5 stops at 4.
    // The min guards against rounding that carries b past the source.
    const int last = std::min(int(std::ceil(b)) - 1, srcStart + srcLen - 1);
    c.First.push_back(first);
    c.Offset.push_back(c.Weights.size());
    for (int s = first; s <= last; ++s)
      c.Weights.push_back(float((std::min(b, s + 1.0) - std::max(a, double(s))) / k));
    c.Count.push_back(std::max(last - first + 1, 0));
  }
  return c;
}

}  // namespace

// Needs no shortcut for equal sizes: k is then 1, each pixel has a single weight of 1, and the
// result is a plain copy.
void StretchRegionHalftone24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  TStretch g;
  if (!Prepare(Source, SourceRect, Dest, DestRect, ClipRect, g)) return;
  TRect area;
  if (!IntersectRect(area, g.Clip, g.DR)) return;
  TBitmap holder;
  const TBitmap& src = Unaliased(Source, Dest, holder);
  const TCoverage h = Coverage(g.SR.Left, g.SR.Width(), g.DR.Left, g.DR.Width(), area.Left, area.Right);
  const TCoverage v = Coverage(g.SR.Top, g.SR.Height(), g.DR.Top, g.DR.Height(), area.Top, area.Bottom);
  // First never decreases with x, so the front and back entries bound the source columns needed.
  // The area is known to be non-empty here, so both exist.
  const int firstCol = h.First.front();
  const int lastCol = h.First.back() + std::max(h.Count.back(), 1) - 1;
  const size_t span = size_t(lastCol - firstCol + 1) * 3;
  ParallelRows(area.Top, area.Bottom, 0, [&](int Y0, int Y1) {
    std::vector<float> column(span);
    std::vector<const uint8_t*> rows;
    for (int y = Y0; y < Y1; ++y) {
      const size_t iy = size_t(y - area.Top);
      const float* wy = &v.Weights[v.Offset[iy]];
      rows.clear();
      for (int j = 0; j < v.Count[iy]; ++j) rows.push_back(Row(src, v.First[iy] + j) + size_t(firstCol) * 3);
      // Rows are summed before columns, so each destination pixel then needs only its own run of
      // already weighted columns.
      SumRowsWeighted(rows.data(), wy, rows.size(), span, column.data());
      uint8_t* d = Row(Dest, y) + size_t(area.Left) * 3;
      // Within this loop g is the green sum and hides the geometry of the same name.
      for (size_t ix = 0; ix < h.First.size(); ++ix, d += 3) {
        // The three sums in registers, each added to in the weights' order.
        float b = 0, g = 0, r = 0;
        const float* w = &h.Weights[h.Offset[ix]];
        const float* c = &column[size_t(h.First[ix] - firstCol) * 3];
        for (int i = 0, n = h.Count[ix]; i < n; ++i, c += 3) {
          b += c[0] * w[i];
          g += c[1] * w[i];
          r += c[2] * w[i];
        }
        // Adding 0.5 and cutting rounds to nearest, halves up. The weights are overlaps, so the
        // clamp is there for float error rather than for the overshoot seen in the bicubic kernel.
        d[0] = uint8_t(std::clamp(int(b + 0.5f), 0, 255));
        d[1] = uint8_t(std::clamp(int(g + 0.5f), 0, 255));
        d[2] = uint8_t(std::clamp(int(r + 0.5f), 0, 255));
      }
    }
  });
}
