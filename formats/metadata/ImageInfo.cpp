#include "formats/metadata/ImageInfo.h"

#include <cstring>
#include <map>

#include "platform/Text.h"

namespace {

constexpr uint16_t kExifOffsetTag = 0x8769;
constexpr uint16_t kGpsOffsetTag = 0x8825;
// Directories link to each other: each is read once, and the whole block
// gives at most kMaxTags tags, whatever its links say.
constexpr int kMaxDepth = 4;
constexpr int kMaxEntries = 1000;
constexpr size_t kMaxTags = 4000;

const std::map<uint16_t, const char*>& Names() {
  static const std::map<uint16_t, const char*> names = {
      {0x0100, "ImageWidth"},       {0x0101, "ImageLength"},     {0x010E, "ImageDescription"},
      {0x010F, "Make"},             {0x0110, "Model"},           {0x0112, "Orientation"},
      {0x011A, "XResolution"},      {0x011B, "YResolution"},     {0x0128, "ResolutionUnit"},
      {0x0131, "Software"},         {0x0132, "DateTime"},        {0x013B, "Artist"},
      {0x0213, "YCbCrPositioning"}, {0x8298, "Copyright"},       {0x8769, "ExifOffset"},
      {0x8825, "GPSInfo"},          {0x829A, "ExposureTime"},    {0x829D, "FNumber"},
      {0x8827, "ISOSpeedRatings"},  {0x9000, "ExifVersion"},     {0x9003, "DateTimeOriginal"},
      {0x9004, "DateTimeDigitized"}, {0x920A, "FocalLength"},    {0x9286, "UserComment"},
      {0xA001, "ColorSpace"},       {0xA002, "ExifImageWidth"},  {0xA003, "ExifImageLength"},
  };
  return names;
}

}  // namespace

