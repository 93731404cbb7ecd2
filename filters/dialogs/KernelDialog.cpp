/*
 * Builds a form of 27 short spin edits and convolves the active layer with the 5 x 5 kernel typed
 * in them. A change in a field goes to the base's ParamsChanged; when the base's cycle applies the
 * filter, ApplyFilter reads the fields afresh through BuildKernel, so no second copy of the kernel
 * has to be kept in step. FirstValue defines the state that changes nothing, and the constructor,
 * the reset, the identity test and the command's parameters all take it from there.
 */
#include "filters/dialogs/KernelDialog.h"

#include <QPointer>
#include <QSignalBlocker>
#include <cstdio>

#include "filters/dialogs/FilterDialogs.h"
#include "platform/qt/Forms.h"
#include "widgets/LangEntries.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr int KernelSide = 5;
constexpr int DivisorIndex = 25;
constexpr int OffsetIndex = 26;
// Row 2, column 2 of the 5 x 5 grid: 2 * 5 + 2 = 12.
constexpr int CentreIndex = 12;

// A 1 in the centre and a divisor of 1, all else 0, gives each pixel back unchanged: value * 1 / 1
// + 0.
int FirstValue(int Index) { return Index == CentreIndex || Index == DivisorIndex ? 1 : 0; }

// An empty field counts as 0 (OK and the previews refuse empty fields first).
int FieldValue(const TSpinEdit2* E) { return E->IsTextEmpty() ? 0 : E->Value(); }

}  // namespace

TPersoForm::TPersoForm(QWidget* Parent) : TFilterNForm(Parent) {
  setObjectName("PersoForm");
  setWindowTitle("Personnalisé");
  RemoveMainTrackBar();
  CBRealTime->setObjectName("CBPreview");
  SetClientSize(342, 305);
  auto* Matrix = new TLabel(this, "Label1");
  Matrix->SetCaption("Matrice :");
  SetBounds(Matrix, 16, 14, 80, 13);
  for (int i = 0; i < int(SE.size()); ++i) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "SE%02d", i);
    auto* E = new TSpinEdit2(this, Name);
    // No range: three characters hold -99 to 999.
    E->MinValue = 0;
    E->MaxValue = 0;
    E->setMaxLength(3);
    E->SetValueQuiet(FirstValue(i));
    E->OnChange = [this] { ParamsChanged(true); };
    SE[size_t(i)] = E;
  }
  // The index runs along the rows: i = 7 is column 2, row 1, so the field lands at x = 16 + 64 * 2
  // = 144, y = 32 + 32 * 1 = 64. BuildKernel splits the index the same way, and the two must stay
  // in step.
  for (int i = 0; i < KernelSide * KernelSide; ++i)
    SetBounds(SE[size_t(i)], 16 + 64 * (i % KernelSide), 32 + 32 * (i / KernelSide), 55, 21);
  auto* Divisor = new TLabel(this, "Label2");
  Divisor->SetCaption("Diviseur :");
  SetBounds(Divisor, 16, 199, 60, 13);
  SetBounds(SE[DivisorIndex], 80, 196, 55, 21);
  auto* Offset = new TLabel(this, "Label3");
  Offset->SetCaption("Décaler :");
  SetBounds(Offset, 160, 199, 60, 13);
  SetBounds(SE[OffsetIndex], 224, 196, 55, 21);
  for (TSpinEdit2* E : SE) ArrangeTabOrder(E);
  CBRealTime->move(16, 228);
  LayoutButtons();
  // Beside the live box: the row of the base's buttons is full.
  BReset = new TButton(this, "BReset");
  BReset->SetCaption(UiTextTable.GetTrBtnReset);
  SetBounds(BReset, 342 - 16 - 88, CBRealTime->y() - 4, 88, 25);
  BReset->OnClick = [this] { BResetClick(); };
  setTabOrder(BApercu, BReset);
}

TFilterMatrix TPersoForm::BuildKernel() const {
  TFilterMatrix Kernel(KernelSide, KernelSide);
  for (int i = 0; i < KernelSide * KernelSide; ++i)
    Kernel.SetValue(i % KernelSide, i / KernelSide, FieldValue(SE[size_t(i)]));
  const int Divisor = FieldValue(SE[DivisorIndex]);
  Kernel.Divisor = Divisor == 0 ? 1 : Divisor;
  Kernel.Bias = FieldValue(SE[OffsetIndex]);
  return Kernel;
}

// Compares field by field with the first values, not by the result: a centre of 3 with a divisor
// of 3 still counts as a change. An empty field also makes the answer false, although BuildKernel
// would read it as 0.
bool TPersoForm::IsIdentity() const {
  for (int i = 0; i < int(SE.size()); ++i)
    if (SE[size_t(i)]->IsTextEmpty() || SE[size_t(i)]->Value() != FirstValue(i)) return false;
  return true;
}

void TPersoForm::ApplyFilter() {
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Picture) return;
  ApplyFilterMatrix(*Picture, BuildKernel(), 100, 0, WorkRect());
}

// The divisor is corrected before the comparison, so a lone centre of 1 over a divisor of 0 ends
// up as the identity and answers false. An empty divisor is left as it is.
bool TPersoForm::HasEffect() {
  if (!SE[DivisorIndex]->IsTextEmpty() && SE[DivisorIndex]->Value() == 0) SE[DivisorIndex]->SetValueQuiet(1);
  return !IsIdentity();
}

void TPersoForm::ResetParams() {
  for (int i = 0; i < int(SE.size()); ++i) SE[size_t(i)]->SetValueQuiet(FirstValue(i));
  Dirty = false;
}

// ---- the command -----------------------------------------------------------------

const TFilterParams& PersoParams() {
  // Built on the first call and kept, so the reference handed out stays valid. The names and the
  // count of 27 must match the spin edits the constructor creates.
  static const TFilterParams P = [] {
    TFilterParams R;
    for (int i = 0; i < 27; ++i) {
      char Name[16];
      std::snprintf(Name, sizeof Name, "SE%02d", i);
      R.Params.push_back(SpinParam(Name, -99, 999, FirstValue(i), 0));
    }
    return R;
  }();
  return P;
}

namespace {

constexpr const char* ItemName = "MenuFiltrePerso";
constexpr const char* ItemCaption = "Personnalisé...";

const TCommand Rows[] = {
    {ItemName, ItemCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImage,
     [](TCommandWork&) { OpenPersoDialog(); }, PixelCommandsAvailable, TCommandRoad::Dialog, PersoParams},
};

}  // namespace

// The QPointer turns null if the dialog is destroyed, and the next call then creates a new one
// instead of using a dead pointer.
TPersoForm* OpenPersoDialog() {
  static QPointer<TPersoForm> Kept;
  TPersoForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  OpenDialogOnCycle(Dialog->Cycle, Dialog, ukImage, MenuItemText(ItemName, ItemCaption));
  return Dialog;
}

void InstallKernelDialogCommand() { AddCommands(Rows); }
