#pragma once
// Dr. Halo pictures (cut): 8-bit indices, run-length encoded rows, the
// palette in a separate ".pal" file beside the picture.
#include <string>

#include "formats/foreign/GraphicEx.h"

class TCUTGraphic : public TGraphicExGraphic {
 public:
  static constexpr const char* ClassName = "TCUTGraphic";

  // Always false: the format has no signature.
  bool CanLoadStream(TStream& stream) override;
  // Always true; a header that cannot be read raises EReadError.
  bool ReadImageProperties(TStream& stream, uint32_t imageIndex) override;
  // Notes the palette file (the name with ".pal"), then loads.
  void LoadFromFile(const std::string& fileName) override;
  // Grey when there is no palette file. Rows that end early raise EReadError.
  void LoadFromStream(TStream& stream) override;

  // The palette file of the next load from a stream; kept from the last file load.
  std::string PaletteFile;
};
