/*
 * Supplies the Image menu's rows for the command registry, with the rules and works those rows
 * point to. Rules only read the context and decide whether an item is enabled or checked; they
 * stack, MenuOn being the base, Items adding a visible layer, and narrower ones adding a condition
 * on the background or the layer count. Works get a TCommandWork and either change the document
 * through the ImageWork functions or open a dialog. No state is kept here except a duplicate
 * counter, which is stored as a property on the source window.
 */
#include "filters/image/ImageCommands.h"

#include <QMdiSubWindow>
#include <QVariant>
#include <string>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelectionControl.h"
#include "document/ui/NewImgForm.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/dialogs/ToneDialogs.h"
#include "filters/dialogs/TransformDialogs.h"
#include "filters/image/ImageWork.h"
#include "filters/image/IndexDialog.h"
#include "filters/size/FrameDialogs.h"
#include "filters/size/SizeDialogs.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Null when the dialog owner is not a TMainForm, so each caller tests the result before using it.
TMainForm* Main() { return qobject_cast<TMainForm*>(DialogOwnerWindow()); }

// --- the rules ---

bool HasBackground(const TEditContext& Ctx) { return Ctx.Document.Layers.GetCount() > 0; }
// Layer 0 is the background. The list must not be empty: the rules get that from MenuOn, whose
// first test is HasBackground.
const TLayerItem& Background(const TEditContext& Ctx) { return Ctx.Document.Layers.GetItem(0); }
// The limit is 256 inclusive for indexed images: a count of 256 is indexed, 16777216 is true
// colour.
bool TrueColor(const TEditContext& Ctx) { return IsTrueColorCount(Ctx.Document.ColorCount); }
// A background that has a mask, is hidden or below 100 %.
bool Faded(const TEditContext& Ctx) { return IsBackgroundTransparent(Ctx.Document); }

// Every item: no tool dialog holds the main window, the background is not locked.
bool MenuOn(const TEditContext& Ctx) {
  // HasBackground has to stay first, because Background reads layer 0; on an empty document the
  // test stops before that.
  if (!HasBackground(Ctx) || Background(Ctx).Locked) return false;
  // Without a dialog host there is no tool dialog to wait for, so the item stays enabled.
  TDialogHost* Dialogs = CurrentDialogHost();
  return !(Dialogs && Dialogs->ActiveToolDialog());
}
bool Items(const TEditContext& Ctx) { return ImageItemsAvailable(Ctx); }
bool BackgroundShown(const TEditContext& Ctx) { return Items(Ctx) && Background(Ctx).Visible; }

// Needs both conditions, so this mark is never on together with the RGBA or the Index one. A count
// of 16777216 over an opaque background gives RGB; the same count with a mask on the background
// gives RGBA.
bool RGBChecked(const TEditContext& Ctx) { return TrueColor(Ctx) && !Faded(Ctx); }
bool RGBAChecked(const TEditContext& Ctx) { return Faded(Ctx); }
bool IndexChecked(const TEditContext& Ctx) { return !TrueColor(Ctx); }
// Off when the image already is plain RGB. An indexed image with an opaque background still gets
// the item, and there SetRGBMode has in effect only the colour count left to change.
bool RGBAvailable(const TEditContext& Ctx) { return MenuOn(Ctx) && !RGBChecked(Ctx); }
// Shared by the Index and RGBA items, which both start from a visible, unmasked background at full
// opacity.
bool NotFaded(const TEditContext& Ctx) { return MenuOn(Ctx) && !Faded(Ctx); }
bool FadedItems(const TEditContext& Ctx) { return Items(Ctx) && !Faded(Ctx); }
bool SeveralLayers(const TEditContext& Ctx) { return Items(Ctx) && Ctx.Document.Layers.GetCount() > 1; }
// With no visible selection the crop stays available, because the work then proposes one instead
// of cutting. A visible selection must not be inverted, and on an indexed image it must also be a
// plain rectangle: another shape turns the item off at 256 colours but leaves it on in true
// colour.
bool CropAvailable(const TEditContext& Ctx) {
  if (!Items(Ctx)) return false;
  const TSelectionControl* Sel = Ctx.Selection();
  if (!Sel || !Sel->Visible()) return true;
  return !Sel->Inverted() && (TrueColor(Ctx) || Sel->Shape() == ssRect);
}
bool OpaqueBackground(const TEditContext& Ctx) { return Items(Ctx) && !Ctx.Document.BackgroundNeedsChecker(); }
bool OpaqueTrueColor(const TEditContext& Ctx) { return OpaqueBackground(Ctx) && TrueColor(Ctx); }
// With several layers the background must have a mask. Under this rule the key colour dialog opens
// only for a single unmasked layer, since TransparentColour sends a masked background to the Layer
// menu's command.
bool KeyColourAvailable(const TEditContext& Ctx) {
  return BackgroundShown(Ctx) && (Ctx.Document.Layers.GetCount() == 1 || !Background(Ctx).Mask.Empty());
}

