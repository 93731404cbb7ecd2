// The layered document: state, coordinates, composition for display and
// flattening. The operations on the stack and layer moving are in
// LayerOperations.cpp.
#include "document/MyImageLayered.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "document/SelectionControl.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

constexpr TColor ActiveLayerFrameColor = 0xFFD8CE;

TBlendMode ModeOf(const TLayerItem& Item) { return TBlendMode(Item.BlendMode); }

int ShadowOpacity(const TShadowParams& Shadow) { return Shadow.Opacity & 0xFF; }

// One visible layer drawn into Dest within R (Dest's coordinates); ToDest and
// ToCanvas map rectangles between the canvas and Dest, at any scale.
template <class TToDest, class TToCanvas>
void DrawLayerInto(TLayerItem& L, TBitmap& Dest, TRect R, bool WithShadow, TToDest ToDest, TToCanvas ToCanvas) {
  switch (L.Kind) {
    case lkBitmap:
    case lkText: {
      if (L.Kind == lkText && !L.LayerData) return;
      // Render goes first: the size test and the draw below must see the pixels it leaves. The
      // shadow comes next, beneath the layer, and is left out while a transformation is pending.
      if (L.LayerData) L.LayerData->Render(L);
      const TRect Bounds = L.GetBounds();
      const TRect View = ToDest(Bounds);
      if (WithShadow && L.ShadowParams.Enabled && !L.Transformation) {
        TRect S;
        GetLayerShadowRect(Bounds, L.ShadowParams, S);
        DrawLayerShadow(L.Mask, Dest, Bounds, View, S, ToDest(S), ToCanvas(R), R, L.Opacity, L.ShadowParams,
                        &L.ShadowCache);
      }
      // A pending transformation takes precedence. Otherwise the view's size chooses: an image 200
      // wide shown 200 wide is drawn at its position as it is, and shown 400 wide at zoom 2 it
      // goes through the scaled draw.
      if (L.Transformation)
        DrawLayerTransformed(L.Image, Dest, View, R, *L.Transformation, L.Opacity, &L.Mask, ModeOf(L));
      else if (View.Width() == L.Image.Width() && View.Height() == L.Image.Height())
        DrawLayer(L.Image, Dest, View.Left, View.Top, R, L.Opacity, &L.Mask, ModeOf(L));
      else
        DrawLayerScaled(L.Image, Dest, View, R, L.Opacity, &L.Mask, ModeOf(L));
      break;
    }
    case lkAdjustment:
      DrawAdjustmentLayer(Dest, L.AdjustParams, L.Opacity, R);
      break;
    case lkColorFill:
      DrawColorLayer(Dest, L.FillColor, L.Opacity, L.FillInvert != 0, R, ModeOf(L));
      break;
  }
}

// A layer to draw and whether its shadow goes with it.
struct TLayerPass {
  TLayerItem* Item;
  bool WithShadow;
};

// The visible layers First..Last-1 of the view.
std::vector<TLayerPass> VisiblePasses(TMyImageLayered& Doc, int First, int Last) {
  // Bottom to top, the order of drawing. Last is exclusive, so one call ending at ActiveIndex and
  // another starting there cover the stack without overlap.
  std::vector<TLayerPass> Passes;
  for (int i = First; i < Last; ++i) {
    TLayerItem& L = Doc.Layers.GetItem(i);
    if (!L.Visible || L.Opacity == 0) continue;
    // The shadow of the layer being dragged waits for the end of the drag.
    Passes.push_back({&L, !(i == Doc.ActiveIndex && Doc.LayerMoveState == 2)});
  }
  return Passes;
}

constexpr TBlendMode DiffusionMode = 1;

// Band by band, every pixel must come out as the whole rectangle drawn layer
// by layer gives it: not through diffusion, which draws from the process-wide
// generator in pixel order. A pending transformation maps each view pixel on
// its own; it is prepared once before the bands.
bool DrawsInBands(const TLayerItem& L) {
  switch (L.Kind) {
    case lkBitmap:
    case lkText:
    case lkColorFill:
      return ModeOf(L) != DiffusionMode;
    default:
      return true;
  }
}

