#include "formats/tiff/TiffUtils.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "formats/hub/FileFormatList.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "raster/pixels/ParallelRows.h"

std::string TiffSoftwareText = "Quadrivelle 7";

std::string TiffMsgUnreadable = "Fichier TIFF illisible.";
std::string TiffMsgLayoutNotRead = "Fichier TIFF non lu : %s.";
std::string TiffMsgEmpty = "Image TIFF vide (%d × %d pixels).";
std::string TiffMsgTooLarge = "Image TIFF trop grande (%d × %d pixels).";
std::string TiffMsgDataShort = "Les données du fichier TIFF ne peuvent pas remplir %d × %d pixels.";
std::string TiffWordFloatSamples = "échantillons à virgule flottante de %d bits";
std::string TiffWordComplexSamples = "échantillons complexes de %d bits";
std::string TiffWordSampleBits = "échantillons de %d bits";
std::string TiffWordCompression = "compression %d";
std::string TiffWordPhotometric = "photométrie %s, %d échantillon(s) par pixel de %d bits";

namespace {

TPixelFormat LastSourceFormat = pfDevice;
uint16_t LastOrientation = 0;

[[noreturn]] void Fail() { throw ETiffError(""); }

[[noreturn]] void Refuse(const std::string& pattern, std::initializer_list<TFormatArg> args = {}) {
  throw ETiffError(FormatOr(pattern, args));
}

// libtiff's reports are not shown anywhere: a failure surfaces as ETiffError.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff works on the program's stream from the position the stream had when
// it was handed over; a picture is decoded from its bytes in memory, which
// libtiff sees as a mapped file (as when it opens a file itself, where it
// takes strips and tiles in place and tolerates their stated sizes). No
// exception may cross the C library.
struct TTiffClient {
  TStream* Stream;
  int64_t Base;
  const std::vector<uint8_t>* Memory;  // set for a decode: mapped as it is
};

TTiffClient& Client(thandle_t h) { return *static_cast<TTiffClient*>(h); }

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t size) {
  try {
    return tmsize_t(Client(h).Stream->Read(buffer, size));
  } catch (const std::exception&) {
    return -1;
  }
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t size) {
  try {
    return tmsize_t(Client(h).Stream->Write(buffer, size));
  } catch (const std::exception&) {
    return -1;
  }
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  TTiffClient& c = Client(h);
  try {
    int64_t pos;
    switch (whence) {
      case SEEK_SET: pos = c.Stream->Seek(c.Base + int64_t(offset), soBeginning); break;
      case SEEK_CUR: pos = c.Stream->Seek(int64_t(offset), soCurrent); break;
      default: pos = c.Stream->Seek(int64_t(offset), soEnd); break;
    }
    return pos < c.Base ? toff_t(-1) : toff_t(pos - c.Base);
  } catch (const std::exception&) {
    return toff_t(-1);
  }
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h) {
  try {
    return toff_t(std::max<int64_t>(0, Client(h).Stream->Size() - Client(h).Base));
  } catch (const std::exception&) {
    return 0;
  }
}

int MapProc(thandle_t h, void** base, toff_t* size) {
  const std::vector<uint8_t>* memory = Client(h).Memory;
  if (!memory || memory->empty()) return 0;
  *base = const_cast<uint8_t*>(memory->data());
  *size = toff_t(memory->size());
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// An open libtiff handle, closed on every way out: over a stream, or over
// bytes in memory read through a stream of their own.
class TTiffHandle {
 public:
  TTiffHandle(TStream& stream, const char* mode) : FClient{&stream, stream.Position(), nullptr} {
    Open(mode, DefaultTiffMaxPixels);
  }
  explicit TTiffHandle(const std::vector<uint8_t>& bytes, int64_t maxPixels = DefaultTiffMaxPixels)
      : FBytes(std::make_unique<TBytesReadStream>(bytes.data(), bytes.size())), FClient{FBytes.get(), 0, &bytes} {
    Open("r", maxPixels);
  }
  ~TTiffHandle() {
    if (FTif) TIFFClose(FTif);
  }
  TTiffHandle(const TTiffHandle&) = delete;
  TTiffHandle& operator=(const TTiffHandle&) = delete;
  TIFF* operator*() const { return FTif; }
  // Writes what libtiff still holds; false when that failed.
  bool Flush() { return TIFFFlush(FTif) == 1; }

 private:
  void Open(const char* mode, int64_t maxPixels) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) Fail();
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    // A single block of libtiff's own (a strip, a tile, a table) never needs
    // more than the largest picture at 16 bits per sample with alpha.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(std::max<int64_t>(maxPixels, 1 << 16) * 8));
    FTif = TIFFClientOpenExt("", mode, &FClient, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                             UnmapProc, options);
    TIFFOpenOptionsFree(options);
    if (!FTif && mode[0] == 'r') Refuse(TiffMsgUnreadable);
    if (!FTif) Fail();
  }

  std::unique_ptr<TBytesReadStream> FBytes;
  TTiffClient FClient;
  TIFF* FTif = nullptr;
};

