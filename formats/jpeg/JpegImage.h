#pragma once
// The JPEG picture class over libjpeg: a loaded file keeps its coded bytes
// (saved again unchanged) beside the decoded picture; an assigned bitmap is
// coded on save with the quality and options below.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Graphic.h"

QD_EXCEPTION(EJPEG, EInvalidGraphic)

// Decode scale: full, 1/2, 1/4, 1/8.
enum TJPEGScale { jsFullSize = 0, jsHalf = 1, jsQuarter = 2, jsEighth = 3 };

// Largest picture decoded by default (pixels of the scaled output).
constexpr int64_t DefaultJpegMaxPixels = int64_t(1) << 30;

class TJPEGImage : public TGraphic {
 public:
  static constexpr const char* ClassName = "TJPEGImage";

  // Reads every byte from the stream's position and decodes them at Scale.
  // Fatal decoder errors raise EJPEG; a file cut short decodes as far as its
  // data goes, the rest grey, as libjpeg does.
  void LoadFromStream(TStream& stream) override;
  // The coded bytes of a loaded file, or the assigned picture coded anew.
  void SaveToStream(TStream& stream) override;

  int GetWidth() const override { return FBitmap.Width(); }
  int GetHeight() const override { return FBitmap.Height(); }
  // 24-bit pictures, 8-bit with a grey palette for greyscale files.
  void AssignTo(TBitmap& dest) const override { dest.Assign(FBitmap); }
  // The coded bytes stay; the decoded picture goes to Dest.
  void MoveTo(TBitmap& dest) override { dest = std::move(FBitmap); }
  void Assign(const TBitmap& source) override;
  const TBitmap& Bitmap() const { return FBitmap; }

  // Decodes the coded bytes again (after Scale, Grayscale or Smoothing changed).
  void Decode();
  // Codes the picture into JPEG bytes with the current options.
  std::vector<uint8_t> Encode() const;
  const std::vector<uint8_t>& Data() const { return FData; }

  int CompressionQuality = 90;  // 1..100
  bool ProgressiveEncoding = false;
  bool Grayscale = false;       // decode and code as grey
  bool Smoothing = true;        // block smoothing of progressive files while decoding
  TJPEGScale Scale = jsFullSize;
  // Decoding and coding report through FilterProgress.
  bool ReportProgress = false;
  // The last decode met missing or corrupt data (what it could read is kept).
  bool Damaged = false;
  // Larger pictures (pixels of the scaled output) raise instead of decoding.
  int64_t MaxPixels = DefaultJpegMaxPixels;

 protected:
  std::vector<uint8_t> FData;  // the coded file; empty when a bitmap was assigned
  TBitmap FBitmap;
};