// Under(R) then the passes in order, into R of Dest. Bands of rows run on every
// core, each drawing all the layers (a band stays in cache from one layer to
// the next); text is rendered and the part of each shadow being redrawn is made
// before, once, so the bands only draw.
template <class TUnder, class TToDest, class TToCanvas>
void ComposeLayers(const std::vector<TLayerPass>& Passes, TBitmap& Dest, TRect R, TUnder Under, TToDest ToDest,
                   TToCanvas ToCanvas) {
  // Clipping here lets callers pass UnboundedRect; an area wholly outside Dest ends the work
  // before text is rendered or Under is called.
  if (!IntersectRect(R, R, GraphicRect(Dest))) return;
  // One layer that cannot be banded sends the whole stack down the serial path, since the layers
  // above it need its finished pixels. An empty list of passes counts as banded, and the bands
  // then still lay down Under.
  const bool Banded = std::all_of(Passes.begin(), Passes.end(), [](const TLayerPass& P) { return DrawsInBands(*P.Item); });
  if (!Banded) {
    Under(R);
    for (const TLayerPass& P : Passes) DrawLayerInto(*P.Item, Dest, R, P.WithShadow, ToDest, ToCanvas);
    return;
  }
  struct TReady {
    TLayerItem* Item;
    TRect View;
    bool Shadowed = false;
    TLayerShadowPart Shadow;
  };
  std::vector<TReady> Ready;
  Ready.reserve(Passes.size());
  for (const TLayerPass& P : Passes) {
    TLayerItem& L = *P.Item;
    if (L.Kind == lkText && !L.LayerData) continue;
    if (L.LayerData) L.LayerData->Render(L);
    TReady& D = Ready.emplace_back();
    D.Item = &L;
    if (L.Kind != lkBitmap && L.Kind != lkText) continue;
    const TRect Bounds = L.GetBounds();
    D.View = ToDest(Bounds);
    // A pending transformation goes without shadow, as in DrawLayerInto. The two paths must agree,
    // or the picture would change with the blend modes in the stack.
    if (L.Transformation) {
      L.Transformation->Prepare();
      continue;
    }
    // A shadow turned off lets its kept part go.
    if (!L.ShadowParams.Enabled) L.ShadowCache.Clear();
    if (P.WithShadow && L.ShadowParams.Enabled) {
      TRect S;
      GetLayerShadowRect(Bounds, L.ShadowParams, S);
      D.Shadowed = PrepareLayerShadow(L.Mask, Dest, Bounds, D.View, S, ToDest(S), ToCanvas(R), R, L.Opacity,
                                      L.ShadowParams, D.Shadow, &L.ShadowCache);
    }
  }
  // Bands of a few dozen rows: a band's rows of the view stay in the
  // second-level cache from one layer to the next, and each layer's per-call
  // set-up (geometry, the source columns of a zoomed view) is paid a few times
  // per thread, not per row.
  const int Threads = PixelThreadCount();
  // Aims at four bands per thread, rounded up, then held to 32..64 rows. With 8 threads, 1080 rows
  // give 1111 / 32 = 34 rows a band, and 600 rows give 19, raised to 32.
  const int Grain = std::clamp((R.Height() + 4 * Threads - 1) / (4 * Threads), 32, 64);
  ParallelRows(R.Top, R.Bottom, Grain, [&](int y0, int y1) {
    const TRect B(R.Left, y0, R.Right, y1);
    Under(B);
    for (const TReady& D : Ready) {
      TLayerItem& L = *D.Item;
      switch (L.Kind) {
        case lkBitmap:
        case lkText:
          if (D.Shadowed) DrawLayerShadowPart(L.Mask, D.Shadow, Dest, B);
          if (L.Transformation)
            DrawLayerTransformed(L.Image, Dest, D.View, B, *L.Transformation, L.Opacity, &L.Mask, ModeOf(L));
          else if (D.View.Width() == L.Image.Width() && D.View.Height() == L.Image.Height())
            DrawLayer(L.Image, Dest, D.View.Left, D.View.Top, B, L.Opacity, &L.Mask, ModeOf(L));
          else
            DrawLayerScaled(L.Image, Dest, D.View, B, L.Opacity, &L.Mask, ModeOf(L));
          break;
        case lkAdjustment:
          DrawAdjustmentLayer(Dest, L.AdjustParams, L.Opacity, B);
          break;
        case lkColorFill:
          DrawColorLayer(Dest, L.FillColor, L.Opacity, L.FillInvert != 0, B, ModeOf(L));
          break;
      }
    }
  });
}

TRect Moved(TRect R, int DX, int DY) {
  OffsetRect(R, DX, DY);
  return R;
}

}  // namespace

