/*
 * Builds the message and input boxes and runs them modally. ShowMessageBox and ShowInputBox each
 * create a form on the stack, set Mode, lay out the text, choose icon and buttons, place the box
 * and hand it to RunBox. That order matters: LayoutText reads Mode, SetButtons needs the final
 * width and PlaceBox the final size. RunBox keeps the list of open boxes and calls the observer
 * around the modal loop.
 */
#include "widgets/MyMsgDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QStyle>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/qt/Controls.h"
#include "widgets/DlgEx.h"
#include "widgets/LibLang.h"
#include "widgets/MyBevel.h"

namespace {
// Not owned: the observer has to stay alive while it is installed. With nullptr no calls are made.
TMessageBoxObserver* InstalledObserver = nullptr;
}  // namespace

void InstallMessageBoxObserver(TMessageBoxObserver* Observer) { InstalledObserver = Observer; }

TMessageBoxObserver* CurrentMessageBoxObserver() { return InstalledObserver; }

bool MsgDlgAccentStyle = true;

namespace {
constexpr TColor kAccentColor = 0xDE3C12;
constexpr int kMinClientWidth = 377;
constexpr int kButtonsRightMargin = 15;

// Boxes of the calls in progress, innermost last: a box may open from a timer
// while another one waits, and each call owns its own.
std::vector<TMsgDlgForm*>& OpenBoxes() {
  static std::vector<TMsgDlgForm*> boxes;
  return boxes;
}

// The caption "&Yes" gives Y; a caption without an ampersand, or with it as the last character,
// gives a null QChar.
QChar AcceleratorOf(const QString& caption) {
  const int amp = caption.indexOf('&');
  return amp >= 0 && amp + 1 < caption.size() ? caption.at(amp + 1) : QChar();
}

int RunBox(TMsgDlgForm& box) {
  OpenBoxes().push_back(&box);
  // The destructor takes the box off the list on every way out, an exception included, so no
  // pointer to a destroyed form stays behind. It runs after AfterMessageBox, so the observer still
  // finds this box through CurrentMessageBox.
  struct TPop {
    ~TPop() { OpenBoxes().pop_back(); }
  } pop;
  if (box.Mode == 1) {
    box.EdiInput->setFocus();
  } else {
    box.setFocus();
  }
  if (InstalledObserver) InstalledObserver->BeforeMessageBox(&box);
  const int result = box.ShowModal();
  // The pointer is tested again because the observer may have been replaced or removed while the
  // box was open.
  if (InstalledObserver) InstalledObserver->AfterMessageBox(&box);
  return result;
}
}  // namespace

TMsgDlgForm* CurrentMessageBox() { return OpenBoxes().empty() ? nullptr : OpenBoxes().back(); }

bool IsMessageBoxShowing() { return !OpenBoxes().empty(); }

TMsgDlgForm::TMsgDlgForm(QWidget* parent) : TForm(parent) {
  setObjectName("MsgDlgForm");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont f = font();
  f.setFamily(QString::fromStdString(DialogFontName));
  f.setPointSize(DialogFontSize);
  setFont(f);
  if (DialogAlphaBlend) setWindowOpacity(DialogAlphaValue / 255.0);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(clWindow));
  setPalette(pal);
  setAutoFillBackground(true);
  SetKeyPreview(true);
  SetClientSize(377, 164);

  ResIcon = new TImage(this, "ResIcon");
  SetBounds(ResIcon, 16, 56, 32, 32);
  LblMsg = new TLabel(this, "LblMsg");
  SetBounds(LblMsg, 60, 56, 40, 15);
  LblCaption = new TLabel(this, "LblCaption");
  SetBounds(LblCaption, 16, 20, 40, 15);
  LblCaption->setWordWrap(false);
  CaptionSep = new TMyBevel(this, "CaptionSep");
  SetBounds(CaptionSep, 16, 36, 50, 2);
  CaptionSep->SetStyle(bsFill);
  CaptionSep->SetColor(clBlack);
  EdiInput = new TEdit(this, "EdiInput");
  SetBounds(EdiInput, 64, 78, 233, 21);
  PnlButtons = new TPanel(this, "PnlButtons");
  SetBounds(PnlButtons, 0, 105, 377, 59);
  SetAlign(PnlButtons, alBottom);
  PnlButtons->SetColor(clBtnFace);
  BtnYes = new TButton(PnlButtons, "BtnYes");
  SetBounds(BtnYes, 24, 13, 75, 25);
  BtnNo = new TButton(PnlButtons, "BtnNo");
  SetBounds(BtnNo, 104, 13, 75, 25);
  BtnOk = new TButton(PnlButtons, "BtnOk");
  SetBounds(BtnOk, 184, 13, 75, 25);
  BtnCancel = new TButton(PnlButtons, "BtnCancel");
  SetBounds(BtnCancel, 264, 13, 75, 25);
  PnlSepButtons = new TPanel(PnlButtons, "PnlSepButtons");
  SetBounds(PnlSepButtons, 0, 0, 377, 1);
  SetAlign(PnlSepButtons, alTop);
  PnlSepButtons->SetColor(clBtnShadow);

  setWindowTitle(QGuiApplication::applicationDisplayName());
  // Both measures are read from the buttons as placed, so the later layout uses the same units as
  // the controls. Unscaled, the gap is 104 - (24 + 75) = 5.
  FButtonGap = BtnNo->x() - (BtnYes->x() + BtnYes->width());
  FButtonWidth = BtnYes->width();
  BtnYes->SetCaption(GetDlgYes);
  BtnNo->SetCaption(GetDlgNo);
  BtnOk->SetCaption(GetDlgOk);
  BtnCancel->SetCaption(GetDlgCancel);
  BtnYes->ModalResult = mrYes;
  BtnNo->ModalResult = mrNo;
  BtnOk->ModalResult = mrOk;
  BtnCancel->ModalResult = mrCancel;
  ResIcon->resize(Scaled(this, 32), Scaled(this, 32));
  const int buttonTop = PnlSepButtons->height() + Scaled(this, 16);
  for (TButton* b : {BtnYes, BtnNo, BtnOk, BtnCancel}) b->move(b->x(), buttonTop);
  // Unscaled this gives 25 + 32 - 1 = 56 in place of the 59 set above, so the bottom-aligned panel
  // is realigned afterwards.
  PnlButtons->resize(PnlButtons->width(), BtnYes->height() + Scaled(this, 32) - PnlSepButtons->height());
  RealignChildren(this);
}

