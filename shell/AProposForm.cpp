/*
 * Builds one frameless window that serves both as the start-up splash and as the modal About box.
 * The constructor creates the controls and FormCreate fills them. SetDisplayMode then stores the
 * mode, which showEvent and eventFilter read to decide whether the fonts, link and dragging apply,
 * so it has to run before the window is shown. A splash goes through ShowNow and
 * ShowStartupStatus, which paint without waiting for the event loop. The menu command goes through
 * ShowAboutBox, which reuses one form between calls.
 */
#include "shell/AProposForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPointer>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <ctime>
#include <utility>

#include "document/Commands.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/resample/Resize24.h"
#include "shell/MainForm.h"
#include "widgets/FoncUtils.h"
#include "widgets/MyBevel.h"
#include "widgets/ThemeFlags.h"

const char* const TAProposForm::SiteAddress = "https://quadrivelle.example/";

namespace {

constexpr int ClientWidth = 384, ClientHeight = 320;

TLabel* PlacedLabel(QWidget* Parent, const char* Name, int X, int Y) {
  auto* L = new TLabel(Parent, Name);
  L->move(Scaled(L, X), Scaled(L, Y));
  return L;
}

// The release date in the date part of the program's date-and-time format
// (the text before its first blank).
std::string ReleaseDateText() {
  std::string Format = ExifDateFormat;
  // With a format such as "%d/%m/%Y %H:%M" only "%d/%m/%Y" remains, and the text becomes
  // "01/01/2012". A format without a blank is used whole.
  if (const size_t Blank = Format.find(' '); Blank != std::string::npos) Format.resize(Blank);
  std::tm Day{};
  // tm_year counts from 1900 and tm_mon from 0, so 112 and 0 stand for January 2012.
  Day.tm_year = 2012 - 1900;
  Day.tm_mon = 0;
  Day.tm_mday = 1;
  char Text[64] = "";
  // strftime returns 0 when the result does not fit the 64 bytes, and the buffer's content is then
  // unspecified, so the fixed text is returned instead.
  if (Format.empty() || std::strftime(Text, sizeof Text, Format.c_str(), &Day) == 0) return "01/01/2012";
  return Text;
}

}  // namespace

TAProposForm::TAProposForm(QWidget* Parent) : TDialogFormEx(Parent) {
  setObjectName("AProposForm");
  setWindowTitle("A propos");
  setWindowFlag(Qt::FramelessWindowHint);
  SetClientSize(ClientWidth, ClientHeight);
  PnlFond = new TPanel(this, "PnlFond");
  PnlFond->setGeometry(rect());
  PnlImg = new TPanel(PnlFond, "PnlImg");
  SetBounds(PnlImg, 16, 16, 352, 113);
  PnlImg->setFrameShape(QFrame::Panel);
  PnlImg->setFrameShadow(QFrame::Sunken);
  PnlImg->SetColor(clBlack);
  Image = new TImage(PnlImg, "Image");
  Image->setGeometry(1, 1, 350, 111);
  Image->setPixmap(QPixmap(":/shell/AboutBanner.png"));
  LblCaption = PlacedLabel(PnlFond, "LblCaption", 16, 144);
  LblDate = PlacedLabel(PnlFond, "LblDate", 16, 170);
  LblAuthor = PlacedLabel(PnlFond, "LblAuthor", 16, 188);
  LblSite = PlacedLabel(PnlFond, "LblSite", 16, 208);
  LblSite->setCursor(Qt::PointingHandCursor);
  Separator = new TMyBevel(PnlFond, "Separator");
  SetBounds(Separator, 16, 235, 352, 2);
  BOk = new TButton(PnlFond, "BOk");
  BOk->SetCaption("Ok");
  SetBounds(BOk, 293, 278, 75, 25);
  BOk->Default = true;
  connect(BOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  // A press anywhere moves the About box; the button keeps its own presses.
  for (QWidget* W : std::initializer_list<QWidget*>{PnlFond, PnlImg, Image, LblCaption, LblDate, LblAuthor, LblSite})
    W->installEventFilter(this);
  // Comes last because FormCreate writes to the labels, the separator and the image created above.
  FormCreate();
}

void TAProposForm::FormCreate() {
  LblCaption->SetCaption("Quadrivelle 7");
  LblDate->SetCaption(ReleaseDateText() + " - Version 7.0.0");
  LblAuthor->SetCaption("L'équipe Quadrivelle");
  LblSite->SetCaption(SiteAddress);
  FitImageToDpi();
  if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow()); Main && Main->MainSettings().AdvancedDisplay) {
    Separator->SetStyle(bsDoubleGradient);
    Separator->resize(Separator->width(), 1);
  }
}

void TAProposForm::FitImageToDpi() {
  // At 96 dots per inch the sizes and the pixmap set by the constructor already fit.
  if (logicalDpiX() == 96) return;
  const int Left = PnlImg->x();
  // The left offset serves as the margin on both sides: in a form 576 wide with the panel at 24,
  // the panel becomes 528 wide and the image inside its border 526.
  PnlImg->resize(width() - 2 * Left, PnlImg->height());
  Image->setGeometry(1, 1, PnlImg->width() - 2, PnlImg->height() - 2);
  TBitmap Banner = ImageToBitmap(QImage(":/shell/AboutBanner.png"));
  // If the banner cannot be loaded, the label keeps the pixmap it was given by the constructor.
  if (Banner.Empty()) return;
  ResizeBitmap(Image->width(), Image->height(), 3, Banner);
  Image->setPixmap(QPixmap::fromImage(BitmapToImage(Banner)));
}

