#pragma once
// What an image window asks of the tool palette: which tool takes the mouse
// on a picture, the tools' mouse operations (view client coordinates), the
// palette's two colours and its tool selection. The tool palette implements
// it and installs it when it is created.
#include "platform/Input.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

// The tools that take the mouse on a picture, in the order they are asked.
enum TImageTool {
  itPipette, itScroll, itMagicWand, itFill, itBrush, itBlur, itFinger, itAirbrush, itCloneOriginPick, itClone,
  itPatternClone, itRetouch, itDeform, itArtBrush, itNozzle
};
constexpr int ImageToolCount = itNozzle + 1;

class TToolPaletteHost {
 public:
  virtual ~TToolPaletteHost() = default;
  // The program is not terminating and the palette is visible.
  virtual bool IsToolPaletteAvailable() = 0;
  // A stroke with the left or right button runs.
  virtual bool IsPaintStrokeActive() = 0;
  virtual bool IsLayerToolActive() = 0;
  // The tool's button is down and nothing blocks it.
  virtual bool IsToolActive(TImageTool Tool) = 0;
  // Shift: the keys and buttons the mouse event carried.
  virtual void ToolMouseDown(TImageTool Tool, TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  virtual void ToolMouseMove(TImageTool Tool, TShiftState Shift, int X, int Y) = 0;
  virtual void ToolMouseUp(TImageTool Tool, TShiftState Shift) = 0;
  // Background: the second colour.
  virtual void SetPaletteColor(TColor Color, bool Background) = 0;
  // 0 the selection tool.
  virtual void SelectTool(int Number) = 0;
  // The tools and the layer page follow the active image (none, another, a changed one).
  virtual void UpdateToolAvailability() {}
};

void InstallToolPaletteHost(TToolPaletteHost* Host);
TToolPaletteHost* CurrentToolPaletteHost();
using TScopedToolPaletteHost = TScopedInstall<TToolPaletteHost, InstallToolPaletteHost, CurrentToolPaletteHost>;
