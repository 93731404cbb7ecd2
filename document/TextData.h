#pragma once
// The text and settings of a text layer; the layer's picture and mask are only
// a rendering of it.
#include <cstdint>
#include <string>
#include <vector>

#include "document/LayerList.h"

class TTextData : public TLayerData {
 public:
  void Assign(const TLayerData* Source) override;  // only from a TTextData
  void SaveToStream(TStream& Stream) const override;
  // Numbers are kept as stored, in or out of their ranges below: whoever
  // renders or edits them applies the ranges. A bad length raises EReadError.
  void LoadFromStream(TStream& Stream) override;
  // Rebuilds the item's picture and mask when its picture is empty.
  void Render(TLayerItem& Item) override;

  uint8_t Reserved1 = 0;
  std::string FontName;
  int16_t FontSize = 0;   // points, 6..999
  int16_t FontType = 0;   // 4: TrueType
  int32_t TextColor = 0;  // 0x00BBGGRR
  int16_t Alignment = 0;  // 0 left, 1 centre, 2 right
  int16_t SpacingX = 0;   // -50..50
  uint8_t FontStyle = 0;  // bits: 0 bold, 1 italic, 2 underline, 3 strike-out
  int16_t Angle = 0;      // degrees, -180..180
  int16_t SpacingY = 0;   // -50..50
  uint8_t Smooth = 0;
  uint8_t Outline = 0;
  int32_t Opacity = 0;  // 0..100
  uint8_t Shadow = 0;
  int32_t ShadowColor = 0;
  int32_t ShadowDX = 0;             // -50..50
  int32_t ShadowDY = 0;             // -50..50
  int32_t ShadowOpacity = 0;        // 10..100
  int32_t ShadowBlur = 0;           // 0 flat, 6 smooth, 4 diffuse
  uint8_t ShadowDiffusion = 0;      // 1 for the diffuse style
  int32_t OutlineColor = 0;
  int32_t Blur = 0;  // 0 none, 1 light, 2 strong
  uint8_t Negative = 0;
  uint8_t Bevel = 0;
  uint8_t UsePattern = 0;
  std::string PatternFile;  // the program folder written as "%qdsdir%"
  std::vector<std::string> Lines;
  int32_t Reserved2 = 0;
  int32_t Reserved3 = 0;
};

// The layer helpers' rebuild of a text layer's picture and mask from its text
// data; installed by them, nothing is drawn until then.
class TTextLayerUpdater {
 public:
  virtual ~TTextLayerUpdater() = default;
  virtual void UpdateTextLayer(TLayerItem& Layer) = 0;
};
void InstallTextLayerUpdater(TTextLayerUpdater* Updater);
TTextLayerUpdater* CurrentTextLayerUpdater();
using TScopedTextLayerUpdater = TScopedInstall<TTextLayerUpdater, InstallTextLayerUpdater, CurrentTextLayerUpdater>;