namespace {
uint64_t LastDocumentSerial = 0;

// What the composition of a layer depends on, its pixels' contents aside:
// those change only through the active layer while the copy is kept.
struct TLayerStamp {
  uint64_t Serial;
  bool Visible;
  int32_t BlendMode;
  TLayerKind Kind;
  TColor FillColor;
  int32_t FillInvert;
  TPoint Position;
  uint8_t Opacity;
  TSize ImageSize, MaskSize;
  // The row addresses and the two pointers further down are compared, not followed: they reveal a
  // replaced bitmap or object, while edits inside the same one leave the stamp equal.
  const uint8_t* ImagePixels;
  const uint8_t* MaskPixels;
  TPixelFormat ImageFormat;
  bool Keyed;
  TColor KeyColour;
  TAdjustParams Adjust;
  TShadowParams Shadow;
  const TLayerData* Data;
  const TTransformation* Transformation;
  friend bool operator==(const TLayerStamp&, const TLayerStamp&) = default;
};

const uint8_t* FirstRow(const TBitmap& B) { return B.Empty() ? nullptr : B.ScanLine(0); }

// The values go in the order of TLayerStamp's members; a member added there needs its value at the
// same place here. The key colour is taken as clNone when the image is not keyed, so a leftover
// colour cannot force a needless recomposition.
TLayerStamp StampOf(const TLayerItem& L) {
  return {L.Serial, L.Visible, L.BlendMode, L.Kind, L.FillColor, L.FillInvert, L.Position, L.Opacity,
          TSize(L.Image.Width(), L.Image.Height()), TSize(L.Mask.Width(), L.Mask.Height()), FirstRow(L.Image),
          FirstRow(L.Mask), L.Image.PixelFormat(), L.Image.Transparent(),
          L.Image.Transparent() ? L.Image.TransparentColor() : clNone, L.AdjustParams, L.ShadowParams,
          L.LayerData.get(), L.Transformation.get()};
}

}  // namespace

// What a composition of the layers below the active one was made from.
struct TMyImageLayered::TBelowKey {
  TSize Size;  // of the composition's target
  TRect Image;
  TPoint Origin;
  double Zoom = 0;
  int CheckerSize = 0;
  bool Checker = false;
  TColor Background = clNone;
  // The index bounds the layers held in the copy; the serial tells when a different layer has come
  // to the same index.
  int ActiveIndex = -1;
  uint64_t ActiveSerial = 0;
  std::vector<TLayerStamp> Layers;
  friend bool operator==(const TBelowKey&, const TBelowKey&) = default;
};

// The layers below the active one composed over the whole target.
struct TMyImageLayered::TBelowCache {
  TBelowKey Key;
  TBitmap Pixels;
};

TMyImageLayered::TMyImageLayered() : Serial(++LastDocumentSerial) { CheckerSize = 8; }

// Defined here, where TBelowCache is complete, as the unique_ptr members need for their deletion.
TMyImageLayered::~TMyImageLayered() = default;

TActiveLayerEdit::TActiveLayerEdit(TMyImageLayered& Doc) : FDoc(&Doc), FLife(Doc.FLife) { ++Doc.FActiveEdits; }

TActiveLayerEdit::~TActiveLayerEdit() {
  // The weak pointer is tested before FDoc is touched, because the document may already be gone.
  // Nested edits count down and the last one frees both kept copies: with two open, the first to
  // end takes the count from 2 to 1 and returns.
  if (FLife.expired()) return;
  if (--FDoc->FActiveEdits > 0) return;
  FDoc->FBelow.reset();
  FDoc->FFlatBelow.reset();
}

TLayerItem* TMyImageLayered::GetActiveLayer() const {
  if (ActiveIndex < 0 || ActiveIndex >= Layers.GetCount()) return nullptr;
  return &Layers.GetItem(ActiveIndex);
}

void TMyImageLayered::SetActiveIndex(int I) {
  if (I < 0 || I >= Layers.GetCount()) return;
  ActiveIndex = I;
  UpdateCursor();
  if (FShowLayerFrame) Repaint();
}

void TMyImageLayered::SetShowLayerFrame(bool B) {
  if (B == FShowLayerFrame) return;
  FShowLayerFrame = B;
  Repaint();
}

// --- coordinates ---

namespace {
TPoint PositionOf(const TLayerItem* Item) { return Item ? Item->Position : TPoint(); }
}  // namespace

TRect TMyImageLayered::ImageToLayerRect(TRect R) const {
  const TPoint P = PositionOf(GetActiveLayer());
  OffsetRect(R, -P.X, -P.Y);
  return R;
}

TRect TMyImageLayered::LayerToImageRect(TRect R) const {
  const TPoint P = PositionOf(GetActiveLayer());
  OffsetRect(R, P.X, P.Y);
  return R;
}

// With the active layer at (30, 20), image point (50, 60) becomes layer point (20, 40), and
// LayerToImagePoint turns it back. Without an active layer, PositionOf supplies a default point.
TPoint TMyImageLayered::ImageToLayerPoint(TPoint P) const {
  const TPoint O = PositionOf(GetActiveLayer());
  return TPoint(P.X - O.X, P.Y - O.Y);
}

TPoint TMyImageLayered::LayerToImagePoint(TPoint P) const {
  const TPoint O = PositionOf(GetActiveLayer());
  return TPoint(P.X + O.X, P.Y + O.Y);
}

