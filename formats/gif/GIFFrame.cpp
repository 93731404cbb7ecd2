// A frame and bitmaps: a frame built from a bitmap or any picture, a frame
// rendered as an 8-bit bitmap with its transparency mask, and frame copies.
#include <unordered_map>

#include "formats/gif/GIFImage.h"
#include "platform/Numerics.h"
#include "raster/pixels/ColorLookup.h"
#include "raster/pixels/ColorReduction.h"
#include "raster/pixels/Dither.h"
#include "raster/pixels/FixedPalettes.h"

namespace {

// Non-zero where the bitmap's pixel has the key colour.
std::vector<uint8_t> KeyMask(const TBitmap& bitmap, TColor key) {
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<uint8_t> mask(size_t(w) * size_t(h), 0);
  // With no key colour nothing is transparent, so the mask stays all zero.
  if (key == clNone) return mask;
  // The top byte of a TColor can carry flags, while RGB leaves it zero. Without this cut a flagged
  // key would match no pixel.
  key &= 0xFFFFFF;
  const TPixelFormat f = bitmap.PixelFormat();
  for (int y = 0; y < h; ++y) {
    uint8_t* m = &mask[size_t(y) * size_t(w)];
    if (f == pf24bit || f == pf32bit) {
      const int step = f == pf32bit ? 4 : 3;
      const uint8_t* s = bitmap.ScanLine(y);
      // Scan lines store blue, green, red, and RGB takes red first, hence the reversed indices. A
      // 32-bit pixel's fourth byte is ignored.
      for (int x = 0; x < w; ++x, s += step) m[x] = RGB(s[2], s[1], s[0]) == key;
    } else {
      for (int x = 0; x < w; ++x) m[x] = TColor(bitmap.GetPixel(x, y)) == key;
    }
  }
  return mask;
}

// Reports progress for the life of a scope: stage 0 on entry, stage 2 on exit. The last report
// says 100 only if Done was called, so a scope left by an exception ends with 0.
class TProgress {
 public:
  TProgress(TGIFImage* image, const char* text) : FImage(image), FText(text) { Report(0, 0); }
  ~TProgress() { Report(2, FDone ? 100 : 0); }
  void Row(int y, int height) {
    // Reports on every 32nd row to keep handler calls few: row 64 of 200 gives 32 percent.
    if (y % 32 == 0) Report(1, y * 100 / height);
  }
  void Done() { FDone = true; }

 private:
  void Report(int stage, int percent) {
    if (FImage) FImage->ReportProgress(stage, percent, FText);
  }
  TGIFImage* FImage;
  const char* FText;
  bool FDone = false;
};

}  // namespace

// Setting the mask to pending along with dropping both bitmaps makes the next Render work out
// transparency again.
void TGIFSubImage::DropRendering() {
  FRendering.reset();
  FRenderingMask.reset();
  FMaskPending = true;
}

void TGIFSubImage::ColorMapChanged() {
  DropRendering();
  FPaletteCache.clear();
}

// --- From bitmaps ---

