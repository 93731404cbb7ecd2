#include "extras/stamp/StampCommands.h"

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "extras/stamp/CopyrightForm.h"
#include "extras/stamp/TubeForm.h"
#include "filters/commands/FilterCommands.h"
#include "widgets/DialogHost.h"

namespace {

TFilterParams MakeCopyrightParams() {
  TFilterParams P;
  // Two radio groups sit in this flat list, RBTop to RBBottom and SBGauche to SBDroite. Exactly
  // one default per group is true (RBBottom and SBCentre), so the starting place is bottom centre.
  P.Params = {SpinParam("SETxtSize", 6, 50, 12, 0),
              ColorParam("EdiTxtColor", clWhite, 0),
              CheckBoxParam("CBGras", "Gras", false, 0),
              CheckBoxParam("CBItalique", "Italique", false, 0),
              CheckBoxParam("CBSouligne", "Souligné", false, 0),
              RadioButtonParam("RBTop", "Haut", false, 0),
              RadioButtonParam("RBCenter", "Centrer", false, 0),
              RadioButtonParam("RBBottom", "Bas", true, 0),
              RadioButtonParam("SBGauche", "", false, 0),
              RadioButtonParam("SBCentre", "", true, 0),
              RadioButtonParam("SBDroite", "", false, 0),
              CheckBoxParam("CBTxtFond", "Fond", true, 0),
              ColorParam("EdiTxtFondColor", clBlack, 0),
              SpinParam("SEOpacite", 10, 100, 100, 0),
              CheckBoxParam("CBTxtExt", "Extérieur", true, 0)};
  return P;
}

TFilterParams MakeTubeParams() {
  TFilterParams P;
  // The scale counts tenths, so its default 10 means 100%. AnchorCode is no control: the form
  // saves it as an extra value, and 4 equals the form's own starting value.
  P.Params = {ComboParam("CmbMode", {"Encadrement", "Motif", "Position"}, 0, 0),
              TrackBarParam("TBOpacite", 10, 100, 100, 0, 5, 5),
              TrackBarParam("TBEchelle", 3, 30, 10, 0, 10, 10),
              SpinParam("AnchorCode", 0, 8, 4, 0)};
  return P;
}

const TCommand Rows[] = {
    {.Name = "MenuImageCopyright", .Caption = "Copyright...", .UndoKind = ukAllLayers,
     .Run = [](TCommandWork& Work) { OpenCopyrightDialog(Work.Sender); }, .Available = CopyrightAvailable,
     .Road = TCommandRoad::Dialog, .Params = CopyrightFormParams},
    {.Name = "MenuSorbelin", .Caption = "Sorbelin...", .Guard = true, .UndoKind = ukImageMask,
     .Run = [](TCommandWork&) { OpenTubeDialog(); }, .Available = PixelCommandsAvailable,
     .Road = TCommandRoad::Dialog, .Params = TubeFormParams},
};

}  // namespace

const TFilterParams& CopyrightFormParams() {
  static const TFilterParams P = MakeCopyrightParams();
  return P;
}

const TFilterParams& TubeFormParams() {
  static const TFilterParams P = MakeTubeParams();
  return P;
}

bool CopyrightAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && Dialogs->ActiveToolDialog()) return false;
  const TMyImageLayered& Doc = Ctx.Document;
  // The layer count is tested first because GetItem(0) below needs a background to exist.
  if (Doc.Layers.GetCount() == 0 || Doc.ColorCount <= 256) return false;
  const TLayerItem& Back = Doc.Layers.GetItem(0);
  return !Back.Locked && !Back.Image.Empty() && !Doc.BackgroundNeedsChecker();
}

void InstallStampCommands() { AddCommands(Rows); }
