#include "document/UndoRoad.h"

#include <memory>

#include "document/ActiveDocumentHost.h"
#include "document/Calque.h"
#include "document/LastFilter.h"
#include "document/CommandHost.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "platform/Numerics.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// The active window's parts; all null when there is none.
struct TActive {
  TActiveDocumentHost* Host = nullptr;
  TCommandHost* Commands = nullptr;
  TMyImageLayered* Doc = nullptr;
  TUndoList* History = nullptr;
  TLayerNavigator* Navigator = nullptr;

  TActive() {
    Host = CurrentActiveDocumentHost();
    Commands = CurrentCommandHost();
    if (!Host || !Commands) return;
    Doc = Host->GetActiveImage();
    History = Host->GetUndoList();
    Navigator = Host->GetLayerNavigator();
  }
  bool Ready() const { return Doc && History && Doc->Layers.GetCount() > 0; }
};

bool SelectionShown(const TMyImageLayered& Doc) { return Doc.SelectionControl && Doc.SelectionControl->Visible(); }

bool ActiveLayerHasMask(const TMyImageLayered& Doc) {
  const TLayerItem* L = Doc.GetActiveLayer();
  return L && !L->Mask.Empty();
}

bool IsRegionKind(TUndoKind Kind) { return (Kind >= 4 && Kind <= 10) || Kind == 23; }

uint8_t TargetCode(TUndoKind Kind, const TUndoBmpItem* Current) {
  switch (Kind) {
    case 2: case 6: case 9: case 10: return 0;
    case 3: case 5: case 8: return 2;
    case 23: return Current ? Current->Target : 1;
    default: return 1;
  }
}

std::unique_ptr<TUndoLayerItem> CreateItem(TActive& A, TUndoKind Kind, int Index, uint8_t Target,
                                           const TUndoBmpItem* Current) {
  TMyImageLayered& Doc = *A.Doc;
  TLayerItem& Layer = Doc.Layers.GetItem(Index);
  if (IsRegionKind(Kind)) {
    TRect R;
    if (Kind == 23) R = Current->Rect;
    else if (Kind >= 7) R = A.Host->GetWorkRect();
    if (A.Host->NeedsLayerExpansion(Kind)) return std::make_unique<TUndoExpandLayer>(Layer, Doc, UnboundedRect, R);
    return std::make_unique<TUndoLayerItem>(Layer, Target, R);
  }
  switch (Kind) {
    case 1: return std::make_unique<TUndoAllLayers>(Layer);
    case 2: case 3: return std::make_unique<TUndoLayerItem>(Layer, Target);
    case 12: return std::make_unique<TUndoLayerIndex>(Layer);
    case 16: return std::make_unique<TUndoTextData>(Layer);
    case 17: return std::make_unique<TUndoCreateLayer>(Layer);
    case 18: return std::make_unique<TUndoDeleteLayer>(Layer);
    case 19: return std::make_unique<TUndoInsertBakground>(Layer);
    case 20: return std::make_unique<TUndoMergeLayers>(Layer, Index == 1, Doc.Layers.GetItem(Index - 1));
    case 21: return std::make_unique<TUndoMergeAll>(Layer);
    case 22: return std::make_unique<TUndoShowHideAll>(Layer);
    default: return std::make_unique<TUndoLayerInfos>(Layer);  // 0, 11, 13, 14, 15
  }
}

// The copies previews, painting tools and the fade dialog read: the image,
// or the mask for the mask-only kinds; the mask too for image-and-mask kinds.
void TakeBeforeCopies(TActive& A, TUndoKind Kind, const TLayerItem& Layer) {
  switch (Kind) {
    case 1: case 4: case 7: CopyBitmap24(Layer.Image, A.Host->BeforeImage()); break;
    case 3: case 5: case 8: CopyBitmap24(Layer.Mask, A.Host->BeforeImage()); break;
    case 6: case 9: case 10:
      CopyBitmap24(Layer.Image, A.Host->BeforeImage());
      CopyBitmap24(Layer.Mask, A.Host->BeforeMask());
      break;
    default: break;
  }
}

