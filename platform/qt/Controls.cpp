/*
 * Wraps Qt widgets so that each one registers with its form on construction and turns Qt signals
 * into calls of a single optional handler. Most handlers hang on change signals, so setting a
 * value from code runs them too when the value really changes; TButton and TSpeedButton listen to
 * clicks instead. Strings cross the border as UTF-8, and colours are resolved to plain RGB first.
 */
#include "platform/qt/Controls.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QPalette>
#include <QVBoxLayout>

#include "platform/qt/Forms.h"

QString QStr(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string StdStr(const QString& text) { return text.toStdString(); }

// The result is opaque for every input, clNone included, so a caller that accepts clNone must
// handle it beforehand as TPanel::SetColor does.
QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

namespace {
// The form is looked up from the parent; a control created outside any form just gets its object
// name. A null name becomes an empty one.
void Register(QWidget* control, const char* name) {
  control->setObjectName(QString::fromUtf8(name ? name : ""));
  if (TForm* form = OwnerForm(control->parentWidget())) form->RegisterComponent(control);
}

void Run(const TNotifyEvent& handler) {
  // Calling an empty std::function would throw, and a control without a handler is normal.
  if (handler) handler();
}
}  // namespace

TLabel::TLabel(QWidget* parent, const char* name) : QLabel(parent) {
  Register(this, name);
  // Keeps Qt from guessing that a caption containing tags is rich text.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TLabel::SetCaption(const std::string& text) {
  // A line breaks at "\r\n", "\r" or "\n", as the platform's labels do; the
  // built-in texts use "\r".
  QString s = QStr(text);
  // The pair must go first; otherwise "\r\n" would turn into two line breaks.
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  setText(s);
  if (AutoSize) resize(sizeHint());
}

TButton::TButton(QWidget* parent, const char* name) : QPushButton(parent) {
  Register(this, name);
  // Inside a QDialog, Qt would otherwise make the button a candidate for Enter by itself.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    // The handler runs before ModalResult is read, so it can still change the result or set it to
    // 0 to give the form none.
    Run(OnClick);
    if (ModalResult != 0)
      if (TForm* form = OwnerForm(this)) form->SetModalResult(ModalResult);
  });
}

void TButton::Click() {
  if (isVisible() && isEnabled()) click();
}

void TButton::keyPressEvent(QKeyEvent* event) {
  if (!IsEnterKey(event)) {
    QPushButton::keyPressEvent(event);
    return;
  }
  // Accepted even for auto-repeat, so a held Enter clicks once and the repeats do not travel on to
  // the parent.
  event->accept();
  if (!event->isAutoRepeat()) Click();
}

TEdit::TEdit(QWidget* parent, const char* name) : QLineEdit(parent) {
  Register(this, name);
  connect(this, &QLineEdit::textChanged, this, [this] { Run(OnChange); });
}

TMemo::TMemo(QWidget* parent, const char* name) : QPlainTextEdit(parent) {
  Register(this, name);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Run(OnChange); });
}

TCheckBox::TCheckBox(QWidget* parent, const char* name) : QCheckBox(parent) {
  Register(this, name);
  connect(this, &QCheckBox::toggled, this, [this] { Run(OnClick); });
}

TRadioButton::TRadioButton(QWidget* parent, const char* name) : QRadioButton(parent) {
  Register(this, name);
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    // The button losing the check emits toggled as well; only the one gaining it reports.
    if (on) Run(OnClick);
  });
}

TRadioGroup::TRadioGroup(QWidget* parent, const char* name) : QGroupBox(parent) { Register(this, name); }

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
  // Pointers obtained from Button() dangle after this. It must not run inside OnClick, where the
  // button being deleted is still emitting its signal. The new buttons start unchecked, so
  // ItemIndex is -1 afterwards.
  for (QRadioButton* b : FButtons) delete b;
  FButtons.clear();
  for (const std::string& item : items) {
    auto* b = new QRadioButton(QStr(item), this);
    b->setAutoExclusive(true);
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // Blocking the group's signals does not block those of its child buttons; this test makes a
      // QSignalBlocker on the group work for them too.
      if (on && !signalsBlocked()) Run(OnClick);
    });
    // A child added to a parent that is already visible stays hidden until shown.
    b->show();
    FButtons.push_back(b);
  }
  Arrange();
}

