#pragma once
// Copy and paste through the system clipboard (CurrentClipboard()), which
// carries a plain picture only. The program-wide companion keeps the copy's
// mask, key colour and resolution beside it with a fingerprint of the copied
// picture (its size and three probe pixels); a paste gets them back only while
// the clipboard's picture still matches, that is while it is the program's own
// copy. Vector pictures paste rasterised at screen resolution.
//
// Masks follow the layer-mask convention: 0 opaque, 255 transparent. The copy
// and paste commands work on a context (EditContext.h).
#include <cstdint>

#include "document/ClipboardPaste.h"
#include "document/ShapeManager.h"
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/Types.h"

class TEditContext;

class TClipboardData : public TClipboardPasteSource {
 public:
  TBitmap Mask;  // empty when the copy had none
  TColor TransparentColor = clNone;
  int32_t Width = 0, Height = 0;
  // At (0, 0), (Width - 1, Height - 1) and (Width div 2, Height div 2).
  TColor Probe1 = clNone, Probe2 = clNone, Probe3 = clNone;
  double Resolution = 0;

  // Bitmap null or empty: Clear. Otherwise the picture goes to the clipboard
  // and the companion describes it (Mask null: no mask).
  void SetData(const TBitmap* Bitmap, const TBitmap* Mask, double Resolution);
  // The system clipboard emptied and the companion reset.
  void Clear();
  // The companion alone.
  void Reset();
  // Edit > Copy of the active layer, within the work rectangle.
  void CopyLayer(TEditContext& Ctx);
  // Edit > Copy of the visible layers merged, within the selection rectangle.
  void CopyMerged(TEditContext& Ctx);

  // The clipboard's picture as 24-bit: a raster one, else the vector one
  // rasterised and trimmed; empty when there is neither.
  void GetPicture(TBitmap& Bitmap, bool TakeFingerprint);
  void TakeFingerprint(const TBitmap& Bitmap);
  // Same size, each probe within 12 per channel; an empty picture never matches.
  bool Matches(const TBitmap& Bitmap) const;
  // The normal paste: with the program's own copy, the mask into MaskOut (left
  // alone when there was none) and the key colour; otherwise the companion is reset.
  void PasteWithMask(TBitmap& Bitmap, TBitmap& MaskOut) override;
  // A picture that holds an image and its mask side by side.
  void PasteImageAndMask(TBitmap& Image, TBitmap& MaskOut) override;
  // The picture as mask, with an image of the tool palette's colour.
  void PasteAsMask(TBitmap& Image, TBitmap& MaskOut) override;
  double CopyResolution() override { return Resolution; }
};

// The program-wide companion; the paste commands' source unless a test
// installs another.
TClipboardData& ClipboardData();

// The copied selection shape; Kind -1 while nothing was copied.
struct TMemSel {
  int32_t Kind = -1;
  TRect Rect;  // moved to (0, 0)
  TPointsDataEx Points;  // ssPolygon and ssBitmap
};
TMemSel& MemSel();

// Edit > Paste into: the picture centred on the work rectangle (with Fit,
// first resized to fit it, aspect kept), pasted through the selection into the
// active layer. The caller opens the undo item.
void PasteIntoSelection(TEditContext& Ctx, bool Fit);

// The key colour fills a transparent vector picture's background
// (NeutralKeyColor) and becomes the bitmap's transparent colour. Trim cuts a
// border of the key colour, then one of each side's middle colour.
void RasteriseMetafile(const TMyMetaFile& Metafile, TBitmap& Bitmap, bool Trim);
// Mask (black of Bitmap's size when empty) becomes 255 wherever Bitmap has
// its transparent colour.
void MakeMaskFromKey(const TBitmap& Bitmap, TBitmap& Mask);
