/*
 * Provides the commands that show, shape, place, transform, copy and save the selection, each as a
 * row of SelectionRows. A row ties a work to an optional rule: the rule reads the edit context to
 * tell whether the command applies, and the work then changes the selection control or opens a
 * dialog. Works that find nothing to do or fail can raise Work.Stop to end the command.
 * InstallSelectionCommands sets Main and adds the rows; it also hooks up the two menus whose
 * states are worked out as they open. Some works behave differently when the click came from a
 * pop-up, which ClickedIn finds out from the clicked item's parent menu.
 */
#include "tools/SelectionMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/SelectionEdit.h"
#include "document/ShapeManager.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/RectUtils.h"
#include "shell/MainForm.h"
#include "shell/MainRules.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/SelectionDialogs.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Turns null when the form is destroyed, so the code below tests it before use.
QPointer<TMainForm> Main;
// The number in the next proposed file name; SaveShape raises it after a successful write.
int ShapeFileCounter = 1;

// --- what the rules read ---

TSelectionControl* Sel(const TEditContext& Ctx) { return Ctx.Selection(); }
bool Shown(const TEditContext& Ctx) { return Ctx.SelectionShown(); }
// An image of exactly 256 colours still counts as a palette image.
bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }
// The rules may run without a selection control, hence the null test before the shape is read.
bool BitmapShape(const TEditContext& Ctx) { return Sel(Ctx) && Sel(Ctx)->Shape() == ssBitmap; }
// PV: the active layer is a visible picture layer.
bool VisiblePicture(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  return L && L->Visible && L->Kind == lkBitmap;
}
// Tr: the background picture carries a transparent colour.
bool KeyedBackground(const TEditContext& Ctx) {
  // Layer 0 is the background; the count is tested first because a document without layers has no
  // item 0.
  return Ctx.Document.Layers.GetCount() > 0 && Ctx.Document.Layers.GetItem(0).Image.Transparent();
}
bool Inverted(const TEditContext& Ctx) { return Sel(Ctx) && Sel(Ctx)->Inverted(); }

bool HasSelectionToShow(const TEditContext&) {
  // Asks the window instead of Shown, because a hidden selection must keep the command available
  // to bring it back.
  const TNewImgForm* W = Main ? Main->GetActiveImageWindow() : nullptr;
  return W && W->HasSelection;
}
// Index 0, the background, is left out.
bool LayerSelectable(const TEditContext& Ctx) { return Ctx.Document.ActiveIndex > 0 && VisiblePicture(Ctx); }
bool Adaptable(const TEditContext& Ctx) { return Shown(Ctx) && !BitmapShape(Ctx); }
// A negative Kind marks an empty shape memory; PasteShape makes the same test.
bool ShapeCopied(const TEditContext&) { return MemSel().Kind >= 0; }
// Off just for a shown bitmap selection. With no selection shown, the frame can still be switched
// for the next one.
bool FrameSwitchable(const TEditContext& Ctx) { return !(Shown(Ctx) && BitmapShape(Ctx)); }
bool FrameShown(const TEditContext& Ctx) { return Sel(Ctx) && Sel(Ctx)->ShowFrame(); }
bool Animated(const TEditContext& Ctx) { return Sel(Ctx) && Sel(Ctx)->Animated(); }
bool KeepsProportions(const TEditContext& Ctx) { return Sel(Ctx) && Sel(Ctx)->KeepAspect; }
// The pop-up's "Transformation" and "Dupliquer".
bool PopupTransformable(const TEditContext& Ctx) { return TrueColour(Ctx) && !Inverted(Ctx) && VisiblePicture(Ctx); }
bool Duplicable(const TEditContext& Ctx) { return TrueColour(Ctx) && VisiblePicture(Ctx) && !KeyedBackground(Ctx); }
// The Layer menu as a whole, and its "Paramétrage manuel...": not the
// background, not hidden or locked, a picture or a text layer.
bool LayerMenuOn(const TEditContext& Ctx) { return Ctx.Layer() && TrueColour(Ctx) && !KeyedBackground(Ctx); }
bool LayerPlaceable(const TEditContext& Ctx) {
  return LayerMenuOn(Ctx) && !IsBackgroundActive(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) &&
         (!IsActiveLayerNonBitmap(Ctx) || IsTextLayerActive(Ctx));
}
template <int Divisor>
bool DivisorIs(const TEditContext&) {
  // Reads the program-wide divisor, so the check mark follows it wherever it is set.
  return RoundRectDivisor == Divisor;
}

