/*
 * Answers questions about a picture file's metadata and writes JPEGs with a comment, with a source
 * file's metadata or with a small EXIF block built here. Each question parses the file anew into a
 * TimgData and turns exceptions into an empty answer, so callers need no handlers of their own.
 * The writers fill a TimgData with sections first and then let it write the picture around them.
 * New and patched blocks take their resolution from the global ExifResolution, which has to be set
 * before a save.
 */
#include "formats/metadata/ExifUtils.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "formats/hub/FileFormatList.h"
#include "formats/hub/FormatRegistrations.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ImgData.h"
#include "formats/raw/RawImage.h"
#include "formats/raw/RawInt.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"

std::string ExifDateFormat = "%x %H:%M";
std::string ExifSoftwareText;
double ExifResolution = 72;
int64_t ExifDateStamp = -1;

namespace {

TMetadataHook* gMetadataHook = nullptr;

// A resolution as a rational: thousandths when it has a fraction worth keeping.
void ResolutionRational(double dpi, uint32_t& num, uint32_t& den) {
  // The upper limit keeps the thousandths within 32 bits: 4000000 * 1000 is still below 2^32. 72.5
  // becomes 72500/1000 and 300 becomes 300/1. The small added amounts catch products and
  // differences that floating point leaves a hair under the wanted value.
  if (dpi <= 0) dpi = 72;
  if (dpi > 4000000) dpi = 4000000;
  const double whole = double(Trunc(dpi));
  if (dpi - whole >= 0.001 - 1e-9) {
    num = uint32_t(Trunc(dpi * 1000 + 1e-6));
    den = 1000;
  } else {
    num = uint32_t(whole);
    den = 1;
  }
}

// One tag of the block being built.
struct TTagEx {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Value1 = 0;
  uint32_t Value2 = 0;
  std::string Text;
};

// One directory: its entries and its out-of-line values, placed at dataStart
// (a TIFF offset).
std::string DirectoryBytes(const std::vector<TTagEx>& tags, uint32_t dataStart, std::string& dataArea) {
  // An entry is 12 bytes: tag, type, count, and a 4 byte field with the value or its offset.
  // Offsets come from the size dataArea has so far, so it must be empty when a directory starts. A
  // SHORT may be stored as 32 bits here only because the low byte comes first.
  std::string entries;
  for (const TTagEx& t : tags) {
    uint8_t e[12] = {};
    PutU16LE(e, t.Tag);
    PutU16LE(e + 2, t.Type);
    uint32_t count = 1;
    switch (t.Type) {
      case 1:
      case 3:
      case 4: PutU32LE(e + 8, t.Value1); break;
      case 5: {
        uint8_t r[8];
        PutU32LE(r, t.Value1);
        PutU32LE(r + 4, t.Value2);
        PutU32LE(e + 8, dataStart + uint32_t(dataArea.size()));
        dataArea.append(reinterpret_cast<const char*>(r), 8);
        break;
      }
      default:  // ASCII and UNDEFINED: the bytes as given
        count = uint32_t(t.Text.size());
        // Texts of up to 4 bytes, the NUL included, must sit in the entry itself, since a reader
        // takes the field as an offset only for longer values.
        if (count <= 4) {
          std::memcpy(e + 8, t.Text.data(), count);
        } else {
          PutU32LE(e + 8, dataStart + uint32_t(dataArea.size()));
          dataArea += t.Text;
        }
        break;
    }
    PutU32LE(e + 4, count);
    entries.append(reinterpret_cast<const char*>(e), 12);
  }
  return entries;
}

std::string DateStampText() {
  // A stamp of 0 or less means the current time. The text is local time, 19 characters plus the
  // NUL that the ASCII type counts, so 20 bytes.
  const std::time_t when = ExifDateStamp > 0 ? std::time_t(ExifDateStamp) : std::time(nullptr);
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return std::string(text, 19) + '\0';
}

void AddLine(std::string& text, std::string line) {
  // Values of type UNDEFINED arrive wrapped in quotes by the tag reader, so one pair is taken off.
  // Control characters turn into spaces before the trim, which keeps a stray line break from
  // looking like the '\r' that joins lines; a line left empty adds nothing.
  if (line.size() >= 2 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  for (char& c : line)
    if (uint8_t(c) < 32) c = ' ';
  line = Trim(line);
  if (line.empty()) return;
  if (!text.empty()) text += '\r';
  text += line;
}

}  // namespace

void InstallMetadataHook(TMetadataHook* hook) { gMetadataHook = hook; }
TMetadataHook* CurrentMetadataHook() { return gMetadataHook; }

bool SupportsMetadata(const std::string& fileName) {
  const TFileFormatList& list = FileFormatList();
  return list.FormatClaims("jpeg", fileName) || list.FormatClaims("tiff", fileName) ||
         list.FormatClaims("raw", fileName);
}

bool GetMetadataPresence(const std::string& fileName, bool& hasExif, bool& hasIptc, std::string& comment) {
  hasExif = hasIptc = false;
  comment.clear();
  try {
    TimgData data(255);
    if (!data.ReadImageMetadata(fileName)) return false;
    hasExif = data.HasExif() && data.ExifInfo && !data.ExifInfo->Tags.empty();
    if (data.HasIptc()) {
      // The parser for IPTC may not exist yet even though the section does, so it is made here
      // before its tags are asked for.
      if (!data.IptcInfo) data.IptcInfo = std::make_unique<TIPTCdata>(&data);
      data.IptcInfo->ParseOwnerSection();
      hasIptc = data.IptcInfo->HasTags();
    }
    if (data.HasComment()) comment = data.GetComment();
    // The hook runs inside the try block: an exception from it makes the whole answer empty and
    // false. It is not called for a file whose metadata could not be read.
    if (TMetadataHook* hook = CurrentMetadataHook())
      hook->MetadataRead(fileName, data, !comment.empty(), hasIptc, hasExif);
    return hasExif || hasIptc || !comment.empty();
  } catch (...) {
    hasExif = hasIptc = false;
    comment.clear();
    return false;
  }
}

bool HasExifOrIptc(const std::string& fileName) {
  bool exif = false, iptc = false;
  std::string comment;
  GetMetadataPresence(fileName, exif, iptc, comment);
  return exif || iptc;
}

bool ReadMetadataComment(const std::string& fileName, std::string& comment) {
  bool exif = false, iptc = false;
  GetMetadataPresence(fileName, exif, iptc, comment);
  return exif || iptc;
}

std::string SplitCamelCaseName(const std::string& name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
    // A space goes only before a capital that follows a non-capital: "DateTimeOriginal" gives
    // "Date Time Original", while "GPSLatitude" stays whole because its L follows another capital.
    if (i > 0 && isCapital(name[i]) && !isCapital(name[i - 1])) text += ' ';
    text += name[i];
  }
  return text;
}

