/*
 * Fills the registry with the picture classes by extension and with one entry for each format the
 * hub treats in its own way. An entry is mostly function pointers: Prepare sets flags on the
 * reader before the load, Finish takes out the picture and facts after it, Resolution and Comment
 * go back to the bytes, and ApplyChoices puts the dialog answers where the writer finds them. The
 * Write functions share two roads, each raising an event before and after the save and turning an
 * exception into -1. An extension must be registered only once, or RegisterExtension raises.
 */
#include "formats/hub/FormatRegistrations.h"

#include <map>
#include <memory>

#include "document/LayeredFile.h"
#include "formats/bmp/Rle.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/hub/PictureFacts.h"
#include "formats/icons/IconUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/LayerRecords.h"
#include "platform/Streams.h"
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
#include "platform/Files.h"

namespace {

// Can be created and asked its size, 0 by 0, but loading raises EInvalidGraphic and saving or
// copying raises EInvalidGraphicOperation, each with the class name in the text.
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

// One info for each name, owned by the map for the rest of the program: classes are compared by
// pointer, so asking twice must give the same one.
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
  // Extensions of JPEG files are registered with this class, while the hub's own jpeg entry reads
  // with TJpegImage2, so ClassOfExtension("jpg") and FindFormat("a.jpg") lead to different
  // classes.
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
  // A null Common leaves the class description as an earlier row set it, so the first row of a
  // class has to carry it. Kinds are the TFormatType bits: 10 is layered and raster, 24 is raster
  // and vector.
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

// Raises if one of these is still registered, so UnregisterHubFormats must come before a second
// call, as when the words have changed. Kind 12 is multi-image and raster, 13 adds animation.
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

namespace {

constexpr int TrueColorCount = 16777216;

// The cast is unchecked: an object of another class would be undefined behaviour, so change an
// entry's class and its functions together.
template <class T>
T& As(TPersistent& object) {
  // The entry names the reader's or writer's class: the object is of it.
  return static_cast<T&>(object);
}

// ---- Readers

void PrepareNative(TGraphic& reader, const TReadRequest& request) {
  auto& native = As<TMyImageLayeredReg>(reader);
  // A preview wins over a request for the whole document: with both set, WholeDocument becomes
  // false and ThumbnailOnly true.
  native.ThumbnailOnly = reader.PreviewMode;
  native.LoadPreview = request.LoadFirstLayer;
  native.WholeDocument = request.WholeDocument && !reader.PreviewMode;
}

bool FinishNative(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  auto& native = As<TMyImageLayeredReg>(reader);
  native.AssignTo(target);
  // The whole document was read: it goes to the caller in facts, and false says that the picture
  // itself is not the result. The document is moved last because the lines before still read it.
  if (native.Document) {
    facts.DocumentComplete = native.DocumentComplete;
    facts.ColorCount = native.Document->ColorCount > 0 ? native.Document->ColorCount : TrueColorCount;
    facts.Comment = native.Document->Comment;
    facts.Resolution = native.Document->ResolutionX;
    facts.Document = std::move(native.Document);
    return false;
  }
  facts.Comment = native.Comment;
  facts.Resolution = RoundImageResolution(native.Resolution);
  facts.ColorCount = native.ColorCount > 0 ? native.ColorCount : TrueColorCount;
  // Read for its header alone, it gives no picture.
  return native.ThumbnailOnly || native.LoadPreview;
}

void PrepareSelection(TGraphic& reader, const TReadRequest&) { As<TQdsImage>(reader).ThumbnailMode = reader.PreviewMode; }
void PreparePath(TGraphic& reader, const TReadRequest&) { As<TQdvImage>(reader).ThumbnailMode = reader.PreviewMode; }
// Only the first frame is shown: the others are counted, not decoded.
void PrepareGif(TGraphic& reader, const TReadRequest&) { As<TGIFImage>(reader).FirstFrameOnly = true; }

bool FinishGif(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  auto& gif = As<TGIFImage>(reader);
  facts.GifAnimated = gif.ImageCount() > 1;
  // Without a global colour table the count is taken as 256, the largest table a GIF can have.
  const int n = gif.GlobalColorMap().Count();
  facts.ColorCount = n == 0 ? 256 : n;
  GifFirstFrameOnScreen(gif, target);
  return true;
}

bool FinishPng(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  reader.AssignTo(target);
  // The count is taken from the reader's source format and not from the bitmap, whose format may
  // differ after AssignTo.
  facts.ColorCount = PixelFormatColorCount(As<TPngImage>(reader).SourcePixelFormat);
  return true;
}

bool FinishTiff(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  reader.AssignTo(target);
  facts.ColorCount = PixelFormatColorCount(As<TTiffImage>(reader).SourceFormat);
  return true;
}

// A preview decodes reduced from the file; the whole picture from the bytes at hand.
void PrepareJpeg(TGraphic& reader, const TReadRequest&) {
  if (!reader.PreviewMode) As<TJPEGImage>(reader).Scale = jsFullSize;
}

bool FinishJpeg(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  // At full scale the decoded size is the full size. It is read before MoveTo, which takes the
  // pixels away; a preview leaves both fields as the reader has them.
  if (!reader.PreviewMode) {
    auto& jpeg = As<TJpegImage2>(reader);
    jpeg.FullWidth = jpeg.GetWidth();
    jpeg.FullHeight = jpeg.GetHeight();
  }
  // The reader goes after the read: its pixels move rather than being copied.
  reader.MoveTo(target);
  facts.Damaged = As<TJPEGImage>(reader).Damaged;
  return true;
}

bool FinishIcon(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  GraphicToBitmap24(reader, target);
  // The picture is already in target, so a failure to find the colour class only costs the exact
  // count. A class of 0 or 1 gives 256 colours, 2 gives 16777216.
  try {
    facts.ColorCount = GetIconColorClass(As<TIconGraphic>(reader)) <= 1 ? 256 : TrueColorCount;
  } catch (const std::exception&) {
    facts.ColorCount = TrueColorCount;
  }
  return true;
}

bool FinishMetafile(TGraphic& reader, TBitmap& target, TPictureFacts& facts) {
  GraphicToBitmap24(reader, target);
  facts.ColorCount = TrueColorCount;
  return true;
}

double NativeResolution(TStream& bytes, const std::string&) {
  TQdiHeader header;
  bytes.SetPosition(0);
  ReadQdiHeader(bytes, header);
  // The header holds thousandths, and the decimal divisor keeps the fraction: 72009 gives 72.009.
  return header.ResolutionX / 1000.0;
}

std::string PngComment(TGraphic&, TStream& bytes) { return GetPngComment(bytes); }

std::string GifComment(TGraphic& reader, TStream& bytes) {
  auto& gif = As<TGIFImage>(reader);
  // The comment closes the file: passed-over frames are read again, from the bytes at hand.
  if (gif.Images().Count() == gif.ImageCount()) return GetGifComment(gif);
  // FirstFrameOnly is not set on this one. It is needed when the counts differ, as with 1 frame
  // decoded out of 12.
  TGIFImage whole;
  bytes.SetPosition(0);
  whole.LoadFromStream(bytes);
  return GetGifComment(whole);
}

double JpegResolution(TStream& bytes, const std::string& fileName) { return GetJpegResolution(bytes, fileName); }
double TiffResolution(TStream& bytes, const std::string&) { return GetTiffResolution(bytes); }
double PngResolution(TStream& bytes, const std::string&) { return GetPngResolution(bytes); }
double BmpResolution(TStream& bytes, const std::string&) { return GetBmpResolution(bytes); }
// This reader serves only to parse the header, since the one that loaded the picture is not handed
// to a Resolution function.
double PcxResolution(TStream& bytes, const std::string&) {
  TPCXGraphic reader;
  return GetHeaderResolution(reader, bytes);
}
double PspResolution(TStream& bytes, const std::string&) {
  TPSPGraphic reader;
  return GetHeaderResolution(reader, bytes);
}

// ---- Writers

// BMP and RLE: the events carry the caller's own picture.
int WriteBitmapRoad(TBitmap& picture, const std::string& fileName, const TWriteRequest& request, bool rle) {
  try {
    TBitmapGraphic own(picture);
    // The answer false ends the save before a file is written; the after-save answer is ignored.
    if (!RaiseLoadSaveEvent(&own, fileName, leBeforeSave, false)) return 0;
    if (rle) {
      SaveRleBitmap(picture, fileName);
    } else {
      own.SaveToFile(fileName);
      // Written into the finished file, so it has to follow SaveToFile; 0 or less leaves the file
      // as saved.
      if (request.Resolution > 0) SetBmpResolution(fileName, request.Resolution);
    }
    RaiseLoadSaveEvent(&own, fileName, leAfterSave, false);
    return 1;
  } catch (...) {
    // Any exception ends here, one from the after-save event included, so -1 does not prove that
    // no file was written.
    return -1;
  }
}

int WriteBmp(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteBitmapRoad(picture, fileName, request, false);
}
int WriteRle(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteBitmapRoad(picture, fileName, request, true);
}

// The GIF picture of a bitmap; the caller's bitmap is not changed.
void BuildGif(const TBitmap& picture, TGIFImage& gif, const TWriteRequest& request) {
  // The branches are tried in this order: 1-bit pictures are widened to 24 bits on a copy, 4-bit
  // ones go in as they are since 16 colours fit a GIF table, 32-bit or transparent ones take the
  // transparency road, and the rest are assigned with a reduction and dither method set. A
  // transparent 1-bit or 4-bit picture takes its early branch and gets its transparent colour at
  // the end.
  const TPixelFormat format = picture.PixelFormat();
  if (format == pf1bit) {
    TBitmap wide(picture);
    wide.SetPixelFormat(pf24bit);
    gif.ReductionMethod = 4;
    gif.Assign(wide);
  } else if (format == pf4bit) {
    gif.Assign(picture);
  } else if (format == pf32bit || picture.Transparent()) {
    TBitmap work(picture);
    if (format != pf32bit) work.SetPixelFormat(pf24bit);
    BitmapToGifWithTransparency(work, gif, true, 0);
  } else {
    gif.ReductionMethod = 7;
    gif.DitherMethod = 1;
    gif.Assign(picture);
  }
  // Without a frame Images()[0] below would not exist.
  if (gif.Empty()) return;
  gif.Images()[0]->SetInterlaced(request.GifInterlaced);
  if (request.GifOptimizePalette) {
    try {
      gif.MergeColorTables();
    } catch (const std::exception&) {
      // The picture is written with the tables it has.
    }
  }
  if (picture.Transparent()) SetGifTransparentColor(gif, 0, picture.TransparentColor());
  SetGifComment(gif, request.Comment);
}

// The other formats: the events carry the writer's own object, which the
// handler may configure before it takes a copy of the picture.
template <class T>
int WriteObjectRoad(const TBitmap& picture, const std::string& fileName, const TWriteRequest& request,
                    void (*fill)(T&, const TBitmap&, const TWriteRequest&),
                    void (*save)(T&, const std::string&, const TWriteRequest&)) {
  try {
    // The object is still empty when the before-save event sees it. A veto therefore costs no
    // conversion, and what the handler sets is in place when the picture is assigned.
    auto object = std::make_unique<T>();
    if (!RaiseLoadSaveEvent(object.get(), fileName, leBeforeSave, false)) return 0;
    // Read only now: the handler may have changed the caller's request.
    fill(*object, picture, request);
    save(*object, fileName, request);
    RaiseLoadSaveEvent(object.get(), fileName, leAfterSave, false);
    return 1;
  } catch (...) {
    return -1;
  }
}

// The fill step of formats that take only the picture here; JPEG and Targa use their save step for
// the rest.
template <class T>
void AssignPicture(T& object, const TBitmap& picture, const TWriteRequest&) {
  object.Assign(picture);
}
template <class T>
void SaveObject(T& object, const std::string& fileName, const TWriteRequest&) {
  object.SaveToFile(fileName);
}

int WriteGif(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteObjectRoad<TGIFImage>(
      picture, fileName, request, [](TGIFImage& gif, const TBitmap& p, const TWriteRequest& r) { BuildGif(p, gif, r); },
      SaveObject<TGIFImage>);
}

int WritePng(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteObjectRoad<TPngImage>(
      picture, fileName, request,
      [](TPngImage& png, const TBitmap& p, const TWriteRequest& r) {
        png.Assign(p);
        png.CommentText = r.Comment;
        png.Resolution = r.Resolution;
      },
      SaveObject<TPngImage>);
}

int WriteTiff(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteObjectRoad<TTiffImage>(
      picture, fileName, request,
      [](TTiffImage& tiff, const TBitmap& p, const TWriteRequest& r) {
        tiff.Assign(p);
        tiff.Resolution = r.Resolution;
      },
      SaveObject<TTiffImage>);
}

int WriteJpeg(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteObjectRoad<TJpegImage2>(
      picture, fileName, request, AssignPicture<TJpegImage2>,
      [](TJpegImage2& jpeg, const std::string& name, const TWriteRequest& r) {
        // The JPEG writer carries the metadata the request asks for.
        jpeg.KeepMetadata = r.KeepMetadata;
        jpeg.BuildExifForForeign = r.BuildExifForForeign;
        jpeg.Comment = r.Comment;
        jpeg.SourceFileName = r.SourceFileName;
        jpeg.Resolution = r.Resolution;
        // ExifDateStamp lives outside the object, so it is set on each save: -1 replaces a date
        // left by an earlier one. It has to be in place before SaveWithMetadata runs.
        ExifDateStamp = r.KeepFileDate ? FileAge(r.SourceFileName) : -1;
        jpeg.SaveWithMetadata(name);
      });
}

int WriteTarga(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  return WriteObjectRoad<TTargaGraphic>(
      picture, fileName, request, AssignPicture<TTargaGraphic>,
      [](TTargaGraphic& targa, const std::string& name, const TWriteRequest& r) {
        // Run-length encoded or not as the request says.
        TSafeFileStream stream(name);
        targa.WriteTarga(stream, r.TargaRle);
        // The throw skips Commit and makes WriteObjectRoad answer -1, so an empty result is not
        // reported as done.
        if (stream.Size() == 0) throw EWriteError("Nothing was written to " + name);
        stream.Commit();
      });
}

// ---- What a person chose, onto the writer's object

void ApplyJpegChoices(TPersistent& writer, const TSaveChoices& c, bool asked) {
  auto& jpeg = As<TJpegImage2>(writer);
  // The quality applies to every save; the other two only when the page was answered, so an
  // unasked save leaves them as the writer has them.
  jpeg.CompressionQuality = c.JpegQuality;
  if (!asked) return;
  jpeg.ProgressiveEncoding = c.Progressive;
  jpeg.Grayscale = c.Grayscale;
}

void ApplyPngChoices(TPersistent& writer, const TSaveChoices& c, bool asked) {
  auto& png = As<TPngImage>(writer);
  // The strongest zlib level, asked or not; filters and interlacing keep the writer's own values
  // unless the page was answered.
  png.ZlibLevel = 9;
  if (!asked) return;
  png.Interlaced = c.PngInterlaced ? 1 : 0;
  png.FilterSet = uint8_t(c.PngFilters);
}

void ApplyTiffChoices(TPersistent& writer, const TSaveChoices& c, bool asked) {
  if (!asked) return;
  auto& tiff = As<TTiffImage>(writer);
  // An explicit choice goes with AutoCompression off; without one the writer's settings stay.
  tiff.AutoCompression = false;
  tiff.Compression = uint8_t(c.TiffCompression);
  tiff.JpegQuality = uint16_t(c.TiffJpegQuality);
}

void ApplyNativeChoices(TPersistent&, const TSaveChoices& c, bool asked) {
  // This sets a shared mode and not the writer, so the answer outlasts this save: a later one that
  // does not ask leaves the last value standing.
  if (asked) LayerCompressionMode = c.NativeCompressed ? cmZlib : cmRaw;
}

}  // namespace

void RegisterBuiltInFormats(TFileFormatList& list) {
  // Whatever an entry does not set keeps its default: no writer, no save row, no options page,
  // nothing kept.
  auto reader = [](std::string name, std::vector<std::string> exts, TGraphicClass cls) {
    TFormatEntry e;
    e.Name = std::move(name);
    e.Extensions = std::move(exts);
    e.Reader = cls;
    return e;
  };
  // Asked in this order: the first entry claiming a name reads it.
  TFormatEntry png = reader("png", {"png"}, HubClass(hcPng));
  png.Finish = FinishPng;
  png.Comment = PngComment;
  png.Resolution = PngResolution;
  png.Write = WritePng;
  png.Keeps = fkTransparency | fkAlpha | fkIndexedColors;
  // Save rows are numbered apart from the order of claims: the entries in this function fill 0 to
  // 7 once each, so a new format needs a free number.
  png.SaveRow = 4, png.SaveExtensions = ".png", png.SaveDescription = FormatNamePNG;
  png.SavePage = spPng, png.ApplyChoices = ApplyPngChoices;
  list.RegisterFormat(std::move(png));

  TFormatEntry gif = reader("gif", {"gif"}, HubClass(hcGif));
  gif.Prepare = PrepareGif;
  gif.Finish = FinishGif;
  gif.Comment = GifComment;
  gif.Write = WriteGif;
  gif.Keeps = fkTransparency | fkIndexedColors;
  gif.SaveRow = 1, gif.SaveExtensions = ".gif", gif.SaveDescription = FormatNameGIF;
  // No ApplyChoices: interlacing and palette merging reach BuildGif through the request.
  gif.SavePage = spGif;
  list.RegisterFormat(std::move(gif));

  TFormatEntry jpeg = reader("jpeg", {"jpg", "jpeg", "jpe", "jfif"}, HubClass(hcJpeg));
  jpeg.Previews = jpeg.SizeFromObject = jpeg.Flatten32 = true;
  jpeg.Prepare = PrepareJpeg;
  jpeg.Finish = FinishJpeg;
  jpeg.Resolution = JpegResolution;
  jpeg.Write = WriteJpeg;
  // The one entry that keeps metadata; WriteJpeg passes the request's metadata fields to the
  // writer.
  jpeg.Keeps = fkMetadata;
  jpeg.SaveRow = 2, jpeg.SaveExtensions = ".jpg;.jpeg;.jpe;.jfif", jpeg.SaveDescription = FormatNameJPEG;
  jpeg.SavePage = spJpeg, jpeg.ApplyChoices = ApplyJpegChoices;
  list.RegisterFormat(std::move(jpeg));

  TFormatEntry qdi = reader("qdi", {"qdi"}, HubClass(hcQdi));
  qdi.Previews = qdi.SizeFromObject = true;
  qdi.Prepare = PrepareNative;
  qdi.Finish = FinishNative;
  qdi.Resolution = NativeResolution;
  // Only this entry keeps layers. It has a save row and page but no Write, since SaveImageOrLayers
  // takes the layered document for this extension.
  qdi.Keeps = fkTransparency | fkAlpha | fkLayers;
  qdi.SaveRow = 3, qdi.SaveExtensions = ".qdi", qdi.SaveDescription = "Quadrivelle";
  qdi.SavePage = spNative, qdi.ApplyChoices = ApplyNativeChoices;
  list.RegisterFormat(std::move(qdi));

  TFormatEntry qds = reader("qds", {"qds"}, HubClass(hcQds));
  // Without a Finish the picture comes out through AssignTo, here and in the qdv and raw entries.
  qds.Previews = qds.SizeFromObject = true;
  qds.Prepare = PrepareSelection;
  list.RegisterFormat(std::move(qds));

  TFormatEntry qdv = reader("qdv", {"qdv"}, HubClass(hcQdv));
  qdv.Previews = qdv.SizeFromObject = true;
  qdv.Prepare = PreparePath;
  list.RegisterFormat(std::move(qdv));

  // The list is taken once, at registration, and must be lower case without dots, as EntryClaims
  // compares exactly.
  TFormatEntry raw = reader("raw", RawExtensions(), HubClass(hcRaw));
  raw.Previews = raw.SizeFromObject = true;
  list.RegisterFormat(std::move(raw));

  // The extensions tf8 and btf are registered but not claimed here, so they are read through their
  // registered class, and fax is read but not offered for saving.
  TFormatEntry tiff = reader("tiff", {"tif", "tiff", "fax"}, HubClass(hcTiff));
  tiff.Finish = FinishTiff;
  tiff.Resolution = TiffResolution;
  tiff.Write = WriteTiff;
  tiff.Keeps = fkAlpha | fkIndexedColors;
  tiff.SaveRow = 7, tiff.SaveExtensions = ".tif;.tiff", tiff.SaveDescription = FormatNameTIFF;
  tiff.SavePage = spTiff, tiff.ApplyChoices = ApplyTiffChoices;
  list.RegisterFormat(std::move(tiff));

  // Read through the class registered for their extension.
  auto registered = [&](std::string name, std::vector<std::string> exts, TGraphicClass cls) {
    // A null class leaves the reader to the extension list, so FindFormatOfClass cannot find such
    // an entry.
    TFormatEntry e = reader(std::move(name), std::move(exts), cls);
    e.RegistryRoad = true;
    return e;
  };
  TFormatEntry bmp = registered("bmp", {"bmp", "dib"}, nullptr);
  bmp.Resolution = BmpResolution;
  bmp.Write = WriteBmp;
  bmp.Keeps = fkAlpha | fkIndexedColors;
  bmp.SaveRow = 0, bmp.SaveExtensions = ".bmp", bmp.SaveDescription = FormatNameBMP;
  list.RegisterFormat(std::move(bmp));

  // Apart from bmp because it has another writer and keeps only 256-colour palettes; both
  // extensions are registered with the same class.
  TFormatEntry rle = registered("rle", {"rle"}, nullptr);
  rle.Write = WriteRle;
  rle.Keeps = fk8BitPalette;
  rle.SaveRow = 5, rle.SaveExtensions = ".rle", rle.SaveDescription = FormatNameRLE;
  list.RegisterFormat(std::move(rle));

  // The other Targa extensions, such as vst and icb, have no entry and so no writer here.
  // Run-length encoding is decided by the request's TargaRle, hence no ApplyChoices.
  TFormatEntry tga = registered("tga", {"tga"}, nullptr);
  tga.Write = WriteTarga;
  tga.Keeps = fkAlpha | fk8BitPalette;
  tga.SaveRow = 6, tga.SaveExtensions = ".tga", tga.SaveDescription = FormatNameTarga;
  tga.SavePage = spTarga;
  list.RegisterFormat(std::move(tga));

  // The class is named although the registry road is taken, because FinishIcon casts the reader to
  // it.
  TFormatEntry ico = registered("ico", {"ico"}, HubClass(hcIcon));
  ico.Finish = FinishIcon;
  list.RegisterFormat(std::move(ico));

  TFormatEntry metafile = registered("metafile", {"wmf", "emf"}, HubClass(hcMetafile));
  metafile.Finish = FinishMetafile;
  list.RegisterFormat(std::move(metafile));

  TFormatEntry pcx = registered("pcx", {"pcx", "pcc", "scr"}, nullptr);
  pcx.Resolution = PcxResolution;
  list.RegisterFormat(std::move(pcx));

  // The extension tub is registered with the same class but not claimed, so this entry reads no
  // resolution for it.
  TFormatEntry psp = registered("psp", {"psp"}, nullptr);
  psp.Resolution = PspResolution;
  list.RegisterFormat(std::move(psp));

  // Its palette is a file beside it.
  TFormatEntry cut = registered("cut", {"cut"}, nullptr);
  // The bytes alone cannot lead to a file beside them, so the reader is given the name instead.
  cut.NeedsFileName = true;
  list.RegisterFormat(std::move(cut));
}
