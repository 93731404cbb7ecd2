#include "formats/hub/BmpOE2.h"

#include <algorithm>
#include <initializer_list>

#include "document/InvalidData.h"
#include "document/LayeredFile.h"
#include "document/MyImageLayered.h"
#include "formats/bmp/BitmapGraphic.h"
#include "formats/bmp/Rle.h"
#include "formats/foreign/TargaGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/FileFormatList.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/FormatRegistrations.h"
#include "formats/hub/GraphicStrings.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/hub/LoadSaveUi.h"
#include "formats/hub/MetafileGraphic.h"
#include "formats/hub/QdsImage.h"
#include "formats/hub/QdvImage.h"
#include "formats/icons/IconGraphic.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/png/PngUtils.h"
#include "formats/raw/RawImage.h"
#include "formats/tiff/TiffUtils.h"
#include "raster/effects/Pattern32.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"

TOptionsOE OptionsOE;
bool QuietMode = false;
int64_t SourceFileAge = -1;

namespace {

// ---- The save-format table

struct TFiltre {
  std::string Extensions;   // at most 40 characters
  std::string Description;  // at most 100 characters
};

const std::vector<TFiltre>& SaveFormats() {
  static const std::vector<TFiltre> rows = [] {
    std::vector<TFiltre> r;
    auto add = [&](const std::string& exts, const std::string& description) {
      r.push_back({TruncateUtf8(exts, 40), TruncateUtf8(description, 100)});
    };
    add(".bmp", FormatNameBMP);
    add(".gif", FormatNameGIF);
    add(".jpg;.jpeg;.jpe;.jfif", FormatNameJPEG);
    add(".qdi", "Quadrivelle");
    add(".png", FormatNamePNG);
    add(".rle", FormatNameRLE);
    add(".tga", FormatNameTarga);
    add(".tif;.tiff", FormatNameTIFF);
    return r;
  }();
  return rows;
}

std::vector<std::string> SplitExtensions(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool IsJpegName(const std::string& f) { return IsJpegFile(f); }
bool IsTiffName(const std::string& f) { return IsTiffFile(f); }
bool IsTargaName(const std::string& f) { return IsTgaFile(f); }
bool IsRawName(const std::string& f) { return IsRawFile(f); }

// ---- Events and messages

// Ok as the handler left it; true without a handler or in quiet mode.
bool Raise(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event) {
  TLoadSaveHook* hook = CurrentLoadSaveHook();
  if (QuietMode || !hook) return true;
  bool ok = true;
  hook->LoadSaveEvent(picture, fileName, event, ok);
  return ok;
}

void RaiseFailure(const std::string& fileName) {
  TLoadSaveHook* hook = CurrentLoadSaveHook();
  if (QuietMode || !hook) return;
  bool ok = false;
  try {
    hook->LoadSaveEvent(nullptr, fileName, leFailure, ok);
  } catch (...) {
    // A failing handler must not hide the failure being reported.
  }
}

void ShowFailure(const std::string& pattern, const std::string& fileName) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return;
  std::string text;
  if (!TryFormat(pattern, {fileName}, text)) text = pattern;
  ui->ShowMessageBox(text, 1, 4);
}

int DialogOptions(int base) {
  return base | (OptionsOE.NewStyleDialogs ? fdEnableSizing : fdNoPlacesBar);
}

// ---- Readers

struct TReaderRoad {
  TGraphicClass Class;
  bool Previews = false;        // honours the preview flag in quiet mode
  bool SizeFromObject = false;  // the stored size is the object's full size
  bool RegistryRoad = false;    // the before-load event gets no object
  bool Flatten32 = false;       // a 32-bit result becomes 24-bit
};

int RunReader(const TReaderRoad& road, const std::string& fileName, TBitmap& target) {
  try {
    std::unique_ptr<TGraphic> picture = road.Class->Create();
    picture->PreviewMode = road.Previews && QuietMode;
    bool headerOnly = false;
    if (auto* native = dynamic_cast<TMyImageLayeredReg*>(picture.get())) {
      native->ThumbnailOnly = picture->PreviewMode;
      native->LoadPreview = OptionsOE.LoadFirstLayer;
      headerOnly = !native->ThumbnailOnly && !native->LoadPreview;
    }
    if (auto* selection = dynamic_cast<TQdsImage*>(picture.get())) selection->ThumbnailMode = picture->PreviewMode;
    if (auto* path = dynamic_cast<TQdvImage*>(picture.get())) path->ThumbnailMode = picture->PreviewMode;
    auto* gif = dynamic_cast<TGIFImage*>(picture.get());
    // Only the first frame is shown: the others are counted, not decoded.
    if (gif) gif->FirstFrameOnly = true;
    if (!Raise(road.RegistryRoad ? nullptr : picture.get(), fileName, leBeforeLoad)) return 0;
    picture->LoadFromFile(fileName);
    if (gif) OptionsOE.LastGifAnimated = gif->ImageCount() > 1;
    if (!Raise(picture.get(), fileName, leAfterLoad)) return 0;
    if (gif)
      GifFirstFrameOnScreen(*gif, target);
    else if (road.RegistryRoad && (dynamic_cast<TIconGraphic*>(picture.get()) ||
                                   dynamic_cast<TMetafileGraphic*>(picture.get())))
      GraphicToBitmap24(*picture, target);
    else
      picture->AssignTo(target);
    // No reader hands its caller an empty picture, whatever its own checks let
    // through (a GIF's first frame may leave the target as it was); the native
    // file read for its header alone is meant to give none.
    if (!headerOnly && (picture->GetEmpty() || target.Empty())) throw EInvalidGraphic("Empty picture");
    if (road.Flatten32 && target.PixelFormat() == pf32bit) target.SetPixelFormat(pf24bit);
    if (road.SizeFromObject) {
      OptionsOE.SourceWidth = picture->SourceWidth();
      OptionsOE.SourceHeight = picture->SourceHeight();
    }
    // A damaged file opens with what could be read, and says so.
    if (auto* jpeg = dynamic_cast<TJPEGImage*>(picture.get());
        jpeg && jpeg->Damaged && !QuietMode && !OptionsOE.SkipErrorMessage)
      ShowInvalidDataFileError();
    return 1;
  } catch (...) {
    return -1;
  }
}

int ReadPicture(const std::string& fileName, TBitmap& target) {
  TReaderRoad road{nullptr};
  if (IsPngFile(fileName)) {
    road = {HubClass(hcPng)};
  } else if (IsGifFile(fileName)) {
    road = {HubClass(hcGif)};
  } else if (IsJpegName(fileName)) {
    road = {HubClass(hcJpeg), true, true, false, true};
  } else if (IsQdiFile(fileName)) {
    road = {HubClass(hcQdi), true, true};
  } else if (IsQdsFile(fileName)) {
    road = {HubClass(hcQds), true, true};
  } else if (IsQdvFile(fileName)) {
    road = {HubClass(hcQdv), true, true};
  } else if (IsRawName(fileName)) {
    road = {HubClass(hcRaw), true, true};
  } else if (IsTiffName(fileName)) {
    road = {HubClass(hcTiff)};
  } else if (TGraphicClass registered = FileFormatList().ClassOfExtension(ExtractFileExt(fileName));
             registered && !ExtractFileExt(fileName).empty()) {
    road = {registered, false, false, true};
  } else {
    // Whatever no reader claims may still be a camera RAW file.
    road = {HubClass(hcRaw), true, true};
  }
  return RunReader(road, fileName, target);
}

// ---- Writers

// BMP and RLE: the events carry the caller's own picture.
int WriteBitmapRoad(TBitmap& picture, const std::string& fileName, bool rle) {
  try {
    TBitmapGraphic own(picture);
    if (!Raise(&own, fileName, leBeforeSave)) return 0;
    if (rle) {
      SaveRleBitmap(picture, fileName);
    } else {
      own.SaveToFile(fileName);
      if (OptionsOE.Resolution > 0) SetBmpResolution(fileName, OptionsOE.Resolution);
    }
    bool ok = Raise(&own, fileName, leAfterSave);
    (void)ok;
    return 1;
  } catch (...) {
    return -1;
  }
}

// The GIF picture of a bitmap; the caller's bitmap is not changed.
void BuildGif(const TBitmap& picture, TGIFImage& gif) {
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
  if (gif.Empty()) return;
  gif.Images()[0]->SetInterlaced(OptionsOE.GifInterlaced);
  if (OptionsOE.GifOptimizePalette) {
    try {
      gif.MergeColorTables();
    } catch (const std::exception&) {
      // The picture is written with the tables it has.
    }
  }
  if (picture.Transparent()) SetGifTransparentColor(gif, 0, picture.TransparentColor());
  SetGifComment(gif, OptionsOE.Comment);
}

// The other formats: the events carry the writer's own object, which the
// handler may configure before it takes a copy of the picture.
int WriteObjectRoad(THubClass which, const TBitmap& picture, const std::string& fileName) {
  try {
    std::unique_ptr<TGraphic> object = HubClass(which)->Create();
    if (!Raise(object.get(), fileName, leBeforeSave)) return 0;
    if (auto* gif = dynamic_cast<TGIFImage*>(object.get())) {
      BuildGif(picture, *gif);
    } else {
      object->Assign(picture);
      if (auto* png = dynamic_cast<TPngImage*>(object.get())) {
        png->CommentText = OptionsOE.Comment;
        png->Resolution = OptionsOE.Resolution;
      } else if (auto* tiff = dynamic_cast<TTiffImage*>(object.get())) {
        tiff->Resolution = OptionsOE.Resolution;
      }
    }
    if (auto* jpeg = dynamic_cast<TJpegImage2*>(object.get())) {
      // The JPEG writer carries the metadata the options ask for.
      jpeg->KeepMetadata = OptionsOE.KeepMetadata;
      jpeg->BuildExifForForeign = OptionsOE.BuildExifForForeign;
      jpeg->Comment = OptionsOE.Comment;
      jpeg->SourceFileName = OptionsOE.SourceFileName;
      jpeg->Resolution = OptionsOE.Resolution;
      ExifDateStamp = OptionsOE.KeepFileDate ? SourceFileAge : -1;
      jpeg->SaveWithMetadata(fileName);
    } else if (auto* targa = dynamic_cast<TTargaGraphic*>(object.get())) {
      // Run-length encoded or not as the options say.
      TSafeFileStream stream(fileName);
      targa->WriteTarga(stream, OptionsOE.TargaRle);
      if (stream.Size() == 0) throw EWriteError("Nothing was written to " + fileName);
      stream.Commit();
    } else {
      object->SaveToFile(fileName);
    }
    bool ok = Raise(object.get(), fileName, leAfterSave);
    (void)ok;
    return 1;
  } catch (...) {
    return -1;
  }
}

int WritePicture(TBitmap& picture, const std::string& fileName) {
  if (IsBmpFile(fileName)) return WriteBitmapRoad(picture, fileName, false);
  if (IsRleFile(fileName)) return WriteBitmapRoad(picture, fileName, true);
  if (IsJpegName(fileName)) return WriteObjectRoad(hcJpeg, picture, fileName);
  if (IsGifFile(fileName)) return WriteObjectRoad(hcGif, picture, fileName);
  if (IsTargaName(fileName)) return WriteObjectRoad(hcTarga, picture, fileName);
  if (IsPngFile(fileName)) return WriteObjectRoad(hcPng, picture, fileName);
  if (IsTiffName(fileName)) return WriteObjectRoad(hcTiff, picture, fileName);
  return -1;
}

void WriteNativeDocument(TPersistent* document, const std::string& fileName) {
  auto* layered = dynamic_cast<TMyImageLayered*>(document);
  if (!layered) throw EInvalidGraphicOperation("Only a layered document is written as a native file");
  layered->SaveToFile(fileName);
}

void KeepDate(const std::string& fileName, int64_t age) {
  if (OptionsOE.KeepFileDate && age > 0) SetFileAge(fileName, age);
}

// Clears the one-shot silence flag on every way out.
struct TSkipReset {
  ~TSkipReset() { OptionsOE.SkipErrorMessage = false; }
};

TFileDialogRequest PictureOpenRequest(const std::string& initialDir, int options) {
  TFileDialogRequest r;
  r.Title = OptionsOE.OpenTitle;
  r.Options = DialogOptions(options);
  r.Filter = BuildOpenFilter(true, false, true, false);
  r.InitialDir = initialDir;
  r.ShowPreview = true;
  r.PreviewChecked = OptionsOE.PreviewChecked;
  return r;
}

// The picture open dialog; the preview state goes back to the options whether
// or not it was confirmed, and pending messages are handled before returning.
void RunPictureOpenDialog(TLoadSaveUi& ui, const std::string& initialDir, std::string& fileName) {
  TFileDialogRequest r = PictureOpenRequest(initialDir, fdHideReadOnly | fdFileMustExist);
  const bool confirmed = ui.ExecuteOpenDialog(r);
  OptionsOE.PreviewChecked = r.PreviewChecked;
  if (confirmed) fileName = r.FileName;
  ui.ProcessMessages();
}

}  // namespace