std::string FormatExifDate(const std::string& dateText) {
  if (dateText.empty()) return std::string();
  std::tm tm{};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // All six numbers must be read and lie in range, otherwise the text is shown as it came. A
  // second of 60 passes as a leap second. Days are checked against 31 only, not against the month.
  if (std::sscanf(dateText.c_str(), "%d:%d:%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6 || mo < 1 || mo > 12 ||
      d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
    return dateText;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  char out[128];
  const size_t n = std::strftime(out, sizeof out, ExifDateFormat.c_str(), &tm);
  return std::string(out, n);
}

std::string GetExifSummary(const std::string& fileName) {
  std::string text;
  try {
    if (IsRawFile(fileName)) {
      GetRawInfoText(fileName, text);
      return text;
    }
    TimgData data(255);
    data.ReadImageMetadata(fileName);
    if (!data.HasExif() || !data.ExifInfo) return text;
    const TImageInfo& info = *data.ExifInfo;
    if (!info.CameraMake.empty() || !info.CameraModel.empty()) {
      AddLine(text, info.CameraMake);
      AddLine(text, info.CameraModel);
    } else {
      // Software stands in only when both make and model are empty.
      AddLine(text, info.GetTagValueText("Software"));
    }
    std::string date = info.GetTagValueText("DateTimeOriginal");
    // DateTime is the fallback when the original date's tag is absent; a tag that is present but
    // empty does not bring it in.
    if (info.LookupTagByName("DateTimeOriginal") < 0) date = info.GetTagValueText("DateTime");
    AddLine(text, FormatExifDate(date));
  } catch (...) {
    text.clear();
  }
  return text;
}

int GetExifOrientation(const std::string& fileName) {
  try {
    TimgData data(255);
    data.ReadImageMetadata(fileName);
    if (!data.HasExif() || !data.ExifInfo) return 0;
    const int i = data.ExifInfo->LookupTagByName("Orientation");
    if (i < 0) return 0;
    const std::string& raw = data.ExifInfo->Tags[size_t(i)].RawBytes;
    // Orientation is a SHORT and its codes fit one byte, so only the low byte is taken. In
    // Motorola order 00 06 has it at index 1, in Intel order 06 00 at index 0.
    const size_t low = data.ExifInfo->MotorolaOrder ? 1 : 0;
    return raw.size() > low ? uint8_t(raw[low]) : 0;
  } catch (...) {
    return 0;
  }
}

bool PatchExifResolution(TimgData& data, double dpi) {
  TSection* exif = data.ExifSection();
  if (dpi <= 0 || !exif || !data.ExifInfo) return false;
  uint32_t num = 0, den = 1;
  ResolutionRational(dpi, num, den);
  for (const char* name : {"XResolution", "YResolution"}) {
    const int i = data.ExifInfo->LookupTagByName(name);
    if (i < 0) return false;
    TTagEntry& t = data.ExifInfo->Tags[size_t(i)];
    // The value is overwritten where it stands, so it has to be an unsigned rational lying wholly
    // inside the section. That keeps the block's size and its other offsets unchanged.
    // ValuePosition counts from the start of the section's data, so those must still be the bytes
    // that were parsed.
    if (t.Format != 5 || t.ByteCount < 8 || size_t(t.ValuePosition) + 8 > exif->Data.size()) return false;
    auto* p = reinterpret_cast<uint8_t*>(exif->Data.data()) + t.ValuePosition;
    if (data.ExifInfo->MotorolaOrder) {
      PutU32BE(p, num);
      PutU32BE(p + 4, den);
    } else {
      PutU32LE(p, num);
      PutU32LE(p + 4, den);
    }
    // The parsed copy follows the block, so a later numeric lookup returns the new resolution.
    t.RawBytes.assign(reinterpret_cast<const char*>(p), 8);
  }
  return true;
}

std::string MinimalExifBlock(int width, int height) {
  uint32_t num = 0, den = 1;
  ResolutionRational(ExifResolution, num, den);
  // Entries stand in ascending tag order, as TIFF requires, so the optional software tag goes
  // between 0x0128 and 0x0132. The pointer to the sub-directory must stay last, because its value
  // is filled in through first.back().
  std::vector<TTagEx> first = {
      {0x0112, 3, 1, 0, {}},
      {0x011A, 5, num, den, {}},
      {0x011B, 5, num, den, {}},
      {0x0128, 3, 2, 0, {}},
  };
  if (!ExifSoftwareText.empty()) first.push_back({0x0131, 2, 0, 0, ExifSoftwareText + '\0'});
  first.push_back({0x0132, 2, 0, 0, DateStampText()});
  first.push_back({0x8769, 4, 0, 0, {}});
  const std::vector<TTagEx> sub = {
      {0x9000, 7, 0, 0, "0210"},
      {0xA002, 3, uint32_t(width) & 0xFFFF, 0, {}},
      {0xA003, 3, uint32_t(height) & 0xFFFF, 0, {}},
  };
  const uint32_t n = uint32_t(first.size());
  // Offsets count from the TIFF header: 8 bytes of header, 2 of entry count, 12 for each entry and
  // 4 for the next-directory link. Without a software text n is 6, so the data starts at 86.
  const uint32_t dataStart = 14 + 12 * n;
  std::string dataArea;
  DirectoryBytes(first, dataStart, dataArea);  // sizes the data area for the sub-directory's offset
  // With two rationals (16 bytes) and the date (20), the sub-directory lands at 86 + 36 = 122. The
  // pointer is stored inside its entry, so filling it in does not change the data area's size; the
  // area is cleared because the second pass computes its offsets afresh.
  first.back().Value1 = dataStart + uint32_t(dataArea.size());
  dataArea.clear();
  const std::string entries = DirectoryBytes(first, dataStart, dataArea);
  std::string subData;
  // These three values fit inside their entries, so subData stays empty and the start of 0 is not
  // used.
  const std::string subEntries = DirectoryBytes(sub, 0, subData);

  std::string block;
  // The fixed 64 bytes are length 2, "Exif" mark 6, TIFF header 8, entry count 2, link 4, then the
  // sub-directory's count 2, three entries 36 and link 4. With n = 6 and 36 data bytes the length
  // is 172. Another entry in sub needs 12 more here.
  const uint32_t length = 64 + 12 * n + uint32_t(dataArea.size());
  uint8_t head[18];
  PutU16BE(head, uint16_t(length));
  std::memcpy(head + 2, "Exif\0\0II", 8);
  PutU16LE(head + 10, 42);
  PutU32LE(head + 12, 8);
  PutU16LE(head + 16, uint16_t(n));
  block.append(reinterpret_cast<const char*>(head), 18);
  block += entries;
  block.append(4, '\0');
  block += dataArea;
  uint8_t count[2];
  PutU16LE(count, uint16_t(sub.size()));
  block.append(reinterpret_cast<const char*>(count), 2);
  block += subEntries;
  block.append(4, '\0');
  return block;
}

void BuildMinimalExif(TimgData& data, const TJPEGImage& jpeg) {
  data.SetExifSection(MinimalExifBlock(jpeg.GetWidth(), jpeg.GetHeight()), false);
}

void SaveJpegWithComment(TJPEGImage& jpeg, const std::string& fileName, const std::string& comment) {
  // Without a comment the picture's ordinary save does the job; otherwise a fresh TimgData carries
  // nothing but the comment.
  if (comment.empty()) {
    jpeg.SaveToFile(fileName);
    return;
  }
  TimgData data(255);
  data.SetCommentSection(comment);
  data.WriteJpegWithSections(jpeg, fileName, false);
}

void SaveJpegKeepingMetadata(TJPEGImage& jpeg, const std::string& fileName, const std::string& sourceFile,
                             const std::string& comment) {
  TimgData data(255);
  // A source that is no JPEG or has no readable metadata leaves just the comment to write.
  if (!IsJpegFile(sourceFile) || !data.ReadImageMetadata(sourceFile)) {
    SaveJpegWithComment(jpeg, fileName, comment);
    return;
  }
  // An empty comment keeps the one the source file had. The resolution is patched into the section
  // before writing, and an ExifResolution of 0 or less leaves it alone.
  if (!comment.empty()) data.SetCommentSection(comment);
  if (data.HasExif()) PatchExifResolution(data, ExifResolution);
  data.WriteJpegWithSections(jpeg, fileName, true);
}

void SaveJpegWithNewExif(TJPEGImage& jpeg, const std::string& fileName, const std::string& comment) {
  TimgData data(255);
  if (!comment.empty()) data.SetCommentSection(comment);
  BuildMinimalExif(data, jpeg);
  data.WriteJpegWithSections(jpeg, fileName, false);
}
