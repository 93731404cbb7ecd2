#include "formats/hub/FormatRegistrations.h"

#include <map>
#include <memory>

#include "document/LayeredFile.h"
#include "formats/bmp/BitmapGraphic.h"
#include "formats/foreign/AutodeskGraphic.h"
#include "formats/foreign/CUTGraphic.h"
#include "formats/foreign/PCDGraphic.h"
#include "formats/foreign/PCXGraphic.h"
#include "formats/foreign/PPMGraphic.h"
#include "formats/foreign/PSDGraphic.h"
#include "formats/foreign/PSPGraphic.h"
#include "formats/foreign/RLAGraphic.h"
#include "formats/foreign/SGIGraphic.h"
#include "formats/foreign/TargaGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/GraphicStrings.h"
#include "formats/hub/MetafileGraphic.h"
#include "formats/hub/QdsImage.h"
#include "formats/hub/QdvImage.h"
#include "formats/icons/IconGraphic.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/raw/RawImage.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Exceptions.h"

namespace {

class TPendingGraphic : public TGraphic {
 public:
  explicit TPendingGraphic(const std::string& className) : FClassName(className) {}
  void LoadFromStream(TStream&) override { throw EInvalidGraphic("No reader for " + FClassName + " yet"); }
  void SaveToStream(TStream&) override { throw EInvalidGraphicOperation("No writer for " + FClassName + " yet"); }
  void Assign(const TBitmap&) override { throw EInvalidGraphicOperation("No writer for " + FClassName + " yet"); }
  int GetWidth() const override { return 0; }
  int GetHeight() const override { return 0; }
  void AssignTo(TBitmap&) const override { throw EInvalidGraphicOperation("No picture in " + FClassName); }

 private:
  std::string FClassName;
};

}  // namespace

TGraphicClass PendingGraphicClass(const std::string& className) {
  static std::map<std::string, std::unique_ptr<TGraphicClassInfo>> classes;
  auto it = classes.find(className);
  if (it == classes.end()) {
    auto info = std::make_unique<TGraphicClassInfo>();
    info->ClassName = className;
    info->Creator = [](const TGraphicClassInfo& self) -> std::unique_ptr<TGraphic> {
      return std::make_unique<TPendingGraphic>(self.ClassName);
    };
    it = classes.emplace(className, std::move(info)).first;
  }
  return it->second.get();
}

TGraphicClass HubClass(THubClass which) {
  switch (which) {
    case hcPng: return GraphicClassOf<TPngImage>();
    case hcGif: return GraphicClassOf<TGIFImage>();
    case hcJpeg: return GraphicClassOf<TJpegImage2>();
    case hcQdi: return GraphicClassOf<TMyImageLayeredReg>();
    case hcQds: return GraphicClassOf<TQdsImage>();
    case hcQdv: return GraphicClassOf<TQdvImage>();
    case hcRaw: return GraphicClassOf<TRawImage>();
    case hcTiff: return GraphicClassOf<TTiffImage>();
    case hcTarga: return GraphicClassOf<TTargaGraphic>();
    case hcIcon: return GraphicClassOf<TIconGraphic>();
    case hcMetafile: return GraphicClassOf<TMetafileGraphic>();
  }
  return nullptr;
}

