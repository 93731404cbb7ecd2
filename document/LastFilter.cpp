/*
 * Keeps a single record of the last repeatable command: commands overwrite it, the menu reads it
 * for its caption and availability, and a repeat calls the stored handler again. A non-empty
 * handler marks the record as usable; name and kind stay behind when it is forgotten. The quick
 * adjustment flag at the end is separate state that the record's functions do not touch.
 */
#include "document/LastFilter.h"

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "raster/effects/Pattern32.h"

namespace {
TLastFilter& Record() {
  static TLastFilter R;
  return R;
}
}  // namespace

const TLastFilter& LastFilter() { return Record(); }

void RememberLastCommand(TEditContext& Ctx, const std::string& Name, const void* Sender, int Kind, TRepeatHandler Handler) {
  TLastFilter& R = Record();
  R.Name = Name;
  R.Sender = Sender;
  R.Kind = Kind;
  R.Handler = std::move(Handler);
  if (Ctx.Window) Ctx.Window->AfterCommandRefresh();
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

bool RepeatKindAllows(const TEditContext& Ctx, int Kind) {
  const TSelectionControl* Sel = Ctx.Selection();
  const bool Shown = Sel && Sel->Visible();
  // True only with a shown selection, so a hidden inverted one counts as no selection.
  const bool Inverted = Shown && Sel->Inverted();
  switch (Kind) {
    case rkNoSelectionOrRect: return !Shown || (Sel->Shape() == ssRect && !Inverted);
    case rkNotInverted: return !Inverted;
    case rkSelection: return Shown && !Inverted;
    case rkLayerMask: {
      const TLayerItem* L = Ctx.Layer();
      return L && !L->Mask.Empty();
    }
    case rkPattern: return !CurrentPattern.IsEmpty();
    default: return true;
  }
}

bool ActiveLayerTakesPixelCommands(const TEditContext& Ctx) {
  const TMyImageLayered& Doc = Ctx.Document;
  // The count test must come first: GetItem(0) below raises on an empty list.
  if (Doc.Layers.GetCount() == 0 || Doc.ColorCount <= 256) return false;
  const TLayerItem* L = Ctx.Layer();
  if (!L || !L->Visible || L->Locked || L->Kind != lkBitmap) return false;
  return !Doc.Layers.GetItem(0).Image.Transparent();
}

bool RepeatAvailable(const TEditContext& Ctx) {
  const TLastFilter& R = Record();
  return R.Handler && ActiveLayerTakesPixelCommands(Ctx) && RepeatKindAllows(Ctx, R.Kind);
}

// Tests only for a handler; whoever offers the command asks RepeatAvailable for the other
// conditions.
void MenuEditionRepeterClick(TEditContext& Ctx) {
  // The command writes a new record while it runs: call a copy.
  const TRepeatHandler Handler = Record().Handler;
  const void* Sender = Record().Sender;
  if (!Handler) return;
  Handler(Ctx, Sender);
  if (Ctx.Window) {
    Ctx.Window->InvalidateImage();
    Ctx.Window->AfterCommandRefresh();
  }
}

namespace {
bool QuickToggle = false;
}  // namespace

bool QuickAdjustToggle() { return QuickToggle; }
void SetQuickAdjustToggle(bool On) { QuickToggle = On; }
