#pragma once
// The mouse handlers of the tools that work on a picture, one per TToolNumber.
// Each tool registers its handler once; the palette hands the image
// window's mouse events (view client coordinates) to the registered one.
#include "document/ToolPaletteHost.h"
#include "platform/Input.h"

class TToolHandler {
 public:
  virtual ~TToolHandler() = default;
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  virtual void MouseMove(TShiftState Shift, int X, int Y) = 0;
  virtual void MouseUp(TShiftState Shift) = 0;
};

// Not owned; nullptr removes the tool's handler.
void RegisterToolHandler(TToolNumber Tool, TToolHandler* Handler);
TToolHandler* FindToolHandler(TToolNumber Tool);

class TScopedToolHandler {
 public:
  TScopedToolHandler(TToolNumber Tool, TToolHandler* Handler) : FTool(Tool), FPrevious(FindToolHandler(Tool)) {
    RegisterToolHandler(Tool, Handler);
  }
  ~TScopedToolHandler() { RegisterToolHandler(FTool, FPrevious); }
  TScopedToolHandler(const TScopedToolHandler&) = delete;
  TScopedToolHandler& operator=(const TScopedToolHandler&) = delete;

 private:
  TToolNumber FTool;
  TToolHandler* FPrevious;
};
