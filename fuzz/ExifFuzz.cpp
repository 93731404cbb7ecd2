// EXIF blocks from outside: the directories of a JPEG APP1 section and of a
// TIFF file's first bytes, every tag looked up, formatted and patched, must
// stay inside the bytes given and within the reader's limits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/metadata/ImageInfo.h"
#include "formats/metadata/ImgData.h"

namespace {

void UseEverything(TImageInfo& info, std::string& block) {
  for (const TTagEntry& t : info.Tags) {
    (void)info.NumericValue(t.RawBytes, t.Format);
    (void)info.FormatValue(t.RawBytes, t.Format, t.Codes, t.FormatPattern);
  }
  for (const char* name : {"Orientation", "XResolution", "FocalLength", "ExposureBiasValue"})
    (void)info.GetIntegerTagValue(name);
  info.AdjustImageSize(block, 600, 800);
}

}  // namespace

// The input is a TIFF stream (header first), as it stands after "Exif\0\0".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string tiff(reinterpret_cast<const char*>(data), size);
  const size_t n = size + 8;
  std::string block = std::string{char((n >> 8) & 0xFF), char(n & 0xFF)} + std::string("Exif\0\0", 6) + tiff;

  TimgData owner;
  owner.ErrorText = "Not an EXIF file";  // as while a file is read: the 35 mm equivalent is derived
  owner.SetExifSection(block, true);
  UseEverything(*owner.ExifInfo, owner.ExifSection()->Data);

  TImageInfo fromTiff;
  fromTiff.ReadTiffBlock(tiff);
  std::string copy = tiff;
  UseEverything(fromTiff, copy);
  return 0;
}