// libtiff's RGBA reader state, ended on every way out.
class TRgbaReader {
 public:
  explicit TRgbaReader(TIFF* tif) {
    char message[1024];
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&FImage, tif, 0, message)) Refuse(TiffMsgUnreadable);
    FBegun = true;
  }
  ~TRgbaReader() {
    if (FBegun) TIFFRGBAImageEnd(&FImage);
  }
  TRgbaReader(const TRgbaReader&) = delete;
  TRgbaReader& operator=(const TRgbaReader&) = delete;
  TIFFRGBAImage& Image() { return FImage; }

 private:
  TIFFRGBAImage FImage{};
  bool FBegun = false;
};

// With unassociated alpha in the file libtiff multiplies the colour by alpha
// through a table; made the identity, the table hands the straight colour over
// unchanged (dividing afterwards could not undo the 8-bit rounding).
void KeepStraightColour(TIFFRGBAImage& image) {
  if (image.alpha != EXTRASAMPLE_UNASSALPHA || !image.UaToAa) return;
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) image.UaToAa[a * 256 + v] = uint8_t(v);
}

// With associated alpha the file's colour is premultiplied, and libtiff hands
// it over as it is: divided back to the straight colour the picture keeps.
void Unpremultiply(TBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 4) {
      const int a = p[3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min(255, (p[c] * 255 + a / 2) / a));
    }
  }
}

// libtiff packs a pixel as R, G, B, A in memory; the picture keeps B, G, R, A.
void RgbaToBgra(TBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, p += 4) std::swap(p[0], p[2]);
  }
}

bool HasTransparency(const TBitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = picture.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x)
      if (p[x * 4 + 3] != 255) return true;
  }
  return false;
}

TPixelFormat SourceFormatOf(uint16_t samples, uint16_t bits) {
  if (samples != 1) return pf24bit;
  switch (bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    default: return pf24bit;
  }
}

// ---- refusals of a read

const char* PhotometricName(uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE: return "MinIsWhite";
    case PHOTOMETRIC_MINISBLACK: return "MinIsBlack";
    case PHOTOMETRIC_RGB: return "RGB";
    case PHOTOMETRIC_PALETTE: return "Palette";
    case PHOTOMETRIC_MASK: return "Mask";
    case PHOTOMETRIC_SEPARATED: return "Separated";
    case PHOTOMETRIC_YCBCR: return "YCbCr";
    case PHOTOMETRIC_CIELAB: return "CIELab";
    case PHOTOMETRIC_ICCLAB: return "ICCLab";
    case PHOTOMETRIC_ITULAB: return "ITULab";
    case PHOTOMETRIC_CFA: return "CFA";
    case PHOTOMETRIC_LOGL: return "LogL";
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    default: return nullptr;
  }
}

