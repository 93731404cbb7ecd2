#pragma once
// The two roads that code a picture into JPEG bytes: libjpeg fed pixel rows,
// and the coefficients computed in bands over the cores with libjpeg coding
// them alone (one coded stream, on the calling thread). Both give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

struct TJpegCoding {
  int Quality = 90;  // clamped to 1..100
  bool Progressive = false;
  bool Grey = false;    // code a colour picture as grey
  bool Report = false;  // through FilterProgress
};

// Empty on success, else libjpeg's message (Out is then empty). Picture is
// 24-bit BGR, 32-bit BGRX or 8-bit grey.
std::string EncodeJpegRows(const TBitmap& Picture, const TJpegCoding& Coding, std::vector<uint8_t>& Out);
std::string EncodeJpegBands(const TBitmap& Picture, const TJpegCoding& Coding, std::vector<uint8_t>& Out);