void TGIFSubImage::Assign(const TBitmap& source) {
  // The old content goes first, so an empty source leaves an empty frame.
  Clear();
  if (source.Empty()) return;
  // Height is 0 after Clear, so setting the width allocates nothing; setting the height then
  // allocates the zeroed pixels. Both calls may also grow the picture's logical screen.
  SetBoundsByIndex(3, source.Width());
  SetBoundsByIndex(4, source.Height());
  const int w = source.Width(), h = source.Height();
  TBitmap reduced;
  const TBitmap* rows = &source;
  const TPixelFormat f = source.PixelFormat();
  // Bitmaps of 1, 4 or 8 bits already hold palette indices and are taken over unchanged; other
  // formats are reduced to few colours first.
  if (f != pf1bit && f != pf4bit && f != pf8bit) {
    TBitmap work(source);
    work.SetTransparent(false);
    reduced = QuantizeBitmap(work, FImage ? FImage->ReductionMethod : 6, FImage ? FImage->DitherMethod : 0, {},
                             FImage ? FImage->QuantizeBits() : 8);
    if (reduced.Empty()) throw GIFException("Unsupported PixelFormat");
    // Leaves just two kinds of row for the loops below: palette indices, or 24-bit colours.
    if (reduced.PixelFormat() != pf8bit) reduced.SetPixelFormat(pf24bit);
    rows = &reduced;
  }
  TProgress progress(FImage, "Converting...");
  const TPixelFormat format = rows->PixelFormat();
  if (format != pf24bit) FColorMap.TakePalette(rows->Palette());
  if (format == pf24bit) {
    std::unordered_map<uint32_t, uint8_t> known;
    // An RGB value has a zero top byte, so this start value matches no pixel and the first one is
    // looked up. Afterwards a run of one colour costs a single lookup.
    uint32_t lastColor = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (int y = 0; y < h; ++y) {
      progress.Row(y, h);
      const uint8_t* s = rows->ScanLine(y);
      uint8_t* d = RowAt(y);
      for (int x = 0; x < w; ++x, s += 3) {
        const uint32_t c = uint32_t(RGB(s[2], s[1], s[0]));
        if (c != lastColor) {
          auto it = known.find(c);
          // A colour seen for the first time gets the next table entry. AppendColor throws at the
          // 257th distinct colour, so the index fits a byte.
          lastIndex = it != known.end() ? it->second : (known[c] = uint8_t(FColorMap.AppendColor(TColor(c))));
          lastColor = c;
        }
        d[x] = lastIndex;
      }
    }
  } else {
    const int bits = rows->BitsPerPixel();
    for (int y = 0; y < h; ++y) {
      progress.Row(y, h);
      const uint8_t* s = rows->ScanLine(y);
      uint8_t* d = RowAt(y);
      if (bits == 8) {
        std::copy(s, s + w, d);
      } else if (bits == 4) {
        // The left pixel of a pair is in the high four bits: x = 5 reads the low half of byte 2.
        for (int x = 0; x < w; ++x) d[x] = (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
      } else {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        for (int x = 0; x < w; ++x) d[x] = (s[x >> 3] >> (7 - (x & 7))) & 1;
      }
    }
  }
  // The mask comes from the source, not from the reduced copy, where reduction may have altered
  // the key colour.
  if (source.Transparent()) ApplyMask(KeyMask(source, source.TransparentColor()));
  // The rendering is made from the pixels when asked for, in the one form
  // callers rely on.
  DropRendering();
  progress.Done();
}

void TGIFSubImage::Assign(const TGraphic& source) {
  TBitmap bitmap;
  source.AssignTo(bitmap);
  Assign(bitmap);
}

// Makes the masked pixels transparent by giving them a colour entry of their own and adding a
// control extension that names it. A mask shorter than the pixel data is ignored.
void TGIFSubImage::ApplyMask(const std::vector<uint8_t>& mask) {
  if (IsEmpty() || mask.size() < FData.size()) return;
  // Sorting can cut unused entries off the table and so make room for the transparent one. A table
  // still full at 256 has no free index, and the frame stays opaque.
  FColorMap.SortByUse();
  const int before = FColorMap.Count();
  if (before == 0 || before == 256) return;
  // In animation mode the table is padded so that the transparent index is 255: from 10 colours,
  // 245 fillers are added first. Otherwise the index is the old count.
  if (GIFAnimationMode())
    while (FColorMap.Count() < 255) FColorMap.AppendColor(clBlack);
  const int index = FColorMap.AppendColor(clBlack);
  bool changed = false;
  for (size_t i = 0; i < FData.size(); ++i)
    if (mask[i]) {
      FData[i] = uint8_t(index);
      changed = true;
    }
  // No pixel was masked, so the entries added above are taken off the end again; the pixels refer
  // to none of them.
  if (!changed) {
    while (FColorMap.Count() > before) FColorMap.RemoveColor(FColorMap.Count() - 1);
    return;
  }
  // The constructor makes this the frame's ControlExtension if there is none yet; the list then
  // takes ownership of it.
  auto control = std::make_unique<TGIFGraphicControlExtension>(this);
  control->MarkTransparent(true);
  control->TransparentIndex = uint8_t(index);
  FExtensions.Add(std::move(control));
  DropRendering();
}

// --- Copy ---

void TGIFSubImage::Assign(const TGIFSubImage& source) {
  // Clear would otherwise destroy the source itself.
  if (&source == this) return;
  Clear();
  // An image-less frame is copied too: its extensions (a closing comment)
  // would otherwise be lost.
  FLeft = source.FLeft;
  FTop = source.FTop;
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  Packed = source.Packed;
  Separator = source.Separator;
  FHasDescriptor = source.FHasDescriptor;
  Transparent = source.Transparent;
  FData = source.FData;
  FColorMap.Assign(source.FColorMap);
  // Extensions are copied by writing them out and reading them back, which creates new objects
  // tied to this frame and sets its ControlExtension to the copy.
  if (source.FExtensions.Count() > 0) {
    TMemoryStream stream;
    source.FExtensions.SaveToStream(stream);
    TGIFReader reader(stream.Data().data(), stream.Data().size());
    ReadExtensions(reader);
  }
  // Must come after the colour table is assigned, since that assignment drops any rendering.
  if (source.FRendering) {
    FRendering = std::make_unique<TBitmap>(*source.FRendering);
    if (source.FRenderingMask) FRenderingMask = std::make_unique<TBitmap>(*source.FRenderingMask);
    FMaskPending = source.FMaskPending;
  }
}

// --- Rendering ---

void TGIFSubImage::Render() const {
  if (IsEmpty()) return;
  const int w = FWidth, h = FHeight;
  TGIFSubImage& self = const_cast<TGIFSubImage&>(*this);
  TProgress progress(FImage, "Rendering...");
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetSizeZeroed(w, h);
  const TGIFColorMap& table = self.EffectiveColorTable();
  // A mask is made only when the frame is marked transparent, has a control extension to name the
  // index, and no mask pass has been done yet.
  const bool wantMask = Transparent && ControlExtension && FMaskPending;
  const uint8_t key = ControlExtension ? ControlExtension->TransparentIndex : 0;
  TBitmap mask;
  bool masked = false;
  if (wantMask) {
    mask.SetPixelFormat(pf1bit);
    mask.SetSizeZeroed(w, h);
    mask.SetPalette({TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}});
  }
  auto markMask = [&](int x, int y) {
    // Bits run from the left: x = 10 sets 0x20 in byte 1.
    mask.ScanLine(y)[x >> 3] |= uint8_t(0x80 >> (x & 7));
    masked = true;
  };
  const bool dither = FImage && FImage->DoesDisplayDither();
  TPaletteEntries palette = dither ? ColorCubePalette() : table.MakePalette();
  // Pixel bytes may exceed the table's count, so the palette is filled up to 256 entries.
  palette.resize(256);
  bitmap->SetPalette(palette);
  if (!dither) {
    for (int y = 0; y < h; ++y) {
      progress.Row(y, h);
      const uint8_t* s = FData.data() + size_t(y) * size_t(w);
      std::copy(s, s + w, bitmap->ScanLine(y));
      if (wantMask)
        for (int x = 0; x < w; ++x)
          if (s[x] == key) markMask(x, y);
    }
  } else {
    // Floyd-Steinberg over the colour cube, rows in serpentine order;
    // transparent pixels keep a fill index and are passed over.
    const TGIFColor* entries = table.Entries();
    const int count = table.Count();
    // An index past the table is drawn with entry 0, and an empty table gives the default colour.
    auto colorOf = [&](int index) -> TGIFColor {
      if (count == 0) return {};
      return entries[index < count ? index : 0];
    };
    const TGIFColor k = colorOf(key);
    const uint8_t fill = uint8_t((Round(36.0 * k.Red / 51) + Round(6.0 * k.Green / 51) + k.Blue / 51 + 1) % 256);
    TNetscapeColorLookup lookup;
    TFloydSteinbergDitherer ditherer(w, lookup);
    for (int y = 0; y < h; ++y) {
      progress.Row(y, h);
      const uint8_t* s = FData.data() + size_t(y) * size_t(w);
      uint8_t* d = bitmap->ScanLine(y);
      if (wantMask) std::fill(d, d + w, fill);
      for (int n = 0; n < w; ++n) {
        // The ditherer decides which column comes next; n just counts. Each pass must call either
        // SkipPixel or PixelIndex.
        const int x = ditherer.Column();
        if (wantMask && s[x] == key) {
          markMask(x, y);
          ditherer.SkipPixel();
          continue;
        }
        const TGIFColor c = colorOf(s[x]);
        int r, g, b;
        d[x] = uint8_t(ditherer.PixelIndex(c.Red, c.Green, c.Blue, r, g, b));
      }
      ditherer.StartNextRow();
    }
  }
  // The members are set only after the loops, so an exception there leaves them as they were.
  FRendering = std::move(bitmap);
  if (masked) FRenderingMask = std::make_unique<TBitmap>(std::move(mask));
  // Cleared even when no pixel matched, so that HasRenderingMask does not render an opaque frame
  // again on every call.
  FMaskPending = false;
  progress.Done();
}

