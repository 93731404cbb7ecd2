#pragma once
// The twirl, free rotation, skew and trapeze dialogs. Unlike the filter
// dialogs they never touch the image before OK: each previews on a thumbnail
// drawn from a reduced copy of the picture taken when it shows, so a slider
// release redraws from that copy and never from the layer. OK runs the
// transformation once, in one undo item.
#include <functional>
#include <memory>
#include <string>

#include "document/Commands.h"
#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"
#include "widgets/DlgMain.h"

class TButton;
class TCheckBox;
class TColorEdit;
class TEditContext;
class TFloatSpinEdit;
class TImage;
class TLabel;
class TRadioButton;
class TTrackBar;

// --- the transformations, on a context ---
// A deformation of the work rectangle from a source into a target, over a
// background (clNone: the target's own pixels), with a sampling mode.
using TLayerTransform = std::function<void(const TBitmap&, TBitmap&, TColor, TSamplingMode)>;
// Transform run on the active layer from its before-copies: without a mask
// once, over Colour with Smooth sampling; with one in three passes, leaving
// the uncovered area transparent: the mask over white (bilinear), the image
// over white (nearest) with its white pixels taking a neighbour's colour,
// then the image again over itself with Smooth sampling.
void TransformThroughMask(TEditContext& Ctx, TColor Colour, TSamplingMode Smooth, const TLayerTransform& Transform);
// The twirl of the work rectangle by Angle (×π/8 at the centre; negative
// turns anticlockwise); uncovered corners take Colour, or become transparent
// on a masked layer. The work of a pixel command (undo kind 9).
void TwirlLayer(TEditContext& Ctx, double Angle, TColor Colour);
// The trapeze of the work rectangle with the relative lengths of the four edges.
void TrapezeLayer(TEditContext& Ctx, double Left, double Top, double Right, double Bottom, TColor Colour);
// The canvas turned by Angle degrees clockwise (Enlarge: grown to the turned
// bounds), or skewed by the factors, in one undo item of kind 1 named Name,
// with every picture layer above the background when AllLayers. A canvas
// beyond 60000 pixels a side is refused before the item opens
// (EOutOfMemory). Nothing for a zero angle or factors.
void RotateImage(TEditContext& Ctx, const std::string& Name, double Angle, bool Enlarge, TColor Colour, bool Smooth,
                 bool AllLayers);
void SkewImage(TEditContext& Ctx, const std::string& Name, double Horizontal, double Vertical, TColor Colour,
               bool Smooth, bool AllLayers);
// The largest canvas side the program makes.
constexpr int MaxCanvasSide = 60000;

// The twirl's and the trapeze's parameter records ("Amount", "AntiClockwise",
// "Colour"; "Edge1", "Edge2", "Vertical", "Colour").
const TFilterParams& TwirlParams();
const TFilterParams& TrapezeParams();
// The pixel commands OK and Repeat run: kind 9, not fadeable, clipped to the selection.
const TCommand& TwirlApplyCommand();
const TCommand& TrapezeApplyCommand();

// The shared side: the colour box, the preview image, Ok and Cancel; the
// preview source and selection mask kept while shown; the thumbnail drawn.
class TThumbnailPreviewForm : public TPipetteForm {
  Q_OBJECT
 public:
  TLabel* LblFond;
  TColorEdit* ColorEdit;
  TImage* ImgApercu;
  TButton* BOk;
  TButton* BAnnuler;

  void PipetteColor(TColor Color) override;
  virtual void UpdatePreview() = 0;
  // The reduced picture, its selection mask (null without a shaped or
  // inverted selection), the transformed copy and the thumbnail as last
  // drawn; empty while hidden.
  const TBitmap& PreviewSource() const { return FSource; }
  const TBitmap* PreviewSelection() const { return FSelection.Empty() ? nullptr : &FSelection; }
  const TBitmap& PreviewResult() const { return FResult; }
  const TBitmap& Thumbnail() const { return FThumbnail; }

