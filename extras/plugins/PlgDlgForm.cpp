/*
 * Shows the host's own About box for a plug-in and makes the texts in it. ShowHostPluginAbout
 * reuses one dialog: it fills it through ShowPlugin, centres it on the main window's frame and
 * runs it modally. The constructor places the controls at fixed coordinates, then either cuts the
 * film holes (96 dpi) or stretches the banner (other densities). Mouse presses on the surfaces
 * come through eventFilter, which turns them into a window move.
 */
#include "extras/plugins/PlgDlgForm.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <cctype>

#include "extras/plugins/PluginList.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"

namespace {

constexpr int ClientWidth = 335, ClientHeight = 338;
constexpr int ImgLeft = 16;

// Removes the first occurrence of What, ASCII letters compared without case.
void RemoveFirstNoCase(std::string& Text, const std::string& What) {
  // The casts are needed because tolower is undefined for negative values, which the bytes of a
  // UTF-8 text can be where char is signed.
  const auto Same = [](char A, char B) { return std::tolower(uint8_t(A)) == std::tolower(uint8_t(B)); };
  const auto It = std::search(Text.begin(), Text.end(), What.begin(), What.end(), Same);
  if (It != Text.end()) Text.erase(It, It + std::ptrdiff_t(What.size()));
}

// The banner: a strip of film with the program's colours.
QPixmap Banner(int W, int H) {
  QPixmap P(W, H);
  QPainter G(&P);
  QLinearGradient Fill(0, 0, W, H);
  Fill.setColorAt(0, QColor(24, 40, 86));
  Fill.setColorAt(1, QColor(118, 158, 222));
  G.fillRect(0, 0, W, H, Fill);
  G.setPen(QColor(250, 250, 255));
  QFont F = G.font();
  // A quarter of the height: 25 pixels on the banner of 100.
  F.setPixelSize(H / 4);
  F.setBold(true);
  G.setFont(F);
  G.drawText(QRect(0, 0, W, H), Qt::AlignCenter, QStringLiteral("Quadrivelle"));
  return P;
}

TPlgDlgForm* Kept = nullptr;

}  // namespace

TPlgDlgForm::TPlgDlgForm(QWidget* Parent, int Dpi) : TDialogFormEx(Parent) {
  setObjectName("PlgDlgForm");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle(QStr("A propos du module"));
  SetClientSize(ClientWidth, ClientHeight);
  PnlFond = new TPanel(this, "PnlFond");
  SetBounds(PnlFond, 0, 0, ClientWidth, ClientHeight);
  PnlFond->setFrameShape(QFrame::Panel);
  PnlFond->setFrameShadow(QFrame::Raised);
  PnlImg = new TPanel(PnlFond, "PnlImg");
  PnlImg->setFrameShape(QFrame::Panel);
  PnlImg->setFrameShadow(QFrame::Sunken);
  // The panel is 302 by 102, which leaves one pixel of frame on each side of the 300 by 100 image.
  SetBounds(PnlImg, ImgLeft, 16, 302, 102);
  Image = new TImage(PnlImg, "Image");
  SetBounds(Image, 1, 1, 300, 100);
  Image->setPixmap(Banner(Image->width(), Image->height()));
  // Takes the member by reference so that one call creates and places a label. The texts given
  // here are placeholders until ShowPlugin replaces them.
  const auto Label = [&](TLabel*& L, const char* Name, int Top, const char* Text) {
    L = new TLabel(PnlFond, Name);
    L->setText(QStr(Text));
    SetBounds(L, 16, Top, 302, 16);
  };
  Label(LblCaption, "LblCaption", 128, "NomPlugin");
  Label(LblVersion, "LblVersion", 150, "Version (date)");
  Label(LblAuthor, "LblAuthor", 168, "Auteur");
  Bevel1 = new QFrame(PnlFond);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  SetBounds(Bevel1, 16, 193, 302, 2);
  Label(LblType, "LblType", 206, "Type de module");
  Label(LblFile, "LblFile", 222, "Nom du fichier");
  Label(LblComment, "LblComment", 246, "Commentaire");
  LblComment->setWordWrap(true);
  LblComment->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Replaces the one-line height with 44 for wrapped text; the label then ends at 290, just above
  // the button at 296.
  SetBounds(LblComment, 16, 246, 302, 44);
  BOk = new TButton(PnlFond, "BOk");
  BOk->SetCaption("Ok");
  BOk->Default = true;
  BOk->ModalResult = mrOk;
  SetBounds(BOk, 242, 296, 75, 25);
  // The children cover the whole form and receive the presses in its place. BOk is left out, as
  // the filter would swallow its clicks.
  for (QWidget* W : std::initializer_list<QWidget*>{PnlFond, PnlImg, Image, LblCaption, LblVersion, LblAuthor,
                                                    LblType, LblFile, LblComment})
    W->installEventFilter(this);
  // The half added rounds to the nearest whole density, so 95.6 counts as 96 and still gets the
  // holes.
  if (Dpi == 0) Dpi = screen() ? int(screen()->logicalDotsPerInch() + 0.5) : 96;
  if (Dpi == 96)
    CutFilmHoles();
  else
    FitImageToDpi();
}

void TPlgDlgForm::CutFilmHoles() {
  // The desktop shows through like a film's perforation (where the platform
  // shapes windows; elsewhere the mask is ignored).
  QRegion R(rect());
  // The mask is in window coordinates, while the image lies inside two nested panels.
  const QPoint O = Image->mapTo(this, QPoint(0, 0));
  // Fifteen holes, 20 pixels apart and 8 wide: the last covers 280 to 287 of the 300. The two rows
  // lie at 9 to 15 and 85 to 91 of the 100 pixels in height.
  for (int I = 0; I < 15; ++I) {
    R -= QRegion(O.x() + I * 20, O.y() + 9, 8, 7);
    R -= QRegion(O.x() + I * 20, O.y() + 85, 8, 7);
  }
  setMask(R);
}

