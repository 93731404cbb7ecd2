/*
 * Resizes whole pictures to 24-bit results, choosing a kernel from the quality number and the
 * sizes. The in-place resize and the thumbnail both go through ResizeBitmapTo, which secures a
 * 24-bit source apart from the destination, sizes the destination, then runs one stretch over its
 * full area.
 */
#include "raster/resample/Resize24.h"

#include <exception>
#include <utility>

#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/ScaledPaste24.h"

void ResizeBitmapTo(int W, int H, TResizeQuality Quality, TBitmap& Dest, const TBitmap& Source) {
  if (Source.Empty()) return;
  if (W <= 0 || H <= 0) {
    Dest.Clear();
    return;
  }
  TBitmap holder;
  const TBitmap* src = &Source;
  // Dest is cleared before the source is read, so a source that is Dest itself must first be
  // copied to holder; the kernels also need 24-bit pixels.
  if (&Source == &Dest || Source.PixelFormat() != pf24bit) {
    CopyBitmap24(Source, holder);
    src = &holder;
  }
  const int sw = src->Width(), sh = src->Height();
  Dest.Clear();
  Dest.SetPixelFormat(pf24bit);
  Dest.SetSize(W, H);
  const TRect from = GraphicRect(*src), to = GraphicRect(Dest);
  if (Quality == 0 || W == 1 || H == 1 || sw == 1 || sh == 1) {
    StretchRegion24(*src, from, Dest, to, to);
  } else if (Quality == 1) {
    StretchRegionBilinear24(*src, from, Dest, to, to);
  } else if (Quality == 2) {
    StretchRegionBicubic24(*src, from, Dest, to, to);
  } else {
    // Both sides must hold or grow and one must more than double: 100 x 100 to 201 x 100 takes the
    // B-spline, to 200 x 200 Lanczos3.
    const bool grows = W >= sw && H >= sh && (double(W) / sw > 2 || double(H) / sh > 2);
    const TResampleFilter& f = ResampleFilters[grows ? 4 : 5];
    StretchFiltered(f.Function, *src, Dest, f.Support);
  }
}

void ResizeBitmap(int W, int H, TResizeQuality Quality, TBitmap& Picture) {
  if (Picture.Empty()) return;
  if (Picture.PixelFormat() != pf24bit || !Picture.Palette().empty()) {
    const TBitmap copy(Picture);
    ResizeBitmapTo(W, H, Quality, Picture, copy);
    return;
  }
  // The old pixels are only read: they move out rather than being copied (a
  // move leaves the format and the key colour, and a 24-bit picture has no
  // palette to lose).
  const TBitmap old(std::move(Picture));
  ResizeBitmapTo(W, H, Quality, Picture, old);
}

std::unique_ptr<TBitmap> MakeFileThumbnail(const TBitmap& Picture, int Size) {
  try {
    auto thumb = std::make_unique<TBitmap>();
    int w = Picture.Width(), h = Picture.Height();
    FitSizeInBox(w, h, Size, Size);
    ResizeBitmapTo(w, h, 2, *thumb, Picture);
    return thumb;
  } catch (const std::exception&) {
    return nullptr;
  }
}
