/*
 * Moves pictures between GIF frames, PNG objects and plain bitmaps, carrying transparency as a
 * transparent palette index, a key colour, a grey mask or an alpha plane. On the way to GIF the
 * colours are reduced first, opaque pixels that landed on the key are nudged off it, and the key
 * is painted last. On the way back the transparent index is given a colour no other entry holds,
 * so that keying on it touches no opaque pixel. ReducePixelFormat borrows the GIF codec as its
 * colour quantizer. The functions keep no state of their own, but some write into the colour table
 * of the GIF they are given.
 */
#include "formats/hub/BmpConvert.h"

#include <algorithm>
#include <cstring>

#include "formats/gif/GIFImage.h"
#include "formats/png/PngObject.h"
#include "platform/Canvas.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/Paste24.h"

namespace {

// Moves green by 3 towards the middle, so the result cannot leave 0..255: 128 becomes 125 and 127
// becomes 130. DefaultKeyColor goes from green 237 to 234.
TColor NudgedKey(TColor key) {
  const int g = GetGValue(key);
  return RGB(GetRValue(key), g >= 128 ? g - 3 : g + 3, GetBValue(key));
}

// Every pixel of the key colour becomes the nudged key.
void NudgeKeyPixels(TBitmap& picture, TColor key) {
  const TColor nudged = NudgedKey(key);
  // Rows hold blue, green, red in that order. Writing green alone is enough, because NudgedKey
  // leaves red and blue as they were.
  const uint8_t kb = uint8_t(GetBValue(key)), kg = uint8_t(GetGValue(key)), kr = uint8_t(GetRValue(key));
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3)
      if (p[0] == kb && p[1] == kg && p[2] == kr) p[1] = uint8_t(GetGValue(nudged));
  }
}

// Pixels whose mask byte passes the test take the key.
template <class TTest>
void KeyWhere(TBitmap& picture, const TBitmap& mask, TColor key, TTest test) {
  // The mask must be 24-bit and at least as large as the picture. It is grey, so the first of its
  // three bytes stands for the pixel.
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 3)
      if (test(m[3 * x])) {
        p[0] = uint8_t(GetBValue(key));
        p[1] = uint8_t(GetGValue(key));
        p[2] = uint8_t(GetRValue(key));
      }
  }
}

// Method 1 with dithering gives 64 + 1 + 4 = 69, method 5 without it 64 + 2 = 66; method 0 adds
// nothing.
uint8_t ReductionFlags(int method, bool dither) {
  uint8_t flags = 64;
  if (dither) flags |= 1;
  if (method == 1) flags |= 4;
  if (method == 2) flags |= 32;
  // A method of 3 or more stands for a palette of the caller's; with room kept
  // for the key the reduction builds its own palette instead.
  if (method >= 3) flags |= 2;
  return flags;
}

void Keyed(TBitmap& picture, TColor key) {
  picture.SetTransparentColor(key);
  picture.SetTransparent(true);
}

// An except of -1 leaves no entry out, since the indices start at 0.
bool TableHolds(const TGIFColorMap& table, TColor color, int except) {
  const TGIFColor c{uint8_t(GetRValue(color)), uint8_t(GetGValue(color)), uint8_t(GetBValue(color))};
  for (int i = 0; i < table.Count(); ++i)
    if (i != except && table.Entries()[i] == c) return true;
  return false;
}

// DefaultKeyColor, or its green moved in steps of 3 until the table does not
// hold it elsewhere.
TColor UniqueKey(const TGIFColorMap& table, int except) {
  TColor key = DefaultKeyColor;
  // Adding 768 keeps the sum positive through the last step (1005 - 765 = 240). Green runs 237,
  // 234 and so on to 0 at step 79, then 253. As 3 and 256 share no factor, the 256 steps try each
  // green value once; if all were taken, the last one tried would be returned.
  for (int step = 0; step < 256; ++step) {
    key = RGB(GetRValue(DefaultKeyColor), (GetGValue(DefaultKeyColor) + 256 * 3 - 3 * step) % 256,
              GetBValue(DefaultKeyColor));
    if (!TableHolds(table, key, except)) break;
  }
  return key;
}

}  // namespace