TRect TMyImageLayered::ScreenToLayerRect(TRect R) { return ImageToLayerRect(ScreenToImageRect(R)); }

TPoint TMyImageLayered::ScreenToLayerPoint(TPoint P) { return ImageToLayerPoint(ScreenToImagePoint(P)); }

bool TMyImageLayered::PtInActiveLayer(TPoint P) {
  const TLayerItem* L = GetActiveLayer();
  if (!L) return false;
  if (ActiveIndex == 0) return PtInVisibleImage(P);
  return PtInRect(TRect(0, 0, L->Image.Width(), L->Image.Height()), ScreenToLayerPoint(P));
}

// Where the image begins in the view, held at 0 when it starts further left or higher. With the
// image's left edge at 40, client X 100 is buffer X 60; scrolled so that the edge is at -120, the
// origin is 0 and X stays 100.
TPoint TMyImageLayered::GetBufferOrigin() {
  const TRect I = GetImageScreenRect();
  return TPoint(std::max(I.Left, 0), std::max(I.Top, 0));
}

TRect TMyImageLayered::ImageToBufferRect(TRect R) { return ScreenToBufferRect(ImageToScreenRect(R)); }

TRect TMyImageLayered::BufferToImageRect(TRect R) { return ScreenToImageRect(BufferToScreenRect(R)); }

TRect TMyImageLayered::ScreenToBufferRect(TRect R) {
  const TPoint O = GetBufferOrigin();
  OffsetRect(R, -O.X, -O.Y);
  return R;
}

TRect TMyImageLayered::BufferToScreenRect(TRect R) {
  const TPoint O = GetBufferOrigin();
  OffsetRect(R, O.X, O.Y);
  return R;
}

bool TMyImageLayered::BackgroundNeedsChecker() const {
  if (Layers.GetCount() == 0) return false;
  const TLayerItem& B = Layers.GetItem(0);
  return B.Image.Transparent() || !B.Mask.Empty() || !B.Visible || B.Opacity < 100;
}

void TMyImageLayered::InvalidateLayerRect(TRect R) {
  // The shadow's area is R moved by the offset and widened by the blur, and the union covers both.
  // For R (10, 10, 50, 50), offset (5, 5) and blur 3, the shadow takes (12, 12, 58, 58) and the
  // result is (10, 10, 58, 58).
  if (const TLayerItem* L = GetActiveLayer(); L && L->ShadowParams.Enabled) {
    TRect S = R;
    OffsetRect(S, L->ShadowParams.DX, L->ShadowParams.DY);
    InflateRect(S, L->ShadowParams.Blur, L->ShadowParams.Blur);
    UnionRect(R, R, S);
  }
  InvalidateImageRect(LayerToImageRect(R));
}

void TMyImageLayered::SyncPictureSize() {
  if (Layers.GetCount() == 0) return;
  const TBitmap& B = Layers.GetItem(0).Image;
  if (Picture.Width() == B.Width() && Picture.Height() == B.Height()) return;
  NewBitmap24(Picture, B.Width(), B.Height(), clWhite);
  PictureChanged();
}

// --- flattening ---

void TMyImageLayered::FlattenToPicture(bool IncludeHidden) {
  SyncPictureSize();
  FlattenRect(Picture, 0, 0, UnboundedRect, IncludeHidden);
}

// The offsets are negated: with X = 100, a layer at canvas column 130 lands on Target's column 30.
void TMyImageLayered::FlattenRegion(int X, int Y, TBitmap& Target) {
  FlattenRect(Target, -X, -Y, GraphicRect(Target), false);
}

void TMyImageLayered::FlattenRegionWithMask(int X, int Y, TBitmap& Mask, TBitmap& Target) {
  FlattenWithMask(Target, Mask, -X, -Y);
}

// Draws over what Target holds. The fill with FlattenBackground is made when the background may
// show through; otherwise pixels of Target that no layer reaches keep their old values.
// IncludeHidden brings in hidden layers, but not those of zero opacity.
void TMyImageLayered::FlattenRect(TBitmap& Target, int DX, int DY, TRect R, bool IncludeHidden) {
  std::vector<TLayerPass> Passes;
  for (int i = 0; i < Layers.GetCount(); ++i) {
    TLayerItem& L = Layers.GetItem(i);
    if ((!L.Visible && !IncludeHidden) || L.Opacity == 0) continue;
    Passes.push_back({&L, !(&L == GetActiveLayer() && LayerMoveState == 2)});
  }
  const bool Checker = BackgroundNeedsChecker();
  ComposeLayers(
      Passes, Target, R,
      [&](TRect B) {
        if (Checker) DrawColorLayerNormal(Target, FlattenBackground, 100, false, B);
      },
      [=](TRect C) { return Moved(C, DX, DY); }, [=](TRect T) { return Moved(T, -DX, -DY); });
}

