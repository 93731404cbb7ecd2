#pragma once
// Resizing a whole picture by quality, and the thumbnail of the native file.
#include <memory>

#include "platform/Bitmap.h"
#include "raster/resample/Resample24.h"

// Dest becomes Source resized to W x H (24-bit). An empty Source changes
// nothing; a W or H of 0 or less empties Dest. Any side of 1 pixel, in source
// or target, is resized by nearest neighbour whatever the quality.
void ResizeBitmapTo(int W, int H, TResizeQuality Quality, TBitmap& Dest, const TBitmap& Source);
void ResizeBitmap(int W, int H, TResizeQuality Quality, TBitmap& Picture);
// The picture fitted into Size x Size (up or down, aspect kept) with bicubic
// resize; nullptr when that fails.
std::unique_ptr<TBitmap> MakeFileThumbnail(const TBitmap& Picture, int Size);