void GraphicToBitmap24(const TGraphic& picture, TBitmap& target) {
  TBitmap drawn;
  picture.AssignTo(drawn);
  const bool transparent = drawn.Transparent();
  target = TBitmap();
  // The fill shows through wherever the drawn picture is transparent, so it has to be the key
  // colour there. An opaque picture gets white.
  NewBitmap24(target, drawn.Width(), drawn.Height(), transparent ? DefaultKeyColor : clWhite);
  target.Canvas().Draw(0, 0, drawn);
  if (transparent) Keyed(target, DefaultKeyColor);
}

void GifFrameToBitmap(TGIFImage& gif, TBitmap& target, int frameIndex, bool uniqueKey) {
  if (gif.Empty()) {
    target = TBitmap();
    return;
  }
  if (frameIndex < 0 || frameIndex >= gif.Images().Count()) frameIndex = 0;
  TGIFSubImage* frame = gif.Images()[frameIndex];
  // An opaque frame needs no key and its table is left alone. Clearing the flag tells
  // GifFirstFrameOnScreen which kind of frame it got.
  if (!frame->Transparent || !frame->ControlExtension) {
    frame->AssignTo(target);
    target.SetTransparent(false);
    return;
  }
  TGIFColorMap& table = frame->EffectiveColorTable();
  const int index = frame->ControlExtension->TransparentIndex;
  const bool outside = index >= table.Count();
  TColor key;
  // Keying works by colour, not by index: if entry 5 is transparent and entry 9 has the same
  // colour, pixels of entry 9 would vanish too. The new colour goes into the table before the
  // frame is rendered below.
  if (uniqueKey && (outside || TableHolds(table, table.ColorAt(index), index))) {
    key = UniqueKey(table, outside ? -1 : index);
    if (!outside) table.SetColorAt(index, key);
  } else {
    key = table.ColorAt(index);
  }
  frame->AssignTo(target);
  if (outside && uniqueKey && !target.Empty()) {
    // The index has no entry in the table: the rendering's padding takes the key.
    TPaletteEntries palette = target.Palette();
    // With a table of 4 entries and a transparent index of 7, entry 7 of the rendering's palette
    // is set to the key. The GIF's own table stays as it is.
    palette[size_t(index)] = TRGBQuad{uint8_t(GetBValue(key)), uint8_t(GetGValue(key)), uint8_t(GetRValue(key)), 0};
    target.SetPalette(palette);
  }
  Keyed(target, key);
}

void GifFirstFrameOnScreen(TGIFImage& gif, TBitmap& target) {
  // The target holds the bare frame from here on, so each early return below leaves a usable
  // picture.
  GifFrameToBitmap(gif, target, 0, true);
  if (gif.Empty()) return;
  TGIFSubImage* frame = gif.Images()[0];
  const int w = gif.Width(), h = gif.Height();
  if (frame->Left() == 0 && frame->Top() == 0 && target.Width() == w && target.Height() == h) return;
  if (w <= 0 || h <= 0) return;
  // A few bytes may not claim a large screen: beyond what a frame's data
  // need not code, the frame is shown on its own.
  if (int64_t(w) * h - int64_t(target.Width()) * target.Height() > MaxGIFUnbackedPixels) return;
  TBitmap screen;
  if (target.Transparent() && target.PixelFormat() == pf8bit) {
    // The uncovered screen takes the transparent index.
    screen.SetPixelFormat(pf8bit);
    screen.SetSizeZeroed(w, h);
    screen.SetPalette(target.Palette());
    // The extension exists here: GifFrameToBitmap marks the target transparent only after checking
    // it.
    const uint8_t key = frame->ControlExtension->TransparentIndex;
    for (int y = 0; y < h; ++y) std::memset(screen.ScanLine(y), key, screen.RowBytes());
    for (int y = 0; y < target.Height() && frame->Top() + y < h; ++y) {
      // Clips at the right edge of the screen. On a width of 100, a frame 20 wide at 90 copies 10
      // bytes a row; at 120 the count is -20 and nothing is copied.
      const int n = std::min(target.Width(), w - frame->Left());
      if (n > 0) std::memcpy(screen.ScanLine(frame->Top() + y) + frame->Left(), target.ScanLine(y), size_t(n));
    }
    Keyed(screen, target.TransparentColor());
  } else {
    // An opaque frame lies on the screen's background colour, as the format
    // has it; without one the screen is transparent.
    TGIFColorMap& global = gif.GlobalColorMap();
    const int background = gif.Header().BackgroundColorIndex;
    const bool opaque = !target.Transparent() && background < global.Count();
    // Without a background entry the uncovered area becomes transparent. Its key is sought outside
    // the frame's whole table, hence -1, so that the frame's own pixels do not become transparent
    // with it.
    const TColor fill = opaque ? global.ColorAt(background) : UniqueKey(frame->EffectiveColorTable(), -1);
    NewBitmap24(screen, w, h, fill);
    // Drawn from a copy with transparency off, so that each pixel of the frame lands on the
    // screen.
    TBitmap colour = target;
    colour.SetTransparent(false);
    if (!colour.Empty()) screen.Canvas().Draw(frame->Left(), frame->Top(), colour);
    if (!opaque) Keyed(screen, fill);
  }
  target = std::move(screen);
}

