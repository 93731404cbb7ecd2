/*
 * Paints a one-line field that is chosen from, not typed into. With a menu the text is derived
 * from the item index: mouse release, the Right and Down keys and the button lead to DropMenu, and
 * a pick returns through ItemClick to SetItemIndex. Without a menu SetText holds the text, and a
 * click only raises OnClick. Both setters run OnChange unless FQuiet is set, as
 * RestoreRememberedText does for a quiet restore. Assign the menu before restoring, since it
 * decides whether the remembered text is read as an index or as free text.
 */
#include "widgets/SpecialEdit.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "widgets/ThemeFlags.h"

namespace {
constexpr int kButtonWidth = 15;
int Width(const QFontMetrics& m, const QString& s) { return m.horizontalAdvance(s); }
}  // namespace

std::string EllipsisText(const std::string& text, const QFontMetrics& metrics, int maxWidth) {
  const QString t = QStr(text);
  if (Width(metrics, t) <= maxWidth) return text;
  const int n = int(t.size());
  QString result = n > 0 ? t.left(1) : QString();
  // Grows the head until it no longer fits with the dots, then chop drops the last character. At
  // 10 pixels a character and 60 allowed, "abcdefgh" stops at "abcd" and gives "abc...".
  for (int i = 1; i < n - 1; ++i) {
    result += t.at(i);
    if (Width(metrics, result + "...") > maxWidth) break;
  }
  result.chop(1);
  return StdStr(result + "...");
}

std::string MinimizeName(const std::string& fileName, const QFontMetrics& metrics, int maxWidth) {
  // A drive letter selects the backslash; other names are cut at "/".
  const char sep = fileName.size() >= 2 && fileName[1] == ':' ? '\\' : '/';
  const size_t cut = fileName.find_last_of(sep);
  std::string dir = cut == std::string::npos ? std::string() : fileName.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
  std::string drive;
  if (dir.size() >= 2 && dir[1] == ':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  }
  const std::string dots = std::string("...") + sep;
  // Replaces the first folder by dots, first dropping dots left by an earlier round so that they
  // don't pile up: "\one\two\" becomes "\...\two\", then "\...\".
  auto cutFirstDirectory = [&](std::string& s) {
    const bool root = !s.empty() && s[0] == sep;
    if (root) s.erase(0, 1);
    if (s.compare(0, 4, dots) == 0) s.erase(0, 4);
    const size_t p = s.find(sep);
    s = p != std::string::npos ? dots + s.substr(p + 1) : std::string();
    if (root) s.insert(0, 1, sep);
  };
  std::string result = fileName;
  while ((!dir.empty() || !drive.empty()) && Width(metrics, QStr(result)) > maxWidth) {
    // With only dots left, the drive goes next, then the dots: "C:\...\f.txt", "...\f.txt",
    // "f.txt". The name itself is not cut, so the result can still be wider than maxWidth.
    if (dir == sep + dots) {
      drive.clear();
      dir = dots;
    } else if (dir.empty()) {
      drive.clear();
    } else {
      cutFirstDirectory(dir);
    }
    result = drive + dir + name;
  }
  return result;
}

TSpecialEdit::TSpecialEdit(QWidget* parent, const char* name) : TThemedCustomControl(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  setFocusPolicy(Qt::StrongFocus);
  SetBorderStyle(bsSingle);
  resize(80, EditBoxHeight());
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

void TSpecialEdit::SetDropDownMenu(QMenu* menu) {
  FMenu = menu;
  update();
}

// Separators don't count: in A, separator, B, index 1 is B. Null without a menu, for a negative
// index or for one past the last item.
QAction* TSpecialEdit::ItemAt(int index) const {
  if (!FMenu || index < 0) return nullptr;
  int n = 0;
  for (QAction* a : FMenu->actions()) {
    if (a->isSeparator()) continue;
    if (n++ == index) return a;
  }
  return nullptr;
}

std::string TSpecialEdit::Text() const {
  if (!FMenu) return FText;
  QAction* item = ItemAt(FItemIndex);
  if (!item) return std::string();
  QString caption = item->text();
  const int amp = caption.indexOf('&');
  if (amp >= 0) caption.remove(amp, 1);
  return StdStr(caption);
}

void TSpecialEdit::SetText(const std::string& value) {
  if (FMenu || value == FText) return;
  FText = value;
  update();
  if (OnChange && !FQuiet) OnChange();
}

// Negative values become -1, no choice. There is no upper check: an index past the last item is
// kept and reads as an empty text. Without a menu the index is stored silently.
void TSpecialEdit::SetItemIndex(int value) {
  if (value < 0) value = -1;
  if (value == FItemIndex) return;
  FItemIndex = value;
  if (FMenu) {
    update();
    if (OnChange && !FQuiet) OnChange();
  }
}

void TSpecialEdit::SetMinimizeText(bool value) {
  FMinimizeText = value;
  update();
}

void TSpecialEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  UpdateButton();
}

void TSpecialEdit::UpdateButton() {
  if (FButton) FButton->setEnabled(isEnabled() && !FReadOnly);
}

void TSpecialEdit::SetShowButton(bool value) {
  if (value == ShowButton()) return;
  if (value) {
    FButton = new TPrevNextButton(this, nullptr);
    FButton->OnClick = [this] {
      DropMenu();
      if (OnBtnClick) OnBtnClick();
    };
    FButton->show();
    UpdateButton();
  } else {
    delete FButton;
    FButton = nullptr;
  }
  // The size has not changed, so Qt sends no resize event; this call places the new button.
  QResizeEvent e(size(), size());
  resizeEvent(&e);
  update();
}

void TSpecialEdit::SetButtonStyle(TPNStyle value) {
  if (FButton && FButton->Style() != value) FButton->SetStyle(value);
}

void TSpecialEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The nested resize enforces the minimum height, and the client rectangle is read only
  // afterwards.
  if (height() < EditBoxHeight()) resize(width(), EditBoxHeight());
  const QRect client = ClientRect();
  if (FButton) FButton->setGeometry(client.right() + 1 - kButtonWidth, client.top(), kButtonWidth, client.height());
}

void TSpecialEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) UpdateButton();
  TThemedCustomControl::changeEvent(event);
}

QRect TSpecialEdit::TextRect() const {
  QRect r(QPoint(0, 0), ClientRect().size());
  // The text keeps clear of the button, plus one pixel when themed. A themed client 80 wide with a
  // button leaves 60 pixels after the margins of 2.
  if (FButton) r.setRight(r.right() - kButtonWidth - (ThemesActive ? 1 : 0));
  return r.adjusted(2, 2, -2, -2);
}

std::string TSpecialEdit::DisplayText() const {
  std::string text = Text();
  if (FMinimizeText) {
    const QFontMetrics m(font());
    // A path is shortened in the middle, a drive path as well as a rooted one.
    const bool path = (text.size() >= 2 && text[1] == ':') || (!text.empty() && text[0] == '/');
    text = path ? MinimizeName(text, m, TextRect().width()) : EllipsisText(text, m, TextRect().width());
  }
  // Runs after the shortening, so what the handler puts in is painted without being fitted again.
  if (OnDisplayText) OnDisplayText(text);
  return text;
}

void TSpecialEdit::PaintClient(QPainter& painter) {
  const QRect client(QPoint(0, 0), ClientRect().size());
  const QColor back = isEnabled() || !parentWidget() ? ToQColor(Color)
                                                     : parentWidget()->palette().color(QPalette::Window);
  painter.fillRect(client, back);
  painter.setFont(font());
  painter.setPen(ToQColor(isEnabled() ? clWindowText : clGrayText));
  painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   QStr(DisplayText()));
}

// Doesn't look at FReadOnly; the mouse and key handlers test it first, and the button is disabled
// instead. With index -1 no item ends up checked.
void TSpecialEdit::DropMenu() {
  if (!FMenu || FGuard.TooSoon()) return;
  RouteMenuItems(FMenu, this, [this](QAction* item) { ItemClick(item); });
  QAction* current = ItemAt(FItemIndex);
  for (QAction* a : FMenu->actions()) {
    if (a->isSeparator()) continue;
    a->setCheckable(true);
    a->setChecked(a == current);
  }
  PopupBelow(FMenu, this);
  FGuard.Closed();
}

void TSpecialEdit::ItemClick(QAction* item) {
  // Actions that are not directly in this menu are ignored. The count below skips separators, to
  // match ItemAt.
  if (!FMenu || !FMenu->actions().contains(item)) return;
  int index = 0;
  for (QAction* a : FMenu->actions()) {
    if (a == item) break;
    if (!a->isSeparator()) ++index;
  }
  // Compared before SetItemIndex overwrites the old index. OnChange therefore comes before
  // OnSelectItem, which also runs when the current item is picked again.
  const bool changed = index != FItemIndex;
  if (changed) SetItemIndex(index);
  if (OnSelectItem) OnSelectItem(changed);
}

void TSpecialEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    FPressed = true;
  }
  QWidget::mousePressEvent(event);
}

void TSpecialEdit::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs the left button pressed here and released inside the field. FPressed is cleared
  // before the handlers run, so they start from a clean state.
  const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  QWidget::mouseReleaseEvent(event);
  if (!click) return;
  if (!FReadOnly) DropMenu();
  if (OnClick) OnClick();
}

bool TSpecialEdit::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // These two keys go straight to keyPressEvent and count as handled, so the base class's event
    // function doesn't see them.
    if (k->key() == Qt::Key_Right || k->key() == Qt::Key_Down) {
      keyPressEvent(k);
      return true;
    }
  }
  return TThemedCustomControl::event(e);
}

void TSpecialEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Right && event->key() != Qt::Key_Down) {
    TThemedCustomControl::keyPressEvent(event);
    return;
  }
  if (!FReadOnly) DropMenu();
  if (OnClick) OnClick();
}

std::string TSpecialEdit::RememberedText() const { return FMenu ? IntToStr(FItemIndex) : Text(); }

void TSpecialEdit::RestoreRememberedText(const std::string& text, bool quiet) {
  FQuiet = quiet;
  if (FMenu) {
    // Text that is no number leaves the current index as it is.
    SetItemIndex(StrToIntDef(text, FItemIndex));
  } else {
    const int tag = Tag(this);
    // Each tag demands its own kind of existing path; with other tags the text is taken unchecked.
    // A refused path leaves the old text in place.
    if ((tag != tagRememberedFile || FileExists(text)) && (tag != tagRememberedFolder || DirectoryExists(text)))
      SetText(text);
  }
  FQuiet = false;
}
