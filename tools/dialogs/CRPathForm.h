#pragma once
// The path editor's "Contour et remplissage...": strokes and fills the path
// being edited onto the current layer, with the stroke and fill dialog's
// controls, rules, preview and opacity, less its smoothing and stroke
// pattern. The fill covers the path's interior, the selection plays no
// part, the undo item's region follows the path, and Repeat is not offered.
#include <QPointer>
#include <string>

#include "tools/dialogs/CRForm.h"

class TPathControl;

class TCRPathForm : public TCRForm {
  Q_OBJECT
 public:
  explicit TCRPathForm(QWidget* Parent = nullptr);

  // The caller's, and it outlives the shown dialog.
  TPathControl* Path = nullptr;
  // The path's bounds on the layer, taken when shown.
  TRect PathBounds;

 protected:
  void Draw(TEditContext& Ctx, const TStrokeFillSettings& S) override;
  void PrepareShow() override;
  void ConfirmCommand() override;
  void DoHide() override;
};

// Made once and kept; shown over a new undo item of kind 6 named Name.
TCRPathForm* ShowCRPathForm(TPathControl& Path, const std::string& Name);
// The kept dialog; null before the first use.
TCRPathForm* CRPathForm();
