/*
 * Runs a filter dialog from its controls to the picture. Declare builds the controls from a
 * parameter record, and Values and SetValues carry their settings out and in by the record's
 * order. A changed control sets Dirty; BApercuClick then restarts Cycle, lets ApplyFilter draw
 * into WorkRect and finishes the cycle, while BOkClick, DoHide and RepeatFilter confirm, cancel or
 * reopen it. A preview may cover only the visible part of the layer, which FPartial records and
 * FWhole forbids. The cycle has to be opened before the dialog is shown, as OpenDialogOnCycle
 * does, because DoShow may already render.
 */
#include "filters/dialogs/FilterNForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "document/EditContext.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterDialogs.h"
#include "shell/MainForm.h"
#include "shell/ActiveEditContext.h"
#include "shell/VisibleArea.h"
#include "document/LastFilter.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "widgets/ColorEdit.h"
#include "widgets/DirectionEdit.h"
#include "widgets/FoncUtils.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyBevel.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

// A format that TryFormat refuses falls back to the bare number, so a label still shows its value.
std::string FormatPosition(const std::string& Format, int Position) {
  std::string Text;
  if (!TryFormat(Format, {Position}, Text)) Text = IntToStr(Position);
  return Text;
}

// Counts decimal digits without the sign: 100 is divided to 10 and then 1, giving 3; 0 gives 1
// because N starts there.
int DigitCount(int V) {
  int N = 1;
  for (V = V < 0 ? -V : V; V >= 10; V /= 10) ++N;
  return N;
}

void EmptyFieldsWarning() { ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK); }

void EndBusy() {
  if (TCommandHost* Commands = CurrentCommandHost()) Commands->EndBusy();
}

void InvalidateImage() {
  if (TCommandHost* Commands = CurrentCommandHost()) Commands->InvalidateImage();
}

}  // namespace

TFilterNForm::TFilterNForm(QWidget* parent) : TPipetteForm(parent) {
  setObjectName("FilterNForm");
  setWindowTitle("Filtre");
  SetClientSize(298, 152);
  LblN = new TLabel(this, "LblN");
  SetBounds(LblN, 16, 16, 40, 13);
  LblN->SetCaption("Format");
  TBN = new TTrackBar(this, "TBN");
  TBN->setOrientation(Qt::Horizontal);
  TBN->setTickPosition(QSlider::TicksBelow);
  SetBounds(TBN, 10, 32, 279, 25);
  TBN->setRange(1, 100);
  TBN->setValue(20);
  TBN->setPageStep(5);
  TBN->setTickInterval(5);
  CBRealTime = new TCheckBox(this, "CBRealTime");
  SetBounds(CBRealTime, 16, 64, 113, 17);
  CBRealTime->setText("Aperçu direct");
  BApercu = new TButton(this, "BApercu");
  SetBounds(BApercu, 16, 112, 75, 25);
  BApercu->SetCaption("Aperçu");
  BOk = new TButton(this, "BOk");
  SetBounds(BOk, 128, 112, 75, 25);
  BOk->SetCaption("Ok");
  BAnnuler = new TButton(this, "BAnnuler");
  SetBounds(BAnnuler, 208, 112, 75, 25);
  BAnnuler->SetCaption("Annuler");

  // A language library fills these texts; they have no built-in value.
  if (!UiTextTable.GetTrBtnOk.empty()) BOk->SetCaption(UiTextTable.GetTrBtnOk);
  if (!UiTextTable.GetTrBtnCancel.empty()) BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel);
  if (!UiTextTable.GetTrBtnPreview.empty()) BApercu->SetCaption(UiTextTable.GetTrBtnPreview);
  if (!UiTextTable.GetTrLblDirectPreview.empty()) CBRealTime->setText(QStr(UiTextTable.GetTrLblDirectPreview));

  Repeatable = true;
  RepeatUndoKind = ukImage;
  LabelFormat = "%d";
  LblN->SetCaption(FormatPosition(LabelFormat, TBN->Position()));
  CBRealTime->resize(Scaled(this, 200), CBRealTime->height());

  // 96 dpi counts as 1, so a 144 dpi screen gives 1.5.
  ScaleFactor = logicalDpiX() / 96.0;
  TBN->resize(width() - 2 * TBN->x(), TBN->height());
  LayoutButtons();

  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;

  // The callbacks are set only after the starting range and value, so building the dialog does not
  // run them.
  TBN->OnChange = [this] { TBNChange(); };
  CBRealTime->OnClick = [this] { CBRealTimeClick(); };
  // Rendering can throw, and Qt does not support exceptions leaving an event handler; the slots
  // that render therefore go through Guarded.
  BApercu->OnClick = [this] { Guarded([this] { BApercuClick(); }); };
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };

  FLiveTimer = new QTimer(this);
  FLiveTimer->setSingleShot(true);
  FLiveTimer->setInterval(0);
  connect(FLiveTimer, &QTimer::timeout, this, [this] {
    // The dialog may have been hidden between the request and the timeout, and then nothing is
    // rendered.
    if (isVisible()) Guarded([this] { BApercuClick(); });
  });
  UpdateTabChain();
}