// Sizes the form around the text. Call it once per box: in the accent style each call enlarges the
// heading font by 2 points and moves the rule further down.
void TMsgDlgForm::LayoutText(const std::string& text) {
  if (MsgDlgAccentStyle) {
    QFont f = LblCaption->font();
    f.setPointSize(f.pointSize() + 2);
    LblCaption->setFont(f);
    QPalette p = LblCaption->palette();
    p.setColor(QPalette::WindowText, ToQColor(kAccentColor));
    LblCaption->setPalette(p);
    CaptionSep->resize(CaptionSep->width(), Scaled(this, 1));
    CaptionSep->SetColor(clWindow);
    CaptionSep->SetDrawColor(kAccentColor);
    CaptionSep->SetStyle(bsGradient);
    CaptionSep->move(CaptionSep->x(), CaptionSep->y() + Scaled(this, 3));
  } else {
    QFont f = LblCaption->font();
    f.setBold(true);
    LblCaption->setFont(f);
  }
  LblMsg->SetCaption(text);
  const int iconLeft = ResIcon->x();
  int w = LblMsg->x() + LblMsg->width() + iconLeft;
  // The icon's left margin is repeated on the right. Unscaled, a label 400 wide gives 60 + 400 +
  // 16 = 476, while one of 200 gives 276 and is raised to 377.
  w = std::max({w, 4 * FButtonWidth, Scaled(this, kMinClientWidth)});
  CaptionSep->resize(w - 2 * CaptionSep->x(), CaptionSep->height());
  const int lblBottom = LblMsg->y() + LblMsg->height();
  // The heading's distance from the top serves as the bottom margin too.
  int h1 = lblBottom + LblCaption->y();
  if (Mode == 1) {
    EdiInput->setGeometry(EdiInput->x(), lblBottom + FButtonGap, w - EdiInput->x() - iconLeft, EdiInput->height());
    h1 += EdiInput->height() + FButtonGap;
  }
  const int h2 = LblCaption->y() + ResIcon->y() + ResIcon->height();
  // The taller of text and icon decides. Unscaled, a text 15 high needs 56 + 15 + 20 = 91, so the
  // icon's 20 + 56 + 32 = 108 wins; a text 60 high needs 136.
  resize(w, std::max(h1, h2) + PnlButtons->height());
  RealignChildren(this);
}

void TMsgDlgForm::SetIconOfKind(int kind) {
  // The order is that of mtWarning to mtConfirmation; a kind outside 0..3 takes the nearest end.
  static constexpr QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
                                                     QStyle::SP_MessageBoxInformation,
                                                     QStyle::SP_MessageBoxQuestion};
  const QIcon icon = style()->standardIcon(icons[std::clamp(kind, 0, 3)], nullptr, this);
  ResIcon->setPixmap(icon.pixmap(ResIcon->size()));
}