 protected:
  TThumbnailPreviewForm(const char* Name, QWidget* Parent);
  // The active layer's picture through its mask, and the selection mask.
  void BuildLayerPreviewSource(const TEditContext& Ctx);
  void SetPreviewSource(const TBitmap& Picture, const TBitmap* Mask);
  // The work rectangle of Ctx scaled onto the preview source.
  TRect PreviewWorkRect(const TEditContext& Ctx) const;
  // Outside the selection the result goes back to the source.
  void KeepToSelection(TBitmap& Result) const;
  // Result drawn framed into the preview image.
  void ShowThumbnail(const TBitmap& Result);
  // A release of the slider's button or key redraws the preview.
  void RedrawOnRelease(TTrackBar* TrackBar);
  void ColourEnabled(bool On);
  void DoHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void Redraw();

 private:
  TBitmap FSource, FSelection, FResult, FThumbnail;
};

class TTwirlForm : public TThumbnailPreviewForm {
  Q_OBJECT
 public:
  explicit TTwirlForm(QWidget* Parent = nullptr);
  TRadioButton* RBHoraire;
  TRadioButton* RBAntiHoraire;
  TLabel* LblPct;
  TTrackBar* TBN;

  // The position / 2, negated anticlockwise.
  double Angle() const;
  TFilterValues Values() const;
  void UpdatePreview() override;
  void BOkClick();

 protected:
  void DoShow() override;
  void AfterShow() override;
};

class TTrapezForm : public TThumbnailPreviewForm {
  Q_OBJECT
 public:
  explicit TTrapezForm(QWidget* Parent = nullptr);
  TLabel* Lbl1;
  TTrackBar* TB1;
  TLabel* Lbl2;
  TTrackBar* TB2;
  TRadioButton* RBHorz;
  TRadioButton* RBVert;

  // Left, top, right, bottom.
  void EdgeFactors(double F[4]) const;
  TFilterValues Values() const;
  void UpdateLabels();
  void UpdatePreview() override;
  void BOkClick();

 protected:
  void DoShow() override;
  void AfterShow() override;
};

// The twins over the whole canvas.
class TCanvasTransformForm : public TThumbnailPreviewForm {
  Q_OBJECT
 public:
  TCheckBox* CBLisser;
  TCheckBox* CBTous;

  bool Smooth() const;
  bool AllLayers() const;

 protected:
  TCanvasTransformForm(const char* Name, QWidget* Parent);
  void DoShow() override;
  void AfterShow() override;
  // The composite, or the background through its mask.
  void BuildCanvasPreviewSource();
  // White when the background shows through or keys a colour, else the box's.
  TColor PreviewBackground() const;
  // False after the text-layer warning with all layers on.
  bool CheckTextLayers() const;
  virtual void RefreshLabel() {}

 private:
  bool FColourEnabled = true;
};

class TRotForm : public TCanvasTransformForm {
  Q_OBJECT
 public:
  explicit TRotForm(QWidget* Parent = nullptr);
  TLabel* LblAngle;
  TFloatSpinEdit* SEAngle;
  TCheckBox* CBAjuster;

  // The text of the angle box, 0 when unreadable, within ±359.99.
  double PreviewAngle() const;
  void UpdatePreview() override;
  void BOkClick();
};

class TInclinerForm : public TCanvasTransformForm {
  Q_OBJECT
 public:
  explicit TInclinerForm(QWidget* Parent = nullptr);
  TLabel* Lbl;
  TTrackBar* TB;
  TRadioButton* RBHorz;
  TRadioButton* RBVert;

  // -position / 100 on the chosen axis.
  void SkewFactors(double& Horizontal, double& Vertical) const;
  void UpdatePreview() override;
  void BOkClick();

 protected:
  void RefreshLabel() override;
};

// Each dialog made once (owned by the main window) and shown; the Image
// menu's items call the last two.
TTwirlForm& ShowTwirlForm();
TTrapezForm& ShowTrapezForm();
TRotForm& ShowRotForm();
TInclinerForm& ShowInclinerForm();

// Adds the registry rows of "Spirale..." and "Trapèze / Perspective..." (the
// dialog road, each with its parameter record); InstallFilterCommands calls it.
void InstallTransformDialogCommands();
