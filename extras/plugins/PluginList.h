#pragma once
// The registered plug-ins and the one plug-in library loaded at a time.
//
// A library is loaded only to register it, to run it and to show its About
// box, and unloaded before the host returns to its event loop; nothing of
// it is called after. What it hands back (header, language and glyph
// records) is read within the records' stated sizes and checked first.
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "extras/plugins/PluginHost.h"
#include "extras/plugins/PluginRecords.h"
#include "platform/Types.h"

// Program-wide: the plug-ins sorted by name after the scan (a menu item's or
// button's plug-in is its index here), and the library names ("b.qdl")
// allowed on the toolbar, empty meaning every plug-in.
std::vector<TPluginItem>& PluginList();
std::vector<std::string>& PluginToolbarList();
// Forgets every plug-in and its glyph (tests; a new scan).
void ClearPluginList();
// The 19 x 19 picture of that index, the transparent pixels with alpha 0.
QImage PluginGlyph(int ImageIndex);

// The glyph record's picture (ReadPluginGlyphPixels) as an image; null when none.
QImage ReadPluginGlyph(const void* Record);
// Header and glyph read as registration reads them: the item appended to
// PluginList, or nothing.
bool RegisterPluginRecords(const std::string& Path, const void* Header, const void* Glyph);

// --- the loaded library ---
// Loads it, looks up its entry points and writes the interface language's
// code and name (UiTextTable) into its language record; false (nothing loaded) when
// loading fails, a required entry point is missing, the header is null or
// its host version is neither empty nor begins with "7", or a library is
// loaded already.
bool LoadPluginLibrary(const std::string& Path);
// Hides and forgets the plug-in's window first, then unloads.
void FreePluginLibrary();
bool IsPluginLibraryLoaded();

// Registers one library; false when it was skipped.
bool RegisterPluginFile(const std::string& Path);
// Every "*.qdl" of the folder tree registered, the list sorted by name;
// the number of plug-ins. Status gets each file's name before its turn.
int ScanPlugins(const std::string& Folder, const std::function<void(const std::string& File)>& Status = {});
// The library's file name is on PluginToolbarList (or the list is empty).
bool IsPluginOnToolbar(int Index);

// What PluginEnabled tests of the active image window; Image false: none.
struct TPluginFacts {
  bool Image = false;
  bool TrueColour = false;
  bool LayerVisible = false, LayerLocked = false, PictureLayer = false;
  int LayerCount = 0;
  bool BackgroundVisible = false, BackgroundLocked = false;
  bool BackgroundTransparent = false, BackgroundMask = false;
  bool SelectionShown = false;
  int ImageWindows = 0;
  std::string FileName;
  bool Metadata = false;  // opened from a file with EXIF or IPTC data
};
bool PluginEnabled(int Kind, uint32_t Flags, const TPluginFacts& Facts);

// Execute on Context (null: no image), Undo being what the caller opened.
// False when the library cannot be loaded (or one is loaded already) or
// Execute returned 0. Whatever happens, the dialog registrations and the
// busy state end, the plug-in window is hidden and forgotten and the library
// unloaded; an error raised by the plug-in then passes on as an Exception.
bool RunPlugin(const TPluginItem& Item, TEditContext* Context, const TPluginUndo& Undo = {});
// AboutPlugin, or HostAbout when the library exports none; nothing when it
// cannot be loaded.
void ShowPluginAbout(const TPluginItem& Item, TEditContext* Context,
                     const std::function<void(const TPluginItem&)>& HostAbout);
// To the loaded library's SetColorPicker / SetPointClick; nothing without.
void SendColorToPlugin(TColor Color);
void SendPointToPlugin(TPoint Point, int Button);

// A filter or image plug-in on Context with an undo item named Name (kind 9
// for a filter, 1 for an image plug-in): false without pixels to work on
// (filters) or when the run failed, the snapshot then restored, the item
// dropped and the colour count put back, also before a plug-in's error
// passes on. On success the view is reset when the active layer's size
// changed, else the status is updated.
bool RunPluginWithUndo(const TPluginItem& Item, TEditContext& Context, const std::string& Name);