// --- the works ---

void RGBMode(TCommandWork& W) { SetRGBMode(W.Ctx, W.Name); }
void RGBAMode(TCommandWork& W) { SetRGBAMode(W.Ctx, W.Name); }
void IndexMode(TCommandWork& W) { OpenIndexDialog(W.Name); }

// Each window counts its duplicates from 1; the first copy is "(2)".
constexpr const char* DuplicateCounter = "QdDuplicateCounter";

// Creates a window from the background picture, then copies the whole document over it. Without a
// source window, a window host or a background it does nothing, which matters because its row has
// no availability rule.
void DuplicateImage(TCommandWork& W) {
  TMainForm* M = Main();
  TNewImgForm* Source = M ? M->GetActiveImageWindow() : nullptr;
  TNewImageWindowHost* Host = CurrentNewImageWindowHost();
  if (!Source || !Host || !HasBackground(W.Ctx)) return;
  // An unset property counts as 1, so the first copy gets 2 and the next 3. The new number is
  // stored before the window is made, so it is used up even when no window comes back.
  const QVariant Kept = Source->property(DuplicateCounter);
  const int Counter = (Kept.isValid() ? Kept.toInt() : 1) + 1;
  Source->setProperty(DuplicateCounter, Counter);
  const std::string Name = StdStr(Source->SubWindow()->windowTitle()) + " (" + std::to_string(Counter) + ")";
  const TMyImageLayered& Doc = W.Ctx.Document;
  TMyImageLayered* Copy = Host->NewImageWindow(Background(W.Ctx).Image, Doc.ColorCount, 1, Name);
  if (!Copy) return;
  // The active index is set after Assign, because it has to point into the copied layers and not
  // into the single picture the window was opened with.
  Copy->Assign(&Doc);
  Copy->SetActiveIndex(Doc.ActiveIndex);
  // The navigator is reached through the active window's context. Comparing the document addresses
  // makes sure that this is the copy's own navigator, in case another window is active.
  if (std::unique_ptr<TEditContext> Opened = ActiveEditContext(); Opened && &Opened->Document == Copy) {
    Opened->Navigator.RefreshLayers(true);
    Opened->Navigator.SyncActiveLayer();
  }
  // The window is new: its active layer stays the source's.
  if (TCommandHost* H = CurrentCommandHost()) {
    H->UpdateCommandStates();
    H->UpdateStatusInfo();
  }
}

// The code and the layer choice are template arguments because a row's Run receives only the
// TCommandWork; each pair becomes a function of its own.
template <TFlipCode Code, bool AllLayers>
void Flip(TCommandWork& W) {
  FlipOrTurn(W.Ctx, Code, AllLayers, W.Name);
}

// The geometry dialogs: the selection hidden, translucent dialogs shown over
// the image as it is now.
template <auto Open>
void Geometry(TCommandWork& W) {
  // The selection is hidden before the views are refreshed, so that what shows through a
  // translucent dialog no longer carries it.
  if (W.Ctx.Window) W.Ctx.Window->HideSelection();
  if (TMainForm* M = Main()) M->UpdateImageViewsIfAlphaBlend();
  Open();
}
// Functions without parameters, so that each can be a template argument of Geometry; whatever the
// opener returns is dropped.
void ImageSize() { OpenImageSizeDialog(); }
void CanvasSize() { OpenCanvasSizeDialog(); }
void FitImage() { OpenFitImageDialog(); }
void FreeRotation() { ShowRotForm(); }
// TransformDialogs.h declares another SkewImage with parameters. Inside this unnamed namespace the
// name finds this one first, so Geometry<SkewImage> receives the dialog opener.
void SkewImage() { ShowInclinerForm(); }
void OuterFrame() { OpenOuterFrameDialog(); }
void OuterShadow() { OpenOuterShadowDialog(); }
// Serves as a row's Run directly, without the hiding of the selection and the view refresh that
// Geometry adds.
void OffsetImage(TCommandWork&) { OpenOffsetDialog(); }

// With no selection shown, the default one is only proposed.
bool ProposeSelection(TEditContext& Ctx) {
  TSelectionControl* Sel = Ctx.Selection();
  // False lets the crop go on: a selection is already visible, or the context has no selection
  // control.
  if (!Sel || Sel->Visible()) return false;
  if (TMainForm* M = Main()) Sel->SetSelectionRect(M->GetDefaultSelectionRect());
  // With a window the selection is shown through it; a context without one only has the control's
  // own flag to set.
  if (Ctx.Window)
    Ctx.Window->ShowSelection();
  else
    Sel->SetVisible(true);
  // Tells the caller to stop without cutting. The user can adjust the proposed rectangle, and the
  // next call finds it visible and crops.
  return true;
}

