/*
 * Keeps one handler pointer per tool number; numbers outside the table are ignored when
 * registering and find nullptr.
 */
#include "tools/stroke/ToolHandler.h"

namespace {
TToolHandler* Handlers[ToolNumberCount] = {};
}

void RegisterToolHandler(TToolNumber Tool, TToolHandler* Handler) {
  if (int(Tool) >= 0 && int(Tool) < ToolNumberCount) Handlers[Tool] = Handler;
}

TToolHandler* FindToolHandler(TToolNumber Tool) {
  return int(Tool) >= 0 && int(Tool) < ToolNumberCount ? Handlers[Tool] : nullptr;
}
