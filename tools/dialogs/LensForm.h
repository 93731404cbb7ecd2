#pragma once
// The lens: the work rectangle of the active layer bulged as through a
// lens, over a background colour outside the lens circle. The dialog
// previews on a thumbnail of a reduced copy of the layer and never touches
// the image before OK; OK applies once, in one undo item, and Repeat
// applies the same settings again.
#include "document/FilterParams.h"
#include "filters/dialogs/TransformDialogs.h"

struct TCommand;

// The lens deformation's factor for a strength of 1 .. 20: 1.13 at 1, 0.93
// at 5, 0.18 at 20.
double LensFactor(int Strength);
// The lens of the work rectangle; outside the circle Colour, or transparent
// on a masked layer. The work of a pixel command.
void LensLayer(TEditContext& Ctx, int Strength, TColor Colour);
// "Amount" (1 .. 20, 5) and "Colour" (white).
const TFilterParams& LensParams();
// The pixel command OK and Repeat run: kind 9, not fadeable, clipped to the selection.
const TCommand& LensApplyCommand();

class TLensForm : public TThumbnailPreviewForm {
  Q_OBJECT
 public:
  explicit TLensForm(QWidget* Parent = nullptr);
  TLabel* Label2;
  TTrackBar* TBN;

  TFilterValues Values() const;
  // What the preview paints outside the lens: white on a masked layer (the
  // application leaves it transparent there), else the colour OK applies.
  TColor PreviewBackground() const;
  void UpdatePreview() override;
  void BOkClick();

 protected:
  void DoShow() override;
  void AfterShow() override;

 private:
  void RefreshLabel();
};

// The dialog, made on first use and kept, shown.
TLensForm& ShowLensForm();

// Adds the Filter menu's "Sphérisation / Lentille..." row.
void InstallLensCommands();