void ReleaseBeforeCopies(TActive& A) {
  A.Host->BeforeImage().Clear();
  A.Host->BeforeMask().Clear();
}

// After an undo or redo: a repaint, or the window's reset when the canvas changed size.
void AfterStep(TActive& A, TUndoBmpItem& Item, int ActiveBefore, bool Undoing) {
  auto* LayerItem = dynamic_cast<TUndoLayerItem*>(&Item);
  const int LayerIndex = LayerItem ? LayerItem->LayerIndex : 0;
  if (LayerIndex != 0 || Item.SameSize()) {
    A.Commands->InvalidateImage();
    if (dynamic_cast<TUndoExpandLayer*>(&Item)) A.Commands->AfterCommandRefresh();
    // An undone merge brought its upper layer back.
    const bool Merge = Undoing && dynamic_cast<TUndoMergeLayers*>(&Item);
    SelectLayer(Merge ? LayerIndex + 1 : LayerIndex);
    if (A.Doc->ActiveIndex != ActiveBefore) A.Commands->HideSelection();
  } else {
    A.Commands->ResetAfterImageChange();
  }
  A.Commands->UpdateCommandStates();
  A.Commands->UpdateStatusInfo();
}

// Busy state around a step, left on every path.
template <class F>
void BusyStep(bool SenderIsToolButton, F Step) {
  TCommandHost* Commands = CurrentCommandHost();
  if (!Commands || !Commands->CheckCommandAllowed()) return;
  Commands->BeginBusy("", true);
  struct TEndBusy {
    TCommandHost* Commands;
    ~TEndBusy() { Commands->EndBusy(); }
  } End{Commands};
  if (!SenderIsToolButton) Commands->UpdateImageViews();
  Step();
}

}  // namespace

std::string CleanUndoName(const std::string& Name) {
  if (Name.empty() || Name.back() != ']') return Name;
  const size_t Bracket = Name.find('[');
  if (Bracket == std::string::npos) return Name;
  size_t Characters = 0;
  for (size_t i = 0; i < Bracket; ++i)
    if ((uint8_t(Name[i]) & 0xC0) != 0x80) ++Characters;
  if (Characters < 2) return Name;
  // The character in front of the bracket goes with it, whole.
  size_t Cut = Bracket - 1;
  while (Cut > 0 && (uint8_t(Name[Cut]) & 0xC0) == 0x80) --Cut;
  return Name.substr(0, Cut);
}

void BeginUndoableAction(TUndoKind Kind, const std::string& Name) {
  TActive A;
  if (!A.Ready() || Kind > 23) return;
  A.Commands->UpdateImageViews();
  if (Kind >= 1 && Kind <= 3 && SelectionShown(*A.Doc)) A.Commands->HideSelection();
  if ((Kind == 6 || Kind == 10) && !A.Host->IsAlphaDrawActive()) Kind = Kind == 6 ? 4 : 7;
  if (Kind == 9 && !ActiveLayerHasMask(*A.Doc)) Kind = 7;
  const std::string Cleaned = CleanUndoName(Name);

  const TUndoBmpItem* Current = A.History->GetCurrentItem();
  int Index;
  if (Kind == 23) {
    const auto* Last = dynamic_cast<const TUndoLayerItem*>(Current);
    if (!Last) return;
    Index = Last->LayerIndex;
  } else if (Kind == 0 || Kind == 1 || Kind == 19 || Kind == 21 || Kind == 22) {
    Index = 0;
    SelectLayer(0);
  } else {
    Index = A.Doc->ActiveIndex;
  }
  if (Index < 0 || Index >= A.Doc->Layers.GetCount() || (Kind == 20 && Index < 1)) return;

  std::unique_ptr<TUndoLayerItem> Item = CreateItem(A, Kind, Index, TargetCode(Kind, Current), Current);
  TUndoLayerItem* Added = Item.get();
  Item->Name = Cleaned;
  Item->Navigator = A.Navigator;
  Item->LayerIndex = Index;
  if (auto* Merge = dynamic_cast<TUndoMergeLayers*>(Added)) {
    Merge->LayerIndex = Index - 1;
    Merge->SetDeleteIndex(Index);
  }
  A.History->Add(std::move(Item));
  try {
    TakeBeforeCopies(A, Kind, A.Doc->Layers.GetItem(Index));
  } catch (...) {
    if (auto* Expand = dynamic_cast<TUndoExpandLayer*>(Added)) Expand->Shrink();
    A.History->DeleteLast();
    ReleaseBeforeCopies(A);
    throw;
  }
  Added->SetParam(uvColorCount, A.Doc->ColorCount);
  Added->SetParam(uvKind, Kind);
  Added->SetParam(uvResolution, int32_t(Round(A.Doc->ResolutionX * 1000)));
  A.Commands->UpdateUndoCommands();
}

