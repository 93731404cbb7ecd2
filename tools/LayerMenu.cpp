#include "tools/LayerMenu.h"

#include <QAction>

#include "document/ActiveDocumentHost.h"
#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "widgets/FoncUtils.h"

void MenuCalqueDupliquerClick(const QAction* Item) {
  TActiveDocumentHost* Doc = CurrentActiveDocumentHost();
  if (!Doc || !Doc->GetActiveImage() || !Doc->GetActiveImage()->GetActiveLayer()) return;
  TCommandHost* Commands = CurrentCommandHost();
  TBusy Busy(Commands);
  const int Before = Doc->GetActiveImage()->Layers.GetCount();
  DuplicateActiveLayer();
  if (Doc->GetActiveImage()->Layers.GetCount() == Before) return;
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // The create item records the new layer, so it opens once the layer exists.
  BeginUndoableAction(17, Item ? CleanMenuCaption(StdStr(Item->text())) : std::string());
  if (Commands) Commands->UpdateCommandStates();
}

void InstallLayerMenuCommands(TMainForm& Main) {
  const QAction* Item = Main.MenuItem("MenuCalqueDupliquer");
  if (Item) Main.SetCommand("MenuCalqueDupliquer", [Item] { MenuCalqueDupliquerClick(Item); });
}