void SetGifTransparentColor(TGIFImage& gif, int frameIndex, TColor color) {
  if (gif.Empty()) return;
  if (frameIndex < 0 || frameIndex >= gif.Images().Count()) frameIndex = 0;
  TGIFSubImage* frame = gif.Images()[frameIndex];
  if (!frame->Transparent || !frame->ControlExtension) return;
  TGIFColorMap& table = frame->EffectiveColorTable();
  const int index = frame->ControlExtension->TransparentIndex;
  // The mask strips the top byte of the TColor and leaves plain red, green and blue. An index
  // beyond the table has no entry to change.
  if (index < table.Count()) table.SetColorAt(index, color & 0xFFFFFF);
}

void PrepareTransparentGifBitmap(const TBitmap& bitmap, TBitmap& target, bool dither, int reductionMethod) {
  const bool is32 = bitmap.PixelFormat() == pf32bit;
  // For other formats the target is left untouched, so a caller that needs a result must check the
  // format first.
  if (!is32 && !(bitmap.PixelFormat() == pf24bit && bitmap.Transparent())) return;
  TBitmap colour, mask;
  TColor key;
  if (is32) {
    SplitAlpha32(bitmap, colour, mask);
    for (int y = 0; y < mask.Height(); ++y) {
      uint8_t* m = mask.ScanLine(y);
      // The split gives 255 for transparent. Inverting it to alpha lets both branches end in the
      // same test: alpha 128 is mask 127 here, and 128 again after inversion.
      for (size_t i = 0; i < size_t(mask.Width()) * 3; ++i) m[i] = uint8_t(255 - m[i]);
    }
    key = DefaultKeyColor;
  } else {
    key = bitmap.TransparentColor() & 0xFFFFFF;
    CopyBitmap24(bitmap, colour);
    colour.SetTransparent(false);
    // The mask starts as fully opaque alpha and drops to 0 on key pixels. It is taken before the
    // reduction, which may shift colours so that the key could no longer be found.
    NewBitmap24(mask, bitmap.Width(), bitmap.Height(), clWhite);
    const uint8_t kb = uint8_t(GetBValue(key)), kg = uint8_t(GetGValue(key)), kr = uint8_t(GetRValue(key));
    for (int y = 0; y < colour.Height(); ++y) {
      const uint8_t* c = colour.ScanLine(y);
      uint8_t* m = mask.ScanLine(y);
      for (int x = 0; x < colour.Width(); ++x, c += 3, m += 3)
        if (c[0] == kb && c[1] == kg && c[2] == kr) m[0] = m[1] = m[2] = 0;
    }
  }
  // The order matters. Reduction can move an opaque pixel onto the key, so nudging follows it;
  // painting the key comes last, or the nudge would undo it.
  ReduceBitmapColors(colour, 256, ReductionFlags(reductionMethod, dither), {});
  NudgeKeyPixels(colour, key);
  // Alpha of 128 or less is transparent.
  KeyWhere(colour, mask, key, [](uint8_t alpha) { return alpha <= 128; });
  Keyed(colour, key);
  target = std::move(colour);
}