// What libtiff's RGBA reader does not render, named in the order it tests:
// the coding, the sample format, the sample size, then the photometric layout.
std::string LayoutNotRead(TIFF* tif) {
  uint16_t compression = COMPRESSION_NONE, format = SAMPLEFORMAT_UINT, bits = 1, samples = 1, photometric = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
  std::string layout;
  if (!TIFFIsCODECConfigured(compression))
    layout = FormatOr(TiffWordCompression, {int(compression)});
  else if (format == SAMPLEFORMAT_IEEEFP)
    layout = FormatOr(TiffWordFloatSamples, {int(bits)});
  else if (format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP)
    layout = FormatOr(TiffWordComplexSamples, {int(bits)});
  else if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
    layout = FormatOr(TiffWordSampleBits, {int(bits)});
  else {
    const char* name = PhotometricName(photometric);
    const std::string photometricText = !hasPhotometric ? std::string("?")
                                        : name          ? std::string(name)
                                                        : std::to_string(photometric);
    layout = FormatOr(TiffWordPhotometric, {photometricText, int(samples), int(bits)});
  }
  return FormatOr(TiffMsgLayoutNotRead, {layout});
}

// The most bytes the coding can give from `stored` bytes, or -1 where it has
// no bound to rely on (JPEG with arithmetic coding, LZMA, old JPEG whose data
// may lie outside the strips, ...). rowBytes is one decoded row.
__int128 MostDecodedBytes(uint16_t compression, __int128 stored, int64_t rowBytes) {
  switch (compression) {
    case COMPRESSION_NONE: return stored;
    case COMPRESSION_PACKBITS: return stored * 64 + 128;  // two bytes give at most 128
    case COMPRESSION_LZW: return (stored * 8 / 9 + 1) * 4096;  // a code of 9 bits or more gives at most 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return stored * 1032 + 1024;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return stored * 8 * rowBytes;  // every row takes a bit at least
    default: return -1;
  }
}

// Refuses, before anything is allocated for the picture, a file whose strips
// or tiles, as far as they lie in the file, cannot give even one sample per
// pixel at their coding's best ratio.
void CheckDataCanFill(TIFF* tif, uint64_t fileSize, uint32_t width, uint32_t height) {
  uint16_t compression = COMPRESSION_NONE, bits = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  const int64_t rowBytes = (int64_t(width) * std::max<uint16_t>(bits, 1) + 7) / 8;
  const __int128 needed = __int128(rowBytes) * height;
  if (MostDecodedBytes(compression, 0, rowBytes) < 0) return;
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  __int128 stored = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i);
    if (offset >= fileSize) continue;
    stored += std::min<uint64_t>(TIFFGetStrileByteCount(tif, i), fileSize - offset);
    if (MostDecodedBytes(compression, stored, rowBytes) >= needed) return;
  }
  Refuse(TiffMsgDataShort, {int64_t(width), int64_t(height)});
}

// ---- reading strips and tiles straight into the picture's rows

// The layouts read without libtiff's RGBA reader, with the pixels it would
// give: 8-bit RGB, RGB with one declared alpha, grey and palette, top-down.
enum class TDirectKind { Rgb, Rgba, Grey, Palette };

struct TDirectLayout {
  TDirectKind Kind = TDirectKind::Rgb;
  bool Associated = false;
  TRGBQuad Map[256]{};  // palette colours as the RGBA reader scales them
};