// --- helpers ---

QAction* Clicked() { return Main ? Main->CommandSender() : nullptr; }
// The clicked item lies in that menu (by the menu's item name).
bool ClickedIn(const char* MenuItemName) {
  // Goes by the action's parent object, so it holds for items created as children of their menu. A
  // null sender, as for a command not started from an item, gives false.
  const QAction* A = Clicked();
  const auto* M = A ? qobject_cast<const QMenu*>(A->parent()) : nullptr;
  return M && M->menuAction()->objectName() == QString(MenuItemName);
}

void Show(TEditContext& Ctx) {
  // A context may come without a window; then there is nothing to show and the call does nothing.
  if (Ctx.Window) Ctx.Window->ShowSelection();
}
void Hide(TEditContext& Ctx) {
  if (Ctx.Window) Ctx.Window->HideSelection();
}

// --- the works ---

void ShowOrHide(TCommandWork& Work) {
  // Tests what is on screen, so one command serves both ways.
  if (Work.Ctx.SelectionShown())
    Hide(Work.Ctx);
  else
    Show(Work.Ctx);
}

void SelectAll(TCommandWork& Work) { SelectWholeCanvas(Work.Ctx); }
void SelectLayer(TCommandWork& Work) {
  // No layer could be selected: the command ends without being carried further.
  if (!SelectActiveLayer(Work.Ctx)) Work.Stop = true;
}

// Tags of "Changer la forme": the selection's shape, or from the image
// pop-up the drawing shape with several lines.
template <int Tag>
void ChangeShape(TCommandWork& Work) {
  // Tag is the number of the TMyShape value itself: 0 the rectangle, 1 the ellipse, 10 the
  // polygon. A new item must use the number of its shape.
  if (!Main) return;
  if (ClickedIn("PopImgForme")) {
    Main->SetSelectionShape(TMyShape(Tag), true, 2);
    return;
  }
  TSelectionControl* S = Sel(Work.Ctx);
  if (!S) return;
  // Read before the shape changes and set again at the end, so the new shape takes the place and
  // size of the old one.
  const TRect R = S->SelectionRect();
  // The polygon is drawn from the outline points, which the change would drop.
  TPointsDataEx Points;
  if constexpr (Tag == ssPolygon) S->Outline.SaveToPointsData(Points);
  Main->SetSelectionShape(TMyShape(Tag), false, 1);
  if constexpr (Tag == ssPolygon) S->Outline.LoadFromPointsData(Points);
  S->SetSelectionRect(R);
}

void Invert(TCommandWork& Work) {
  TSelectionControl* S = Sel(Work.Ctx);
  if (!S) return;
  // A bitmap selection is inverted by the tool palette; without a palette nothing happens.
  if (S->Shape() == ssBitmap) {
    if (TOutilsForm* Tools = OutilsForm())
      Tools->InvertWandSelection();
    return;
  }
  // Taken off the screen in its old form before the flag changes, then shown again in the new one.
  Hide(Work.Ctx);
  S->SetInverted(!S->Inverted());
  Show(Work.Ctx);
}

// The number picks the form's use: 0 the selection, 1 the layer, 2 a blank layer.
void ManualSelection(TCommandWork&) { ShowSelParamsForm(0); }
void ManualLayer(TCommandWork& Work) {
  // The form places the layer in this mode, so the selection does not stay on screen beside it.
  Hide(Work.Ctx);
  ShowSelParamsForm(1);
}
void BlankLayer(TCommandWork&) { ShowSelParamsForm(2); }

