// Native layered files come from users: any bytes must load, load in part or
// raise the read error, in the document and in the header picture class.
#include <cstddef>
#include <cstdint>

#include "document/LayeredFile.h"
#include "document/MyImageLayered.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TBytesReadStream s(data, size);
    TMyImageLayered doc;
    try {
      doc.LoadFromStream(s);
      TMemoryStream out;
      doc.SaveToStream(out);
    } catch (const Exception&) {
    }
  }
  for (int flags = 0; flags < 3; ++flags) {
    TBytesReadStream s(data, size);
    TMyImageLayeredReg reg;
    reg.ThumbnailOnly = flags == 2;
    reg.LoadPreview = flags == 1;
    try {
      reg.LoadFromStream(s);
    } catch (const Exception&) {
    }
  }
  return 0;
}