TFilterNForm::~TFilterNForm() {
  // Repeat must not call a dialog that is gone.
  if (LastFilter().Sender == this) ForgetLastCommand();
}

template <class F>
void TFilterNForm::Guarded(F Step) {
  // The exception ends here after being reported. Code after a Guarded call runs whether the step
  // succeeded or not, so anything that depends on success belongs inside the step.
  try {
    Step();
  } catch (...) {
    ReportCommandException();
  }
}

// ---- helpers ---------------------------------------------------------------

int TFilterNForm::ScaleValue(int V) const { return ScaleFactor > 1 ? int(Round(V * ScaleFactor)) : V; }

std::string TFilterNForm::GetMenuCaption(const std::string& MenuCaption) { return CleanMenuCaption(MenuCaption); }

int TFilterNForm::Margin() const { return BApercu->x(); }

// Does nothing once RemoveMainTrackBar has run. An empty Format keeps the one in use.
void TFilterNForm::SetMainTrackBar(int Min, int Max, const std::string& Format, int Position, int PageSize,
                                   int Frequency) {
  if (!TBN) return;
  if (!Format.empty()) LabelFormat = Format;
  {
    // The range goes first because a slider clamps its value to the range it has: 150 set under
    // the constructor's 1 to 100 would stay at 100. With the signals blocked TBNChange does not
    // run, so Dirty is untouched and the label is written by hand below.
    QSignalBlocker Quiet(TBN);
    TBN->setRange(Min, Max);
    TBN->setValue(Position);
    TBN->setPageStep(PageSize);
    TBN->setTickInterval(Frequency);
  }
  if (LblN) LblN->SetCaption(FormatPosition(LabelFormat, TBN->Position()));
}

void TFilterNForm::RemoveMainTrackBar() {
  delete LblN;
  delete TBN;
  // The null pointers are the sign, checked throughout the class, that the dialog has no main
  // track bar.
  LblN = nullptr;
  TBN = nullptr;
  UpdateTabChain();
}

// The lowest edge of the dialog's direct children, leaving out the buttons and the live preview
// box, which LayoutButtons places below it. A control being placed is already a child, so it is
// passed as Except to keep its own provisional position from counting. Hidden children do count,
// and the answer is 0 when nothing is left.
int TFilterNForm::ControlsBottom(const QWidget* Except) const {
  int Bottom = 0;
  for (QObject* O : children()) {
    auto* W = qobject_cast<QWidget*>(O);
    if (!W || W->isWindow() || W == Except || W == CBRealTime) continue;
    if (qobject_cast<QPushButton*>(W) || qobject_cast<QToolButton*>(W)) continue;
    Bottom = std::max(Bottom, W->y() + W->height());
  }
  return Bottom;
}

// Stacks the live preview box and the button row under the other controls and fits the dialog's
// height to them; only vertical positions change. With a margin of 16 and controls ending at 57,
// the box goes to 57 + 24 = 81; being 17 high it ends at 98, the buttons go to 106, and with a
// height of 25 the dialog becomes 106 + 25 + 16 = 147 high. Call it again after adding or resizing
// controls.
void TFilterNForm::LayoutButtons() {
  const int M = Margin();
  int B = ControlsBottom(nullptr);
  // isHidden, not isVisible: before the dialog is shown no child is visible, yet the box still
  // needs its room.
  if (!CBRealTime->isHidden()) {
    CBRealTime->move(CBRealTime->x(), B + 3 * M / 2);
    B = CBRealTime->y() + CBRealTime->height();
  } else {
    B += M;
  }
  const int Top = B + M / 2;
  BApercu->move(BApercu->x(), Top);
  BOk->move(BOk->x(), Top);
  BAnnuler->move(BAnnuler->x(), Top);
  for (const QPointer<QWidget>& Button : FExtraButtons)
    if (Button) Button->move(Button->x(), Top);
  resize(width(), Top + BApercu->height() + M);
}

// The layout is redone because the row moves up into the room of the hidden check box.
void TFilterNForm::SetAlwaysLivePreview() {
  BApercu->hide();
  CBRealTime->hide();
  AlwaysLive = true;
  LayoutButtons();
}

// One counter serves all kinds: a check box followed by a colour edit gives CheckBox1 and
// ColorEdit2. Labels and bevels take no number. Adding a control in the middle therefore renames
// those after it.
void TFilterNForm::NameControl(QWidget* Control, const std::string& Kind) {
  ++NameCount;
  Control->setObjectName(QStr(Kind + IntToStr(NameCount)));
}

void TFilterNForm::ArrangeTabOrder(QWidget* Control) {
  ++TabCount;
  FTabChain.emplace_back(Control);
  UpdateTabChain();
}

