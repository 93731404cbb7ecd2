#pragma once
// The picture the open dialog previews: read quietly through the hub (reduced
// where the format offers it: JPEG at 1/8 scale down to the preview size, the
// stored thumbnails of the native and camera RAW files) and drawn fitted in a
// framed box.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"

struct TPicturePreview {
  TBitmap Picture;  // as read, then the framed box
  bool Previewed = false;
  // What the file states, kept from the read.
  int32_t SourceWidth = 0;
  int32_t SourceHeight = 0;
  bool GifAnimated = false;
  TPixelFormat SourceDepth = pf24bit;
  int TransparencyKind = 0;  // 0 none, 1 key colour, 2 alpha
};

// Starts afresh (nothing previewed, 24 bits, no transparency), then reads the
// file when it is an existing regular file the hub opens; a failed read leaves
// nothing previewed.
void LoadPicturePreview(const std::string& fileName, TPicturePreview& preview);
// Picture becomes a width x height 24-bit box on outerColour: a white framed
// area with a 4-pixel shadow and a 2-pixel margin, holding the previewed picture
// flattened over white, fitted (never enlarged) and centred.
void RenderPicturePreview(TPicturePreview& preview, int width, int height, TColor outerColour);
