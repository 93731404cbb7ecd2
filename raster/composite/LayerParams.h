#pragma once
// The settings blocks a layer carries for the drawing routines: the adjustment
// of an adjustment layer and the drop shadow of a picture or text layer. Both
// are stored byte for byte in the layer record, reserved bytes included.
#include <cstddef>
#include <cstdint>

struct TAdjustParams {
  int16_t Brightness = 0;  // percent, 0 = none
  uint8_t Reserved1[2] = {};
  int16_t Contrast = 0;  // percent
  uint8_t Reserved2[2] = {};
  int16_t Saturation = 0;  // percent
  int16_t Hue = 0;         // degrees
  uint8_t Reserved3[4] = {};
  double Gamma = 1.0;  // 1.0 = none
  friend bool operator==(const TAdjustParams&, const TAdjustParams&) = default;
};
static_assert(sizeof(TAdjustParams) == 24 && offsetof(TAdjustParams, Hue) == 10 && offsetof(TAdjustParams, Gamma) == 16);

struct TShadowParams {
  uint8_t Enabled = 0;
  uint8_t Reserved1[3] = {};
  int32_t Color = 0;  // 0x00BBGGRR
  int32_t DX = 7;
  int32_t DY = 7;
  int32_t Opacity = 80;  // percent; its low byte is used
  int32_t Blur = 6;      // radius in pixels
  uint8_t Noise = 0;     // grain on the blurred shadow
  uint8_t Reserved2[7] = {};
  friend bool operator==(const TShadowParams&, const TShadowParams&) = default;
};
static_assert(sizeof(TShadowParams) == 32 && offsetof(TShadowParams, Blur) == 20 && offsetof(TShadowParams, Noise) == 24);
