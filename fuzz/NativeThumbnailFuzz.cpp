// The desktop's thumbnailer reads any file a file manager hands it: native
// image, selection and path files must give a thumbnail within the asked size
// or fail cleanly, and the PNG written must read back at that size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/ShapeManager.h"
#include "document/PathControl.h"
#include "formats/hub/NativeThumbnail.h"
#include "formats/png/PngObject.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ShowShapeFileErrors = false;
  ShowPathFileErrors = false;
  const auto kind = static_cast<TNativeFileKind>(data[0] % 3);
  const int box = 1 + data[1];
  TBytesReadStream s(data + 2, size - 2);
  TBitmap picture;
  try {
    picture = ReadNativeThumbnail(s, kind, box);
  } catch (const Exception&) {
    return 0;
  }
  if (picture.Width() < 1 || picture.Height() < 1 || picture.Width() > box || picture.Height() > box) std::abort();
  TMemoryStream out;
  WriteThumbnailPng(picture, out);
  out.SetPosition(0);
  TPNGObject back;
  back.LoadFromStream(out);
  if (back.GetWidth() != picture.Width() || back.GetHeight() != picture.Height()) std::abort();
  return 0;
}
