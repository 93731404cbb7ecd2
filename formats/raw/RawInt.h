#pragma once
// Camera RAW files through LibRaw's C interface. The library is loaded at run
// time for each decode and let go afterwards; pictures and thumbnails come
// back in memory. Failures raise EInvalidGraphic: "DLL not loaded" when the
// library cannot be had, else "Error in decoding RAW image. Error code = N"
// with LibRaw's code (-1 when it gives no handle, -6 for a thumbnail of no
// known format).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

// The facts of one RAW file, as the library reports them after opening it.
struct TRawInfos {
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Make;
  std::string Model;
  std::string DateText;  // the shot time in the system's date and time format
  int32_t IsoSpeed = 0;
  float Shutter = 0;
  float Aperture = 0;
  float FocalLength = 0;
};

// Decode flags of DecodeRawFile.
constexpr int RawCameraWhiteBalance = 1;  // else the library's automatic white balance
constexpr int RawEightBits = 2;           // 8 bits per sample from the library; callers always set it

// The library file: a bare name is looked up in the system's library folders,
// a name with a folder is loaded from there. The distribution's thread-safe
// LibRaw of the version this program was built against by default.
extern std::string RawLibraryName;

// True when the library loaded with every entry point and the data layout
// this program was built for; binds the entry points.
bool LoadRawLibrary();
void UnloadRawLibrary();

void DecodeRawFile(const std::string& fileName, TBitmap& target, int flags, TRawInfos& infos);
void DecodeRawThumbnail(const std::string& fileName, TBitmap& target, TRawInfos& infos);
// The same for a file's bytes already in memory.
void DecodeRawBuffer(const std::vector<uint8_t>& bytes, TBitmap& target, int flags, TRawInfos& infos);
void DecodeRawThumbnailBuffer(const std::vector<uint8_t>& bytes, TBitmap& target, TRawInfos& infos);
void ReadRawInfos(const std::string& fileName, TRawInfos& infos);
// Maker, model and date, each unquoted, without control characters and
// trimmed, the non-empty ones as lines separated by "\r".
void GetRawInfoText(const std::string& fileName, std::string& text);
