// The main menu's trees and the main window's pop-up menus: every item with
// its component name, caption, shortcut and tag. Items whose command is not
// built yet stay disabled; SetCommand gives an item its command.
#include <QAction>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>
#include <span>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "shell/ActiveEditContext.h"
#include "shell/MenuRow.h"
#include "widgets/FoncUtils.h"
#include "widgets/MenuDrawing.h"
#include "widgets/ThemeFlags.h"

namespace {

constexpr TMenuRow kMainMenuRows[] = {
#define QD_MAIN_MENU_ROWS
#include "shell/MenuTrees.inc"
#undef QD_MAIN_MENU_ROWS
};

constexpr TMenuRow kPopupMenuRows[] = {
#define QD_POPUP_MENU_ROWS
#include "shell/MenuTrees.inc"
#undef QD_POPUP_MENU_ROWS
};

// Pop-up items that run the command of a main-menu item (the command tells
// them apart by TMainForm::CommandSender).
struct TTwin {
  const char* Item;
  const char* CommandOf;
};
constexpr TTwin kTwins[] = {
    {"PopImgUndo", "MenuEditionUndo"},
    {"PopImgRedo", "MenuEditionRedo"},
    {"PopImgCopier", "MenuEditionCopier"},
    {"PopImgCopierFusion", "MenuEditionCopierFusion"},
    {"PopImgColler", "MenuEditionCollerSel"},
    {"PopImgSelAll", "MenuSelTout"},
    {"PopImgRedim", "MenuImageRedim"},
    {"PopImgZone", "MenuImageZone"},
    {"PopImgAdapter", "MenuImageAdapter"},
    {"PopImgEnregistrer", "MenuFichierEnregistrer"},
    {"PopImgEnregistrerSous", "MenuFichierEnregistrerSous"},
    {"PopImgFermer", "MenuFichierFermer"},
    {"PopSelCR", "MenuEditionContourRempl"},
    {"PopSelRecadrer", "MenuImageRecadrer"},
    {"PopSelCouper", "MenuEditionCouper"},
    {"PopSelCopier", "MenuEditionCopier"},
    {"PopSelCopierFusion", "MenuEditionCopierFusion"},
    {"PopSelCollerIn1", "MenuEditionCollerIn1"},
    {"PopSelCollerIn2", "MenuEditionCollerIn2"},
    {"PopSelEffacer", "MenuEditionEffacer"},
    {"PopSelInvert", "MenuSelInverser"},
    {"PopSelParams", "MenuSelParams"},
    {"PopSelAucunLissage", "MenuSelAucunLissage"},
    {"PopSelLisser", "MenuSelLisser"},
    {"PopSelContourProgressif", "MenuSelContourProgressif"},
    {"PopSelMasquer", "MenuSelSelection"},
    {"PopFormNouveau", "MenuFichierNouveau"},
    {"PopFormOuvrir", "MenuFichierOuvrir"},
    {"PopFormColler", "MenuEditionCollerImg"},
    {"PopFormTwain", "MenuTwainNumeriser"},
    {"PopFormReorganiser", "MenuFenetreCascade"},
    {"PopFormFermer", "MenuFichierFermerTout"},
    {"PopCalqueRenommer", "MenuCalqueRenommer"},
    {"PopCalqueOptions", "MenuCalqueOptions"},
    {"PopCalqueParams", "MenuCalqueParams"},
    {"PopCalqueRedim", "MenuCalqueTransformEchelle"},
    {"PopCalqueDistort", "MenuCalqueTransformDistort"},
    {"PopCalqueTransformParams", "MenuCalqueTransformParams"},
    {"PopCalqueEditAlpha", "MenuCalqueEditAlpha"},
    {"PopEditionCollageAlpha", "MenuEditionCollageAlpha"},
    {"PopCalqueTxtToCalque", "MenuCalqueTxtToCalque"},
    {"PopCalqueFusionOmbre", "MenuCalqueFusionOmbre"},
    {"PopCalqueFusionPrev", "MenuCalqueFusionPrev"},
    {"PopCalqueDupliquer", "MenuCalqueDupliquer"},
    {"PopCalqueSupprimer", "MenuCalqueSupprimer"},
};

constexpr const char* kCommandOf = "CommandOf";

bool IsSeparator(const TMenuRow& row) { return std::string_view(row.Caption) == "-"; }

}  // namespace

