#pragma once
// The host side of a plug-in run: the record a plug-in receives
// (extras/plugin/HostInterface.h) filled with the host's functions, what those
// functions work on while a run lasts, and the plug-in window's modes.
//
// The functions work on the run's target, made for the document the run
// started on, never on the active window: a plug-in may activate another
// window mid-run. Outside a run they answer as without image. Every pointer
// and size from the plug-in is checked first; no exception leaves them (a
// caught one gives the refusal value).
#include <string>
#include <utility>
#include <vector>

#include "extras/plugin/HostInterface.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QWidget;
class TBitmap;
class TLayerNavigator;
class TMyImageLayered;
class TUndoList;

// What one run works on (the edit context's part the callbacks need).
struct TPluginTarget {
  TMyImageLayered* Document = nullptr;  // null: no image
  TUndoList* UndoList = nullptr;
  TLayerNavigator* Navigator = nullptr;
  // The target layer's copies from the start of the current undo item's command.
  TBitmap* BeforeImage = nullptr;
  TBitmap* BeforeMask = nullptr;
  // The work rectangle, active-layer coordinates.
  TRect WorkRect;
  // The Selection menu's smoothing: 0 none, 1 antialiased, 2 feathered.
  int Smoothing = 1;
  // The run opened the current undo item (filter plug-ins: kind 9, image
  // plug-ins: kind 1); otherwise the item is an earlier command's and the
  // callbacks that rest on it refuse.
  bool OwnsUndoItem = false;
  int UndoKind = -1;
};

// What the callbacks need of the main window beyond the dialog and command
// hosts. The main window implements it; tests install fakes.
class TPluginHostServices {
 public:
  virtual ~TPluginHostServices() = default;
  // The open image windows in the program's window order: file name and document.
  virtual std::vector<std::pair<std::string, TMyImageLayered*>> ImageWindows() = 0;
  virtual TMyImageLayered* ActiveImage() = 0;
  virtual void SetSaved(TMyImageLayered& Document) = 0;
  virtual void SetFileName(TMyImageLayered& Document, const std::string& FileName) = 0;
  // The document's views show its pixels anew.
  virtual void Repaint(TMyImageLayered& Document) = 0;
  // With a trailing '/': the open and save dialogs' folders, the plug-in folder.
  virtual std::string OpenFolder() = 0;
  virtual std::string SaveFolder() = 0;
  virtual std::string PluginFolder() = 0;
  virtual std::string SettingsFile() = 0;
};
void InstallPluginHostServices(TPluginHostServices* Services);
TPluginHostServices* CurrentPluginHostServices();
using TScopedPluginHostServices =
    TScopedInstall<TPluginHostServices, InstallPluginHostServices, CurrentPluginHostServices>;

// One Execute or AboutPlugin call, from here to the end of the scope. At the
// end the plug-in window is forgotten, a main window hidden by
// HostSetWindowState (3) is shown again and the host bitmaps the plug-in left
// are freed. Runs do not nest.
class TPluginRun {
 public:
  explicit TPluginRun(const TPluginTarget& Target);
  ~TPluginRun();
  TPluginRun(const TPluginRun&) = delete;
  TPluginRun& operator=(const TPluginRun&) = delete;

 private:
  bool FOwns;
};

// Opens the run's undo item on Target's document (kind 9 for a filter
// plug-in, 1 for an image plug-in), its before-copies into Target's, and
// marks Target as owning it.
void BeginPluginUndo(TPluginTarget& Target, int Kind, const std::string& Name);

// Writes the data fields and the function slots of levels 1 to Level (a
// Level of 0 or below fills level 1, above 4 every level); nothing for null.
void FillHostInterface(THostInterface* Record, int Level);
// 0 modal-like, 1 points clicked go to the plug-in, 2 points and picked
// colours; any other value registers nothing, as no active image does.
void SetPluginWindowMode(int Mode);
// The plug-in's window of the current run; null when none.
QWidget* PluginWindow();
// The pixel cap of a host bitmap: each side and the pixel count.
constexpr int HostBitmapMaxSide = 60000;
constexpr int64_t HostBitmapMaxPixels = int64_t(1) << 28;
