/*
 * Reads the metadata of a JPEG or TIFF file into a list of sections, and writes a JPEG with the
 * held sections in front of newly coded image data. A reading clears the object, then scans a JPEG
 * marker by marker or loads a TIFF's bytes as one EXIF section. FJfif, FExif, FIptc and FComment
 * are indexes into Sections, -1 when the role is not held, so code that erases or reorders
 * sections must update them. EXIF is decoded during the reading, while an IPTC section is only
 * stored for TIPTCdata to parse.
 */
#include "formats/metadata/ImgData.h"

#include <cstring>

#include "formats/hub/FileFormatList.h"
#include "formats/hub/FormatRegistrations.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

constexpr size_t kTiffBufferBytes = 256000;
// A section's 16-bit length counts its own two bytes, which leaves 65535 - 2 = 65533 bytes for
// text.
constexpr size_t kMaxSectionText = 65533;

// Section data starts with the 2 length bytes, so the signature is compared from position 2 and
// needs 2 + 6 = 8 bytes in all.
bool StartsWithExif(const std::string& data) { return data.size() >= 8 && std::memcmp(data.data() + 2, "Exif\0\0", 6) == 0; }

bool IsTiffFileName(const std::string& fileName) {
  return FileFormatList().FormatClaims("tiff", fileName);
}

}  // namespace

TimgData::TimgData(int buildMode) : BuildMode(buildMode) {}

// Destroys ExifInfo and IptcInfo, so pointers to them are invalid afterwards. BuildMode keeps its
// value.
void TimgData::Clear() {
  Sections.clear();
  FJfif = FExif = FIptc = FComment = -1;
  FileName.clear();
  FileDateTime = -1;
  FileSize = 0;
  ErrorText.clear();
  MotorolaOrder = false;
  TiffFmt = false;
  ExifInfo.reset();
  IptcInfo.reset();
}

bool TimgData::ReadImageMetadata(const std::string& fileName) {
  const int mode = BuildMode;
  Clear();
  BuildMode = mode;
  if (!FileExists(fileName)) return false;
  if (IsJpegFile(fileName) || IsTiffFileName(fileName)) {
    try {
      TFileStream stream(fileName, fmOpenRead);
      return ReadImageMetadata(stream, fileName);
    } catch (...) {
    }
  }
  // With an empty stream the other overload still records name, date and size and finds nothing. A
  // JPEG or TIFF name gets here only after the attempt above raised, hence the different error
  // text.
  TMemoryStream nothing;
  const bool found = ReadImageMetadata(nothing, fileName);
  if (IsJpegFile(fileName) || IsTiffFileName(fileName)) ErrorText = "Illegal Exif construction";
  return found;
}

bool TimgData::ReadImageMetadata(TStream& stream, const std::string& fileName) {
  const int mode = BuildMode;
  Clear();
  BuildMode = mode;
  FileName = fileName;
  FileDateTime = FileAge(fileName);
  FileSize = FileSize64(fileName);
  ErrorText = "Not an EXIF file";
  try {
    bool found = false;
    if (IsJpegFile(fileName))
      found = ScanJpegSections(stream);
    else if (IsTiffFileName(fileName))
      found = ReadTiffMetadata(stream);
    if (found) ErrorText = "<none>";
    return found;
  } catch (...) {
    ErrorText = "Illegal Exif construction";
    return false;
  }
}