bool DirectLayoutOf(TIFF* tif, TDirectLayout& layout) {
  uint16_t compression = COMPRESSION_NONE, format = SAMPLEFORMAT_UINT, bits = 1, samples = 1, photometric = 0,
           planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT, extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  if (compression == COMPRESSION_OJPEG || !TIFFIsCODECConfigured(compression)) return false;
  if (format != SAMPLEFORMAT_UINT || bits != 8 || planar != PLANARCONFIG_CONTIG || orientation != ORIENTATION_TOPLEFT)
    return false;
  if (photometric == PHOTOMETRIC_RGB && samples == 3 && extraCount == 0) {
    layout.Kind = TDirectKind::Rgb;
    return true;
  }
  if (photometric == PHOTOMETRIC_RGB && samples == 4 && extraCount == 1 &&
      (extra[0] == EXTRASAMPLE_UNASSALPHA || extra[0] == EXTRASAMPLE_ASSOCALPHA)) {
    layout.Kind = TDirectKind::Rgba;
    layout.Associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    return true;
  }
  if (samples != 1 || extraCount != 0) return false;
  if (photometric == PHOTOMETRIC_MINISBLACK) {
    layout.Kind = TDirectKind::Grey;
    return true;
  }
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (photometric != PHOTOMETRIC_PALETTE || !TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
  // A map whose entries all fit in 8 bits is taken as an 8-bit map, as the
  // RGBA reader does; otherwise each entry keeps its high byte.
  bool sixteen = false;
  for (int i = 0; i < 256; ++i) sixteen = sixteen || red[i] >= 256 || green[i] >= 256 || blue[i] >= 256;
  for (int i = 0; i < 256; ++i) {
    const auto scale = [&](uint16_t v) { return uint8_t(sixteen ? v >> 8 : v); };
    layout.Map[i] = TRGBQuad{scale(blue[i]), scale(green[i]), scale(red[i]), 255};
  }
  layout.Kind = TDirectKind::Palette;
  return true;
}

// Count pixels of the file's samples into the picture's row.
void ConvertRun(const TDirectLayout& layout, const uint8_t* src, uint8_t* dst, size_t count) {
  switch (layout.Kind) {
    case TDirectKind::Rgb:
      for (size_t x = 0; x < count; ++x, src += 3, dst += 3) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
      }
      break;
    case TDirectKind::Rgba:
      for (size_t x = 0; x < count; ++x, src += 4, dst += 4) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        dst[3] = src[3];
      }
      break;
    case TDirectKind::Grey:
      for (size_t x = 0; x < count; ++x, dst += 3) dst[0] = dst[1] = dst[2] = src[x];
      break;
    case TDirectKind::Palette:
      for (size_t x = 0; x < count; ++x, dst += 3) {
        const TRGBQuad& q = layout.Map[src[x]];
        dst[0] = q.rgbBlue;
        dst[1] = q.rgbGreen;
        dst[2] = q.rgbRed;
      }
      break;
  }
}

// Decodes every strip or tile, several at once (each band of them through a
// handle of its own: a libtiff handle serves one thread), into a picture of
// 24 bits, or 32 with alpha. False when a strip or tile does not decode
// whole: the RGBA reader then reads the file as it always has, damage and all.
bool ReadDirect(const std::vector<uint8_t>& bytes, int64_t maxPixels, TIFF* tif, const TDirectLayout& layout,
                uint32_t width, uint32_t height, TBitmap& picture) {
  const bool tiled = TIFFIsTiled(tif);
  uint32_t blockWidth = width, blockHeight = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    blockHeight = std::min(blockHeight, height);
  }
  if (blockWidth == 0 || blockHeight == 0) return false;
  const size_t samples = layout.Kind == TDirectKind::Rgb ? 3 : layout.Kind == TDirectKind::Rgba ? 4 : 1;
  const uint64_t blockRowBytes = uint64_t(blockWidth) * samples;
  const uint64_t blockBytes = blockRowBytes * blockHeight;
  // Tiles may overhang the picture; one far larger than the picture or than
  // 16 MB (a hostile size) is left to the RGBA reader, which refuses it or
  // reads it within libtiff's own limits.
  if (blockBytes > std::max<uint64_t>(uint64_t(width) * height * samples, uint64_t(1) << 24)) return false;
  const uint32_t across = (width + blockWidth - 1) / blockWidth;
  const uint64_t count64 = uint64_t(across) * ((height + blockHeight - 1) / blockHeight);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (count64 != count || count == 0) return false;

  picture.Clear();
  picture.SetPixelFormat(layout.Kind == TDirectKind::Rgba ? pf32bit : pf24bit);
  picture.SetSizeForOverwrite(int(width), int(height));
  const size_t pixelBytes = layout.Kind == TDirectKind::Rgba ? 4 : 3;
  std::atomic<bool> failed{false};
  ParallelRows(0, int(count), 0, [&](int b0, int b1) {
    try {
      TTiffHandle own(bytes, maxPixels);
      std::vector<uint8_t> block(blockBytes);
      for (int b = b0; b < b1 && !failed; ++b) {
        const uint32_t x0 = uint32_t(b) % across * blockWidth, y0 = uint32_t(b) / across * blockHeight;
        const uint32_t columns = std::min(blockWidth, width - x0), rows = std::min(blockHeight, height - y0);
        const tmsize_t want = tmsize_t(tiled ? blockBytes : blockRowBytes * rows);
        const tmsize_t got = tiled ? TIFFReadEncodedTile(*own, uint32_t(b), block.data(), want)
                                   : TIFFReadEncodedStrip(*own, uint32_t(b), block.data(), want);
        if (got != want) {
          failed = true;
          return;
        }
        for (uint32_t r = 0; r < rows; ++r)
          ConvertRun(layout, block.data() + r * blockRowBytes, picture.ScanLine(int(y0 + r)) + x0 * pixelBytes,
                     columns);
      }
    } catch (const std::exception&) {
      failed = true;
    }
  });
  if (failed) picture.Clear();
  return !failed;
}

