#pragma once
// The perspective correction dialog: two thumbs on each of four sliders
// define two nearly vertical and two nearly horizontal lines (thumb units:
// preview pixels); their four crossings make the quadrilateral that OK
// stretches over its bounding rectangle, the canvas then cut to it.
#include "raster/resample/Transformations.h"
#include "tools/dialogs/CorrectionForm.h"

class TPerspectiveForm : public TCorrectionForm {
  Q_OBJECT
 public:
  explicit TPerspectiveForm(QWidget* Parent = nullptr);

  TCheckBox* CBSymetrie;

  // The quadrilateral from the thumbs: top-left, top-right, bottom-right, bottom-left.
  void ComputeCorners();
  const TProjectiveTransformation& Forward() const { return FForward; }
  const TProjectiveTransformation& Correction() const { return FCorrection; }
  // Image pixels per preview pixel.
  double ImageScale() const;

 protected:
  void LayoutThumbs() override;
  void DrawGuides(TBitmap& Target) override;
  void UpdateResult() override;
  void Restored() override;
  void PictureClick(int X, int Y) override;
  void Apply() override;

 private:
  void Limit(TMySlider* Slider, int Index, int& Value) const;
  void Symmetry(TMySlider* Slider, int Index);
  bool AtStart() const;
  TProjectiveTransformation FForward, FCorrection;
  int FImageW = 0, FImageH = 0;
};
