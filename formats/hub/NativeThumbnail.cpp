/*
 * Maps a file name to a native kind through the format list, has that kind's reader load the
 * stream in its thumbnail mode, and shrinks the result to the asked size. Writing the PNG is a
 * separate step on the finished bitmap.
 */
#include "formats/hub/NativeThumbnail.h"

#include <algorithm>

#include "document/LayeredFile.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/QdsImage.h"
#include "formats/hub/QdvImage.h"
#include "formats/png/PngObject.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "raster/resample/Resize24.h"

// Kind is left untouched when the answer is false.
bool NativeFileKind(const std::string& FileName, TNativeFileKind& Kind) {
  const TFormatEntry* entry = FileFormatList().FindFormat(FileName);
  if (!entry) return false;
  if (entry->Name == "qdi")
    Kind = TNativeFileKind::Image;
  else if (entry->Name == "qds")
    Kind = TNativeFileKind::Selection;
  else if (entry->Name == "qdv")
    Kind = TNativeFileKind::Path;
  else
    return false;
  return true;
}

TBitmap ReadNativeThumbnail(TStream& Stream, TNativeFileKind Kind, int Size) {
  TBitmap picture;
  switch (Kind) {
    case TNativeFileKind::Image: {
      TMyImageLayeredReg image;
      // Set before loading, as the mode decides what the load produces; the same holds for the two
      // readers below.
      image.ThumbnailOnly = true;
      image.LoadFromStream(Stream);
      image.AssignTo(picture);
      break;
    }
    case TNativeFileKind::Selection: {
      TQdsImage selection;
      selection.ThumbnailMode = true;
      selection.LoadFromStream(Stream);
      selection.AssignTo(picture);
      break;
    }
    case TNativeFileKind::Path: {
      TQdvImage path;
      path.ThumbnailMode = true;
      path.LoadFromStream(Stream);
      path.AssignTo(picture);
      break;
    }
  }
  if (picture.Width() < 1 || picture.Height() < 1) throw EReadError("no thumbnail");
  picture.SetPixelFormat(pf24bit);
  const int w = picture.Width(), h = picture.Height();
  Size = std::max(Size, 1);
  if (w > Size || h > Size) {
    const double s = std::min(double(Size) / w, double(Size) / h);
    // 400 x 100 into 128 gives s = 0.32 and 128 x 32. For 1000 x 1 the height rounds to 0 and is
    // raised to 1.
    ResizeBitmap(std::max(1, int(w * s + 0.5)), std::max(1, int(h * s + 0.5)), 2, picture);
  }
  return picture;
}

void WriteThumbnailPng(const TBitmap& Picture, TStream& Stream) {
  TPNGObject png;
  png.Assign(Picture);
  png.SaveToStream(Stream);
}
