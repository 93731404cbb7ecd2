#pragma once
// The host side of a plug-in run: the record a plug-in receives
// (extras/plugin/HostInterface.h) filled with the host's functions, what those
// functions work on while a run lasts, and the plug-in window's modes.
//
// The functions work on the run's edit context, made for the document the
// run started on, never on the active window: a plug-in may activate another
// window mid-run. Outside a run they answer as without image. Every pointer
// and size from the plug-in is checked first; no exception leaves them (a
// caught one gives the refusal value).
#include <string>
#include <utility>
#include <vector>

#include "document/UndoRoad.h"
#include "extras/plugin/HostInterface.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QWidget;
class TEditContext;
class TMyImageLayered;

// The undo item a filter or image plug-in's run opened on its context. A run
// that opened none (import, export and tool plug-ins) finds an earlier
// command's item there, and the callbacks that rest on it refuse.
struct TPluginUndo {
  bool Opened = false;
  TUndoKind Kind = ukImageMask;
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
  // The plug-in's window shown by the run (null: none any more), to be
  // hidden and shown with the main window.
  virtual void SetPluginWindow(QWidget* Window) { (void)Window; }
};
void InstallPluginHostServices(TPluginHostServices* Services);
TPluginHostServices* CurrentPluginHostServices();
using TScopedPluginHostServices =
    TScopedInstall<TPluginHostServices, InstallPluginHostServices, CurrentPluginHostServices>;

// One Execute or AboutPlugin call, from here to the end of the scope, on
// Context (null: no image), which outlives the run; Undo is what the run
// opened on it. At the end the plug-in window is forgotten, a main window
// hidden by HostSetWindowState (3) is shown again and the host bitmaps the
// plug-in left are freed. Runs do not nest.
class TPluginRun {
 public:
  explicit TPluginRun(TEditContext* Context, const TPluginUndo& Undo = {});
  ~TPluginRun();
  TPluginRun(const TPluginRun&) = delete;
  TPluginRun& operator=(const TPluginRun&) = delete;

 private:
  bool FOwns;
};

// Opens the run's undo item in Context's history (ukImageMask for a filter
// plug-in, ukAllLayers for an image plug-in), its before-copies into
// Context's; EOutOfMemory passes on as from the undo road.
TPluginUndo BeginPluginUndo(TEditContext& Context, TUndoKind Kind, const std::string& Name);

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
