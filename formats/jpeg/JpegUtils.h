#pragma once
// What the program adds to the JPEG picture class: reduced previews with the
// file's full size, saving with kept or fresh metadata, and the resolution
// read from and written into the file header.
#include <string>

#include "formats/jpeg/JpegImage.h"

// The edge length a preview aims at.
constexpr int JpegPreviewSize = 150;

class TJpegImage2 : public TJPEGImage {
 public:
  static constexpr const char* ClassName = "TJpegImage2";

  // With PreviewMode set, decodes at the largest reduction that keeps the
  // preview edge; FullWidth and FullHeight take the file's size.
  void LoadFromFile(const std::string& fileName) override;
  int SourceWidth() const override { return FullWidth; }
  int SourceHeight() const override { return FullHeight; }
  // Writes the picture with the metadata the fields ask for, then its resolution.
  void SaveWithMetadata(const std::string& fileName);

  int FullWidth = 0;
  int FullHeight = 0;
  bool KeepMetadata = false;
  bool BuildExifForForeign = false;
  std::string SourceFileName;
  std::string Comment;
  double Resolution = 0;  // dots per inch; 0 or less writes none
};

// Size from the first baseline frame header; 0 x 0 when none is found.
void ReadJpegSize(const std::string& fileName, int& width, int& height);
// Decode scale code for a preview of the target edge: 0 full ... 3 eighth.
int ChooseJpegScale(int width, int height, int target);
bool IsJpegFile(const std::string& fileName);
// Dots per inch from the JFIF header or the EXIF block; 0 when none.
double GetJpegResolution(const std::string& fileName);
double GetExifResolution(const std::string& fileName);
// The same from the bytes of a file already read, from their start.
double GetJpegResolution(TStream& stream, const std::string& fileName);
double GetExifResolution(TStream& stream, const std::string& fileName);
// Writes dpi into a JFIF header directly after the start marker; true when written.
bool SetJpegResolution(const std::string& fileName, double dpi);
