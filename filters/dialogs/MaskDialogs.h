#pragma once
// The mask overlay and texture dialogs: a grey picture loaded from a file
// (the left panel: its name, an open button, a framed thumbnail, negative and
// quarter turn) applied to the active layer over the filter dialog base's
// preview cycle. The picture is never kept between shows: it is read again
// from the file at the next show or Repeat.
#include <string>

#include "filters/dialogs/FilterNForm.h"
#include "filters/dialogs/MaskWork.h"

class QGroupBox;
class TImage;

class QMenu;
class TSpecialEdit;

class TMaskPictureForm : public TFilterNForm {
 public:
  QGroupBox* GroupBox2;  // the picture's panel
  TSpecialEdit* EdiFile;
  TSpeedButton* SBOpen;
  TImage* ImgMasque;
  TSpeedButton* BtnNegatif;
  TSpeedButton* BtnRotation;
  QGroupBox* GroupBox1;  // the parameters' panel

  TBitmap Picture;  // grey, 24-bit, negative and turn applied; empty when none
  bool Negative = false;
  int Angle = 0;  // clockwise: 0, 90, 180 or 270
  bool OpenedWithFile = false;

  // Reads FileName through the picture hub (asks for a file in the
  // dialog's folder when empty). On success the picture is made grey, the
  // edit shows the name and the remembered negative and turn are applied
  // (ApplyStored) or reset; true then. A cancel or a file that cannot be
  // read (the hub shows its message) changes nothing.
  bool LoadPictureFile(std::string FileName, bool ApplyStored);
  // The name the edit holds.
  std::string FileName() const;
  // Before showing: this show uses FileName, upright and not inverted.
  void UseFile(const std::string& FileName);

  void BtnNegatifClick();
  void BtnRotationClick();
  void UpdateMaskButtons();
  // The thumbnail redrawn; a preview when the live box asks for one.
  void MaskChanged();
  void ReleaseMask();

  bool CanPreview() override { return !Picture.Empty(); }
  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;
  void AfterShow() override;
  // The file is read before the undo item opens; when it cannot be, the
  // hub's message, no undo item and Repeat forgotten.
  void RepeatFilter() override;

 protected:
  TMaskPictureForm(QWidget* Parent, const char* Name, const char* FileEdit, const char* OpenButton,
                   std::string (*Folder)());
  void DoShow() override;
  void DoHide() override;
  std::string (*FFolder)();
  bool FFocusOkWhenLoaded = false;
};

class TColorEdit;
class TSpinEdit2;

class TLumidraForm : public TMaskPictureForm {
 public:
  explicit TLumidraForm(QWidget* Parent = nullptr);
  TLabel* LblOpacite;
  TSpinEdit2* SEOpacite;
  TLabel* LblCouleur;
  TLabel* Label1;
  TSpecialEdit* LstFormat;
  QMenu* PopMode;
  TCheckBox* CBFlou;
  TCheckBox* CBBichromie;
  TRadioButton* RBAjuster;
  TRadioButton* RBRepeter;
  TLabel* LblMotif;
  TSpecialEdit* EdiMotif;
  TSpeedButton* SBMotif;
  std::string PatternFile;

  bool LoadMaskFile(const std::string& Name, bool ApplyStored) { return LoadPictureFile(Name, ApplyStored); }
  // Called by the image explorer before it opens the dialog.
  void UseMaskFile(const std::string& Name) { UseFile(Name); }
  int Mode() const;
  TMaskOverlay Overlay() const;
  void UpdateModeControls();
  void LstFormatChanged();
  void SBMotifClick();
  void PipetteColor(TColor Color) override;
  void ApplyFilter() override;
  void AfterShow() override;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  // The background's key colour as the command found it: the snapshot
  // holds pixels only, so a cancel puts the key back here.
  bool FKeyWasOn = false;
  TColor FKeyWas = clDefault;
  // Whether "Transparence" works on the layer shown when the dialog opened.
  bool FTransparencyOffered = true;
  bool FLayerHasMask = false;
};

class TTextureForm : public TMaskPictureForm {
 public:
  explicit TTextureForm(QWidget* Parent = nullptr);
  TLabel* LblOpacite;
  TTrackBar* TBOpacite;
  TLabel* LblEchelle;
  TTrackBar* TBEchelle;
  TLabel* LblRelief;
  TTrackBar* TBRelief;

  bool LoadTextureFile(const std::string& Name, bool ApplyStored) { return LoadPictureFile(Name, ApplyStored); }
  // Called by the image explorer before it opens the dialog.
  void UseTextureFile(const std::string& Name) { UseFile(Name); }
  void ApplyFilter() override;

 private:
  void UpdateLabels();
};

// The dialogs opened as their commands do: the kept dialog over an undo item
// (kind 9 for the mask overlay, 7 for the texture) named after the menu
// item. With a file name (the image explorer), that file is used for this show.
TLumidraForm* OpenLumidraDialog(const std::string& FileName = "");
TTextureForm* OpenTextureDialog(const std::string& FileName = "");
// The "Lumidra..." row (menu item and toolbar button); InstallFilterCommands calls it.
void InstallMaskDialogCommands();
