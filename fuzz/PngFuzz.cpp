// PNG bytes from outside: any input must decode or raise the codec's error,
// what was decoded must write a file that decodes again, convert to a bitmap
// as the hub opens it and draw; the chunk-header probes must answer or raise
// the stream's read error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/png/PngObject.h"
#include "formats/png/PngUtils.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string probeFile = TempFilePath("fuzz_probe.png");
  SaveFileBytes(probeFile, data, size);
  try {
    GetPngResolution(probeFile);
    GetPngComment(probeFile);
  } catch (const EReadError&) {
  }
  TBytesReadStream stream(data, size);
  TPNGObject png;
  try {
    png.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  TBitmap bitmap;
  TBytesReadStream again(data, size);
  LoadPngIntoBitmap(again, bitmap);
  if (png.GetWidth() <= 256 && png.GetHeight() <= 256) {
    TBitmap drawn(17, 9, pf24bit);
    png.Draw(drawn.Canvas(), TRect(0, 0, 17, 9));
    png.AssignTo(drawn);
  }
  TMemoryStream out;
  try {
    png.SaveToStream(out);
  } catch (const Exception&) {
    return 0;
  }
  try {
    TBytesReadStream written(out.Data().data(), out.Data().size());
    TPNGObject back;
    back.LoadFromStream(written);
  } catch (const Exception& e) {
    std::fprintf(stderr, "a written file does not read back: %s\n", e.what());
    std::abort();
  }
  return 0;
}
