#pragma once
// The tags of an EXIF block: the main directory and the EXIF and GPS
// directories it links to, each entry with its name, its raw value bytes and
// where those bytes stand, so callers can read numbers and patch them in place.
// Display texts are filled for text and integer values.
#include <cstdint>
#include <string>
#include <vector>

struct TTagEntry {
  uint32_t Origin = 0;
  uint16_t Format = 0;      // TIFF field type, 1 BYTE ... 12 DOUBLE
  uint16_t IptcRecord = 0;  // IPTC datasets only
  uint16_t TagNumber = 0;
  std::string TagName;
  std::string Caption;
  std::string Codes;
  std::string DisplayText;
  std::string RawBytes;        // the value's bytes as stored
  uint32_t ValuePosition = 0;  // offset of those bytes in the block read
  std::string FormatPattern;
  uint32_t ByteCount = 0;
};

// Bytes of one value of a TIFF field type; 0 for an unknown type.
int TiffTypeSize(uint16_t format);
// Name of a tag of the main, EXIF or GPS directory; "Unknown" when not known.
std::string ExifTagName(uint16_t tag);

class TImageInfo {
 public:
  // Reads the directories of block, whose TIFF header starts at tiffStart;
  // offsets inside count from there. Entries that point outside the block are
  // skipped; nothing raises.
  void ReadBlock(const std::string& block, size_t tiffStart);
  void Clear();

  // Index of the first tag of that name, without regard to case; -1 when absent.
  int LookupTagByName(const std::string& name) const;
  std::string GetTagValueText(const std::string& name) const;
  // Value number item of a BYTE, SHORT, LONG, signed or RATIONAL tag; false
  // when the tag is absent or has no such value.
  bool GetTagNumber(const std::string& name, double& value, int item = 0) const;

  // Writes a new picture size into block at the positions of the EXIF width
  // and height values, when both are stored above 0 and differ.
  void AdjustImageSize(std::string& block, int height, int width);

  std::vector<TTagEntry> Tags;
  bool MotorolaOrder = false;
  std::string CameraMake;
  std::string CameraModel;
  std::string DateTime;
  int Width = 0;
  int Height = 0;

 private:
  void ReadDirectory(const std::string& block, size_t tiffStart, uint32_t offset, int depth);
  uint16_t Get16(const uint8_t* p) const;
  uint32_t Get32(const uint8_t* p) const;
  void Put(std::string& block, uint32_t position, uint16_t format, uint32_t value) const;

  uint32_t FWidthPos = 0, FHeightPos = 0;
  uint16_t FWidthFormat = 0, FHeightFormat = 0;
  std::vector<uint32_t> FVisited;  // directory offsets read
};
