/*
 * Shows the active picture full screen by composing it into a back buffer, which paint events
 * merely copy to the window. Showing the form sizes that buffer, starts the timer and renders;
 * hiding it undoes all three. One timer drives both the idle pointer and the slide show, each
 * measured from its own start tick. Keys, wheel and slide show all change picture through
 * Navigate, which renders again afterwards. The free functions at the end work on a single kept
 * form and accept that it may not exist yet.
 */
#include "extras/fullscreen/PeForm.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <cmath>

#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "platform/Canvas.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtBitmap.h"
#include "shell/MainForm.h"
#include "tools/ToolsMenu.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/MenuDrawing.h"
#include "widgets/MyMsgDlg.h"

namespace {

// The form is a child of the main window and is deleted with it; the QPointer then turns null
// instead of dangling.
QPointer<TPeForm> Kept;

constexpr int DelaySeconds[6] = {1, 2, 3, 4, 6, 10};
constexpr TAnchorCode CentreAnchor = 4;

QAction* AddItem(QMenu* Menu, const char* Name, const char* Caption, bool Checkable) {
  QAction* A = Menu->addAction(QString::fromUtf8(Caption));
  A->setObjectName(Name);
  A->setCheckable(Checkable);
  return A;
}

// Whole seconds elapsed, as the delays count them.
uint64_t WholeSeconds(uint64_t Since) {
  // The ticks are unsigned, so a start that is not in the past must give 0 rather than a huge
  // difference. 1999 ms count as 1 second.
  const uint64_t Now = TickCount64();
  return Now > Since ? (Now - Since) / 1000 : 0;
}

}  // namespace

std::string FullScreenInfoText(const std::string& FileName, int Width, int Height, double Zoom) {
  std::string Name = ExtractFileName(FileName);
  // Cut on a character boundary: a UTF-8 name stays valid.
  const QString Q = QString::fromStdString(Name);
  // The limit counts UTF-16 units of the name without its folder: 71 units become the first 70
  // plus "...". A zoom of 0.256 is printed as 26%.
  if (Q.size() > 70) Name = Q.left(70).toStdString() + "...";
  return Name + " (" + std::to_string(Width) + "x" + std::to_string(Height) + ", " +
         std::to_string(int(std::lround(Zoom * 100))) + "%)";
}

