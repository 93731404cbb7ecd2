#pragma once
// The questions the program asks about a picture file's metadata (presence,
// comment, camera summary, orientation) and the JPEG writers that keep a
// source file's metadata or carry a small EXIF block of their own.
#include <cstdint>
#include <string>

class TimgData;
class TJPEGImage;

// Sees the parsed metadata of each file examined by GetMetadataPresence.
class TMetadataHook {
 public:
  virtual ~TMetadataHook() = default;
  virtual void MetadataRead(const std::string& fileName, TimgData& data, bool hasComment, bool hasIptc,
                            bool hasExif) = 0;
};
// Not owned; nullptr removes it.
void InstallMetadataHook(TMetadataHook* hook);
TMetadataHook* CurrentMetadataHook();

class TScopedMetadataHook {
 public:
  explicit TScopedMetadataHook(TMetadataHook* hook) : FPrevious(CurrentMetadataHook()) { InstallMetadataHook(hook); }
  ~TScopedMetadataHook() { InstallMetadataHook(FPrevious); }
  TScopedMetadataHook(const TScopedMetadataHook&) = delete;
  TScopedMetadataHook& operator=(const TScopedMetadataHook&) = delete;

 private:
  TMetadataHook* FPrevious;
};

// strftime pattern of displayed EXIF dates: the locale's date, then hours and minutes.
extern std::string ExifDateFormat;
// Software tag of new EXIF blocks (the program's title).
extern std::string ExifSoftwareText;
// Dots per inch written and patched into EXIF blocks; 0 or less leaves them as they are.
extern double ExifResolution;
// DateTime of new EXIF blocks, seconds since the epoch; -1 stamps the current time.
extern int64_t ExifDateStamp;

bool SupportsMetadata(const std::string& fileName);
// Never raises; false with everything empty when the file cannot be read.
bool GetMetadataPresence(const std::string& fileName, bool& hasExif, bool& hasIptc, std::string& comment);
bool HasExifOrIptc(const std::string& fileName);
bool ReadMetadataComment(const std::string& fileName, std::string& comment);
std::string SplitCamelCaseName(const std::string& name);
// "yyyy:mm:dd hh:nn:ss" in ExifDateFormat; empty for an empty text, the text
// itself when it is no date.
std::string FormatExifDate(const std::string& dateText);
// Make and model (or software) and date, one per line, joined by "\r".
std::string GetExifSummary(const std::string& fileName);
// The Orientation code, 0 without one.
int GetExifOrientation(const std::string& fileName);

void SaveJpegWithComment(TJPEGImage& jpeg, const std::string& fileName, const std::string& comment);
void SaveJpegKeepingMetadata(TJPEGImage& jpeg, const std::string& fileName, const std::string& sourceFile,
                             const std::string& comment);
void SaveJpegWithNewExif(TJPEGImage& jpeg, const std::string& fileName, const std::string& comment);

// The block of a fresh EXIF section (its 2 length bytes first), little-endian.
std::string MinimalExifBlock(int width, int height);
void BuildMinimalExif(TimgData& data, const TJPEGImage& jpeg);
// Writes dpi into the XResolution and YResolution of data's EXIF block; true
// when both were written.
bool PatchExifResolution(TimgData& data, double dpi);
