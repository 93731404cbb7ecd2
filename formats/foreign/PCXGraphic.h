#pragma once
// ZSoft Paintbrush pictures (pcx, pcc, scr): one plane of 1, 2, 4 or 8 bits,
// four planes of 1 bit or three planes of 8 bits, plain or run-length encoded.
#include "formats/foreign/GraphicEx.h"

class TPCXGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TPCXGraphic";

  bool CanLoadStream(TStream& stream) override;
  // False unless the manufacturer byte is 10 or 205; gives the header's resolution.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // A header that is not accepted leaves the picture empty. Data that ends
  // early leaves the rest of the picture at index or colour 0.
  void LoadFromStream(TStream& stream) override;
};