template <int Anchor>
void Centre(TCommandWork& Work) {
  TSelectionControl* S = Sel(Work.Ctx);
  // Item 0 is read next, so a document without layers has to leave here.
  if (!S || Work.Ctx.Document.Layers.GetCount() == 0) return;
  // The background picture is the reference, not the active layer, so the centring is relative to
  // the image.
  const TBitmap& B = Work.Ctx.Document.Layers.GetItem(0).Image;
  TRect R = S->SelectionRect();
  // Moves R in place. The rows pass anchor 4 for both directions, 9 for horizontal and 10 for
  // vertical.
  AlignRect(R, TRect(0, 0, B.Width(), B.Height()), TAnchorCode(Anchor));
  S->SetSelectionRect(R);
  if (Work.Ctx.Window) Work.Ctx.Window->UpdateStatusInfo();
}

// 0 the square, 1 to 4 the formats.
template <int Format>
void Adapt(TCommandWork& Work) {
  // Entry 0 stands for the square. The decimals matter: 16 / 9 in whole numbers would give 1
  // instead of about 1.78.
  constexpr double Ratios[] = {0, 2.0, 1.5, 4.0 / 3.0, 16.0 / 9.0};
  AdaptSelectionRatio(Work.Ctx, Ratios[Format]);
}

template <bool Shrink>
void GrowShrink(TCommandWork& Work) {
  ShowGrowShrinkDialog(Shrink, Work.Name);
}
void Fringe(TCommandWork&) { ShowFringeDialog(); }

// From the selection pop-up's copy, the selected pixels go first into a new
// layer, turned the same way, in one undo step.
template <int Tag>
void Transform(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  TSelectionControl* S = Sel(Ctx);
  if (!S) return;
  // From the menu, just the outline is transformed, at the end of the function; this branch also
  // makes a layer of the pixels.
  if (ClickedIn("PopSelTransform")) {
    // The row's rule merely asks for a shown selection, so the pop-up's stricter conditions are
    // tested again here.
    if (!PopupTransformable(Ctx)) {
      Work.Stop = true;
      return;
    }
    if (Ctx.Window) Ctx.Window->UpdateImageViews();
    // The layer count before and after tells whether a layer was made; an unchanged count stops
    // the command before the tool changes or an undo step is written.
    const int Before = Ctx.Document.Layers.GetCount();
    // Turns are passed one higher because 0 means no turn, as in Duplicate: the clockwise quarter
    // turn has Tag 2 and goes in as 3.
    NewLayerFromSelection(Ctx, NewLayerName(Ctx), Tag + 1);
    if (Ctx.Document.Layers.GetCount() == Before) {
      Work.Stop = true;
      return;
    }
    if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
    // Comes once the layer exists, so that a failed creation leaves no empty undo step.
    BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
    if (Ctx.Window) {
      Ctx.Window->InvalidateImage();
      Ctx.Window->AfterCommandRefresh();
      Ctx.Window->UpdateCommandStates();
    }
  }
  // Reached from both menus. After the pop-up's branch, it turns the outline the same way as the
  // pixels in the new layer.
  S->TransformShape(TFlipRotateCode(Tag));
}

void Duplicate(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  const int Before = Ctx.Document.Layers.GetCount();
  // The last argument 0 copies the pixels as they stand. The steps that follow match those of
  // Transform, without the change to the outline.
  NewLayerFromSelection(Ctx, NewLayerName(Ctx), 0);
  if (Ctx.Document.Layers.GetCount() == Before) {
    Work.Stop = true;
    return;
  }
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
  if (Ctx.Window) {
    Ctx.Window->InvalidateImage();
    Ctx.Window->AfterCommandRefresh();
    Ctx.Window->UpdateCommandStates();
  }
}

void Frame(TCommandWork& Work) {
  // Without a selection control this does nothing, since the rule also lets the command through
  // when no selection is shown.
  if (TSelectionControl* S = Sel(Work.Ctx)) S->SetShowFrame(!S->ShowFrame());
}

