/*
 * Reshapes a layer's colour picture and grey mask so that the two stay aligned: resizing, warping,
 * trimming, and turning transparency into a mask or back. Most functions hand the pixel work to
 * the resampling and pixel helpers and add only the layer rules. The longest path is the warp,
 * which fixes the mask first and then builds the colour in two samplings with an edge fill between
 * them. The resize overloads differ in where the old pixels come from and share one mask helper.
 */
#include "raster/composite/LayerGeometry24.h"

#include <cstring>

#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"

namespace {

bool Is24(const TBitmap& B) { return B.PixelFormat() == pf24bit && !B.Empty(); }

}  // namespace

bool IsMaskAllOpaque(const TBitmap& Mask) {
  return Mask.PixelFormat() == pf24bit && IsMaskFilledWith(Mask, 0, TRect(0, 0, Mask.Width(), Mask.Height()));
}

bool IsMaskPixelTransparent(const TBitmap& Mask, int X, int Y) {
  if (!Is24(Mask) || X < 0 || Y < 0 || X >= Mask.Width() || Y >= Mask.Height()) return false;
  return Mask.ScanLine(Y)[3 * X] == 255;
}

void NewLayerBitmap(TBitmap& Bitmap, int Width, int Height, TColor Colour) { NewBitmap24(Bitmap, Width, Height, Colour); }

void ClipMaskByMask(TBitmap& Target, const TBitmap* Mask) {
  if (!Mask || Mask->Empty()) return;
  // Only mask bytes from 255 to 255 count, so the half-transparent pixels of a soft edge keep
  // their colour.
  FillColorInMaskRange24(*Mask, UnboundedRect, Target, 0, 0, UnboundedRect, clWhite, 255, 255);
}

void ExpandLayerBitmap(TBitmap* Graphic, int Width, int Height, int X, int Y) {
  if (!Graphic || Graphic->Empty()) return;
  TBitmap Old;
  CopyBitmap24(*Graphic, Old);
  NewBitmap24(*Graphic, Width, Height, clWhite);
  PasteBitmap24(Old, *Graphic, X, Y);
}

void TransformBitmapSmoothed(const TBitmap& Source, TBitmap& Dest, TTransformation& Transformation, bool Smooth,
                             bool ForMask) {
  TransformBitmap(Source, Dest, Transformation,
                  ForMask ? SamplingModeBilinear(Smooth) : SamplingModeBicubic(Smooth));
}

void TransformLayerBitmaps(TBitmap& Colour, TBitmap& Mask, TTransformation& Transformation) {
  TProgressPasses Passes(3);
  // This comes before the bounds are read, since T is addressed from (0, 0) and holds just
  // B.Width() x B.Height() pixels.
  Transformation.MoveToOrigin();
  TRect B;
  Transformation.GetTransformedBounds(B);
  TBitmap T;
  NewBitmap24(T, B.Width(), B.Height(), clWhite);
  if (Mask.Empty()) NewBitmap24(Mask, Colour.Width(), Colour.Height(), clBlack);
  TransformBitmapSmoothed(Mask, T, Transformation, true, true);
  Mask.Assign(T);
  T.FillColor(clWhite);
  // Nearest sampling mixes no white into the object's rim. A mixed rim colour would differ from
  // the key and be spread outwards as a pale fringe.
  TransformBitmapSmoothed(Colour, T, Transformation, false, false);
  const bool Projective = dynamic_cast<TProjectiveTransformation*>(&Transformation) != nullptr;
  FillKeyColorFromNeighbours(T, Projective ? 3 : 2, clWhite, UnboundedRect);
  // T is not cleared here: the smooth sampling goes over the filled picture, so the colours spread
  // past the rim remain until the mask clips them.
  TransformBitmapSmoothed(Colour, T, Transformation, true, false);
  Colour.Assign(T);
  ClipMaskByMask(Colour, &Mask);
}

void FillKeyColorPass(TBitmap& Bitmap, TColor KeyColour, TRect Rect) {
  if (!Is24(Bitmap)) return;
  TScanLinesManager Man(Bitmap, Rect);
  if (Man.Empty()) return;
  const TPixel24 K = ColorToPixel24(KeyColour);
  const int L = Man.Left(), R = Man.Right(), Top = Man.Top(), Bottom = Man.Bottom();
  // Buffer 0: the row above as it was; buffer 1: the current row as it was.
  Man.AllocRowBuffers(Man.Row(Top), 2);
  auto IsKey = [&](const uint8_t* p) { return p[0] == K.B && p[1] == K.G && p[2] == K.R; };
  for (int y = Top; y <= Bottom; ++y) {
    // The row is saved before it is written. Otherwise a pixel filled now would be the source for
    // the one to its right, and one colour would run along the row in a single pass.
    Man.PushRow(Man.Row(y));
    const uint8_t* Above = Man.BufferRow(0);
    const uint8_t* Cur = Man.BufferRow(1);
    // The last row stands in for its own lower neighbour. Cur is the key wherever this is
    // consulted, so it is not chosen as a source.
    const uint8_t* Below = y < Bottom ? Man.Row(y + 1) : Cur;
    uint8_t* Out = Man.Row(y);
    for (int x = L; x <= R; ++x) {
      const int i = 3 * x;
      if (!IsKey(Cur + i)) continue;
      const uint8_t* From = nullptr;
      if (!IsKey(Above + i)) From = Above + i;
      else if (!IsKey(Below + i)) From = Below + i;
      else if (x > L && !IsKey(Cur + i - 3)) From = Cur + i - 3;
      else if (x < R && !IsKey(Cur + i + 3)) From = Cur + i + 3;
      if (From) std::memcpy(Out + i, From, 3);
    }
  }
}

