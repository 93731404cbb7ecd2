// Layer records come from user files: any bytes must read or raise the read error.
#include <cstddef>
#include <cstdint>

#include "document/LayerList.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TBytesReadStream s(data + 1, size - 1);
  try {
    if (data[0] & 1) {
      TLayerItem item;
      item.LoadFromStream(s);
      TMemoryStream out;
      item.SaveToStream(out);
    } else {
      TLayerList list;
      list.LoadFromStream(s, (data[0] & 2) != 0);
      TMemoryStream out;
      list.SaveToStream(out, nullptr);
    }
  } catch (const Exception&) {
  }
  return 0;
}
