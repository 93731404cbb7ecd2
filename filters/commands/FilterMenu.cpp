/*
 * Gives the main window's menu items their filter commands. A direct row runs through
 * RunDirectCommand with the captions of its item, a dialog row calls its Open function, and rows
 * whose item the window lacks are skipped.
 */
#include "filters/commands/FilterMenu.h"

#include <QAction>
#include <QMenu>
#include <span>

#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/CellDialogs.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"

namespace {

// The captions the item shows now (translated or not): the variants are
// named after their sub-menu as the user sees it.
TCommandOrigin OriginOf(const QAction* Item) {
  TCommandOrigin Origin;
  Origin.Sender = Item;
  Origin.Caption = StdStr(Item->text());
  // An item whose parent is not a menu leaves ParentCaption at its default.
  if (const auto* Menu = qobject_cast<const QMenu*>(Item->parent())) Origin.ParentCaption = StdStr(Menu->title());
  return Origin;
}

}  // namespace

void InstallFilterMenuCommands(TMainForm& Main) {
  for (std::span<const TDirectCommand> Menu : {FilterDirectCommands(), AdjustDirectCommands()})
    for (const TDirectCommand& Command : Menu) {
      const QAction* Item = Main.MenuItem(Command.ItemName);
      if (!Item) continue;
      // Command is held by reference, which works because the rows are static. The captions are
      // read at each click, and the catch keeps exceptions from leaving the handler.
      Main.SetCommand(Command.ItemName, [&Command, Item] {
        try {
          RunDirectCommand(Command, OriginOf(Item));
        } catch (...) {
          ReportCommandException();
        }
      });
    }
  for (std::span<const TFilterDialogCommand> Dialogs : {FilterDialogCommands(), CellDialogCommands()})
    for (const TFilterDialogCommand& Command : Dialogs) {
      if (!Main.MenuItem(Command.Filter->ItemName)) continue;
      Main.SetCommand(Command.Filter->ItemName, [Open = Command.Open] {
        try {
          Open();
        } catch (...) {
          ReportCommandException();
        }
      });
    }
}
