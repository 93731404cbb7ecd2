#pragma once
// Wavefront/Alias RLA pictures (rla, rpf): three colour channels of 8 bits,
// with one matte channel as alpha, run-length encoded per channel and row.
#include "formats/foreign/GraphicEx.h"

class TRLAGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TRLAGraphic";

  bool CanLoadStream(TStream& stream) override;
  // False for the "xyz" channel type; the gamma text is read in the C locale.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // A header that is not accepted leaves the picture empty.
  void LoadFromStream(TStream& stream) override;
};
