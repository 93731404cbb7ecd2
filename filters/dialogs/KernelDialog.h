#pragma once
// The custom convolution dialog: a 5 x 5 kernel, a divisor and an offset
// typed by the user, applied to the active layer over the filter dialog
// base's preview cycle.
#include <array>

#include "document/Commands.h"
#include "filters/dialogs/FilterNForm.h"
#include "raster/kernels/Convolution.h"

class TSpinEdit2;

class TPersoForm : public TFilterNForm {
 public:
  explicit TPersoForm(QWidget* Parent = nullptr);
  // SE00 .. SE24 the kernel row by row, SE25 the divisor, SE26 the offset.
  std::array<TSpinEdit2*, 27> SE{};
  TButton* BReset = nullptr;

  // The kernel the spin edits hold now; a divisor of 0 acts as 1.
  TFilterMatrix BuildKernel() const;
  // Every spin edit at its first value: the kernel changes nothing.
  bool IsIdentity() const;
  void ApplyFilter() override;
  // OK turns a divisor of 0 into 1 first; the identity kernel cancels.
  bool HasEffect() override;
  void ResetParams() override;
  void BResetClick() { ResetClick(); }
};

// The 27 fields as parameters named after them, at their first values.
const TFilterParams& PersoParams();

// Opens the dialog as its Filter menu item does (an undo item of kind 7).
TPersoForm* OpenPersoDialog();
// The "Personnalisé..." row of the Filter menu; InstallFilterCommands calls it.
void InstallKernelDialogCommand();
