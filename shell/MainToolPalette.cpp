// The main window's side of the tool palette: the View menu's toggle, the
// show at the first paint, docking at the left or right edge, and the
// last hide at exit. The palette itself lives in the tools library and is
// reached through TToolPaletteWindow.
#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "shell/MainForm.h"
#include "shell/ToolPaletteWindow.h"

namespace {

constexpr const char* DockName = "DockOutils";

// The edge holds the palette only while the palette is meant to show: its
// explicit show and hide, whatever the main window's own visibility.
class TDockFollower : public QObject {
 public:
  explicit TDockFollower(QDockWidget* dock) : QObject(dock), FDock(dock) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* palette = static_cast<QWidget*>(watched);
    if (palette->parentWidget() == FDock) {
      if (event->type() == QEvent::ShowToParent) FDock->show();
      if (event->type() == QEvent::HideToParent) FDock->hide();
    }
    return false;
  }

 private:
  QDockWidget* FDock;
};

}  // namespace

void TMainForm::ConnectToolPalette() {
  SetCommand("MenuAffichageOutils", [this] { MenuAffichageOutilsClick(); });
}

void TMainForm::MenuAffichageOutilsClick() {
  TToolPaletteWindow* palette = CurrentToolPaletteWindow();
  if (palette) {
    if (palette->PaletteWidget()->isVisible())
      palette->PaletteWidget()->hide();
    else
      palette->ShowDocked(FSettings.ToolsAlignment);
    // The tick says what is on the screen, whatever closed the palette before.
    MenuItem("MenuAffichageOutils")->setChecked(palette->PaletteWidget()->isVisible());
  }
  if (QMdiSubWindow* w = FMdiArea->activeSubWindow())
    w->widget()->setFocus();
  else
    setFocus();
}

void TMainForm::ShowToolPaletteAtStart() {
  TToolPaletteWindow* palette = CurrentToolPaletteWindow();
  if (!palette || !FSettings.ToolsPalette) return;
  palette->ShowDocked(palette->GetDockState());
  activateWindow();
}

void TMainForm::CloseToolPalette() {
  if (TToolPaletteWindow* palette = CurrentToolPaletteWindow()) palette->ClosePalette();
}

void TMainForm::PlaceToolPalette(QWidget* palette, int state, int bevelWidth) {
  (void)bevelWidth;  // the palette's own width already counts its bevel
  auto* dock = findChild<QDockWidget*>(DockName, Qt::FindDirectChildrenOnly);
  if (state == 0) {
    // A tool window above the main window, which keeps owning it.
    palette->setParent(this, Qt::Tool);
    if (dock) {
      removeDockWidget(dock);
      dock->hide();
    }
    return;
  }
  if (!dock) {
    dock = new QDockWidget(this);
    dock->setObjectName(DockName);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // No title bar: the palette sits flush against the client edge.
    dock->setTitleBarWidget(new QWidget(dock));
    dock->hide();
    (new TDockFollower(dock))->setObjectName("DockFollower");
  }
  // The palette's height may shrink to nothing (it scrolls), never below.
  palette->setMinimumHeight(std::max(1, palette->minimumHeight()));
  const bool hidden = palette->isHidden();
  if (dock->widget() != palette) {
    dock->setWidget(palette);  // which shows it
    // Installed once, however often the palette comes back to the edge.
    palette->installEventFilter(dock->findChild<QObject*>("DockFollower", Qt::FindDirectChildrenOnly));
  }
  if (hidden) palette->hide();
  removeDockWidget(dock);
  addDockWidget(state == 1 ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
  dock->setVisible(!palette->isHidden());
}