// Rebuilds the whole chain at each change: main track bar, added controls in the order they were
// made, live preview box, Preview, extra buttons, Ok, Cancel. The lists hold guarded pointers, so
// a control deleted since then simply drops out.
void TFilterNForm::UpdateTabChain() {
  std::vector<QWidget*> Chain;
  if (TBN) Chain.push_back(TBN);
  for (const QPointer<QWidget>& W : FTabChain)
    if (W) Chain.push_back(W);
  Chain.push_back(CBRealTime);
  Chain.push_back(BApercu);
  for (const QPointer<QWidget>& W : FExtraButtons)
    if (W) Chain.push_back(W);
  Chain.push_back(BOk);
  Chain.push_back(BAnnuler);
  // setTabOrder puts the second widget right after the first, so the pairs must be linked from the
  // front: a-b, then b-c.
  for (size_t i = 1; i < Chain.size(); ++i) QWidget::setTabOrder(Chain[i - 1], Chain[i]);
}

// Puts the control at the left margin, Gap below the lowest one so far; Gap is given unscaled. The
// order of the Add calls is thus the order from top to bottom, and a control needs its final
// height before the next is placed.
void TFilterNForm::Place(QWidget* Control, int Gap) {
  Control->move(Margin(), ControlsBottom(Control) + ScaleValue(Gap));
}

void TFilterNForm::Adopt(QWidget* Control, int Gap, const char* Kind) {
  Place(Control, Gap);
  NameControl(Control, Kind);
  ArrangeTabOrder(Control);
  // A child added to a dialog already on screen stays hidden until it is shown.
  Control->show();
}

void TFilterNForm::WatchTrackBar(TTrackBar* TrackBar) {
  TrackBar->setOrientation(Qt::Horizontal);
  TrackBar->setTickPosition(QSlider::TicksBelow);
  // The mark by which eventFilter knows the added track bars whose release may start a live
  // preview.
  TrackBar->setProperty("QdFilterTrackBar", true);
}

// ---- builders --------------------------------------------------------------

TLabel* PanelLabel(QWidget* Panel, const char* Name, const std::string& Caption, int X, int Y) {
  auto* L = new TLabel(Panel, Name);
  L->SetCaption(Caption);
  L->move(X, Y);
  L->adjustSize();
  return L;
}

TSpeedButton* PanelButton(QWidget* Panel, const char* Name, int X, int Y, int W, int H) {
  auto* B = new TSpeedButton(Panel, Name);
  B->setCheckable(false);
  B->setGeometry(X, Y, W, H);
  return B;
}

TSpeedButton* PanelRotationButton(QWidget* Panel) {
  TSpeedButton* B = PanelButton(Panel, "BtnRotation", 121, 228, 73, 25);
  B->setText("90°");
  B->setToolTip(QStr(MenuItemCaption("MenuImageRot90", "Rotation 90° horaire")));
  return B;
}

// A bar inside a panel keeps the coordinates given, with no numbered name and no place in the tab
// chain. Its OnChange is left to the caller; without one, moving it does not set Dirty, and a
// release finds the preview still current.
TTrackBar* TFilterNForm::AddPanelTrackBar(QWidget* Panel, const char* Name, int Y, int Min, int Max, int Position,
                                          int Step) {
  auto* T = new TTrackBar(Panel, Name);
  WatchTrackBar(T);
  T->setGeometry(8, Y, 193, 25);
  T->setRange(Min, Max);
  T->setValue(Position);
  T->setPageStep(Step);
  T->setTickInterval(Step);
  T->installEventFilter(this);
  return T;
}

TLabel* TFilterNForm::AddLabel(const std::string& Caption, int Gap) {
  auto* L = new TLabel(this, "");
  L->SetCaption(Caption);
  Place(L, Gap);
  L->show();
  return L;
}

template <class TChoice>
TChoice* TFilterNForm::AddChoice(const std::string& Caption, bool Checked, int Gap, const char* Kind) {
  auto* C = new TChoice(this, "");
  C->setText(QStr(Caption));
  C->resize(150, Scaled(this, 17));
  // Set before OnClick is assigned, so the starting state does not count as a change.
  C->SetChecked(Checked);
  Adopt(C, Gap, Kind);
  C->OnClick = [this] { ControlChanged(); };
  return C;
}

TCheckBox* TFilterNForm::AddCheckBox(const std::string& Caption, bool Checked, int Gap) {
  return AddChoice<TCheckBox>(Caption, Checked, Gap, "CheckBox");
}

TRadioButton* TFilterNForm::AddRadioButton(const std::string& Caption, bool Checked, int Gap) {
  TRadioButton* R = AddChoice<TRadioButton>(Caption, Checked, Gap, "RadioButton");
  // The dialog's own radio buttons choose among themselves only, whatever
  // other checkable buttons stand beside them.
  if (!FRadioButtons) FRadioButtons = new QButtonGroup(this);
  FRadioButtons->addButton(R);
  return R;
}

