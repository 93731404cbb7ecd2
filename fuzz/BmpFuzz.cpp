// BMP, DIB, icon and cursor files come from anywhere: any bytes must load or
// fail with the program's error. Whatever loads must also write.
#include <cstddef>
#include <cstdint>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/icons/IconGraphic.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    TBytesReadStream stream(data, size);
    TBitmapGraphic bitmap;
    try {
      bitmap.LoadFromStream(stream);
      TMemoryStream out;
      bitmap.SaveToStream(out);
    } catch (const Exception&) {
    }
  }
  {
    TBytesReadStream stream(data, size);
    TIconGraphic icon;
    try {
      icon.LoadFromStream(stream);
      TBitmap flat;
      icon.AssignTo(flat);
      TMemoryStream out;
      icon.SaveToStream(out);
    } catch (const Exception&) {
    }
  }
  return 0;
}
