#include "document/LastFilter.h"

#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "raster/effects/Pattern32.h"

namespace {
TLastFilter& Record() {
  static TLastFilter R;
  return R;
}

TMyImageLayered* ActiveImage() {
  TActiveDocumentHost* Host = CurrentActiveDocumentHost();
  return Host ? Host->GetActiveImage() : nullptr;
}
}  // namespace

const TLastFilter& LastFilter() { return Record(); }

void RememberLastCommand(const std::string& Name, const void* Sender, int Kind, TRepeatHandler Handler) {
  TLastFilter& R = Record();
  R.Name = Name;
  R.Sender = Sender;
  R.Kind = Kind;
  R.Handler = std::move(Handler);
  if (TCommandHost* Commands = CurrentCommandHost()) Commands->AfterCommandRefresh();
}

void ForgetLastCommand() {
  TLastFilter& R = Record();
  R.Sender = nullptr;
  R.Handler = nullptr;
}

std::string RepeatMenuCaption(const std::string& RepeatText) {
  const TLastFilter& R = Record();
  return R.Handler ? RepeatText + " " + R.Name : RepeatText;
}

bool RepeatKindAllows(int Kind) {
  TMyImageLayered* Doc = ActiveImage();
  if (!Doc) return false;
  const TSelectionControl* Sel = Doc->SelectionControl;
  const bool Shown = Sel && Sel->Visible();
  const bool Inverted = Shown && Sel->Inverted();
  switch (Kind) {
    case rkNoSelectionOrRect: return !Shown || (Sel->Shape() == ssRect && !Inverted);
    case rkNotInverted: return !Inverted;
    case rkSelection: return Shown && !Inverted;
    case rkLayerMask: {
      const TLayerItem* L = Doc->GetActiveLayer();
      return L && !L->Mask.Empty();
    }
    case rkPattern: return !CurrentPattern.IsEmpty();
    default: return true;
  }
}

bool ActiveLayerTakesPixelCommands() {
  TMyImageLayered* Doc = ActiveImage();
  if (!Doc || Doc->Layers.GetCount() == 0 || Doc->ColorCount <= 256) return false;
  const TLayerItem* L = Doc->GetActiveLayer();
  if (!L || !L->Visible || L->Locked || L->Kind != lkBitmap) return false;
  return !Doc->Layers.GetItem(0).Image.Transparent();
}

bool RepeatAvailable() {
  const TLastFilter& R = Record();
  return R.Handler && ActiveLayerTakesPixelCommands() && RepeatKindAllows(R.Kind);
}

void MenuEditionRepeterClick() {
  // The command writes a new record while it runs: call a copy.
  const TRepeatHandler Handler = Record().Handler;
  const void* Sender = Record().Sender;
  if (!Handler) return;
  Handler(Sender);
  if (TCommandHost* Commands = CurrentCommandHost()) {
    Commands->InvalidateImage();
    Commands->AfterCommandRefresh();
  }
}
