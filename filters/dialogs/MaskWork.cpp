/*
 * Shapes a grey picture to the work rectangle and lets an effect through its dark parts onto the
 * active layer; white parts keep the layer as it was. PrepareMaskPicture and then
 * ApplyStoredOrientation ready the picture once, and ApplyMaskEffect builds a new fitted mask from
 * it on each run, leaving the picture itself unchanged. The mode then decides what goes through
 * the mask and whether the layer's pixels, its mask or the background's key colour receive it.
 * ApplyTexture is a separate route that uses the picture directly as relief.
 */
#include "filters/dialogs/MaskWork.h"

#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/FilterParams.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"

const TFilterParams& MaskOverlayParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    // The entries of LstFormat stand in the order of TMaskMode, which is why mmColour can serve as
    // the default index.
    R.Params = {SpinParam("SEOpacite", 10, 100, 100, 0),
                ColorParam("ColorEdit", clWhite, 0),
                ComboParam("LstFormat", {"Couleur", "Niveau de gris", "Flou gaussien", "Motif", "Transparence"},
                           mmColour, 0),
                CheckBoxParam("CBFlou", "Flou", false, 0),
                CheckBoxParam("CBBichromie", "Bichromie", false, 0),
                RadioButtonParam("RBAjuster", "Etirer le masque", true, 0),
                RadioButtonParam("RBRepeter", "Répéter le masque", false, 0)};
    return R;
  }();
  return P;
}

namespace {

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

constexpr TResizeQuality Bilinear = 1;
constexpr int WhiteFringe = 12;
constexpr int MaskBlurSigma = 2;
constexpr int BlurModeSigma = 3;

}  // namespace

void PrepareMaskPicture(TBitmap& Picture) {
  Picture.SetPixelFormat(pf24bit);
  Picture.SetTransparent(false);
  Grayscale24(Picture, Whole(Picture));
}

void ApplyStoredOrientation(TBitmap& Picture, bool Negative, int Angle) {
  if (Negative) Invert24(Picture, Whole(Picture));
  switch (Angle) {
    case 90: RotateBitmap90(Picture, true); break;
    case 180: RotateBitmap180(Picture); break;
    case 270: RotateBitmap90(Picture, false); break;
    default: break;
  }
}

// The mask is built in a local bitmap and moved out at the end. The blur comes before the
// threshold, so "Flou" with "Bichromie" rounds the outlines yet still ends in pure black and
// white.
void BuildFittedMask(const TBitmap& Picture, int W, int H, bool Stretch, bool Blur, bool Threshold, bool Invert,
                     TBitmap& Fitted) {
  TBitmap F;
  if (Stretch) {
    ResizeBitmapTo(W, H, Bilinear, F, Picture);
    F.SetPixelFormat(pf24bit);
    // Resampling can leave pixels just short of white, which would let a faint trace of the effect
    // through.
    ReplaceColor24(F, clWhite, clWhite, WhiteFringe, Whole(F));
  } else {
    NewBitmap24(F, W, H, clWhite);
    FillPattern24(Picture, F, 0, 0, Whole(F));
  }
  if (Blur) GaussianBlurMask(F, MaskBlurSigma, Whole(F));
  if (Threshold) Threshold24(F, 128, clBlack, clWhite, Whole(F));
  if (Invert) Invert24(F, Whole(F));
  Fitted = std::move(F);
}

bool TransparencyOffered(const TEditContext& Ctx) {
  const TLayerItem* Layer = Ctx.Layer();
  if (!Layer) return false;
  // A masked layer qualifies however many layers there are; without a mask, the background of a
  // two-layer document is refused.
  if (!Layer->Mask.Empty()) return true;
  return IsBackgroundActive(Ctx) && Ctx.Document.Layers.GetCount() == 1;
}

