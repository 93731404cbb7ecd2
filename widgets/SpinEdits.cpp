/*
 * Implements number fields whose value is parsed from the text whenever it is asked for. Keys pass
 * the filter in keyPressEvent, while pastes and drops are judged whole by the validator; FTrusted
 * tells the validator that a change has already been filtered or comes from the program. Steps and
 * SetValue compute a number, clamp it, format it and write it through SetText. Typed text may be
 * out of range for a while: Value clamps what it reads, and focusOutEvent rewrites the text to
 * match. FQuiet holds back OnChange during quiet writes.
 */
#include "widgets/SpinEdits.h"

#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStyle>
#include <QValidator>
#include <charconv>
#include <climits>
#include <cmath>

#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "widgets/PrevNextButton.h"
#include "widgets/ThemeFlags.h"

namespace {
constexpr int kDropButtonWidth = 15;

int UpDownWidth() { return ThemesActive ? 15 : 13; }

// Optional blanks, a sign and decimal digits; false for anything else or beyond 32 bits.
bool ParseInt(const std::string& text, int64_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // A blank text or a lone sign is no number. On failure the caller's value is left untouched.
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Testing after each digit keeps v far from 64-bit overflow. The extra 1 lets 2147483648
    // through, so that "-2147483648" can be read; the range test below refuses it without the
    // minus.
    if (v > int64_t(INT_MAX) + 1) return false;
  }
  v = negative ? -v : v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = v;
  return true;
}

int ClampToInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

bool IsAsciiDigit(QChar c) { return c >= QChar('0') && c <= QChar('9'); }

// Digits, after a sign when signs are allowed, and at most one separator when one is.
bool IsNumberText(const QString& text, bool sign, bool separator) {
  int i = 0;
  if (!text.isEmpty() && (text[0] == QChar('+') || text[0] == QChar('-'))) {
    if (!sign) return false;
    i = 1;
  }
  bool seen = false;
  for (; i < text.size(); ++i) {
    if (IsAsciiDigit(text[i])) continue;
    if (!separator || seen || text[i] != QChar(DecimalSeparator)) return false;
    seen = true;
  }
  // An empty text, a lone sign and a trailing separator pass too, because editing goes through
  // such states.
  return true;
}
}  // namespace

// A text that reaches the field by any road but a key the filter let through
// (a paste by key or menu, a drop, the selection's middle click) is taken whole
// or refused whole. Blanks and line breaks that come with a copied number are
// dropped, and "." stands for the decimal separator, as when typed.
class TCustomSpinEdit::TPasteCheck : public QValidator {
 public:
  explicit TPasteCheck(TCustomSpinEdit* edit) : QValidator(edit), FEdit(edit) {}
  State validate(QString& text, int& pos) const override {
    // Filtered keys and the program's own text skip the check, so SetText can write something the
    // filter would refuse.
    if (FEdit->FTrusted) return Acceptable;
    const bool isFloat = dynamic_cast<const TFloatSpinEdit*>(FEdit) != nullptr;
    QString kept;
    int keptPos = pos;
    for (int i = 0; i < text.size(); ++i) {
      if (text[i].isSpace()) {
        // Blanks dropped before the cursor pull it back: " 12" with the cursor at 3 becomes "12"
        // with the cursor at 2.
        if (i < pos) --keptPos;
        continue;
      }
      kept += isFloat && text[i] == QChar('.') ? QChar(DecimalSeparator) : text[i];
    }
    // The caller's text and position are changed only once the whole text has passed. Invalid
    // makes QLineEdit drop the edit and emit inputRejected, which sounds the beep.
    if (!FEdit->IsValidText(kept)) return Invalid;
    text = kept;
    pos = keptPos;
    return Acceptable;
  }

 private:
  TCustomSpinEdit* FEdit;
};

