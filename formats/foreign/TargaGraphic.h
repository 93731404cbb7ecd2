#pragma once
// Truevision Targa pictures: read at 8 (colour-mapped or grey), 15/16, 24 and
// 32 bits per pixel and as grey with alpha, uncompressed or run-length
// encoded; written from 1/4/8-bit (with a 256-entry colour map), 15/16, 24
// and 32-bit bitmaps.
#include "formats/foreign/GraphicEx.h"

class TTargaGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TTargaGraphic";

  bool CanLoadStream(TStream& stream) override;
  // Always true: a header that cannot be read raises EReadError.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // Pixels are kept as stored: 8-bit indices or greys with their palette,
  // 16-bit values in a 15-bit bitmap, the fourth byte of 32-bit pixels. Grey
  // with alpha becomes a 32-bit picture.
  void LoadFromStream(TStream& stream) override;
  // Run-length encoded.
  void SaveToStream(TStream& stream) override;
  // Writes nothing for an empty bitmap.
  void WriteTarga(TStream& stream, bool compressed);
};