void TAProposForm::SetDisplayMode(int Mode) {
  FMode = Mode;
  const bool About = Mode > 0;
  for (QWidget* W : std::initializer_list<QWidget*>{BOk, Separator, LblSite, LblAuthor, LblDate})
    W->setVisible(About);
  // The splash ends below the caption, whose left offset is reused as the bottom margin: a caption
  // at x 16, y 144 and 20 high gives a height of 180.
  const int Height = About ? Scaled(this, ClientHeight) : LblCaption->y() + LblCaption->height() + LblCaption->x();
  setFixedSize(width(), Height);
  // Follows the resize, since rect() has to return the new size for the background to fill it.
  PnlFond->setGeometry(rect());
}

void TAProposForm::ShowStartupStatus(const std::string& Text) {
  LblCaption->SetCaption(MenuTextToCaption(Text, 1));
  // repaint() draws immediately, whereas update() would wait for an event loop that does not turn
  // while start-up work is running.
  LblCaption->repaint();
}

void TAProposForm::ShowNow() {
  // Changing window flags hides a widget that is already visible, so both flags are set before
  // show().
  setWindowFlag(Qt::SplashScreen);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  if (const QScreen* S = QApplication::primaryScreen()) move(S->availableGeometry().center() - rect().center());
  show();
  repaint();
  // Lets the window system's pending events through so that the splash appears, while clicks and
  // keys stay queued for later.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAProposForm::showEvent(QShowEvent* Event) {
  TDialogFormEx::showEvent(Event);
  if (FMode > 0) FormShow();
}

void TAProposForm::FormShow() {
  QFont Bold = LblCaption->font();
  // The size is derived from the form's font and not from the label's own, so showing the box
  // again does not enlarge the caption each time: 9 points gives 12 or 11 on every show.
  Bold.setPointSize(font().pointSize() + (IsVistaOrLater ? 3 : 2));
  Bold.setBold(true);
  LblCaption->setFont(Bold);
  LblCaption->adjustSize();
  QFont Link = LblSite->font();
  Link.setUnderline(true);
  LblSite->setFont(Link);
  LblSite->setStyleSheet("color: #0000ff");
  LblSite->adjustSize();
  if (QWidget* Main = parentWidget()) move(Main->geometry().center() - rect().center());
  BOk->setFocus();
}

void TAProposForm::LblSiteClick() { QDesktopServices::openUrl(QUrl(QString::fromLatin1(SiteAddress))); }

bool TAProposForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The splash neither moves nor opens the link.
  if (FMode <= 0) return TDialogFormEx::eventFilter(Watched, Event);
  const auto* Mouse = dynamic_cast<QMouseEvent*>(Event);
  if (!Mouse) return TDialogFormEx::eventFilter(Watched, Event);
  // The link is clicked, not dragged.
  if (Watched == LblSite) {
    // Move events report no button, so they leave here too and the label handles them itself.
    if (Mouse->button() != Qt::LeftButton) return false;
    if (Event->type() == QEvent::MouseButtonPress) FSitePressed = true;
    // The link opens only if the press also began on it and the release is still inside it.
    // std::exchange clears the flag on each left release, so letting go outside cancels the click.
    if (Event->type() == QEvent::MouseButtonRelease && std::exchange(FSitePressed, false) &&
        LblSite->rect().contains(Mouse->position().toPoint()))
      LblSiteClick();
    return true;
  }
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      if (Mouse->button() != Qt::LeftButton) break;
      // The distance from the box's corner to the cursor, kept constant while dragging: a press at
      // (500,300) on a box at (400,250) stores (100,50), and a move to (520,310) puts the box at
      // (420,260).
      FDragOffset = Mouse->globalPosition().toPoint() - pos();
      // The window system moves the box when it can; else it follows the mouse here.
      FDragging = !(windowHandle() && windowHandle()->startSystemMove());
      return true;
    case QEvent::MouseMove:
      if (!FDragging) break;
      move(Mouse->globalPosition().toPoint() - FDragOffset);
      return true;
    case QEvent::MouseButtonRelease:
      FDragging = false;
      break;
    default:
      break;
  }
  return TDialogFormEx::eventFilter(Watched, Event);
}

// ---- the command ---------------------------------------------------------------------

namespace {

void ShowAboutBox() {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  // A QPointer becomes null when the form is destroyed, so no stale address is handed to
  // CreateDialogOnce.
  static QPointer<TAProposForm> Kept;
  TAProposForm* Form = Kept.data();
  CreateDialogOnce(Form);
  Kept = Form;
  Form->SetDisplayMode(1);
  if (Main)
    Main->ShowModalDialog(Form);
  else
    Form->ShowModal();
}

const TCommand Rows[] = {
    {.Name = "MenuAproposQuadrivelle", .Caption = "A propos de Quadrivelle Kavren", .RepeatKind = -1,
     .RunAlone = ShowAboutBox},
};

}  // namespace

void InstallShellCommands() { AddCommands(Rows); }
