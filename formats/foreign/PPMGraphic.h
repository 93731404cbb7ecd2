#pragma once
// Portable bitmaps, greymaps and pixmaps (pbm, pgm, ppm): P1 to P6, samples
// scaled from the header's maximum value (two-byte samples above 255).
#include "formats/foreign/GraphicEx.h"

class TPPMGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TPPMGraphic";

  bool CanLoadStream(TStream& stream) override;
  // False when the file does not start with "P"; reads the header's numbers.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // Bitmaps give 1-bit pictures (1 black), greymaps 8-bit grey, pixmaps
  // 24-bit. A type digit other than 1 to 6 leaves the picture empty.
  void LoadFromStream(TStream& stream) override;
};
