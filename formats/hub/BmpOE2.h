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

// The settings of the hub's dialogs: the titles the main window gives at
// start-up, the preview box kept in the settings file. What one open or save
// needs travels in its own request (TReadRequest, TWriteRequest).
struct THubDialogSettings {
  std::string OpenTitle;  // empty keeps the system's title
  std::string SaveTitle;
  bool PreviewChecked = true;  // written back after each picture open dialog
  bool NewStyleDialogs = true;
};
extern THubDialogSettings HubDialogSettings;

// A plain read: the default request, what else the file states dropped.
int OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir = "");
// One read of a picture file: the picture into target, what else the file
// states into facts (the native file whole when the request asks for it).
int ReadImageFile(std::string& fileName, TBitmap& target, TPictureFacts& facts, const TReadRequest& request,
                  const std::string& initialDir = "");
// A quiet read (TReadRequest::Quiet) without a dialog folder.
int OpenImageFileQuiet(std::string& fileName, TBitmap& target);
// The picture open dialog over the patterns folder; empty when cancelled.
void ChoosePatternFile(std::string& fileName);
// The chosen files, or nothing when cancelled.
std::optional<std::vector<std::string>> SelectImageFiles(const std::string& initialDir);
// request: the caller's own, read after the before-save event, whose handler
// may change it through the caller.
int SaveImageFile(std::string& fileName, TBitmap& picture, const TWriteRequest& request,
                  const std::string& initial = "");
// document: the layered document written for the native extension.
int SaveImageOrLayers(std::string& fileName, TBitmap& flattened, TMyImageLayered* document,
                      const TWriteRequest& request, const std::string& initial = "");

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