void ChoosePatternFile(std::string& fileName) {
  fileName.clear();
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return;
  TPatternHost* host = CurrentPatternHost();
  RunPictureOpenDialog(*ui, host ? host->PatternsFolder() : "", fileName);
}

int OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir) {
  TSkipReset reset;
  OptionsOE.SourceWidth = 0;
  OptionsOE.SourceHeight = 0;
  OptionsOE.LastGifAnimated = false;
  if (fileName.empty()) {
    if (TLoadSaveUi* ui = CurrentLoadSaveUi()) RunPictureOpenDialog(*ui, initialDir, fileName);
    if (fileName.empty()) return 0;
  }
  const int result = ReadPicture(fileName, target);
  if (result < 0) {
    RaiseFailure(fileName);
    if (!OptionsOE.SkipErrorMessage && !QuietMode) ShowFailure(GetOeMsgErrorOpening, fileName);
  }
  if (result > 0 && (OptionsOE.SourceWidth <= 0 || OptionsOE.SourceHeight <= 0)) {
    OptionsOE.SourceWidth = target.Width();
    OptionsOE.SourceHeight = target.Height();
  }
  return result;
}

int OpenImageFileQuiet(std::string& fileName, TBitmap& target) {
  struct TQuiet {
    TQuiet() { QuietMode = true; }
    ~TQuiet() { QuietMode = false; }
  } quiet;
  return OpenImageFile(fileName, target, "");
}

