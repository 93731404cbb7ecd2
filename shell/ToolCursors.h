#pragma once
// The twenty tool cursors at their fixed numbers of the cursor table.
#include <string>

#include "platform/Input.h"

constexpr int ToolCursorCount = 20;
constexpr TCursor FirstToolCursor = 5;
// The resource name of the cursor at that number; empty outside 5..24.
std::string ToolCursorName(TCursor number);
// Draws the cursors and places them in the cursor table.
void LoadToolCursors();