// The hole positions fit only the unscaled banner, so none are cut here. The panel gets equal
// margins left and right, and must be resized before the image, which takes its size from it.
void TPlgDlgForm::FitImageToDpi() {
  PnlImg->resize(width() - 2 * PnlImg->x(), PnlImg->height());
  Image->setGeometry(1, 1, PnlImg->width() - 2, PnlImg->height() - 2);
  Image->setPixmap(Banner(300, 100).scaled(Image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The font starts from the form's and not from the label's, so showing the kept dialog again does
// not make the caption grow each time.
void TPlgDlgForm::DoShow() {
  TDialogFormEx::DoShow();
  QFont F = font();
  F.setPointSize(F.pointSize() + 2);
  F.setBold(true);
  LblCaption->setFont(F);
  BOk->setFocus();
}

bool TPlgDlgForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    // The window system carries out the move, as the form has no title bar. Returning true ends
    // the press here, so the child widget does not see it.
    if (QWindow* W = windowHandle()) W->startSystemMove();
    return true;
  }
  return TDialogFormEx::eventFilter(Watched, Event);
}

// Refills every label, because the dialog is reused and would otherwise still show the previous
// plug-in. Author, file name and description are free text, so their ampersands are escaped.
void TPlgDlgForm::ShowPlugin(const TPluginItem& Plugin, const std::string& MenuPath) {
  SplitPluginName(Plugin.Name, Group, Item);
  LblCaption->setText(QStr(Group + " " + ExtractVersionNumber(Plugin.Version)));
  LblVersion->setText(QStr(FormatFileDate(Plugin.FileName)));
  LblAuthor->setText(QStr(EscapeAmpersands(FormatPluginAuthor(Plugin.Author))));
  LblType->setText(QStr(MenuTextToCaption("Menu", 2) + " " + MenuPath + "/" + CleanMenuCaption(Item)));
  LblFile->setText(QStr(MenuTextToCaption("Nom du fichier", 2) + " " +
                        TruncateWithEllipsis(EscapeAmpersands(ExtractFileName(Plugin.FileName)), 40) + " (" +
                        FormatFileSize(Plugin.FileName) + ")"));
  LblComment->setText(QStr(EscapeAmpersands(Plugin.Description)));
  // Set both ways: a plug-in with a description must bring back the label that one without it has
  // hidden.
  LblComment->setVisible(!Plugin.Description.empty());
}

std::string PluginMenuPath(TMainForm& Main, int Kind) {
  static const char* const Menus[] = {"MenuPluginFiltre", "MenuPluginImage", "MenuPluginImport", "MenuPluginExport",
                                      "MenuPluginOutil"};
  // Guards the table, which is in the order of the kinds; an unknown kind gives an empty path.
  if (Kind < pkFilter || Kind > pkTool) return {};
  const QAction* Sub = Main.MenuItem(Menus[Kind]);
  if (!Sub) return {};
  std::string Top;
  // The menu bar entry is found by looking for the one whose menu holds the sub-menu directly. If
  // there is none, Top stays empty and the path begins with the slash.
  for (QAction* Menu : Main.menuBar()->actions())
    if (Menu->menu() && Menu->menu()->actions().contains(Sub)) Top = Main.GetCommandCaption(Menu);
  return Top + "/" + Main.GetCommandCaption(Sub);
}

void ShowHostPluginAbout(TMainForm& Main, const TPluginItem& Plugin) {
  TPlgDlgForm* F = CreateDialogOnce(Kept);
  F->ShowPlugin(Plugin, PluginMenuPath(Main, Plugin.Kind));
  const QRect M = Main.frameGeometry();
  F->move(M.left() + (M.width() - F->width()) / 2, M.top() + (M.height() - F->height()) / 2);
  F->ShowModal();
}

std::string FormatPluginAuthor(const std::string& Text) {
  std::string T = Text;
  RemoveFirstNoCase(T, "(c)");
  RemoveFirstNoCase(T, "\xc2\xa9");
  RemoveFirstNoCase(T, "copyright");
  return "Copyright \xc2\xa9 " + Trim(T);
}

std::string ExtractVersionNumber(const std::string& Text) {
  const size_t Digit = Text.find_first_of("0123456789");
  if (Digit == std::string::npos) return {};
  // Only a space ends the number, so "v2.0b" gives "2.0b"; without a space the rest of the text is
  // taken.
  const size_t Blank = Text.find(' ', Digit);
  return Trim(Text.substr(Digit, Blank == std::string::npos ? std::string::npos : Blank - Digit));
}

// A translated format such as "dd/MM/yyyy hh:mm" is cut at its first space, which leaves
// "dd/MM/yyyy"; without a space it is used whole. An empty one falls back to the system's format.
std::string FormatFileDate(const std::string& FileName) {
  const QDateTime Date = QFileInfo(QStr(FileName)).lastModified();
  const std::string& Full = UiTextTable.GetTrFmtFileDate;
  if (Full.empty()) return StdStr(QLocale::system().toString(Date, QStr(SystemFileDateFormat())));
  return StdStr(QLocale::system().toString(Date, QStr(Trim(Full.substr(0, Full.find(' '))))));
}

std::string FormatFileSize(const std::string& FileName) {
  const QFileInfo Info(QStr(FileName));
  // A folder counts as unreadable too, hence the test for a regular file.
  return ByteSizeText(Info.exists() && Info.isFile() ? Info.size() : -1, false);
}
