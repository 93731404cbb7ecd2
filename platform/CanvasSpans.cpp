/*
 * Collects figures as horizontal runs of pixels and paints them into a bitmap with a colour, hatch
 * or pattern. Shapes are added row by row and clipped on entry, then Normalise sorts and merges
 * them so that Subtract can cut one set out of another. TSpanFill turns a colour or brush into a
 * ready fill, and Paint applies it to each run. Paint does not look for overlaps, so sets that may
 * contain them must be normalised first, or pmXor and pmNot would hit a pixel twice.
 */
#include "platform/CanvasSpans.h"

#include <algorithm>

// Runs include x0 and leave out x1. Clipping happens here, so stored runs are never empty and
// never leave the clip.
void TSpans::Add(int y, int x0, int x1) {
  if (y < FClip.Top || y >= FClip.Bottom) return;
  x0 = std::max(x0, FClip.Left);
  x1 = std::min(x1, FClip.Right);
  if (x0 < x1) FItems.push_back({y, x0, x1});
}

void TSpans::AddRect(const TRect& r) {
  const int top = std::max(r.Top, FClip.Top), bottom = std::min(r.Bottom, FClip.Bottom);
  for (int y = top; y < bottom; ++y) Add(y, r.Left, r.Right);
}

void TSpans::Normalise() {
  std::sort(FItems.begin(), FItems.end(),
            [](const TSpan& a, const TSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  // Merges in place, with out never ahead of i. Runs that merely touch are joined as well: 0 to 4
  // and 4 to 9 become 0 to 9.
  size_t out = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (out > 0 && FItems[out - 1].Y == FItems[i].Y && FItems[i].X0 <= FItems[out - 1].X1)
      FItems[out - 1].X1 = std::max(FItems[out - 1].X1, FItems[i].X1);
    else
      FItems[out++] = FItems[i];
  }
  FItems.resize(out);
}

// Both sets must be normalised, since j only moves forward. The result is again sorted and free of
// overlaps.
void TSpans::Subtract(const TSpans& other) {
  std::vector<TSpan> result;
  result.reserve(FItems.size());
  const auto& cut = other.FItems;
  size_t j = 0;
  for (TSpan s : FItems) {
    while (j < cut.size() && (cut[j].Y < s.Y || (cut[j].Y == s.Y && cut[j].X1 <= s.X0))) ++j;
    // A cut may reach into the next run too, so k looks ahead while j stays put. Taking 2 to 4 and
    // 6 to 12 from 0 to 10 leaves 0 to 2 and 4 to 6.
    size_t k = j;
    int x = s.X0;
    while (k < cut.size() && cut[k].Y == s.Y && cut[k].X0 < s.X1) {
      if (cut[k].X0 > x) result.push_back({s.Y, x, cut[k].X0});
      x = std::max(x, cut[k].X1);
      ++k;
    }
    if (x < s.X1) result.push_back({s.Y, x, s.X1});
  }
  FItems = std::move(result);
}

namespace {
// 8 x 8 hatches, one byte per row, bit x set where the line passes.
void HatchRows(TBrushStyle style, uint8_t rows[8]) {
  // Bit 0 is the leftmost column. bsFDiagonal sets column 7 in row 0 and column 0 in row 7. Styles
  // without a case get empty rows.
  for (int y = 0; y < 8; ++y) {
    uint8_t v = 0;
    switch (style) {
      case bsHorizontal: v = y == 0 ? 0xFF : 0; break;
      case bsVertical: v = 0x01; break;
      case bsFDiagonal: v = uint8_t(1u << (7 - y)); break;
      case bsBDiagonal: v = uint8_t(1u << y); break;
      case bsCross: v = y == 0 ? 0xFF : 0x01; break;
      case bsDiagCross: v = uint8_t((1u << y) | (1u << (7 - y))); break;
      default: break;
    }
    rows[y] = v;
  }
}

// The % operator keeps the sign of a, so -3 % 8 is -3 and becomes 5 here. Pixels left of or above
// the origin need this.
inline int PositiveMod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

// Touches three bytes only, so the fourth byte of a 32-bit pixel keeps its value. pmNot ignores
// the colour.
inline void Apply(uint8_t* p, uint8_t b, uint8_t g, uint8_t r, TPenMode mode) {
  switch (mode) {
    case pmXor: p[0] ^= b; p[1] ^= g; p[2] ^= r; break;
    case pmNot: p[0] = uint8_t(~p[0]); p[1] = uint8_t(~p[1]); p[2] = uint8_t(~p[2]); break;
    default: p[0] = b; p[1] = g; p[2] = r; break;
  }
}

// 24 and 32-bit rows; Bpp is the byte step.
template <int Bpp>
void PaintDirect(uint8_t* row, int x0, int x1, int y, TPenMode mode, TColor color, const uint8_t* hatch,
                 TPoint origin, const TBitmap* pattern) {
  const uint8_t b = uint8_t(GetBValue(color)), g = uint8_t(GetGValue(color)), r = uint8_t(GetRValue(color));
  uint8_t* p = row + size_t(x0) * Bpp;
  if (pattern) {
    // The pattern is read at three bytes a pixel, so it must be 24-bit; FromBrush sees to that.
    const uint8_t* src = pattern->ScanLine(PositiveMod(y - origin.Y, pattern->Height()));
    const int pw = pattern->Width();
    int sx = PositiveMod(x0 - origin.X, pw);
    for (int x = x0; x < x1; ++x, p += Bpp) {
      const uint8_t* s = src + 3 * sx;
      Apply(p, s[0], s[1], s[2], mode);
      if (++sx == pw) sx = 0;
    }
  } else if (hatch) {
    // The mask also wraps negative offsets correctly: -1 & 7 is 7. Pixels between the hatch lines
    // are left untouched.
    const unsigned bits = hatch[(y - origin.Y) & 7];
    if (!bits) return;
    for (int x = x0; x < x1; ++x, p += Bpp)
      if ((bits >> ((x - origin.X) & 7)) & 1) Apply(p, b, g, r, mode);
  } else if (mode == pmCopy && Bpp == 3) {
    for (int x = x0; x < x1; ++x, p += 3) {
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  } else {
    for (int x = x0; x < x1; ++x, p += Bpp) Apply(p, b, g, r, mode);
  }
}

// The leftmost pixel sits in the highest bits. At 4 bits, x = 5 is the low half of byte 2.
unsigned ReadIndex(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default: return row[x];
  }
}

void WriteIndex(uint8_t* row, int x, int bits, unsigned index) {
  switch (bits) {
    case 1: {
      // Pixels share bytes at 1 and 4 bits, so the neighbours' bits are kept.
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = (index & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case 4:
      row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                            : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    default: row[x] = uint8_t(index); break;
  }
}
}  // namespace

TSpanFill TSpanFill::FromColor(TColor color) {
  TSpanFill f;
  f.FKind = kSolid;
  f.FColor = ColorToRGB(color) & 0xFFFFFF;
  return f;
}

TSpanFill TSpanFill::FromBrush(const TBrush& brush, TPoint origin) {
  TSpanFill f;
  f.FOrigin = origin;
  // A bitmap takes precedence over the style, even bsClear.
  if (brush.Bitmap && !brush.Bitmap->Empty()) {
    f.FKind = kPattern;
    if (brush.Bitmap->PixelFormat() == pf24bit) {
      // A 24-bit bitmap is borrowed, not copied, so it must outlive the fill.
      f.FPattern = brush.Bitmap;
    } else {
      // Other formats are converted in a copy, which leaves the brush's bitmap unchanged. Shared
      // ownership keeps FPattern valid when the fill itself is copied.
      f.FOwnPattern = std::make_shared<TBitmap>(*brush.Bitmap);
      f.FOwnPattern->SetPixelFormat(pf24bit);
      f.FPattern = f.FOwnPattern.get();
    }
    return f;
  }
  if (brush.Style == bsClear) return f;
  f.FColor = ColorToRGB(brush.Color) & 0xFFFFFF;
  if (brush.Style == bsSolid) {
    f.FKind = kSolid;
  } else {
    f.FKind = kHatch;
    HatchRows(brush.Style, f.FHatch);
  }
  return f;
}

void TSpanFill::Paint(TBitmap& bitmap, const TSpans& spans, TPenMode mode) const {
  if (FKind == kNone || spans.Empty() || bitmap.Empty()) return;
  const uint8_t* hatch = FKind == kHatch ? FHatch : nullptr;
  const TBitmap* pattern = FKind == kPattern ? FPattern : nullptr;
  const TPixelFormat format = bitmap.PixelFormat();
  const int w = bitmap.Width(), h = bitmap.Height();
  // The spans know only their own clip, so runs are cut again to the size of this bitmap.
  auto clipped = [&](const TSpan& s, int& x0, int& x1) {
    x0 = std::max(s.X0, 0);
    x1 = std::min(s.X1, w);
    return s.Y >= 0 && s.Y < h && x0 < x1;
  };
  int x0, x1;
  if (format == pf24bit || format == pf32bit) {
    for (const TSpan& s : spans.Items()) {
      if (!clipped(s, x0, x1)) continue;
      if (format == pf24bit)
        PaintDirect<3>(bitmap.ScanLine(s.Y), x0, x1, s.Y, mode, FColor, hatch, FOrigin, pattern);
      else
        PaintDirect<4>(bitmap.ScanLine(s.Y), x0, x1, s.Y, mode, FColor, hatch, FOrigin, pattern);
    }
    return;
  }
  // Other formats are rare targets: per pixel, on palette indices where there is a palette.
  const int bits = bitmap.BitsPerPixel();
  const bool indexed = format == pf1bit || format == pf4bit || format == pf8bit;
  const unsigned indexMask = (1u << bits) - 1;
  // A plain colour is looked up in the palette once; only patterns need a search for each pixel.
  const unsigned solidIndex = indexed ? unsigned(TBitmap::NearestPaletteIndex(bitmap.Palette(), FColor)) : 0;
  for (const TSpan& s : spans.Items()) {
    if (!clipped(s, x0, x1)) continue;
    uint8_t* row = bitmap.ScanLine(s.Y);
    // Without a hatch all eight bits are set, so every column passes the test below.
    const unsigned hbits = hatch ? hatch[(s.Y - FOrigin.Y) & 7] : 0xFF;
    for (int x = x0; x < x1; ++x) {
      if (!((hbits >> ((x - FOrigin.X) & 7)) & 1)) continue;
      TColor c = FColor;
      if (pattern)
        c = pattern->GetPixel(PositiveMod(x - FOrigin.X, pattern->Width()), PositiveMod(s.Y - FOrigin.Y, pattern->Height()));
      if (indexed) {
        const unsigned idx = pattern ? unsigned(TBitmap::NearestPaletteIndex(bitmap.Palette(), c)) : solidIndex;
        const unsigned old = ReadIndex(row, x, bits);
        // The modes act on palette indices here, not on colours. At 4 bits, old index 12 with
        // pmXor and 10 gives 6, and with pmNot it gives 3; the mask keeps results within the
        // palette's bits.
        WriteIndex(row, x, bits, mode == pmXor ? (old ^ idx) & indexMask : mode == pmNot ? ~old & indexMask : idx);
      } else {
        const TColor old = bitmap.GetPixel(x, s.Y);
        bitmap.SetPixel(x, s.Y, mode == pmXor ? (old ^ c) & 0xFFFFFF : mode == pmNot ? ~old & 0xFFFFFF : c);
      }
    }
  }
}
