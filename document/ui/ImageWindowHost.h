#pragma once
// What an image window asks of the main window: its display settings, its
// menus, its key handlers, the dialogs and plug-ins that take picked points
// and colours, the status bar and the interface state, saving and closing.
// Command states, undo commands and the status text go through TCommandHost.
// The main window implements it and installs it at start-up; every call has
// a harmless default so that a window also lives without one.
#include <memory>
#include <string>

#include "document/MyImage.h"
#include "platform/Input.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QKeyEvent;
class QMenu;
class TEditContext;
class TNewImgForm;

struct TImageWindowSettings {
  bool BorderShadow = false;
  bool AutoSelectLayer = false;
  bool LayerNumber = false;
  bool XPMenu = false;
  bool TrackBallZoom = false;
  int History = 12;
  int GridWidth = 16;
  TColor GridColor = 0xC0C0C0;
  int GridUnit = 0;
  bool AdvancedStyle = false;
  TColor SkinBaseColor = 0x474747;
  TColor SkinPanelColor = clBtnFace;
  TColor SkinFrameColor = clBtnShadow;
  // View > "Lisser".
  bool Smooth = false;
  // The tag of the checked layer-thumbnail item: 0 hidden, 80, 120, -1 names only.
  int ThumbSize = 80;
  // The active-layer frame while the layer tool is active.
  bool ShowLayerFrame = false;
  // The platform's flat look.
  bool FlatLook = false;
};

class TImageWindowHost {
 public:
  virtual ~TImageWindowHost() = default;
  virtual TImageWindowSettings Settings() { return {}; }

  // Pop-up menus of the picture, the selection and the layers palette, and
  // the Window menu; not owned, null when none.
  virtual QMenu* ImagePopupMenu() { return nullptr; }
  virtual QMenu* SelectionPopupMenu() { return nullptr; }
  virtual QMenu* LayerPopupMenu() { return nullptr; }
  virtual QMenu* WindowMenu() { return nullptr; }

  // The window's key events (before its controls see them); true when consumed.
  virtual bool ImageKeyDown(TNewImgForm& Window, QKeyEvent& Event) { (void)Window, (void)Event; return false; }
  virtual bool ImageKeyUp(TNewImgForm& Window, QKeyEvent& Event) { (void)Window, (void)Event; return false; }

  // A tool dialog is attached to the main window.
  virtual bool ToolDialogAttached() { return false; }
  virtual void CloseToolDialog() {}
  // A colour-picking dialog is open; it takes a colour clicked in a view.
  virtual bool PipetteDialogOpen() { return false; }
  virtual void PipetteColor(TColor Color) { (void)Color; }
  // A plug-in library is loaded (and its dialog attached).
  virtual bool PluginLoaded() { return false; }
  virtual void SendPointToPlugin(TPoint ImagePoint, TMouseButton Button) { (void)ImagePoint, (void)Button; }
  virtual void SendColorToPlugin(TColor Color) { (void)Color; }
  // 1 a free transformation is open, 2 the path editor is visible, else 0.
  virtual int GetOverlayEditMode() { return 0; }
  // Under a client point of the active window's view; clNone outside.
  virtual TColor GetColorAtWindowPoint(int X, int Y, bool Merged) { (void)X, (void)Y, (void)Merged; return clNone; }

  // Interface and status.
  virtual void SetInterfaceEnabled(bool Enabled, bool IncludeWindows) { (void)Enabled, (void)IncludeWindows; }
  virtual void ShowMousePosition(TPoint ImagePoint) { (void)ImagePoint; }
  virtual void ClearMousePositionStatus() {}
  virtual void ShowRectStatus(TRect Rect) { (void)Rect; }
  virtual void ShowLayerBoundsStatus() {}
  virtual void UpdateToolCursor(TNewImgForm& Window) { (void)Window; }
  virtual void UpdateImageToolMode() {}
  virtual void UpdateZoomBox() {}
  // The zoom box's entry; entry 0 fits the window when applied.
  virtual void SetZoomBoxIndex(int Index) { (void)Index; }
  virtual void ApplyZoom() {}
  virtual void EnableSelectionButton() {}
  // Forgets that the quick adjustment buttons may continue on their last snapshot.
  virtual void ClearMergeAdjustmentSteps() {}
  virtual void BeginMenuLoop() {}
  virtual void EndMenuLoop() {}

  // Commands.
  virtual void SelectionDrawn(TMyImage& Sender, const TRect& R, TSelOption Option) { (void)Sender, (void)R, (void)Option; }
  // Layer > Options (the text dialog for a text layer).
  virtual void MenuCalqueOptionsClick() {}
  // Selection > "Cadre de délimitation".
  virtual void MenuSelReperesClick() {}

  // Files and closing.
  // The window's file format can hold what its picture uses (may ask).
  virtual bool CheckSaveFormat(TNewImgForm& Window) { (void)Window; return true; }
  // Saves the active window: into FileName in its format, else through the
  // save dialog with ProposedName; marks the window saved.
  virtual bool SaveImage(const std::string& FileName, const std::string& ProposedName, int Flag, bool Remember) {
    (void)FileName, (void)ProposedName, (void)Flag, (void)Remember;
    return false;
  }
  // Frees the window when closing goes ahead (asking first without NoPrompt).
  virtual bool CloseImageWindow(TNewImgForm& Window, bool NoPrompt);

  // A context over Window's document for the commands the window runs
  // itself (layer moves and order); by default its own parts, the installed
  // command host, no settings. The main window adds its settings and before-copies.
  virtual std::unique_ptr<TEditContext> EditContext(TNewImgForm& Window);
};

void InstallImageWindowHost(TImageWindowHost* Host);
// Never null: without an installed host, one with the defaults above.
TImageWindowHost& CurrentImageWindowHost();
TImageWindowHost* InstalledImageWindowHost();
using TScopedImageWindowHost = TScopedInstall<TImageWindowHost, InstallImageWindowHost, InstalledImageWindowHost>;
