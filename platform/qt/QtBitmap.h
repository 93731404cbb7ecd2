#pragma once
// QImage over a TBitmap's rows, and copies both ways, for the screen and for
// tests.
#include <QImage>

#include "platform/Bitmap.h"

// The bitmap's own rows, no copy: 24-bit as Format_BGR888, 32-bit as
// Format_ARGB32. Valid while the bitmap keeps its size and format; other
// formats raise EInvalidGraphicOperation. The const form is read-only.
QImage BitmapImageView(TBitmap& bitmap);
QImage BitmapImageView(const TBitmap& bitmap);
// A 32-bit bitmap's rows as Format_RGB32, no copy: the fourth byte must be 255
// (screen buffers keep it so). Other formats raise EInvalidGraphicOperation.
QImage BitmapOpaqueView(const TBitmap& bitmap);
// A copy of any bitmap: 32-bit as ARGB32, every other format as BGR888.
QImage BitmapToImage(const TBitmap& bitmap);
// A 32-bit bitmap when the image has an alpha channel, else a 24-bit one.
TBitmap ImageToBitmap(const QImage& image);
