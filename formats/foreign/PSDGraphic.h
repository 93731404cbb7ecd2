#pragma once
// Photoshop pictures (psd, pdd): the merged image stored after the layers, in
// bitmap, grey, duotone, indexed, RGB, multichannel, CMYK and Lab modes of 1,
// 8 or 16 bits per channel; the layers themselves are not read.
#include "formats/foreign/GraphicEx.h"

class TPSDGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TPSDGraphic";

  bool CanLoadStream(TStream& stream) override;
  // False only for another signature; reads on to the compression code.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  void LoadFromStream(TStream& stream) override;
};
