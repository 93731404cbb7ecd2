#pragma once
// Layer > "Insérer un nouveau fond" > "Vierge...": a plain layer of one
// colour goes under all layers as the new background. The dialog is
// modeless and picks colours on the image; it remembers its place and its
// colour in the dialog-values file.
#include "platform/Types.h"
#include "widgets/DlgMain.h"

class TButton;
class TColorEdit;
class TEditContext;
class TLabel;

class TNewBkgForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TNewBkgForm(QWidget* Parent = nullptr);

  TLabel* LblCouleur;
  TColorEdit* ColorEdit;
  TButton* BOk;
  TButton* BAnnuler;

  void PipetteColor(TColor Color) override;
  // Closed as confirmed (its values saved), then the background goes in on
  // the active image.
  void BOkClick();
};

// A Colour picture of the canvas size under the layers as "#0", without a
// mask; the former background takes the next "#n" name. One undo step of
// kind 19 named Name.
void InsertBackground(TEditContext& Ctx, TColor Colour, const std::string& Name);

// The one dialog, made on first use and shown.
TNewBkgForm& ShowNewBkgForm();
// The dialog when it was made; null otherwise.
TNewBkgForm* NewBkgForm();
