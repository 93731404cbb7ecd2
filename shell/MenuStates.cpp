// The menus' item states, computed from the program's state when a menu
// opens and before a shortcut is matched; the layer expansion test.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/ui/NewImgForm.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "raster/effects/Pattern32.h"
#include "shell/ExplorerLink.h"
#include "shell/MainForm.h"
#include "shell/MainRules.h"
#include "widgets/SpecialEdit.h"

namespace {

// The code finds each drop-down as the name plus "Menu", so "MenuEdition" leads to the QMenu named
// "MenuEditionMenu"; a name with no such QMenu is skipped.
constexpr const char* TopMenus[] = {"MenuFichier", "MenuEdition", "MenuCalque", "MenuSelection", "MenuImage",
                                    "MenuReglage", "MenuFiltre", "MenuAffichage", "MenuOutils", "MenuFenetre",
                                    "MenuAide"};

// An entry of the Window menu's list of open images: it brings its image back.
bool IsWindowListEntry(const QAction* a) {
  // The stored pointer is only compared with the open windows, never followed, so an entry left
  // over from a closed window simply fails to match.
  const void* w = a->data().value<void*>();
  if (!w) return false;
  for (const TNewImgForm* open : ImageWindows())
    if (open == w) return true;
  return false;
}

// An item that runs nothing stays disabled; a sub-menu follows the rules.
bool Runnable(const QAction* a) {
  return a->menu() != nullptr || TMainForm::HasCommand(a) || IsWindowListEntry(a);
}

// A sub-menu whose entries are all disabled is disabled itself (deepest
// first); one this rule disabled is judged again at the next opening.
constexpr const char* EmptySubMenu = "EmptySubMenu";

// Undoes the last DisableEmptySubMenus. Only marked sub-menus are enabled again, so one that a
// rule switched off stays off. It has to run before the states are applied, or a sub-menu whose
// entries came back would remain disabled.
void ReleaseEmptySubMenus(QMenu* menu) {
  for (QAction* a : menu->actions())
    if (QMenu* sub = a->menu()) {
      ReleaseEmptySubMenus(sub);
      if (a->property(EmptySubMenu).toBool()) {
        a->setProperty(EmptySubMenu, false);
        a->setEnabled(true);
      }
    }
}

// Tells whether the menu has a visible, enabled entry. A sub-menu with two disabled items returns
// false, so its own entry is disabled and marked; a sub-menu without entries is treated the same
// way.
bool DisableEmptySubMenus(QMenu* menu) {
  bool any = false;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    // The recursive call stands before the enabled test so that menus nested in an already
    // disabled sub-menu are judged too. Such a sub-menu gets no mark, since this rule did not
    // disable it.
    if (QMenu* sub = a->menu(); sub && !DisableEmptySubMenus(sub) && a->isEnabled()) {
      a->setEnabled(false);
      a->setProperty(EmptySubMenu, true);
    }
    // Read after the step above, so a sub-menu just disabled no longer counts and the disabling
    // can climb to its parent.
    any = any || a->isEnabled();
  }
  return any;
}

// Looks at the menu's own entries first and at nested ones afterwards, so a direct entry wins over
// a deeper one of the same name.
QAction* FindItem(QMenu* menu, const std::string& name) {
  const QString n = QString::fromStdString(name);
  for (QAction* a : menu->actions())
    if (a->objectName() == n) return a;
  return menu->findChild<QAction*>(n);
}

// All covers the menu's direct entries and goes first; the single items then override it. With All
// false and one item Enabled true, that item alone is switched on, provided it is runnable. Values
// not given leave the action as it was.
void Apply(QMenu* menu, const TMenuStates& states) {
  if (states.All)
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) a->setEnabled(*states.All && Runnable(a));
  for (const TItemState& s : states.Items) {
    QAction* a = FindItem(menu, s.Name);
    if (!a) continue;
    if (s.Visible) a->setVisible(*s.Visible);
    if (s.Caption) a->setText(QString::fromStdString(*s.Caption));
    if (s.Checked && a->isCheckable()) a->setChecked(*s.Checked);
    if (s.Enabled) a->setEnabled(*s.Enabled && Runnable(a));
  }
}

}  // namespace