// Leaves OnChange to the caller, as Declare does, since the text of a value label differs from bar
// to bar.
TTrackBar* TFilterNForm::AddTrackBar(int Min, int Max, int Gap, int Position, int PageSize, int Frequency) {
  auto* T = new TTrackBar(this, "");
  WatchTrackBar(T);
  const int Left = TBN ? TBN->x() : Scaled(this, 10);
  const int Height = TBN ? TBN->height() : Scaled(this, 25);
  T->resize(width() - 2 * Left, Height);
  T->setRange(Min, Max);
  T->setValue(Position);
  T->setPageStep(PageSize);
  T->setTickInterval(Frequency);
  Adopt(T, Gap, "TrackBar");
  // Adopt puts the bar at the dialog's margin; this lines it up with the main track bar instead,
  // keeping the height Adopt found.
  T->move(Left, T->y());
  return T;
}

TColorEdit* TFilterNForm::AddColorEdit(TColor Color, int Gap) {
  auto* E = new TColorEdit(this, "");
  E->resize(ScaleValue(81), Scaled(this, 21));
  E->SetColor(Color);
  Adopt(E, Gap, "ColorEdit");
  E->OnChange = [this] { ControlChanged(); };
  HasColorEdit = true;
  // The last colour edit added is the one PipetteColor fills, so in a dialog with several the
  // order of creation decides unless ColorEdit is set anew.
  ColorEdit = E;
  return E;
}

TSpinEdit2* TFilterNForm::AddSpinEdit(int Min, int Max, int Gap, int Value) {
  auto* S = new TSpinEdit2(this, "");
  S->MinValue = Min;
  S->MaxValue = Max;
  // Room for the digits of Max, plus one for a minus sign when Min is negative: -100 to 100 allows
  // 3 + 1 = 4 characters.
  S->setMaxLength(DigitCount(Max) + (Min < 0 ? 1 : 0));
  S->SetValueQuiet(Value);
  S->resize(ScaleValue(81), Scaled(this, 21));
  Adopt(S, Gap, "SpinEdit");
  S->OnChange = [this] { ControlChanged(); };
  return S;
}

TComboBox* TFilterNForm::AddComboBox(TComboBoxStyle Style, int Gap) {
  auto* C = new TComboBox(this, "");
  C->SetStyle(Style);
  C->resize(ScaleValue(107), Scaled(this, 21));
  Adopt(C, Gap, "ComboBox");
  C->OnChange = [this] { ControlChanged(); };
  // A choice made in the list hands the focus to Ok.
  connect(C, &QComboBox::activated, this, [this] { BOk->setFocus(); });
  return C;
}

TRadioGroup* TFilterNForm::AddRadioGroup(const std::string& Caption, int Gap) {
  auto* G = new TRadioGroup(this, "");
  G->setTitle(QStr(MenuTextToCaption(Caption, 0)));
  const int Left = Margin();
  G->resize(width() - 2 * Left, ScaleValue(65));
  Adopt(G, Gap, "RadioGroup");
  G->OnClick = [this] { ControlChanged(); };
  return G;
}

TMyBevel* TFilterNForm::AddBevel(int Gap) {
  auto* B = new TMyBevel(this, "");
  B->SetStyle(bsLowered);
  B->resize(width() - 2 * Margin(), 2);
  Place(B, Gap);
  B->show();
  return B;
}

TSpeedButton* TFilterNForm::AddColorSpeedButton(TColorEdit* Edit, bool Down) {
  auto* B = new TSpeedButton(this, "");
  B->setAutoRaise(true);
  B->setCheckable(true);
  // One of the dialog's colour buttons is down; a group of their own keeps
  // them apart from the radio buttons beside them.
  if (!FColorButtons) FColorButtons = new QButtonGroup(this);
  FColorButtons->addButton(B);
  // Taken from where the edit stands now; if the edit is moved later, the button has to be moved
  // too.
  B->setGeometry(Edit->x() + Edit->width() + 1, Edit->y(), 23, Edit->GetPreferredHeight());
  B->SetDown(Down);
  SetPipetteGlyph(B);
  B->show();
  return B;
}

TDirectionEdit* TFilterNForm::AddDirectionEdit(int Direction, int Gap) {
  auto* D = new TDirectionEdit(this, "");
  D->resize(ScaleValue(49), ScaleValue(49));
  D->SetItemCount(8);
  D->SetItemRadius(ScaleValue(6));
  D->SetActiveColor(0x0099FF);
  D->SetDirection(Direction);
  Adopt(D, Gap, "DirectionEdit");
  D->OnChange = [this] { ControlChanged(); };
  return D;
}

TButton* TFilterNForm::AddButton(const std::string& Caption) {
  auto* B = new TButton(this, "");
  B->SetCaption(Caption);
  // Starts exactly over the Preview button, which suits a dialog where that one is hidden.
  // Elsewhere the caller must move it sideways; LayoutButtons sets only its height in the window
  // and keeps the x.
  B->setGeometry(BApercu->geometry());
  FExtraButtons.emplace_back(B);
  UpdateTabChain();
  B->show();
  return B;
}