void PrepareGifBitmapWithMask(const TBitmap& colour, const TBitmap& mask, TBitmap& target, int reductionMethod,
                              bool dither) {
  if (colour.PixelFormat() != pf24bit || mask.PixelFormat() != pf24bit) return;
  if (colour.Width() != mask.Width() || colour.Height() != mask.Height()) return;
  TBitmap picture(colour);
  picture.SetTransparent(false);
  ReduceBitmapColors(picture, 256, ReductionFlags(reductionMethod, dither), {});
  NudgeKeyPixels(picture, DefaultKeyColor);
  // The mask is tested as it comes, without inversion: 129 becomes transparent, 128 stays opaque.
  KeyWhere(picture, mask, DefaultKeyColor, [](uint8_t m) { return m >= 129; });
  Keyed(picture, DefaultKeyColor);
  target = std::move(picture);
}

void BitmapToGifWithTransparency(const TBitmap& bitmap, TGIFImage& gif, bool dither, int reductionMethod) {
  // The same test as in PrepareTransparentGifBitmap, repeated because that function would return
  // an empty bitmap, which would then replace the GIF's picture.
  if (bitmap.PixelFormat() != pf32bit && !(bitmap.PixelFormat() == pf24bit && bitmap.Transparent())) return;
  TBitmap prepared;
  PrepareTransparentGifBitmap(bitmap, prepared, dither, reductionMethod);
  // The prepared bitmap already has its colours reduced, so the GIF's own method is set to 0.
  // After the assignment the transparent entry is given the exact key colour.
  gif.ReductionMethod = 0;
  gif.Assign(prepared);
  SetGifTransparentColor(gif, 0, prepared.TransparentColor());
}

void Bitmap32To24(const TBitmap& bitmap, TBitmap& target) {
  // The target is emptied before the source is read, so converting a bitmap onto itself is
  // refused. The fourth byte of each pixel is dropped without blending.
  if (bitmap.PixelFormat() != pf32bit || &bitmap == &target) return;
  target = TBitmap();
  target.SetPixelFormat(pf24bit);
  target.SetSizeZeroed(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* s = bitmap.ScanLine(y);
    uint8_t* d = target.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, s += 4, d += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2];
  }
}

void BitmapToPngAlpha(const TBitmap& colour, const TBitmap& mask, TPNGObject& png, bool whiten) {
  if (colour.PixelFormat() != pf24bit || mask.PixelFormat() != pf24bit) return;
  if (colour.Width() != mask.Width() || colour.Height() != mask.Height()) return;
  png.AssignFromBitmapHandle(colour, false, 0);
  png.AddAlphaChannel();
  for (int y = 0; y < colour.Height(); ++y) {
    const uint8_t* m = mask.ScanLine(y);
    uint8_t* a = png.AlphaRow(y);
    uint8_t* p = png.PixelRow(y);
    for (int x = 0; x < colour.Width(); ++x) {
      // Mask 255 gives alpha 0, and 100 gives 155. Whitening touches only fully transparent
      // pixels; at 254 the colour is kept.
      a[x] = uint8_t(255 - m[3 * x]);
      if (whiten && m[3 * x] == 255) p[3 * x] = p[3 * x + 1] = p[3 * x + 2] = 255;
    }
  }
}

void Png32ToPngObject(const TBitmap& bitmap, TPNGObject& png) {
  if (bitmap.PixelFormat() != pf32bit) return;
  TBitmap colour, mask;
  SplitAlpha32(bitmap, colour, mask);
  BitmapToPngAlpha(colour, mask, png, false);
}

namespace {

// Indices kept, rows widened to the deeper format.
void WidenIndexed(TBitmap& bitmap, TPixelFormat format) {
  const int from = bitmap.BitsPerPixel(), w = bitmap.Width(), h = bitmap.Height();
  TBitmap out;
  out.SetPixelFormat(format);
  out.SetSizeZeroed(w, h);
  TPaletteEntries palette = bitmap.Palette();
  // Index values do not change, so the old entries keep their places and the palette only grows,
  // from 2 to 16 or 256 entries or from 16 to 256.
  palette.resize(size_t(1) << TBitmap::BitsPerPixel(format));
  out.SetPalette(palette);
  const int to = out.BitsPerPixel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bitmap.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      // One-bit rows keep the leftmost pixel in the highest bit: pixel 10 is bit 5 of byte 1. In
      // four-bit rows the even pixel is the high half. Packing to 4 bits ORs into rows that must
      // start as zero.
      const unsigned i = from == 1 ? (s[x >> 3] >> (7 - (x & 7))) & 1 : from == 4 ? ((x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4) : s[x];
      if (to == 8)
        d[x] = uint8_t(i);
      else
        d[x >> 1] |= uint8_t((x & 1) ? i : i << 4);
    }
  }
  out.SetTransparent(bitmap.Transparent());
  if (bitmap.TransparentMode() == tmFixed) out.SetTransparentColor(bitmap.TransparentColor());
  bitmap = std::move(out);
}

}  // namespace

