// The foreign-format readers of the picture-class registry: the first byte
// picks the reader, the rest is its file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ForeignReader.h"
#include "formats/hub/FileFormatList.h"

namespace {

std::vector<TGraphicClass> ForeignReaders() {
  std::vector<TGraphicClass> readers;
  for (const TClassEntry& entry : FileFormatList().Classes())
    if (dynamic_cast<TGraphicExGraphic*>(entry.PictureClass->Create().get())) readers.push_back(entry.PictureClass);
  return readers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<TGraphicClass> readers = ForeignReaders();
  if (size == 0 || readers.empty()) return 0;
  FuzzForeignReader(readers[data[0] % readers.size()], data + 1, size - 1);
  return 0;
}
