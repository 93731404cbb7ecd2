#pragma once
// The two "Transformation" dialogs: turn, scale and skew the active layer
// (TRotSelForm) or the path being edited (TRotPathForm) with four track
// bars, previewed through a pending transformation that OK applies and
// Cancel drops. Tool dialogs of the main window, made on first use and kept;
// only their position is remembered.
#include <QPointer>
#include <array>
#include <memory>

#include "document/LayerTransform.h"
#include "document/ViewOverlay.h"
#include "platform/Types.h"
#include "widgets/DlgMain.h"

class QGroupBox;
class TButton;
class TLabel;
class TNewImgForm;
class TPathControl;
class TTrackBar;

class TMyCustomImage;

// The outline through the transformed corners over the image, in the XOR pen
// of the view's overlays (RGB 206, 216, 255): drawn twice it gives the picture back.
class TTransformOutline : public TViewOverlay {
 public:
  explicit TTransformOutline(TMyCustomImage& View);
  // Top-left, top-right, bottom-right, bottom-left, image pixels.
  std::array<TPoint, 4> Corners{};
  // Over the view's image again after a zoom or scroll.
  void Place();
  void Paint() override;
  static constexpr TColor OutlineColour = 0xFFD8CE;
};

class TRotFormBase : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TRotFormBase(QWidget* Parent);
  ~TRotFormBase() override;

  QGroupBox* GrpRotation;
  QGroupBox* GrpIncliner;
  TTrackBar* TBAngle;
  TTrackBar* TBEchelle;
  TTrackBar* TBIX;
  TTrackBar* TBIY;
  TLabel* LblAngle;
  TLabel* LblEchelle;
  TLabel* LblIX;
  TLabel* LblIY;
  TButton* BOk;
  TButton* BAnnuler;
  // Set by a track bar's change, cleared by the preview that follows a release.
  bool Changed = false;

  TTransformValues Values() const;
  // The four bars back to 0, 100, 0, 0.
  void ResetBars();
  virtual void Preview() = 0;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void UpdateLabels();
};

class TRotSelForm : public TRotFormBase {
  Q_OBJECT
 public:
  explicit TRotSelForm(QWidget* Parent = nullptr);
  ~TRotSelForm() override;

  // The active layer was made from the selection for this dialog (its
  // creation item is the current undo item); else the opener began kind 2.
  bool FromSelection = false;
  // The layer on the canvas (right and bottom exclusive), the transformed
  // bounds and the four transformed corners (top-left, top-right,
  // bottom-right, bottom-left).
  TRect LayerRect;
  TRect Bounds;
  std::array<TPoint, 4> Corners{};

  // Builds the layer's pending transformation from the bars and repaints.
  void Preview() override;
  void BOkClick();
  // The outline drawn over the image while shown; null otherwise.
  TTransformOutline* Outline() const { return FOutline.get(); }

 protected:
  void AfterShow() override;
  void DoHide() override;

 private:
  QPointer<TNewImgForm> FWindow;
  std::unique_ptr<TTransformOutline> FOutline;
};

class TRotPathForm : public TRotFormBase {
  Q_OBJECT
 public:
  explicit TRotPathForm(QWidget* Parent = nullptr);

  TPathControl* Path = nullptr;
  TRect PathBounds;

  void Preview() override;
  void BOkClick();

 protected:
  void AfterShow() override;
  void DoHide() override;
};

TRotSelForm& ShowRotSelForm(bool FromSelection);
// The path editor stays the caller's and must outlive the shown dialog.
TRotPathForm& ShowRotPathForm(TPathControl& Path);
TRotSelForm* RotSelForm();
TRotPathForm* RotPathForm();