TButton* TFilterNForm::AddResetButton() {
  TButton* B = AddButton(UiTextTable.GetTrBtnReset);
  B->resize(Scaled(this, 88), B->height());
  B->OnClick = [this] { Guarded([this] { ResetClick(); }); };
  return B;
}

// ---- declared parameters ---------------------------------------------------

void TFilterNForm::Declare(const TFilterParams& Params) {
  // Only the address is kept, so the record must outlive the dialog. FParamControls and
  // FTrackLabels get one entry per parameter, in the record's order, and the lookups below rely on
  // those equal indexes.
  FParams = &Params;
  FParamControls.clear();
  FTrackLabels.clear();
  const bool HasMain = std::any_of(Params.Params.begin(), Params.Params.end(),
                                   [](const TFilterParam& P) { return P.Control == TParamControl::MainTrackBar; });
  // Removed before anything is built, so that ControlsBottom does not leave an empty band where
  // the bar stood.
  if (!HasMain) RemoveMainTrackBar();
  for (const TFilterParam& P : Params.Params) {
    QWidget* Control = nullptr;
    TLabel* TrackLabel = nullptr;
    switch (P.Control) {
      case TParamControl::MainTrackBar:
        SetMainTrackBar(P.Min, P.Max, P.Caption, P.Default, P.PageSize, P.Frequency);
        Control = TBN;
        break;
      case TParamControl::TrackBar: {
        if (!P.LabelFormat.empty()) TrackLabel = AddLabel(FormatPosition(P.LabelFormat, P.Default), P.LabelGap);
        TTrackBar* T = AddTrackBar(P.Min, P.Max, P.Gap, P.Default, P.PageSize, P.Frequency);
        const std::string Format = P.LabelFormat;
        // Guarded because the label can be deleted while the bar lives on; the callback then skips
        // it.
        QPointer<TLabel> Label = TrackLabel;
        T->OnChange = [this, T, Label, Format] {
          if (Label) Label->SetCaption(FormatPosition(Format, T->Position()));
          // False: dragging only marks the settings as changed. The live preview waits for the
          // release of the mouse or key, seen by eventFilter, so that not every step of a drag is
          // rendered.
          ParamsChanged(false);
        };
        Control = T;
        break;
      }
      case TParamControl::CheckBox: Control = AddCheckBox(P.Caption, P.Default != 0, P.Gap); break;
      case TParamControl::RadioButton: Control = AddRadioButton(P.Caption, P.Default != 0, P.Gap); break;
      case TParamControl::ColorEdit: Control = AddColorEdit(TColor(P.Default), P.Gap); break;
      case TParamControl::SpinEdit: Control = AddSpinEdit(P.Min, P.Max, P.Gap, P.Default); break;
      case TParamControl::ComboBox: {
        TComboBox* C = AddComboBox(csDropDownList, P.Gap);
        // Filling a combo box selects an item and signals it; blocked, this does not pass for a
        // choice by the user.
        QSignalBlocker Quiet(C);
        C->SetItems(P.Items);
        C->SetItemIndex(P.Default);
        Control = C;
        break;
      }
      case TParamControl::RadioGroup: {
        TRadioGroup* G = AddRadioGroup(P.Caption, P.Gap);
        G->SetItems(P.Items);
        SetRadioGroupIndexQuiet(G, P.Default);
        Control = G;
        break;
      }
      case TParamControl::DirectionEdit: Control = AddDirectionEdit(P.Default, P.Gap); break;
      case TParamControl::Label: AddLabel(P.Caption, P.Gap); break;
      case TParamControl::Bevel: AddBevel(P.Gap); break;
      // Built and destroyed at once: the numbers after it stay where they were.
      case TParamControl::Removed: delete AddCheckBox(P.Caption, false, P.Gap); break;
    }
    // Labels, bevels and removed controls store null here, which keeps the indexes equal to the
    // record's.
    FParamControls.emplace_back(Control);
    FTrackLabels.emplace_back(TrackLabel);
  }
  if (Params.AlwaysLive) SetAlwaysLivePreview();
  if (Params.ResetButton) AddResetButton();
  LayoutButtons();
}

// Null without a record, for an unknown Id, for an entry that has no control, and for a control
// deleted since; callers that move or relabel controls must expect it.
QWidget* TFilterNForm::ParamControl(const std::string& Id) const {
  const int I = FParams ? FParams->IndexOf(Id) : -1;
  return I < 0 ? nullptr : FParamControls[size_t(I)].data();
}

TLabel* TFilterNForm::ParamLabel(const std::string& Id) const {
  const int I = FParams ? FParams->IndexOf(Id) : -1;
  return I < 0 ? nullptr : FTrackLabels[size_t(I)].data();
}