void TMyImageLayered::DrawLayerToBitmap(TLayerItem& Item, TBitmap& Target, int DX, int DY, TRect R,
                                        bool IncludeHidden) {
  if ((!Item.Visible && !IncludeHidden) || Item.Opacity == 0) return;
  const bool Dragged = &Item == GetActiveLayer() && LayerMoveState == 2;
  DrawLayerInto(
      Item, Target, R, !Dragged, [=](TRect C) { return Moved(C, DX, DY); },
      [=](TRect T) { return Moved(T, -DX, -DY); });
}

// Neither target is cleared here: coverage builds up on what TargetMask holds, so a fresh mask
// must start at 255, as GetFlattened's white one does. The order is bottom first, since a layer
// blends with the result below it.
void TMyImageLayered::FlattenWithMask(TBitmap& TargetColour, TBitmap& TargetMask, int DX, int DY) {
  for (int i = 0; i < Layers.GetCount(); ++i) MergeLayerToTarget(Layers.GetItem(i), TargetColour, TargetMask, DX, DY);
}

void TMyImageLayered::MergeLayerToTarget(TLayerItem& Item, TBitmap& TargetColour, TBitmap& TargetMask, int DX,
                                         int DY) {
  if (!Item.Visible || Item.Opacity == 0) return;
  switch (Item.Kind) {
    case lkBitmap:
    case lkText:
      // Text is drawn here as in FlattenRect, or a loaded document would export without it.
      if (Item.Kind == lkText && !Item.LayerData) return;
      if (Item.LayerData) Item.LayerData->Render(Item);
      if (Item.ShadowParams.Enabled) {
        const std::unique_ptr<TLayerItem> Shadow = MakeShadowLayer(Item);
        // The opacities are percentages that multiply: 50 for the layer and 60 for its shadow give
        // 30. The cap at 255 keeps the cast to uint8_t from wrapping. The shadow is merged before
        // its layer, with blend mode 0 whatever the layer's own.
        Shadow->Opacity = uint8_t(std::min(Item.Opacity * Shadow->Opacity / 100, 255));
        MergeLayerIntoLayer(Shadow->Image, &Shadow->Mask, 0, TargetColour, &TargetMask, Shadow->Position.X + DX,
                            Shadow->Position.Y + DY, UnboundedRect, Shadow->Opacity);
      }
      MergeLayerIntoLayer(Item.Image, &Item.Mask, ModeOf(Item), TargetColour, &TargetMask, Item.Position.X + DX,
                          Item.Position.Y + DY, UnboundedRect, Item.Opacity);
      break;
    case lkAdjustment:
      // An adjustment changes colours and is not given the mask, so it cannot make a transparent
      // area opaque.
      DrawAdjustmentLayer(TargetColour, Item.AdjustParams, Item.Opacity, UnboundedRect);
      break;
    case lkColorFill:
      MergeColorLayerIntoLayer(Item.FillColor, ModeOf(Item), TargetColour, &TargetMask, Item.FillInvert != 0,
                               UnboundedRect, Item.Opacity);
      break;
  }
}

// The image is one flat colour and the mask gives the shadow its shape. The sizes are clamped at 0
// for an empty shadow rectangle, and Position takes that rectangle's corner, not the item's.
std::unique_ptr<TLayerItem> TMyImageLayered::MakeShadowLayer(const TLayerItem& Item) const {
  auto Shadow = std::make_unique<TLayerItem>();
  const TShadowParams& P = Item.ShadowParams;
  TRect R;
  GetLayerShadowRect(Item.GetBounds(), P, R);
  NewLayerBitmap(Shadow->Image, std::max(R.Width(), 0), std::max(R.Height(), 0), TColor(P.Color));
  MakeLayerShadowMask(Item.Mask, Shadow->Mask, Item.Image.Width(), Item.Image.Height(), P);
  Shadow->Position = R.TopLeft();
  Shadow->Opacity = uint8_t(ShadowOpacity(P));
  return Shadow;
}

void TMyImageLayered::GetFlattened(TBitmap& Target) {
  if (Layers.GetCount() == 0) return;
  SyncPictureSize();
  const TLayerItem& B = Layers.GetItem(0);
  // A visible background without a mask goes through Picture, which holds the flattened image
  // afterwards. A lone masked layer at full opacity needs no merging and is converted directly. In
  // the other cases colour and coverage are gathered apart, the mask starting fully transparent,
  // and joined at the end.
  if (B.Mask.Empty() && B.Visible) {
    FlattenRect(Picture, 0, 0, UnboundedRect, false);
    CopyBitmap24(Picture, Target);
    return;
  }
  if (Layers.GetCount() == 1 && B.Visible && B.Opacity == 100) {
    MergeLayerToRGBA(B.Image, B.Mask, Target);
    return;
  }
  TBitmap Colour, Mask;
  NewLayerBitmap(Colour, B.Image.Width(), B.Image.Height(), clWhite);
  NewLayerBitmap(Mask, B.Image.Width(), B.Image.Height(), clWhite);
  FlattenWithMask(Colour, Mask, 0, 0);
  MergeLayerToRGBA(Colour, Mask, Target);
}

