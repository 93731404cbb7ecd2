#pragma once
// The direct commands of the Filter and Adjust menus, as rows of the command
// registry (document/Commands.h): a pixel routine each, on the target layer
// within the work rectangle.
#include <span>
#include <string>

#include "document/Commands.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;

// Every direct command of the Filter menu, in menu order.
std::span<const TCommand> FilterDirectCommands();
// Every direct command of the Adjust menu, in menu order.
std::span<const TCommand> AdjustDirectCommands();
// Adds both menus' rows to the registry, the dialog items' included.
void InstallFilterCommands();

// The Filter and Adjust menus' items are enabled: no tool dialog holds the
// main window and the active layer takes pixel commands (LastFilter.h).
bool PixelCommandsAvailable(const TEditContext& Ctx);

// The built-in texture ResourceName ("TXT1".."TXT8") on Target within Rect:
// tiled (its pure-red pixels left out) at Amount % opacity, or as shades that
// darken and lighten the target by Amount %. Nothing for an unknown name.
void ApplyResourceTexture(TBitmap& Target, const std::string& ResourceName, TRect Rect, bool Tile, int Amount);
