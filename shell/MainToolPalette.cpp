// The main window's side of the tool palette: the View menu's toggle, the
// show at the first paint, docking at the left or right edge, and the
// last hide at exit. The palette itself lives in the tools library and is
// reached through TToolPaletteWindow.
#include <QAction>
#include <QHBoxLayout>
#include <QMdiArea>

#include "shell/MainForm.h"
#include "shell/ToolPaletteWindow.h"

namespace {
constexpr const char* RowName = "ClientRow";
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
  RefitImageWindows();
  FocusMainWindow();
}

void TMainForm::ShowToolPaletteAtStart() {
  TToolPaletteWindow* palette = CurrentToolPaletteWindow();
  if (!palette || !FSettings.ToolsPalette) return;
  palette->ShowDocked(palette->GetDockState());
  activateWindow();
}

void TMainForm::SetToolsAlignment(int alignment) {
  if (TToolPaletteWindow* palette = CurrentToolPaletteWindow()) palette->DockPalette(alignment);
}

void TMainForm::CloseToolPalette() {
  if (TToolPaletteWindow* palette = CurrentToolPaletteWindow()) palette->ClosePalette();
}

QWidget* TMainForm::ClientRow() {
  if (auto* row = findChild<QWidget*>(RowName)) return row;
  // The image windows' area shares one row with a docked palette, below
  // whatever stands above that area (the tool panel).
  auto* row = new QWidget;
  row->setObjectName(RowName);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  if (centralWidget() == FMdiArea) {
    takeCentralWidget();
    line->addWidget(FMdiArea, 1);
    setCentralWidget(row);
    // First among the form's children again, so that the image windows go
    // before the menus that list them.
    row->lower();
  } else if (QLayout* holder = FMdiArea->parentWidget() ? FMdiArea->parentWidget()->layout() : nullptr) {
    delete holder->replaceWidget(FMdiArea, row);
    line->addWidget(FMdiArea, 1);
  } else {
    delete row;
    return nullptr;
  }
  return row;
}

void TMainForm::PlaceToolPalette(QWidget* palette, int state, int bevelWidth) {
  (void)bevelWidth;  // the palette's own width already counts its bevel
  QWidget* row = ClientRow();
  if (state == 0 || !row) {
    // A tool window above the main window, which keeps owning it.
    palette->setParent(this, Qt::Tool);
    return;
  }
  auto* line = static_cast<QHBoxLayout*>(row->layout());
  // A hidden palette takes no room at the edge; docking keeps it hidden.
  const bool hidden = palette->isHidden();
  line->removeWidget(palette);
  line->insertWidget(state == 1 ? 0 : line->count(), palette);
  palette->setVisible(!hidden);
}