int TRadioGroup::ItemIndex() const {
  for (size_t i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->isChecked()) return int(i);
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    FButtons[size_t(index)]->setChecked(true);
    return;
  }
  // Exclusive buttons cannot all be unchecked while exclusive.
  for (QRadioButton* b : FButtons) {
    // Unchecking emits only toggled(false), so clearing the choice does not run OnClick.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
  }
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  Arrange();
}

void TRadioGroup::Arrange() {
  if (FButtons.empty()) return;
  // Below the title, which the frame line runs through.
  const QRect r = rect().adjusted(Scaled(this, 8), fontMetrics().height() + Scaled(this, 4), -Scaled(this, 8),
                                  -Scaled(this, 4));
  const int n = int(FButtons.size());
  // Rounds up: 7 items in 3 columns need 3 rows. Item 4 then lands in column 4 / 3 = 1, row 4 % 3
  // = 1.
  const int rows = (n + FColumns - 1) / FColumns;
  const int step = std::max(1, r.height() / rows);
  const int w = r.width() / FColumns;
  for (int i = 0; i < n; ++i)
    FButtons[size_t(i)]->setGeometry(r.left() + (i / rows) * w, r.top() + (i % rows) * step, w,
                                     std::min(step, FButtons[size_t(i)]->sizeHint().height()));
}

void TRadioGroup::SetColumns(int columns) {
  // Arrange divides by FColumns, so it must stay at least 1.
  FColumns = std::max(1, columns);
  Arrange();
}

TComboBox::TComboBox(QWidget* parent, const char* name) : QComboBox(parent) {
  Register(this, name);
  // In the csDropDown style, picking an item changes both the index and the edit text, so OnChange
  // can run more than once for one choice.
  connect(this, &QComboBox::currentIndexChanged, this, [this] { Run(OnChange); });
  connect(this, &QComboBox::editTextChanged, this, [this] {
    if (FStyle == csDropDown) Run(OnChange);
  });
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  setEditable(style == csDropDown);
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
  // Clearing and refilling can move the current index, and so run OnChange while the list is still
  // incomplete; block signals where that matters.
  clear();
  for (const std::string& item : items) addItem(QStr(item));
}

void TComboBox::SetText(const std::string& text) {
  if (FStyle == csDropDown)
    setEditText(QStr(text));
  else
    setCurrentIndex(findText(QStr(text), Qt::MatchExactly));
}

TTrackBar::TTrackBar(QWidget* parent, const char* name) : QSlider(Qt::Horizontal, parent) {
  Register(this, name);
  connect(this, &QSlider::valueChanged, this, [this] { Run(OnChange); });
}

TPanel::TPanel(QWidget* parent, const char* name) : QFrame(parent) { Register(this, name); }

void TPanel::SetColor(TColor color) {
  // Only switches the filling off; a colour set earlier stays in the palette.
  if (color == clNone) {
    setAutoFillBackground(false);
    return;
  }
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(color));
  setPalette(p);
  setAutoFillBackground(true);
}

void TPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  RealignChildren(this);
}

TImage::TImage(QWidget* parent, const char* name) : QLabel(parent) {
  Register(this, name);
  // The picture stretches to the label's size without keeping its proportions.
  setScaledContents(true);
}

TPageControl::TPageControl(QWidget* parent, const char* name) : QTabWidget(parent) {
  Register(this, name);
  // Qt reports Shift+Tab as Backtab, with or without the Shift modifier, so both spellings are
  // bound.
  const std::pair<QKeySequence, int> steps[] = {{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
                                                {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
                                                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}};
  for (const auto& [keys, step] : steps) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, step = step] { StepPage(step); });
  }
}

void TPageControl::StepPage(int step) {
  // Tries every other page at most once and stays put when none can be shown; with no pages the
  // loop never starts, so nothing is divided by zero.
  for (int page = currentIndex(), pass = 1; pass < count(); ++pass) {
    // Adding count() keeps the remainder from going negative: from page 0 of 4 with step -1 it
    // gives 3 % 4 = 3.
    page = (page + step + count()) % count();
    if (isTabVisible(page) && isTabEnabled(page)) {
      setCurrentIndex(page);
      return;
    }
  }
}

TSpeedButton::TSpeedButton(QWidget* parent, const char* name) : QToolButton(parent) {
  Register(this, name);
  setCheckable(true);
  setAutoRaise(true);
  // Follows clicked, not toggled, so SetDown does not run OnClick.
  connect(this, &QToolButton::clicked, this, [this] { Run(OnClick); });
}
