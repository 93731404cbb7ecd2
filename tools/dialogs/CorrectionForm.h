#pragma once
// What the horizon and the perspective correction dialogs share: a reduced
// copy of the background framed by four sliders, one per edge, guide lines
// and a grid drawn over it in a chosen colour, a small image of the
// corrected result, and the sizing of the dialog over the main window at
// every show. Both change the background under one undo item (kind 1), may
// cut the canvas and then move the layers above with it.
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "widgets/DlgMain.h"

class TButton;
class TCheckBox;
class TColorEdit;
class TEditContext;
class TImage;
class TLabel;
class TMyBevel;
class TMySlider;
class TPanel;

class TCorrectionForm : public TMainDialogForm {
  Q_OBJECT
 public:
  TCorrectionForm(QWidget* Parent, const char* Name, const std::string& Caption);
  ~TCorrectionForm() override;

  TPanel* PnlFond;
  TImage* ImgGrille;
  TMySlider* SliderTop;
  TMySlider* SliderBottom;
  TMySlider* SliderLeft;
  TMySlider* SliderRight;
  TPanel* PnlOptions;
  TMyBevel* Separator;
  TImage* ImgApercu;
  TCheckBox* CBGrille;
  TLabel* LblColor;
  TColorEdit* ColorEdit;
  TButton* BOk;
  TButton* BAnnuler;

  // The document the dialog works on, set before each show.
  void Prepare(std::unique_ptr<TEditContext> Context);
  TEditContext* Context() const { return FCtx.get(); }
  // The reduced background (W x H) and the picture shown over it.
  const TBitmap& Preview() const { return P; }
  const TBitmap& Picture() const { return FDrawn; }
  // The corrected result before it was framed into ImgApercu.
  const TBitmap& Result() const { return FResult; }
  int PreviewWidth() const { return W; }
  int PreviewHeight() const { return H; }
  // Grid positions: Count intervals over Extent pixels; none below 33 pixels.
  static int GridCount(int Extent) { return Extent / 33; }

 protected:
  void DoShow() override;
  void DoHide() override;
  void AfterShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  // Sliders' Max and thumbs for a new background; the change handler is off.
  virtual void LayoutThumbs() = 0;
  // The guide lines and the grid over a fresh copy of P.
  virtual void DrawGuides(TBitmap& Target) = 0;
  // The result image again.
  virtual void UpdateResult() = 0;
  // After the base has shown the dialog and put the kept values back.
  virtual void Restored() = 0;
  virtual void Forgotten() {}
  virtual void PictureClick(int /*X*/, int /*Y*/) {}
  // OK: the dialog's own application.
  virtual void Apply() = 0;

  // P again, its guide lines and grid, repainted now.
  void Redraw();
  // Puts the result in ImgApercu as a framed thumbnail.
  void ShowResult(TBitmap Result);
  // Undo item opened (kind 1), Work run; the canvas cut to Kept when it is
  // not the whole background, the layers above moved with it.
  template <class TWork>
  void ApplyUnderItem(TWork Work);
  void ApplyWork(void (*Work)(void*, TBitmap&, const TBitmap&, TRect&), void* Data);
  std::string CaptionText() const;
  TBitmap P;
  int W = 0, H = 0;
  bool Updating = true;
  std::unique_ptr<TEditContext> FCtx;

 private:
  void SizeAndPreview();
  bool SameBackground() const;
  TBitmap FDrawn, FResult;
  const void* FRemembered = nullptr;
  int FRememberedW = -1, FRememberedH = -1;
  int FLaidW = -1, FLaidH = -1;  // the preview size the thumbs were laid out for
  std::string FCaption;
};

template <class TWork>
void TCorrectionForm::ApplyUnderItem(TWork Work) {
  ApplyWork([](void* D, TBitmap& Picture, const TBitmap& Before, TRect& Kept) { (*static_cast<TWork*>(D))(Picture, Before, Kept); },
            &Work);
}

// The Image menu's "Correction de perspective..." and "Correction de ligne
// d'horizon..." rows; the menu keeps both items hidden.
void InstallImageCorrectionCommands();
