#pragma once
// What the main window asks of the tool palette window: showing it docked
// in a given state, hiding it, re-evaluating the tools after a command,
// committing the texts typed into its edits, letting typed keys reach a
// focused edit and taking the preferences' skin colours. The tools library implements it and installs it when it
// creates the palette for the main window.
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QWidget;

class TToolPaletteWindow {
 public:
  virtual ~TToolPaletteWindow() = default;
  virtual QWidget* PaletteWidget() = 0;
  // Docks it in the state (0 floating, 1 left, 2 right), then shows it.
  virtual void ShowDocked(int State) = 0;
  virtual void DockPalette(int State) = 0;
  virtual int GetDockState() const = 0;
  virtual bool CommitPendingEdits() = 0;
  virtual bool HasFocusedInputControl(bool IncludeTrackBars) = 0;
  // The hide at exit: the values are written, the tool stays.
  virtual void ClosePalette() = 0;
  // Its panels take Panel, its bevel Bevel.
  virtual void SetSkinColours(TColor Panel, TColor Bevel) = 0;
  // The line tool takes the image's drags (its rubber band).
  virtual bool IsLineToolActive() { return false; }
  // A line drag ended: R from the press to the release point (client coordinates).
  virtual void DrawLine(const TRect& R) { (void)R; }
  // A drawn shape is stroked or filled instead of kept as the selection.
  virtual bool IsShapeStrokeActive() { return false; }
  // Strokes or fills the shown selection, which the caller hides afterwards.
  virtual void StrokeFillShape() {}
};

void InstallToolPaletteWindow(TToolPaletteWindow* Palette);
TToolPaletteWindow* CurrentToolPaletteWindow();
using TScopedToolPaletteWindow =
    TScopedInstall<TToolPaletteWindow, InstallToolPaletteWindow, CurrentToolPaletteWindow>;