// The smoothing item of the Tag checked in the menu and in the pop-up.
template <int Tag>
void Smoothing(TCommandWork&) {
  if (!Main) return;
  constexpr const char* Menu[] = {"MenuSelAucunLissage", "MenuSelLisser", "MenuSelContourProgressif"};
  constexpr const char* Popup[] = {"PopSelAucunLissage", "PopSelLisser", "PopSelContourProgressif"};
  // The same choice exists in two menus; checking both items keeps them in agreement. For Tag 1
  // these are "MenuSelLisser" and "PopSelLisser".
  for (const char* Name : {Menu[Tag], Popup[Tag]})
    if (QAction* A = Main->MenuItem(Name)) A->setChecked(true);
}

void Animate(TCommandWork& Work) {
  if (TSelectionControl* S = Sel(Work.Ctx)) S->SetAnimated(!S->Animated());
}

template <int Divisor>
void RoundCorners(TCommandWork& Work) {
  // The row has no rule, so the selection may well be hidden; it is remembered here so that the
  // command does not make it appear.
  const bool WasShown = Work.Ctx.SelectionShown();
  Hide(Work.Ctx);
  // Changed while the selection is hidden, so that the old corners are not left on screen. A
  // smaller divisor rounds more: "Faible" sets 4 and "Elevé" sets 2.
  RoundRectDivisor = Divisor;
  if (WasShown) Show(Work.Ctx);
}

void KeepProportions(TCommandWork& Work) {
  TSelectionControl* S = Sel(Work.Ctx);
  if (!S) return;
  S->KeepAspect = !S->KeepAspect;
  // The pop-up's item is set from the new value, not toggled, so it cannot drift away from the
  // flag.
  if (QAction* A = Main ? Main->MenuItem("PopSelRatio") : nullptr) A->setChecked(S->KeepAspect);
}

void CopyShape(TCommandWork& Work) { CopySelectionShape(Work.Ctx); }

void PasteShape(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  TSelectionControl* S = Sel(Ctx);
  // Tested again although the rule ShapeCopied asks the same of the shape memory: the selection
  // control may be missing too.
  if (!S || MemSel().Kind < 0) return;
  // The question comes up when a selection is shown and the context is interactive; otherwise Keep
  // is false without asking. The answer 6 is Yes.
  const bool Keep = Ctx.SelectionShown() && Ctx.Interactive &&
                    ShowMessageBox(UiTextTable.GetTrDlgSel1, mtConfirmation, mbYes | mbNo) == 6;
  const TRect R = TakeCopiedShape(Ctx, Keep);
  // An empty rectangle means that no shape was taken, and the selection is not moved or shown.
  if (R.IsEmpty()) return;
  // With Keep the rectangle goes straight to the selection; without it the main window places it,
  // or the selection takes it directly when there is no main window.
  if (Keep)
    S->SetSelectionRect(R);
  else if (Main)
    Main->PlaceSelectionRect(R);
  else
    S->SetSelectionRect(R);
  Show(Ctx);
}

void LoadShape(TCommandWork&) {
  if (Main) Main->LoadSelectionShape(".qds");
}

void SaveShape(TCommandWork& Work) {
  TSelectionControl* S = Sel(Work.Ctx);
  if (!S || !Main) return;
  std::string Name;
  {
    // The dialog's preview reads files: their errors wait.
    const bool Errors = ShowShapeFileErrors;
    ShowShapeFileErrors = false;
    // Puts the flag back at the end of the block, even if the dialog throws, so the real save
    // further down runs with the user's normal setting.
    struct TRestore {
      bool V;
      ~TRestore() { ShowShapeFileErrors = V; }
    } Restore{Errors};
    // The proposed name uses the counter without raising it, so a cancelled dialog offers the same
    // number next time.
    Name = SaveDialogForExtension(NextShapeFileName(), "Quadrivelle Sélection", Main->DataFolders().Selections, Work.Name);
  }
  if (Name.empty()) {
    Work.Stop = true;
    return;
  }
  // Raised after a successful write alone: if saving shape 3 fails, 3 is offered again.
  if (S->Outline.SaveToFile(Name, S->Shape(), S->SelectionRect())) ++ShapeFileCounter;
}