// ---- writing

void SetField(TIFF* tif, uint32_t tag, auto... values) {
  if (!TIFFSetField(tif, tag, values...)) Fail();
}

void WriteCommonTags(TIFF* tif, const TBitmap& picture, double resolution) {
  if (resolution > 0) {
    SetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
    SetField(tif, TIFFTAG_XRESOLUTION, resolution);
    SetField(tif, TIFFTAG_YRESOLUTION, resolution);
  }
  SetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.Width()));
  SetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.Height()));
  SetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  if (!TiffSoftwareText.empty()) SetField(tif, TIFFTAG_SOFTWARE, TiffSoftwareText.c_str());
}

void SetLayout(TIFF* tif, uint16_t photometric, uint16_t samples, uint16_t bits) {
  SetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  SetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  SetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  SetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
}

// Entries scaled by 257, so 255 is full intensity: libtiff's readers keep the
// high byte, and readers that scale 16 bits down to 8 get the same colours.
void SetColorMap(TIFF* tif, const TPaletteEntries& palette) {
  std::vector<uint16_t> red, green, blue;
  for (const TRGBQuad& q : palette) {
    red.push_back(uint16_t(q.rgbRed * 257));
    green.push_back(uint16_t(q.rgbGreen * 257));
    blue.push_back(uint16_t(q.rgbBlue * 257));
  }
  SetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
}

void SetCompression(TIFF* tif, uint16_t scheme, uint16_t predictor = 0) {
  SetField(tif, TIFFTAG_COMPRESSION, scheme);
  if (predictor) SetField(tif, TIFFTAG_PREDICTOR, predictor);
}

// The whole picture in one strip: libtiff's default strip size for a request
// of the full height.
void SetOneStrip(TIFF* tif, const TBitmap& picture) {
  SetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, uint32_t(picture.Height())));
}

// Picture row y as the file stores it: as kept, or B, G, R (, A) turned to
// R, G, B (, A) when swapBytes (3 or 4) is set.
void FileRow(const TBitmap& picture, int y, int swapBytes, uint8_t* out, size_t bytes) {
  std::memcpy(out, picture.ScanLine(y), bytes);
  if (swapBytes)
    for (size_t i = 0; i + 2 < bytes; i += size_t(swapBytes)) std::swap(out[i], out[i + 2]);
}

// Decoded bytes a strip aims at: several strips per core for a large
// picture, one for a small one.
constexpr size_t kStripBytes = size_t(256) << 10;