bool TimgData::ScanJpegSections(TStream& stream) {
  uint8_t soi[2];
  if (stream.Read(soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) return false;
  while (int(Sections.size()) < MaxSections) {
    uint8_t marker = 0xFF;
    while (marker == 0xFF)
      if (stream.Read(&marker, 1) != 1) return HasMetadata();
    if (marker == 0xD9 || marker == 0xDA) return HasMetadata();
    uint8_t len[2];
    if (stream.Read(len, 2) != 2) return HasMetadata();
    const uint32_t length = GetU16BE(len);
    // The length counts its own 2 bytes, so a value below 2 is malformed. That, or a section
    // running past the end, stops the scan, and roles found earlier still count.
    if (length < 2 || int64_t(length) - 2 > stream.Remaining()) return HasMetadata();
    TSection s;
    s.Marker = marker;
    s.Size = length;
    s.Data.resize(length);
    // The length bytes go back in front of the payload, so the data can later be written as it
    // stands behind a marker.
    std::memcpy(s.Data.data(), len, 2);
    if (length > 2) stream.ReadBuffer(s.Data.data() + 2, length - 2);
    const int index = int(Sections.size());
    bool keep = true;
    switch (marker) {
      case 0xE0: FJfif = index; break;
      case 0xE1:
        // Only the first APP1 with the Exif signature takes the role, and only with fewer than
        // five sections kept before it. Any other APP1 is dropped, and its index passes to the
        // next section.
        if (index < 5 && FExif < 0 && StartsWithExif(s.Data))
          FExif = index;
        else
          keep = false;
        break;
      case 0xED:
        if (FIptc < 0) {
          FIptc = index;
          IptcInfo = std::make_unique<TIPTCdata>(this);
        }
        break;
      case 0xFE: FComment = index; break;
      default: break;
    }
    if (keep) {
      Sections.push_back(std::move(s));
      // The section must already be in the list, because ReadExifBlock fetches it through FExif.
      if (FExif == index) ReadExifBlock();
    }
    // Five kept sections without EXIF, IPTC or a comment end the scan; a JFIF section alone does
    // not count.
    if (Sections.size() == 5 && keep && !HasMetadata()) return false;
  }
  return HasMetadata();
}

bool TimgData::ReadTiffMetadata(TStream& stream) {
  std::string buffer(8, '\0');
  if (stream.Read(buffer.data(), 2) != 2) return false;
  if (buffer.compare(0, 2, "II") == 0)
    MotorolaOrder = false;
  else if (buffer.compare(0, 2, "MM") == 0)
    MotorolaOrder = true;
  else
    return false;
  if (stream.Read(buffer.data() + 2, 6) != 6) return false;
  const int64_t rest = stream.Remaining();
  // At most 256000 bytes are taken after the 8-byte header: a file of 1000000 bytes gives a buffer
  // of 256008.
  const size_t take = rest < int64_t(kTiffBufferBytes) ? size_t(rest) : kTiffBufferBytes;
  buffer.resize(8 + take);
  if (take > 0) stream.ReadBuffer(buffer.data() + 8, int64_t(take));
  TiffFmt = true;
  ExifInfo = std::make_unique<TImageInfo>(this, BuildMode);
  ExifInfo->ReadTiffBlock(buffer);
  TiffFmt = false;
  // The file's directories stand as its EXIF section, so the EXIF questions
  // are answered alike for TIFF and JPEG files.
  TSection s;
  s.Marker = 0xE1;
  s.Size = uint32_t(buffer.size());
  s.Data = std::move(buffer);
  FExif = int(Sections.size());
  Sections.push_back(std::move(s));
  return true;
}

std::string TimgData::GetComment() const {
  if (FComment < 0) return std::string();
  const std::string& d = Sections[size_t(FComment)].Data;
  return d.size() > 2 ? d.substr(2) : std::string();
}

void TimgData::SetCommentSection(const std::string& text) {
  if (FComment < 0) {
    FComment = int(Sections.size());
    Sections.emplace_back();
  }
  // A section length is 16 bits: a longer text is cut.
  const std::string kept = text.substr(0, kMaxSectionText);
  // The reference is taken after emplace_back, which may move the sections. For "abc" Size becomes
  // 3 + 2 = 5 and the data is 00 05 followed by the text.
  TSection& s = Sections[size_t(FComment)];
  s.Marker = 0xFE;
  s.Size = uint32_t(kept.size() + 2);
  s.Data.assign(2, '\0');
  PutU16BE(reinterpret_cast<uint8_t*>(s.Data.data()), uint16_t(s.Size));
  s.Data += kept;
}

void TimgData::SetExifSection(const std::string& block, bool parse) {
  if (FExif < 0) {
    FExif = int(Sections.size());
    Sections.emplace_back();
  }
  TSection& s = Sections[size_t(FExif)];
  s.Marker = 0xE1;
  s.Size = uint32_t(block.size());
  s.Data = block;
  if (parse) ReadExifBlock();
}

void TimgData::ReadExifBlock() {
  if (FExif < 0) return;
  if (!ExifInfo) ExifInfo = std::make_unique<TImageInfo>(this, BuildMode);
  ExifInfo->ReadExifBlock(Sections[size_t(FExif)].Data);
}

void TimgData::WriteJpegWithSections(TJPEGImage& jpeg, const std::string& fileName, bool adjustSize) {
  if (adjustSize && ExifInfo && FExif >= 0)
    ExifInfo->AdjustImageSize(Sections[size_t(FExif)].Data, jpeg.GetHeight(), jpeg.GetWidth());
  // Coding into memory first means that a coder error is raised before the output file is opened.
  TMemoryStream coded;
  jpeg.SaveToStream(coded);

  TSafeFileStream out(fileName);
  auto writeSection = [&out](const TSection& s) {
    const uint8_t head[2] = {0xFF, s.Marker};
    out.WriteBuffer(head, 2);
    out.WriteBuffer(s.Data.data(), int64_t(s.Data.size()));
  };
  static const uint8_t kSoi[2] = {0xFF, 0xD8};
  out.WriteBuffer(kSoi, 2);
  if (FExif >= 0) {
    writeSection(Sections[size_t(FExif)]);
  } else if (FJfif >= 0) {
    writeSection(Sections[size_t(FJfif)]);
  } else {
    // 300 dots per inch, which the JPEG writer corrects afterwards; without a
    // resolution to write it declares only the aspect ratio 1:1.
    uint8_t jfif[18] = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02,
                        0x01, 0x01, 0x2C, 0x01, 0x2C, 0x00, 0x00};
    // Byte 11 is the density unit and bytes 12 to 15 hold the two densities, 01 2C being 300.
    if (ExifResolution <= 0) {
      jfif[11] = 0;
      PutU16BE(jfif + 12, 1);
      PutU16BE(jfif + 14, 1);
    }
    out.WriteBuffer(jfif, sizeof jfif);
  }
  if (FIptc >= 0) writeSection(Sections[size_t(FIptc)]);
  if (FComment >= 0) writeSection(Sections[size_t(FComment)]);

  const uint8_t* p = coded.Memory();
  const size_t size = coded.Data().size();
  size_t pos = size >= 2 ? 2 : size;
  // Each kind of segment is skipped at most once and in this order. A JFIF segment of length 16
  // moves the position from 2 to 2 + 2 + 16 = 20. A length that does not fit ends the skipping,
  // and everything from that segment on is copied.
  for (uint8_t marker : {uint8_t(0xE0), uint8_t(0xE1), uint8_t(0xED), uint8_t(0xFE)}) {
    if (pos + 4 > size || p[pos] != 0xFF || p[pos + 1] != marker) continue;
    const size_t length = GetU16BE(p + pos + 2);
    if (length < 2 || length > size - pos - 2) break;
    pos += 2 + length;
  }
  out.WriteBuffer(p + pos, int64_t(size - pos));
  out.Commit();
}
