#pragma once
// The layer transparency dialogs over the records of AlphaFilters.h: each
// edits the active layer's mask, and the Layer menu's items that open them
// are rows of the command registry.
#include "filters/dialogs/AlphaFilters.h"
#include "filters/dialogs/FilterDialogs.h"

class TMaskFilterForm : public TDeclaredFilterForm {
 protected:
  TMaskFilterForm(const TDialogFilter& Filter, QWidget* Parent);
  // The active layer's mask; null when it has none.
  TBitmap* LayerMask() const;
};

class TAlphaOpacity : public TMaskFilterForm {
 public:
  explicit TAlphaOpacity(QWidget* Parent = nullptr) : TMaskFilterForm(AlphaOpacityFilter, Parent) {}
  void ApplyFilter() override;
};

class TAlphaProgContour : public TMaskFilterForm {
 public:
  explicit TAlphaProgContour(QWidget* Parent = nullptr) : TMaskFilterForm(AlphaProgContourFilter, Parent) {}
  void ApplyFilter() override;
};

class TAlphaDispContour : public TMaskFilterForm {
 public:
  explicit TAlphaDispContour(QWidget* Parent = nullptr) : TMaskFilterForm(AlphaDispContourFilter, Parent) {}
  void ApplyFilter() override;
};

class TAlphaGradientForm : public TMaskFilterForm {
 public:
  explicit TAlphaGradientForm(QWidget* Parent = nullptr);
  void ApplyFilter() override;
};

// Not offered by Edit > Repeat.
class TAlphaColorForm : public TMaskFilterForm {
 public:
  explicit TAlphaColorForm(QWidget* Parent = nullptr);
  void ApplyFilter() override;
};

// The items "Opacité...", "Couleur de transparence...", and those of the
// hidden "Effet de bord" and "Dégradé transparent" sub-menus that open a
// dialog: availability, the selection hidden or the pixels checked, an undo
// item of kind 8 named after the item, the dialog shown.
// InstallFilterCommands adds them.
void InstallAlphaDialogCommands();
// The Layer menu is on: a true-colour image without a transparent colour
// and no tool dialog holding the main window.
bool LayerMenuAvailable(const TEditContext& Ctx);
// "Transparence" is on: pixel commands are, and the active layer has a mask.
bool LayerTransparencyAvailable(const TEditContext& Ctx);