// The coding tags of `from` on a handle that codes `rows` rows of its strips.
// A palette codes as grey: the samples are coded alike, and the map is not needed.
void CopyCodingTags(TIFF* from, TIFF* to, uint32_t width, uint32_t rows, uint32_t rowsPerStrip) {
  uint16_t photometric = 0, samples = 1, bits = 1, compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE,
           extraCount = 0;
  uint16_t* extra = nullptr;
  TIFFGetField(from, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(from, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(from, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(from, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(from, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  SetField(to, TIFFTAG_IMAGEWIDTH, width);
  SetField(to, TIFFTAG_IMAGELENGTH, rows);
  SetLayout(to, photometric == PHOTOMETRIC_PALETTE ? uint16_t(PHOTOMETRIC_MINISBLACK) : photometric, samples, bits);
  if (extraCount) SetField(to, TIFFTAG_EXTRASAMPLES, extraCount, extra);
  SetField(to, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_LZW) {
    TIFFGetFieldDefaulted(from, TIFFTAG_PREDICTOR, &predictor);
    SetField(to, TIFFTAG_PREDICTOR, predictor);
  }
  SetField(to, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
}

// The picture's rows in strips coded several at once, each band of strips
// through a handle of its own over memory, then stored in order as they came
// out. A strip's bytes depend on its rows alone, so the file is the same on
// any number of cores. JPEG keeps one strip coded in place (its tables are
// shared by the strips).
void WriteStrips(TIFF* tif, const TBitmap& picture, int swapBytes) {
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const uint32_t width = uint32_t(picture.Width()), height = uint32_t(picture.Height());
  const tmsize_t rowBytes = TIFFScanlineSize(tif);
  if (rowBytes <= 0) Fail();
  if (compression == COMPRESSION_JPEG) {
    SetOneStrip(tif, picture);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < height; ++y) {
      FileRow(picture, int(y), swapBytes, row.data(), row.size());
      if (TIFFWriteScanline(tif, row.data(), y, 0) != 1) Fail();
    }
    return;
  }
  const uint32_t rowsPerStrip =
      uint32_t(std::clamp<uint64_t>(kStripBytes / uint64_t(rowBytes), 1, std::max<uint32_t>(height, 1)));
  SetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  const int strips = int((height + rowsPerStrip - 1) / rowsPerStrip);
  // Each band's strips lie one after another in its own memory; a strip is
  // known by its band (that band's first strip) and its place there.
  struct TSpan {
    int Band;
    size_t Offset, Size;
  };
  std::vector<std::vector<uint8_t>> bands(static_cast<size_t>(strips));
  std::vector<TSpan> spans(static_cast<size_t>(strips));
  // Rounds of a few bands per core, stored and let go before the next: the
  // memory a round takes is reused by the next instead of fresh pages.
  constexpr int kBandStrips = 4;
  const int roundStrips = kBandStrips * 4 * PixelThreadCount();
  for (int r0 = 0; r0 < strips; r0 += roundStrips) {
    const int r1 = std::min(strips, r0 + roundStrips);
    ParallelRows(r0, r1, kBandStrips, [&](int s0, int s1) {
      const uint32_t top = uint32_t(s0) * rowsPerStrip;
      const uint32_t rows = std::min(height, uint32_t(s1) * rowsPerStrip) - top;
      std::vector<uint8_t> strip(size_t(rowBytes) * rowsPerStrip);
      TMemoryStream memory;
      // Room for the band coded as it stands and a little more: growing would copy it.
      memory.Data().reserve(size_t(rowBytes) * rows + size_t(rowBytes) * rows / 8 + 65536);
      std::optional<TTiffHandle> coder;
      if (compression != COMPRESSION_NONE) {
        coder.emplace(memory, "w");
        CopyCodingTags(tif, **coder, width, rows, rowsPerStrip);
      }
      for (int s = s0; s < s1; ++s) {
        const uint32_t y0 = uint32_t(s) * rowsPerStrip, n = std::min(rowsPerStrip, height - y0);
        for (uint32_t r = 0; r < n; ++r)
          FileRow(picture, int(y0 + r), swapBytes, strip.data() + size_t(r) * size_t(rowBytes), size_t(rowBytes));
        const size_t bytes = size_t(rowBytes) * n;
        if (!coder) {
          spans[size_t(s)] = {s0, size_t(memory.Position()), bytes};
          memory.WriteBuffer(strip.data(), int64_t(bytes));
          continue;
        }
        const uint32_t index = uint32_t(s - s0);
        if (TIFFWriteEncodedStrip(**coder, index, strip.data(), tmsize_t(bytes)) < 0) Fail();
        spans[size_t(s)] = {s0, size_t(TIFFGetStrileOffset(**coder, index)),
                            size_t(TIFFGetStrileByteCount(**coder, index))};
      }
      coder.reset();
      bands[size_t(s0)] = std::move(memory.Data());
    });
    for (int s = r0; s < r1; ++s) {
      const TSpan& span = spans[size_t(s)];
      std::vector<uint8_t>& band = bands[size_t(span.Band)];
      if (span.Offset > band.size() || span.Size > band.size() - span.Offset) Fail();
      if (TIFFWriteRawStrip(tif, uint32_t(s), band.data() + span.Offset, tmsize_t(span.Size)) != tmsize_t(span.Size))
        Fail();
    }
    for (int s = r0; s < r1; ++s) std::vector<uint8_t>().swap(bands[size_t(s)]);
  }
}

bool IsBlack(const TRGBQuad& q) { return q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0; }
bool IsWhite(const TRGBQuad& q) { return q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255; }

// Black-and-white pictures are bilevel files (min-is-black, or min-is-white
// when index 0 is the white one, so the rows go out as stored either way);
// two other colours keep them through a two-entry colour map.
void Write1Bit(TIFF* tif, const TBitmap& picture, uint8_t compression) {
  TPaletteEntries palette = picture.Palette();
  palette.resize(2);
  const bool minIsBlack = IsBlack(palette[0]) && IsWhite(palette[1]);
  const bool minIsWhite = IsWhite(palette[0]) && IsBlack(palette[1]);
  const bool bilevel = minIsBlack || minIsWhite;
  const uint16_t photometric = minIsBlack ? PHOTOMETRIC_MINISBLACK
                               : minIsWhite ? PHOTOMETRIC_MINISWHITE
                                            : PHOTOMETRIC_PALETTE;
  SetLayout(tif, photometric, 1, 1);
  if (!bilevel) SetColorMap(tif, palette);
  if (compression == tcPackBits) {
    SetCompression(tif, COMPRESSION_PACKBITS);
  } else if (compression == tcCCITT4 && bilevel) {
    SetCompression(tif, COMPRESSION_CCITTFAX4);
  } else {
    SetCompression(tif, COMPRESSION_NONE);
  }
  WriteStrips(tif, picture, 0);
}

void WritePalette(TIFF* tif, const TBitmap& picture, uint8_t compression) {
  const bool four = picture.PixelFormat() == pf4bit;
  if (picture.Palette().size() != (four ? 16u : 256u)) Fail();
  SetLayout(tif, PHOTOMETRIC_PALETTE, 1, four ? 4 : 8);
  SetColorMap(tif, picture.Palette());
  SetCompression(tif, compression == tcLZW ? COMPRESSION_LZW : COMPRESSION_NONE);
  WriteStrips(tif, picture, 0);
}

void WriteRgba(TIFF* tif, const TBitmap& picture, uint8_t compression) {
  SetLayout(tif, PHOTOMETRIC_RGB, 4, 8);
  const uint16_t extra = EXTRASAMPLE_UNASSALPHA;  // the picture's colour is straight
  SetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  if (compression == tcLZW) {
    SetCompression(tif, COMPRESSION_LZW, PREDICTOR_HORIZONTAL);
  } else {
    SetCompression(tif, COMPRESSION_NONE);
  }
  WriteStrips(tif, picture, 4);
}

void WriteRgb(TIFF* tif, const TBitmap& picture, uint8_t compression, uint16_t jpegQuality) {
  SetLayout(tif, PHOTOMETRIC_RGB, 3, 8);
  if (compression == tcLZW) {
    SetCompression(tif, COMPRESSION_LZW, PREDICTOR_HORIZONTAL);
  } else if (compression == tcJPEG) {
    SetCompression(tif, COMPRESSION_JPEG);
    SetField(tif, TIFFTAG_JPEGQUALITY, int(std::min<uint16_t>(jpegQuality, 100)));
    SetField(tif, TIFFTAG_JPEGCOLORMODE, int(JPEGCOLORMODE_RGB));
  } else {
    SetCompression(tif, COMPRESSION_NONE);
  }
  WriteStrips(tif, picture, 3);
}

}  // namespace

void TTiffImage::LoadFromStream(TStream& stream) {
  Orientation = 0;
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(0, stream.Remaining())));
  stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
  TTiffHandle tif(bytes, MaxPixels);
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 0, orientation = ORIENTATION_TOPLEFT;
  TIFFGetField(*tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(*tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(*tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(*tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(*tif, TIFFTAG_ORIENTATION, &orientation);
  LastOrientation = orientation;
  if (width == 0 || height == 0) Refuse(TiffMsgEmpty, {int64_t(width), int64_t(height)});
  if (width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX) || int64_t(width) * height > MaxPixels)
    Refuse(TiffMsgTooLarge, {int64_t(width), int64_t(height)});
  char why[1024];
  if (!TIFFRGBAImageOK(*tif, why)) throw ETiffError(LayoutNotRead(*tif));
  CheckDataCanFill(*tif, bytes.size(), width, height);

  TBitmap& picture = Bitmap();
  picture.Clear();
  TDirectLayout layout;
  const bool direct = DirectLayoutOf(*tif, layout) && ReadDirect(bytes, MaxPixels, *tif, layout, width, height, picture);
  if (direct) {
    if (layout.Associated) Unpremultiply(picture);
  } else {
    TRgbaReader reader(*tif);
    TIFFRGBAImage& image = reader.Image();
    image.req_orientation = ORIENTATION_TOPLEFT;
    KeepStraightColour(image);
    picture.SetPixelFormat(pf32bit);
    // 32-bit rows have no padding: libtiff fills the picture's memory directly.
    // Parts a damaged file does not reach stay zero.
    picture.SetSizeZeroed(int(width), int(height));
    if (!TIFFRGBAImageGet(&image, reinterpret_cast<uint32_t*>(picture.Bits()), width, height)) {
      picture.Clear();
      Refuse(TiffMsgUnreadable);
    }
    RgbaToBgra(picture);
    if (image.alpha == EXTRASAMPLE_ASSOCALPHA) Unpremultiply(picture);
  }

  if (picture.PixelFormat() == pf32bit && HasTransparency(picture)) {
    LastSourceFormat = pf32bit;
  } else {
    picture.SetPixelFormat(pf24bit);
    LastSourceFormat = SourceFormatOf(samples, bits);
  }
  SourceFormat = LastSourceFormat;
  Orientation = LastOrientation;
}

void TTiffImage::SaveToStream(TStream& stream) {
  const TBitmap& picture = Bitmap();
  if (picture.Empty()) Fail();
  const TPixelFormat format = picture.PixelFormat();
  const uint8_t compression = AutoCompression ? uint8_t(format == pf1bit ? tcPackBits : tcLZW) : Compression;
  TTiffHandle tif(stream, "w");
  WriteCommonTags(*tif, picture, Resolution);
  switch (format) {
    case pf1bit: Write1Bit(*tif, picture, compression); break;
    case pf4bit:
    case pf8bit: WritePalette(*tif, picture, compression); break;
    case pf32bit: WriteRgba(*tif, picture, compression); break;
    case pf24bit: WriteRgb(*tif, picture, compression, JpegQuality); break;
    default: {
      TBitmap rgb(picture);
      rgb.SetPixelFormat(pf24bit);
      WriteRgb(*tif, rgb, compression, JpegQuality);
    }
  }
  if (!tif.Flush()) Fail();
}

bool IsTiffFile(const std::string& fileName) { return FileFormatList().FormatClaims("tiff", fileName); }

double GetTiffResolution(const std::string& fileName) {
  try {
    TFileStream stream(fileName, fmOpenRead);
    return GetTiffResolution(stream);
  } catch (const Exception&) {
    return 0;
  }
}

double GetTiffResolution(TStream& stream) {
  try {
    stream.SetPosition(0);
    TTiffHandle tif(stream, "rm");
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    // libtiff keeps one presence flag for both tags: the one a file lacks
    // reads as 0, which states no resolution either.
    if (!TIFFGetField(*tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(*tif, TIFFTAG_YRESOLUTION, &y) || !(x > 0) ||
        !(y > 0))
      return 0;
    TIFFGetFieldDefaulted(*tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    return unit == RESUNIT_CENTIMETER ? x * 2.54 : x;
  } catch (const Exception&) {
    return 0;
  }
}

TPixelFormat GetTiffSourceFormat() { return LastSourceFormat; }
