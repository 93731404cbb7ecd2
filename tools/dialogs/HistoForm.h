#pragma once
// Edit > "Historiques...": the active image window's undo history as a list,
// "<Aucun>" first for the state before the first action, each action after
// it oldest first (those that can be redone greyed), and a jump to any line
// in one step. A tool dialog: it holds the main window while shown.
#include <string>
#include <vector>

#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class QListWidget;
class QPainter;
class QRect;

class THistoForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit THistoForm(QWidget* Parent = nullptr);

  QListWidget* List;
  TButton* BUndoRedo;
  TButton* BCopy;
  TButton* BOk;

  // The line of the state shown now: the current undo item's index + 1.
  int CurrentLine() const { return FCurrent; }
  int SelectedLine() const;
  // The lines, "<Aucun>" first.
  std::vector<std::string> Lines() const;

  void FormShow();
  void ListDrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) const;
  void ListClick();
  void BUndoRedoClick();
  void GoToSelectedState();
  void BCopyClick();

 protected:
  void DoShow() override;

 private:
  int FCurrent = 0;
};

// Opens the dialog on the active image window.
THistoForm* OpenHistoForm();