void CropFromImageMenu(TCommandWork& W) {
  if (ProposeSelection(W.Ctx)) return;
  // Uses the same text as CropFromLayer does for the background, so a whole-image crop has one
  // undo name whichever item started it.
  CropImage(W.Ctx, UiTextTable.GetTrMnuCropImage);
}

// The Layer menu's item and the selection pop-up's: the active layer alone,
// unless it is the background.
void CropFromLayer(TCommandWork& W) {
  if (ProposeSelection(W.Ctx)) return;
  if (W.Ctx.Document.ActiveIndex <= 0)
    CropImage(W.Ctx, UiTextTable.GetTrMnuCropImage);
  else
    CropLayer(W.Ctx, UiTextTable.GetTrMnuCropLayer);
}

void AutoCropWork(TCommandWork& W) {
  TRect T;
  {
    // The busy state covers this inner block only. It ends before the message box can appear and
    // before AutoCrop takes its own.
    TBusy Busy(W.Ctx.Window);
    if (W.Ctx.Window) {
      W.Ctx.Window->HideSelection();
      W.Ctx.Window->UpdateImageViews();
    }
    T = AutoCropRect(W.Ctx.Document);
  }
  // Empty means that there is no border to remove or that nothing would remain. The work ends here
  // with no undo item and nothing remembered as the last command.
  if (T.IsEmpty()) {
    ShowMessageBox(UiTextTable.GetTrDlgMain3, mtInformation, mbOK);
    W.Stop = true;
    return;
  }
  AutoCrop(W.Ctx, T, W.Name);
  const TCommand* Row = W.Row;
  // The lambda keeps the row pointer and not W, which is only a reference to the caller's object.
  // Repeating runs the row again, so the rectangle is worked out afresh for the document it is
  // applied to; T is not reused.
  RememberLastCommand(W.Ctx, W.Name, Row, rkAlways, [Row](TEditContext& On, const void*) {
    if (Row) RunCommand(On, *Row);
  });
}

// The Layer menu's own command takes over for a layer above the background
// or a background with a mask.
void TransparentColour(TCommandWork& W) {
  TMainForm* M = Main();
  const QAction* Sender = M ? M->CommandSender() : nullptr;
  // The toolbar button respects the active layer. Any other sender first makes the background
  // active, and the navigator is then brought into line with the new index.
  const bool FromButton = Sender && Sender->objectName() == "BtnTransparent";
  if (!FromButton && W.Ctx.Document.ActiveIndex != 0) {
    W.Ctx.Document.SetActiveIndex(0);
    W.Ctx.Navigator.SyncActiveLayer();
  }
  // After the step above, only the button can arrive here with a layer other than the background
  // active. If the registry has no such row, nothing happens.
  if (W.Ctx.Document.ActiveIndex != 0 || !Background(W.Ctx).Mask.Empty()) {
    if (const TCommand* Layer = FindCommand("MenuCalqueCouleurTrans")) RunCommand(W.Ctx, *Layer);
    return;
  }
  OpenDeclaredDialog<TCouleurTransForm>(TransparentColourFilter, ukAllLayers);
}

template <bool Inside>
void AutoTransparencyWork(TCommandWork& W) {
  // FadedItems does not look at the number of layers, so that check is made here, before
  // AutoTransparency can open an undo item.
  if (!CheckSingleLayer(W.Ctx.Document)) return;
  AutoTransparency(W.Ctx, Inside, W.Name);
}

using N = TCommandNaming;
// The works open their own busy state and undo item, and show their own messages.
constexpr TCommandRoad Own = TCommandRoad::Dialog;
constexpr TUndoKind K1 = ukAllLayers;

// Fills in what nearly all rows share: the undo kind, the dialog road and no check mark. The
// automatic crop is written out in full in the table because its last field is rkAlways.
constexpr TCommand Row(const char* Name, const char* Caption, TCommandRun Run, TCommandRule Rule, bool Guard = false,
                       const char* Parent = nullptr, N Naming = N::Item) {
  return {Name, Caption, Parent, Naming, nullptr, Guard, K1, Run, Rule, Own, nullptr, -1};
}
// Works on a copy of the row and returns it, so it can wrap Row inside the table.
constexpr TCommand Checked(TCommand R, TCommandRule Mark) {
  R.Checked = Mark;
  return R;
}

