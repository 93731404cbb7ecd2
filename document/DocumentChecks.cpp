/*
 * Tests a document or the clipboard before a command goes on, warning through one shared helper
 * when a test fails, and gathers the figures for the image information.
 */
#include "document/DocumentChecks.h"

#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "platform/Clipboard.h"
#include "raster/pixels/ColorCount.h"

namespace {
bool GoOnOrWarn(bool GoOn, const std::string& Warning) {
  if (!GoOn) ShowWarning(Warning);
  return GoOn;
}
}  // namespace

bool CheckSingleLayer(const TMyImageLayered& Doc) { return GoOnOrWarn(Doc.Layers.GetCount() == 1, GetTrDlgLayer1); }

bool CheckSeveralLayers(const TMyImageLayered& Doc) { return GoOnOrWarn(Doc.Layers.GetCount() > 1, GetTrDlgLayer4); }

// One text layer is enough to stop. The helper answers false after warning, and the negation turns
// that into this function's "stop".
bool WarnIfTextLayers(const TMyImageLayered& Doc) {
  for (int i = 0; i < Doc.Layers.GetCount(); ++i)
    if (Doc.Layers.GetItem(i).Kind == lkText) return !GoOnOrWarn(false, GetTrDlgLayer2);
  return false;
}

bool CheckClipboardImage() { return GoOnOrWarn(ClipboardHasPicture(), GetTrDlgGlb7); }

TImageInfoFacts ImageInfoFacts(TMyImageLayered& Doc) {
  TImageInfoFacts Info;
  Info.Resolution = Doc.ResolutionX;
  // Without layers only the resolution is filled in, as layer 0 supplies the size.
  if (Doc.Layers.GetCount() == 0) return Info;
  const TBitmap& Background = Doc.Layers.GetItem(0).Image;
  Info.Width = Background.Width();
  Info.Height = Background.Height();
  for (int i = 0; i < Doc.Layers.GetCount(); ++i) {
    const TLayerItem& L = Doc.Layers.GetItem(i);
    // Widened before multiplying, so large layers do not overflow int. A picture of 100 by 50 adds
    // 15000 bytes.
    Info.MemorySize += int64_t(L.Image.Width()) * L.Image.Height() * 3 + int64_t(L.Mask.Width()) * L.Mask.Height() * 3;
  }
  Doc.FlattenToPicture(false);
  Info.ColorCount = CountBitmapColors(Doc.Picture);
  return Info;
}
