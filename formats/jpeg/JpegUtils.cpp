/*
 * Loads JPEGs at a reduced scale for previews, and reads or patches size and resolution straight
 * from the header bytes. In a preview load the frame header gives the true size, the size picks
 * the scale, and only then does the base class decode. Saving chooses one of three metadata
 * writers and patches the finished file's header last. The resolution readers answer 0 on a read
 * error instead of raising.
 */
#include "formats/jpeg/JpegUtils.h"

#include <cstring>

#include "formats/hub/FileFormatList.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"

void TJpegImage2::LoadFromFile(const std::string& fileName) {
  if (!PreviewMode) {
    Scale = jsFullSize;
    TJPEGImage::LoadFromFile(fileName);
    FullWidth = GetWidth();
    FullHeight = GetHeight();
    return;
  }
  ReadJpegSize(fileName, FullWidth, FullHeight);
  // Scale has to be set before the load below, because loading decodes at it. A size of 0 x 0, as
  // for a progressive file whose frame marker is not C0, gives scale 0 and so a full decode; the
  // decoded picture then supplies the full size.
  Scale = TJPEGScale(ChooseJpegScale(FullWidth, FullHeight, JpegPreviewSize));
  TJPEGImage::LoadFromFile(fileName);
  if (FullWidth == 0 || FullHeight == 0) {
    FullWidth = GetWidth();
    FullHeight = GetHeight();
  }
}

void TJpegImage2::SaveWithMetadata(const std::string& fileName) {
  // The EXIF writers take the resolution from this global, so it is set before either runs. A
  // foreign source without BuildExifForForeign goes to SaveJpegKeepingMetadata, which then falls
  // back to writing the comment alone.
  ExifResolution = Resolution;
  if (!KeepMetadata)
    SaveJpegWithComment(*this, fileName, Comment);
  else if (!IsJpegFile(SourceFileName) && BuildExifForForeign)
    SaveJpegWithNewExif(*this, fileName, Comment);
  else
    SaveJpegKeepingMetadata(*this, fileName, SourceFileName, Comment);
  // Comes last because it patches the header of the file just written.
  if (Resolution > 0) SetJpegResolution(fileName, Resolution);
}

void ReadJpegSize(const std::string& fileName, int& width, int& height) {
  width = height = 0;
  if (!FileExists(fileName)) return;
  try {
    TFileStream f(fileName, fmOpenRead);
    uint8_t b[4];
    if (f.Read(b, 2) != 2 || b[0] != 0xFF || b[1] != 0xD8) return;
    for (;;) {
      if (f.Read(b, 2) != 2) return;
      if (b[0] == 0xFF && b[1] == 0xC0) break;
      if (f.Read(b + 2, 2) != 2) return;
      // A length below 2 would step back onto the same bytes for ever.
      const int length = GetU16BE(b + 2);
      if (length < 2) return;
      // A segment's length counts its own two bytes: a length of 16 skips 14 more.
      f.Seek(length - 2, soCurrent);
    }
    // Behind the frame marker stand two length bytes and the sample precision, then the height
    // before the width.
    uint8_t h[7];
    if (f.Read(h, 3) != 3) return;
    if (f.Read(h + 3, 2) != 2) return;
    height = GetU16BE(h + 3);
    if (f.Read(h + 5, 2) != 2) return;
    width = GetU16BE(h + 5);
  } catch (const Exception&) {
  }
}

int ChooseJpegScale(int width, int height, int target) {
  if (width <= 0 || height <= 0 || target <= 0) return 0;
  // Whole division of the longer edge: 1000 x 700 for 150 gives q = 6, so scale 2 and a 250 pixel
  // edge. An eighth would give 125, below the target.
  const int q = (width > height ? width : height) / target;
  if (q < 2) return 0;
  if (q < 4) return 1;
  if (q < 8) return 2;
  return 3;
}

bool IsJpegFile(const std::string& fileName) { return FileFormatList().FormatClaims("jpeg", fileName); }

double GetJpegResolution(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  try {
    TFileStream f(fileName, fmOpenRead);
    return GetJpegResolution(f, fileName);
  } catch (const Exception&) {
    return 0;
  }
}

double GetJpegResolution(TStream& f, const std::string& fileName) {
  bool exifFirst = false;
  try {
    f.SetPosition(0);
    uint8_t b[16];
    if (f.Read(b, 4) != 4 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return 0;
    if (b[3] == 0xE0) {
      // Four bytes are read, so nine more lead to offset 13, the JFIF unit byte, with the
      // horizontal density behind it. Unit 2 is dots per centimetre: 118 becomes 299.72. With unit
      // 0 the densities are only an aspect ratio, hence 0.
      f.Seek(9, soCurrent);
      if (f.Read(b, 3) != 3) return 0;
      const double density = GetU16BE(b + 1);
      if (b[0] == 1) return density;
      if (b[0] == 2) return density * 2.54;
      return 0;
    }
    exifFirst = b[3] == 0xE1;
  } catch (const Exception&) {
    return 0;
  }
  return exifFirst ? GetExifResolution(f, fileName) : 0;
}

double GetExifResolution(const std::string& fileName) {
  try {
    TFileStream f(fileName, fmOpenRead);
    return GetExifResolution(f, fileName);
  } catch (...) {
    return 0;
  }
}

double GetExifResolution(TStream& f, const std::string& fileName) {
  try {
    TimgData data(255);
    f.SetPosition(0);
    data.ReadImageMetadata(f, fileName);
    if (!data.HasExif() || !data.ExifInfo || data.ExifInfo->LookupTagByName("XResolution") < 0) return 0;
    double dpi = data.ExifInfo->GetNumericTagValue("XResolution");
    // Unit 3 counts per centimetre.
    if (data.ExifInfo->GetIntegerTagValue("ResolutionUnit") == 3) dpi *= 2.54;
    return dpi;
  } catch (...) {
    return 0;
  }
}

bool SetJpegResolution(const std::string& fileName, double dpi) {
  if (!FileExists(fileName)) return false;
  try {
    TFileStream f(fileName, fmOpenReadWrite);
    uint8_t b[11];
    if (f.Read(b, 11) != 11) return false;
    // Only a real JFIF header long enough to hold the densities is patched.
    if (b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF || b[3] != 0xE0 || GetU16BE(b + 4) < 16 ||
        std::memcmp(b + 6, "JFIF\0", 5) != 0)
      return false;
    // Five bytes are overwritten in place, so nothing else in the file moves: unit 1 (inch), then
    // the same density for both directions, held to 16 bits. 300 dpi writes 01 01 2C 01 2C.
    f.Seek(13, soBeginning);
    const int64_t rounded = Round(dpi);
    const uint16_t v = uint16_t(rounded < 0 ? 0 : (rounded > 65535 ? 65535 : rounded));
    uint8_t patch[5] = {1};
    PutU16BE(patch + 1, v);
    PutU16BE(patch + 3, v);
    f.WriteBuffer(patch, 5);
    f.Flush();
    return true;
  } catch (const Exception&) {
    return false;
  }
}