constexpr TCommandRoad D = TCommandRoad::Dialog;
// Used by the transform rows and "Dupliquer", the works that may add a layer themselves.
constexpr TCommandRoad L = TCommandRoad::Layers;
constexpr TCommandNaming I = TCommandNaming::Item;

// Name, caption, -, naming, button, guard, undo kind, work, rule, road, record, Repeat, check.
const TCommand SelectionRows[] = {
    {"MenuSelSelection", "Afficher la sélection", nullptr, I, "BtnSelection", true, ukImage, ShowOrHide,
     HasSelectionToShow, D, nullptr, -1},
    {"MenuSelTout", "Tout sélectionner", nullptr, I, nullptr, false, ukImage, SelectAll, nullptr, D, nullptr, -1},
    {"MenuSelCalque", "Sélectionner le calque", nullptr, I, nullptr, false, ukImage, SelectLayer, LayerSelectable, D,
     nullptr, -1},
    {"MenuSelRect", "Rectangle", nullptr, I, nullptr, false, ukImage, ChangeShape<0>, nullptr, D, nullptr, -1},
    {"MenuSelEllipse", "Ellipse", nullptr, I, nullptr, false, ukImage, ChangeShape<1>, nullptr, D, nullptr, -1},
    {"MenuSelRoundRect", "Coins arrondis", nullptr, I, nullptr, false, ukImage, ChangeShape<2>, nullptr, D, nullptr,
     -1},
    {"MenuSelLosange", "Losange", nullptr, I, nullptr, false, ukImage, ChangeShape<9>, nullptr, D, nullptr, -1},
    {"MenuSelTriangle1", "Triangle base en bas", nullptr, I, nullptr, false, ukImage, ChangeShape<5>, nullptr, D,
     nullptr, -1},
    {"MenuSelTriangle3", "Triangle base à gauche", nullptr, I, nullptr, false, ukImage, ChangeShape<6>, nullptr, D,
     nullptr, -1},
    {"MenuSelTriangle2", "Triangle base en haut", nullptr, I, nullptr, false, ukImage, ChangeShape<7>, nullptr, D,
     nullptr, -1},
    {"MenuSelTriangle4", "Triangle base à droite", nullptr, I, nullptr, false, ukImage, ChangeShape<8>, nullptr, D,
     nullptr, -1},
    {"MenuSelPolygone", "Polygone", nullptr, I, nullptr, false, ukImage, ChangeShape<10>, nullptr, D, nullptr, -1},
    {"MenuSelInverser", "Inverser", nullptr, I, nullptr, false, ukImage, Invert, Shown, D, nullptr, -1},
    {"MenuSelParams", "Paramétrage manuel...", nullptr, I, nullptr, false, ukImage, ManualSelection, nullptr, D,
     nullptr, -1},
    {"MenuSelCentre1", "Dans l'image", nullptr, I, nullptr, false, ukImage, Centre<4>, Shown, D, nullptr, -1},
    {"MenuSelCentre2", "Horizontalement", nullptr, I, nullptr, false, ukImage, Centre<9>, Shown, D, nullptr, -1},
    {"MenuSelCentre3", "Verticalement", nullptr, I, nullptr, false, ukImage, Centre<10>, Shown, D, nullptr, -1},
    {"MenuSelAdapter0", "Carré", nullptr, I, nullptr, false, ukImage, Adapt<0>, Adaptable, D, nullptr, -1},
    {"MenuSelAdapter1", "Format 2:1", nullptr, I, nullptr, false, ukImage, Adapt<1>, Adaptable, D, nullptr, -1},
    {"MenuSelAdapter2", "Format 3:2", nullptr, I, nullptr, false, ukImage, Adapt<2>, Adaptable, D, nullptr, -1},
    {"MenuSelAdapter3", "Format 4:3", nullptr, I, nullptr, false, ukImage, Adapt<3>, Adaptable, D, nullptr, -1},
    {"MenuSelAdapter4", "Format 16:9", nullptr, I, nullptr, false, ukImage, Adapt<4>, Adaptable, D, nullptr, -1},
    {"MenuSelDilater", "Dilater...", nullptr, I, nullptr, false, ukImage, GrowShrink<false>, Shown, D, nullptr, -1},
    {"MenuSelContracter", "Contracter...", nullptr, I, nullptr, false, ukImage, GrowShrink<true>, Shown, D, nullptr,
     -1},
    {"MenuSelFrange", "Frange...", nullptr, I, nullptr, false, ukImage, Fringe, Shown, D, nullptr, -1},
    {"MenuTransformSymHoriz", "Symétrie verticale", nullptr, I, nullptr, false, ukCreateLayer, Transform<0>, Shown,
     L, nullptr, -1},
    {"MenuTransformSymVerti", "Symétrie horizontale", nullptr, I, nullptr, false, ukCreateLayer, Transform<1>, Shown,
     L, nullptr, -1},
    {"MenuTransform90h", "Rotation 90° horaire", nullptr, I, nullptr, false, ukCreateLayer, Transform<2>, Shown, L,
     nullptr, -1},
    {"MenuTransform90a", "Rotation 90° antihoraire", nullptr, I, nullptr, false, ukCreateLayer, Transform<3>, Shown,
     L, nullptr, -1},
    {"MenuTransform180", "Rotation 180°", nullptr, I, nullptr, false, ukCreateLayer, Transform<4>, Shown, L, nullptr,
     -1},
    {"MenuSelReperes", "Cadre de délimitation", nullptr, I, nullptr, false, ukImage, Frame, FrameSwitchable, D,
     nullptr, -1, FrameShown},
    {"MenuSelAucunLissage", "Aucun", nullptr, I, nullptr, false, ukImage, Smoothing<0>, TrueColour, D, nullptr, -1},
    {"MenuSelLisser", "Lisser", nullptr, I, nullptr, false, ukImage, Smoothing<1>, TrueColour, D, nullptr, -1},
    {"MenuSelContourProgressif", "Contour progressif", nullptr, I, nullptr, false, ukImage, Smoothing<2>, TrueColour,
     D, nullptr, -1},
    {"MenuSelAnimer", "Animer la sélection", nullptr, I, nullptr, false, ukImage, Animate, nullptr, D, nullptr, -1,
     Animated},
    {"MenuSelRoundRectDivisor1", "Faible", nullptr, I, nullptr, false, ukImage, RoundCorners<4>, nullptr, D, nullptr,
     -1, DivisorIs<4>},
    {"MenuSelRoundRectDivisor2", "Moyen", nullptr, I, nullptr, false, ukImage, RoundCorners<3>, nullptr, D, nullptr,
     -1, DivisorIs<3>},
    {"MenuSelRoundRectDivisor3", "Elevé", nullptr, I, nullptr, false, ukImage, RoundCorners<2>, nullptr, D, nullptr,
     -1, DivisorIs<2>},
    {"MenuSelCopier", "Copier la forme", nullptr, I, nullptr, false, ukImage, CopyShape, Shown, D, nullptr, -1},
    {"MenuSelColler", "Coller la forme", nullptr, I, nullptr, false, ukImage, PasteShape, ShapeCopied, D, nullptr,
     -1},
    {"MenuSelCharger", "Charger une forme...", nullptr, I, nullptr, false, ukImage, LoadShape, nullptr, D, nullptr,
     -1},
    {"MenuSelEnregistrer", "Enregistrer la forme...", nullptr, I, nullptr, false, ukImage, SaveShape, Shown, D,
     nullptr, -1},
    // The pop-up's own.
    {"PopSelDupliquer", "Dupliquer", nullptr, I, nullptr, false, ukCreateLayer, Duplicate, Duplicable, L, nullptr,
     -1},
    {"PopSelRatio", "Conserver les proportions", nullptr, I, nullptr, false, ukImage, KeepProportions, nullptr, D,
     nullptr, -1, KeepsProportions},
    // The Layer menu's two items of the manual parameters dialog.
    {"MenuCalqueParams", "Paramétrage manuel...", nullptr, I, nullptr, false, ukLayerWhole, ManualLayer,
     LayerPlaceable, D, nullptr, -1},
    {"MenuCalqueVierge", "Vierge...", "Nouveau", TCommandNaming::ParentAndItem, nullptr, false, ukCreateLayer,
     BlankLayer, LayerMenuOn, D, nullptr, -1},
};

