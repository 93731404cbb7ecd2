#pragma once
// Kodak Photo-CD image packs (pcd): the base image of 768 x 512 pixels, turned
// upright for the portrait orientation codes. Overview files and the higher
// resolutions are not read.
#include "formats/foreign/GraphicEx.h"

class TPCDGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TPCDGraphic";

  bool CanLoadStream(TStream& stream) override;
  // imageIndex is the resolution, 0 (192 x 128) to 5; an overview file has only 0.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // A header that is not accepted leaves the picture empty.
  void LoadFromStream(TStream& stream) override;
};

// Doubles a width x height plane stored with the given row stride (at least
// 2 x width) to 2 x width by 2 x height in the same memory.
void UpsamplePlane(int width, int height, int stride, uint8_t* plane);
