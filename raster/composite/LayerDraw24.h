#pragma once
// Drawing one layer onto a composition: picture layers at the document's scale,
// at the view's zoom or through a pending transformation, colour and adjustment
// layers, drop shadows, and the merges of a layer into another. Each routine
// picks the kernel that fits the blend mode, mask, key colour and opacity.
// Masks: 0 opaque, 255 transparent; null or empty = none. Opacity 0..100.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/composite/BlendModes24.h"
#include "raster/composite/LayerParams.h"
#include "raster/resample/Transformations.h"

// X, Y place the layer's top-left pixel in Dest; ClipRect limits the drawing.
void PasteLayerBitmap(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect ClipRect);
// Mode 0 without a mask skips the picture's key colour when it is flagged transparent.
void DrawLayer(const TBitmap& Colour, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity, const TBitmap* Mask,
               TBlendMode Mode);
void DrawLayerNormal(const TBitmap& Colour, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity,
                     const TBitmap* Mask);
void MergeLayerIntoLayer(const TBitmap& SrcColour, const TBitmap* SrcMask, TBlendMode Mode, TBitmap& DstColour,
                         TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity);

// The whole picture stretched onto DestRect (the layer's rectangle at the view's scale).
void DrawLayerScaled(const TBitmap& Colour, TBitmap& Dest, TRect DestRect, TRect ClipRect, int Opacity,
                     const TBitmap* Mask, TBlendMode Mode);
void DrawLayerScaledNormal(const TBitmap& Colour, TBitmap& Dest, TRect DestRect, TRect ClipRect, int Opacity,
                           const TBitmap* Mask);
// Every mode, 0 included, through the blended transform kernel: no key colour.
void DrawLayerTransformed(const TBitmap& Colour, TBitmap& Dest, TRect Rect, TRect ClipRect,
                          TTransformation& Transformation, int Opacity, const TBitmap* Mask, TBlendMode Mode);
void StretchDrawNearest(const TBitmap& Source, TBitmap& Dest, TRect DestRect, TRect ClipRect);
void StretchDrawHalftone(const TBitmap& Source, TBitmap& Dest, TRect DestRect, TRect ClipRect);

// Invert: away from the colour (mode 0) or from the blend result (other modes).
void DrawColorLayer(TBitmap& Dest, TColor Colour, int Opacity, bool Invert, TRect Rect, TBlendMode Mode);
void DrawColorLayerNormal(TBitmap& Dest, TColor Colour, int Opacity, bool Invert, TRect Rect);
void MergeColorLayerIntoLayer(TColor Colour, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask, bool Invert,
                              TRect Rect, int Opacity);
// Brightness, contrast, saturation, hue, then gamma, each scaled by Amount percent.
void DrawAdjustmentLayer(TBitmap& Dest, const TAdjustParams& Adjustment, int Amount, TRect Rect);

void GrayscaleRect(TBitmap& Bitmap, TRect Rect);
// Pattern tiled into Rect from the point (X, Y).
void TilePatternRect(const TBitmap& Pattern, TBitmap& Dest, int X, int Y, TRect Rect, int Opacity);

class TLayerShadowCache;

// The layer's rectangle grown by the blur radius and moved by (DX, DY).
void GetLayerShadowRect(const TRect& LayerRect, const TShadowParams& Shadow, TRect& ShadowRect);
// The shadow of a layer as a mask of its own, (Width + 2 blur) x (Height + 2 blur),
// cleared where the layer itself is opaque.
void MakeLayerShadowMask(const TBitmap& LayerMask, TBitmap& ShadowMask, int Width, int Height,
                         const TShadowParams& Shadow);
// The shadow under a layer into the view buffer Dest. Each pair of rectangles
// is one in document pixels and one in Dest's; zoomed out, the shadow is
// computed at the view's scale on the part being redrawn.
void DrawLayerShadow(const TBitmap& LayerMask, TBitmap& Dest, TRect LayerRect, TRect LayerViewRect, TRect ShadowRect,
                     TRect ShadowViewRect, TRect UpdateRect, TRect UpdateViewRect, int Opacity,
                     const TShadowParams& Shadow, TLayerShadowCache* Cache = nullptr);
// The same in two steps, so the part being redrawn can be drawn band by band
// with the layers above and below: the blurred mask of that part, made once
// (only as large as the update needs), then drawn within any clip rectangle,
// each pixel as the whole would draw it.
struct TLayerShadowPart {
  std::shared_ptr<const TBitmap> Mask;  // the shadow's mask from Origin; white beyond it
  TPoint Origin;                // in the shadow's own pixels
  int FullWidth = 0, FullHeight = 0;  // the whole shadow's mask
  TRect LayerViewRect, ShadowViewRect, UpdateViewRect;
  TColor Colour = 0;
  int Percent = 0;
};
// The last blurred part of one layer's shadow with the unblurred part it was
// made from: a repaint whose part samples the same mask bytes at the same
// blur takes it again instead of blurring (a noisy shadow is always made
// anew). Nothing needs telling when the mask changes: the sampled bytes are
// compared. Not copied with its owner.
class TLayerShadowCache {
 public:
  TLayerShadowCache() = default;
  TLayerShadowCache(const TLayerShadowCache&) = delete;
  TLayerShadowCache& operator=(const TLayerShadowCache&) = delete;
  void Clear();

 private:
  friend bool PrepareLayerShadow(const TBitmap&, const TBitmap&, TRect, TRect, TRect, TRect, TRect, TRect, int,
                                 const TShadowParams&, TLayerShadowPart&, TLayerShadowCache*);
  std::mutex FLock;
  int FBlur = -1;
  // What FBlurred was blurred from: the first byte of each pixel, all a mask
  // blur and the shadow's drawing read.
  int FWidth = 0, FHeight = 0;
  std::vector<uint8_t> FSampled;
  TBitmap FScratch;  // the next part sampled, kept for its memory
  std::shared_ptr<const TBitmap> FBlurred;
};

// False when the update shows none of the shadow.
bool PrepareLayerShadow(const TBitmap& LayerMask, const TBitmap& Dest, TRect LayerRect, TRect LayerViewRect,
                        TRect ShadowRect, TRect ShadowViewRect, TRect UpdateRect, TRect UpdateViewRect, int Opacity,
                        const TShadowParams& Shadow, TLayerShadowPart& Part, TLayerShadowCache* Cache = nullptr);
void DrawLayerShadowPart(const TBitmap& LayerMask, const TLayerShadowPart& Part, TBitmap& Dest, TRect ClipRect);
// Radius 1: 3 x 3 mean; 2 or more: Gaussian of Radius div 2.
void BlurShadowMask(TBitmap& Mask, int Radius, TRect Rect);
// The blur, then grain of 133.
void BlurShadowMaskNoisy(TBitmap& Mask, int Radius, TRect Rect);
// Reseeds the random generator from the clock; pixels at 255 stay.
void AddMaskNoise(TBitmap& Mask, int Amount, TRect Rect);
// The colour mixed into Dest through the shadow mask, hidden where the layer is opaque.
void DrawShadowMask(const TBitmap& LayerMask, const TBitmap& ShadowMask, TBitmap& Dest, TRect LayerViewRect,
                    TRect ShadowViewRect, TRect UpdateViewRect, TColor Colour, int Percent);
