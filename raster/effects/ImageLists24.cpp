#include "raster/effects/ImageLists24.h"

#include <new>

#include "platform/Exceptions.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

constexpr TColor kImageListBack = 0x808080;

bool UsableImageList(const TImageList& List) {
  if (List.Width <= 0 || List.Height <= 0) return false;
  for (const TBitmap& b : List.Images) {
    const TPixelFormat f = b.PixelFormat();
    if (b.Width() != List.Width || b.Height() != List.Height || (f != pf24bit && f != pf32bit)) return false;
  }
  return true;
}

// Image Index drawn at (X, Y) of a W x H picture of Back.
TBitmap DrawnOn(const TImageList& List, int Index, int W, int H, TColor Back, int X, int Y) {
  TBitmap b;
  NewBitmap24(b, W, H, Back);
  DrawImageListImage(List, Index, b, X, Y);
  return b;
}

// 255 where the image leaves the neutral key, 0 where it draws.
TBitmap ImageMask(const TImageList& List, int Index, int W, int H, int X, int Y) {
  const TBitmap drawn = DrawnOn(List, Index, W, H, NeutralKeyColor, X, Y);
  TBitmap mask;
  MaskFromColor(drawn, mask, NeutralKeyColor, 7, true, GraphicRect(drawn));
  return mask;
}

TBitmap WithAlpha(const TBitmap& Colour, const TBitmap& Mask) {
  TBitmap b;
  MergeAlpha32(Colour, Mask, b, false);
  return b;
}

// Runs Make(index) for each image of Source into a list of its size; no list
// when Source is unusable or a picture cannot be made.
template <class F>
std::optional<TImageList> BuildImageList(const TImageList& Source, TColor KeyColour, F&& Make) {
  if (!UsableImageList(Source)) return std::nullopt;
  try {
    TImageList list{Source.Width, Source.Height, KeyColour, {}};
    // One image to a band: the pictures are small and independent.
    list.Images.resize(Source.Images.size());
    ParallelRows(0, int(Source.Images.size()), 1, [&](int First, int Last) {
      for (int i = First; i < Last; ++i) list.Images[size_t(i)] = Make(i);
    });
    return list;
  } catch (const Exception&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<TImageList> BuildShadowedImageList(const TImageList& Source, int ShadowOpacity, int BlurStrength) {
  const int W = Source.Width, H = Source.Height;
  return BuildImageList(Source, clNone, [&](int i) {
    TBitmap mask = ImageMask(Source, i, W, H, 0, 0);
    TBitmap shadow = ImageMask(Source, i, W + 2, H + 2, 1, 1);
    KernelBlur3x3(shadow, 100, true, GraphicRect(shadow));
    // The colour keeps the image where it draws and takes the shadow's grey elsewhere.
    TBitmap colour = DrawnOn(Source, i, W, H, kImageListBack, 0, 0);
    PasteRegionMasked24(colour, GraphicRect(colour), shadow, 0, 0, GraphicRect(shadow), &mask);
    PasteRegion24(shadow, GraphicRect(colour), colour, 0, 0, GraphicRect(colour));
    FillThroughMask24(shadow, GraphicRect(shadow), mask, 0, 0, GraphicRect(mask), clBlack, ShadowOpacity);
    KernelBlur3x3(colour, BlurStrength, false, GraphicRect(colour));
    return WithAlpha(colour, mask);
  });
}

std::optional<TImageList> BuildDisabledImageList(const TImageList& Source, TColor Colour, int Percent,
                                                 int BlurStrength) {
  const int W = Source.Width, H = Source.Height;
  return BuildImageList(Source, clNone, [&](int i) {
    const TBitmap mask = ImageMask(Source, i, W, H, 0, 0);
    TBitmap colour = DrawnOn(Source, i, W, H, kImageListBack, 0, 0);
    const TRect all = GraphicRect(colour);
    Grayscale24(colour, all);
    TintToColor24(colour, Colour, Percent, all);
    KernelBlur3x3(colour, BlurStrength, false, all);
    return WithAlpha(colour, mask);
  });
}

std::optional<TImageList> BuildDisabledImageListMasked(const TImageList& Source, TColor Colour, int Percent) {
  const int W = Source.Width, H = Source.Height;
  return BuildImageList(Source, Colour, [&](int i) {
    TBitmap picture = DrawnOn(Source, i, W, H, NeutralKeyColor, 0, 0);
    GreyTintWithKey24(picture, NeutralKeyColor, Colour, Percent);
    return picture;
  });
}
