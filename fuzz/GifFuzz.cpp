// GIF files come from anywhere: any bytes must load or fail with GIFException,
// whole or as the hub opens them (first frame on the screen), and what was
// read must render, merge its colour tables and write.
#include <cstddef>
#include <cstdint>

#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TBytesReadStream stream(data, size);
    TGIFImage first;
    first.FirstFrameOnly = true;
    first.LoadFromStream(stream);
    TBitmap screen;
    GifFirstFrameOnScreen(first, screen);
  } catch (const GIFException&) {
  }
  TBytesReadStream stream(data, size);
  TGIFImage image;
  try {
    image.LoadFromStream(stream);
    TMemoryStream out;
    image.SaveToStream(out);
    for (int i = 0; i < image.Images().Count() && i < 8; ++i) {
      TBitmap frame;
      GifFrameToBitmap(image, frame, i, true);
    }
    image.MergeColorTables();
    TMemoryStream merged;
    image.SaveToStream(merged);
  } catch (const GIFException&) {
  }
  return 0;
}