TPeForm::TPeForm(TMainForm& Main) : TDialogFormEx(&Main), FMain(Main) {
  setObjectName("PeForm");
  setWindowTitle(QString::fromUtf8("Plein écran"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowOpacity(1.0);
  setMouseTracking(true);
  // Everything is drawn from the back buffer; only the strip is erased.
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetKeyPreview(true);

  PopPe = new QMenu(this);
  PopPe->setObjectName("PopPe");
  PopPeDiaporama = AddItem(PopPe, "PopPeDiaporama", "Diaporama", true);
  PopPeDelay = PopPe->addMenu(QString::fromUtf8("Durée"));
  PopPeDelay->setObjectName("PopPeDelay");
  for (size_t I = 0; I < PopPeDelays.size(); ++I) {
    const std::string Name = "PopPeDelay" + std::to_string(I + 1);
    const std::string Caption = std::to_string(DelaySeconds[I]) + " s";
    PopPeDelays[I] = AddItem(PopPeDelay, Name.c_str(), Caption.c_str(), true);
    SetTag(PopPeDelays[I], DelaySeconds[I]);
    connect(PopPeDelays[I], &QAction::triggered, this, [this, I] { ChooseDelay(PopPeDelays[I]); });
  }
  // The third delay is 3 s and must agree with the initial FDelay, since checking the item by code
  // does not set it.
  PopPeDelays[2]->setChecked(true);
  PopPeLoop = AddItem(PopPe, "PopPeLoop", "Boucler", true);
  PopPeLoop->setChecked(true);
  PopPeInfos = AddItem(PopPe, "PopPeInfos", "Informations", true);
  PopPe->addSeparator();
  PopPeFond = AddItem(PopPe, "PopPeFond", "Fond...", false);
  PopPe->addSeparator();
  PopPeExit = AddItem(PopPe, "PopPeExit", "Quitter", false);
  if (Main.MainSettings().XPMenu) InstallPopupMenuDrawing(PopPe);

  connect(PopPeDiaporama, &QAction::triggered, this, [this] { FSlideStart = TickCount64(); });
  // While the form is hidden the check mark changes alone; DoShow copies it to FWrap at the next
  // showing.
  connect(PopPeLoop, &QAction::toggled, this, [this](bool On) {
    if (isVisible()) FWrap = On;
  });
  // The strip only changes the room left for the picture, so the flattened picture is reused. The
  // handler uses PnlInfos, which is created further down: the item must not be toggled before
  // that.
  connect(PopPeInfos, &QAction::toggled, this, [this](bool On) {
    PnlInfos->setVisible(On);
    UpdateViewRect();
    Render(false);
  });
  connect(PopPeFond, &QAction::triggered, this, [this] { ChooseBackground(); });
  connect(PopPeExit, &QAction::triggered, this, [this] {
    SetModalResult(mrOk);
    done(QDialog::Accepted);
  });

  PnlInfos = new QLabel(this);
  PnlInfos->setObjectName("PnlInfos");
  PnlInfos->setAutoFillBackground(true);
  PnlInfos->setAlignment(Qt::AlignCenter);
  PnlInfos->setTextFormat(Qt::PlainText);
  PnlInfos->setMouseTracking(true);
  PnlInfos->hide();
  SetStripColours();

  Timer.setInterval(TimerInterval);
  connect(&Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

TPeForm::~TPeForm() = default;

bool TPeForm::IsSlideShowRunning() const { return isVisible() && PopPeDiaporama->isChecked(); }

void TPeForm::StopSlideShow() {
  if (!IsSlideShowRunning()) return;
  PopPeDiaporama->setChecked(false);
  ShowPointer();
}

void TPeForm::SetStripColours() {
  QPalette P = PnlInfos->palette();
  P.setColor(QPalette::Window, ToQColor(FBackground));
  P.setColor(QPalette::WindowText, Qt::white);
  PnlInfos->setPalette(P);
}

// Makes the checkable items behave as a radio group. Choosing the item already checked would
// uncheck it, so the loop also sets it again.
void TPeForm::ChooseDelay(QAction* Item) {
  for (QAction* A : PopPeDelays) A->setChecked(A == Item);
  FDelay = Tag(Item);
}

// A name without a folder part gives no folder to walk through, so it counts as having no file.
bool TPeForm::ActiveHasFile() {
  const std::string F = FMain.GetActiveFileName();
  return FMain.HasActiveImage() && !ExtractFileDir(F).empty();
}

// The back buffer gets its size before UpdateViewRect and Render, as both give up on an empty
// buffer. The slide show is offered only for an unmodified picture that has a folder.
void TPeForm::DoShow() {
  const QScreen* S = FMain.screen() ? FMain.screen() : QGuiApplication::primaryScreen();
  const QRect Screen = S ? S->geometry() : QRect(0, 0, 640, 480);
  setGeometry(Screen);
  FBack.SetPixelFormat(pf24bit);
  FBack.SetSize(Screen.width(), Screen.height());
  FLastActivity = TickCount64();
  FPointerPos = QCursor::pos();
  FPointerShown = true;
  unsetCursor();
  TNewImgForm* W = FMain.GetActiveImageWindow();
  PopPeDiaporama->setEnabled(ActiveHasFile() && W && !W->IsImageModified());
  FWrap = PopPeLoop->isChecked();
  Timer.start();
  UpdateViewRect();
  Render(true);
  TDialogFormEx::DoShow();
}

void TPeForm::DoHide() {
  Timer.stop();
  // The zoom lets go of the picture and of the back buffer's canvas before the buffer is emptied,
  // so it keeps no pointer to either while hidden.
  FZoom.SetBitmap(nullptr);
  FZoom.SetCanvas(nullptr);
  FBack.SetSize(0, 0);
  FWrap = false;
  FPointerShown = true;
  unsetCursor();
  PopPeDiaporama->setChecked(false);
  // Render gave the document this view's background for flattening; white is put back for its use
  // elsewhere.
  if (TMyImageLayered* Doc = FMain.GetActiveImage()) Doc->FlattenBackground = clWhite;
  TDialogFormEx::DoHide();
}

// Needs the back buffer at its final size. With a height of 1080 and the strip on, the picture
// gets rows 0 to 1057 and the label starts at 1058.
void TPeForm::UpdateViewRect() {
  const int Strip = PopPeInfos->isChecked() ? InfoStripHeight : 0;
  PnlInfos->setGeometry(0, FBack.Height() - InfoStripHeight, FBack.Width(), InfoStripHeight);
  if (FBack.Empty()) return;
  FZoom.SetCanvas(&FBack.Canvas());
  FZoom.SetViewRect(TRect(0, 0, FBack.Width(), FBack.Height() - Strip));
}

// Rebuild flattens the layers again and is needed when the picture or the background colour has
// changed; without it the last flattened picture is only placed anew.
void TPeForm::Render(bool Rebuild) {
  if (FBack.Empty()) return;
  TCanvas& C = FBack.Canvas();
  C.Brush.Color = FBackground;
  C.Brush.Style = bsSolid;
  C.FillRect(TRect(0, 0, FBack.Width(), FBack.Height()));
  TMyImageLayered* Doc = FMain.GetActiveImage();
  if (Doc && Doc->Layers.GetCount() > 0) {
    if (Rebuild) {
      Doc->FlattenBackground = FBackground;
      Doc->FlattenToPicture(false);
    }
    FZoom.SetBitmap(&Doc->Picture);
    FZoom.SetAnchor(CentreAnchor);
    // The fit is tried first to learn its factor. An 800x600 picture on 1920x1080 without the
    // strip would fit at 1.8, so it falls back to actual size; a 3840x2160 one stays at 0.5 and is
    // drawn with halftone.
    FZoom.SetZoomMode(zmFitPicture);
    FZoom.UpdateZoom();
    // Shrunk to fit, never enlarged.
    if (FZoom.Zoom() > 1) {
      FZoom.SetZoomMode(zmActualSize);
      FZoom.UpdateZoom();
    }
    FZoom.Place();
    FZoom.Halftone = FZoom.Zoom() < 1;
    TRect Drawn;
    FZoom.Draw(true, Drawn);
    PnlInfos->setText(QString::fromStdString(
        FullScreenInfoText(FMain.GetActiveFileName(), Doc->Picture.Width(), Doc->Picture.Height(), FZoom.Zoom())));
  } else {
    FZoom.SetBitmap(nullptr);
    PnlInfos->clear();
  }
  update();
}

void TPeForm::paintEvent(QPaintEvent*) {
  QPainter P(this);
  if (!FBack.Empty()) P.drawImage(0, 0, BitmapImageView(FBack));
}

void TPeForm::ShowPointer() {
  if (FPointerShown) return;
  FPointerShown = true;
  // Recorded so that mouseMoveEvent can tell a real move from an event sent with the pointer at
  // rest.
  FPointerPos = QCursor::pos();
  FLastActivity = TickCount64();
  unsetCursor();
}

void TPeForm::HidePointer() {
  FPointerShown = false;
  setCursor(Qt::BlankCursor);
}

void TPeForm::TimerTimer() {
  if (FMenuOpen || !isVisible()) return;
  // A message box needs the pointer, and the countdown starts over at each tick, so the picture
  // gets its full delay once the box has closed.
  if (IsMessageBoxShowing()) {
    ShowPointer();
    FSlideStart = TickCount64();
    return;
  }
  // More than one whole second means at least 2000 ms, noticed at the next tick.
  if (FPointerShown && WholeSeconds(FLastActivity) > 1) HidePointer();
  if (PopPeDiaporama->isChecked() && WholeSeconds(FSlideStart) >= uint64_t(FDelay) && !FNavigating) {
    // Restarted before the walk, so loading time counts towards the next delay. With a 3 s delay
    // and ticks of 337 ms, a countdown begun on a tick ends at the ninth, after about 3033 ms.
    FSlideStart = TickCount64();
    if (ActiveHasFile()) Navigate(2);
  }
}

void TPeForm::Navigate(int Which) {
  if (FNavigating) return;
  FNavigating = true;
  // The destructor clears the flag on every way out, an exception included; a flag left set would
  // block all later navigation.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } Done{FNavigating};
  NavigateFolder(FMain, Which, FWrap);
  // The form may have been closed while the walk ran, and its back buffer is then empty.
  if (isVisible()) Render(true);
}

bool TPeForm::PreviewKeyPress(QKeyEvent* E) {
  switch (E->key()) {
    case Qt::Key_Escape:
      SetModalResult(mrOk);
      done(QDialog::Accepted);
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (PopPeDiaporama->isEnabled()) PopPeDiaporama->setChecked(!PopPeDiaporama->isChecked());
      // Restarted whether the show goes on or off, so a show just begun leaves the current picture
      // up for a whole delay.
      FSlideStart = TickCount64();
      return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End: {
      const int Which = E->key() == Qt::Key_PageDown ? 2 : E->key() == Qt::Key_PageUp ? 1 : E->key() == Qt::Key_Home ? 0 : 3;
      // The key is consumed even when no walk is possible, so it does not reach the base form.
      if (!FNavigating && ActiveHasFile()) Navigate(Which);
      return true;
    }
    default: return false;
  }
}

// Brackets a popup menu's own event loop: the timer does nothing between the two events. Idle time
// is counted afresh at the end, or the pointer could vanish at the first tick after a long menu.
bool TPeForm::event(QEvent* E) {
  if (E->type() == PopupLoopBeginEvent) {
    ShowPointer();
    FMenuOpen = true;
    return true;
  }
  if (E->type() == PopupLoopEndEvent) {
    FLastActivity = TickCount64();
    FMenuOpen = false;
    return true;
  }
  return TDialogFormEx::event(E);
}

void TPeForm::mousePressEvent(QMouseEvent* E) {
  ShowPointer();
  TDialogFormEx::mousePressEvent(E);
}

void TPeForm::mouseMoveEvent(QMouseEvent* E) {
  if (QCursor::pos() != FPointerPos) ShowPointer();
  TDialogFormEx::mouseMoveEvent(E);
}

void TPeForm::wheelEvent(QWheelEvent* E) {
  const int Delta = E->angleDelta().y();
  // Turning the wheel towards the user gives a negative delta and the next picture; a purely
  // horizontal turn has none and is just accepted.
  if (Delta != 0) Navigate(Delta < 0 ? 2 : 1);
  E->accept();
}

void TPeForm::contextMenuEvent(QContextMenuEvent* E) {
  PopPe->exec(E->globalPos());
  E->accept();
}

void TPeForm::ChooseBackground() {
  ShowPointer();
  // Holds the timer while the colour dialog runs, as for the menu, so no slide changes behind it.
  FMenuOpen = true;
  TColor Color = FBackground;
  if (TColorDialogHost* Host = CurrentColorDialogHost(); Host && Host->ExecuteColorDialog(Color)) {
    FBackground = Color;
    SetStripColours();
    // Flattening blends the layers over the background, so a new colour needs a full rebuild.
    Render(true);
  }
  FLastActivity = TickCount64();
  FMenuOpen = false;
}

TPeForm* FullScreenForm() { return Kept; }

void ShowFullScreen(TMainForm& Main) {
  if (!Kept) {
    Kept = new TPeForm(Main);
    KeepDialog(Kept);
  }
  Main.ShowModalDialog(Kept);
}

bool IsFullScreenVisible() { return Kept && Kept->isVisible(); }
bool IsSlideShowRunning() { return Kept && Kept->IsSlideShowRunning(); }

void StopSlideShow() {
  if (Kept) Kept->StopSlideShow();
}