// Renders on first use and keeps the result. Returns null for an empty frame.
const TBitmap* TGIFSubImage::GetRendering() const {
  if (!FRendering) Render();
  return FRendering.get();
}

void TGIFSubImage::SetHasRendering(bool value) {
  if (value)
    GetRendering();
  else
    DropRendering();
}

// A pending mask means transparency has not been worked out for the current pixels, so the frame
// is rendered afresh before answering.
bool TGIFSubImage::HasRenderingMask() const {
  if (FMaskPending && Transparent && !IsEmpty()) {
    FRendering.reset();
    Render();
  }
  return FRenderingMask != nullptr;
}

void TGIFSubImage::AssignTo(TBitmap& dest) const {
  const TBitmap* rendering = GetRendering();
  if (rendering)
    dest.Assign(*rendering);
  else
    dest = TBitmap();
}

// An existing rendering decides the palette, then the cache. A frame without its own colours
// passes on the picture's palette without caching it here.
TPaletteEntries TGIFSubImage::GetPalette() const {
  if (FRendering) return FRendering->Palette();
  if (!FPaletteCache.empty()) return FPaletteCache;
  if (FImage && FImage->DoesDisplayDither()) {
    FPaletteCache = ColorCubePalette();
  } else if (FColorMap.Count() == 0) {
    return FImage ? FImage->GetPalette() : TPaletteEntries();
  } else {
    FPaletteCache = FColorMap.MakePalette();
  }
  return FPaletteCache;
}

// Affects the cached palette and the rendering; pixel indices and the colour table are left alone.
void TGIFSubImage::SetPalette(const TPaletteEntries& palette) {
  FPaletteCache = palette;
  if (FRendering && FRendering->Palette() != palette) {
    DropRendering();
    if (FImage) FImage->PaletteReplaced = true;
  }
}
