/*
 * Lists the active document's undo names so that row 0 stands for the state before them and row n
 * for history index n - 1. FormShow fills the list and sets FCurrent, the row of the present
 * state, which the drawing, the button caption and the jump all compare with. Selecting a row just
 * updates the button; pressing it runs single undo or redo steps, then FCurrent is read back from
 * the history.
 */
#include "tools/dialogs/HistoForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"

namespace {

// A QPointer turns null when the form is destroyed, so OpenHistoForm cannot reuse a dead dialog.
QPointer<THistoForm> Kept;

// Sends row painting back to the form, which knows FCurrent. The form is its parent and so
// outlives it.
class TLineDelegate : public QStyledItemDelegate {
 public:
  explicit TLineDelegate(THistoForm* Form) : QStyledItemDelegate(Form), FForm(Form) {}
  void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    const bool Selected = Option.state & QStyle::State_Selected;
    P->save();
    P->fillRect(Option.rect, Selected ? Option.palette.highlight() : Option.palette.base());
    FForm->ListDrawItem(*P, Option.rect, Index.row(), Selected);
    P->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), Scaled(FForm, 16));
  }

 private:
  THistoForm* FForm;
};

TButton* NewButton(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y) {
  auto* B = new TButton(Parent, Name);
  B->SetCaption(Caption);
  SetBounds(B, X, Y, 75, 25);
  return B;
}

std::string NoneLine() {
  const std::string Word = UiTextTable.GetTrLblNone.empty() ? std::string("Aucun") : UiTextTable.GetTrLblNone;
  return "<" + Word + ">";
}

}  // namespace

THistoForm::THistoForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("HistoForm");
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  const QAction* Item = Main ? Main->MenuItem("MenuEditionHistoriques") : nullptr;
  setWindowTitle(QStr(CleanMenuCaption(Item ? StdStr(Item->text()) : std::string("Historiques"))));
  SetClientSize(260, 300);
  List = new QListWidget(this);
  List->setObjectName("List");
  SetBounds(List, 8, 8, 244, 248);
  List->setItemDelegate(new TLineDelegate(this));
  List->setUniformItemSizes(true);
  BUndoRedo = NewButton(this, "BUndoRedo", UiTextTable.GetTrMnuUndo, 8, 266);
  BCopy = NewButton(this, "BCopy", "Copier", 92, 266);
  BOk = NewButton(this, "BOk", "Ok", 177, 266);
  if (!UiTextTable.GetTrBtnOk.empty()) BOk->SetCaption(UiTextTable.GetTrBtnOk);
  connect(List, &QListWidget::currentRowChanged, this, [this] { ListClick(); });
  BUndoRedo->OnClick = [this] {
    try {
      BUndoRedoClick();
    } catch (...) {
      ReportCommandException();
    }
  };
  BCopy->OnClick = [this] { BCopyClick(); };
  BOk->OnClick = [this] { close(); };
  // One button is both default and cancel: jumps take effect at once, so closing has nothing to
  // confirm or undo.
  BOk->Default = true;
  BOk->Cancel = true;
  OkButton = BOk;
  CancelButton = BOk;
  // Only its position is remembered.
  DialogFlags = dfPosition;
}

int THistoForm::SelectedLine() const { return List->currentRow(); }

std::vector<std::string> THistoForm::Lines() const {
  std::vector<std::string> L;
  for (int i = 0; i < List->count(); ++i) L.push_back(StdStr(List->item(i)->text()));
  return L;
}

void THistoForm::FormShow() {
  List->clear();
  List->addItem(QStr(NoneLine()));
  FCurrent = 0;
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) {
    for (const std::string& Name : Ctx->History.Names()) List->addItem(QStr(Name));
    FCurrent = Ctx->History.Current() + 1;
  }
  // Blocked so that ListClick runs once, from the call below, even when the row does not change
  // and no signal would come.
  List->blockSignals(true);
  List->setCurrentRow(FCurrent);
  List->blockSignals(false);
  ListClick();
}

// Row 0 is tested first and stays bold even when it is not the current state. Selected rows keep
// the highlight text colour, so undone rows are greyed just while unselected.
void THistoForm::ListDrawItem(QPainter& Painter, const QRect& Rect, int Index, bool Selected) const {
  QFont F = List->font();
  QColor C = Selected ? palette().color(QPalette::HighlightedText) : ToQColor(clWindowText);
  if (Index == 0) {
    F.setBold(true);
    if (!Selected) C = ToQColor(TColor(0x000080));
  } else if (Index == FCurrent) {
    F.setBold(true);
  } else if (Index > FCurrent && !Selected) {
    C = ToQColor(clBtnShadow);
  }
  Painter.setFont(F);
  Painter.setPen(C);
  const QListWidgetItem* Item = List->item(Index);
  Painter.drawText(Rect.adjusted(Scaled(this, 2), Scaled(this, 1), 0, 0), Qt::AlignLeft | Qt::AlignTop,
                   Item ? Item->text() : QString());
}

// Row -1, which Qt gives when nothing is selected, and the current row both disable the button.
void THistoForm::ListClick() {
  const int S = SelectedLine();
  BUndoRedo->SetCaption(S > FCurrent ? UiTextTable.GetTrMnuRedo : UiTextTable.GetTrMnuUndo);
  BUndoRedo->setEnabled(S >= 0 && S != FCurrent);
}

void THistoForm::BUndoRedoClick() {
  TBusy Busy(CurrentCommandHost());
  GoToSelectedState();
}

// Walks the history one step at a time: with FCurrent 5 and row 2 selected, three undo steps run.
void THistoForm::GoToSelectedState() {
  const int S = SelectedLine();
  if (S < 0 || S == FCurrent) return;
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  const int Distance = S > FCurrent ? S - FCurrent : FCurrent - S;
  // With 4 layers, a jump of 5 steps freezes the navigator and a jump of 4 does not.
  const bool Freeze = Distance > Ctx->Document.Layers.GetCount();
  if (Freeze) Ctx->Navigator.SetFrozen(true);
  // Thaws in a destructor so that a step that throws cannot leave the navigator frozen. Declared
  // after Ctx, it is destroyed before it.
  struct TThaw {
    TLayerNavigator& N;
    bool On;
    ~TThaw() {
      if (On) {
        N.SetFrozen(false);
        N.RefreshLayers(false);
      }
    }
  } Thaw{Ctx->Navigator, Freeze};
  // FCurrent must not change inside this loop, since both the direction and Distance were taken
  // from it.
  for (int i = 0; i < Distance; ++i) {
    if (S > FCurrent) RedoStep(*Ctx);
    else UndoStep(*Ctx);
  }
  FCurrent = Ctx->History.Current() + 1;
  if (Ctx->Window) {
    Ctx->Window->InvalidateImage();
    Ctx->Window->UpdateUndoCommands();
  }
  // The items are unchanged, but their bold and grey depend on FCurrent, so Qt has to be told to
  // repaint.
  List->viewport()->update();
  ListClick();
}

void THistoForm::BCopyClick() {
  std::string Text;
  for (const std::string& L : Lines()) {
    // The first line has at least its angle brackets, so an empty Text reliably means that no
    // separator is due.
    if (!Text.empty()) Text += "\r\n";
    Text += L;
  }
  QGuiApplication::clipboard()->setText(QStr(Text));
}

void THistoForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 2;
  TMainDialogForm::DoShow();
  // Refilled at every real show, because the kept form may return over another history.
  FormShow();
}

THistoForm* OpenHistoForm() {
  THistoForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  Dialog->show();
  return Dialog;
}