int TiffTypeSize(uint16_t format) {
  switch (format) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

std::string ExifTagName(uint16_t tag) {
  auto it = Names().find(tag);
  return it == Names().end() ? "Unknown" : it->second;
}

uint16_t TImageInfo::Get16(const uint8_t* p) const {
  return MotorolaOrder ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

uint32_t TImageInfo::Get32(const uint8_t* p) const {
  return MotorolaOrder ? (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]
                       : uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void TImageInfo::Clear() {
  Tags.clear();
  MotorolaOrder = false;
  CameraMake.clear();
  CameraModel.clear();
  DateTime.clear();
  Width = Height = 0;
  FWidthPos = FHeightPos = 0;
  FWidthFormat = FHeightFormat = 0;
  FVisited.clear();
}

void TImageInfo::ReadBlock(const std::string& block, size_t tiffStart) {
  Clear();
  if (tiffStart > block.size() || block.size() - tiffStart < 8) return;
  const auto* h = reinterpret_cast<const uint8_t*>(block.data()) + tiffStart;
  if (h[0] == 'M' && h[1] == 'M')
    MotorolaOrder = true;
  else if (!(h[0] == 'I' && h[1] == 'I'))
    return;
  ReadDirectory(block, tiffStart, Get32(h + 4), 0);
}

void TImageInfo::ReadDirectory(const std::string& block, size_t tiffStart, uint32_t offset, int depth) {
  const auto* base = reinterpret_cast<const uint8_t*>(block.data()) + tiffStart;
  const size_t size = block.size() - tiffStart;
  if (depth > kMaxDepth || offset > size || size - offset < 2) return;
  for (uint32_t seen : FVisited)
    if (seen == offset) return;
  FVisited.push_back(offset);
  const int count = Get16(base + offset);
  if (count > kMaxEntries) return;
  for (int i = 0; i < count && Tags.size() < kMaxTags; ++i) {
    const size_t at = size_t(offset) + 2 + size_t(i) * 12;
    if (at + 12 > size) return;
    const uint8_t* e = base + at;
    TTagEntry t;
    t.TagNumber = Get16(e);
    t.Format = Get16(e + 2);
    const uint32_t components = Get32(e + 4);
    const int unit = TiffTypeSize(t.Format);
    if (unit == 0 || components > size) continue;
    const uint64_t bytes = uint64_t(components) * uint64_t(unit);
    uint64_t valueAt = at + 8;
    if (bytes > 4) valueAt = Get32(e + 8);
    if (valueAt > size || bytes > size - valueAt) continue;
    t.TagName = ExifTagName(t.TagNumber);
    t.ByteCount = uint32_t(bytes);
    t.ValuePosition = uint32_t(tiffStart + valueAt);
    t.RawBytes.assign(reinterpret_cast<const char*>(base + valueAt), size_t(bytes));
    if (t.Format == 2) {
      t.DisplayText = t.RawBytes.substr(0, t.RawBytes.find('\0'));
    } else if (t.Format == 3 || t.Format == 4) {
      double v = 0;
      if (components >= 1) {
        v = t.Format == 3 ? Get16(base + valueAt) : Get32(base + valueAt);
        t.DisplayText = std::to_string(uint32_t(v));
      }
    }
    switch (t.TagNumber) {
      case 0x010F: CameraMake = t.DisplayText.substr(0, 32); break;
      case 0x0110: CameraModel = t.DisplayText.substr(0, 40); break;
      case 0x0132: if (DateTime.empty()) DateTime = t.DisplayText.substr(0, 20); break;
      case 0x9003: DateTime = t.DisplayText.substr(0, 20); break;
      case 0xA002:
      case 0xA003:
        if ((t.Format == 3 || t.Format == 4) && components >= 1) {
          const int v = int(t.Format == 3 ? Get16(base + valueAt) : Get32(base + valueAt));
          (t.TagNumber == 0xA002 ? Width : Height) = v;
          (t.TagNumber == 0xA002 ? FWidthPos : FHeightPos) = t.ValuePosition;
          (t.TagNumber == 0xA002 ? FWidthFormat : FHeightFormat) = t.Format;
        }
        break;
      default: break;
    }
    const bool link = (t.TagNumber == kExifOffsetTag || t.TagNumber == kGpsOffsetTag) && t.Format == 4;
    const uint32_t sub = link ? Get32(base + valueAt) : 0;
    Tags.push_back(std::move(t));
    if (link) ReadDirectory(block, tiffStart, sub, depth + 1);
  }
}

int TImageInfo::LookupTagByName(const std::string& name) const {
  for (size_t i = 0; i < Tags.size(); ++i)
    if (SameText(Tags[i].TagName, name)) return int(i);
  return -1;
}

std::string TImageInfo::GetTagValueText(const std::string& name) const {
  const int i = LookupTagByName(name);
  return i < 0 ? std::string() : Tags[size_t(i)].DisplayText;
}

bool TImageInfo::GetTagNumber(const std::string& name, double& value, int item) const {
  const int i = LookupTagByName(name);
  if (i < 0 || item < 0) return false;
  const TTagEntry& t = Tags[size_t(i)];
  const int unit = TiffTypeSize(t.Format);
  if (unit == 0 || (size_t(item) + 1) * size_t(unit) > t.RawBytes.size()) return false;
  const auto* p = reinterpret_cast<const uint8_t*>(t.RawBytes.data()) + size_t(item) * size_t(unit);
  switch (t.Format) {
    case 1: value = p[0]; return true;
    case 6: value = int8_t(p[0]); return true;
    case 3: value = Get16(p); return true;
    case 8: value = int16_t(Get16(p)); return true;
    case 4: value = Get32(p); return true;
    case 9: value = int32_t(Get32(p)); return true;
    case 5:
    case 10: {
      const uint32_t n = Get32(p), d = Get32(p + 4);
      if (d == 0) return false;
      value = t.Format == 5 ? double(n) / double(d) : double(int32_t(n)) / double(int32_t(d));
      return true;
    }
    default: return false;
  }
}

void TImageInfo::Put(std::string& block, uint32_t position, uint16_t format, uint32_t value) const {
  const size_t bytes = format == 3 ? 2 : 4;
  if (size_t(position) + bytes > block.size()) return;
  auto* p = reinterpret_cast<uint8_t*>(block.data()) + position;
  for (size_t k = 0; k < bytes; ++k) {
    const size_t shift = MotorolaOrder ? (bytes - 1 - k) * 8 : k * 8;
    p[k] = uint8_t(value >> shift);
  }
}

void TImageInfo::AdjustImageSize(std::string& block, int height, int width) {
  if (Width <= 0 || Height <= 0 || (Width == width && Height == height)) return;
  Put(block, FWidthPos, FWidthFormat, uint32_t(width));
  Put(block, FHeightPos, FHeightFormat, uint32_t(height));
  Width = width;
  Height = height;
}
