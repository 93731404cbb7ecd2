// A plug-in written in C++ whose Execute throws after calling the host.
#include <stdexcept>

#include "extras/plugin/HostInterface.h"

namespace {
THostInterface Record;
TPluginHeader Header{"Throw|Now", "1", 0, "", "", "", 0};
}

#define EXPORT extern "C" __attribute__((visibility("default")))
EXPORT int32_t RegisterCompatibility() { return 4; }
EXPORT void* RegisterPluginHeader() { return &Header; }
EXPORT THostInterface* RegisterPluginStruct(int32_t) { return &Record; }
EXPORT int32_t Execute() {
  THostBitmap B{};
  B.Width = 4;
  B.Height = 4;
  Record.HostCreateBitmap(&B);
  Record.HostSetWindowState(3);
  throw std::runtime_error("plug-in failure");
}