// Reads the controls as integers: a check box or radio button gives 0 or 1, a list its index, a
// colour edit its colour. An entry whose control is null keeps the value that a new TFilterValues
// starts with.
TFilterValues TFilterNForm::Values() const {
  if (!FParams) return TFilterValues();
  TFilterValues V(*FParams);
  for (size_t i = 0; i < FParams->Params.size(); ++i) {
    QWidget* W = FParamControls[i];
    if (!W) continue;
    int Value = 0;
    if (auto* T = qobject_cast<TTrackBar*>(W)) Value = T->Position();
    else if (auto* C = qobject_cast<TCheckBox*>(W)) Value = C->Checked();
    else if (auto* R = qobject_cast<TRadioButton*>(W)) Value = R->Checked();
    else if (auto* E = qobject_cast<TColorEdit*>(W)) Value = int(E->Color());
    else if (auto* S = qobject_cast<TSpinEdit2*>(W)) Value = S->Value();
    else if (auto* B = qobject_cast<TComboBox*>(W)) Value = B->ItemIndex();
    else if (auto* G = qobject_cast<TRadioGroup*>(W)) Value = G->ItemIndex();
    else if (auto* D = qobject_cast<TDirectionEdit*>(W)) Value = D->Direction();
    V.SetAt(int(i), Value);
  }
  return V;
}

// Values whose count differs from the record's are ignored as a whole, so a set stored for another
// list of parameters cannot be applied shifted.
void TFilterNForm::SetValues(const TFilterValues& Values) {
  if (!FParams || Values.Count() != int(FParams->Params.size())) return;
  for (size_t i = 0; i < FParams->Params.size(); ++i) {
    QWidget* W = FParamControls[i];
    if (!W) continue;
    const int Value = Values.At(int(i));
    QSignalBlocker Quiet(W);
    if (auto* T = qobject_cast<TTrackBar*>(W)) {
      T->SetPosition(Value);
      // The change is quiet, so the callbacks that normally rewrite the labels do not run.
      if (T == TBN && LblN) LblN->SetCaption(FormatPosition(LabelFormat, Value));
      if (TLabel* L = FTrackLabels[i]) L->SetCaption(FormatPosition(FParams->Params[i].LabelFormat, Value));
    } else if (auto* C = qobject_cast<TCheckBox*>(W)) {
      C->SetChecked(Value != 0);
    } else if (auto* R = qobject_cast<TRadioButton*>(W)) {
      R->SetChecked(Value != 0);
    } else if (auto* E = qobject_cast<TColorEdit*>(W)) {
      E->RestoreRememberedText(ColorToHexText(TColor(Value), true), true);
    } else if (auto* S = qobject_cast<TSpinEdit2*>(W)) {
      S->SetValueQuiet(Value);
    } else if (auto* B = qobject_cast<TComboBox*>(W)) {
      B->SetItemIndex(Value);
    } else if (auto* G = qobject_cast<TRadioGroup*>(W)) {
      SetRadioGroupIndexQuiet(G, Value);
    } else if (auto* D = qobject_cast<TDirectionEdit*>(W)) {
      D->RestoreRememberedText(IntToStr(Value), true);
    }
  }
  // Set once for the whole set, and no preview is requested; a caller that wants the picture to
  // follow has to start one.
  Dirty = true;
}

void TFilterNForm::SetDefaultValues() {
  if (FParams) SetValues(FParams->Defaults());
}

TBitmap* TFilterNForm::ActiveLayerBitmap() const {
  TEditContext* Ctx = Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  return Layer ? &Layer->Image : nullptr;
}

TRect TFilterNForm::WorkRect() const {
  // While ApplyFilter runs this is the rectangle chosen for the run, perhaps only the visible
  // part, so a filter that asks here needs no knowledge of partial previews.
  if (FApplying) return FApplyRect;
  TEditContext* Ctx = Context();
  return Ctx ? Ctx->WorkRect() : TRect();
}

const TBitmap& TFilterNForm::BeforeImage() const {
  // A static empty bitmap gives the returned reference something lasting to point at when no image
  // is open.
  static const TBitmap None;
  TEditContext* Ctx = Context();
  return Ctx ? Ctx->BeforeImage() : None;
}

TEditContext* TFilterNForm::Context() const {
  auto& C = const_cast<TPreviewCycle&>(Cycle);
  // Opens the cycle on first need, with kind -1 and no name, when the dialog was not opened
  // through a command. The result is still null when there is no active image.
  if (!C.Context()) C.Open(ActiveEditContext(), -1, "");
  return C.Context();
}

// ---- the cycle ---------------------------------------------------------------

void TFilterNForm::PipetteColor(TColor color) {
  if (HasColorEdit && ColorEdit) ColorEdit->SetColor(color);
}

void TFilterNForm::IncludeControl(QWidget* control, bool& include) {
  if (control == CBRealTime && AlwaysLive) include = false;
}