std::optional<std::vector<std::string>> SelectImageFiles(const std::string& initialDir) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return std::nullopt;
  TFileDialogRequest r = PictureOpenRequest(initialDir, fdHideReadOnly | fdFileMustExist | fdAllowMultiSelect);
  const bool confirmed = ui->ExecuteOpenDialog(r);
  OptionsOE.PreviewChecked = r.PreviewChecked;
  ui->ProcessMessages();
  if (!confirmed) return std::nullopt;
  if (r.Files.empty()) return std::vector<std::string>{r.FileName};
  return r.Files;
}

int SaveImageFile(std::string& fileName, TBitmap& picture, const std::string& initial) {
  TSkipReset reset;
  if (fileName.empty()) {
    fileName = ExecuteSaveDialog(initial);
    if (fileName.empty()) return 0;
  }
  SourceFileAge = OptionsOE.KeepFileDate ? FileAge(OptionsOE.SourceFileName) : -1;
  const int result = WritePicture(picture, fileName);
  if (result < 0) {
    RaiseFailure(fileName);
    if (!OptionsOE.SkipErrorMessage) ShowFailure(GetOeMsgErrorSaving, fileName);
  }
  if (result > 0) KeepDate(fileName, SourceFileAge);
  return result;
}

int SaveImageOrLayers(std::string& fileName, TBitmap& flattened, TPersistent* document,
                      const std::string& initial) {
  TSkipReset reset;
  if (fileName.empty()) {
    fileName = ExecuteSaveDialog(initial);
    if (fileName.empty()) return 0;
  }
  const int64_t age = OptionsOE.KeepFileDate ? FileAge(OptionsOE.SourceFileName) : -1;
  int result;
  if (IsQdiFile(fileName)) {
    // A failed native write is reported by the result alone.
    try {
      if (!Raise(document, fileName, leBeforeSave)) {
        result = 0;
      } else {
        WriteNativeDocument(document, fileName);
        bool ok = Raise(document, fileName, leAfterSave);
        (void)ok;
        result = 1;
      }
    } catch (...) {
      result = -1;
    }
  } else {
    result = SaveImageFile(fileName, flattened, "");
  }
  if (result > 0) KeepDate(fileName, age);
  return result;
}

