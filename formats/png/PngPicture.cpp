// The picture side of a PNG object: bitmaps in and out, drawing, single
// pixels, the chunks the program adds, and resizing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/png/PngObject.h"
#include "formats/png/internal/PngLayout.h"
#include "platform/Canvas.h"
#include "platform/Numerics.h"

namespace {

// Depths without a case of their own, 16 for instance, come out as pf24bit.
TPixelFormat FormatOfBits(int bits) {
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

// The picture in the format asked for. Indexed pictures widen through their
// colour table in one pass; other conversions go through the bitmap's own.
TBitmap Converted(const TBitmap& source, TPixelFormat format) {
  TBitmap out;
  const TPixelFormat from = source.PixelFormat();
  if (from == format) {
    out.Assign(source);
    // Each path returns a bitmap with transparency off, so callers that need a colour key set it
    // afterwards.
    out.SetTransparent(false);
    return out;
  }
  const int w = source.Width(), h = source.Height();
  const bool indexed = from == pf1bit || from == pf4bit || from == pf8bit;
  // Only widening to, or swapping between, 24 and 32 bits is done here; 16-bit sources and indexed
  // targets fall through to SetPixelFormat below.
  if ((format == pf24bit || format == pf32bit) && (indexed || from == pf24bit || from == pf32bit)) {
    out.SetPixelFormat(format);
    out.SetSizeZeroed(w, h);
    const int db = format == pf32bit ? 4 : 3, sb = from == pf32bit ? 4 : 3, bits = source.BitsPerPixel();
    // Zero-filled and as large as an 8-bit sample can reach, so an index past the end of a short
    // palette reads black instead of running off the table.
    uint8_t lut[256][3] = {};
    const TPaletteEntries& pal = source.Palette();
    for (size_t i = 0; i < pal.size() && i < 256; ++i)
      lut[i][0] = pal[i].rgbBlue, lut[i][1] = pal[i].rgbGreen, lut[i][2] = pal[i].rgbRed;
    for (int y = 0; y < h; ++y) {
      const uint8_t* s = source.ScanLine(y);
      uint8_t* d = out.ScanLine(y);
      for (int x = 0; x < w; ++x, d += db) {
        // Table entries and true-colour pixels both lie as blue, green, red, so one three-byte
        // copy serves both. The fourth byte of a 32-bit source is not carried over; a 32-bit
        // result gets 255 there.
        const uint8_t* c = indexed ? lut[GetSample(s, size_t(x), bits)] : s + size_t(x) * sb;
        d[0] = c[0], d[1] = c[1], d[2] = c[2];
        if (db == 4) d[3] = 255;
      }
    }
    return out;
  }
  out.Assign(source);
  out.SetTransparent(false);
  out.SetPixelFormat(format);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Copies

void TPNGObject::Assign(const TPNGObject& source) {
  // Without this test Clear would destroy the very chunks that are about to be copied.
  if (&source == this) return;
  InterlaceKind = source.InterlaceKind;
  SetMaxDataChunkSize(source.MaxDataChunkSize());
  ZlibLevel = source.ZlibLevel;
  FilterSet = source.FilterSet;
  // Clear leaves the settings above alone but resets the gamma tables, so the tables can only be
  // copied after it.
  Clear();
  // The pixels were decoded through the source's gamma; writing them back
  // needs the same tables, or the copy would be written in other colours.
  DecodeGamma = source.DecodeGamma;
  EncodeGamma = source.EncodeGamma;
  for (int i = 0; i < source.ChunkList.Count(); ++i) {
    const TChunk* from = source.ChunkList.Item(i);
    std::unique_ptr<TChunk> chunk = CreateChunk(from->Name(), this);
    TChunk* raw = chunk.get();
    // Appended with Add, because AddChunk refuses critical chunks unless CreatingImage is set and
    // picks positions by its own rules. The copy thus keeps the source's order, and each chunk is
    // already listed when AssignChunk runs.
    ChunkList.Add(std::move(chunk));
    raw->AssignChunk(*from);
  }
}

void TPNGObject::Assign(const TBitmap& source) {
  // The mask keeps the three colour bytes and drops the top byte of the colour value.
  AssignFromBitmapHandle(source, source.Transparent(), source.TransparentColor() & 0xFFFFFF);
}

void TPNGObject::AssignFromBitmapHandle(const TBitmap& bitmap, bool keyTransparent, TColor keyColor) {
  // The old chunks go before the size is checked, so an empty bitmap raises and leaves this object
  // without a picture.
  Clear();
  if (bitmap.Empty()) RaisePngError<EPNGInvalidNewSize>(pnglang::EPNGInvalidNewSizeText);
  const int bits = bitmap.BitsPerPixel();
  const bool indexed = bits < 16;
  auto header = std::make_unique<TChunkIHDR>(this);
  // The reference outlives the move below, which hands over the pointer while the header itself
  // stays in place.
  TChunkIHDR& h = *header;
  h.Width = uint32_t(bitmap.Width());
  h.Height = uint32_t(bitmap.Height());
  h.BitDepth = uint8_t(indexed ? bits : 8);
  h.ColorType = indexed ? 3 : 2;
  ChunkList.Add(std::move(header));
  // Size, depth and colour type have to be set by now, since the rows filled below are those of
  // the ImageData prepared here.
  h.PrepareImageData();
  TBitmap holder;
  const TBitmap* source = &bitmap;
  // Colour type 2 is held with three bytes a pixel, so 16-bit and 32-bit bitmaps are converted
  // before their rows can be copied bytewise.
  if (!indexed && bitmap.PixelFormat() != pf24bit) {
    holder = Converted(bitmap, pf24bit);
    source = &holder;
  }
  const size_t rowBytes = std::min(h.ImageData.RowBytes(), source->RowBytes());
  for (int y = 0; y < int(h.Height); ++y) std::memcpy(h.ImageData.ScanLine(y), source->ScanLine(y), rowBytes);
  if (indexed) {
    TPaletteEntries table = bitmap.Palette();
    // The table gets exactly one entry for each possible index, 16 at 4 bits: a short palette is
    // padded with default entries and a long one is cut. The PLTE count below must match this
    // size.
    table.resize(size_t(1) << bits);
    h.ImageData.SetPalette(table);
    auto plte = std::make_unique<TChunkPLTE>(this);
    plte->Count = 1 << bits;
    ChunkList.Add(std::move(plte));
  }
  // Appending here puts tRNS after PLTE and before IDAT, the order a PNG file needs. The key is
  // set once the chunk is listed and the picture and its palette are in place.
  if (keyTransparent) {
    auto trns = std::make_unique<TChunktRNS>(this);
    TChunktRNS* raw = trns.get();
    ChunkList.Add(std::move(trns));
    raw->SetKeyColor(keyColor);
  }
  // Nothing is copied into this chunk: when saved, it reads the pixels from the header's picture.
  ChunkList.Add(std::make_unique<TChunkIDAT>(this));
  ChunkList.Add(std::make_unique<TChunkIEND>(this));
}

// Goes by the depth the picture is held in, not by BitDepth in the header, so a 2-bit file gives
// pf4bit.
TPixelFormat TPNGObject::BitmapPixelFormat() const { return FormatOfBits(HeaderChunk().ImageData.BitsPerPixel()); }

void TPNGObject::CopyToBitmap(TBitmap& bitmap, TPixelFormat pixelFormat) const {
  const TChunkIHDR& h = HeaderChunk();
  bitmap = Converted(h.ImageData, pixelFormat);
  // Only a single key can travel with a bitmap. Partial alpha is not applied here; AssignTo
  // handles that case by drawing.
  if (TransparencyKind() == 1) {
    bitmap.SetTransparentColor(TransparentKeyColor());
    bitmap.SetTransparent(true);
  }
}

void TPNGObject::AssignTo(TBitmap& dest) const {
  // Without a header the target keeps its old content.
  if (!HasHeader()) return;
  const TChunkIHDR& h = HeaderChunk();
  const int kind = TransparencyKind();
  if (kind == 2) {
    // Drawn blended over a fresh picture, whose pixels are white.
    dest = TBitmap(GetWidth(), GetHeight(), pf24bit);
    Draw(dest.Canvas(), TRect(0, 0, GetWidth(), GetHeight()));
    return;
  }
  TPixelFormat format;
  // Only colour types 0, 2 and 3 get this far, because types 4 and 6 returned above as partial.
  // Grey of 1, 2 or 4 bits stays indexed, while grey of 8 or 16 bits becomes pf24bit.
  switch (h.BitDepth) {
    case 1: format = pf1bit; break;
    case 2: case 4: format = pf4bit; break;
    default: format = h.ColorType == 3 ? pf8bit : pf24bit; break;
  }
  CopyToBitmap(dest, format);
}

// ---------------------------------------------------------------------------
// Drawing

TCanvas& TPNGObject::ImageCanvas() const { return HeaderChunk().ImageData.Canvas(); }

void TPNGObject::Draw(TCanvas& canvas, const TRect& rect) const {
  if (GetEmpty() || !HasHeader()) return;
  switch (TransparencyKind()) {
    case 1: DrawColorKeyed(canvas, rect); return;
    case 2: DrawBlended(canvas, rect); return;
    default: break;
  }
  const TStretchMode mode = canvas.StretchBltMode();
  // This mode picks source pixels instead of mixing them; the canvas's own mode is put back
  // afterwards.
  canvas.SetStretchBltMode(smColorOnColor);
  canvas.StretchDraw(rect, Converted(HeaderChunk().ImageData, pf24bit));
  canvas.SetStretchBltMode(mode);
}

void TPNGObject::DrawColorKeyed(TCanvas& canvas, const TRect& rect) const {
  TBitmap picture = Converted(HeaderChunk().ImageData, pf24bit);
  // The key is set on the temporary copy, so the stored picture is unchanged. Stretching must not
  // mix colours here: a blend of key and neighbour would no longer match the key and would show as
  // a fringe.
  picture.SetTransparentColor(TransparentKeyColor());
  picture.SetTransparent(true);
  const TStretchMode mode = canvas.StretchBltMode();
  canvas.SetStretchBltMode(smColorOnColor);
  canvas.StretchDraw(rect, picture);
  canvas.SetStretchBltMode(mode);
}

// The rectangle comes by value because its edges are swapped when they are reversed; a mirrored
// rectangle is therefore drawn upright, not flipped.
void TPNGObject::DrawBlended(TCanvas& canvas, TRect rect) const {
  if (rect.Right == rect.Left || rect.Bottom == rect.Top) return;
  if (rect.Right < rect.Left) std::swap(rect.Left, rect.Right);
  if (rect.Bottom < rect.Top) std::swap(rect.Top, rect.Bottom);
  const TChunkIHDR& h = HeaderChunk();
  const int w = rect.Width(), hgt = rect.Height();
  const int iw = GetWidth(), ih = GetHeight();
  // Target size over source size, so dividing a target position by it gives the source position.
  // From 40 to 100 pixels the factor is 2.5: column 5 reads source column 2 and column 99 reads
  // 39.
  const double fx = double(w) / iw, fy = double(hgt) / ih;
  const bool stretched = w != iw || hgt != ih;
  TBitmap work;
  try {
    work = TBitmap(w, hgt, pf32bit);
  } catch (const std::exception&) {
    RaisePngError<EPNGOutMemory>(pnglang::EPNGOutMemoryText);
  }
  // The current canvas content is the background to blend over, so it has to be fetched before the
  // loop; the finished block then replaces the whole rectangle.
  work.Canvas().CopyRect(TRect(0, 0, w, hgt), canvas, rect);
  // Source columns are worked out once and reused for each row. The clamp to the last column
  // guards against a quotient that rounds up to the picture's width.
  std::vector<int> xs(static_cast<size_t>(w));
  for (int i = 0; i < w; ++i) xs[size_t(i)] = stretched ? std::min(iw - 1, int(Trunc(i / fx))) : i;
  const TPaletteEntries& pal = h.ImageData.Palette();
  const TChunktRNS* trns = ChunkList.FindChunk<TChunktRNS>();
  const int bits = h.ImageData.BitsPerPixel();
  // Adding 255 before the shift makes both ends exact: alpha 255 gives s and alpha 0 gives d. With
  // s 200, d 100 and a 128 the sum is 38555, and the shift gives 150. The largest sum, 65280,
  // gives 255, so the result fits a byte.
  auto blend = [](uint8_t& d, int s, int a) { d = uint8_t((s * a + (255 - a) * d + 255) >> 8); };
  for (int j = 0; j < hgt; ++j) {
    const int sy = stretched ? std::min(ih - 1, int(Trunc(j / fy))) : j;
    const uint8_t* src = h.ImageData.ScanLine(sy);
    const uint8_t* alpha = AlphaRow(sy);
    uint8_t* d = work.ScanLine(j);
    for (int i = 0; i < w; ++i, d += 4) {
      const int sx = xs[size_t(i)];
      if (h.ColorType == 4) {
        const int s = src[sx], a = alpha[sx];
        blend(d[0], s, a), blend(d[1], s, a), blend(d[2], s, a);
      } else if (h.ColorType == 3) {
        const unsigned index = GetSample(src, size_t(sx), bits);
        const int a = trns ? trns->AlphaValues[index] : 255;
        // An index beyond the colour table is drawn as a default entry instead of reading past the
        // end.
        const TRGBQuad e = index < pal.size() ? pal[index] : TRGBQuad{};
        blend(d[0], e.rgbBlue, a), blend(d[1], e.rgbGreen, a), blend(d[2], e.rgbRed, a);
      } else {
        const uint8_t* s = src + 3 * sx;
        const int a = alpha ? alpha[sx] : 255;
        // Both shortcuts give what blend would give and merely save the arithmetic for fully clear
        // and fully opaque pixels.
        if (a == 0) continue;
        if (a == 255) {
          d[0] = s[0], d[1] = s[1], d[2] = s[2];
        } else {
          blend(d[0], s[0], a), blend(d[1], s[1], a), blend(d[2], s[2], a);
        }
      }
    }
  }
  canvas.CopyRect(rect, work.Canvas(), TRect(0, 0, w, hgt));
}

// ---------------------------------------------------------------------------
// Palette, chunks the program adds

TPaletteEntries TPNGObject::GetPalette() const {
  if (!HasHeader() || !HeaderChunk().HasPalette) return {};
  return HeaderChunk().ImageData.Palette();
}

void TPNGObject::AddAlphaChannel() {
  TChunkIHDR& h = HeaderChunk();
  switch (h.ColorType) {
    case 0:
    case 2: {
      // A key colour becomes alpha 0: pictures with an alpha plane carry no tRNS.
      TChunktRNS* trns = ChunkList.FindChunk<TChunktRNS>();
      // Read while the chunk is still listed and before the colour type and samples change; clNone
      // is only a filler, as the key is compared only when there is a tRNS.
      const TColor key = trns ? TransparentKeyColor() : clNone;
      if (h.ColorType == 0 && h.BitDepth < 8) {
        // Grey with alpha has 8 or 16 bits: the samples widen to 8 bits.
        const TBitmap old = h.ImageData;
        // The depth is that of the held bitmap, so a 2-bit picture is scaled by 15 like a 4-bit
        // one. At 4 bits sample 5 becomes 5 x 255 / 15 = 85; at 1 bit sample 1 becomes 255.
        const int bits = old.BitsPerPixel(), top = (1 << bits) - 1;
        h.BitDepth = 8;
        h.ColorType = 4;
        h.PrepareImageData();
        for (int y = 0; y < int(h.Height); ++y) {
          const uint8_t* s = old.ScanLine(y);
          uint8_t* d = h.ImageData.ScanLine(y);
          for (int x = 0; x < int(h.Width); ++x) d[x] = uint8_t(MulDiv(int(GetSample(s, size_t(x), bits)), 255, top));
        }
      } else {
        // Only the type changes: grey keeps one byte a pixel and RGB three in ImageData, with or
        // without alpha, which lives in its own plane.
        h.ColorType = h.ColorType == 0 ? 4 : 6;
      }
      h.ImageAlpha.assign(size_t(h.Width) * h.Height, 255);
      if (trns) {
        for (int y = 0; y < int(h.Height); ++y)
          for (int x = 0; x < int(h.Width); ++x)
            if (TColor(h.ImageData.GetPixel(x, y)) == key) h.ImageAlpha[size_t(y) * h.Width + size_t(x)] = 0;
        // This frees the chunk, so it comes after the last use of its key.
        ChunkList.RemoveItem(trns);
      }
      break;
    }
    case 3: {
      TChunktRNS* trns = ChunkList.FindChunk<TChunktRNS>();
      // An existing tRNS is reused, since AddChunk raises on a second one; its former transparency
      // is overwritten with opaque entries.
      if (!trns) trns = ChunkList.AddChunk<TChunktRNS>();
      trns->AlphaValues.fill(255);
      trns->Data().assign(size_t(1) << h.BitDepth, 255);
      // With SingleKey off, TransparencyKind reports 2, and drawing then uses the alpha of each
      // palette entry.
      trns->SingleKey = false;
      break;
    }
    default:
      break;
  }
}

void TPNGObject::AddTextChunk(const std::string& keyword, const std::string& text) {
  // May be called repeatedly, as AddChunk sets no limit on tEXt; the newest text stands first,
  // right after the header.
  TChunktEXt* chunk = ChunkList.AddChunk<TChunktEXt>();
  chunk->Keyword = keyword;
  chunk->Text = text;
}

void TPNGObject::SetResolutionChunk(double dpi) {
  TChunkpHYs* chunk = ChunkList.AddChunk<TChunkpHYs>();
  // The clamp keeps the value inside the range of the 32-bit fields, so a negative dpi gives 0.
  // For 96 dpi the quotient is 3779.5, stored as 3779.
  const double density = std::clamp(dpi * 100 / 2.54, 0.0, 4294967295.0);
  chunk->Unit = 1;
  chunk->XDensity = chunk->YDensity = uint32_t(Trunc(density));
}

// ---------------------------------------------------------------------------
// Size and pixels

void TPNGObject::ChangeSize(int width, int height) {
  if (width < 1 || height < 1) RaisePngError<EPNGInvalidNewSize>(pnglang::EPNGInvalidNewSizeText);
  TChunkIHDR& h = HeaderChunk();
  // Old pixels, planes and sizes are kept aside because the header's own are replaced below. The
  // vectors are moved out, so a plane that was absent stays empty.
  const TBitmap old = h.ImageData;
  const std::vector<uint8_t> oldAlpha = std::move(h.ImageAlpha);
  const std::vector<uint8_t> oldLow = std::move(h.ExtraImageData);
  const int oldWidth = int(h.Width), oldHeight = int(h.Height);
  const size_t oldRow = old.RowBytes();
  TBitmap image;
  image.SetPixelFormat(old.PixelFormat());
  image.SetSizeZeroed(width, height);
  image.SetPalette(old.Palette());
  const int rows = std::min(height, oldHeight);
  // The shorter of the two rows limits the copy in both directions. Pixels gained by growing stay
  // zero, which means index 0 in a picture with a palette and black in true colour.
  const size_t rowBytes = std::min(image.RowBytes(), oldRow);
  for (int y = 0; y < rows; ++y) std::memcpy(image.ScanLine(y), old.ScanLine(y), rowBytes);
  if (!oldAlpha.empty()) {
    // Gained pixels are opaque. Alpha rows are exactly one width long, so old and new rows start
    // at different offsets and are copied one by one.
    h.ImageAlpha.assign(size_t(width) * size_t(height), 255);
    const size_t n = size_t(std::min(width, oldWidth));
    for (int y = 0; y < rows; ++y)
      std::memcpy(&h.ImageAlpha[size_t(y) * size_t(width)], &oldAlpha[size_t(y) * size_t(oldWidth)], n);
  }
  if (!oldLow.empty()) {
    // Must keep the row stride of the new bitmap, because LowByteRow finds its rows by
    // ImageData.RowBytes().
    h.ExtraImageData.assign(image.RowBytes() * size_t(height), 0);
    for (int y = 0; y < rows; ++y)
      std::memcpy(&h.ExtraImageData[size_t(y) * image.RowBytes()], &oldLow[size_t(y) * oldRow], rowBytes);
  }
  h.ImageData = std::move(image);
  h.Width = uint32_t(width);
  h.Height = uint32_t(height);
}

TColor TPNGObject::GetPixelColor(int x, int y) const {
  const TChunkIHDR& h = HeaderChunk();
  if (x < 0 || y < 0 || x >= int(h.Width) || y >= int(h.Height)) return 0;
  const uint8_t* row = h.ImageData.ScanLine(y);
  const auto& g = DecodeGamma;
  switch (h.ColorType) {
    case 0:
    case 3: {
      const int bits = h.ImageData.BitsPerPixel();
      const unsigned sample = GetSample(row, size_t(x), bits);
      if (h.ColorType == 3) {
        const TChunkPLTE* plte = ChunkList.FindChunk<TChunkPLTE>();
        if (!plte) RaisePngError<EPngError>(pnglang::EPNGUnknownPalEntryText);
        // The entry holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Palette and
        // plain grey values pass through DecodeGamma here, while the other colour types are
        // returned as held.
        const uint32_t c = plte->PaletteEntry(int(sample));
        return RGB(g[(c >> 16) & 255], g[(c >> 8) & 255], g[c & 255]);
      }
      // Small samples are spread over the full range before the table lookup: at 4 bits sample 10
      // becomes 170 and 15 becomes 255.
      const uint8_t v = bits == 1 ? g[sample ? 255 : 0] : bits == 4 ? g[sample * 17] : g[sample];
      return RGB(v, v, v);
    }
    case 4: return RGB(row[x], row[x], row[x]);
    case 2:
    case 6: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return 0;
  }
}

void TPNGObject::SetPixelColor(int x, int y, TColor color) {
  TChunkIHDR& h = HeaderChunk();
  if (x < 0 || y < 0 || x >= int(h.Width) || y >= int(h.Height)) return;
  uint8_t* row = h.ImageData.ScanLine(y);
  switch (h.ColorType) {
    case 0:
    case 3: {
      const int bits = h.ImageData.BitsPerPixel();
      // The palette is not extended, so the pixel gets the nearest existing entry and may read
      // back as a different colour.
      PutSample(row, size_t(x), bits, unsigned(TBitmap::NearestPaletteIndex(h.ImageData.Palette(), color)));
      break;
    }
    // Grey with alpha keeps only the red part of the colour. The alpha plane is left as it is here
    // and in the true-colour cases.
    case 4: row[x] = uint8_t(GetRValue(color)); break;
    case 2:
    case 6:
      row[3 * x] = uint8_t(GetBValue(color));
      row[3 * x + 1] = uint8_t(GetGValue(color));
      row[3 * x + 2] = uint8_t(GetRValue(color));
      break;
    default: break;
  }
}
