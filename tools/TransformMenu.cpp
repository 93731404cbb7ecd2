/*
 * Runs the free transformation of the active layer, one at a time, and registers the menu rows
 * that open and end it. A row's work readies the layer, then StartLayerTransform lays a
 * TDeformControl over it and routes the image's keys and context pop-up here. Changes of the
 * quadrilateral come back through DeformChange, which rebuilds the layer's pending transformation
 * for the preview. Enter commits and Escape cancels, and both finish in EndLayerTransform. The
 * functions share State, where a non-null Overlay means open, and Main, which
 * InstallTransformCommands must set first.
 */
#include "tools/TransformMenu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <memory>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/DeformControl.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/LayerTransform.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/TransformDialogs.h"
#include "widgets/DialogHost.h"

namespace {

// Becomes null by itself when the form is destroyed, hence the tests before each use.
QPointer<TMainForm> Main;

// The one free transformation.
struct TFreeTransform {
  // The window being transformed; it can be destroyed while the state is open, so it is tested
  // again after each return to the event loop.
  QPointer<TNewImgForm> Window;
  // Its presence is the test for an open transformation, in the command rules as well as in the
  // functions below.
  std::unique_ptr<TDeformControl> Overlay;
  // Zero scales and leaves the ratio row usable; another value lets the corners move freely.
  int Mode = 0;
  // Decides what commit and cancel do with the undo item that created the layer.
  bool FromSelection = false;
  // False while the last quadrilateral gave no transformation, which makes the commit refuse.
  bool Valid = true;
  // The image's own handler, kept here until EndLayerTransform puts it back.
  TImageContextPopupEvent SavedPopup;
};
TFreeTransform State;

// The tool-dialog holder of the image (the main window itself, or none).
void SetHolder(QWidget* Holder) {
  if (TDialogHost* Host = CurrentDialogHost()) Host->SetActiveToolDialog(Holder);
}

QAction* Clicked() { return Main ? Main->CommandSender() : nullptr; }
// Tells the copies of a row apart by the menu that is the parent of the clicked action. Without a
// sender the answer is false, so the callers then behave as for the Layer menu.
bool ClickedIn(const char* MenuItemName) {
  const QAction* A = Clicked();
  const auto* M = A ? qobject_cast<const QMenu*>(A->parent()) : nullptr;
  return M && M->menuAction()->objectName() == QString(MenuItemName);
}

// --- rules ---

bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }
// The Layer menu's and the layers pop-up's: not the background, not hidden
// or locked, a picture layer.
bool Transformable(const TEditContext& Ctx) {
  return Ctx.Layer() && !IsBackgroundActive(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) &&
         !IsActiveLayerNonBitmap(Ctx);
}
// The selection pop-up's copy: a visible picture layer under a selection that is not inverted.
bool SelectionTransformable(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  const TSelectionControl* S = Ctx.Selection();
  return TrueColour(Ctx) && L && L->Visible && L->Kind == lkBitmap && S && !S->Inverted();
}
// The copies in the selection pop-up run the Layer menu's rows.
bool EntryRule(const TEditContext& Ctx) {
  return ClickedIn("PopSelTransform") ? SelectionTransformable(Ctx) : Transformable(Ctx);
}
bool Open(const TEditContext&) { return State.Overlay != nullptr; }
// "Conserver les proportions" is for scale mode only.
bool Scaling(const TEditContext& Ctx) { return Open(Ctx) && State.Mode == 0; }

// --- helpers ---

TLayerItem* ActiveLayer() {
  // Asked anew each time rather than stored, so a layer pointer is not held between events.
  return State.Window ? State.Window->Image().GetActiveLayer() : nullptr;
}

void SelectLayerTool() {
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
}

// Gives a default rectangle when no overlay is open, because the main window also holds this
// function as a callback.
TRect OverlayBounds() {
  TRect R;
  if (State.Overlay) State.Overlay->GetBounds(R);
  return R;
}

// The undo step takes the caption the menu shows at that moment; the fallback serves when the form
// or the item is not there.
std::string ItemName(const char* Name, const char* Fallback) {
  const QAction* A = Main ? Main->MenuItem(Name) : nullptr;
  return A ? CleanMenuCaption(StdStr(A->text())) : std::string(Fallback);
}

QMenu* TortionMenu() { return Main ? Main->PopupMenu("PopTortion") : nullptr; }
QAction* TortionItem(const char* Name) { return Main ? Main->MenuItem(Name) : nullptr; }