std::string ExecuteSaveDialog(const std::string& initial) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return "";
  TFileDialogRequest r;
  r.Title = OptionsOE.SaveTitle;
  r.Options = DialogOptions(fdOverwritePrompt | fdHideReadOnly | fdPathMustExist);
  r.Filter = BuildSaveFilter();
  r.DefaultExt = SaveFormats()[0].Extensions;
  r.RewriteExtension = true;
  if (!initial.empty() && DirectoryExists(initial)) {
    r.FilterIndex = 1;
    r.InitialDir = initial;
  } else {
    const int row = FindSaveFormat(initial);
    r.FilterIndex = row >= 0 ? row + 1 : 1;
    r.FileName = row >= 0 ? initial : ChangeFileExt(initial, "");
  }
  const bool confirmed = ui->ExecuteSaveDialog(r);
  ui->ProcessMessages();
  return confirmed ? r.FileName : "";
}

namespace {

std::string ExtensionDialog(bool open, const std::string& fileOrExtension, const std::string& description,
                            const std::string& initialDir, const std::string& title) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return "";
  std::string ext = LowerFileExt(fileOrExtension);
  if (!ext.empty()) ext = ext.substr(1, 3);
  TFileDialogRequest r;
  r.Title = title;
  r.InitialDir = initialDir;
  r.DefaultExt = ext;
  r.Filter = Format("%s|*.%s", {description.empty() ? AnsiUpperCase(ext) : description, ext});
  r.FilterIndex = 1;
  if (!fileOrExtension.empty() && fileOrExtension[0] != '.') r.FileName = ExtractFileName(fileOrExtension);
  bool confirmed;
  if (open) {
    r.Options = DialogOptions(fdHideReadOnly | fdFileMustExist);
    r.ShowPreview = true;
    r.PreviewChecked = OptionsOE.PreviewChecked;
    confirmed = ui->ExecuteOpenDialog(r);
    OptionsOE.PreviewChecked = r.PreviewChecked;
  } else {
    r.Options = DialogOptions(fdOverwritePrompt | fdHideReadOnly | fdPathMustExist);
    r.Translucent = true;
    confirmed = ui->ExecuteSaveDialog(r);
  }
  ui->ProcessMessages();
  return confirmed ? r.FileName : "";
}

}  // namespace