void FillKeyColorFromNeighbours(TBitmap& Bitmap, int Passes, TColor KeyColour, TRect Rect) {
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty()) return;
  // Each pass reaches one pixel further. In a one-row Rect a gap of five key pixels between two
  // colours loses its outer two, then the next two, and closes in the third pass.
  for (int i = 0; i < Passes; ++i) FillKeyColorPass(Bitmap, KeyColour, Rect);
}

void FlipRotateBitmap(TBitmap* Bitmap, TFlipRotateCode Code) {
  if (!Bitmap || Bitmap->Empty()) return;
  switch (Code) {
    case 0: FlipBitmapVertical(*Bitmap); break;
    case 1: FlipBitmapHorizontal(*Bitmap); break;
    case 2: RotateBitmap90(*Bitmap, true); break;
    case 3: RotateBitmap90(*Bitmap, false); break;
    case 4: RotateBitmap180(*Bitmap); break;
    default: break;
  }
}

void OffsetLayerBitmap(TBitmap& Bitmap, int DX, int DY, bool Wrap) { OffsetBitmapWrap(Bitmap, DX, DY, Wrap); }

namespace {
// Mask from OldMask, which may be Mask itself.
void ResizeLayerMask(int Width, int Height, const TBitmap& OldMask, TBitmap& Mask, TProgressPasses& Passes) {
  if (OldMask.Empty()) return;
  // An opaque mask needs no resampling, so the progress stays whole for the colour; otherwise it
  // is split in two, one part for each picture.
  if (IsMaskAllOpaque(OldMask)) {
    NewBitmap24(Mask, Width, Height, clBlack);
  } else {
    Passes.Split(2);
    if (&OldMask == &Mask) ResizeBitmap(Width, Height, 1, Mask);
    else ResizeBitmapTo(Width, Height, 1, Mask, OldMask);
  }
}

void ResizeLayerMask(int Width, int Height, TBitmap* Mask, TProgressPasses& Passes) {
  if (Mask) ResizeLayerMask(Width, Height, *Mask, *Mask, Passes);
}
}  // namespace

void ResizeLayerBitmaps(int Width, int Height, TBitmap& Colour, TBitmap* Mask) {
  TProgressPasses Passes;
  // The mask goes first because it settles how the progress is divided before the colour resize
  // starts.
  ResizeLayerMask(Width, Height, Mask, Passes);
  ResizeBitmap(Width, Height, 3, Colour);
}

void ResizeLayerBitmapsFrom(int Width, int Height, const TBitmap& OldColour, TBitmap& Colour, TBitmap* Mask) {
  TProgressPasses Passes;
  ResizeLayerMask(Width, Height, Mask, Passes);
  ResizeBitmapTo(Width, Height, 3, Colour, OldColour);
}

void ResizeLayerBitmapsFrom(int Width, int Height, const TBitmap& OldColour, TBitmap& Colour, const TBitmap& OldMask,
                            TBitmap& Mask) {
  TProgressPasses Passes;
  ResizeLayerMask(Width, Height, OldMask, Mask, Passes);
  ResizeBitmapTo(Width, Height, 3, Colour, OldColour);
}

bool LayerTrimRect(const TBitmap& Mask, TRect& Kept) {
  if (Mask.Empty()) return false;
  FindTrimRect(Mask, 0, clWhite, Kept);
  return !(Kept.IsEmpty() || Kept == GraphicRect(Mask));
}

void TrimLayerToMask(TBitmap& Colour, TBitmap& Mask, TPoint& Origin) {
  TRect R;
  if (!LayerTrimRect(Mask, R)) return;
  CropBitmapInPlace(Colour, R);
  CropBitmapInPlace(Mask, R);
  // R is in the pixels of the uncropped pictures. A first kept pixel at column 12, row 5 moves an
  // Origin of (40, 30) to (52, 35).
  Origin.X += R.Left;
  Origin.Y += R.Top;
}

int SplitBitmapToLayer(const TBitmap& Bitmap, TBitmap& Colour, TBitmap& Mask) {
  return SplitColorAndMask(Bitmap, Colour, Mask);
}

void MergeLayerToRGBA(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Target) {
  MergeAlpha32(Colour, Mask, Target, false);
}

void MaskKeyColour(const TBitmap& Colour, TBitmap& Mask, TColor Key) {
  if (!Is24(Colour) || Colour.Empty()) return;
  const int W = Colour.Width(), H = Colour.Height();
  // A mask of another size or format is replaced, not adapted, and its old content is lost. The
  // loop below walks both pictures with one X and Y and relies on equal sizes.
  if (Mask.Empty() || Mask.Width() != W || Mask.Height() != H || !Is24(Mask)) NewBitmap24(Mask, W, H, clBlack);
  if (Key == clNone) return;  // matches no pixel, as when a picture is split into colour and mask
  const uint8_t R = uint8_t(GetRValue(Key)), G = uint8_t(GetGValue(Key)), B = uint8_t(GetBValue(Key));
  ParallelRows(0, H, 0, [&](int Y0, int Y1) {
    for (int Y = Y0; Y < Y1; ++Y) {
      const uint8_t* P = Colour.ScanLine(Y);
      uint8_t* M = Mask.ScanLine(Y);
      for (int X = 0; X < W; ++X, P += 3, M += 3)
        if (P[0] == B && P[1] == G && P[2] == R) M[0] = M[1] = M[2] = 255;
    }
  });
}
