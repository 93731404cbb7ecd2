// The picture as a whole: building it from bitmaps and other pictures, its
// palette, its options and its reports.
#include "formats/gif/GIFImage.h"
#include "raster/pixels/FixedPalettes.h"

// Builds a picture's frames from bitmaps or other pictures and chooses the palette it shows.
// Assigning clears the picture and then adds frames, each filled by the frame's own Assign, while
// GetPalette caches its result until the global colour table changes.
bool GIFPaletteDisplay = false;

namespace {
bool AnimationMode = false;
}

void SetGIFAnimationMode(bool on) { AnimationMode = on; }
bool GIFAnimationMode() { return AnimationMode; }

void TGIFImage::SetQuantizeBits(int value) {
  if (value < 3 || value > 8) throw GIFException("Invalid Bits Per Pixel value");
  FQuantizeBits = value;
}

void TGIFImage::ReportProgress(int stage, int percent, const std::string& message) {
  if (OnProgress) OnProgress(stage, percent, message);
}

void TGIFImage::GlobalColorMapChanged() {
  FPaletteCache.clear();
  for (int i = 0; i < FFrames.Count(); ++i)
    if (FFrames[i]->ColorMap().Count() == 0) FFrames[i]->ColorMapChanged();
}

bool TGIFImage::DoesDisplayDither() const {
  // The default flags 0x060F hold both bits, so the answer is then GIFPaletteDisplay; with 0x0400
  // cleared, 0x0200 alone gives true.
  return (DisplayFlags & 0x0200) && (!(DisplayFlags & 0x0400) || GIFPaletteDisplay);
}

TPaletteEntries TGIFImage::GetPalette() {
  if (!FPaletteCache.empty()) return FPaletteCache;
  // The flag is set while the first frame is asked for its palette, so a request that comes back
  // here throws instead of recursing without end. The guard's destructor resets it on exceptions
  // too.
  if (FMakingPalette) throw GIFException("No global or local color table defined");
  struct TGuard {
    bool& Flag;
    explicit TGuard(bool& f) : Flag(f) { Flag = true; }
    ~TGuard() { Flag = false; }
  } guard(FMakingPalette);
  if (DoesDisplayDither()) {
    FPaletteCache = ColorCubePalette();
  } else if (GlobalColorMap().Count() > 0) {
    FPaletteCache = GlobalColorMap().MakePalette();
  } else if (FFrames.Count() > 0) {
    // Returned without filling the cache, so the next call asks the frame again.
    return FFrames[0]->GetPalette();
  }
  return FPaletteCache;
}

// The picture keeps no rendering of its own: only the cache changes.
void TGIFImage::SetPalette(const TPaletteEntries& palette) { FPaletteCache = palette; }

int TGIFImage::Add(std::unique_ptr<TGIFSubImage> frame) { return FFrames.Add(std::move(frame)); }

int TGIFImage::Add(const TBitmap& source) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  // The frame joins the list only once it is filled; if this throws, the list is unchanged.
  frame->Assign(source);
  return FFrames.Add(std::move(frame));
}

int TGIFImage::Add(const TGraphic& source) {
  auto frame = std::make_unique<TGIFSubImage>(this);
  frame->Assign(source);
  return FFrames.Add(std::move(frame));
}

void TGIFImage::Assign(const TGIFImage& source) {
  // Clear would otherwise destroy the source before it is copied.
  if (&source == this) return;
  Clear();
  FHeader->Assign(*source.FHeader);
  DisplayFlags = source.DisplayFlags;
  ReductionMethod = source.ReductionMethod;
  DitherMethod = source.DitherMethod;
  const int count = source.FFrames.Count();
  ReportProgress(0, 0, "Copying...");
  for (int i = 0; i < count; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(this);
    frame->Assign(*source.FFrames[i]);
    FFrames.Add(std::move(frame));
    // Three frames report 33, 66 and 100; with no frames the loop, and so the division, is
    // skipped.
    ReportProgress(1, (i + 1) * 100 / count, "Copying...");
  }
  FImageCount = source.FImageCount;
  ReportProgress(2, 100, "Copying...");
}

void TGIFImage::Assign(const TBitmap& source) {
  Clear();
  Add(source);
}

void TGIFImage::Assign(const TGraphic& source) {
  // Tested first so that a GIF source keeps all its frames instead of becoming one.
  if (const auto* gif = dynamic_cast<const TGIFImage*>(&source)) {
    Assign(*gif);
    return;
  }
  Clear();
  Add(source);
}

void TGIFImage::AssignTo(TBitmap& dest) const {
  if (Empty()) {
    dest = TBitmap();
    return;
  }
  FFrames[0]->AssignTo(dest);
}