void TFilterNForm::ApplicationFailed() {
  // The picture may be half changed: the command is cancelled and the
  // snapshot written back.
  FLiveTimer->stop();
  PreviewApplied = true;
  FPartial = false;
  // Closing reaches DoHide, which cancels only an unconfirmed dialog. After Ok, or in a repeat
  // with the dialog hidden, that road is not available, so the cycle is cancelled directly.
  if (isVisible() && !Confirmed) close();  // the hide cancels the command
  else if (Context()) Cycle.Cancel();
  // Both flags together keep the next BApercuClick from taking the failed run for a current
  // preview.
  PreviewApplied = false;
  Dirty = true;
}

// The whole rectangle unless partial previews are on, FWhole is down and some part of the layer is
// visible. A view of 100,50 to 400,300 grows to 84,34 to 416,316 and is then cut to Whole; if the
// two do not meet, the result is empty.
TRect TFilterNForm::PreviewRect(const TRect& Whole) const {
  TVisibleArea* Area = CurrentVisibleArea();
  if (!PreviewVisiblePart || FWhole || !Area) return Whole;
  TRect Visible = Area->VisibleLayerRect();
  if (Visible.IsEmpty()) return Whole;
  // A margin, so the edge of the view shows no seam of the partial result.
  constexpr int Margin = 16;
  Visible = TRect(Visible.Left - Margin, Visible.Top - Margin, Visible.Right + Margin, Visible.Bottom + Margin);
  TRect R;
  IntersectRect(R, Whole, Visible);
  return R;
}

// Renders the current settings, always starting again from the picture before the filter, so
// previews do not pile up. Ok and Repeat use it too, with FWhole raised.
void TFilterNForm::BApercuClick() {
  FLiveTimer->stop();
  // The preview shown already matches the settings. Callers that need a new run regardless must
  // set Dirty or clear PreviewApplied first.
  if (PreviewApplied && !Dirty) return;
  if (HasEmptySpinEdit()) {
    // With the live preview box ticked an empty field only skips the run: it may be empty just
    // because a number is being typed.
    if (!CBRealTime->Checked()) EmptyFieldsWarning();
    return;
  }
  if (!CanPreview()) return;
  if (TCommandHost* Commands = CurrentCommandHost()) Commands->BeginBusy("", true);
  // Read before FApplying is raised, since from then on WorkRect answers FApplyRect.
  const TRect Whole = WorkRect();
  try {
    Context();
    Cycle.Restart();
    // Set again for each run, so a filter that changes it in ApplyFilter affects only its own
    // Finish.
    ClipToSelection = true;
    FApplyRect = PreviewRect(Whole);
    FApplying = true;
    ApplyFilter();
    FApplying = false;
    FPartial = !(FApplyRect == Whole);
    Cycle.Finish(ClipToSelection);
  } catch (...) {
    // Lowered first, so WorkRect answers the full area again during the cleanup. The exception
    // goes on afterwards: BOkClick and RepeatFilter must lower FWhole and Ok must not confirm, and
    // Guarded reports it.
    FApplying = false;
    EndBusy();
    ApplicationFailed();
    throw;
  }
  EndBusy();
}

void TFilterNForm::BOkClick() {
  FLiveTimer->stop();
  if (HasEmptySpinEdit()) {
    EmptyFieldsWarning();
    return;
  }
  if (!CanPreview()) return;
  // Settings that change nothing close the dialog without CloseOk, and DoHide then cancels the
  // cycle of an unconfirmed dialog.
  if (!HasEffect()) {
    if (Dirty) PreviewApplied = true;
    close();
    return;
  }
  CloseOk();
  // Without this BApercuClick would return at once on an unchanged preview, and the part outside
  // the view would stay unfiltered.
  if (FPartial) Dirty = true;  // the preview covered the visible part only
  FWhole = true;
  try {
    if (Dirty) BApercuClick();
  } catch (...) {
    FWhole = false;
    throw;
  }
  FWhole = false;
  Context();
  TRepeatHandler Again;
  // Repeat is offered only if the settings are no longer dirty after the run. The handler holds
  // this dialog, which is why the destructor forgets the command, and it ignores the context
  // passed in because RepeatFilter takes the active one.
  if (Repeatable && !Dirty) Again = [this](TEditContext&, const void*) { Guarded([this] { RepeatFilter(); }); };
  Cycle.Confirm(StdStr(windowTitle()), this, RepeatKind, std::move(Again));
}

void TFilterNForm::CBRealTimeClick() {
  if (InProgress()) return;
  BApercu->setEnabled(!CBRealTime->Checked());
  if (CBRealTime->Checked()) {
    if (Dirty) Guarded([this] { BApercuClick(); });
  } else if (PreviewApplied) {
    // A request still waiting would put the preview back right after it is taken away.
    FLiveTimer->stop();
    FPartial = false;
    Context();
    Cycle.TakeBack();
  }
}

void TFilterNForm::ResetClick() {
  if (PreviewApplied) FPartial = false;
  Context();
  // The picture goes back before the parameters do. Live previews requested while ResetParams
  // changes controls do not render a second time, because BApercuClick stops the timer.
  Cycle.TakeBack();
  FResetting = true;
  try {
    ResetParams();
  } catch (...) {
    FResetting = false;
    throw;
  }
  FResetting = false;
  if (Dirty) BApercuClick();
}

