#pragma once
// The histogram and levels dialog of the Adjust menu: the histogram of the
// current layer's work rectangle for the luminosity or one channel, and its
// levels (input black and white points, a gamma, output black and white
// points) previewed on the image over the command's undo snapshot.
#include <QImage>
#include <string>

#include "document/FilterParams.h"
#include "document/PreviewCycle.h"
#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/Levels.h"
#include "widgets/DlgMain.h"
#include "widgets/MultiThumbSlider.h"

class TMainForm;

// The gamma the middle input thumb P1 stands for between the black point P0
// and the white point P2: 10 at the black point, 1 in the middle, 0.1 at the
// white point, to two decimals.
double GammaFromThumb(int P0, int P1, int P2);
// Where the middle thumb belongs for Gamma between P0 and P2.
int GammaThumbPosition(int P0, int P2, double Gamma);

// The levels' parameter record: "InBlack", "Gamma" (x 100), "InWhite",
// "OutBlack", "OutWhite" and "Channel" (0 luminosity, 1 red, 2 green, 3 blue).
const TFilterParams& LevelsParams();
// The routine's settings from the record's values: the channel takes the
// gamma alone, the luminosity gives it to all three.
TLevels LevelsFromValues(const TFilterValues& Values);

class THistogForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit THistogForm(QWidget* Parent = nullptr);
  ~THistogForm() override;

  TComboBox* CmbCouche;
  TImage* HistoView;
  TMySlider* SliderIn;
  TLabel* LblIn;
  TLabel* LblInMin;
  TLabel* LblInMax;
  TSpeedButton* SB1;
  TPanel* Pnl1;
  TSpeedButton* SB2;
  TPanel* Pnl2;
  TImage* ImgGrad;
  TMySlider* SliderOut;
  TLabel* LblOutMin;
  TLabel* LblOutMax;
  TLabel* LblMoyenne;
  TLabel* LblMediane;
  TLabel* LblPixels;
  TButton* BReset;
  TButton* BOk;
  TButton* BAnnuler;

  TPreviewCycle Cycle;
  bool& Changed = Cycle.Dirty;
  bool& PreviewApplied = Cycle.Applied;
  double Gamma = 1.0;
  double Scale = 1.0;  // view pixels per level

  // Counts the picture within the rectangle, draws the luminosity; true
  // with more than 100 pixels.
  bool ComputeHistogram(const TBitmap& Picture, TRect Rect);
  const THistogram& Histogram() const { return FHistogram; }
  // The record's values as the controls hold them.
  TFilterValues Values() const;
  bool HasEffect() const { return LevelsHaveEffect(LevelsFromValues(Values())); }
  // The view's picture as last drawn.
  const QImage& HistogramImage() const { return FView; }

  void PipetteColor(TColor Color) override;
  void ResetThumbs();
  // The snapshot back, then the levels on the work rectangle when they change anything.
  void Preview();
  void BOkClick();
  void BResetClick();
  void ChannelChange();
  // Edit > Repeat: a new undo item on the window shown now, one application.
  void RepeatLevels();
  void DrawHistogram();

 protected:
  void DoShow() override;
  void DoHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void InChange(int Index, TChangeMode Mode);
  void OutChange(int Index, TChangeMode Mode);
  void UpdateLabels();
  void DrawRamp();
  std::string PointLabel(const char* ItemName, const char* BuiltIn, int Value) const;
  template <class F>
  void Guarded(F Step);

  THistogram FHistogram;
  QImage FView;
};

// The Adjust menu's "Histogramme..." row (with its toolbar button).
void InstallHistogramCommands();
