/*
 * Supplies the steps that foreign-format readers share: emptying the picture, setting its pixel
 * format, sizing it under a pixel limit and raising errors in one wording. BeginLoad has to run
 * before the header is read, because it takes BasePosition from the stream's current position.
 */
#include "formats/foreign/GraphicEx.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

void TGraphicExGraphic::Assign(const TGraphicExGraphic& source) {
  if (&source == this) return;
  // The color manager, BasePosition and Stream are not copied.
  FImageProperties = source.FImageProperties;
  Bitmap().Assign(source.Bitmap());
}

bool TGraphicExGraphic::CanLoadFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  return CanLoadStream(stream);
}

bool TGraphicExGraphic::CanLoadStream(TStream&) { return false; }

bool TGraphicExGraphic::ReadImageProperties(TStream&, uint32_t) {
  FImageProperties = TImageProperties{};
  return false;
}

void TGraphicExGraphic::BeginLoad(TStream& stream) {
  Bitmap().Clear();
  BasePosition = stream.Position();
}

void TGraphicExGraphic::SetBitmapFormat(TPixelFormat format) {
  if (format == pfCustom) throw EInvalidGraphic("Format de pixel incorrect");
  Bitmap().SetPixelFormat(format);
}

void TGraphicExGraphic::SizeBitmap(int64_t width, int64_t height) {
  CheckPictureSize(width, height);
  // The check has capped both sides at 2^28, so the casts to int lose nothing.
  Bitmap().SetSizeZeroed(int(width), int(height));
}

// 16384 x 16384 is exactly 2^28 and passes, while 16385 x 16384 throws. A side of 0 passes here;
// CheckNotEmpty refuses it.
void TGraphicExGraphic::CheckPictureSize(int64_t width, int64_t height) {
  // Each side first, so the product cannot overflow.
  if (width < 0 || height < 0 || width > MaxForeignPixels || height > MaxForeignPixels ||
      width * height > MaxForeignPixels)
    throw EOutOfResources("Out of system resources");
}

void TGraphicExGraphic::CheckNotEmpty(int64_t width, int64_t height, const std::string& formatName) {
  if (width <= 0 || height <= 0) RaiseFormatError(formatName);
}

bool TGraphicExGraphic::HasMoreThan(TStream& stream, int64_t count) { return stream.Remaining() > count; }

void TGraphicExGraphic::RaiseFormatError(const std::string& formatName) {
  throw EInvalidGraphic("Cannot load image. Invalid or unexpected " + formatName + " image format.");
}

void TGraphicExGraphic::RaiseColorFormatError(const std::string& formatName) {
  throw EInvalidGraphic("Invalid color format in " + formatName + " file.");
}

void TGraphicExGraphic::RaiseReadError(const std::string& formatName) {
  throw EInvalidGraphic("Stream read error in " + formatName + " file.");
}