void SwapColorCountAndResolution() {
  TActive A;
  if (!A.Ready()) return;
  TUndoBmpItem* Item = A.History->GetCurrentItem();
  if (!Item) return;
  const int Count = A.Doc->ColorCount;
  A.Doc->ColorCount = Item->GetParam(uvColorCount);
  Item->SetParam(uvColorCount, Count);
  const double Resolution = A.Doc->ResolutionX;
  A.Doc->ResolutionX = Item->GetParam(uvResolution) / 1000.0;
  Item->SetParam(uvResolution, int32_t(Round(Resolution * 1000)));
}

void UndoStep() {
  TActive A;
  if (!A.Ready() || !A.History->GetCurrentItem()) return;
  const int ActiveBefore = A.Doc->ActiveIndex;
  SwapColorCountAndResolution();
  A.History->Undo();
  TUndoBmpItem* Item = A.History->GetNextItem();
  OffsetAllLayers(-Item->GetParam(uvOffsetX), -Item->GetParam(uvOffsetY), true);
  FlipRotateAllLayers(-Item->GetParam(uvFlipRotate));
  AfterStep(A, *Item, ActiveBefore, true);
}

void RedoStep() {
  TActive A;
  if (!A.Ready() || !A.History->GetNextItem()) return;
  const int ActiveBefore = A.Doc->ActiveIndex;
  A.History->Redo();
  SwapColorCountAndResolution();
  TUndoBmpItem* Item = A.History->GetCurrentItem();
  OffsetAllLayers(Item->GetParam(uvOffsetX), Item->GetParam(uvOffsetY), true);
  FlipRotateAllLayers(Item->GetParam(uvFlipRotate));
  AfterStep(A, *Item, ActiveBefore, false);
}

void MenuEditionUndoClick(bool SenderIsToolButton) { BusyStep(SenderIsToolButton, UndoStep); }

void MenuEditionRedoClick(bool SenderIsToolButton) { BusyStep(SenderIsToolButton, RedoStep); }

void CancelCommand(bool Restore) {
  ForgetLastCommand();
  TActive A;
  if (!A.Ready()) return;
  // A grown layer shrinks back whether or not its pixels come back.
  if (TUndoBmpItem* Item = A.History->GetCurrentItem()) {
    if (Restore) Item->Restore();
    auto* Expand = dynamic_cast<TUndoExpandLayer*>(Item);
    if (Expand) Expand->Shrink();
    if (Restore || Expand) A.Doc->SyncPictureSize();
  }
  A.Commands->InvalidateImage();
  A.History->DeleteLast();
  ReleaseBeforeCopies(A);
  A.Commands->UpdateUndoCommands();
}

void RestoreFromSnapshot() {
  TActive A;
  if (!A.Ready()) return;
  if (TUndoBmpItem* Item = A.History->GetCurrentItem()) Item->Restore();
}