void ApplyMaskEffect(TEditContext& Ctx, const TBitmap& Picture, const TBitmap& Before, TRect W,
                     const TMaskOverlay& P) {
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer || Picture.Empty() || W.IsEmpty()) return;
  TBitmap& Image = Layer->Image;
  const bool HasMask = !Layer->Mask.Empty();
  const bool KeyColour = P.Mode == mmTransparency && !HasMask;
  // Refused where the key colour would land outside the undo item.
  if (KeyColour && !TransparencyOffered(Ctx)) return;
  // One pass for the effect itself and one for each blur: mode "Flou gaussien" with "Flou" ticked
  // makes 3.
  TProgressPasses Passes(1 + (P.Blur ? 1 : 0) + (P.Mode == mmBlur ? 1 : 0));
  TBitmap F;
  // A pixel either has the key colour or not, so that case forces a two-level mask. Grey and blur
  // modes invert the mask because there it marks where the old picture returns, not where the
  // effect goes.
  BuildFittedMask(Picture, W.Width(), W.Height(), P.Stretch, P.Blur, P.Bichromy || KeyColour,
                  P.Mode == mmGrey || P.Mode == mmBlur, F);
  const TRect FR = Whole(F);
  TBitmap& Background = Ctx.Document.Layers.GetItem(0).Image;
  switch (P.Mode) {
    case mmColour: FillThroughMask24(F, FR, Image, W.Left, W.Top, W, P.Colour, P.Opacity); break;
    case mmGrey:
    case mmBlur: {
      if (P.Mode == mmGrey) Grayscale24(Image, W);
      else GaussianBlur24(Image, BlurModeSigma, W);
      // The effect has covered all of W by now. The old pixels, cropped to line up with F, come
      // back through the inverted mask, and then the old picture is laid over everything at the
      // remaining strength: Opacity 70 pastes it at 30 percent.
      TBitmap Copy;
      CropBitmap(Before, Copy, W);
      PasteRegionMaskedOpacity24(Copy, Whole(Copy), Image, W.Left, W.Top, W, 100, &F);
      PasteRegionOpacity24(Before, Whole(Before), Image, 0, 0, W, 100 - P.Opacity);
      break;
    }
    case mmPattern: {
      TBitmap Colour, PatternMask;
      // With no usable pattern the layer's pixels stay as they are, but the key colour switch
      // after the switch block still runs.
      if (P.PatternFile.empty() || !LoadPatternBitmaps(P.PatternFile, Colour, PatternMask)) break;
      if (!PatternMask.Empty()) MaxMaskTiled24(PatternMask, F, 0, 0, FR);
      FillPatternThroughMask24(F, FR, Image, W.Left, W.Top, W, Colour, P.Opacity);
      break;
    }
    case mmTransparency:
      if (HasMask) {
        // Only the layer's mask is painted here; Image keeps its pixels.
        FillThroughMask24(F, FR, Layer->Mask, W.Left, W.Top, W, clWhite, P.Opacity);
      } else {
        FillThroughMask24(F, FR, Background, W.Left, W.Top, W, NeutralKeyColor, 100);
        Background.SetTransparentColor(NeutralKeyColor);
      }
      break;
    default: break;
  }
  // Runs for every mode that gets this far, so going from "Transparence" by key colour to another
  // mode turns the key off again.
  Background.SetTransparent(KeyColour);
}

void ApplyTexture(const TBitmap& Texture, TBitmap& Layer, TRect W, int Opacity, int Scale, int Relief) {
  ApplyTextureReliefScaled24(Texture, Layer, W, Scale / 100.0, Opacity);
  if (Relief <= 0) return;
  // The weights add up to 1, so flat areas keep their level: 100 gives 3 x 100 - 2 x 100 = 100.
  // Only differences between neighbours are embossed.
  static constexpr TKernel3x3 ReliefKernel{{0, 1, 0, 1, 1, -1, 0, -1, 0}, 1, 0};
  ApplyKernel3x3(Layer, ReliefKernel, Relief, W);
}