TColor TMyImageLayered::GetColorAt(int X, int Y, bool FromFlattened) {
  if (Layers.GetCount() == 0) return clNone;
  if (FromFlattened) {
    SyncPictureSize();
    if (X < 0 || Y < 0 || X >= Picture.Width() || Y >= Picture.Height()) return clNone;
    // One pixel is composed, straight into Picture, so the rest of Picture may still be older than
    // the layers. The bounds test above comes after SyncPictureSize, which may have changed the
    // size.
    FlattenRect(Picture, 0, 0, TRect(X, Y, X + 1, Y + 1), false);
    return Picture.GetPixel(X, Y);
  }
  const TLayerItem* L = GetActiveLayer();
  if (!L) return clNone;
  const TPoint P = ImageToLayerPoint(TPoint(X, Y));
  if (P.X < 0 || P.Y < 0 || P.X >= L->Image.Width() || P.Y >= L->Image.Height()) return clNone;
  return L->Image.GetPixel(P.X, P.Y);
}

void TMyImageLayered::Assign(const TMyImageLayered* Source) {
  if (Source == this) return;
  if (!Source) {
    Picture.Clear();
    PictureChanged();
    Layers.Clear();
    Invalidate();
    return;
  }
  Picture.Assign(Source->Picture);
  Layers.Assign(Source->Layers);
  ResolutionX = Source->ResolutionX;
  ResolutionY = Source->ResolutionY;
  Comment = Source->Comment;
  ColorCount = Source->ColorCount;
  SyncPictureSize();
  PictureChanged();
}

// --- composition for display ---

bool TMyImageLayered::Smoothing() const {
  // At zoom 0.5 both modes smooth; at zoom 1 or 2 just omAllways does. ComposeRect uses the answer
  // to choose between drawing at the view's scale and going through Picture.
  return OptimizeMode() == omAllways || (OptimizeMode() == omReduction && GetZoom() < 1);
}

void TMyImageLayered::PaintImage() {
  // Stands for the background's change notification: a new canvas size
  // reaches Picture, and with it the layout, before anything is drawn.
  SyncPictureSize();
  TMyImage::PaintImage();
}

void TMyImageLayered::PrepareBuffer() {
  const TRect V = GetVisibleImageRect();
  const int W = std::max(V.Width(), 0), H = std::max(V.Height(), 0);
  if (Buffer.Width() == W && Buffer.Height() == H && Buffer.PixelFormat() == pf24bit) return;
  NewBitmap24(Buffer, W, H, clWhite);
  if (SelectionControl && SelectionControl->Visible()) SelectionControl->RedrawBufferedOutline();
}

void TMyImageLayered::DrawImage(bool WithFrame) {
  if (Layers.GetCount() == 0) {
    TMyImage::DrawImage(WithFrame);
    return;
  }
  const TRect Clip = Canvas().ClipRect();
  if (Clip.IsEmpty()) return;
  if (WithFrame) DrawFrame(Canvas());
  ComposeRect(Clip);
  BlitBuffer(Clip);
}

void TMyImageLayered::ComposeRect(TRect R) {
  if (!IntersectRect(R, R, GetVisibleImageRect())) return;
  // Partial repaints come without a full paint before them.
  PrepareBuffer();
  const bool Smooth = Smoothing();
  const TRect B = ScreenToBufferRect(R);
  TCanvas& C = Buffer.Canvas();
  // The clip confines the frame and the grid to the part composed now. The frame is drawn with an
  // XOR pen, so a second pass over pixels not composed again would cancel it.
  C.SetClipRect(B);
  // PreviewMode comes first and draws Picture as it stands. A background that shows through is
  // drawn at the view's scale over the checkerboard, since flattening would fill it with
  // FlattenBackground; a smoothed view of an opaque one goes through Picture.
  if (PreviewMode) DrawPictureOnly(B);
  else if (BackgroundNeedsChecker() || !Smooth) ComposeLayersDirect(B);
  else ComposeViaPicture(B);
  if (FShowLayerFrame) DrawActiveLayerFrame();
  if (ShowGrid) {
    const TPoint O = GetBufferOrigin();
    DrawGrid(C, -O.X, -O.Y);
  }
  C.ResetClipRect();
}

