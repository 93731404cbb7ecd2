#include "formats/metadata/IptcData.h"

#include <cstring>

namespace {

uint32_t Be16(const uint8_t* p) { return uint32_t((p[0] << 8) | p[1]); }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

}  // namespace

void TIPTCdata::ParseIPTCStrings(const std::string& section) {
  Tags.clear();
  static const char kSignature[] = "Photoshop 3.0";
  const auto* data = reinterpret_cast<const uint8_t*>(section.data());
  const size_t size = section.size();
  size_t pos = 2;
  if (size < pos + sizeof kSignature || std::memcmp(data + pos, kSignature, sizeof kSignature) != 0) return;
  pos += sizeof kSignature;
  // Image resources: "8BIM", id, padded Pascal name, 32-bit size, padded data.
  while (pos + 4 + 2 + 2 + 4 <= size && std::memcmp(data + pos, "8BIM", 4) == 0) {
    const uint32_t id = Be16(data + pos + 4);
    size_t at = pos + 6;
    const size_t nameBytes = (size_t(data[at]) + 2) & ~size_t(1);
    if (nameBytes > size - at || size - at - nameBytes < 4) return;
    at += nameBytes;
    const uint32_t length = Be32(data + at);
    at += 4;
    if (length > size - at) return;
    if (id == 0x0404) {
      const size_t end = at + length;
      while (at + 5 <= end && data[at] == 0x1C) {
        const uint32_t n = Be16(data + at + 3);
        if ((n & 0x8000) || n > end - at - 5) return;
        TTagEntry t;
        t.IptcRecord = data[at + 1];
        t.TagNumber = data[at + 2];
        t.ValuePosition = uint32_t(at + 5);
        t.ByteCount = n;
        t.RawBytes.assign(reinterpret_cast<const char*>(data + at + 5), n);
        Tags.push_back(std::move(t));
        at += 5 + n;
      }
      return;
    }
    pos = at + length + (length & 1);
  }
}