// Builds the rows under the bar (menus of depth 0 on it) or as pop-up menus
// owned by the main window; every item gets its name, caption, shortcut,
// tag, check and visibility. An item runs its command when clicked, a menu
// (its menu action, named like the menu) when it opens.
void TMainForm::BuildMenuRows(std::span<const TMenuRow> rows, bool onBar) {
  std::vector<QMenu*> parents;
  std::vector<QActionGroup*> groups;  // the open radio group per depth
  for (size_t i = 0; i < rows.size(); ++i) {
    const TMenuRow& row = rows[i];
    const size_t depth = size_t(row.Depth);
    parents.resize(depth);
    groups.resize(depth + 1, nullptr);
    const bool sub = (row.Flags & mfSub) || (i + 1 < rows.size() && rows[i + 1].Depth > row.Depth);
    QAction* a = nullptr;
    if (depth == 0) {
      QMenu* m = nullptr;
      if (onBar) {
        m = menuBar()->addMenu(QStr(row.Caption));
        m->setObjectName(QString(row.Name) + "Menu");
        m->menuAction()->setObjectName(row.Name);
      } else {
        m = new QMenu(this);
        m->setObjectName(row.Name);
        m->menuAction()->setObjectName(row.Name);
      }
      // The command of a menu is its opening handler.
      connect(m, &QMenu::aboutToShow, this, [this, a = m->menuAction()] { RunCommand(a); });
      parents.push_back(m);
      groups.assign(groups.size(), nullptr);
      continue;
    }
    QMenu* parent = parents[depth - 1];
    if (sub) {
      QMenu* m = parent->addMenu(QStr(row.Caption));
      m->setObjectName(QString(row.Name) + "Menu");
      a = m->menuAction();
      connect(m, &QMenu::aboutToShow, this, [this, a] { RunCommand(a); });
      parents.push_back(m);
    } else if (IsSeparator(row)) {
      a = parent->addSeparator();
    } else {
      a = parent->addAction(QStr(row.Caption));
      if (row.Shortcut[0]) a->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
      a->setCheckable(row.Flags & (mfCheck | mfChecked | mfRadio));
      a->setChecked(row.Flags & mfChecked);
      // Commands of later work exist, disabled, until they are built.
      a->setEnabled(false);
      connect(a, &QAction::triggered, this, [this, a] { RunCommand(a); });
    }
    a->setObjectName(row.Name);
    SetTag(a, row.Tag);
    if (row.Flags & mfHidden) a->setVisible(false);
    // Radio siblings: one exclusive group until another kind of row comes.
    if (row.Flags & mfRadio) {
      if (!groups[depth]) groups[depth] = new QActionGroup(parent);
      groups[depth]->addAction(a);
    } else {
      groups[depth] = nullptr;
    }
    if (depth + 1 < groups.size()) std::fill(groups.begin() + long(depth) + 1, groups.end(), nullptr);
  }
}

void TMainForm::BuildMenus() {
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName("ClientArea");
  FMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(FMdiArea);

  BuildMenuRows(kMainMenuRows, true);
  BuildMenuRows(kPopupMenuRows, false);
  for (const TTwin& t : kTwins)
    if (QAction* item = MenuItem(t.Item)) SetCommandOf(item, QString(t.CommandOf));


  // The commands that exist so far.
  BuildFileCommands();
  SetCommand("MenuFichierQuiter", [this] { close(); });
  SetCommand("MenuFichierFermer", [this] { FMdiArea->closeActiveSubWindow(); });
  SetCommand("MenuEditionUndo", [this] {
    if (auto ctx = ::ActiveEditContext()) MenuEditionUndoClick(*ctx, false);
  });
  SetCommand("MenuEditionRedo", [this] {
    if (auto ctx = ::ActiveEditContext()) MenuEditionRedoClick(*ctx, false);
  });
  SetCommand("MenuEditionRepeter", [] {
    // Repeat runs from a menu item: a failure is reported here, not thrown into the event loop.
    try {
      if (auto ctx = ::ActiveEditContext()) MenuEditionRepeterClick(*ctx);
    } catch (...) {
      ReportCommandException();
    }
  });
  for (const char* name : {"MenuAffichageMaximiser", "MenuCadreOmbre", "MenuAfficherLisser",
                           "MenuAffichageBarreFiltres", "MenuAffichageOutils", "MenuAffichageMiniature1",
                           "MenuAffichageMiniature2", "MenuAffichageMiniature3", "MenuAffichageMiniature4"})
    MenuItem(name)->setEnabled(true);
  connect(MenuItem("MenuAffichageMaximiser"), &QAction::toggled, this,
          [this](bool on) { FSettings.MaximizeImgWin = on; });
  connect(MenuItem("MenuCadreOmbre"), &QAction::toggled, this, [this](bool on) { FSettings.BorderShadow = on; });
  connect(MenuItem("MenuAfficherLisser"), &QAction::toggled, this, [this](bool on) { FSettings.Antialias = on; });
  connect(MenuItem("MenuAffichageBarreFiltres"), &QAction::toggled, this,
          [this](bool on) { FSettings.FilterBar = on; });
  connect(MenuItem("MenuAffichageOutils"), &QAction::toggled, this,
          [this](bool on) { FSettings.ToolsPalette = on; });
  for (int i = 0; i < 4; ++i)
    connect(MenuItem("MenuAffichageMiniature" + IntToStr(i + 1)), &QAction::toggled, this, [this, i](bool on) {
      if (on) FSettings.ThumbSize = i;
    });
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this] { RefreshCommandStates(); });
  // The bar's menus make a menu loop of the main window.
  for (QAction* top : menuBar()->actions()) {
    connect(top->menu(), &QMenu::aboutToShow, this, [this] { BeginMenuLoop(); });
    connect(top->menu(), &QMenu::aboutToHide, this, [this] { EndMenuLoop(); });
  }
}

