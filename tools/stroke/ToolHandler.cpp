#include "tools/stroke/ToolHandler.h"

namespace {
TToolHandler* Handlers[ImageToolCount] = {};
}

void RegisterToolHandler(TImageTool Tool, TToolHandler* Handler) {
  if (int(Tool) >= 0 && int(Tool) < ImageToolCount) Handlers[Tool] = Handler;
}

TToolHandler* FindToolHandler(TImageTool Tool) {
  return int(Tool) >= 0 && int(Tool) < ImageToolCount ? Handlers[Tool] : nullptr;
}