// "Changer la forme" opening: the item of the reference shape checked and
// off, the others on; "Polygone" needs outline points of a polygon.
void ShapeMenuOpening() {
  // Decides between the selection's shape and the drawing shape by the name of the menu item that
  // was opened, then goes through the sub-menu's items. Without an active image the items keep
  // their last state.
  if (!Main) return;
  const QAction* Opened = Main->CommandSender();
  const bool Drawing = Opened && Opened->objectName() == "PopImgForme";
  TNewImgForm* W = Main->GetActiveImageWindow();
  if (!W) return;
  const TSelectionControl& S = W->Selection();
  // As a plain number, to be compared with the items' tags below.
  const int Reference = Drawing ? int(W->Image().SelShape()) : int(S.Shape());
  QMenu* Menu = Opened ? Opened->menu() : nullptr;
  if (!Menu) return;
  const QList<QAction*> Items = Menu->actions();
  for (QAction* A : Items) {
    if (A->isSeparator()) continue;
    // Relies on each item's tag holding the number of its shape, the same numbers as ChangeShape
    // takes.
    const bool Current = Tag(A) == Reference;
    A->setCheckable(true);
    A->setChecked(Current);
    // The current shape cannot be chosen again; the others are switched on here, which also undoes
    // an earlier disabling.
    A->setEnabled(!Current);
  }
  if (!Drawing && !Items.isEmpty()) {
    // Found by position: "Polygone" has to remain the last item of the menu. This follows the
    // loop, which would otherwise switch the item on again.
    QAction* Polygon = Items.back();
    if (S.Outline.Points.empty() || S.Shape() == ssBitmap) Polygon->setEnabled(false);
  }
}

