#pragma once
// The horizon correction dialog: four single-thumb sliders define a cross of
// two perpendicular lines through the middle of the picture (thumb units: a
// tenth of a preview pixel); the cross's tilt is the angle the background
// is turned back by, optionally cropped to the part the turn leaves covered.
#include "raster/resample/Transformations.h"
#include "tools/dialogs/CorrectionForm.h"

class THorizonForm : public TCorrectionForm {
  Q_OBJECT
 public:
  explicit THorizonForm(QWidget* Parent = nullptr);

  TLabel* LblAngle;
  TCheckBox* CBCrop;

  // The tilt of the cross, degrees; the correction turns by its opposite.
  double Angle() const { return FAngle; }
  int MidT() const { return FMidT; }
  int MidL() const { return FMidL; }
  int LimT() const { return FLimT; }
  int LimL() const { return FLimL; }

 protected:
  void LayoutThumbs() override;
  void DrawGuides(TBitmap& Target) override;
  void UpdateResult() override;
  void Restored() override;
  void Apply() override;

 private:
  void Limit(TMySlider* Slider, int& Value) const;
  void Couple(TMySlider* Moved, int C);
  void ComputeAngle();
  double FAngle = 0;
  int FMidT = 0, FMidL = 0, FLimT = 0, FLimL = 0;
  double FAspect = 1;
  TAffineTransformation FGrid;
};
