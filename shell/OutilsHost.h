#pragma once
// What the tool palette asks of the main window: the focus, the dialog and
// shortcut state, the colour dialog, refreshing the active image for a new
// tool, the "LayerBounds" setting, docking the palette into its client edge
// and fitting the image windows again. The main window implements it and
// installs it when it creates the palette.
#include <string>

#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QWidget;

class TOutilsHost {
 public:
  virtual ~TOutilsHost() = default;
  virtual void FocusMainWindow() = 0;
  virtual bool IsTerminating() = 0;
  // A tool dialog takes the image's mouse input.
  virtual bool ToolDialogActive() = 0;
  // An attached dialog picks colours from the image.
  virtual bool ColorPickingDialogAttached() = 0;
  virtual bool AcceptsShortcuts() = 0;
  // The program's shared colour dialog; true on OK.
  virtual bool ExecuteColorDialog(TColor& Color) = 0;
  // Selection mode, scroll mode and cursor of the active image, status bar.
  virtual void RefreshForTool() = 0;
  virtual bool LayerBoundsSetting() = 0;
  // Layer > Options... as an undo name ("Calque > Options...").
  virtual std::string LayerOptionsName() = 0;
  // Docked (1 left, 2 right): the palette becomes a child aligned at that
  // edge, and the plug-in panel and the tool bar make room; 0 floating.
  virtual void PlaceToolPalette(QWidget* Palette, int State, int BevelWidth) = 0;
  virtual void RefitImageWindows() = 0;
  // The selection combination mode held with Ctrl (1, add) or Alt (2,
  // subtract) over a shown selection, 0 replace; and its end.
  virtual int SelectionModifier() const { return 0; }
  virtual void ClearSelectionModifier() {}
};

void InstallOutilsHost(TOutilsHost* Host);
TOutilsHost* CurrentOutilsHost();
using TScopedOutilsHost = TScopedInstall<TOutilsHost, InstallOutilsHost, CurrentOutilsHost>;
