#pragma once
// The run-length bitmap writer: an 8-bit BMP compressed with BI_RLE8.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The BI_RLE8 codes of an 8-bit picture, rows bottom-up, each row ended by
// an end-of-line code and the last by the end-of-bitmap code.
std::vector<uint8_t> EncodeRle8(const TBitmap& picture8);

// Writes the picture as an RLE8 BMP file. The picture is not changed: a
// copy is widened to 8 bits, or reduced to 256 colours (optimised palette,
// Floyd-Steinberg) when it has more than 8 bits. Encoded before the file is
// created; written through a temporary file renamed over the target.
void SaveRleBitmap(const TBitmap& picture, const std::string& fileName);
