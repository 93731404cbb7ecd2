// Settings and dialog-values files are edited by hand: any bytes must read.
#include <cstddef>
#include <cstdint>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = TempFilePath("fuzz.ini");
  SaveFileBytes(path, data, size);
  TIniFile ini(path);
  for (const std::string& s : ini.ReadSections())
    for (const std::string& k : ini.ReadSection(s)) ini.ReadInteger(s, k, 0);
  return 0;
}