std::string FormatFloatPicture(const std::string& picture, double value) {
  const size_t dot = picture.find('.');
  int required = 0, optional = 0, intDigits = 0;
  for (size_t i = 0; i < picture.size(); ++i) {
    const bool after = dot != std::string::npos && i > dot;
    // Zeros after the point are decimals that must show, and "#" there marks decimals shown only
    // when needed. Before the point only the presence of a "0" matters. "0.0##" gives required 1
    // and optional 2.
    if (picture[i] == '0') (after ? required : intDigits)++;
    if (picture[i] == '#' && after) ++optional;
  }
  const int decimals = required + optional;
  if (!std::isfinite(value)) return "0";
  // Halves away from zero, as the picture formatter of the platform does.
  const double scale = std::pow(10.0, decimals);
  // Works on the absolute value so that halves move away from zero on both sides: with "0", 2.5
  // gives "3" and -2.5 gives "-3". The sign is added at the end.
  double scaled = std::floor(std::fabs(value) * scale + 0.5) / scale;
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, scaled, std::chars_format::fixed, decimals);
  std::string s(buf, res.ptr);
  if (decimals > 0) {
    // Drops trailing zeros down to the required decimals: with "0.0##", 1.5 goes from "1.500" to
    // "1.5". With "#.##", 2 goes from "2.00" to "2.", and the bare point is removed next.
    size_t keep = s.size();
    const size_t point = s.find('.');
    while (keep > point + 1 + size_t(required) && s[keep - 1] == '0') --keep;
    s.resize(keep);
    if (s.back() == '.') s.pop_back();
    if (const size_t p = s.find('.'); p != std::string::npos) s[p] = DecimalSeparator;
  }
  // A picture without "0" before the point shows no leading zero: "#.##" writes 0.5 as the
  // separator and "5". A plain "0" stays.
  if (intDigits == 0 && s.size() > 1 && s[0] == '0' && s[1] == DecimalSeparator) s.erase(0, 1);
  // A negative value that rounds to zero gets no minus: -0.001 with "0.00" is "0.00".
  const bool zero = s.find_first_not_of(std::string("0") + DecimalSeparator) == std::string::npos;
  if (value < 0 && !zero) s.insert(0, "-");
  return s;
}

TCustomSpinEdit::TCustomSpinEdit(QWidget* parent, const char* name) : QLineEdit(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!FQuiet && OnChange) OnChange();
  });
  setValidator(new TPasteCheck(this));
  // Refused keys beep in keyPressEvent, so only edits that bypassed the key filter need a beep
  // here.
  connect(this, &QLineEdit::inputRejected, this, [this] {
    if (!FTrusted) ControlBeep();
  });
  resize(65, MinHeight());
  SetShowUpDown(true);
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

TCustomSpinEdit::~TCustomSpinEdit() = default;

std::string TCustomSpinEdit::Text() const { return StdStr(text()); }

void TCustomSpinEdit::SetText(const std::string& value) {
  // The rollback restores the former value, not false, so a step made inside keyPressEvent leaves
  // the flag set for the rest of that key's handling.
  QScopedValueRollback<bool> trusted(FTrusted, true);
  setText(QStr(value));
}

void TCustomSpinEdit::SetTextQuiet(const std::string& value) {
  // textChanged is emitted during setText, while the flag is still set; that is what silences
  // OnChange.
  QScopedValueRollback<bool> quiet(FQuiet, true);
  SetText(value);
}

int TCustomSpinEdit::MinHeight() const { return EditBoxHeight(); }

int TCustomSpinEdit::EditBoxHeight() const {
  return fontMetrics().height() + 8 * SystemBorderHeight;
}

void TCustomSpinEdit::SetShowUpDown(bool value) {
  if (value == ShowUpDown()) return;
  if (value) {
    FUpDown = new TUpDown(this);
    FUpDown->setEnabled(isEnabled());
    FUpDown->OnClick = [this](TUDBtnType button) {
      // A read-only field stays enabled, and so does its up-down; the refusal has to happen here.
      if (isReadOnly()) {
        ControlBeep();
        return;
      }
      if (button == btNext)
        UpClick();
      else
        DownClick();
    };
    FUpDown->show();
  } else {
    delete FUpDown;
    FUpDown = nullptr;
  }
  LayoutButtons();
}