// Parent captions for the rows with N::Parent. "Fond" and "Tous les calques" come back in five
// submenus, and only the parent tells them apart.
const char* const FlipV = "Symétrie verticale";
const char* const FlipH = "Symétrie horizontale";
const char* const Turn90 = "Rotation 90° horaire";
const char* const Turn270 = "Rotation 90° antihoraire";
const char* const Turn180 = "Rotation 180°";
const char* const Bkg = "Fond";
const char* const All = "Tous les calques";

const TCommand Rows[] = {
    Checked(Row("MenuModeRGB", "Couleurs RVB", RGBMode, RGBAvailable, true), RGBChecked),
    Checked(Row("MenuModeIndex", "Couleurs indexées...", IndexMode, NotFaded, true), IndexChecked),
    Checked(Row("MenuModeRGBA", "RVBA (couche Alpha)", RGBAMode, NotFaded), RGBAChecked),
    Row("MenuDupliquer", "Dupliquer", DuplicateImage, nullptr),
    Row("MenuImageRedim", "Taille de l'image...", Geometry<ImageSize>, MenuOn, true),
    Row("MenuImageZone", "Taille de la zone de travail...", Geometry<CanvasSize>, MenuOn, true),
    Row("MenuImageAdapter", "Adapter l'image...", Geometry<FitImage>, MenuOn),
    // The component names cross over: "MenuImageSymHoriz" carries the vertical flip.
    Row("MenuImageSymHoriz1", Bkg, Flip<fcFlipTopBottom, false>, BackgroundShown, false, FlipV, N::Parent),
    Row("MenuImageSymHoriz2", All, Flip<fcFlipTopBottom, true>, SeveralLayers, false, FlipV, N::Parent),
    Row("MenuImageSymVerti1", Bkg, Flip<fcMirrorLeftRight, false>, BackgroundShown, false, FlipH, N::Parent),
    Row("MenuImageSymVerti2", All, Flip<fcMirrorLeftRight, true>, SeveralLayers, false, FlipH, N::Parent),
    Row("MenuImageRot90_1", Bkg, Flip<fcTurnClockwise, false>, BackgroundShown, false, Turn90, N::Parent),
    Row("MenuImageRot90_2", All, Flip<fcTurnClockwise, true>, SeveralLayers, false, Turn90, N::Parent),
    Row("MenuImageRot270_1", Bkg, Flip<fcTurnAnticlockwise, false>, BackgroundShown, false, Turn270, N::Parent),
    Row("MenuImageRot270_2", All, Flip<fcTurnAnticlockwise, true>, SeveralLayers, false, Turn270, N::Parent),
    Row("MenuImageRot180_1", Bkg, Flip<fcHalfTurn, false>, BackgroundShown, false, Turn180, N::Parent),
    Row("MenuImageRot180_2", All, Flip<fcHalfTurn, true>, SeveralLayers, false, Turn180, N::Parent),
    Row("MenuImageRotLibre", "Rotation paramétrée...", Geometry<FreeRotation>, Items),
    Row("MenuImageIncliner", "Incliner...", Geometry<SkewImage>, Items),
    Row("MenuImageDecaler", "Décaler...", OffsetImage, Items),
    Row("MenuImageRecadrer", "Recadrer", CropFromImageMenu, CropAvailable),
    Row("MenuCalqueRecadrer", "Recadrer le calque", CropFromLayer, CropAvailable),
    Row("PopSelRecadrer", "Recadrer", CropFromLayer, CropAvailable),
    {"MenuImageRecadrerAuto", "Recadrage automatique", nullptr, N::Item, nullptr, false, K1, AutoCropWork,
     BackgroundShown, Own, nullptr, rkAlways},
    Row("MenuImageEncadrerExt", "Encadrement extérieur...", Geometry<OuterFrame>, OpaqueBackground),
    Row("MenuImageOmbrageExt", "Ombre extérieure...", Geometry<OuterShadow>, OpaqueTrueColor),
    Row("MenuImageCouleurTrans", "Couleur de transparence...", TransparentColour, KeyColourAvailable, true),
    Row("MenuImageTransAutoExt", "Région extérieure à la sélection", AutoTransparencyWork<false>, FadedItems, false,
        "Transparence automatique", N::Parent),
    Row("MenuImageTransAutoIn", "Région intérieure à la sélection", AutoTransparencyWork<true>, FadedItems, false,
        "Transparence automatique", N::Parent),
};

}  // namespace

bool ImageItemsAvailable(const TEditContext& Ctx) { return MenuOn(Ctx) && AnyLayerVisible(Ctx); }

// The span points into the static table, so it stays valid while the program runs.
std::span<const TCommand> ImageMenuCommands() { return Rows; }

void InstallImageMenuCommands() { AddCommands(Rows); }
