#include "formats/hub/GraphicUtils.h"

#include <cstring>
#include <initializer_list>

#include "formats/foreign/PCXGraphic.h"
#include "formats/foreign/PSPGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

bool ExtIsOneOf(const std::string& fileName, std::initializer_list<const char*> exts) {
  const std::string ext = LowerFileExt(fileName);
  if (ext.empty()) return false;
  for (const char* e : exts)
    if (ext == e) return true;
  return false;
}

// The native layered header: signature, version, width, height, resolutions
// in thousandths of a dot per inch, comment of 256 bytes.
constexpr char kQdiSignature[] = "Quadrivelle Image";
constexpr size_t kQdiSignatureSize = 17;
constexpr size_t kQdiResolutionAt = kQdiSignatureSize + 1 + 4 + 4;
constexpr size_t kQdiCommentAt = kQdiResolutionAt + 8;

// The header bytes of a native layered file; empty when it is none.
std::vector<uint8_t> QdiHeader(const std::string& fileName) {
  std::vector<uint8_t> h(kQdiCommentAt + 256);
  try {
    TFileStream f(fileName, fmOpenRead);
    if (f.Read(h.data(), int64_t(h.size())) != int64_t(h.size())) return {};
  } catch (const Exception&) {
    return {};
  }
  if (std::memcmp(h.data(), kQdiSignature, kQdiSignatureSize) != 0) return {};
  return h;
}

}  // namespace

std::string LowerFileExt(const std::string& fileName) { return AnsiLowerCase(ExtractFileExt(fileName)); }

bool IsBmpFile(const std::string& f) { return ExtIsOneOf(f, {".bmp", ".dib"}); }
bool IsRleFile(const std::string& f) { return ExtIsOneOf(f, {".rle"}); }
bool IsQdiFile(const std::string& f) { return ExtIsOneOf(f, {".qdi"}); }
bool IsGifFile(const std::string& f) { return ExtIsOneOf(f, {".gif"}); }
bool IsQdsFile(const std::string& f) { return ExtIsOneOf(f, {".qds"}); }
bool IsQdvFile(const std::string& f) { return ExtIsOneOf(f, {".qdv"}); }
bool IsPcxFile(const std::string& f) { return ExtIsOneOf(f, {".pcx", ".pcc", ".scr"}); }
bool IsPspFile(const std::string& f) { return ExtIsOneOf(f, {".psp"}); }
bool IsTgaFile(const std::string& f) { return ExtIsOneOf(f, {".tga"}); }
bool IsIcoFile(const std::string& f) { return ExtIsOneOf(f, {".ico"}); }
bool IsMetafileFile(const std::string& f) { return ExtIsOneOf(f, {".wmf", ".emf"}); }

double GetBmpResolution(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  try {
    TFileStream f(fileName, fmOpenRead);
    f.SetPosition(38);
    uint8_t b[4];
    if (f.Read(b, 4) != 4) return 0;
    return double(GetU32LE(b)) / 100 * 2.54;
  } catch (const Exception&) {
    return 0;
  }
}

bool SetBmpResolution(const std::string& fileName, double dpi) {
  if (!FileExists(fileName) || !(dpi >= 0)) return false;
  try {
    std::vector<uint8_t> bytes = LoadFileBytes(fileName);
    if (bytes.size() < 46) return false;
    const double v = double(Round(dpi * 100 / 2.54));
    if (v > 4294967295.0) return false;
    // All 32 bits of both pixels-per-metre fields.
    PutU32LE(bytes.data() + 38, uint32_t(v));
    PutU32LE(bytes.data() + 42, uint32_t(v));
    SaveFileBytes(fileName, bytes.data(), bytes.size());
    return true;
  } catch (const Exception&) {
    return false;
  }
}

double GetQdiResolution(const std::string& fileName) {
  const std::vector<uint8_t> h = QdiHeader(fileName);
  if (h.empty()) return 0;
  return int32_t(GetU32LE(h.data() + kQdiResolutionAt)) / 1000.0;
}

namespace {

// The horizontal resolution a reader's header scan gives; 0 for a missing file.
double HeaderResolution(TGraphicExGraphic& reader, const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  TFileStream stream(fileName, fmOpenRead);
  if (!reader.ReadImageProperties(stream, 0)) return 0;
  return reader.ImageProperties().XResolution;
}

}  // namespace

double GetPcxResolution(const std::string& fileName) {
  TPCXGraphic reader;
  return HeaderResolution(reader, fileName);
}

double GetPspResolution(const std::string& fileName) {
  TPSPGraphic reader;
  return HeaderResolution(reader, fileName);
}

double RoundImageResolution(double dpi) {
  if (!(dpi >= 10)) return 72;
  return double(Round(dpi * 10)) / 10;
}

double GetImageResolution(const std::string& fileName) {
  double dpi = 0;
  try {
    if (IsBmpFile(fileName))
      dpi = GetBmpResolution(fileName);
    else if (IsJpegFile(fileName))
      dpi = GetJpegResolution(fileName);
    else if (IsTiffFile(fileName))
      dpi = GetTiffResolution(fileName);
    else if (IsPcxFile(fileName))
      dpi = GetPcxResolution(fileName);
    else if (IsPspFile(fileName))
      dpi = GetPspResolution(fileName);
    else if (IsPngFile(fileName))
      dpi = GetPngResolution(fileName);
    else if (IsQdiFile(fileName))
      dpi = GetQdiResolution(fileName);
  } catch (const std::exception&) {
    dpi = 0;
  }
  return RoundImageResolution(dpi);
}

std::string GetQdiComment(const std::string& fileName) {
  const std::vector<uint8_t> h = QdiHeader(fileName);
  if (h.empty()) return "";
  const char* text = reinterpret_cast<const char*>(h.data() + kQdiCommentAt);
  return LegacyTextToUtf8(std::string(text, strnlen(text, 255)));
}

std::string GetGifComment(const std::string& fileName) {
  TGIFImage gif;
  gif.LoadFromFile(fileName);
  if (gif.Images().Count() == 0) return "";
  TGIFSubImage* last = gif.Images()[gif.Images().Count() - 1];
  if (last->Extensions().Count() == 0) return "";
  const auto* comment = dynamic_cast<const TGIFCommentExtension*>(last->Extensions()[0]);
  if (!comment) return "";
  // Lines are the file's data blocks, cut every 255 bytes: joined without breaks.
  std::string text;
  for (const std::string& line : comment->Text) text += line;
  return LegacyTextToUtf8(text);
}

void SetGifComment(TGIFImage& gif, const std::string& text) {
  if (text.empty() || gif.Images().Count() == 0) return;
  if (gif.Images().Count() > 1) gif.Images().Add(std::make_unique<TGIFSubImage>(&gif));
  TGIFSubImage* last = gif.Images()[gif.Images().Count() - 1];
  auto comment = std::make_unique<TGIFCommentExtension>(last);
  comment->Text.push_back(Utf8ToLegacyText(text));
  last->Extensions().Add(std::move(comment));
}

std::string GetImageComment(const std::string& fileName) {
  try {
    if (IsPngFile(fileName)) return GetPngComment(fileName);
    if (IsGifFile(fileName)) return GetGifComment(fileName);
    if (IsQdiFile(fileName)) return GetQdiComment(fileName);
  } catch (const std::exception&) {
  }
  return "";
}
