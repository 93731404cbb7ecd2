#pragma once
// The direct commands of the Filter and Adjust menus and the road every direct pixel
// command follows: guard, busy, one undo item named after the command, the
// pixel work on the active layer within the work rectangle, the pixels
// outside the selection put back, repaint, the Repeat record, idle. The
// menu wiring calls RunDirectCommand with the item (or the button's menu
// item) that was clicked; Repeat calls it again with the same origin.
#include <span>
#include <string>

#include "document/UndoRoad.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;
class TLayerItem;

// What a command's pixel work gets.
struct TFilterWork {
  TEditContext& Ctx;     // what the command runs on
  TLayerItem& Layer;     // the target layer
  TBitmap& Picture;      // its picture
  const TBitmap& Before; // the picture's copy from before the command
  TRect R;               // the work rectangle
  bool Stop = false;     // set by a work that found nothing to do: the road ends, its undo item stays
};
using TFilterWorkProc = void (*)(TFilterWork& Work);

// How the undo item and the Repeat entry are named.
enum class TCommandNaming : uint8_t {
  Item,           // the item's cleaned caption
  Parent,         // its sub-menu's ("Brume")
  ParentAndItem,  // both joined by a blank ("Coloriser Bleu")
};

struct TDirectCommand {
  const char* ItemName;       // "MenuFiltreAdoucir"
  const char* Caption;        // as the menu shows it before translation
  const char* ParentCaption;  // the sub-menu item's, for the variant items; else nullptr
  TCommandNaming Naming;
  const char* ButtonName;     // the filter-bar button that runs it too; else nullptr
  bool Guard;                 // refused while a tool, a transform or the path editor holds the image
  TUndoKind UndoKind;
  TFilterWorkProc Work;
};

// Every direct command of the Filter menu, in menu order.
std::span<const TDirectCommand> FilterDirectCommands();
// Every direct command of the Adjust menu, in menu order.
std::span<const TDirectCommand> AdjustDirectCommands();
// Either menu's; null for an unknown item name.
const TDirectCommand* FindFilterCommand(const std::string& ItemName);

// Who asked: the clicked item (a filter-bar button passes its menu item) and
// the captions it shows now; empty captions stand for the table's.
struct TCommandOrigin {
  const void* Sender = nullptr;
  std::string Caption;
  std::string ParentCaption;
};

std::string DirectCommandName(const TDirectCommand& Command, const TCommandOrigin& Origin);

// The whole road. False when the guard refused, the active layer takes no
// pixel commands (PixelCommandsAvailable) or the work stopped. An exception of the pixel work restores the
// picture, drops the undo item and Repeat, ends the busy state and passes
// on; run again by Repeat, the command reports it instead.
bool RunDirectCommand(const TDirectCommand& Command, const TCommandOrigin& Origin);

// Inside a catch block: shows the exception that stopped a command in the
// program's message box, as the application's error handler would.
void ReportCommandException();

// The Filter and Adjust menus' items are enabled: no tool dialog holds the
// main window and the active layer takes pixel commands (LastFilter.h).
bool PixelCommandsAvailable(const TEditContext& Ctx);

// The built-in texture ResourceName ("TXT1".."TXT8") on Target within Rect:
// tiled (its pure-red pixels left out) at Amount % opacity, or as shades that
// darken and lighten the target by Amount %. Nothing for an unknown name.
void ApplyResourceTexture(TBitmap& Target, const std::string& ResourceName, TRect Rect, bool Tile, int Amount);