std::string OpenDialogForExtension(const std::string& fileOrExtension, const std::string& description,
                                   const std::string& initialDir, const std::string& title) {
  return ExtensionDialog(true, fileOrExtension, description, initialDir, title);
}

std::string SaveDialogForExtension(const std::string& fileOrExtension, const std::string& description,
                                   const std::string& initialDir, const std::string& title) {
  return ExtensionDialog(false, fileOrExtension, description, initialDir, title);
}

std::string BuildOpenFilter(bool allFiles, bool allImages, bool commonImages, bool dropVariants) {
  std::string filter = FileFormatList().BuildDialogFilter(
      0, fstBoth, foCompact | foIncludeExtension | (allImages ? foIncludeAll : 0));
  filter = ReplaceAll(filter, "; *", ";*");
  if (dropVariants)
    for (const char* variant : {";*.jpeg", ";*.tiff", ";*.rgba"}) filter = ReplaceAll(filter, variant, "");
  if (allFiles) filter = GetOeAll + "|*.*|" + filter;
  if (commonImages)
    filter = GetTrLblCommonImages + "|*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.bmp;*.gif;*.qdi|" + filter;
  return filter;
}

std::string GetAllImagesMask() {
  const std::string filter = BuildOpenFilter(false, true, false, false);
  const size_t first = filter.find('|');
  if (first == std::string::npos) return "";
  const size_t second = filter.find('|', first + 1);
  return filter.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string BuildSaveFilter() {
  std::string filter;
  for (const TFiltre& row : SaveFormats()) {
    const std::string masks = ReplaceAll(row.Extensions, ".", "*.");
    if (!filter.empty()) filter += "|";
    filter += Format("%s (%s)|%s", {row.Description, masks, masks});
  }
  return filter;
}

int FindSaveFormat(const std::string& fileName) {
  const std::string ext = LowerFileExt(fileName);
  if (ext.empty()) return -1;
  const auto& rows = SaveFormats();
  for (int i = int(rows.size()) - 1; i >= 0; --i) {
    const auto exts = SplitExtensions(rows[size_t(i)].Extensions);
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) return i;
  }
  return -1;
}