void TMsgDlgForm::SetButtons(int buttons) {
  const std::pair<TButton*, int> all[] = {{BtnYes, mbYes}, {BtnNo, mbNo}, {BtnOk, mbOK}, {BtnCancel, mbCancel}};
  int n = 0;
  for (const auto& [b, bit] : all) {
    b->setVisible(buttons & bit);
    n += (buttons & bit) ? 1 : 0;
  }
  const int row = n * FButtonWidth + std::max(0, n - 1) * FButtonGap;
  // The shown buttons form a row against the right edge. Unscaled, Yes and No in a width of 377
  // take 2 * 75 + 5 = 155, so they start at 377 - 155 - 15 = 207 and at 287.
  int left = width() - row - Scaled(this, kButtonsRightMargin);
  for (const auto& [b, bit] : all)
    if (buttons & bit) {
      b->move(left, b->y());
      left += FButtonWidth + FButtonGap;
    }
  // OK is the default ahead of Yes, and No takes the cancel role only when there is no Cancel
  // button, so each role has at most one holder.
  BtnOk->Default = buttons & mbOK;
  BtnYes->Default = !(buttons & mbOK) && (buttons & mbYes);
  BtnCancel->Cancel = buttons & mbCancel;
  BtnNo->Cancel = !(buttons & mbCancel) && (buttons & mbNo);
}

// Returns true for a key that has answered the box. In an input box only Enter and Escape are
// taken, so letters go on to the edit field; in a message box the letter marked in the Yes or No
// caption answers without Alt.
bool TMsgDlgForm::PreviewKeyPress(QKeyEvent* event) {
  const int key = event->key();
  if (Mode == 1) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SetModalResult(mrOk);
      return true;
    }
    if (key == Qt::Key_Escape) {
      SetModalResult(mrCancel);
      return true;
    }
    return false;
  }
  const QString typed = event->text();
  if (typed.size() != 1 || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
  const auto matches = [&typed](TButton* b) {
    const QChar accel = AcceleratorOf(b->text());
    // A hidden button keeps its caption, so without the visibility test its letter would give an
    // answer the box does not offer.
    return b->isVisibleTo(b->window()) && !accel.isNull() && accel.toUpper() == typed.at(0).toUpper();
  };
  if (matches(BtnYes)) {
    SetModalResult(mrYes);
    return true;
  }
  if (matches(BtnNo)) {
    SetModalResult(mrNo);
    return true;
  }
  return false;
}

namespace {
// The box's window stays above the window that was active when it was asked for.
void PlaceBox(TMsgDlgForm& box) {
  QWidget* owner = QApplication::activeWindow();
  if (!owner) owner = DialogOwnerWindow();
  // Asking for the id creates the native window; before that windowHandle would be null and no
  // transient parent could be set.
  box.winId();
  if (owner && owner->windowHandle() && box.windowHandle()) box.windowHandle()->setTransientParent(owner->windowHandle());
  // The box is centred over this window even when another one is its owner. Where the box is the
  // larger of the two, it starts at the window's left or top edge.
  if (QWidget* main = DialogOwnerWindow()) {
    const QRect m = main->frameGeometry();
    box.move(m.left() + std::max(0, (m.width() - box.width()) / 2), m.top() + std::max(0, (m.height() - box.height()) / 2));
  }
}

const std::string& HeadingOfKind(int kind) {
  switch (kind) {
    case mtWarning:
      return GetDlgWarning;
    case mtError:
      return GetDlgError;
    case mtInformation:
      return GetDlgInformation;
    default:
      return GetDlgConfirmation;
  }
}
}  // namespace

int ShowMessageBox(const std::string& text, int kind, int buttons, const std::string& heading) {
  TMsgDlgForm box;
  box.Mode = 0;
  box.EdiInput->hide();
  box.EdiInput->clear();
  box.LayoutText(text);
  box.LblCaption->SetCaption(heading.empty() ? HeadingOfKind(kind) : heading);
  box.SetIconOfKind(kind);
  box.SetButtons(buttons);
  PlaceBox(box);
  return RunBox(box);
}

bool ShowInputBox(const std::string& heading, const std::string& prompt, std::string& value) {
  TMsgDlgForm box;
  box.Mode = 1;
  box.EdiInput->show();
  box.EdiInput->SetText(value);
  box.LayoutText(prompt);
  box.LblCaption->SetCaption(heading.empty() ? GetDlgInput : heading);
  box.SetIconOfKind(mtConfirmation);
  box.SetButtons(mbOK | mbCancel);
  // With all of the offered text selected, typing replaces it.
  box.EdiInput->selectAll();
  PlaceBox(box);
  // Any answer but OK leaves value untouched.
  if (RunBox(box) != mrOk) return false;
  value = box.EdiInput->Text();
  return true;
}

bool ShowInputBoxDefault(const std::string& heading, const std::string& prompt, const std::string& def,
                         std::string& value) {
  // value takes def before the box opens, so it holds def after a cancel too.
  value = def;
  return ShowInputBox(heading, prompt, value);
}