void TFilterNForm::RepeatFilter() {
  // Nothing to apply: no undo item either.
  if (HasEmptySpinEdit() || !CanPreview()) return;
  // Repeat runs on the window shown now.
  Cycle.Open(ActiveEditContext(), RepeatUndoKind, StdStr(windowTitle()));
  if (!Cycle.Context()) return;
  // The settings may be unchanged since the last run, and BApercuClick would otherwise return
  // without touching the new picture.
  PreviewApplied = false;
  FWhole = true;
  try {
    BApercuClick();
  } catch (...) {
    FWhole = false;
    throw;
  }
  FWhole = false;
}

void TFilterNForm::ParamsChanged(bool Preview) {
  // Marked even when the change arrives during a run, so a later preview or Ok still picks it up.
  Dirty = true;
  if (InProgress()) return;
  if (Preview && (AlwaysLive || CBRealTime->Checked())) RequestLivePreview();
}

void TFilterNForm::RequestLivePreview() {
  // Changes that arrive together are applied once, after the event loop has
  // taken them all, so a control never waits on a preview it made stale.
  if (isVisible()) FLiveTimer->start();
}

bool TFilterNForm::LivePreviewPending() const { return FLiveTimer->isActive(); }

void TFilterNForm::TrackBarMouseUp() {
  // A release without a move costs nothing, as BApercuClick returns when the preview is current.
  if (AlwaysLive || CBRealTime->Checked()) RequestLivePreview();
}

void TFilterNForm::TrackBarKeyUp() {
  if (AlwaysLive || CBRealTime->Checked()) RequestLivePreview();
}

// Like the declared bars, the main one only updates its label and Dirty while it moves.
void TFilterNForm::TBNChange() {
  if (LblN && TBN) LblN->SetCaption(FormatPosition(LabelFormat, TBN->Position()));
  Dirty = true;
}

bool TFilterNForm::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type Type = event->type();
  if ((Type == QEvent::MouseButtonRelease || Type == QEvent::KeyRelease) && isVisible()) {
    auto* T = qobject_cast<TTrackBar*>(watched);
    // The main bar is compared directly because it does not carry the property. Bars in other
    // windows are left alone.
    if (T && T->window() == this && (T == TBN || T->property("QdFilterTrackBar").toBool())) {
      if (Type == QEvent::MouseButtonRelease) TrackBarMouseUp();
      else if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) TrackBarKeyUp();
    }
  }
  return TPipetteForm::eventFilter(watched, event);
}

void TFilterNForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = HasColorEdit ? 3 : 2;
  // Controls may have taken their own height since they were placed.
  LayoutButtons();
  PreviewApplied = false;
  FPartial = false;
  {
    // Each showing starts with the box cleared, without running its click handler. It is read
    // again after the base class's DoShow, so a state set there counts for the Preview button and
    // the first render.
    QSignalBlocker Quiet(CBRealTime);
    CBRealTime->SetChecked(false);
  }
  Dirty = true;
  TPipetteForm::DoShow();
  BApercu->setEnabled(!CBRealTime->Checked());
  if (Dirty && (AlwaysLive || CBRealTime->Checked())) {
    Guarded([this] { BApercuClick(); });
    UpdateActiveImageNow();
  }
}

void TFilterNForm::DoHide() {
  if (SuspendShowHide) return;
  FLiveTimer->stop();
  TPipetteForm::DoHide();
  // Closing by any way other than Ok ends here and cancels the command. The timer is stopped first
  // so no late preview follows.
  if (!Confirmed && Context()) Cycle.Cancel();
}

bool CommandAllowed() {
  TCommandHost* Commands = CurrentCommandHost();
  // Without a command host there is nothing to refuse the command, so it is allowed.
  return !Commands || Commands->CheckCommandAllowed();
}

void OpenDialogOnCycle(TPreviewCycle& Cycle, QWidget* Dialog, int UndoKind, const std::string& MenuCaption) {
  TCommandHost* Commands = CurrentCommandHost();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if ((UndoKind < 0 || !Ctx) && Commands && DialogAlphaBlend) Commands->UpdateImageViews();
  // Opened before show: DoShow may render at once, and Context would then open a cycle of its own
  // with kind -1 and no name. Ctx is moved away here, so it has to be tested above.
  Cycle.Open(std::move(Ctx), UndoKind, TFilterNForm::GetMenuCaption(MenuCaption));
  Dialog->show();
}

// False means the guard refused; the dialog and its cycle are then left as they were.
bool OpenFilterDialog(TFilterNForm* Dialog, int UndoKind, const std::string& MenuCaption, bool Guard) {
  if (Guard && !CommandAllowed()) return false;
  OpenDialogOnCycle(Dialog->Cycle, Dialog, UndoKind, MenuCaption);
  return true;
}