void TCustomSpinEdit::SetShowDropButton(bool value) {
  if (value == ShowDropButton()) return;
  if (value) {
    FDropButton = new TPrevNextButton(this, nullptr);
    FDropButton->setEnabled(isEnabled());
    FDropButton->OnClick = [this] { DropButtonClick(); };
    FDropButton->show();
  } else {
    delete FDropButton;
    FDropButton = nullptr;
  }
  LayoutButtons();
}

// Places the drop button at the right edge and the up-down to its left. Unthemed, with a frame of
// 1 and a width of 65, the drop button starts at 49 and the up-down, 13 wide, at 36.
void TCustomSpinEdit::LayoutButtons() {
  const int f = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const QRect client = rect().adjusted(f, f, -f, -f);
  if (FDropButton) FDropButton->setGeometry(client.right() + 1 - kDropButtonWidth, client.top(), kDropButtonWidth,
                                            client.height());
  if (FUpDown) {
    QRect r = client;
    if (ThemesActive) r.adjust(-1, -1, 1, 1);
    int right = r.right() + 1;
    if (FDropButton) right -= kDropButtonWidth + (ThemesActive ? 1 : 0);
    FUpDown->setGeometry(right - UpDownWidth(), r.top(), UpDownWidth(), r.height());
  }
  // The text stops before the buttons.
  int inset = (FDropButton ? kDropButtonWidth + 1 : 0) + (FUpDown ? UpDownWidth() + 1 : 0) - 1;
  setTextMargins(0, 0, std::max(0, inset), 0);
}

void TCustomSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  if (height() < MinHeight()) resize(width(), MinHeight());
  LayoutButtons();
}

void TCustomSpinEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    if (FUpDown) FUpDown->setEnabled(isEnabled());
    if (FDropButton) FDropButton->setEnabled(isEnabled());
  }
  QLineEdit::changeEvent(event);
}

// Digits are accepted by keyPressEvent itself, so overrides decide only about signs and
// separators.
bool TCustomSpinEdit::IsValidChar(QChar) { return false; }

bool TCustomSpinEdit::IsValidText(const QString& text) const { return IsNumberText(text, false, false); }

void TCustomSpinEdit::keyPressEvent(QKeyEvent* event) {
  // The usual editing keys work as in any text field; what a paste brings is
  // checked whole on its way in.
  if (event->matches(QKeySequence::Paste)) {
    // Runs before FTrusted is set, so the validator examines the pasted text.
    QLineEdit::keyPressEvent(event);
    return;
  }
  QScopedValueRollback<bool> trusted(FTrusted, true);
  for (const auto editing : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Undo,
                             QKeySequence::Redo})
    if (event->matches(editing)) {
      QLineEdit::keyPressEvent(event);
      return;
    }
  const int key = event->key();
  // Steps only while the up-down is shown. The key then goes on to QLineEdit as one that types no
  // character.
  if ((key == Qt::Key_Up || key == Qt::Key_Down) && !isReadOnly() && FUpDown) {
    if (key == Qt::Key_Up)
      UpClick();
    else
      DownClick();
  }
  // Keys that type no character pass; characters go through the filter.
  int code = -1;
  if (key == Qt::Key_Backspace) {
    code = 8;
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab ||
             key == Qt::Key_Escape || key == Qt::Key_Delete) {
    // These keys can carry a control character as their text, so they are named here to keep the
    // filter from refusing them.
    code = -1;
  } else if (event->modifiers() & Qt::ControlModifier) {
    // Ctrl with a letter becomes its control code: Ctrl+C is 3, Ctrl+H is 8, Ctrl+X is 24. Those
    // three pass below; other letters, such as Ctrl+G with 7, are refused.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) code = key - Qt::Key_A + 1;
  } else if (!event->text().isEmpty()) {
    code = event->text().at(0).unicode();
  }
  if (code < 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  QChar c(code);
  const bool isFloat = dynamic_cast<TFloatSpinEdit*>(this) != nullptr;
  if (isFloat && c == QChar('.')) c = QChar(DecimalSeparator);
  const bool accepted = code == 3 || code == 8 || code == 24 || (c >= QChar('0') && c <= QChar('9')) ||
                        IsValidChar(c);
  if (!accepted) {
    // Accepting the event keeps the refused key from travelling on to the parent widget.
    event->accept();
    ControlBeep();
    return;
  }
  // A "." turned into another separator can't be passed on as the original event, so the character
  // is inserted directly.
  if (c != QChar(code))
    insert(QString(c));
  else
    QLineEdit::keyPressEvent(event);
}

void TCustomSpinEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  // A mouse click is left out so that it can place the cursor.
  if (AutoSelect && event->reason() != Qt::MouseFocusReason) selectAll();
}

void TCustomSpinEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Brings the text in line with the value: with bounds 1 to 10, "50" becomes "10", and "007"
  // becomes "7". This can run OnChange. An empty text stays empty, so that IsTextEmpty can still
  // report it.
  if (!text().isEmpty() && Text() != GetValueText()) SetText(GetValueText());
}

void TCustomSpinEdit::DropButtonClick() {
  if (isReadOnly()) {
    ControlBeep();
    return;
  }
  if (!DropDownMenu || FMenuGuard.TooSoon()) return;
  RouteMenuItems(DropDownMenu, this, [this](QAction* item) { DropDownItemClick(item); });
  PopupBelow(DropDownMenu, this);
  FMenuGuard.Closed();
}

// "+2.5 mm" yields "+2.5" with the user's separator. Other characters before the blank, such as a
// mnemonic "&", are skipped; a caption that starts with a blank yields an empty text.
std::string TCustomSpinEdit::CaptionToValueText(const std::string& caption) {
  std::string out;
  for (char ch : caption) {
    if (ch == ' ') break;
    if (ch == '.') ch = DecimalSeparator;
    if (ch == '+' || ch == '-' || (ch >= '0' && ch <= '9') || ch == DecimalSeparator) out += ch;
  }
  return out;
}

void TCustomSpinEdit::DropDownItemClick(QAction* item) {
  const std::string value = CaptionToValueText(StdStr(item->text()));
  // Compares texts, not numbers, so "5" over "05" counts as a change. OnChange runs before
  // OnSelectItem, which also runs for an unchanged pick.
  const bool changed = value != Text();
  if (changed) SetText(value);
  if (OnSelectItem) OnSelectItem(changed);
}

// Integer spin edit.

TSpinEdit2::TSpinEdit2(QWidget* parent, const char* name) : TCustomSpinEdit(parent, name) { SetTextQuiet("0"); }

int TSpinEdit2::Clamp(int64_t value) const {
  // Equal bounds, as by default, mean no limits beyond those of int. Otherwise MinValue must be
  // below MaxValue, as std::clamp requires.
  if (MinValue == MaxValue) return ClampToInt(value);
  return int(std::clamp<int64_t>(value, MinValue, MaxValue));
}

int TSpinEdit2::Value() const {
  int64_t v;
  // An empty or unreadable text counts as MinValue.
  if (!ParseInt(Text(), v)) v = MinValue;
  return Clamp(v);
}

void TSpinEdit2::SetValue(int value) { SetText(IntToStr(Clamp(value))); }

void TSpinEdit2::SetValueQuiet(int value) { SetTextQuiet(IntToStr(Clamp(value))); }

void TSpinEdit2::SetSpinValue(double value, bool quiet) {
  // Limited before rounding, because llround has no defined result for values beyond its range.
  // Halves round away from zero, so 2.5 becomes 3.
  const int v = ClampToInt(int64_t(std::llround(std::clamp(value, double(INT_MIN), double(INT_MAX)))));
  quiet ? SetValueQuiet(v) : SetValue(v);
}

std::string TSpinEdit2::RememberedText() const { return IntToStr(Value()); }

void TSpinEdit2::RestoreRememberedText(const std::string& text, bool quiet) {
  int64_t v;
  // Unreadable text becomes 0 and is then clamped, so with bounds 1 to 10 the field shows 1.
  if (!ParseInt(text, v)) v = 0;
  quiet ? SetValueQuiet(int(v)) : SetValue(int(v));
}

bool TSpinEdit2::IsValidChar(QChar key) {
  if (key != QChar('+') && key != QChar('-')) return false;
  // A selection is replaced by the typed key, so its start is where the sign would land. A sign is
  // taken only at the front, and only if the bounds allow negative numbers.
  const int start = hasSelectedText() ? selectionStart() : cursorPosition();
  return (MinValue == MaxValue || MinValue < 0) && start == 0;
}

