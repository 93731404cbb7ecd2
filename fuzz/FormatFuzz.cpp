// Format strings come from language libraries: any text must format or be refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fmt(reinterpret_cast<const char*>(data), size);
  std::string out;
  TryFormat(fmt, {42, "texte", 3.5}, out);
  LegacyTextToUtf8(fmt);
  AnsiUpperCase(fmt);
  return 0;
}
