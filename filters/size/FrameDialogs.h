#pragma once
// The offset, outer frame, outer shadow and assemble dialogs. Each gathers
// its parameter record's values (FrameWork.h) and hands them to its routine
// there; the offset dialog also previews on the document, and moves the
// upper layers with the picture.
#include <memory>
#include <string>

#include "document/FilterParams.h"
#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class QGroupBox;
class TColorEdit;
class TEditContext;
class TPatternChoice;
class TSpinEdit2;

class TDecalerForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TDecalerForm(QWidget* Parent = nullptr);
  ~TDecalerForm() override;
  QGroupBox* BGHoriz;
  TSpinEdit2* SEDX;
  TRadioButton* RBDroite;
  TRadioButton* RBGauche;
  QGroupBox* GBVerti;
  TSpinEdit2* SEDY;
  TRadioButton* RBBas;
  TRadioButton* RBHaut;
  TCheckBox* CBPreview;
  TButton* BApercu;
  TButton* BOk;
  TButton* BAnnuler;

  // The document, its undo item already open (kind 1).
  void Prepare(std::unique_ptr<TEditContext> Ctx);
  TFilterValues Values() const;
  // The offset now applied to the document.
  int AppliedX() const { return FDx; }
  int AppliedY() const { return FDy; }
  void AfterShow() override;
  void Preview();
  void BOkClick();

 protected:
  void DoHide() override;

 private:
  void Changed();
  void LiveClick();
  // The layers back from the applied offset and the snapshot back on the background.
  void Unapply();
  std::unique_ptr<TEditContext> FCtx;
  int FDx = 0, FDy = 0;
  bool FApplied = false;
  bool FDirty = false;
  bool FDone = false;
};

// What OK and Repeat run (FrameWork.h): the document, the values, the
// pattern file, whether the pattern box is enabled, the undo item's name.
using TCanvasRoutine = bool (*)(TEditContext&, const TFilterValues&, const std::string&, bool, const std::string&);

// The pick pair and pattern box part of the outer frame and shadow dialogs.
class TCanvasFrameForm : public TPipetteForm {
  Q_OBJECT
 public:
  ~TCanvasFrameForm() override;
  TButton* BOk;
  TButton* BAnnuler;
  TCheckBox* CBMotif() const;
  TEdit* EdiMotif() const;
  TSpeedButton* SBMotif() const;
  const std::string& PatternFile() const;
  void SetPatternFile(const std::string& Name);
  void AfterShow() override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;
  void BOkClick();
  virtual TFilterValues Values() const = 0;
  // The document the dialog works on.
  void Prepare(std::unique_ptr<TEditContext> Ctx);

 protected:
  TCanvasFrameForm(QWidget* Parent, const char* Name, const std::string& Caption, const char* ItemName,
                   const char* MenuCaption);
  void AddPattern(int X, int Y, int Width);
  void DoHide() override;
  std::unique_ptr<TPatternChoice> FPattern;
  std::unique_ptr<TEditContext> FCtx;
  TCanvasRoutine FRoutine = nullptr;
  const char* FItemName;
  const char* FMenuCaption;
};

class TCadreExtForm : public TCanvasFrameForm {
  Q_OBJECT
 public:
  explicit TCadreExtForm(QWidget* Parent = nullptr);
  TSpinEdit2* SELargeur;
  TColorEdit* ColorEdit;
  TFilterValues Values() const override;
  void AfterShow() override;
  void PipetteColor(TColor Color) override;
};

class TOmbreExtForm : public TCanvasFrameForm {
  Q_OBJECT
 public:
  explicit TOmbreExtForm(QWidget* Parent = nullptr);
  TSpinEdit2* SE1;
  TSpinEdit2* SE2;
  TSpinEdit2* SE3;
  TColorEdit* ColorEdit1;
  TColorEdit* ColorEdit2;
  TSpeedButton* SB1;
  TSpeedButton* SB2;
  TRadioGroup* RGPos;
  TRadioGroup* RGStyle;
  TFilterValues Values() const override;
  void AfterShow() override;
  // To the background colour while SB1 is down, else to the shadow's.
  void PipetteColor(TColor Color) override;
};

class TAssemblerForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TAssemblerForm(QWidget* Parent = nullptr);
  TRadioGroup* RGPos;
  TButton* BOk;
  TButton* BAnnuler;
  void Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name);
  TFilterValues Values() const;
  void BOkClick();

 protected:
  void DoHide() override;

 private:
  std::unique_ptr<TEditContext> FCtx;
  std::string FName;
};

// The openers: the dialog made once and shown over the active image; null
// when there is none. The offset's opener opens the undo item its dialog
// previews under.
TDecalerForm* OpenOffsetDialog();
TCadreExtForm* OpenOuterFrameDialog();
TOmbreExtForm* OpenOuterShadowDialog();
TAssemblerForm* OpenAssembleDialog();
// Edit > "Assembler le collage..." is offered: a picture to paste, a true-colour
// image without a key colour, its background active and editable.
bool AssembleAvailable(const TEditContext& Ctx);
// The row of Edit > "Assembler le collage...".
void InstallFrameDialogCommands();
