#pragma once
// What an image window asks of the tool palette: which tool takes the mouse
// on a picture, the tools' mouse operations (view client coordinates), the
// palette's two colours and its tool selection. The tool palette implements
// it and installs it when it is created.
#include "document/ToolNumbers.h"
#include "platform/Input.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TToolPaletteHost {
 public:
  virtual ~TToolPaletteHost() = default;
  // The program is not terminating and the palette is visible.
  virtual bool IsToolPaletteAvailable() = 0;
  // A stroke with the left or right button runs.
  virtual bool IsPaintStrokeActive() = 0;
  virtual bool IsLayerToolActive() = 0;
  // The mouse tool's predicate holds (see MouseTools).
  virtual bool IsToolActive(TToolNumber Tool) = 0;
  // Shift: the keys and buttons the mouse event carried.
  virtual void ToolMouseDown(TToolNumber Tool, TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  virtual void ToolMouseMove(TToolNumber Tool, TShiftState Shift, int X, int Y) = 0;
  virtual void ToolMouseUp(TToolNumber Tool, TShiftState Shift) = 0;
  // Background: the second colour.
  virtual void SetPaletteColor(TColor Color, bool Background) = 0;
  // A TToolNumber; any other number the selection tool.
  virtual void SelectTool(int Number) = 0;
  // The tools and the layer page follow the active image (none, another, a changed one).
  virtual void UpdateToolAvailability() {}
};

void InstallToolPaletteHost(TToolPaletteHost* Host);
TToolPaletteHost* CurrentToolPaletteHost();
using TScopedToolPaletteHost = TScopedInstall<TToolPaletteHost, InstallToolPaletteHost, CurrentToolPaletteHost>;
