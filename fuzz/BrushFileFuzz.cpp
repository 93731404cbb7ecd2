// Bytes from outside as a brush file: opened through the hub as a picture,
// then cut into tips by the strip rules; nothing may crash, and the list
// never holds more than its 40 tips, each no larger than 400 pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Files.h"
#include "platform/Streams.h"
#include "tools/stroke/BrushList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = TempFilePath("fuzz_brush.png");
  SaveFileBytes(file, data, size);
  TBrushList list;
  LoadBrushFile(list, file);
  if (list.Count() > MaxBrushItems) std::abort();
  for (const auto& item : list.Items)
    if (item->Tip.Width() > 400 || item->Tip.Height() > 400 || item->Preview.Width() > item->Tip.Width() ||
        item->Preview.Height() > item->Tip.Height())
      std::abort();
  return 0;
}