void TMyImageLayered::ComposeLayersDirect(TRect R) {
  const bool Checker = BackgroundNeedsChecker();
  if (Checker && !FChecker) FChecker = CreateCheckerBitmap(CheckerSize);
  auto ToDest = [this](TRect C) { return ImageToBufferRect(C); };
  auto ToCanvas = [this](TRect B) { return BufferToImageRect(B); };
  // As DrawCheckerboard, with the view's geometry taken before the bands.
  const TRect I = GetImageScreenRect();
  const TPoint O = GetBufferOrigin();
  auto Under = [&](TBitmap& Dest, TRect B) {
    if (Checker) TilePatternRect(*FChecker, Dest, I.Left - O.X, I.Top - O.Y, B, 100);
  };
  // The kept copy has the view's scale and scroll position drawn into it, so these go into the
  // key: scrolling moves Image even while Origin stays at (0, 0).
  if (KeepingBelow()) {
    TBelowKey Key = BelowKey(Buffer, Checker);
    Key.Image = I;
    Key.Origin = O;
    Key.Zoom = GetZoom();
    Key.CheckerSize = CheckerSize;
    ComposeOverBelow(FBelow, std::move(Key), Buffer, R, Under, ToDest, ToCanvas);
    return;
  }
  FBelow.reset();
  ComposeLayers(
      VisiblePasses(*this, 0, Layers.GetCount()), Buffer, R, [&](TRect B) { Under(Buffer, B); }, ToDest, ToCanvas);
}

bool TMyImageLayered::KeepingBelow() const {
  // The index must be above 0, as below the background there is nothing to keep.
  return FActiveEdits > 0 && ActiveIndex > 0 && ActiveIndex < Layers.GetCount();
}

TMyImageLayered::TBelowKey TMyImageLayered::BelowKey(const TBitmap& Dest, bool Checker) const {
  TBelowKey Key;
  Key.Size = TSize(Dest.Width(), Dest.Height());
  Key.Checker = Checker;
  Key.ActiveIndex = ActiveIndex;
  Key.ActiveSerial = Layers.GetItem(ActiveIndex).Serial;
  Key.Layers.reserve(size_t(ActiveIndex));
  for (int i = 0; i < ActiveIndex; ++i) Key.Layers.push_back(StampOf(Layers.GetItem(i)));
  return Key;
}

template <class TUnder, class TToDest, class TToCanvas>
void TMyImageLayered::ComposeOverBelow(std::unique_ptr<TBelowCache>& Kept, TBelowKey Key, TBitmap& Dest, TRect R,
                                       TUnder Under, TToDest ToDest, TToCanvas ToCanvas) {
  // On a mismatch the old copy is freed before the new one is allocated, so two full bitmaps are
  // not held at once. The new copy covers the whole target, not just R, because later repaints may
  // ask for other parts, and it is stored after it is finished.
  if (!Kept || !(Kept->Key == Key)) {
    Kept.reset();
    auto Below = std::make_unique<TBelowCache>();
    TBitmap& P = Below->Pixels;
    NewBitmap24(P, Dest.Width(), Dest.Height(), clWhite);
    ComposeLayers(
        VisiblePasses(*this, 0, ActiveIndex), P, GraphicRect(P), [&](TRect B) { Under(P, B); }, ToDest, ToCanvas);
    Below->Key = std::move(Key);
    Kept = std::move(Below);
  }
  const TBitmap& P = Kept->Pixels;
  ComposeLayers(
      VisiblePasses(*this, ActiveIndex, Layers.GetCount()), Dest, R,
      [&](TRect B) {
        // Three bytes a pixel: a band from X 100, 50 wide, copies 150 bytes starting at byte 300.
        // The key includes the target's size, so the same row and offset exist in both bitmaps.
        const size_t Bytes = size_t(B.Width()) * 3;
        for (int y = B.Top; y < B.Bottom; ++y)
          std::memcpy(Dest.ScanLine(y) + size_t(B.Left) * 3, P.ScanLine(y) + size_t(B.Left) * 3, Bytes);
      },
      ToDest, ToCanvas);
}

void TMyImageLayered::DrawCheckerboard(TRect R) {
  if (!FChecker) FChecker = CreateCheckerBitmap(CheckerSize);
  const TRect I = GetImageScreenRect();
  const TPoint O = GetBufferOrigin();
  TilePatternRect(*FChecker, Buffer, I.Left - O.X, I.Top - O.Y, R, 100);
}

