#pragma once
// The shared 6000 x 4000 photograph, decoded once per process.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// A 24-bit copy of the photograph (the shared decode stays untouched).
const TBitmap& BenchPhoto();
// A grey 24-bit mask of the photograph's size (its green channel in all three bytes).
const TBitmap& BenchMask();
// libjpeg alone: JPEG bytes decoded at 1/scaleDenom into BGR rows (reused
// between calls), the floor the program's decoders are compared with.
void DecodeJpegWithLibjpeg(const std::vector<uint8_t>& bytes, unsigned scaleDenom, std::vector<uint8_t>& rows);
