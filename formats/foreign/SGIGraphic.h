#pragma once
// Silicon Graphics pictures (sgi, rgb, rgba, bw): 1, 3 or 4 channels of 8 or
// 16 bits, plain or run-length encoded, stored bottom row first.
#include "formats/foreign/GraphicEx.h"

class TSGIGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TSGIGraphic";

  bool CanLoadStream(TStream& stream) override;
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // One channel gives 8-bit grey (16-bit samples scaled), three 24-bit, four 32-bit.
  void LoadFromStream(TStream& stream) override;
};
