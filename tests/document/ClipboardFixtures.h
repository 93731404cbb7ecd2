#pragma once
// An active image window with a live selection, and a clipboard held in
// memory, for the clipboard exchange's tests.
#include <memory>
#include <optional>

#include "UndoFixtures.h"
#include "document/ClipboardData.h"
#include "document/SelectionControl.h"
#include "document/PaletteColors.h"
#include "raster/pixels/BitmapUtils.h"

namespace clip_test {

using namespace undo_test;

// A vector picture that covers the inner part of its area: the rectangle
// Inner (in hundredths of its size) is painted in Colour but for the Hole
// inside it; the rest is left.
class TFakeMetafile : public TMyMetaFile {
 public:
  TFakeMetafile(int MMW, int MMH, bool IsTransparent, TRect InnerPercent, TColor C)
      : W(MMW), H(MMH), IsTransparentFlag(IsTransparent), Inner(InnerPercent), Colour(C) {}
  int MMWidth() const override { return W; }
  int MMHeight() const override { return H; }
  bool Transparent() const override { return IsTransparentFlag; }
  void Draw(TBitmap& Target, const TRect& R) const override {
    const TRect P(R.Left + R.Width() * Inner.Left / 100, R.Top + R.Height() * Inner.Top / 100,
                  R.Left + R.Width() * Inner.Right / 100, R.Top + R.Height() * Inner.Bottom / 100);
    const TRect E(R.Left + R.Width() * Hole.Left / 100, R.Top + R.Height() * Hole.Top / 100,
                  R.Left + R.Width() * Hole.Right / 100, R.Top + R.Height() * Hole.Bottom / 100);
    for (int y = P.Top; y < P.Bottom; ++y)
      for (int x = P.Left; x < P.Right; ++x)
        if (!PtInRect(E, TPoint{x, y})) Target.SetPixel(x, y, Varied ? TColor(Colour + ((x + y) % 7 << 8)) : Colour);
  }
  TRect Hole;
  bool Varied = false;  // the green channel varies, so that no row or column is uniform
  int W, H;
  bool IsTransparentFlag;
  TRect Inner;
  TColor Colour;
};

// The system clipboard in memory: it keeps a plain 24-bit picture, as the
// real one does.
class TMemoryClipboard : public TClipboard {
 public:
  std::optional<TBitmap> Picture;
  std::optional<TFakeMetafile> Metafile;
  int Clears = 0;

  bool HasBitmap() override { return Picture.has_value(); }
  bool HasMetafile() override { return Metafile.has_value(); }
  bool GetBitmap(TBitmap& Target) override {
    if (!Picture) return false;
    Target = *Picture;
    return true;
  }
  std::unique_ptr<TMyMetaFile> GetMetafile() override {
    return Metafile ? std::make_unique<TFakeMetafile>(*Metafile) : nullptr;
  }
  void SetBitmap(const TBitmap& P) override {
    TBitmap Plain(P);
    Plain.SetPixelFormat(pf24bit);
    Plain.SetTransparent(false);
    Picture = std::move(Plain);
    Metafile.reset();
  }
  void Clear() override {
    ++Clears;
    Picture.reset();
    Metafile.reset();
  }
  TScopedClipboard Install{this};
};

class TFixedPalette : public TPaletteColorSource {
 public:
  TColor Foreground = RGB(10, 200, 30), Background = RGB(250, 240, 230);
  TColor GetPaletteColor(bool Back) override { return Back ? Background : Foreground; }
  TScopedPaletteColorSource Install{this};
};

// A W x H background (a gradient) in the active window, with a live
// selection; the work rectangle is the whole layer until a test sets it.
struct TClipWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  explicit TClipWindow(int W = 60, int H = 40) {
    Navigator.NewFromBitmap(Gradient(W, H, 3), nullptr, "#0");
    Doc.ColorCount = 16777216;
    Doc.ResolutionX = 150;
    WorkRect = TRect(0, 0, W, H);
    ClipboardData().Reset();
  }
  ~TClipWindow() { ClipboardData().Reset(); }
  TLayerItem& Layer() { return *Doc.GetActiveLayer(); }
  void Select(TMyShape Shape, TRect R, bool Inverted = false) {
    Sel.SetShape(Shape);
    Sel.SetSelectionRect(R);
    Sel.SetInverted(Inverted);
    Sel.SetVisible(true);
  }
};

inline int Grey(const TBitmap& B, int X, int Y) { return int(B.GetPixel(X, Y) & 0xFF); }

inline TBitmap CroppedCopy(const TBitmap& B, TRect R) {
  TBitmap C;
  CropBitmap(B, C, R);
  return C;
}

inline bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if ((A.GetPixel(x, y) & 0xFFFFFF) != (B.GetPixel(x, y) & 0xFFFFFF)) return false;
  return true;
}

}  // namespace clip_test
