#pragma once
// View > "Plein écran / Diaporama": the active picture alone on a borderless
// window over the whole screen, fitted (never enlarged) and centred on a
// plain background, with an optional information strip and a slide show
// through the pictures of its folder. The idle pointer is hidden.
#include <QPoint>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/resample/ImgZoom.h"
#include "widgets/DlgEx.h"

class QAction;
class QLabel;
class QMenu;
class TMainForm;

class TPeForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TPeForm(TMainForm& Main);
  ~TPeForm() override;

  QMenu* PopPe;
  QAction* PopPeDiaporama;
  QMenu* PopPeDelay;
  std::array<QAction*, 6> PopPeDelays;  // "1 s" .. "10 s", the Tag their seconds
  QAction* PopPeLoop;
  QAction* PopPeInfos;
  QAction* PopPeFond;
  QAction* PopPeExit;
  QLabel* PnlInfos;
  QTimer Timer;

  static constexpr int InfoStripHeight = 22;
  static constexpr int TimerInterval = 337;

  bool IsSlideShowRunning() const;
  // Unchecks "Diaporama" and shows the pointer when a show runs.
  void StopSlideShow();
  int Delay() const { return FDelay; }
  TColor BackgroundColor() const { return FBackground; }
  // What the window shows: the back buffer, and where the picture lies in it.
  const TBitmap& BackBuffer() const { return FBack; }
  const TImageZoom& Zoom() const { return FZoom; }
  bool PointerShown() const { return FPointerShown; }
  // The main window's folder walk wraps while this is set ("Boucler" while shown).
  bool WrapFlag() const { return FWrap; }
  // The timer's step (every 337 ms while shown).
  void TimerTimer();

 protected:
  void DoShow() override;
  void DoHide() override;
  bool PreviewKeyPress(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Render(bool Rebuild);
  void UpdateViewRect();
  void ShowPointer();
  void HidePointer();
  // Which: 0 first, 1 previous, 2 next, 3 last; a render follows.
  void Navigate(int Which);
  bool ActiveHasFile();
  void ChooseBackground();
  void SetStripColours();
  void ChooseDelay(QAction* Item);

  TMainForm& FMain;
  TBitmap FBack;
  TImageZoom FZoom;
  TColor FBackground = clBlack;
  int FDelay = 3;
  uint64_t FSlideStart = 0;
  uint64_t FLastActivity = 0;
  QPoint FPointerPos;
  bool FPointerShown = true;
  bool FMenuOpen = false;
  bool FNavigating = false;
  bool FWrap = false;
};

// The strip's text: the file name (cut to 70 characters and "..."), the
// picture's size and the zoom in whole percent.
std::string FullScreenInfoText(const std::string& FileName, int Width, int Height, double Zoom);

// The form, made on first use and kept; null before.
TPeForm* FullScreenForm();
// Makes the form once and shows it modally inside the main window's modal state.
void ShowFullScreen(TMainForm& Main);
bool IsFullScreenVisible();
bool IsSlideShowRunning();
void StopSlideShow();
