#include "raster/pixels/ColorReduction.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"
#include "raster/pixels/ColorLookup.h"
#include "raster/pixels/ColorQuantizer.h"
#include "raster/pixels/Dither.h"
#include "raster/pixels/FixedPalettes.h"
#include "raster/pixels/ParallelRows.h"

TDIBReader::TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat) : FBitmap(Bitmap) {
  Bitmap.SetPixelFormat(PixelFormat);
}

TDIBWriter::TDIBWriter(TBitmap& Bitmap, const TPaletteEntries& Palette, int Height, int Width,
                       TPixelFormat PixelFormat)
    : FTarget(Bitmap) {
  if (PixelFormat != pf8bit && PixelFormat != pf24bit) throw EInvalidGraphic("Unsupported PixelFormat");
  if (Width <= 0 || Height <= 0) throw EInvalidGraphic("Invalid image dimensions");
  FImage.SetPixelFormat(PixelFormat);
  if (PixelFormat == pf8bit) {
    TPaletteEntries table(256);
    const size_t n = std::min<size_t>(Palette.size(), 256);
    for (size_t i = 0; i < n; ++i) table[i] = TRGBQuad{Palette[i].rgbBlue, Palette[i].rgbGreen, Palette[i].rgbRed, 0};
    FImage.SetPalette(table);
  }
  try {
    FImage.SetSize(Width, Height);
  } catch (const EOutOfResources&) {
    throw EOutOfMemory("Failed to allocate memory for GIF DIB");
  }
}

TDIBWriter::~TDIBWriter() { FTarget = std::move(FImage); }

uint8_t* TDIBWriter::ScanLine(int y) {
  if (y < 0 || y >= FImage.Height()) throw EInvalidGraphicOperation("Indice ligne hors limites");
  return FImage.ScanLine(y);
}

namespace {
void FillFrom(TPaletteEntries& palette, size_t first, size_t last, const TPaletteEntries& colors) {
  for (size_t i = 0; i < colors.size() && first + i < last; ++i) palette[first + i] = colors[i];
}
}  // namespace

TPaletteEntries BuildOptimizedPalette(TBitmap& Bitmap, int Colors, int ColorBits, bool KeepSystemColors) {
  TDIBReader reader(Bitmap, pf24bit);
  TPaletteEntries palette;
  if (KeepSystemColors) {
    Colors = std::clamp(Colors, 20, 256);
    const TPaletteEntries system = SystemColorsPalette();
    palette.assign(256, system[0]);
    std::copy(system.begin(), system.begin() + 10, palette.begin());
    std::copy(system.begin() + 10, system.end(), palette.begin() + (Colors - 10));
    if (Colors > 20) {
      TColorQuantizer quantizer(Colors - 20, ColorBits);
      quantizer.AddImage(reader);
      FillFrom(palette, 10, size_t(Colors - 10), quantizer.LeafColors());
    }
  } else {
    if (Colors < 1) return palette;
    Colors = std::min(Colors, 256);
    TColorQuantizer quantizer(Colors, ColorBits);
    quantizer.AddImage(reader);
    const TPaletteEntries colors = quantizer.LeafColors();
    // Entries the octree leaves unused repeat entry 0, which the lookups never prefer.
    palette.assign(size_t(Colors), colors.empty() ? TRGBQuad{} : colors[0]);
    FillFrom(palette, 0, palette.size(), colors);
  }
  return palette;
}