// Lists just the items whose state in the pop-up differs from a plain row's rule. A null context
// is allowed and switches each of them off.
TMenuStates SelectionPopupStates(const TEditContext* Ctx) {
  TMenuStates S;
  auto Add = [&S](const char* Name, bool Enabled) {
    TItemState Item;
    Item.Name = Name;
    Item.Enabled = Enabled;
    S.Items.push_back(std::move(Item));
  };
  Add("PopSelTransform", Ctx && PopupTransformable(*Ctx));
  // Their copies there follow the sub-menu, not the Layer menu's rules.
  Add("MenuCalqueTransformDistort", Ctx && PopupTransformable(*Ctx));
  Add("MenuCalqueTransformParams", Ctx && PopupTransformable(*Ctx));
  // Smoothing needs true colour alone, so it stays available on an inverted selection where the
  // transformations are off.
  Add("PopSelLissage", Ctx && TrueColour(*Ctx));
  return S;
}

}  // namespace

// Does not change the counter, so it can be called repeatedly and gives the same name until a
// shape is saved.
std::string NextShapeFileName() { return ShapeFileDefaultName(ShapeFileCounter); }
void ResetShapeFileCounter() { ShapeFileCounter = 1; }

void InstallSelectionCommands(TMainForm& Form) {
  // Set before the rows are added, because their rules and works read it.
  Main = &Form;
  AddCommands(SelectionRows);
  Form.SetCommand("MenuSelForme", [] { ShapeMenuOpening(); });
  Form.SetCommand("PopSel", [&Form] {
    QMenu* Menu = Form.PopupMenu("PopSel");
    if (!Menu) return;
    // Owned here until the states are applied, since both calls below use the raw pointer. It may
    // be null when no image is active, which SelectionPopupStates allows.
    const std::unique_ptr<TEditContext> Ctx = Form.ActiveEditContext();
    Form.ApplyMenuStates(Menu, SelectionPopupStates(Ctx.get()), Ctx.get());
  });
}
