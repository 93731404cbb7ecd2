#pragma once
// The drop shadow, progressive contour and 3-D contour dialogs over the
// records of ShadowFilters.h. The shadow and the outer contour draw past the
// selection: they keep their result out of the base's clipping and grow the
// undo item's region themselves.
#include "filters/dialogs/FilterDialogs.h"
#include "filters/dialogs/ShadowFilters.h"

class TSpeedButton;

class TShadowForm : public TDeclaredFilterForm {
 public:
  explicit TShadowForm(QWidget* Parent = nullptr);
  void ApplyFilter() override;
};

class TProgCtrForm : public TDeclaredFilterForm {
 public:
  explicit TProgCtrForm(QWidget* Parent = nullptr);
  // "Extérieur" only while a selection is shown; unticked otherwise.
  void AfterShow() override;
  // The inner contour needs room: else the too-small warning, and false.
  bool CanPreview() override;
  void ApplyFilter() override;
};

class TBorder3DForm : public TDeclaredFilterForm {
 public:
  explicit TBorder3DForm(QWidget* Parent = nullptr);
  void ApplyFilter() override;
  // The colour goes to the edge whose pipette button is down.
  void PipetteColor(TColor Color) override;
  // The clicked box's colour and pipette follow it.
  void ColorCheckClick(QObject* Sender);
  TSpeedButton* LightPipette = nullptr;
  TSpeedButton* DarkPipette = nullptr;
};