// Posted, as a key the image window gets, so that the pop-up or the double
// click has finished before the transformation ends.
void PostEnter() {
  if (!State.Window) return;
  // The event must come from new: postEvent takes ownership and Qt deletes it after delivery. The
  // key then arrives in LayerTransformKey as Enter, so there is one commit path.
  QCoreApplication::postEvent(&State.Window->ViewWidget(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
}

// A floating layer made from the selection goes again, and its creation item with it.
void DropFloatingLayer(TEditContext& Ctx) {
  // The current undo item tells which layer was made. Index 0 is left alone, and an index past the
  // end is ignored: with 3 layers only 1 and 2 are deleted. The index has to be read before the
  // command is cancelled below.
  if (auto* Item = dynamic_cast<TUndoLayerItem*>(Ctx.History.GetCurrentItem()))
    if (Item->LayerIndex > 0 && Item->LayerIndex < Ctx.Document.Layers.GetCount())
      Ctx.Navigator.DeleteLayer(Item->LayerIndex);
  CancelCommand(Ctx, false);
}

// --- the works ---

// The selection pop-up's copies first put the selected pixels in a new layer
// (one undo step, kind 17); the Layer menu's hide the selection.
bool PrepareLayer(TCommandWork& Work, bool& FromSelection) {
  TEditContext& Ctx = Work.Ctx;
  FromSelection = ClickedIn("PopSelTransform");
  if (!FromSelection) {
    // The layer itself is transformed here, not the selected pixels, so the outline would only be
    // in the way.
    if (Ctx.Window && Ctx.SelectionShown()) Ctx.Window->HideSelection();
    return true;
  }
  if (Ctx.Window) Ctx.Window->UpdateImageViews();
  // Success is judged by the layer count: 2 before and still 2 after means no layer was made, and
  // the caller stops the command.
  const int Before = Ctx.Document.Layers.GetCount();
  NewLayerFromSelection(Ctx, NewLayerName(Ctx), 0);
  if (Ctx.Document.Layers.GetCount() == Before) return false;
  // Begun only once the layer exists, so a copy that yields nothing adds no undo step.
  BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
  return true;
}

// The mode is a template argument so that the table can hold a plain function for each mode. A
// refusal by either step sets Stop.
template <int Mode>
void FreeTransform(TCommandWork& Work) {
  bool FromSelection = false;
  if (!PrepareLayer(Work, FromSelection) || !StartLayerTransform(Mode, FromSelection)) Work.Stop = true;
}

void ParametricTransform(TCommandWork& Work) {
  bool FromSelection = false;
  if (!PrepareLayer(Work, FromSelection)) {
    Work.Stop = true;
    return;
  }
  // For a selection PrepareLayer has already begun the creation step; a second one would split the
  // command in two for the user's undo.
  if (!FromSelection) BeginUndoableAction(Work.Ctx, ukLayerWhole, Work.Name);
  TRotSelForm& Form = ShowRotSelForm(FromSelection);
  // A drop shadow is drawn only through a transformation: show it at once.
  if (Work.Layer.ShadowParams.Enabled) Form.Preview();
}

void Validate(TCommandWork&) { PopDistorsionValiderClick(); }
void Ratio(TCommandWork&) { PopDistorsionRatioClick(); }
void Abandon(TCommandWork&) { PopDistorsionAnnulerClick(); }

constexpr TCommandRoad D = TCommandRoad::Dialog;
constexpr TCommandNaming I = TCommandNaming::Item;

// Name, caption, -, naming, button, guard, undo kind, work, rule, road, record, Repeat.
const TCommand TransformRows[] = {
    {"MenuCalqueTransformEchelle", "Redimensionner le calque", nullptr, I, nullptr, true, ukLayerWhole,
     FreeTransform<0>, EntryRule, D, nullptr, -1},
    {"MenuCalqueTransformDistort", "Distorsion", nullptr, I, nullptr, true, ukLayerWhole, FreeTransform<1>,
     EntryRule, D, nullptr, -1},
    {"MenuCalqueTransformParams", "Transformation paramétrée...", nullptr, I, nullptr, true, ukLayerWhole,
     ParametricTransform, EntryRule, D, nullptr, -1},
    {"PopDistorsionValider", "Valider", nullptr, I, nullptr, false, ukLayerWhole, Validate, Open, D, nullptr, -1},
    {"PopDistorsionRatio", "Conserver les proportions", nullptr, I, nullptr, false, ukLayerWhole, Ratio, Scaling, D,
     nullptr, -1},
    {"PopDistorsionAnnuler", "Annuler", nullptr, I, nullptr, false, ukLayerWhole, Abandon, Open, D, nullptr, -1},
};

}  // namespace

TDeformControl* LayerTransformOverlay() { return State.Overlay.get(); }
bool LayerTransformValid() { return State.Valid; }

bool StartLayerTransform(int Mode, bool FromSelection) {
  // A second start while one is open is refused, as it would overwrite the saved pop-up handler
  // and the window.
  if (!Main || State.Overlay) return false;
  TNewImgForm* W = Main->GetActiveImageWindow();
  TLayerItem* L = W ? W->Image().GetActiveLayer() : nullptr;
  // An empty image has no rectangle to put handles on.
  if (!L || L->Image.Empty()) return false;
  State.Window = W;
  State.Mode = Mode;
  State.FromSelection = FromSelection;
  State.Valid = true;
  // The main window itself holds the image.
  SetHolder(Main);
  SelectLayerTool();
  // Built in a local and moved into State once it is set up, so until then the rest of the code
  // sees no open transformation.
  auto Overlay = std::make_unique<TDeformControl>(W->Image());
  Overlay->FreeMode = Mode != 0;
  Overlay->ForwardMouseMove = true;
  // The tool cursors "MOV3" inside the quadrilateral, "MOV1" over a handle.
  Overlay->CursorInside = TCursor(15);
  Overlay->CursorHandle = TCursor(13);
  // The quadrilateral starts on the layer's own rectangle: a 100 by 50 layer at (10, 20) gives
  // (10, 20, 110, 70).
  Overlay->SetQuadFromRect(TRect(L->Position.X, L->Position.Y, L->Position.X + L->Image.Width(),
                                 L->Position.Y + L->Image.Height()),
                           true);
  Overlay->OnDblClick = DeformDblClick;
  // Connected after the first quadrilateral is set, so that setting it does not run DeformChange.
  Overlay->OnChange = DeformChange;
  if (QAction* Keep = TortionItem("PopDistorsionRatio")) {
    // The check mark outlives a transformation, so the new overlay takes it over; in distortion
    // mode the item is greyed.
    Overlay->KeepRatio = Keep->isChecked();
    Keep->setEnabled(Mode == 0);
  }
  State.Overlay = std::move(Overlay);
  // Must be saved before the next statement replaces it.
  State.SavedPopup = W->Image().OnContextPopup;
  W->Image().OnContextPopup = [](TMyCustomImage&, TPoint, bool& Handled) {
    // Set even if the pop-up cannot be found, so the image's usual menu stays away while the
    // overlay is open.
    Handled = true;
    if (QMenu* Menu = TortionMenu()) Menu->popup(QCursor::pos());
  };
  Main->SetOverlayEditMode(1, OverlayBounds, LayerTransformKey);
  State.Overlay->SetVisible(true);
  Main->ShowRectStatus(OverlayBounds());
  if (L->ShadowParams.Enabled) UpdateLayerTransformPreview();
  return true;
}

void UpdateLayerTransformPreview() {
  TLayerItem* L = ActiveLayer();
  // Reached from overlay events, so each of the three may have gone.
  if (!State.Overlay || !L || !Main) return;
  Main->BeginBusy("", true);
  // Its destructor pairs EndBusy with BeginBusy on a normal return and on an exception alike. It
  // tests Main and the overlay again, as either may have gone meanwhile.
  struct TEnd {
    ~TEnd() {
      if (Main) Main->EndBusy();
      // The cursor follows on every way out.
      if (State.Overlay) State.Overlay->UpdateCursor();
    }
  } End;
  std::array<TPoint, 4> Corners;
  State.Overlay->GetCorners(Corners);
  // Maps the layer's width and height onto the four corners; null means that these corners give no
  // transformation.
  std::unique_ptr<TTransformation> T = QuadTransformation(Corners, State.Mode != 0, L->Image.Width(), L->Image.Height());
  State.Valid = T != nullptr;
  // An invalid quadrilateral keeps the last valid preview.
  if (T) L->Transformation = std::move(T);
  State.Window->Image().Repaint();
}

bool CommitLayerTransform() {
  if (!State.Overlay || !Main) return false;
  // Tested before anything is released, so the user can go on moving the handles after the beep.
  if (!State.Valid) {
    QApplication::beep();
    return false;
  }
  TLayerItem* L = ActiveLayer();
  std::unique_ptr<TEditContext> Ctx = Main->ActiveEditContext();
  SetHolder(nullptr);
  if (!L || !Ctx) {
    // Without a layer or a context nothing can be applied, but the overlay and the handlers must
    // still be taken down.
    EndLayerTransform();
    return false;
  }
  std::array<TPoint, 4> Corners;
  // Copied now because EndLayerTransform destroys the overlay, while the new selection needs the
  // corners and bounds.
  State.Overlay->GetCorners(Corners);
  const TRect Bounds = OverlayBounds();
  try {
    // A layer floated from the selection already has its creation item as the current step, so
    // creation and transformation are undone together. Otherwise a step is begun before the pixels
    // change.
    if (!State.FromSelection)
      BeginUndoableAction(*Ctx, ukLayerWhole,
                          State.Mode != 0 ? ItemName("MenuCalqueTransformDistort", "Distorsion")
                                          : ItemName("MenuCalqueTransformEchelle", "Redimensionner le calque"));
    L->ApplyTransformation();
    // Redo of the floating layer's creation gives it back transformed.
    if (State.FromSelection)
      if (auto* Item = dynamic_cast<TUndoCreateDeleteLayer*>(Ctx->History.GetCurrentItem())) Item->Retake(*L);
  } catch (...) {
    // The state is closed before the exception goes on; a stale overlay would make each later
    // start fail.
    EndLayerTransform();
    throw;
  }
  const TPoint Quad[4] = {Corners[0], Corners[1], Corners[2], Corners[3]};
  // Has to come before EndLayerTransform, which clears State.Window.
  if (State.Window) State.Window->SetPolygonSelection(Quad, Bounds);
  EndLayerTransform();
  Main->InvalidateImage();
  Main->AfterCommandRefresh();
  return true;
}

void CancelLayerTransform() {
  if (!State.Overlay || !Main) return;
  std::unique_ptr<TEditContext> Ctx = Main->ActiveEditContext();
  // The pending transformation is dropped while the layer still exists; the next step may delete
  // that layer.
  if (TLayerItem* L = ActiveLayer()) L->FreeTransformation();
  // Reads FromSelection before EndLayerTransform resets it.
  if (State.FromSelection && Ctx) DropFloatingLayer(*Ctx);
  SetHolder(nullptr);
  EndLayerTransform();
  Main->InvalidateImage();
}

// The common way out of commit and cancel. It takes down the overlay, the handlers and the edit
// mode but leaves the layer alone, so the caller must first have applied or freed the pending
// transformation.
void EndLayerTransform() {
  if (State.Window) State.Window->Image().OnContextPopup = State.SavedPopup;
  State.SavedPopup = nullptr;
  State.Overlay.reset();
  State.FromSelection = false;
  State.Valid = true;
  if (Main) {
    Main->SetOverlayEditMode(0);
    Main->UpdateStatusInfo();
  }
  // Cleared last, since the pop-up handler is restored through it.
  State.Window = nullptr;
}

void DeformChange(TDeformControl& Sender, TOverlayChangeKind Kind) {
  (void)Sender;
  if (!Main) return;
  // Kind 0 disables the interface and kind 2 enables it again. Kind 1 only refreshes the displayed
  // rectangle, while kind 3 also recomputes the preview, the costly part.
  switch (Kind) {
    case 0: Main->SetInterfaceEnabled(false, false); break;
    case 1: Main->ShowRectStatus(OverlayBounds()); break;
    case 2: Main->SetInterfaceEnabled(true, false); break;
    case 3:
      Main->ShowRectStatus(OverlayBounds());
      UpdateLayerTransformPreview();
      break;
    default: break;
  }
}

void DeformDblClick(TDeformControl&) { PostEnter(); }
void PopDistorsionValiderClick() { PostEnter(); }

void PopDistorsionRatioClick() {
  QAction* Keep = TortionItem("PopDistorsionRatio");
  if (!Keep || !State.Overlay) return;
  // Only the flag is copied from the check mark; the quadrilateral keeps its present shape.
  State.Overlay->KeepRatio = Keep->isChecked();
}

void PopDistorsionAnnulerClick() { CancelLayerTransform(); }

// Key releases go straight to the overlay. Enter and Escape return at once after their call,
// because the overlay may no longer exist then. Escape during a drag falls through to the overlay.
void LayerTransformKey(uint16_t Key, TShiftState Shift, bool Down) {
  if (!State.Overlay) return;
  if (!Down) {
    State.Overlay->ProcessKeyUp(Key, Shift);
    return;
  }
  if (Key == VK_RETURN) {
    CommitLayerTransform();
    return;
  }
  if (Key == VK_ESCAPE && !State.Overlay->IsDragging()) {
    CancelLayerTransform();
    return;
  }
  State.Overlay->ProcessKeyDown(Key, Shift);
}

void InstallTransformCommands(TMainForm& Form) {
  // Set before the rows are added, since their rules and works look up the form through it.
  Main = &Form;
  AddCommands(TransformRows);
}
