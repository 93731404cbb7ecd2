#pragma once
// The camera RAW picture class and the table of RAW extensions. RAW files
// never enter the picture-class registry: the hub sends them here itself.
#include <string>
#include <vector>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/raw/RawInt.h"

// The settings' "RawCameraWB": decode with the camera's white balance.
extern bool RawCameraWB;

class TRawImage : public TBitmapGraphic {
 public:
  static constexpr const char* ClassName = "TRawImage";

  // The processed picture, 24-bit; with PreviewMode the embedded thumbnail,
  // or the processed picture when the thumbnail cannot be had.
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream& stream) override;
  // RAW files are only read.
  void SaveToStream(TStream& stream) override;

  // The size the library reports for the file, whatever was decoded.
  int SourceWidth() const override { return Infos.Width; }
  int SourceHeight() const override { return Infos.Height; }

  TRawInfos Infos;  // filled by each load
};

// One class per camera maker, for the extension table.
#define QD_RAW_CLASS(Name)                                 \
  class Name : public TRawImage {                          \
   public:                                                 \
    static constexpr const char* ClassName = #Name;        \
  };
QD_RAW_CLASS(TRawImageRaw)
QD_RAW_CLASS(TRawImageKodak)
QD_RAW_CLASS(TRawImageCanon)
QD_RAW_CLASS(TRawImageMinolta)
QD_RAW_CLASS(TRawImageNikon)
QD_RAW_CLASS(TRawImageOlympus)
QD_RAW_CLASS(TRawImagePentax)
QD_RAW_CLASS(TRawImageFuji)
QD_RAW_CLASS(TRawImageSony)
QD_RAW_CLASS(TRawImageSigma)
QD_RAW_CLASS(TRawImageCasio)
QD_RAW_CLASS(TRawImageAdobe)
#undef QD_RAW_CLASS

struct TRawFilter {
  std::string Extensions;  // without dots, separated by ";"
  std::string Description;
  TGraphicClass PictureClass;
};
const std::vector<TRawFilter>& RawFilters();

// Every extension of the table, lower case, without the dot.
std::vector<std::string> RawExtensions();
// The format registry's RAW entry claims the name: its extension is one of
// the table's, whatever the case.
bool IsRawFile(const std::string& fileName);
