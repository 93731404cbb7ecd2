/*
 * Opens and saves picture files, with or without a dialog, by looking up the file's format in the
 * shared registry and handing the work to that format's reader or writer. Reading and writing
 * report 1 for done, 0 for cancelled or stopped by an event handler and a negative number for
 * failure; exceptions from readers become that number, and the calling layer turns it into events
 * and messages. The save dialog, its filter and the row queries share one sorted table of save
 * formats, so their row numbers agree. Dialogs, events and metadata go through hooks that may be
 * absent.
 */
#include "formats/hub/BmpOE2.h"

#include <algorithm>
#include <initializer_list>

#include "document/InvalidData.h"
#include "document/LayeredFile.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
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
#include "formats/metadata/ImageInfo.h"
#include "formats/metadata/ImgData.h"
#include "formats/metadata/IptcData.h"
#include "platform/Numerics.h"
#include "formats/png/PngUtils.h"
#include "formats/raw/RawImage.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"

// Shared by all dialogs here. The open dialogs write the preview check box back into it, so the
// next one starts in the same state.
THubDialogSettings HubDialogSettings;

namespace {

// ---- The save-format table: the rows of the registry's entries, in their order

struct TFiltre {
  std::string Extensions;   // at most 40 characters
  std::string Description;  // at most 100 characters
};

// Built anew from the registry on each call. A row number is the position after sorting, not
// SaveRow itself: entries with SaveRow 0, 2 and 5 become rows 0, 1 and 2. A negative SaveRow keeps
// a format out.
std::vector<TFiltre> SaveFormats() {
  std::vector<const TFormatEntry*> entries;
  for (const TFormatEntry& f : FileFormatList().Formats())
    if (f.SaveRow >= 0) entries.push_back(&f);
  std::sort(entries.begin(), entries.end(), [](auto* x, auto* y) { return x->SaveRow < y->SaveRow; });
  std::vector<TFiltre> rows;
  for (const TFormatEntry* f : entries)
    rows.push_back({TruncateUtf8(f->SaveExtensions, 40), TruncateUtf8(f->SaveDescription, 100)});
  return rows;
}

std::vector<std::string> SplitExtensions(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further semicolon, find gives npos and the minimum turns it into the end of the
    // text; start then passes the size and the loop ends. Empty pieces are dropped, so ".a;;.b"
    // gives two.
    const size_t end = std::min(text.find(';', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text. That lets "." become "*." without finding its own
  // dot again. The text searched for must not be empty.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// ---- Events and messages

// Saves are never quiet.
bool Raise(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event) {
  return RaiseLoadSaveEvent(picture, fileName, event, false);
}

void RaiseFailure(const std::string& fileName, bool quiet) {
  TLoadSaveHook* hook = CurrentLoadSaveHook();
  // A quiet read reports its failure through the result alone.
  if (quiet || !hook) return;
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
  // A pattern that cannot be formatted is shown as it stands, so the user still gets a message.
  if (!TryFormat(pattern, {fileName}, text)) text = pattern;
  ui->ShowMessageBox(text, 1, 4);
}

int DialogOptions(int base) {
  return base | (HubDialogSettings.NewStyleDialogs ? fdEnableSizing : fdNoPlacesBar);
}

// ---- Reading, in one pass

// The metadata of the formats that carry EXIF or IPTC, from the bytes read.
void ReadMetadataFacts(TStream& bytes, const std::string& fileName, TPictureFacts& facts) {
  // Set before anything can fail and not taken back below: it tells that the format can carry
  // metadata, not that any was found.
  facts.MetadataFormat = true;
  try {
    TimgData data(255);
    // The stream is rewound so that parsing starts at the first byte.
    bytes.SetPosition(0);
    if (!data.ReadImageMetadata(bytes, fileName)) return;
    // An EXIF block without tags does not count as EXIF.
    facts.HasExif = data.HasExif() && data.ExifInfo && !data.ExifInfo->Tags.empty();
    if (data.HasIptc()) {
      if (!data.IptcInfo) data.IptcInfo = std::make_unique<TIPTCdata>(&data);
      data.IptcInfo->ParseOwnerSection();
      facts.HasIptc = data.IptcInfo->HasTags();
    }
    if (data.HasComment()) facts.Comment = data.GetComment();
    // The hook runs inside the try block, so an exception from it also clears the facts gathered
    // so far. Orientation and resolution are read after it.
    if (TMetadataHook* hook = CurrentMetadataHook())
      hook->MetadataRead(fileName, data, !facts.Comment.empty(), facts.HasIptc, facts.HasExif);
    if (!data.HasExif() || !data.ExifInfo) return;
    const TImageInfo& exif = *data.ExifInfo;
    if (const int i = exif.LookupTagByName("Orientation"); i >= 0) {
      const std::string& raw = exif.Tags[size_t(i)].RawBytes;
      // The value is a 16-bit number in the file's byte order and its low byte is enough.
      // Orientation 6 is stored as 00 06 in Motorola order and as 06 00 otherwise. Too short a
      // value gives 0.
      const size_t low = exif.MotorolaOrder ? 1 : 0;
      facts.ExifOrientation = raw.size() > low ? uint8_t(raw[low]) : 0;
    }
    if (!facts.HasExif) return;
    const std::string text = exif.GetTagValueText("XResolution");
    double dpi = 0;
    if (text.empty() || !TryStrToFloat(Trim(text), dpi)) dpi = 0;
    // Dots per centimetre become dots per inch: 100 turns into 254.
    if (SameText(Trim(exif.GetTagValueText("ResolutionUnit")), "Centimeter")) dpi *= 2.54;
    // Below 10 is as meaningless here as in a file's own header.
    if (dpi >= 10) facts.Resolution = dpi;
  } catch (...) {
    // A failure halfway must not leave some facts set and others not, so all that were gathered
    // here are reset together. The picture itself still loads.
    facts.HasExif = facts.HasIptc = false;
    facts.Comment.clear();
    facts.ExifOrientation = 0;
    facts.Resolution = 0;
  }
}

// What the file states besides its pixels, from the bytes already read.
void ReadFileFacts(TGraphic& picture, TStream& bytes, const std::string& fileName, const TFormatEntry* claim,
                   TPictureFacts& facts) {
  if (SupportsMetadata(fileName)) ReadMetadataFacts(bytes, fileName, facts);
  else if (claim && claim->Comment) {
    try {
      facts.Comment = claim->Comment(picture, bytes);
    } catch (const std::exception&) {
      facts.Comment.clear();
    }
  }
  // The file's own header is asked only when nothing before it supplied a resolution.
  if (facts.Resolution <= 0) facts.Resolution = GetImageResolution(bytes, fileName);
}

// Finds a reader in three steps: the format that claims the file, then the class registered for
// its extension, then camera RAW. Gives 1 when the picture was read, 0 when an event handler
// stopped it and -1 on any exception. The target may already have changed when 0 or -1 comes back,
// so callers must go by the result.
int ReadPicture(const std::string& fileName, TBitmap& target, TPictureFacts& facts, const TReadRequest& request) {
  const TFileFormatList& list = FileFormatList();
  const TFormatEntry* claim = list.FindFormat(fileName);
  TGraphicClass reader = nullptr;
  bool registryRoad = false;
  const TFormatEntry* road = claim;
  if (claim && !claim->RegistryRoad) {
    reader = claim->Reader;
  } else if (const std::string ext = ExtractFileExt(fileName); !ext.empty()) {
    reader = list.ClassOfExtension(ext);
    registryRoad = reader != nullptr;
    // A class found by extension alone has no road, so the preview, flattening and source size
    // settings below do not apply to it.
    road = nullptr;
  }
  if (!reader) {
    // Whatever no reader claims may still be a camera RAW file.
    road = list.FindFormatOfClass(HubClass(hcRaw));
    reader = HubClass(hcRaw);
  }
  // The class decides how its object is set up and emptied.
  const TFormatEntry* kind = list.FindFormatOfClass(reader);
  try {
    std::unique_ptr<TGraphic> picture = reader->Create();
    picture->PreviewMode = road && road->Previews && request.Quiet;
    if (kind && kind->Prepare) kind->Prepare(*picture, request);
    // A reader found by extension is announced without its object before loading; the event after
    // loading passes the object in either case.
    if (!RaiseLoadSaveEvent(registryRoad ? nullptr : picture.get(), fileName, leBeforeLoad, request.Quiet)) return 0;
    std::vector<uint8_t> bytes;
    // These readers open the file themselves, and bytes stays empty. The facts read later then
    // come from an empty stream and whatever the picture object offers.
    const bool fromFile = picture->PreviewMode || (claim && claim->NeedsFileName);
    if (fromFile) {
      picture->LoadFromFile(fileName);
    } else {
      bytes = LoadFileBytes(fileName);
      TBytesReadStream stream(bytes.data(), bytes.size());
      picture->LoadFromStream(stream);
    }
    if (!RaiseLoadSaveEvent(picture.get(), fileName, leAfterLoad, request.Quiet)) return 0;
    // Before Finish, which may take the reader's pixels.
    const bool readerEmpty = picture->GetEmpty();
    bool expectsPicture = true;
    // Finish takes over the transfer to the target and answers whether a picture is to be expected
    // there. Without it a plain AssignTo does the work and a picture is required.
    if (kind && kind->Finish)
      expectsPicture = kind->Finish(*picture, target, facts);
    else
      picture->AssignTo(target);
    // No reader hands its caller an empty picture, whatever its own checks let
    // through (a GIF's first frame may leave the target as it was); the native
    // file read for its header alone, or whole into its document, gives none.
    if (expectsPicture && (readerEmpty || target.Empty())) throw EInvalidGraphic("Empty picture");
    if (road && road->Flatten32 && target.PixelFormat() == pf32bit) target.SetPixelFormat(pf24bit);
    if (road && road->SizeFromObject) {
      facts.SourceWidth = picture->SourceWidth();
      facts.SourceHeight = picture->SourceHeight();
    }
    // A reader given the file name leaves no bytes: what it states without them.
    if (!request.Quiet && !facts.Document) {
      TBytesReadStream stream(bytes.data(), bytes.size());
      ReadFileFacts(*picture, stream, fileName, claim, facts);
    }
    return 1;
  } catch (...) {
    return -1;
  }
}

// ---- Writers

int WritePicture(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) {
  // A file that no format claims and a format without a writer both give -1, the same as a failed
  // write.
  const TFormatEntry* entry = FileFormatList().FindFormat(fileName);
  return entry && entry->Write ? entry->Write(picture, fileName, request) : -1;
}

void WriteNativeDocument(TMyImageLayered* document, const std::string& fileName) {
  // The exception does not reach the user: SaveImageOrLayers catches it and answers -1.
  if (!document) throw EInvalidGraphicOperation("No layered document to write as a native file");
  document->SaveToFile(fileName);
}

// The date of the source file a save keeps, -1 for none.
int64_t KeptSourceAge(const TWriteRequest& request) {
  return request.KeepFileDate ? FileAge(request.SourceFileName) : -1;
}

void KeepDate(const std::string& fileName, int64_t age) {
  // Both -1 and 0 leave the new file with the date it got when written.
  if (age > 0) SetFileAge(fileName, age);
}

TFileDialogRequest PictureOpenRequest(const std::string& initialDir, int options) {
  TFileDialogRequest r;
  r.Title = HubDialogSettings.OpenTitle;
  r.Options = DialogOptions(options);
  r.Filter = BuildOpenFilter(true, false, true, false);
  r.InitialDir = initialDir;
  r.ShowPreview = true;
  r.PreviewChecked = HubDialogSettings.PreviewChecked;
  return r;
}

// The picture open dialog; the preview state goes back to the options whether
// or not it was confirmed, and pending messages are handled before returning.
void RunPictureOpenDialog(TLoadSaveUi& ui, const std::string& initialDir, std::string& fileName) {
  // On cancel the name is left as it was. Callers come here with an empty name, so empty
  // afterwards means nothing was chosen.
  TFileDialogRequest r = PictureOpenRequest(initialDir, fdHideReadOnly | fdFileMustExist);
  const bool confirmed = ui.ExecuteOpenDialog(r);
  HubDialogSettings.PreviewChecked = r.PreviewChecked;
  if (confirmed) fileName = r.FileName;
  ui.ProcessMessages();
}

}  // namespace

void ChoosePatternFile(std::string& fileName) {
  fileName.clear();
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return;
  TPatternFileHost* host = CurrentPatternFileHost();
  // Without a pattern host the dialog gets no starting folder.
  RunPictureOpenDialog(*ui, host ? host->PatternsFolder() : "", fileName);
}

int ReadImageFile(std::string& fileName, TBitmap& target, TPictureFacts& facts, const TReadRequest& request,
                  const std::string& initialDir) {
  // Facts of an earlier file must not survive into this one.
  facts = TPictureFacts();
  // An empty name asks the user and passes the choice back through the same parameter; a cancelled
  // dialog ends with 0, which is not a failure.
  if (fileName.empty()) {
    if (TLoadSaveUi* ui = CurrentLoadSaveUi()) RunPictureOpenDialog(*ui, initialDir, fileName);
    if (fileName.empty()) return 0;
  }
  const int result = ReadPicture(fileName, target, facts, request);
  if (result < 0) {
    // The failure event depends on Quiet alone, while the message box is held back by Quiet or
    // SkipErrorMessage.
    RaiseFailure(fileName, request.Quiet);
    if (!request.SkipErrorMessage && !request.Quiet) ShowFailure(GetOeMsgErrorOpening, fileName);
  }
  // A damaged file opens with what could be read, and says so.
  if (result > 0 && facts.Damaged && !request.Quiet && !request.SkipErrorMessage) ShowInvalidDataFileError();
  // Readers that state no source size get the size of the bitmap they delivered.
  if (result > 0 && (facts.SourceWidth <= 0 || facts.SourceHeight <= 0)) {
    facts.SourceWidth = target.Width();
    facts.SourceHeight = target.Height();
  }
  return result;
}

int OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir) {
  TPictureFacts facts;
  return ReadImageFile(fileName, target, facts, TReadRequest(), initialDir);
}

int OpenImageFileQuiet(std::string& fileName, TBitmap& target) {
  TPictureFacts facts;
  TReadRequest request;
  request.Quiet = true;
  return ReadImageFile(fileName, target, facts, request);
}

// No value means that there is no user interface or that the dialog was cancelled. A confirmed
// dialog that fills only FileName yields a list of one.
std::optional<std::vector<std::string>> SelectImageFiles(const std::string& initialDir) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return std::nullopt;
  TFileDialogRequest r = PictureOpenRequest(initialDir, fdHideReadOnly | fdFileMustExist | fdAllowMultiSelect);
  const bool confirmed = ui->ExecuteOpenDialog(r);
  HubDialogSettings.PreviewChecked = r.PreviewChecked;
  ui->ProcessMessages();
  if (!confirmed) return std::nullopt;
  if (r.Files.empty()) return std::vector<std::string>{r.FileName};
  return r.Files;
}

int SaveImageFile(std::string& fileName, TBitmap& picture, const TWriteRequest& request, const std::string& initial) {
  if (fileName.empty()) {
    fileName = ExecuteSaveDialog(initial);
    if (fileName.empty()) return 0;
  }
  // The date has to be read before writing, because the file being saved may be the source itself
  // and would then have a new date.
  const int64_t age = KeptSourceAge(request);
  const int result = WritePicture(picture, fileName, request);
  // A result of 0, a save that was stopped, raises no event and shows no message.
  if (result < 0) {
    RaiseFailure(fileName, false);
    if (!request.SkipErrorMessage) ShowFailure(GetOeMsgErrorSaving, fileName);
  }
  if (result > 0) KeepDate(fileName, age);
  return result;
}

int SaveImageOrLayers(std::string& fileName, TBitmap& flattened, TMyImageLayered* document,
                      const TWriteRequest& request, const std::string& initial) {
  if (fileName.empty()) {
    fileName = ExecuteSaveDialog(initial);
    if (fileName.empty()) return 0;
  }
  const int64_t age = KeptSourceAge(request);
  int result;
  // The native road is chosen by the format of the file name: a format that keeps layers gets the
  // document, any other the flattened picture.
  if (const TFormatEntry* entry = FileFormatList().FindFormat(fileName); entry && entry->Keep(fkLayers)) {
    // A failed native write is reported by the result alone.
    try {
      // A handler that refuses gives 0 before the file is touched. The answer to the event after
      // saving is ignored, since the file is already written.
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
    // The name is known by now, so SaveImageFile opens no dialog and needs no initial value. It
    // keeps the date itself; the call below then sets the same date once more.
    result = SaveImageFile(fileName, flattened, request, "");
  }
  if (result > 0) KeepDate(fileName, age);
  return result;
}

std::string ExecuteSaveDialog(const std::string& initial) {
  TLoadSaveUi* ui = CurrentLoadSaveUi();
  if (!ui) return "";
  TFileDialogRequest r;
  r.Title = HubDialogSettings.SaveTitle;
  r.Options = DialogOptions(fdOverwritePrompt | fdHideReadOnly | fdPathMustExist);
  r.Filter = BuildSaveFilter();
  // Needs at least one format with a save row, so the formats must be registered before a save
  // dialog opens.
  r.DefaultExt = SaveFormats()[0].Extensions;
  r.RewriteExtension = true;
  // The initial text may be a folder or a file name. An existing folder becomes the starting place
  // and the first filter is selected.
  if (!initial.empty() && DirectoryExists(initial)) {
    r.FilterIndex = 1;
    r.InitialDir = initial;
  } else {
    const int row = FindSaveFormat(initial);
    // Filter numbers start at 1 and rows at 0. The two match because BuildSaveFilter lists the
    // same table in the same order.
    r.FilterIndex = row >= 0 ? row + 1 : 1;
    // A name whose extension cannot be saved loses it, so "a.xyz" is offered as "a" under the
    // first filter.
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
  // Drops the dot and keeps at most three letters: ".tiff" becomes "tif".
  if (!ext.empty()) ext = ext.substr(1, 3);
  TFileDialogRequest r;
  r.Title = title;
  r.InitialDir = initialDir;
  r.DefaultExt = ext;
  // Without a description the extension in capitals takes its place, as in "PNG|*.png".
  r.Filter = Format("%s|*.%s", {description.empty() ? AnsiUpperCase(ext) : description, ext});
  r.FilterIndex = 1;
  // Text that starts with a dot is a bare extension and suggests no file name; anything else is
  // cut down to its name without the folder.
  if (!fileOrExtension.empty() && fileOrExtension[0] != '.') r.FileName = ExtractFileName(fileOrExtension);
  bool confirmed;
  if (open) {
    r.Options = DialogOptions(fdHideReadOnly | fdFileMustExist);
    r.ShowPreview = true;
    r.PreviewChecked = HubDialogSettings.PreviewChecked;
    confirmed = ui->ExecuteOpenDialog(r);
    HubDialogSettings.PreviewChecked = r.PreviewChecked;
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
  // Closes up the mask lists first. The variants dropped below are spelled without a space and
  // would otherwise not be found.
  filter = ReplaceAll(filter, "; *", ";*");
  if (dropVariants)
    for (const char* variant : {";*.jpeg", ";*.tiff", ";*.rgba"}) filter = ReplaceAll(filter, variant, "");
  // Both extra entries are put in front, so with both set the common images come first, then all
  // files, then the registered formats.
  if (allFiles) filter = GetOeAll + "|*.*|" + filter;
  if (commonImages)
    filter = GetTrLblCommonImages + "|*.png;*.jpg;*.jpeg;*.tif;*.tiff;*.tga;*.bmp;*.gif;*.qdi|" + filter;
  return filter;
}

std::string GetAllImagesMask() {
  const std::string filter = BuildOpenFilter(false, true, false, false);
  // A filter alternates descriptions and masks between bars, so the text between the first two
  // bars is the first entry's mask: "All|*.a;*.b|X|*.x" gives "*.a;*.b". This counts on the entry
  // for all images being the first.
  const size_t first = filter.find('|');
  if (first == std::string::npos) return "";
  const size_t second = filter.find('|', first + 1);
  return filter.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
}

std::string BuildSaveFilter() {
  std::string filter;
  for (const TFiltre& row : SaveFormats()) {
    // Extensions are stored with their dot, so ".jpg;.jpeg" becomes "*.jpg;*.jpeg". The masks
    // appear twice, once for the user to read and once for the dialog to apply.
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
  // Searched from the end, so when two rows share an extension the later one wins. Whole
  // extensions are compared: ".tif" does not match ".tiff". A name without an extension matches no
  // row.
  for (int i = int(rows.size()) - 1; i >= 0; --i) {
    const auto exts = SplitExtensions(rows[size_t(i)].Extensions);
    if (std::find(exts.begin(), exts.end(), ext) != exts.end()) return i;
  }
  return -1;
}

bool IsSaveFormatFile(const std::string& fileName) { return FindSaveFormat(fileName) >= 0; }

// Kind 0 gives the description with the first extension, 1 the description alone and 2 the first
// extension with its dot. An unknown row or kind gives an empty text.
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

namespace {

// Asks the registry entry that claims the name, not the save table, so it also answers for formats
// without a save row. An unclaimed name keeps nothing.
bool EntryKeeps(const std::string& fileName, TFormatKeep what) {
  const TFormatEntry* entry = FileFormatList().FindFormat(fileName);
  return entry && entry->Keep(what);
}

}  // namespace

bool FormatKeepsTransparency(const std::string& f) { return EntryKeeps(f, fkTransparency); }
bool FormatKeepsLayers(const std::string& f) { return EntryKeeps(f, fkLayers); }
bool FormatKeepsAlpha(const std::string& f) { return EntryKeeps(f, fkAlpha); }
bool FormatStoresIndexedColors(const std::string& f) { return EntryKeeps(f, fkIndexedColors); }
bool FormatStores8BitPalette(const std::string& f) { return EntryKeeps(f, fk8BitPalette); }
bool FormatKeepsMetadata(const std::string& f) { return EntryKeeps(f, fkMetadata); }

void RegisterNativeFormats() {
  // The shared strings are set first, because the icon registration below uses gsIcon as its
  // description.
  gsAllImages = GetOeAll;
  gsIcon = GetFltIconFile;
  TFileFormatList& list = FileFormatList();
  // Unregistering comes before registering for each class; the other way round could remove the
  // entry just added.
  list.UnregisterExtension("", HubClass(hcIcon));
  list.RegisterExtension("ico", gsIcon, "", ftRaster, false, HubClass(hcIcon));
  for (THubClass c : {hcQdi, hcQds, hcQdv}) list.UnregisterExtension("", HubClass(c));
  list.RegisterExtension("qdi", FileKindImage, "", ftRaster | ftLayered, false, HubClass(hcQdi));
  list.RegisterExtension("qds", FileKindSelection, "", ftRaster, false, HubClass(hcQds));
  list.RegisterExtension("qdv", FileKindPath, "", ftRaster, false, HubClass(hcQdv));
}
