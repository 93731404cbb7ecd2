#include "tools/LayerMenu.h"

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "tools/OutilsForm.h"
#include "widgets/DialogHost.h"

namespace {

void Duplicate(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  const int Before = Ctx.Document.Layers.GetCount();
  DuplicateActiveLayer(Ctx);
  if (Ctx.Document.Layers.GetCount() == Before) {
    Work.Stop = true;
    return;
  }
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // The create item records the new layer, so it opens once the layer exists.
  BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
}

// Where the Layer menu opens at all: a true-colour image without a key colour,
// and no tool dialog open.
bool LayerCommandsAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && Dialogs->ActiveToolDialog()) return false;
  const TMyImageLayered& Doc = Ctx.Document;
  return Doc.Layers.GetCount() > 0 && Doc.ColorCount > 256 && !Doc.Layers.GetItem(0).Image.Transparent();
}

const TCommand LayerCommands[] = {
    {"MenuCalqueDupliquer", "Dupliquer", nullptr, TCommandNaming::Item, nullptr, false, ukCreateLayer, Duplicate,
     LayerCommandsAvailable, TCommandRoad::Layers, nullptr, -1},
};

}  // namespace

void InstallLayerCommands() { AddCommands(LayerCommands); }