void TMyImageLayered::ComposeViaPicture(TRect R) {
  TRect Needed = BufferToImageRect(R);
  GrowForZoom(Needed);
  if (KeepingBelow()) {
    // As FlattenRect, the layers below the active one flattened once.
    const bool Checker = BackgroundNeedsChecker();
    auto Under = [&](TBitmap& P, TRect B) {
      if (Checker) DrawColorLayerNormal(P, FlattenBackground, 100, false, B);
    };
    // Picture is at the canvas's scale, so the view's fields stay at their defaults and scrolling
    // or zooming leaves the copy valid. The fill colour is painted into the copy and therefore
    // belongs to the key.
    TBelowKey Key = BelowKey(Picture, Checker);
    Key.Background = FlattenBackground;
    auto Same = [](TRect C) { return C; };
    ComposeOverBelow(FFlatBelow, std::move(Key), Picture, Needed, Under, Same, Same);
  } else {
    FFlatBelow.reset();
    FlattenRect(Picture, 0, 0, Needed, false);
  }
  DrawPictureOnly(R);
}

void TMyImageLayered::DrawPictureOnly(TRect R) {
  // Dest is the whole picture's place in the buffer and may reach beyond it; R limits what is
  // drawn. Stretching from the full rectangle keeps a partial repaint aligned with a full one.
  const TRect Dest = ImageToBufferRect(GraphicRect(Picture));
  if (ZoomEngine().Halftone) StretchDrawHalftone(Picture, Buffer, Dest, R);
  else StretchDrawNearest(Picture, Buffer, Dest, R);
}

void TMyImageLayered::DrawLayerToView(int I, TRect R) {
  TLayerItem& L = Layers.GetItem(I);
  if (!L.Visible || L.Opacity == 0) return;
  // The shadow of the layer being dragged waits for the end of the drag.
  const bool Dragged = I == ActiveIndex && LayerMoveState == 2;
  DrawLayerInto(
      L, Buffer, R, !Dragged, [this](TRect C) { return ImageToBufferRect(C); },
      [this](TRect B) { return BufferToImageRect(B); });
}

void TMyImageLayered::DrawActiveLayerFrame() {
  if (ActiveIndex <= 0 || !GetActiveLayer()) return;
  const TRect F = ImageToBufferRect(GetActiveLayer()->GetBounds());
  TCanvas& C = Buffer.Canvas();
  // The grid may be drawn on the same canvas afterwards, so pen and brush are put back at the end.
  const TPen Pen = C.Pen;
  const TBrush Brush = C.Brush;
  C.Pen = TPen{ActiveLayerFrameColor, 1, psDot, pmXor};
  C.Brush.Style = bsClear;
  C.MoveTo(F.Left, F.Top);
  C.LineTo(F.Right - 1, F.Top);
  C.LineTo(F.Right - 1, F.Bottom - 1);
  C.LineTo(F.Left, F.Bottom - 1);
  C.LineTo(F.Left, F.Top);
  C.Pen = Pen;
  C.Brush = Brush;
}

void TMyImageLayered::BlitBuffer(TRect R) {
  if (!IntersectRect(R, R, GetVisibleImageRect())) return;
  TCanvas& Screen = Canvas();
  TCanvas& From = Buffer.Canvas();
  const TRect B = ScreenToBufferRect(R);
  // The copy widens every pixel to the screen's four bytes; on one core it
  // took a fifth of a full repaint. Bands write disjoint rows and only read
  // the canvases' state.
  constexpr int64_t OneThreadPixels = 1 << 17;
  // Threads are used for large areas: 400 by 300 is 120000 pixels, below 131072, and goes in one
  // call. The product is taken in 64 bits so that it cannot overflow an int.
  if (int64_t(R.Width()) * R.Height() < OneThreadPixels) {
    Screen.CopyRect(R, From, B);
    return;
  }
  ParallelRows(R.Top, R.Bottom, 32, [&](int y0, int y1) {
    // The band's offset within R is carried over to B: with R.Top 40 and B.Top 0, screen rows 72
    // to 104 come from buffer rows 32 to 64.
    Screen.CopyRect(TRect(R.Left, y0, R.Right, y1), From, TRect(B.Left, B.Top + y0 - R.Top, B.Right, B.Top + y1 - R.Top));
  });
}

void TMyImageLayered::ImageScrolled(int DX, int DY) {
  if (SelectionControl && SelectionControl->Visible() && SelectionControl->BufferedOutline())
    SelectionControl->ScrollBuffer(-DX, -DY);
  TMyImage::ImageScrolled(DX, DY);
}

// A keyed background does not count here, unlike in BackgroundNeedsChecker, and a document without
// layers gives false.
bool IsBackgroundTransparent(const TMyImageLayered& Doc) {
  if (Doc.Layers.GetCount() == 0) return false;
  const TLayerItem& B = Doc.Layers.GetItem(0);
  return !B.Mask.Empty() || !B.Visible || B.Opacity < 100;
}
