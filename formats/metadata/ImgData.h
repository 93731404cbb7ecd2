#pragma once
// The metadata of one picture file: the sections of a JPEG file up to its
// image data (or the directories of a TIFF file), the decoded EXIF tags and
// IPTC datasets, and a JPEG writer that puts the held sections in front of
// freshly coded image data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/metadata/ImageInfo.h"
#include "formats/metadata/IptcData.h"

class TStream;
class TJPEGImage;

struct TSection {
  uint8_t Marker = 0;
  uint32_t Size = 0;
  std::string Data;  // the 2-byte big-endian length, then the payload
};

class TimgData {
 public:
  static constexpr int MaxSections = 20;

  explicit TimgData(int buildMode = 255);
  void Clear();

  // Never raises: false with ErrorText "Not an EXIF file" when nothing was
  // found, "Illegal Exif construction" when reading failed.
  bool ReadImageMetadata(const std::string& fileName);
  // The same from the file's bytes already at hand; fileName names its format.
  bool ReadImageMetadata(TStream& stream, const std::string& fileName);
  // The sections of a JPEG stream from its start marker; false when it is not
  // a JPEG or holds no EXIF, IPTC or comment section early enough.
  bool ScanJpegSections(TStream& stream);
  // A TIFF file's main directory as EXIF tags.
  bool ReadTiffMetadata(TStream& stream);

  bool HasMetadata() const { return HasExif() || HasIptc() || HasComment(); }
  bool HasExif() const { return FExif >= 0; }
  bool HasIptc() const { return FIptc >= 0; }
  bool HasComment() const { return FComment >= 0; }
  bool HasJfif() const { return FJfif >= 0; }

  std::string GetComment() const;
  void SetCommentSection(const std::string& text);
  // block begins with its 2-byte length; parse decodes it at once.
  void SetExifSection(const std::string& block, bool parse);
  void ReadExifBlock();

  // Writes the file: start marker, the EXIF section (or the JFIF section, or a
  // default JFIF segment), the IPTC and comment sections, then the picture's
  // own coding without its leading APP0/APP1/APP13/COM segments. adjustSize
  // makes the EXIF width and height those of the picture. Raises file and
  // coder errors.
  void WriteJpegWithSections(TJPEGImage& jpeg, const std::string& fileName, bool adjustSize);

  // nullptr when the role is not held.
  TSection* ExifSection() { return FExif >= 0 ? &Sections[size_t(FExif)] : nullptr; }
  TSection* IptcSection() { return FIptc >= 0 ? &Sections[size_t(FIptc)] : nullptr; }
  TSection* CommentSection() { return FComment >= 0 ? &Sections[size_t(FComment)] : nullptr; }
  TSection* JfifSection() { return FJfif >= 0 ? &Sections[size_t(FJfif)] : nullptr; }

  std::vector<TSection> Sections;
  std::string FileName;
  int64_t FileDateTime = -1;
  int64_t FileSize = 0;
  std::string ErrorText;
  int BuildMode = 255;
  bool MotorolaOrder = false;
  bool TiffFmt = false;
  std::unique_ptr<TImageInfo> ExifInfo;
  std::unique_ptr<TIPTCdata> IptcInfo;

 private:
  int FJfif = -1, FExif = -1, FIptc = -1, FComment = -1;
};
