// The foreign-format readers of the picture-class registry: the first byte
// picks the reader, the rest is its file. Every answer must be a picture or
// one of the program's errors; what loads is written and read once more.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/foreign/GraphicEx.h"
#include "formats/hub/FileFormatList.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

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
  const TGraphicClass cls = readers[data[0] % readers.size()];
  auto graphic = cls->Create();
  auto& reader = dynamic_cast<TGraphicExGraphic&>(*graphic);
  TBytesReadStream stream(data + 1, size - 1);
  if (reader.CanLoadStream(stream) && stream.Position() != 0) __builtin_trap();
  try {
    reader.ReadImageProperties(stream, 0);
  } catch (const Exception&) {
  }
  stream.SetPosition(0);
  try {
    reader.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  if (reader.GetEmpty()) return 0;
  TMemoryStream written;
  try {
    reader.SaveToStream(written);
  } catch (const Exception&) {
    return 0;
  }
  written.SetPosition(0);
  auto again = cls->Create();
  try {
    again->LoadFromStream(written);
  } catch (const Exception&) {
  }
  return 0;
}