bool TSpinEdit2::IsValidText(const QString& text) const {
  return IsNumberText(text, MinValue == MaxValue || MinValue < 0, false);
}

// Adding in 64 bits avoids overflow at the ends of int. With bounds 0 to 10 and a step of 3, 9
// goes to 12 and is clamped to 10.
void TSpinEdit2::UpClick() { SetText(IntToStr(Clamp(int64_t(Value()) + Increment))); }
void TSpinEdit2::DownClick() { SetText(IntToStr(Clamp(int64_t(Value()) - Increment))); }
std::string TSpinEdit2::GetValueText() const { return IntToStr(Value()); }

// Decimal spin edit.

TFloatSpinEdit::TFloatSpinEdit(QWidget* parent, const char* name) : TCustomSpinEdit(parent, name) {
  SetTextQuiet(std::string("0") + DecimalSeparator + "00");
}

double TFloatSpinEdit::Clamp(double value) const {
  // Equal bounds switch the limits off, as in the integer field.
  if (MinValue == MaxValue) return value;
  return value < MinValue ? MinValue : value > MaxValue ? MaxValue : value;
}

double TFloatSpinEdit::Value() const {
  // The user's separator and the point both read.
  std::string t = Text();
  for (char& ch : t)
    if (ch == DecimalSeparator) ch = '.';
  double v;
  // Text that is empty, unreadable or not finite reads as MinValue.
  if (!TryStrToFloat(t, v) || !std::isfinite(v)) return MinValue;
  return Clamp(v);
}

// The text keeps only the picture's decimals, so the value read back can differ: 1.256 with "0.00"
// reads as 1.26.
void TFloatSpinEdit::SetValue(double value) { SetText(FormatFloatPicture(FFormat, Clamp(value))); }

void TFloatSpinEdit::SetValueQuiet(double value) { SetTextQuiet(FormatFloatPicture(FFormat, Clamp(value))); }

void TFloatSpinEdit::SetFormat(const std::string& format) {
  if (format == FFormat) return;
  FFormat = format.empty() ? "0.00" : format;
  // Reads the value from the old text and writes it in the new picture. A coarser picture loses
  // decimals for good, and an empty field turns into a formatted MinValue.
  SetValueQuiet(Value());
}

void TFloatSpinEdit::SetSpinValue(double value, bool quiet) { quiet ? SetValueQuiet(value) : SetValue(value); }

std::string TFloatSpinEdit::RememberedText() const {
  char buf[64];
  // to_chars writes "." whatever the user's separator is. Fifteen digits hide binary rounding, so
  // 0.1 is stored as "0.1".
  auto res = std::to_chars(buf, buf + sizeof buf, Value(), std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

void TFloatSpinEdit::RestoreRememberedText(const std::string& text, bool quiet) {
  double v;
  if (!TryStrToFloat(text, v) || !std::isfinite(v)) v = 0;
  quiet ? SetValueQuiet(v) : SetValue(v);
}

bool TFloatSpinEdit::IsValidChar(QChar key) {
  if (key == QChar('+') || key == QChar('-')) {
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    return (MinValue == MaxValue || MinValue < 0) && start == 0;
  }
  // One separator at most, and only if the picture has decimals. A separator inside the selection
  // still counts as present.
  if (key == QChar(DecimalSeparator))
    return FFormat.find('.') != std::string::npos && !text().contains(QChar(DecimalSeparator));
  return false;
}

bool TFloatSpinEdit::IsValidText(const QString& text) const {
  return IsNumberText(text, MinValue == MaxValue || MinValue < 0, FFormat.find('.') != std::string::npos);
}

// The sum is rounded to the picture, so a step too fine for it has no effect: 1.00 plus 0.001 with
// "0.00" stays "1.00".
void TFloatSpinEdit::UpClick() { SetValue(Value() + Increment); }
void TFloatSpinEdit::DownClick() { SetValue(Value() - Increment); }
std::string TFloatSpinEdit::GetValueText() const { return FormatFloatPicture(FFormat, Value()); }
