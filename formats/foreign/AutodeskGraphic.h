#pragma once
// Autodesk Animator cels and pictures (cel, pic): 8-bit indices with a
// 256-colour palette of 6-bit components, stored plain, top row first.
#include "formats/foreign/GraphicEx.h"

class TAutodeskGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TAutodeskGraphic";

  bool CanLoadStream(TStream& stream) override;
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  void LoadFromStream(TStream& stream) override;
};