// With the modern menu look, the main menu and the seven pop-ups are
// owner-drawn; the bar itself only on systems older than Vista.
void TMainForm::InstallMenuLook() {
  if (!FSettings.XPMenu) return;
  MenuDrawing.FadeBand = !IsVistaOrLater;
  MenuDrawing.HighlightText = false;
  MenuDrawing.HorizontalGradient = !IsVistaOrLater;
  InstallMainMenuDrawing(menuBar(), !IsVistaOrLater);
  for (const char* name : {"PopImg", "PopSel", "PopForm", "PopZoom", "PopCalque", "PopTortion", "PopPath"})
    InstallPopupMenuDrawing(PopupMenu(name));
}

bool TMainForm::event(QEvent* event) {
  if (event->type() == PopupLoopBeginEvent) {
    BeginMenuLoop();
    return true;
  }
  if (event->type() == PopupLoopEndEvent) {
    EndMenuLoop();
    return true;
  }
  return QMainWindow::event(event);
}

void TMainForm::BeginMenuLoop() {
  ClearMousePositionStatus();
  if (TNewImgForm* w = CurrentImageWindow()) w->BrushCursor().HideOutline(false);
}

void TMainForm::EndMenuLoop() {
  if (TNewImgForm* w = CurrentImageWindow()) UpdateToolCursor(*w);
}

namespace {

// A copy of a main-menu item: caption, tag and (unless told otherwise) the
// image index go with it; its click runs the item's command.
QAction* CopyItem(QMenu* into, const QAction* item, bool withTag, bool withIcon) {
  QAction* copy = into->addAction(item->text());
  if (withIcon) copy->setIcon(item->icon());
  if (withTag) SetTag(copy, Tag(item));
  copy->setCheckable(item->isCheckable());
  copy->setProperty(kCommandOf, item->objectName());
  return copy;
}

}  // namespace

void TMainForm::BuildPopupCopies() {
  const auto submenu = [this](const char* name) { return findChild<QMenu*>(QString(name) + "Menu"); };
  const auto copyAll = [this](QMenu* into, QMenu* from, bool withTag) {
    for (QAction* item : from->actions())
      if (item->isSeparator())
        into->addSeparator();
      else
        AddCopy(CopyItem(into, item, withTag, true));
  };
  // The selection's transformations, then the layer's distortion and parametric transform.
  QMenu* selTransform = submenu("PopSelTransform");
  copyAll(selTransform, submenu("MenuSelTransform"), true);
  selTransform->addSeparator();
  for (const char* name : {"MenuCalqueTransformDistort", "MenuCalqueTransformParams"})
    AddCopy(CopyItem(selTransform, MenuItem(name), true, false));
  // The shapes, twice: the selection's and the drawing shape's.
  for (const char* name : {"PopSelForme", "PopImgForme"}) {
    SetCommandOf(MenuItem(name), QString("MenuSelForme"));
    copyAll(submenu(name), submenu("MenuSelForme"), true);
  }
  // The layer order, without the tags.
  SetCommandOf(MenuItem("PopCalqueOrdre"), QString("MenuCalqueOrdre"));
  copyAll(submenu("PopCalqueOrdre"), submenu("MenuCalqueOrdre"), false);
}

