// Path files come from users: any bytes must read or fail cleanly, and
// whatever reads must measure, write and read again to the same path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "formats/hub/QdvImage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "raster/pixels/RectUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ShowPathFileErrors = false;
  TMyImageLayered Doc;
  TPathControl Path(Doc);
  {
    // The file manager's preview of the same bytes; thumbnails stay within
    // the box, so any file can be drawn here.
    TBytesReadStream t(data, size);
    TQdvImage Preview;
    Preview.ThumbnailMode = true;
    try {
      Preview.LoadFromStream(t);
      if (Preview.Bitmap.Width() > 2 * QdvThumbnailBox || Preview.Bitmap.Height() > 2 * QdvThumbnailBox) std::abort();
    } catch (const EReadError&) {
    }
  }
  TBytesReadStream s(data, size);
  if (!Path.ReadPath(s, TRect(0, 0, 640, 480))) return 0;
  TRect B;
  Path.GetPathBounds(2, B);
  Path.GetPathBounds(1, B);
  // Read paths are fitted into the target, so their pictures stay small.
  TBitmap Pic(64, 48, pf24bit);
  Path.RenderPath(Pic, -10, -5, 0, 3, 0x336699, true, 60, TRect(0, 0, 64, 48));
  Path.RenderPath(Pic, 3, 4, 0, 1, clNone, false, 100, UnboundedRect);
  TMemoryStream Out;
  if (!Path.WritePath(Out)) std::abort();
  Out.SetPosition(0);
  TPathControl Back(Doc);
  // Paths wider than a file may hold (a single vertex is not fitted) may fail.
  const bool Storable = B.Width() <= MaxPathCoordinate && B.Height() <= MaxPathCoordinate;
  if (!Back.ReadPath(Out, TRect(0, 0, 640, 480))) {
    if (Storable) std::abort();
    return 0;
  }
  if (Back.GetVertexCount() != Path.GetVertexCount()) std::abort();
  return 0;
}
