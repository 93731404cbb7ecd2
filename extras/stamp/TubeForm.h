#pragma once
// Filter > "Sorbelin...": a picture with alpha (a PNG of the "PngData"
// folder) laid over the active layer as a frame, a pattern or at one of nine
// places, at an opacity, turned by quarter turns (Decoration24.h does the
// pixels), on the filter dialogs' preview cycle. The decoration is held from
// a load until OK, Cancel or the end of a Repeat.
#include <string>

#include "filters/dialogs/FilterNForm.h"
#include "platform/Bitmap.h"
#include "raster/effects/Decoration24.h"

class QGroupBox;
class TAnchorBar;
class TImage;

class TTubeForm : public TFilterNForm {
  Q_OBJECT
 public:
  explicit TTubeForm(QWidget* Parent = nullptr);

  QGroupBox* GroupBox2;
  TEdit* EdiTube;
  TSpeedButton* BtnParcourir;
  TImage* ImgTube;
  TSpeedButton* BtnRotation;
  QGroupBox* GroupBox1;
  TLabel* LblMode;
  TComboBox* CmbMode;
  TLabel* LblOpacite;
  TTrackBar* TBOpacite;
  TLabel* LblEchelle;
  TTrackBar* TBEchelle;
  TAnchorBar* ToolBar;

  TBitmap DecorationColor;  // 24-bit; empty when none is loaded
  TBitmap DecorationMask;   // 255 - alpha
  int RotationAngle = 0;    // clockwise quarter turns since the file was chosen
  int AnchorCode = 4;

  // Reads File (asks in the "PngData" folder when empty). A picture with
  // alpha becomes the decoration, turned by the kept angle with
  // KeepRotation, else upright; true then. A picture without alpha is
  // refused with the open error; a cancel or unreadable file (the hub says
  // why) changes nothing.
  bool LoadDecoration(std::string File, bool KeepRotation);
  void BtnRotationClick();
  // The thumbnail redrawn; a preview when the live box asks for one.
  void RefreshDecoration();
  void UpdateDecorationButtons();
  void CmbModeChanged();
  void ReleaseDecoration();
  TDecorationParams Params() const;

  bool CanPreview() override { return !DecorationColor.Empty(); }
  void ApplyFilter() override;
  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;
  void AfterShow() override;
  // Edit > Repeat: the decoration is read before the undo item opens; when
  // it cannot be, the hub's message, no undo item and Repeat forgotten.
  void RepeatFilter() override;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void UpdateLabels();
  void UpdateModeControls();
};

// The menu command: the kept dialog over an undo item of kind 9 named after
// the item; null when the guard refused.
TTubeForm* OpenTubeDialog();