namespace {
TPaletteEntries MethodPalette(TBitmap& bitmap, int method, const TPaletteEntries& custom, int bits) {
  switch (method) {
    case 1: return SystemColorsPalette();
    case 2: return HalftonePalette();
    case 3: return WindowsGrayPalette();
    case 4: return MonochromePalette();
    case 5: return GrayScalePalette();
    case 6: return ColorCubePalette();
    case 7: return BuildOptimizedPalette(bitmap, 1 << std::clamp(bits, 1, 8), 8, false);
    case 8: return BuildOptimizedPalette(bitmap, 256, 8, true);
    default: return custom;
  }
}

// Each row's indices, nearest colour only, on every core. The fast lookup
// keeps the first answer found for a key, which the serpentine walk (rows from
// the top, the first from left to right) decides: each band first notes the
// first colour of each key it meets in that walk, the bands then settle the
// keys in their order, and the rows are mapped from the settled answers.
template <class L>
void MapNearest(const TDIBReader& Reader, TDIBWriter& Writer, L& Lookup) {
  const int W = Reader.Width(), H = Reader.Height();
  if constexpr (std::is_same_v<L, TFastColorLookup>) {
    constexpr uint32_t kNone = 0xFFFFFFFFu;
    const int bands = std::max(1, std::min(H, PixelThreadCount()));
    std::vector<std::vector<uint32_t>> first(static_cast<size_t>(bands));
    ParallelRows(0, bands, 1, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        std::vector<uint32_t>& f = first[size_t(b)];
        f.assign(32768, kNone);
        const int y0 = int(int64_t(H) * b / bands), y1 = int(int64_t(H) * (b + 1) / bands);
        for (int y = y0; y < y1; ++y) {
          const uint8_t* s = Reader.ScanLine(y);
          const bool ltr = y % 2 == 0;
          for (int i = 0; i < W; ++i) {
            const uint8_t* p = s + 3 * (ltr ? i : W - 1 - i);
            const int key = TFastColorLookup::KeyOf(p[2], p[1], p[0]);
            if (f[size_t(key)] == kNone)
              f[size_t(key)] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
          }
        }
      }
    });
    for (const std::vector<uint32_t>& f : first)
      for (int key = 0; key < 32768; ++key)
        if (f[size_t(key)] != kNone)
          Lookup.Settle(key, int(f[size_t(key)] & 255), int(f[size_t(key)] >> 8 & 255), int(f[size_t(key)] >> 16));
  }
  // Every key met is settled now: the lookups only read.
  ParallelRows(0, H, 0, [&](int y0, int y1) {
    int r, g, b;
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Reader.ScanLine(y);
      uint8_t* d = Writer.ScanLine(y);
      for (int x = 0; x < W; ++x, s += 3) d[x] = uint8_t(Lookup.IndexOfColor(s[2], s[1], s[0], r, g, b));
    }
  });
}

// False for a lookup of another kind, which the caller walks in order, as it
// does on one thread (the fast lookup then settles each key as it comes).
bool MapNearest(const TDIBReader& Reader, TDIBWriter& Writer, TColorLookup& Lookup) {
  if (PixelThreadCount() == 1) return false;
  if (auto* fast = dynamic_cast<TFastColorLookup*>(&Lookup)) MapNearest(Reader, Writer, *fast);
  else if (auto* cube = dynamic_cast<TNetscapeColorLookup*>(&Lookup)) MapNearest(Reader, Writer, *cube);
  else if (auto* grey = dynamic_cast<TGrayScaleLookup*>(&Lookup)) MapNearest(Reader, Writer, *grey);
  else if (auto* mono = dynamic_cast<TMonochromeLookup*>(&Lookup)) MapNearest(Reader, Writer, *mono);
  else return false;
  return true;
}

std::unique_ptr<TColorLookup> MethodLookup(int method, const TPaletteEntries& palette) {
  switch (method) {
    case 4: return std::make_unique<TMonochromeLookup>();
    case 5: return std::make_unique<TGrayScaleLookup>();
    case 6: return std::make_unique<TNetscapeColorLookup>();
    default: return std::make_unique<TFastColorLookup>(palette);
  }
}

}  // namespace

TBitmap QuantizeBitmap(TBitmap& Bitmap, int Method, int Dither, const TPaletteEntries& CustomPalette, int Bits) {
  TBitmap result;
  if (Method == 0) {
    result.Assign(Bitmap);
    result.SetPixelFormat(pf24bit);
    return result;
  }
  TDIBReader reader(Bitmap, pf24bit);
  if (Method < 0 || Method > 9) return result;
  const TPaletteEntries palette = MethodPalette(Bitmap, Method, CustomPalette, Bits);
  const std::unique_ptr<TColorLookup> lookup = MethodLookup(Method, palette);
  if (lookup->ColorCount() == 0) return result;
  const std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(Dither, reader.Width(), *lookup);
  if (!ditherer) return result;
  {
    TDIBWriter writer(result, palette, reader.Height(), reader.Width(), pf8bit);
    // The error carried from pixel to pixel and row to row keeps the diffusion on one thread.
    if (Dither != 0 || !MapNearest(reader, writer, *lookup))
      for (int y = 0; y < reader.Height(); ++y) {
        ditherer->DitherRow(reader.ScanLine(y), writer.ScanLine(y));
        ditherer->StartNextRow();
      }
  }  // the writer hands its picture over here
  return result;
}