void RegisterForeignFormats(TFileFormatList& list) {
  const TGraphicClass bitmap = GraphicClassOf<TBitmapGraphic>();
  const TGraphicClass jpeg = GraphicClassOf<TJPEGImage>();
  const TGraphicClass targa = HubClass(hcTarga);
  const TGraphicClass pcx = GraphicClassOf<TPCXGraphic>();
  const TGraphicClass rla = GraphicClassOf<TRLAGraphic>();
  const TGraphicClass sgi = GraphicClassOf<TSGIGraphic>();
  const TGraphicClass psd = GraphicClassOf<TPSDGraphic>();
  const TGraphicClass ppm = GraphicClassOf<TPPMGraphic>();
  const TGraphicClass autodesk = GraphicClassOf<TAutodeskGraphic>();
  const TGraphicClass pcd = GraphicClassOf<TPCDGraphic>();
  const TGraphicClass cut = GraphicClassOf<TCUTGraphic>();
  const TGraphicClass psp = GraphicClassOf<TPSPGraphic>();
  struct TRow {
    const char* Extension;
    const std::string* Common;
    const std::string* Own;
    TFormatTypes Kinds;
    TGraphicClass Class;
  };
  const TRow rows[] = {
      {"bmp", &gsBitmap, nullptr, 8, bitmap},
      {"ico", &gsIcon, nullptr, 8, HubClass(hcIcon)},
      {"wmf", &gsMetafile, nullptr, 16, HubClass(hcMetafile)},
      {"emf", &gsMetafile, &gsEnhancedMetafile, 16, HubClass(hcMetafile)},
      {"jfif", &gsJpegCommon, &gsJpeg, 8, jpeg},
      {"jpg", nullptr, &gsJpg, 8, jpeg},
      {"jpe", nullptr, &gsJpe, 8, jpeg},
      {"jpeg", nullptr, &gsJpeg, 8, jpeg},
      {"rle", &gsBitmap, &gsRunLengthBitmap, 8, bitmap},
      {"dib", nullptr, &gsDeviceIndependentBitmap, 8, bitmap},
      {"win", &gsTarga, nullptr, 8, targa},
      {"vst", nullptr, nullptr, 8, targa},
      {"vda", nullptr, nullptr, 8, targa},
      {"tga", nullptr, nullptr, 8, targa},
      {"icb", nullptr, nullptr, 8, targa},
      {"pcx", &gsPcxCommon, nullptr, 8, pcx},
      {"pcc", nullptr, nullptr, 8, pcx},
      {"scr", nullptr, &gsPcxScr, 8, pcx},
      {"rpf", &gsRla, nullptr, 8, rla},
      {"rla", nullptr, nullptr, 8, rla},
      {"sgi", &gsSgiCommon, &gsSgi, 8, sgi},
      {"rgba", nullptr, &gsSgiRgba, 8, sgi},
      {"rgb", nullptr, &gsSgiRgb, 8, sgi},
      {"bw", nullptr, &gsSgiBw, 8, sgi},
      {"psd", &gsPhotoshop, nullptr, 10, psd},
      {"pdd", nullptr, nullptr, 10, psd},
      {"ppm", &gsPortableMapCommon, &gsPortableMap, 8, ppm},
      {"pgm", nullptr, &gsPortableGreymap, 8, ppm},
      {"pbm", nullptr, &gsPortableBitmap, 8, ppm},
      {"cel", &gsAutodesk, nullptr, 8, autodesk},
      {"pic", &gsAutodesk, nullptr, 8, autodesk},
      {"pcd", &gsPhotoCd, nullptr, 8, pcd},
      {"cut", &gsDrHalo, nullptr, 8, cut},
      {"psp", &gsPaintshopPro, nullptr, 24, psp},
      {"tub", &gsPaintshopPro, nullptr, 24, psp},
  };
  for (const TRow& r : rows)
    list.RegisterExtension(r.Extension, r.Common ? *r.Common : "", r.Own ? *r.Own : "", r.Kinds, false, r.Class);
}

void RegisterHubFormats(TFileFormatList& list) {
  const TGraphicClass tiff = HubClass(hcTiff);
  list.RegisterExtension("qdi", FileKindImage, "", 10, false, HubClass(hcQdi));
  list.RegisterExtension("qds", FileKindSelection, "", 8, false, HubClass(hcQds));
  list.RegisterExtension("qdv", FileKindPath, "", 8, false, HubClass(hcQdv));
  list.RegisterExtension("tiff", gsTiff, "", 12, false, tiff);
  list.RegisterExtension("tif", "", "", 12, false, tiff);
  list.RegisterExtension("fax", "", "", 12, false, tiff);
  list.RegisterExtension("tf8", "", "", 12, false, tiff);
  list.RegisterExtension("btf", "", "", 12, false, tiff);
  list.RegisterExtension("gif", gsGif, "", 13, false, HubClass(hcGif));
  list.RegisterExtension("png", gsPng, "", 8, false, HubClass(hcPng));
}

void UnregisterHubFormats(TFileFormatList& list) {
  for (THubClass c : {hcQdi, hcQds, hcQdv, hcTiff, hcGif, hcPng}) list.UnregisterExtension("", HubClass(c));
}
