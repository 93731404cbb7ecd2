#pragma once
// The command registry, and the one road every command takes.
//
// A command is one row, keyed by its menu item's name ("MenuFiltreFlou"),
// or by its button's name when it has no menu item ("BtnLumMoins"). The row
// says how the command is named (its caption before translation and which
// captions make the name), the toolbar button that runs it too, whether the
// guard applies, its undo kind, its work, its availability rule, its
// parameter record and its road. A library adds its rows from its
// Install...Commands; the shell gives every row's menu item and button its
// command, and reads the rows for button hints and menu states.
//
// Adding a direct pixel command is one row:
//   {"MenuFiltreFlou", "Flou", nullptr, TCommandNaming::Item, "BtnFlou", true, ukImage, Blur, PixelRule}
//
// The road (RunCommand), on a context: the guard (rows with Guard); the
// availability rule; WarnIfNoPixels (pixel road); busy, ended on every way
// out; the undo item named after the command (pixel road; the layer road's
// work opens its own once the layer exists); the work; the pixels outside the
// selection put back; repaint; the Repeat record; command states (layer
// road). A work that throws restores the snapshot, drops the item and Repeat,
// and the exception passes on.
#include <cstdint>
#include <string>
#include <vector>

#include "document/FilterParams.h"
#include "document/LastFilter.h"
#include "document/UndoRoad.h"
#include "platform/Types.h"

class TBitmap;
class TEditContext;
class TLayerItem;
struct TCommand;

// What a command's work gets.
struct TCommandWork {
  TEditContext& Ctx;
  TLayerItem& Layer;      // the target layer
  TBitmap& Picture;       // its picture
  const TBitmap& Before;  // the picture's copy from before the command (pixel road)
  TRect R;                // the work rectangle
  const TFilterValues& Values;  // the row's parameter values; empty without a record
  std::string Name;       // the command's name: its undo item's and Repeat's
  bool Stop = false;      // set by a work that found nothing to do: the road ends, its undo item stays
  const TCommand* Row = nullptr;  // the row being run (rows made at run time tell theirs apart)
  const void* Sender = nullptr;  // the clicked item (dialog road); null when no menu item or button asked
  const TBitmap* From = nullptr;  // per-pixel road over a new picture: the pixels to read
  // The pixels a per-pixel work reads: the old picture when Picture is a new one to fill.
  const TBitmap& Source() const { return From ? *From : static_cast<const TBitmap&>(Picture); }
};
using TCommandRun = void (*)(TCommandWork& Work);
// Whether the command may run on the context (the menu item's state too).
using TCommandRule = bool (*)(const TEditContext& Ctx);

// How the undo item and the Repeat entry are named.
enum class TCommandNaming : uint8_t {
  Item,           // the item's cleaned caption
  Parent,         // its sub-menu's ("Brume")
  ParentAndItem,  // both joined by a blank ("Coloriser Bleu")
};

enum class TCommandRoad : uint8_t {
  Pixels,  // a pixel routine on the target layer within the work rectangle
  Layers,  // a change of the layer stack: the work opens its undo item itself
  Dialog,  // the work opens a dialog, which runs the preview cycle itself (no busy state around it)
};

struct TCommand {
  const char* Name;                    // "MenuFiltreFlou", or "BtnLumMoins"
  const char* Caption;                 // as the menu shows it before translation
  const char* ParentCaption = nullptr; // the sub-menu item's, for the variants
  TCommandNaming Naming = TCommandNaming::Item;
  const char* Button = nullptr;        // the toolbar button that runs it too
  bool Guard = false;                  // refused while a tool, a transform or the path editor holds the image
  TUndoKind UndoKind = ukImage;        // pixel road
  TCommandRun Run = nullptr;
  TCommandRule Available = nullptr;    // null: always
  TCommandRoad Road = TCommandRoad::Pixels;
  // The parameter record, built on first use (its labels follow the loaded
  // language); null: no parameters.
  const TFilterParams& (*Params)() = nullptr;
  int RepeatKind = rkAlways;           // TRepeatKind; -1: not repeatable
  // A check item's state when its menu opens; null: not a check item.
  TCommandRule Checked = nullptr;
  // A command that needs no open document (File > "Nouveau..."): set instead
  // of Run, it runs alone, without the road or a context.
  void (*RunAlone)() = nullptr;
  // The work sets each pixel of R in Picture from that pixel of Source()
  // alone, wherever it is, writes every one of them, reports no progress and
  // reads no before-copy: over the whole layer the road gives it a new picture
  // to fill from the old one, which the undo item keeps without a copy.
  bool PerPixel = false;
};

// --- the registry ---
// Rows are static tables; a row of a name already there replaces it.
void AddCommands(const TCommand* Rows, size_t Count);
template <size_t N>
void AddCommands(const TCommand (&Rows)[N]) {
  AddCommands(Rows, N);
}
// Null for an unknown name.
const TCommand* FindCommand(const std::string& Name);
const TCommand* FindCommandByButton(const std::string& Button);
// Every row, in the order added.
const std::vector<const TCommand*>& Commands();

// --- the road ---
// Who asked: the clicked item (a button passes its menu item) and the
// captions it shows now; empty captions stand for the row's.
struct TCommandOrigin {
  const void* Sender = nullptr;
  std::string Caption;
  std::string ParentCaption;
};
// The undo item's and Repeat's name: the captions cleaned (CleanMenuCaption)
// and joined by the row's naming.
std::string CommandName(const TCommand& Command, const TCommandOrigin& Origin);
// The row's rule on the context (true without one).
bool CommandAvailable(const TCommand& Command, const TEditContext& Ctx);
// Whether the command can run now: on the active image's context (null
// without one), or alone where it needs none.
bool CommandRunnable(const TCommand& Command, const TEditContext* Ctx);
// The whole road; Values null: the record's defaults. False when the guard or
// the rule refused, no pixel is under the selection, or the work stopped.
// A row with RunAlone just runs it.
bool RunCommand(TEditContext& Ctx, const TCommand& Command, const TCommandOrigin& Origin = {},
                const TFilterValues* Values = nullptr);
