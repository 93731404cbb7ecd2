// IPTC datasets from outside: an APP13 section's data (its length bytes
// first) parsed, then edited through the calls the program makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/metadata/IptcData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIPTCdata iptc;
  iptc.ParseIptcData(std::string(reinterpret_cast<const char*>(data), size));
  TTagEntry entry;
  for (int i = 0; i < iptc.GetTagCount(); ++i) {
    iptc.GetTagByIndex(i, entry);
    (void)iptc.GetTagValue(entry.TagName);
  }
  iptc.SetTagValue("Keywords", "k");
  iptc.AddOrAppendTag("City", "c");
  iptc.RemoveTag("ObjectName");
  return 0;
}