// The edit context is owned here and only lent to ApplyMenuStates, so it has to live until that
// call returns.
void TMainForm::MenuOpening(QMenu* menu) {
  if (!menu) return;
  const std::unique_ptr<TEditContext> edit = ActiveEditContext();
  ApplyMenuStates(menu, MenuContext(), edit.get());
}

void TMainForm::ApplyMenuStates(QMenu* menu, const TMenuContext& context, const TEditContext* edit) {
  ApplyMenuStates(menu, MenuStates(StdStr(menu->menuAction()->objectName()), context), edit);
}

void TMainForm::ApplyMenuStates(QMenu* menu, const TMenuStates& states) {
  const std::unique_ptr<TEditContext> edit = ActiveEditContext();
  ApplyMenuStates(menu, states, edit.get());
}

// The order matters: old empty marks are lifted, the menu's own rules are applied, the command
// rows fill in what those rules do not name, and the empty sub-menus are judged last, on the final
// states.
void TMainForm::ApplyMenuStates(QMenu* menu, const TMenuStates& states, const TEditContext* edit) {
  ReleaseEmptySubMenus(menu);
  Apply(menu, states);
  ApplyCommandRules(menu, states, edit);
  DisableEmptySubMenus(menu);
}

void TMainForm::ApplyCommandRules(QMenu* menu, const TMenuStates& states, const TEditContext* edit) {
  // A menu its rules switch off as a whole stays off, sub-menus included.
  const bool menuOn = !states.All || *states.All;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (QMenu* sub = a->menu()) {
      // Sub-menus get the same states, so a rule of the top menu naming an item also shields it
      // from its row at a deeper level.
      ApplyCommandRules(sub, states, edit);
      continue;
    }
    // An item may have no command of its own and borrow one from its owner; it is passed over when
    // neither has one.
    const QAction* owner = CommandOwner(a);
    if (!HasCommand(a) && !HasCommand(owner)) continue;
    // The menu's own rule for an item holds over its row's.
    const std::string name = StdStr(a->objectName());
    const std::string ownerName = owner ? StdStr(owner->objectName()) : std::string();
    if (states.Find(name) || (owner && states.Find(ownerName))) continue;
    // A twin with a row of its own (a stricter pop-up rule) takes that row.
    const TCommand* row = FindCommand(name);
    if (!row && owner) row = FindCommand(ownerName);
    if (!row) continue;
    // All three must hold: with the menu switched off as a whole, an item stays disabled even if
    // its row would allow it.
    a->setEnabled(menuOn && CommandRunnable(*row, edit) && Runnable(a));
    // Without an edit context the tick is cleared rather than left from the last image.
    if (row->Checked && a->isCheckable()) a->setChecked(edit && row->Checked(*edit));
  }
}

