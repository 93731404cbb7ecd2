#pragma once
// Small EXIF blocks built directory by directory, in either byte order, for
// the tests of the EXIF, maker-note and section readers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace exiftest {

class TExifBuilder {
 public:
  explicit TExifBuilder(bool motorola) : FMotorola(motorola) { FIfds.emplace_back(); }

  // A new directory; directory 0 is the main one.
  int AddIfd() {
    FIfds.emplace_back();
    return int(FIfds.size()) - 1;
  }
  // Value bytes must already be in the block's byte order.
  void Add(int ifd, uint16_t tag, uint16_t type, uint32_t count, const std::string& value) {
    FIfds[size_t(ifd)].push_back({tag, type, count, value, -1});
  }
  void Short(int ifd, uint16_t tag, const std::vector<uint16_t>& v) {
    std::string s;
    for (uint16_t x : v) s += U16(x);
    Add(ifd, tag, 3, uint32_t(v.size()), s);
  }
  void Long(int ifd, uint16_t tag, const std::vector<uint32_t>& v) {
    std::string s;
    for (uint32_t x : v) s += U32(x);
    Add(ifd, tag, 4, uint32_t(v.size()), s);
  }
  void Rational(int ifd, uint16_t tag, const std::vector<std::pair<uint32_t, uint32_t>>& v, bool isSigned = false) {
    std::string s;
    for (auto [n, d] : v) s += U32(n) + U32(d);
    Add(ifd, tag, isSigned ? 10 : 5, uint32_t(v.size()), s);
  }
  // text gets its terminating zero.
  void Ascii(int ifd, uint16_t tag, const std::string& text) {
    Add(ifd, tag, 2, uint32_t(text.size() + 1), text + '\0');
  }
  void Undefined(int ifd, uint16_t tag, const std::string& bytes) {
    Add(ifd, tag, 7, uint32_t(bytes.size()), bytes);
  }
  // A LONG entry holding the offset of another directory.
  void Link(int ifd, uint16_t tag, int target) { FIfds[size_t(ifd)].push_back({tag, 4, 1, U32(0), target}); }

  // The TIFF stream: header, then each directory with its values after it.
  std::string Tiff() const {
    std::vector<uint32_t> starts;
    uint32_t at = 8;
    for (const auto& ifd : FIfds) {
      starts.push_back(at);
      at += IfdSize(ifd);
    }
    std::string t = FMotorola ? std::string("MM\0*", 4) : std::string("II*\0", 4);
    t += U32(8);
    for (size_t i = 0; i < FIfds.size(); ++i) {
      const auto& ifd = FIfds[i];
      std::string entries = U16(uint16_t(ifd.size())), data;
      uint32_t dataAt = starts[i] + 2 + 12 * uint32_t(ifd.size()) + 4;
      for (const TEntry& e : ifd) {
        entries += U16(e.Tag) + U16(e.Type) + U32(e.Count);
        std::string value = e.Link >= 0 ? U32(starts[size_t(e.Link)]) : e.Value;
        if (value.size() <= 4) {
          value.resize(4, '\0');
          entries += value;
        } else {
          entries += U32(dataAt + uint32_t(data.size()));
          data += value;
          if (data.size() & 1) data += '\0';
        }
      }
      t += entries + U32(0) + data;
    }
    return t;
  }
  // The data of an APP1 section: its length, "Exif\0\0", the TIFF stream.
  std::string App1() const {
    const std::string body = std::string("Exif\0\0", 6) + Tiff();
    const size_t n = body.size() + 2;
    return std::string{char(n >> 8), char(n)} + body;
  }
  // TIFF offset of the value of the first entry of that tag in a directory
  // (for notes whose offsets count from the TIFF header).
  uint32_t ValueOffset(int ifd, uint16_t tag) const {
    uint32_t at = 8;
    for (int i = 0; i < ifd; ++i) at += IfdSize(FIfds[size_t(i)]);
    const auto& d = FIfds[size_t(ifd)];
    uint32_t dataAt = at + 2 + 12 * uint32_t(d.size()) + 4;
    for (size_t k = 0; k < d.size(); ++k) {
      const size_t n = d[k].Link >= 0 ? 4 : d[k].Value.size();
      if (d[k].Tag == tag) return n <= 4 ? at + 2 + 12 * uint32_t(k) + 8 : dataAt;
      if (n > 4) dataAt += uint32_t(n + (n & 1));
    }
    return 0;
  }

  std::string U16(uint16_t v) const {
    return FMotorola ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  }
  std::string U32(uint32_t v) const {
    return FMotorola ? std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}
                     : std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }

 private:
  struct TEntry {
    uint16_t Tag, Type;
    uint32_t Count;
    std::string Value;
    int Link;
  };
  static uint32_t IfdSize(const std::vector<TEntry>& ifd) {
    uint32_t n = 2 + 12 * uint32_t(ifd.size()) + 4;
    for (const TEntry& e : ifd) {
      const size_t v = e.Link >= 0 ? 4 : e.Value.size();
      if (v > 4) n += uint32_t(v + (v & 1));
    }
    return n;
  }

  bool FMotorola;
  std::vector<std::vector<TEntry>> FIfds;
};

}  // namespace exiftest