bool IsSaveFormatFile(const std::string& fileName) { return FindSaveFormat(fileName) >= 0; }

std::string GetSaveFormatText(int row, int kind) {
  const auto& rows = SaveFormats();
  if (row < 0 || row >= int(rows.size())) return "";
  const TFiltre& r = rows[size_t(row)];
  const auto exts = SplitExtensions(r.Extensions);
  const std::string first = exts.empty() ? "" : exts[0];
  switch (kind) {
    case 0: return Format("%s (*%s)", {r.Description, first});
    case 1: return r.Description;
    case 2: return first;
    default: return "";
  }
}

int GetSaveFormatCount() { return int(SaveFormats().size()); }

bool FormatKeepsTransparency(const std::string& f) { return IsGifFile(f) || IsPngFile(f) || IsQdiFile(f); }
bool FormatKeepsLayers(const std::string& f) { return IsQdiFile(f); }
bool FormatKeepsAlpha(const std::string& f) {
  return IsQdiFile(f) || IsPngFile(f) || IsTiffName(f) || IsBmpFile(f) || IsTargaName(f);
}
bool FormatStoresIndexedColors(const std::string& f) {
  return IsPngFile(f) || IsTiffName(f) || IsBmpFile(f) || IsGifFile(f);
}
bool FormatStores8BitPalette(const std::string& f) { return IsRleFile(f) || IsTargaName(f); }

void RegisterNativeFormats() {
  gsAllImages = GetOeAll;
  gsIcon = GetFltIconFile;
  TFileFormatList& list = FileFormatList();
  list.UnregisterExtension("", HubClass(hcIcon));
  list.RegisterExtension("ico", gsIcon, "", ftRaster, false, HubClass(hcIcon));
  for (THubClass c : {hcQdi, hcQds, hcQdv}) list.UnregisterExtension("", HubClass(c));
  list.RegisterExtension("qdi", FileKindImage, "", ftRaster | ftLayered, false, HubClass(hcQdi));
  list.RegisterExtension("qds", FileKindSelection, "", ftRaster, false, HubClass(hcQds));
  list.RegisterExtension("qdv", FileKindPath, "", ftRaster, false, HubClass(hcQdv));
}