void TMainForm::SetCommandOf(QAction* action, const QString& itemName) {
  action->setProperty(kCommandOf, itemName);
  FCommandTwins[itemName].push_back(action);
}

void TMainForm::AddCopy(QAction* copy) {
  FCommandTwins[copy->property(kCommandOf).toString()].push_back(copy);
  const QAction* item = MenuItem(StdStr(copy->property(kCommandOf).toString()));
  copy->setEnabled(HasCommand(item));
  copy->setProperty("HasCommand", HasCommand(item));
  connect(copy, &QAction::triggered, this, [this, copy] { RunCommand(copy); });
}

QMenu* TMainForm::PopupMenu(const std::string& name) const { return findChild<QMenu*>(QStr(name)); }

QAction* TMainForm::CommandOwner(const QAction* item) const {
  const QString of = item ? item->property(kCommandOf).toString() : QString();
  return of.isEmpty() ? nullptr : MenuItem(StdStr(of));
}

bool TMainForm::SetCommand(const std::string& name, std::function<void()> handler) {
  QAction* item = MenuItem(name);
  if (!item) return false;
  FCommands[item] = std::move(handler);
  // Its pop-up twins, copies and toolbar buttons run it too; a button's state
  // stays its rule's.
  const auto give = [this](QAction* a) {
    a->setProperty("HasCommand", true);
    if (qobject_cast<QToolBar*>(a->parent()))
      a->setEnabled(ButtonRule(StdStr(a->objectName())));
    else
      a->setEnabled(true);
  };
  give(item);
  if (auto twins = FCommandTwins.find(item->objectName()); twins != FCommandTwins.end())
    for (QAction* other : twins->second)
      if (other && other != item && !FCommands.count(other))
        give(other);
  return true;
}

void TMainForm::WireCommands() {
  FButtonRows.clear();
  for (const TCommand* row : Commands()) {
    QAction* item = MenuItem(row->Name);
    if (!item) item = findChild<QAction*>(QStr(row->Name));
    if (!item) continue;
    // A button paired when the main window was built is in the twins already.
    if (row->Button)
      if (QAction* button = findChild<QAction*>(QStr(row->Button)); button && button != item) {
        const auto& twins = FCommandTwins[QString(row->Name)];
        if (std::find(twins.begin(), twins.end(), button) == twins.end()) SetCommandOf(button, QString(row->Name));
      }
    FCommands[item] = [row, item] {
      // The captions the item shows now (translated or not): variants are
      // named after their sub-menu as the person sees it.
      TCommandOrigin origin;
      origin.Sender = item;
      origin.Caption = StdStr(item->text());
      if (const auto* menu = qobject_cast<const QMenu*>(item->parent())) origin.ParentCaption = StdStr(menu->title());
      try {
        if (row->RunAlone)
          row->RunAlone();
        else if (auto ctx = ::ActiveEditContext())
          ::RunCommand(*ctx, *row, origin);
      } catch (...) {
        ReportCommandException();
      }
    };
    // A button's own row (no menu item): the button takes its rule's state.
    if (!SetCommand(row->Name, FCommands[item])) {
      FButtonRows.push_back(row);
      item->setProperty("HasCommand", true);
      item->setEnabled(ButtonRule(row->Name));
    }
  }
}

bool TMainForm::HasCommand(const QAction* item) { return item && item->property("HasCommand").toBool(); }

void TMainForm::RunCommand(QAction* clicked) {
  auto it = FCommands.find(clicked);
  if (it == FCommands.end())
    if (QAction* owner = CommandOwner(clicked)) it = FCommands.find(owner);
  if (it == FCommands.end()) return;
  const std::function<void()> run = it->second;
  struct TSenderScope {
    QPointer<QAction>& Sender;
    QPointer<QAction> Previous;
    ~TSenderScope() { Sender = Previous; }
  } scope{FCommandSender, FCommandSender};
  FCommandSender = clicked;
  run();
}

QMenu* TMainForm::ImagePopupMenu() { return PopupMenu("PopImg"); }
QMenu* TMainForm::SelectionPopupMenu() { return PopupMenu("PopSel"); }
QMenu* TMainForm::LayerPopupMenu() { return PopupMenu("PopCalque"); }
