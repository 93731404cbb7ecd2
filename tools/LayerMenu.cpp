#include "tools/LayerMenu.h"

#include <QAction>

#include "document/EditContext.h"
#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "platform/qt/Controls.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "widgets/FoncUtils.h"

void MenuCalqueDupliquerClick(const QAction* Item) {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !Ctx->Layer()) return;
  TCommandHost* Commands = Ctx->Window;
  TBusy Busy(Commands);
  const int Before = Ctx->Document.Layers.GetCount();
  DuplicateActiveLayer(*Ctx);
  if (Ctx->Document.Layers.GetCount() == Before) return;
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // The create item records the new layer, so it opens once the layer exists.
  BeginUndoableAction(*Ctx, ukCreateLayer, Item ? CleanMenuCaption(StdStr(Item->text())) : std::string());
  if (Commands) Commands->UpdateCommandStates();
}

void InstallLayerMenuCommands(TMainForm& Main) {
  const QAction* Item = Main.MenuItem("MenuCalqueDupliquer");
  if (Item) Main.SetCommand("MenuCalqueDupliquer", [Item] { MenuCalqueDupliquerClick(Item); });
}
