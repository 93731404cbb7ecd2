#pragma once
// Paintshop Pro pictures (psp, tub, from major version 3 on): the first raster
// layer in file order, placed at its rectangle, at 1, 4, 8 or 24 bits per
// pixel; its channels stored plain, run-length encoded or deflated.
#include "formats/foreign/GraphicEx.h"

class TPSPGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TPSPGraphic";

  bool CanLoadStream(TStream& stream) override;
  // False for another signature or a major version below 3; reads the general
  // image attributes (size, resolution in dots per inch, depth, compression).
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  void LoadFromStream(TStream& stream) override;
};
