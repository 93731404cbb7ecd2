/*
 * Lends a TBitmap's rows to QImage without copying, or copies pixels between the two classes. The
 * views check the pixel format before anything else, so an unsuitable one raises even when the
 * bitmap is empty; an empty bitmap of a fitting format gives a null image. The copying functions
 * accept other formats by converting first.
 */
#include "platform/qt/QtBitmap.h"

#include <cstring>

#include "platform/Exceptions.h"

namespace {
QImage::Format ViewFormat(const TBitmap& bitmap) {
  switch (bitmap.PixelFormat()) {
    case pf24bit: return QImage::Format_BGR888;
    case pf32bit: return QImage::Format_ARGB32;
    default: throw EInvalidGraphicOperation("Invalid pixel format for an image view");
  }
}
}  // namespace

QImage BitmapImageView(TBitmap& bitmap) {
  const QImage::Format format = ViewFormat(bitmap);
  if (bitmap.Empty()) return QImage();
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()), format);
}

QImage BitmapImageView(const TBitmap& bitmap) {
  const QImage::Format format = ViewFormat(bitmap);
  if (bitmap.Empty()) return QImage();
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()), format);
}

QImage BitmapOpaqueView(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != pf32bit) throw EInvalidGraphicOperation("Invalid pixel format for an image view");
  if (bitmap.Empty()) return QImage();
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), qsizetype(bitmap.RowBytes()), QImage::Format_RGB32);
}

QImage BitmapToImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  // copy() gives the image its own pixels, so it may outlive the bitmap.
  if (bitmap.PixelFormat() == pf24bit || bitmap.PixelFormat() == pf32bit) return BitmapImageView(bitmap).copy();
  // The conversion works on a duplicate, leaving the caller's bitmap in its own format.
  TBitmap direct(bitmap);
  direct.SetPixelFormat(pf24bit);
  return BitmapImageView(direct).copy();
}

TBitmap ImageToBitmap(const QImage& image) {
  if (image.isNull()) return TBitmap();
  const bool alpha = image.hasAlphaChannel();
  const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  TBitmap bitmap(source.width(), source.height(), alpha ? pf32bit : pf24bit);
  const size_t bytes = size_t(source.width()) * (alpha ? 4 : 3);
  // Rows are copied one at a time because padding may differ: three 24-bit pixels fill 9 bytes,
  // while QImage normally pads that row to 12.
  for (int y = 0; y < source.height(); ++y) std::memcpy(bitmap.ScanLine(y), source.constScanLine(y), bytes);
  return bitmap;
}
