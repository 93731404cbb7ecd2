// Camera maker notes from outside: each maker's note wrapped in a fixed EXIF
// block, read from a JPEG section or a TIFF file, in either byte order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/metadata/ImageInfo.h"

namespace {

// The wrapper: main directory at 8 with Make (32 bytes at 50), Model (16 bytes
// at 82) and the EXIF link; the EXIF directory at 98 with ExifVersion (or
// ColorSpace when the input asks for no version) and MakerNote, whose bytes
// start at TIFF offset 128.
constexpr uint32_t kNoteOffset = 128;

const char* const kMakes[] = {"NIKON CORPORATION", "OLYMPUS OPTICAL", "CASIO COMPUTER", "FUJIFILM", "Canon",
                              "SEIKO EPSON", "SANYO Electric", "Minolta Co.", "Apple", "NIKON"};
const char* const kModels[] = {"NIKON D70", "COOLPIX P1", "C960", "FinePix", "PowerShot S40", "X"};

struct TWriter {
  bool Motorola;
  std::string Out;
  void U16(uint32_t v) {
    if (Motorola)
      Out += {char(v >> 8), char(v)};
    else
      Out += {char(v), char(v >> 8)};
  }
  void U32(uint32_t v) {
    if (Motorola)
      Out += {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    else
      Out += {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  }
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    U32(value);
  }
  void Text(const std::string& s, size_t n) { Out += s.substr(0, n) + std::string(n - std::min(n, s.size()), '\0'); }
};

}  // namespace

// Input: maker, flags (1 big-endian block, 2 TIFF file, 4 no EXIF version),
// model, then the note's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const std::string make = kMakes[data[0] % (sizeof kMakes / sizeof *kMakes)];
  const uint8_t flags = data[1];
  const std::string model = kModels[data[2] % (sizeof kModels / sizeof *kModels)];
  const std::string note(reinterpret_cast<const char*>(data + 3), size - 3);

  TWriter w{(flags & 1) != 0, {}};
  w.Out = w.Motorola ? std::string("MM\0*", 4) : std::string("II*\0", 4);
  w.U32(8);
  w.U16(3);
  w.Entry(0x010F, 2, 32, 50);
  w.Entry(0x0110, 2, 16, 82);
  w.Entry(0x8769, 4, 1, 98);
  w.U32(0);
  w.Text(make, 32);
  w.Text(model, 16);
  w.U16(2);
  if (flags & 4) {
    w.Entry(0xA001, 3, 1, 0);
  } else {
    w.U16(0x9000);
    w.U16(7);
    w.U32(4);
    w.Out += "0221";
  }
  w.Entry(0x927C, 7, uint32_t(note.size()), kNoteOffset);
  w.U32(0);
  w.Out += note;

  TImageInfo info;
  if (flags & 2) {
    info.ReadTiffBlock(w.Out);
  } else {
    const size_t n = w.Out.size() + 8;
    info.ReadExifBlock(std::string{char((n >> 8) & 0xFF), char(n & 0xFF)} + std::string("Exif\0\0", 6) + w.Out);
  }
  for (const TTagEntry& t : info.Tags) (void)info.GetNumericTagValue(t.TagName);
  return 0;
}
