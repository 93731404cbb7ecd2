/*
 * Answers what format a file has, what resolution it declares and what comment it carries. The
 * format tests and GetImageResolution ask the registry behind FileFormatList, and the latter then
 * calls the resolution function of the entry it finds. Formats with a reader class share one
 * header scan, while BMP fields are read and written at fixed offsets. The single-format functions
 * differ in whether they let exceptions out; GetImageResolution and GetImageComment catch standard
 * exceptions and fall back to a default.
 */
#include "formats/hub/GraphicUtils.h"

#include <cstring>
#include <initializer_list>

#include "formats/foreign/PCXGraphic.h"
#include "formats/foreign/PSPGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/QDImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"

std::string LowerFileExt(const std::string& fileName) { return AnsiLowerCase(ExtractFileExt(fileName)); }

bool IsBmpFile(const std::string& f) { return FileFormatList().FormatClaims("bmp", f); }
bool IsRleFile(const std::string& f) { return FileFormatList().FormatClaims("rle", f); }
bool IsQdiFile(const std::string& f) { return FileFormatList().FormatClaims("qdi", f); }
bool IsGifFile(const std::string& f) { return FileFormatList().FormatClaims("gif", f); }
bool IsQdsFile(const std::string& f) { return FileFormatList().FormatClaims("qds", f); }
bool IsQdvFile(const std::string& f) { return FileFormatList().FormatClaims("qdv", f); }
bool IsPcxFile(const std::string& f) { return FileFormatList().FormatClaims("pcx", f); }
bool IsPspFile(const std::string& f) { return FileFormatList().FormatClaims("psp", f); }
bool IsTgaFile(const std::string& f) { return FileFormatList().FormatClaims("tga", f); }
bool IsIcoFile(const std::string& f) { return FileFormatList().FormatClaims("ico", f); }
bool IsMetafileFile(const std::string& f) { return FileFormatList().FormatClaims("metafile", f); }

double GetBmpResolution(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  try {
    TFileStream f(fileName, fmOpenRead);
    return GetBmpResolution(f);
  } catch (const Exception&) {
    return 0;
  }
}

// Moves the stream to the horizontal pixels-per-metre field and leaves it there. The field is
// converted to dots per inch: 3780 / 100 * 2.54 gives 96.012. A short read or a stream exception
// gives 0.
double GetBmpResolution(TStream& f) {
  try {
    f.SetPosition(38);
    uint8_t b[4];
    if (f.Read(b, 4) != 4) return 0;
    return double(GetU32LE(b)) / 100 * 2.54;
  } catch (const Exception&) {
    return 0;
  }
}

bool SetBmpResolution(const std::string& fileName, double dpi) {
  // Written as a negated comparison so that NaN is refused along with negative values.
  if (!FileExists(fileName) || !(dpi >= 0)) return false;
  try {
    std::vector<uint8_t> bytes = LoadFileBytes(fileName);
    // The vertical field ends at byte 46, so a shorter file has no room for both writes.
    if (bytes.size() < 46) return false;
    // Inverse of the reading formula, rounded to a whole number: 96 dpi gives 3779.53, stored as
    // 3780, which reads back as 96.012.
    const double v = double(Round(dpi * 100 / 2.54));
    // Must come before the casts, since converting a double beyond the 32-bit range is undefined.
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
  TQDImage header;
  try {
    header.ReadQdiHeader(fileName);
  } catch (const Exception&) {
    return 0;
  }
  return header.Properties.Resolution;
}

double GetHeaderResolution(TGraphicExGraphic& reader, TStream& bytes) {
  // The scan starts at the first byte wherever the caller left the stream. Exceptions from the
  // reader pass through to the caller.
  bytes.SetPosition(0);
  if (!reader.ReadImageProperties(bytes, 0)) return 0;
  return reader.ImageProperties().XResolution;
}

namespace {

// The horizontal resolution a reader's header scan gives; 0 for a missing file.
double HeaderResolution(TGraphicExGraphic& reader, const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  TFileStream stream(fileName, fmOpenRead);
  return GetHeaderResolution(reader, stream);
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

double GetImageResolution(const std::string& fileName) {
  const TFormatEntry* entry = FileFormatList().FindFormat(fileName);
  // Without a registered resolution function the file is not even opened; the default comes from
  // rounding 0.
  if (!entry || !entry->Resolution || !FileExists(fileName)) return RoundImageResolution(0);
  try {
    TFileStream stream(fileName, fmOpenRead);
    return GetImageResolution(stream, fileName);
  } catch (const std::exception&) {
    return RoundImageResolution(0);
  }
}

// Finds the entry by name again, so it also works alone on bytes already in memory. A missing
// entry, a missing function or an exception all leave 0, which RoundImageResolution turns into the
// default.
double GetImageResolution(TStream& bytes, const std::string& fileName) {
  const TFormatEntry* entry = FileFormatList().FindFormat(fileName);
  double dpi = 0;
  try {
    if (entry && entry->Resolution) dpi = entry->Resolution(bytes, fileName);
  } catch (const std::exception&) {
    dpi = 0;
  }
  return RoundImageResolution(dpi);
}

std::string GetQdiComment(const std::string& fileName) {
  TQDImage header;
  try {
    header.ReadQdiHeader(fileName);
  } catch (const Exception&) {
    return "";
  }
  return header.Properties.Comment;
}

// A failed load raises here; GetImageComment turns that into an empty text.
std::string GetGifComment(const std::string& fileName) {
  TGIFImage gif;
  gif.LoadFromFile(fileName);
  return GetGifComment(gif);
}

std::string GetGifComment(TGIFImage& gif) {
  if (gif.Images().Count() == 0) return "";
  // Only the first extension of the last sub-image is looked at; if it is of another type, the
  // result is empty.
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
  // With several images the comment gets a sub-image of its own at the end, where it is the first
  // extension and GetGifComment finds it: three images become four. A single image carries the
  // comment itself.
  if (gif.Images().Count() > 1) gif.Images().Add(std::make_unique<TGIFSubImage>(&gif));
  // Fetched after the possible Add, so that it is the new sub-image.
  TGIFSubImage* last = gif.Images()[gif.Images().Count() - 1];
  auto comment = std::make_unique<TGIFCommentExtension>(last);
  comment->Text.push_back(Utf8ToLegacyText(text));
  last->Extensions().Add(std::move(comment));
}

std::string GetImageComment(const std::string& fileName) {
  try {
    // The first matching format decides; an exception from its reader ends the search and gives
    // the empty text below.
    if (IsPngFile(fileName)) return GetPngComment(fileName);
    if (IsGifFile(fileName)) return GetGifComment(fileName);
    if (IsQdiFile(fileName)) return GetQdiComment(fileName);
  } catch (const std::exception&) {
  }
  return "";
}
