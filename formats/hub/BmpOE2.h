#pragma once
// The open and save hub: every picture file is read into a bitmap here and
// every picture is written here, the reader or writer chosen by extension.
// Results: 1 done; 0 no file name (dialog cancelled) or an event handler
// answered false; -1 the read or write failed, or no writer exists.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/hub/PictureFacts.h"
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

// The hub's options, set by any caller before an open or save.
struct TOptionsOE {
  std::string OpenTitle;
  std::string SaveTitle;
  bool SkipErrorMessage = false;  // one-shot: cleared by every open and save, cancel included
  bool PreviewChecked = true;
  bool NewStyleDialogs = true;
  int32_t SourceWidth = 0;  // size of the picture last read, as its file states it
  int32_t SourceHeight = 0;
  double Resolution = 0;  // dots per inch written by BMP, JPEG, PNG and TIFF; <= 0 writes none
  bool KeepMetadata = false;
  bool BuildExifForForeign = false;
  std::string SourceFileName;
  std::string Comment;
  bool GifOptimizePalette = true;
  bool GifInterlaced = false;
  bool LastGifAnimated = false;
  bool TargaRle = true;
  bool KeepFileDate = false;
  bool LoadFirstLayer = true;
};
extern TOptionsOE OptionsOE;
// Set only inside OpenImageFileQuiet: no events, no messages, reduced previews.
extern bool QuietMode;
// Date of SourceFileName taken by every save (seconds since the epoch), -1 for none.
extern int64_t SourceFileAge;

int OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir = "");
// One read of a picture file: the picture into target, what else the file
// states into facts (the native file whole when the request asks for it).
int ReadImageFile(std::string& fileName, TBitmap& target, TPictureFacts& facts, const TReadRequest& request,
                  const std::string& initialDir = "");
int OpenImageFileQuiet(std::string& fileName, TBitmap& target);
// The picture open dialog over the patterns folder; empty when cancelled.
void ChoosePatternFile(std::string& fileName);
// The chosen files, or nothing when cancelled.
std::optional<std::vector<std::string>> SelectImageFiles(const std::string& initialDir);
int SaveImageFile(std::string& fileName, TBitmap& picture, const std::string& initial = "");
// document: the layered document written for the native extension.
int SaveImageOrLayers(std::string& fileName, TBitmap& flattened, TPersistent* document,
                      const std::string& initial = "");

// The dialogs answer the chosen name, empty on cancel.
std::string ExecuteSaveDialog(const std::string& initial);
std::string OpenDialogForExtension(const std::string& fileOrExtension, const std::string& description,
                                   const std::string& initialDir, const std::string& title);
std::string SaveDialogForExtension(const std::string& fileOrExtension, const std::string& description,
                                   const std::string& initialDir, const std::string& title);

std::string BuildOpenFilter(bool allFiles, bool allImages, bool commonImages, bool dropVariants);
std::string GetAllImagesMask();
std::string BuildSaveFilter();

// The save-format table.
int FindSaveFormat(const std::string& fileName);
bool IsSaveFormatFile(const std::string& fileName);
// Kind 0 "description (*.ext)", 1 the description, 2 the first extension; empty out of range.
std::string GetSaveFormatText(int row, int kind);
int GetSaveFormatCount();

bool FormatKeepsTransparency(const std::string& fileName);
bool FormatKeepsLayers(const std::string& fileName);
bool FormatKeepsAlpha(const std::string& fileName);
bool FormatStoresIndexedColors(const std::string& fileName);
bool FormatStores8BitPalette(const std::string& fileName);
bool FormatKeepsMetadata(const std::string& fileName);

// Registers the icon and native classes again with the current word texts.
void RegisterNativeFormats();