// Takes a snapshot of the program's state for the rules. The fields filled under c.Image keep
// their defaults when there is no image window or no active layer.
TMenuContext TMainForm::MenuContext() {
  TMenuContext c;
  TNewImgForm* w = GetActiveImageWindow();
  TMyImageLayered* d = w ? &w->Image() : nullptr;
  const TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  // Both pointers are needed below, so this one flag guards every use of d, l and w in the block.
  c.Image = d && l;
  c.ToolDialog = FActiveToolDialog != nullptr;
  c.AnyImageWindow = !ImageWindows().empty();
  c.PrinterInstalled = FPrintingPossible;
  c.ScanningPossible = FScanningPossible;
  c.ClipboardImage = ClipboardHasImage(false);
  c.AnyWindowHasUndo = AnyUndoHistory();
  c.PatternNotEmpty = !CurrentPattern.IsEmpty();
  c.PluginsPresent = FPluginsPresent;
  c.ToolPaletteSetting = FSettings.ToolsPalette;
  c.BorderShadow = FSettings.BorderShadow;
  c.ExplorerVisible = CurrentExplorerLink() && CurrentExplorerLink()->IsExplorerVisible();
  const TLastFilter& repeat = LastFilter();
  c.RepeatStored = bool(repeat.Handler);
  c.RepeatName = repeat.Name;
  c.RepeatKind = repeat.Kind;
  // A negative Kind counts as no copied shape.
  c.CopiedShape = MemSel().Kind >= 0;
  if (c.Image) {
    const TLayerItem& b = d->Layers.GetItem(0);
    c.TrueColor = IsTrueColor();
    c.Editable = l->Visible && !l->Locked;
    c.PictureLayer = l->Kind == lkBitmap;
    c.ActiveLayerVisible = l->Visible;
    c.ActiveLayerHasMask = !l->Mask.Empty();
    c.NoTransparentColor = !b.Image.Transparent();
    c.BackgroundAlpha = IsBackgroundTransparent(true);
    c.BackgroundHasMask = !b.Mask.Empty();
    c.BackgroundLocked = b.Locked;
    c.BackgroundVisible = b.Visible;
    c.BackgroundNeedsNoChecker = !d->BackgroundNeedsChecker();
    c.LayerCount = d->Layers.GetCount();
    c.BackgroundActive = d->ActiveIndex == 0;
    c.AnyLayerVisible = AnyLayerVisible(*ActiveEditContext());
    // Index 0 is the background, so only a visible bitmap layer above it qualifies.
    c.SelectLayerPossible = d->ActiveIndex > 0 && l->Visible && l->Kind == lkBitmap;
    const TSelectionControl& s = w->Selection();
    c.SelectionShown = s.Visible();
    c.Inverted = s.Inverted();
    c.BitmapShape = s.Shape() == ssBitmap;
    c.RectShape = s.Shape() == ssRect;
    c.SelFrame = s.ShowFrame();
    c.SelAnimated = s.Animated();
    c.HasSelectionFlag = w->HasSelection;
    // A file name without a folder part marks the image as untitled.
    c.Untitled = ExtractFileDir(w->FileName).empty();
    c.Modified = w->IsImageModified();
    const TUndoList& u = w->UndoList();
    const TUndoBmpItem* current = u.GetCurrentItem();
    c.HasUndo = current != nullptr;
    c.HasRedo = u.GetNextItem() != nullptr;
    if (const TUndoBmpItem* next = u.GetNextItem()) c.RedoName = next->Name;
    if (current) {
      c.UndoName = current->Name;
      c.UndoKind = current->GetParam(uvKind);
      c.UndoNoFade = current->GetParam(uvNoFade) != 0;
    }
    c.Grid = d->ShowGrid;
    c.GridSnap = d->GridAlign;
    // A negative target means there is no further zoom step in that direction.
    c.ZoomIn = ZoomStepTarget(d->GetZoom(), 0) >= 0;
    c.ZoomOut = ZoomStepTarget(d->GetZoom(), 2) >= 0;
    c.ZoomBoxIndex = FEdiZoom ? FEdiZoom->ItemIndex() : 0;
  }
  return c;
}

// Gives the position of the first ticked item, so the order of the names is the meaning of the
// result: with only the third ticked it returns 2. With none ticked or found it returns 1.
int TMainForm::SelectionSmoothing() {
  for (int i = 0; i < 3; ++i) {
    constexpr const char* names[3] = {"MenuSelAucunLissage", "MenuSelLisser", "MenuSelContourProgressif"};
    if (const QAction* a = MenuItem(names[i]); a && a->isChecked()) return i;
  }
  return 1;
}

// Call it once: every call adds new connections, and a second one would compute the states twice
// at each opening.
void TMainForm::InstallMenuStates() {
  for (const char* name : TopMenus)
    if (QMenu* m = findChild<QMenu*>(QString(name) + "Menu"))
      connect(m, &QMenu::aboutToShow, this, [this, m] { MenuOpening(m); });
  if (QMenu* m = PopupMenu("PopCalque")) connect(m, &QMenu::aboutToShow, this, [this, m] { MenuOpening(m); });
}

// Brings the menus up to date without opening them, since a disabled QAction does not answer its
// shortcut. One context serves all of them, and FRefreshingMenus turns away a nested call made
// while the states are being applied.
void TMainForm::RefreshMenusForShortcut() {
  if (!isActiveWindow() || FRefreshingMenus) return;
  FRefreshingMenus = true;
  const TMenuContext context = MenuContext();
  const std::unique_ptr<TEditContext> edit = ActiveEditContext();
  for (const char* name : TopMenus)
    if (QMenu* m = findChild<QMenu*>(QString(name) + "Menu")) ApplyMenuStates(m, context, edit.get());
  FRefreshingMenus = false;
}