void ReducePixelFormat(TBitmap& bitmap, int colorCount, bool optimized, bool dither) {
  if (bitmap.Empty() || colorCount < 1 || colorCount > 256) return;
  const TPixelFormat format = colorCount <= 2 ? pf1bit : colorCount <= 16 ? pf4bit : pf8bit;
  const int bits = bitmap.BitsPerPixel();
  // A 1-bit bitmap asked for 16 colours is widened, a 4-bit one is left as it is, and an 8-bit one
  // goes on to be reduced.
  if ((bits == 1 || bits == 4 || bits == 8) && bits <= TBitmap::BitsPerPixel(format)) {
    if (bits < TBitmap::BitsPerPixel(format)) WidenIndexed(bitmap, format);
    return;
  }
  // Two colours are left to the bitmap's own conversion; the optimized and dither settings play no
  // part.
  if (colorCount <= 2) {
    if (bitmap.PixelFormat() != pf24bit) bitmap.SetPixelFormat(pf24bit);
    bitmap.SetPixelFormat(pf1bit);
    return;
  }
  TGIFImage gif;
  gif.SetQuantizeBits(colorCount <= 16 ? 4 : 8);
  gif.ReductionMethod = optimized ? 7 : 0;
  gif.DitherMethod = dither ? 1 : 0;
  // The key is set aside and transparency switched off, so the quantizer sees an opaque picture.
  // It is put back at the end, with clNone standing for a bitmap that had none.
  const TColor key = bitmap.Transparent() ? bitmap.TransparentColor() : clNone;
  bitmap.SetTransparent(false);
  gif.Assign(bitmap);
  TGIFSubImage* frame = gif.Images()[0];
  frame->SetHasRendering(false);
  frame->AssignTo(bitmap);
  if (colorCount <= 16) Pack8BitTo4Bit(bitmap);
  if (key != clNone) Keyed(bitmap, key);
}

void Pack8BitTo4Bit(TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf8bit) return;
  const int w = bitmap.Width(), h = bitmap.Height();
  TBitmap out;
  out.SetPixelFormat(pf4bit);
  out.SetSizeZeroed(w, h);
  TPaletteEntries palette = bitmap.Palette();
  palette.resize(16);
  out.SetPalette(palette);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = bitmap.ScanLine(y);
    uint8_t* d = out.ScanLine(y);
    // Even pixels take the high half of the byte: indices 3 and 10 pack to 0x3A. Only the low four
    // bits survive, so the indices should be below 16.
    for (int x = 0; x < w; ++x) d[x >> 1] |= uint8_t((x & 1) ? s[x] & 15 : (s[x] & 15) << 4);
  }
  out.SetTransparent(bitmap.Transparent());
  if (bitmap.TransparentMode() == tmFixed) out.SetTransparentColor(bitmap.TransparentColor());
  bitmap = std::move(out);
}

int FlattenTransparency(TBitmap& bitmap, TColor background) {
  if (!bitmap.Transparent() && bitmap.PixelFormat() != pf32bit) {
    bitmap.SetPixelFormat(pf24bit);
    return TransparencyNone;
  }
  TBitmap colour, mask;
  // The split has to come before the bitmap is replaced, as the bitmap is its source. An empty
  // mask means the colour is pasted whole.
  const int kind = SplitColorAndMask(bitmap, colour, mask);
  bitmap = TBitmap();
  NewBitmap24(bitmap, colour.Width(), colour.Height(), background);
  const TRect all(0, 0, colour.Width(), colour.Height());
  PasteRegionMasked24(colour, all, bitmap, 0, 0, all, mask.Empty() ? nullptr : &mask);
  return kind;
}
