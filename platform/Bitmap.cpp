/*
 * Holds a picture as one block of 4-byte aligned rows and converts, resizes, scrolls and fills it.
 * Operations that change size or format build a new buffer through Allocate and only then replace
 * the old one, so a failed allocation there leaves the picture as it was; Assign instead empties
 * it. ReadPixel and WritePixel translate between colours and the packed formats for everything
 * that is not a plain byte copy. Large blocks are mapped on huge-page boundaries, and a few freed
 * ones are kept for the next picture of the same mapped length.
 */
#include "platform/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#include <sys/mman.h>

#include "platform/Canvas.h"
#include "platform/Exceptions.h"

namespace {
constexpr uint64_t kMaxPixelBytes = uint64_t(4) << 30;  // 4 GiB per picture

// The reserved byte is 0 and takes part in TRGBQuad's comparison, so a palette entry equals one of
// these only if its reserved byte is 0 too.
TRGBQuad Quad(int r, int g, int b) { return TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

TColor QuadColor(const TRGBQuad& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Reads pixel x of a row as a colour; the caller checks the format is known.
TColor ReadPixel(const uint8_t* row, int x, TPixelFormat format, const TPaletteEntries& palette) {
  // A palette may hold fewer entries than the pixel size can index; an index past its end reads as
  // black.
  auto fromIndex = [&](unsigned i) { return i < palette.size() ? QuadColor(palette[i]) : clBlack; };
  switch (format) {
    // The leftmost pixel is the highest bit of its byte, and for 4 bits the high half: x = 10 is
    // bit 5 of byte 1.
    case pf1bit: return fromIndex((row[x >> 3] >> (7 - (x & 7))) & 1);
    case pf4bit: return fromIndex((x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4));
    case pf8bit: return fromIndex(row[x]);
    case pf15bit: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 gives 248 | 7
      // = 255, where a plain shift would stop at 248.
      return RGB((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
    }
    case pf16bit: {
      const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
      const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
      return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    case pf32bit: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// The packed formats change only their own bits and read the rest of the byte first, so the row
// must hold defined bytes before the first write.
void WriteIndex(uint8_t* row, int x, TPixelFormat format, unsigned index) {
  switch (format) {
    case pf1bit: {
      const uint8_t bit = uint8_t(0x80 >> (x & 7));
      row[x >> 3] = index ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit);
      break;
    }
    case pf4bit:
      row[x >> 1] = (x & 1) ? uint8_t((row[x >> 1] & 0xF0) | (index & 0x0F))
                            : uint8_t((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
      break;
    default: row[x] = uint8_t(index); break;
  }
}

// Colours are cut to the bits the format has. For pf32bit the fourth byte is left as it was, so
// its value comes from whoever filled the buffer.
void WritePixel(uint8_t* row, int x, TPixelFormat format, const TPaletteEntries& palette, TColor c) {
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  switch (format) {
    case pf1bit:
      // Threshold on the grey level when the palette is the plain black/white one.
      if (palette.size() == 2 && palette[0] == Quad(0, 0, 0) && palette[1] == Quad(255, 255, 255))
        WriteIndex(row, x, format, (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 1 : 0);
      else
        WriteIndex(row, x, format, TBitmap::NearestPaletteIndex(palette, c));
      break;
    case pf4bit:
    case pf8bit: WriteIndex(row, x, format, TBitmap::NearestPaletteIndex(palette, c)); break;
    case pf15bit: {
      const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
      row[2 * x] = uint8_t(v);
      row[2 * x + 1] = uint8_t(v >> 8);
      break;
    }
    case pf16bit: {
      const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
      row[2 * x] = uint8_t(v);
      row[2 * x + 1] = uint8_t(v >> 8);
      break;
    }
    case pf32bit:
      row[4 * x] = uint8_t(b);
      row[4 * x + 1] = uint8_t(g);
      row[4 * x + 2] = uint8_t(r);
      break;
    default:
      row[3 * x] = uint8_t(b);
      row[3 * x + 1] = uint8_t(g);
      row[3 * x + 2] = uint8_t(r);
      break;
  }
}

// FFormat therefore holds a concrete format, and the default branches of the format switches can
// stand for 24 bits.
TPixelFormat Normalised(TPixelFormat f) { return (f == pfDevice || f == pfCustom) ? pf24bit : f; }
}  // namespace

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height, TPixelFormat format) {
  // Format and palette come before SetSize, which needs them for the row length and for finding
  // the index of white.
  FFormat = Normalised(format);
  FPalette = DefaultPalette(FFormat);
  SetSize(width, height);
}

TBitmap::TBitmap(const TBitmap& other) { Assign(other); }

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) Assign(other);
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : FWidth(other.FWidth),
      FHeight(other.FHeight),
      FFormat(other.FFormat),
      FRowBytes(other.FRowBytes),
      FData(std::move(other.FData)),
      FPalette(std::move(other.FPalette)),
      FTransparent(other.FTransparent),
      FTransparentMode(other.FTransparentMode),
      FTransparentColor(other.FTransparentColor) {
  // The source becomes an empty picture that keeps its format and can be sized again.
  other.FWidth = other.FHeight = 0;
  other.FRowBytes = 0;
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FFormat = other.FFormat;
    FRowBytes = other.FRowBytes;
    FData = std::move(other.FData);
    FPalette = std::move(other.FPalette);
    FTransparent = other.FTransparent;
    FTransparentMode = other.FTransparentMode;
    FTransparentColor = other.FTransparentColor;
    other.FWidth = other.FHeight = 0;
    other.FRowBytes = 0;
    other.FData.clear();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

int TBitmap::BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    // Both formats take two bytes a pixel; pf15bit leaves the top bit unused.
    case pf15bit:
    case pf16bit: return 16;
    case pf32bit: return 32;
    default: return 24;
  }
}

namespace {
constexpr size_t kHugePage = size_t(2) << 20;
// Sanitised builds keep every block in the checked heap, so overflows of big
// pictures are still caught.
#if defined(__SANITIZE_ADDRESS__)
#define QD_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QD_CHECKED_HEAP 1
#endif
#endif
#if defined(QD_CHECKED_HEAP)
constexpr size_t kMappedBytes = SIZE_MAX;
#else
// Blocks of 8 MiB and more are mapped, smaller ones come from the heap. Allocating and freeing
// both compare with this, so a block must be freed with the byte count it was allocated with.
constexpr size_t kMappedBytes = size_t(8) << 20;
#endif
// Rounds up to whole 2 MiB pages: 9 MiB becomes 10 MiB. The sum would wrap for counts near
// SIZE_MAX, which MapPixelMemory refuses first.
size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

void* MapPixelMemory(size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  const size_t len = MappedLength(std::max<size_t>(bytes, 1));
  // mmap promises only ordinary page alignment, so one huge page more than needed is mapped and
  // the ends are given back. With len 10 MiB and a block at 3 MiB, start is 4 MiB; 3 to 4 and 14
  // to 15 MiB are unmapped.
  void* raw = mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t at = uintptr_t(raw);
  const uintptr_t start = (at + kHugePage - 1) / kHugePage * kHugePage;
  if (start > at) munmap(raw, start - at);
  if (start - at < kHugePage) munmap(reinterpret_cast<void*>(start + len), kHugePage - (start - at));
  madvise(reinterpret_cast<void*>(start), len, MADV_HUGEPAGE);  // advice only; small pages if refused
  return reinterpret_cast<void*>(start);
}

// The length is worked out again from bytes, so it must be the count given to MapPixelMemory; a
// count of 0 is treated as 1 in both.
void UnmapPixelMemory(void* p, size_t bytes) noexcept {
  if (p) munmap(p, MappedLength(std::max<size_t>(bytes, 1)));
}

namespace {
// A few freed mapped blocks are kept, their pages resident: the next picture
// of the same mapped length (a command's new pixels, the undo snapshot of the
// one before) takes one without a page fault or the kernel's zeroing.
class TRecycledBlocks {
 public:
  // Only an exact mapped length matches. The block still holds the bytes of its former picture,
  // and the last entry moves into the gap so that the list stays packed.
  void* Take(size_t len) {
    std::lock_guard<std::mutex> lock(FLock);
    for (size_t i = 0; i < FCount; ++i)
      if (FBlocks[i].Len == len) {
        void* p = FBlocks[i].P;
        FHeld -= len;
        FBlocks[i] = FBlocks[--FCount];
        return p;
      }
    return nullptr;
  }
  // Takes ownership of the block on true; on false the caller still has to unmap it. Subtracting
  // from the limit instead of adding to FHeld avoids overflow: with 400 MiB held, a block of 200
  // MiB is refused.
  bool Keep(void* p, size_t len) {
    std::lock_guard<std::mutex> lock(FLock);
    if (len > kMaxHeld - FHeld) return false;
    if (FCount == kSlots) {
      // The oldest goes; the newest is likeliest to be asked for again.
      munmap(FBlocks[0].P, FBlocks[0].Len);
      FHeld -= FBlocks[0].Len;
      for (size_t i = 1; i < FCount; ++i) FBlocks[i - 1] = FBlocks[i];
      --FCount;
      if (len > kMaxHeld - FHeld) return false;
    }
    FBlocks[FCount++] = {p, len};
    FHeld += len;
    return true;
  }

 private:
  static constexpr size_t kSlots = 4;
  static constexpr size_t kMaxHeld = size_t(512) << 20;
  struct TBlock {
    void* P;
    size_t Len;
  };
  // Guards the list and both counters, as pictures may be allocated and freed on several threads.
  std::mutex FLock;
  TBlock FBlocks[kSlots] = {};
  // FHeld is the sum of Len over the first FCount blocks and stays within kMaxHeld.
  size_t FCount = 0, FHeld = 0;
};

TRecycledBlocks& Recycled() {
  static TRecycledBlocks* R = new TRecycledBlocks;  // outlives every static picture
  return *R;
}
}  // namespace

// The contents are unspecified: a recycled block carries old pixels and heap memory is not
// cleared. Whoever needs zeros must write them, as Allocate does on request.
void* AllocatePixelMemory(size_t bytes) {
  if (bytes < kMappedBytes) return ::operator new(bytes);
  if (void* p = Recycled().Take(MappedLength(bytes))) return p;
  return MapPixelMemory(bytes);
}

void FreePixelMemory(void* p, size_t bytes) noexcept {
  // A mapped block is offered to the recycler first and unmapped only if refused.
  if (bytes < kMappedBytes)
    ::operator delete(p);
  else if (!p || !Recycled().Keep(p, MappedLength(bytes)))
    UnmapPixelMemory(p, bytes);
}

size_t TBitmap::RowBytesFor(int width, TPixelFormat format) {
  // Rounds the bits up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which become 4
  // units or 16 bytes, one of them padding. The 64-bit product cannot overflow for any int width.
  return ((uint64_t(std::max(width, 0)) * BitsPerPixel(format) + 31) / 32) * 4;
}

void TBitmap::Allocate(int width, int height, TPixelFormat format, TPixelBytes& data, bool zeroed) const {
  if (width < 0 || height < 0) throw EInvalidGraphicOperation("Invalid picture size");
  // The largest row is below 2^33 bytes and the height below 2^31, so the product fits 64 bits and
  // the limit test sees the true size.
  const uint64_t bytes = uint64_t(RowBytesFor(width, format)) * uint64_t(height);
  if (bytes > kMaxPixelBytes) throw EOutOfResources("Out of system resources");
  try {
    // Clearing first spares resize from carrying old bytes over to a new block.
    data.clear();
    data.resize(size_t(bytes));
    if (zeroed) std::memset(data.data(), 0, data.size());
  } catch (const std::bad_alloc&) {
    throw EOutOfResources("Out of system resources");
  }
}

void TBitmap::SetSizeZeroed(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // There is no shortcut for an unchanged size, since the pixels must become zero in that case
  // too.
  TPixelBytes data;
  if (width > 0 && height > 0) Allocate(width, height, FFormat, data, true);
  FData = std::move(data);
  FWidth = width;
  FHeight = height;
  FRowBytes = RowBytesFor(width, FFormat);
}

void TBitmap::SetSizeForOverwrite(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  const int bpp = BitsPerPixel();
  // Packed pixels are written by changing part of a byte, so they cannot start from unset memory.
  // Clear comes first so that SetSize finds no old pixels to keep.
  if (bpp < 8 || width == 0 || height == 0) {
    Clear();
    SetSize(width, height);
    return;
  }
  TPixelBytes data;
  Allocate(width, height, FFormat, data, false);
  const size_t rowBytes = RowBytesFor(width, FFormat);
  // Padding bytes are never written by the caller: the bytes SetSize gives them.
  const size_t used = size_t(width) * size_t(bpp / 8);
  // At 24 bits and width 5, bytes 0 to 14 are pixels and byte 15 gets 0xFF. At 15 bits and width
  // 3, bytes 6 and 7 get 0xFF and 0x7F, one white pixel.
  for (size_t i = used; i < rowBytes; ++i) {
    const uint8_t pad = FFormat == pf8bit ? 0 : (FFormat == pf15bit && (i & 1)) ? 0x7F : 0xFF;
    for (int y = 0; y < height; ++y) data[size_t(y) * rowBytes + i] = pad;
  }
  FData = std::move(data);
  FWidth = width;
  FHeight = height;
  FRowBytes = rowBytes;
}

void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == FWidth && height == FHeight) return;
  // The other dimension is remembered although nothing is allocated, so SetWidth(100) and then
  // SetHeight(50) on an empty picture gives 100 x 50.
  if (width == 0 || height == 0) {
    FData.clear();
    FData.shrink_to_fit();
    FWidth = width;
    FHeight = height;
    FRowBytes = RowBytesFor(width, FFormat);
    return;
  }
  TPixelBytes data;
  const bool indexed = FFormat == pf1bit || FFormat == pf4bit || FFormat == pf8bit;
  // Indexed buffers start at zero because WriteIndex reads before it writes, and so that their
  // padding is defined.
  Allocate(width, height, FFormat, data, indexed);
  const size_t rowBytes = RowBytesFor(width, FFormat);
  // New pixels are white, as with a freshly cleared canvas.
  if (indexed) {
    const int white = NearestPaletteIndex(FPalette, clWhite);
    for (int y = 0; y < height; ++y)
      if (FFormat == pf8bit) std::memset(data.data() + y * rowBytes, white, size_t(width));
      else
        for (int x = 0; x < width; ++x) WriteIndex(data.data() + y * rowBytes, x, FFormat, unsigned(white));
  } else {
    std::memset(data.data(), 0xFF, data.size());
    // White is 0x7FFF here, stored low byte first, so each odd byte loses its top bit. Rows have
    // an even length, which keeps the pattern in step across them.
    if (FFormat == pf15bit)
      for (size_t i = 1; i < data.size(); i += 2) data[i] = 0x7F;
  }
  const int keepH = std::min(height, FHeight);
  const int keepW = std::min(width, FWidth);
  if (keepW > 0 && keepH > 0) {
    const size_t keepBits = size_t(keepW) * BitsPerPixel(FFormat);
    for (int y = 0; y < keepH; ++y) {
      uint8_t* dst = data.data() + size_t(y) * rowBytes;
      const uint8_t* src = FData.data() + size_t(y) * FRowBytes;
      std::memcpy(dst, src, keepBits / 8);
      // The last byte may be shared with new white pixels, so its kept pixels are copied singly.
      // Keeping 13 pixels of 1 bit copies one byte whole and then pixels 8 to 12.
      if (keepBits % 8)
        for (int x = int(keepBits / 8 * 8 / BitsPerPixel(FFormat)); x < keepW; ++x) {
          unsigned idx = FFormat == pf1bit ? (src[x >> 3] >> (7 - (x & 7))) & 1
                                           : ((x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
          WriteIndex(dst, x, FFormat, idx);
        }
    }
  }
  FData = std::move(data);
  FWidth = width;
  FHeight = height;
  FRowBytes = rowBytes;
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  format = Normalised(format);
  // An unchanged format returns early and so keeps a custom palette; a real change to an indexed
  // format installs the default one.
  if (format == FFormat) return;
  TPaletteEntries newPalette = (format == pf1bit || format == pf4bit || format == pf8bit)
                                   ? DefaultPalette(format) : TPaletteEntries();
  if (Empty()) {
    FFormat = format;
    FPalette = std::move(newPalette);
    FRowBytes = RowBytesFor(FWidth, format);
    return;
  }
  TPixelBytes data;
  // The zeros matter: WriteIndex reads them back, and a conversion from 24 to 32 bits leaves them
  // as the fourth byte.
  Allocate(FWidth, FHeight, format, data, true);
  const size_t rowBytes = RowBytesFor(FWidth, format);
  for (int y = 0; y < FHeight; ++y) {
    const uint8_t* src = FData.data() + size_t(y) * FRowBytes;
    uint8_t* dst = data.data() + size_t(y) * rowBytes;
    if ((FFormat == pf24bit || FFormat == pf32bit) && (format == pf24bit || format == pf32bit)) {
      const int si = FFormat == pf24bit ? 3 : 4, di = format == pf24bit ? 3 : 4;
      for (int x = 0; x < FWidth; ++x) {
        dst[x * di] = src[x * si];
        dst[x * di + 1] = src[x * si + 1];
        dst[x * di + 2] = src[x * si + 2];
      }
    } else {
      for (int x = 0; x < FWidth; ++x) WritePixel(dst, x, format, newPalette, ReadPixel(src, x, FFormat, FPalette));
    }
  }
  // The palette is replaced only now, because ReadPixel needed the old one for the pixels above.
  FData = std::move(data);
  FFormat = format;
  FPalette = std::move(newPalette);
  FRowBytes = rowBytes;
}

// The pointer is good only until the buffer is replaced, for instance by a new size or format. A
// picture of zero width has no rows to give, whatever its height.
uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= FHeight || FWidth == 0) throw EInvalidGraphicOperation("Scan line index out of range");
  return FData.data() + size_t(y) * FRowBytes;
}

const uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

// Pixel indices are not remapped, so existing pixels take on the new colours.
void TBitmap::SetPalette(const TPaletteEntries& entries) {
  FPalette = entries;
  if (FPalette.size() > 256) FPalette.resize(256);
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == tmAuto) FTransparentColor = clDefault;
  FTransparentMode = mode;
}

TColor TBitmap::TransparentColor() const {
  // clNone is returned as it is, without the flag bit that other results carry.
  if (FTransparentColor == clNone) return clNone;
  TColor c;
  if (FTransparentMode == tmAuto || FTransparentColor == clDefault) {
    if (Monochrome())
      c = clWhite;
    else
      c = Empty() ? clBlack : GetPixel(0, FHeight - 1);
  } else {
    c = ColorToRGB(FTransparentColor);
  }
  return c | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor color) {
  if (color == clDefault) {
    FTransparentColor = clDefault;
    FTransparentMode = tmAuto;
  } else {
    // A negative colour is kept whole, while others lose their high byte. A value from
    // TransparentColor() such as 0x02FFFFFF is thus stored as 0x00FFFFFF.
    FTransparentColor = color == clNone ? clNone : (color & 0x00FFFFFF) | (color < 0 ? color : 0);
    FTransparentMode = tmFixed;
  }
}

TColor TBitmap::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return -1;
  return ReadPixel(FData.data() + size_t(y) * FRowBytes, x, FFormat, FPalette);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  WritePixel(FData.data() + size_t(y) * FRowBytes, x, FFormat, FPalette, ColorToRGB(color));
}

void TBitmap::Assign(const TBitmap& other) {
  if (this == &other) return;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  FFormat = other.FFormat;
  FRowBytes = other.FRowBytes;
  try {
    FData = other.FData;
  } catch (const std::bad_alloc&) {
    // The new size is already set at this point; resetting it keeps the dimensions from describing
    // pixels that are not there.
    FData.clear();
    FWidth = FHeight = 0;
    throw EOutOfResources("Out of system resources");
  }
  FPalette = other.FPalette;
  FTransparent = other.FTransparent;
  FTransparentMode = other.FTransparentMode;
  FTransparentColor = other.FTransparentColor;
}

void TBitmap::Clear() { SetSize(0, 0); }

// Palettes stay where they are, so exchanged indexed pixels are read through the palette of the
// picture that receives them.
bool TBitmap::ExchangePixels(TBitmap& other) noexcept {
  if (&other == this) return true;
  if (other.FWidth != FWidth || other.FHeight != FHeight || other.FFormat != FFormat || other.FRowBytes != FRowBytes)
    return false;
  FData.swap(other.FData);
  return true;
}

// Size and row length are reset to 0 here, so a caller that needs them must read them before the
// call.
TPixelBytes TBitmap::TakePixels() noexcept {
  TPixelBytes data;
  data.swap(FData);
  FWidth = FHeight = 0;
  FRowBytes = 0;
  return data;
}

bool TBitmap::ScrollContent(int dx, int dy) {
  const int bpp = BitsPerPixel();
  if (Empty() || bpp < 8 || std::abs(dx) >= FWidth || std::abs(dy) >= FHeight) return false;
  const size_t px = size_t(bpp / 8);
  // The check above leaves at least one column and one row. With width 10 and dx = -4, six pixels
  // move from column 4 to column 0.
  const size_t keep = size_t(FWidth - std::abs(dx)) * px;
  auto moveRow = [&](int y) {
    uint8_t* d = ScanLine(y);
    const uint8_t* s = ScanLine(y - dy);
    // Without a vertical shift source and target are the same row, so the ranges can overlap and
    // memmove is required.
    if (dx >= 0)
      std::memmove(d + size_t(dx) * px, s, keep);
    else
      std::memmove(d, s + size_t(-dx) * px, keep);
  };
  // Moving down works from the bottom up so that each row is read before it is overwritten: with
  // height 10 and dy = 3, row 9 takes row 6 first and row 3 takes row 0 last. Moving up needs the
  // opposite order.
  if (dy > 0)
    for (int y = FHeight - 1; y >= dy; --y) moveRow(y);
  else
    for (int y = 0; y < FHeight + dy; ++y) moveRow(y);
  return true;
}

void TBitmap::FillColor(TColor color) {
  color = ColorToRGB(color);
  if (Empty()) return;
  if (FFormat == pf24bit) {
    uint8_t* row0 = FData.data();
    for (int x = 0; x < FWidth; ++x) {
      row0[3 * x] = uint8_t(GetBValue(color));
      row0[3 * x + 1] = uint8_t(GetGValue(color));
      row0[3 * x + 2] = uint8_t(GetRValue(color));
    }
  } else {
    for (int x = 0; x < FWidth; ++x) WritePixel(FData.data(), x, FFormat, FPalette, color);
  }
  // Only the first row is computed, which limits palette searches to one row; the others copy it,
  // padding included.
  for (int y = 1; y < FHeight; ++y) std::memcpy(FData.data() + size_t(y) * FRowBytes, FData.data(), FRowBytes);
}

TCanvas& TBitmap::Canvas() {
  // Nothing else sets or resets FCanvas, so the reference stays valid for the life of the picture,
  // through new sizes and assignments.
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(*this);
  return *FCanvas;
}

TPaletteEntries TBitmap::DefaultPalette(TPixelFormat format) {
  static const TRGBQuad vga[16] = {Quad(0, 0, 0),     Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
                                   Quad(0, 0, 128),   Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
                                   Quad(128, 128, 128), Quad(255, 0, 0), Quad(0, 255, 0),   Quad(255, 255, 0),
                                   Quad(0, 0, 255),   Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
  switch (format) {
    case pf1bit: return {Quad(0, 0, 0), Quad(255, 255, 255)};
    case pf4bit: return TPaletteEntries(vga, vga + 16);
    case pf8bit: {
      // The 16 standard colours, a 6x6x6 colour cube, then a grey ramp.
      TPaletteEntries p(vga, vga + 16);
      for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
          for (int b = 0; b < 6; ++b) p.push_back(Quad(r * 51, g * 51, b * 51));
      // The 16 colours and 216 cube entries leave 24 greys, from 8 to 238 in steps of 10.
      for (int i = 0; p.size() < 256; ++i) p.push_back(Quad(8 + i * 10, 8 + i * 10, 8 + i * 10));
      return p;
    }
    default: return {};
  }
}

int TBitmap::NearestPaletteIndex(const TPaletteEntries& palette, TColor color) {
  int best = 0;
  long bestDist = std::numeric_limits<long>::max();
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  for (size_t i = 0; i < palette.size(); ++i) {
    const long dr = palette[i].rgbRed - r, dg = palette[i].rgbGreen - g, db = palette[i].rgbBlue - b;
    const long d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie: white in the default 8-bit palette
    // gives 15, not the cube corner at 231. An empty palette gives 0.
    if (d < bestDist) {
      bestDist = d;
      best = int(i);
      if (d == 0) break;
    }
  }
  return best;
}
