/*
 * Runs a dialog's life from showing to hiding: focus, keys, its role with the main window, and the
 * values it remembers in an INI file. DoShow prepares the controls, takes over the host's dialog
 * role, loads the stored values and then calls AfterShow. DoHide gives the role back, settles the
 * spin edits and saves. Confirmed links the two: DoShow clears it, CloseOk sets it, and DoHide
 * reads it to decide on saving. The free functions at the end look up toolbar actions and forward
 * to the host.
 */
#include "widgets/DlgMain.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolBar>
#include <QVariant>
#include <optional>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "widgets/DialogHost.h"
#include "widgets/RememberedControl.h"

// Switches the dialog memory for all dialogs: off, DoShow loads nothing and DoHide saves nothing.
bool DialogParamsOn = true;

namespace {
std::string& ValuesFile() {
  // A local static is built on first use, so the path can be set even while other globals are
  // still being initialised.
  static std::string path;
  return path;
}

// Passed as the default when reading, so a missing key can be told from an empty value.
const std::string kAbsent = "ERR!";
// A combo box carrying this Tag is stored by its text and not by its index, so its choice survives
// a change in the order of the items.
constexpr int kComboByText = -771;

// Line breaks would split a value over lines of the file; the backslash is
// escaped so the mapping reads back exactly.
std::string EscapeValue(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out.push_back(c);
  }
  return out;
}

std::string UnescapeValue(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both characters of a pair are consumed together, so an escaped backslash followed by n reads
    // back as a backslash and an n, not as a line break. A lone backslash at the end is kept.
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n);
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Text that is no number counts as 0, and -1 passes because it means no selection. With count 3,
// "2" and "-1" are accepted while "3" gives nullopt, on which the caller leaves its control alone.
std::optional<int> ReadIndex(const std::string& text, int count) {
  const int i = StrToIntDef(text, 0);
  if (i < -1 || i >= count) return std::nullopt;
  return i;
}

// RAII: the screen cursor is the arrow while a dialog waits, then the previous one.
class TArrowCursor {
 public:
  TArrowCursor() { QGuiApplication::setOverrideCursor(Qt::ArrowCursor); }
  ~TArrowCursor() { QGuiApplication::restoreOverrideCursor(); }
  TArrowCursor(const TArrowCursor&) = delete;
  TArrowCursor& operator=(const TArrowCursor&) = delete;
};
}  // namespace

void SetDialogValuesFile(const std::string& path) { ValuesFile() = path; }
const std::string& DialogValuesFile() { return ValuesFile(); }

// Pulls the position back until the window ends at least 4 pixels before the edge: with a screen
// 1920 wide, a window of 400 asked to go to 1700 lands at 1516.
void KeepOnScreen(QWidget* window, int left, int top) {
  constexpr int margin = 4;
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QSize s = screen ? screen->geometry().size() : QSize(1024, 768);
  if (left < margin)
    left = margin;
  else if (left + window->width() > s.width() - margin)
    left = s.width() - margin - window->width();
  if (top < margin)
    top = margin;
  else if (top + window->height() > s.height() - margin)
    top = s.height() - margin - window->height();
  window->move(left, top);
}

TMainDialogForm::TMainDialogForm(QWidget* parent) : TDialogFormEx(parent) {}

TMainDialogForm::~TMainDialogForm() = default;

void TMainDialogForm::CloseOk() {
  // Must come before close(), since DoHide reads it to decide whether the values are saved.
  Confirmed = true;
  close();
  // Lets pending events, repaints among them, run before the caller carries on.
  QApplication::processEvents();
}

void TMainDialogForm::ShowAndWait() {
  // A widget still grabbing the mouse would take the clicks meant for the dialog.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  TArrowCursor arrow;
  ShowAndRunUntilHidden();
}

bool TMainDialogForm::HasEmptySpinEdit() const {
  for (QWidget* c : Components())
    if (auto* spin = dynamic_cast<TSpinEditControl*>(c); spin && spin->IsTextEmpty()) return true;
  return false;
}

void TMainDialogForm::CenterOnMainForm() {
  QWidget* main = DialogOwnerWindow();
  if (!main || main == this) return;
  const QRect m = main->frameGeometry();
  // A dialog larger than the main window starts at that window's top left corner instead of
  // hanging over it. A 300 wide dialog over an 800 wide window at 100 goes to 350.
  move(m.left() + std::max(0, (m.width() - width()) / 2), m.top() + std::max(0, (m.height() - height()) / 2));
}

void TMainDialogForm::showEvent(QShowEvent* event) {
  // The designed position gives way to the main window's centre once, before
  // remembered values (shown below) may move the dialog again.
  if (FCentrePending && !SuspendShowHide) {
    // Cleared only on a show that counts; while SuspendShowHide is set the centring stays due.
    FCentrePending = false;
    if ((DialogFlags & dfPosition) && isWindow()) CenterOnMainForm();
  }
  TDialogFormEx::showEvent(event);
}

// One-time set-up, left until the first show so that the buttons, handlers and values assigned
// after construction are seen.
void TMainDialogForm::FirstShow() {
  FFirstShowPending = false;
  for (QWidget* c : Components())
    if (auto* spin = dynamic_cast<TSpinEditControl*>(c)) {
      FHasSpinEdits = true;
      // The Tag holds the number an emptied spin edit falls back to. One already set is kept;
      // otherwise the value at first show is used.
      if (Tag(c) == 0) SetTag(c, int(Round(spin->SpinValue())));
    }
  if (OkButton || CancelButton) HandleKeys = true;
  if (HandleKeys) SetKeyPreview(true);
  // A cancel button without a handler of its own simply closes the dialog.
  if (CancelButton && !CancelButton->OnClick) CancelButton->OnClick = [this] { close(); };
  if (!DefaultControl) DefaultControl = OkButton;
}

// The order matters: stored values are loaded only after the base class has shown the dialog and
// the host knows its role, and AfterShow comes last so that it sees the restored controls.
void TMainDialogForm::DoShow() {
  if (SuspendShowHide) return;
  if (FFirstShowPending) FirstShow();
  Confirmed = false;
  // isVisibleTo asks whether the control would show once the dialog does, so it also works while
  // the dialog itself is still hidden.
  if (DefaultControl && DefaultControl->isVisibleTo(this) && DefaultControl->isEnabled())
    DefaultControl->setFocus();
  else if (QWidget* f = focusWidget())
    f->clearFocus();
  FInDoShow = true;
  TDialogFormEx::DoShow();
  TDialogHost* host = CurrentDialogHost();
  if (host && DialogMode >= 1 && DialogMode <= 3) {
    QWidget* attached = host->AttachedDialog();
    QWidget* tool = host->ActiveToolDialog();
    // What was active is noted before the roles are cleared, so DoHide can put it back in the same
    // role. An attached dialog goes before a tool dialog.
    FPreviousWasAttached = attached != nullptr;
    FPreviousDialog = attached ? attached : tool;
    // Both roles are emptied first, so at most one of them is held by this dialog: mode 1 takes
    // neither and is announced as modal-like, 2 is the tool dialog and 3 the attached one.
    host->SetAttachedDialog(nullptr);
    host->SetActiveToolDialog(nullptr);
    if (DialogMode == 1) host->SetModalLikeDialog(this);
    if (DialogMode == 2) host->SetActiveToolDialog(this);
    if (DialogMode == 3) host->SetAttachedDialog(this);
  }
  if (DialogParamsOn && UseDialogParams) LoadDialogParams();
  AfterShow();
  FInDoShow = false;
}

// Undoes DoShow: this dialog's role ends first, then the previous dialog gets its own back, and
// saving comes last.
void TMainDialogForm::DoHide() {
  if (SuspendShowHide) return;
  TDialogHost* host = CurrentDialogHost();
  if (host && DialogMode >= 1 && DialogMode <= 3) {
    if (DialogMode == 1) {
      host->SetModalLikeDialog(nullptr);
    } else {
      host->SetAttachedDialog(nullptr);
      host->SetActiveToolDialog(nullptr);
    }
    if (QWidget* previous = FPreviousDialog.data()) {
      if (FPreviousWasAttached) host->SetAttachedDialog(previous);
      else host->SetActiveToolDialog(previous);
    }
  }
  if (DialogMode >= 1 && DialogMode <= 3) FPreviousDialog = nullptr;
  // With AutoSaveOnHide only a confirmed dialog is saved; without it SaveOnHide stays as the
  // dialog set it.
  if (AutoSaveOnHide) SaveOnHide = UseDialogParams && Confirmed;
  TDialogFormEx::DoHide();
  // Done before saving, so an emptied spin edit has its number again when the values are written.
  if (FHasSpinEdits && !FValuesRestored) SettleSpinEdits(true);
  if (DialogParamsOn && SaveOnHide) SaveDialogParams();
}

// Writes each spin edit's value back to it, taking the Tag noted by FirstShow where the text is
// empty.
void TMainDialogForm::SettleSpinEdits(bool quiet) {
  for (QWidget* c : Components())
    if (auto* spin = dynamic_cast<TSpinEditControl*>(c))
      spin->SetSpinValue(spin->IsTextEmpty() ? double(Tag(c)) : spin->SpinValue(), quiet);
}

// Returns true when the key was used up here. The keypad modifier is let through because the
// numeric pad's Enter carries it; any other modifier leaves the key to the focused control.
bool TMainDialogForm::PreviewKeyPress(QKeyEvent* event) {
  if (!HandleKeys || event->modifiers() & ~Qt::KeypadModifier) return false;
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    if (CancelButton && CancelButton->isVisible() && CancelButton->isEnabled()) {
      if (CancelButton->OnClick || CancelButton->ModalResult)
        CancelButton->Click();
      else
        close();
      return true;
    }
    return false;
  }
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  QWidget* focus = QApplication::focusWidget();
  // Walks up from the focused widget, since the focus may sit in a child of the spin edit.
  for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
    if (qobject_cast<QPlainTextEdit*>(w)) return false;  // Enter breaks the line
    if (auto* spin = dynamic_cast<TSpinEditControl*>(w); spin && FHasSpinEdits) {
      // In a spin edit Enter commits the number and moves the focus to the default control; OK is
      // not pressed, so confirming takes another Enter.
      spin->SetSpinValue(spin->IsTextEmpty() ? double(Tag(w)) : spin->SpinValue(), false);
      if (DefaultControl && DefaultControl->isVisible() && DefaultControl->isEnabled()) DefaultControl->setFocus();
      return true;
    }
  }
  // An OK button without a handler does not take the key.
  if (OkButton && OkButton->isVisible() && OkButton->isEnabled() && OkButton->OnClick) {
    OkButton->Click();
    return true;
  }
  return false;
}

// A dialog with its own ParamsFileName gets that file in the folder of the common one. Without a
// common file the path is empty, and both saving and loading then do nothing.
std::string TMainDialogForm::ParamsPath() const {
  const std::string& file = DialogValuesFile();
  if (file.empty()) return std::string();
  if (ParamsFileName.empty()) return file;
  return ExtractFilePath(file) + ParamsFileName;
}

bool TMainDialogForm::Remembered(QWidget* control) {
  const QString name = control->objectName();
  // A leading underscore excludes a control, and on a parent it excludes the parent's direct
  // children. IncludeControl is not asked about these.
  if (name.isEmpty() || name.startsWith('_')) return false;
  if (QWidget* parent = control->parentWidget(); parent && parent->objectName().startsWith('_')) return false;
  bool include = dynamic_cast<TRememberedControl*>(control) || qobject_cast<TTrackBar*>(control) ||
                 qobject_cast<TEdit*>(control) || qobject_cast<TCheckBox*>(control) ||
                 qobject_cast<TRadioButton*>(control) || qobject_cast<TRadioGroup*>(control) ||
                 qobject_cast<TComboBox*>(control);
  // The dialog has the last word. Memos, page controls and speed buttons are not in the default
  // set above, although saving and loading can handle them.
  IncludeControl(control, include);
  return include;
}

// Writes one section per dialog with a key per control. Dialogs without an object name are
// skipped, as they would have no section name.
void TMainDialogForm::SaveDialogParams() {
  if (objectName().isEmpty()) return;
  const std::string path = ParamsPath();
  if (path.empty()) return;
  try {
    TIniFile ini(path);
    const std::string section = ComponentName(this);
    ini.BeginUpdate();
    if ((DialogFlags & dfPosition) && isWindow()) {
      ini.WriteString(section, "$Left", IntToStr(x()));
      ini.WriteString(section, "$Top", IntToStr(y()));
    }
    if (DialogFlags & dfValues) {
      for (QWidget* c : Components()) {
        if (!Remembered(c)) continue;
        std::string value;
        // TRememberedControl is tried first, so a control with its own text form uses that
        // whatever else it derives from. Loading tests the types in the same order; keep the two
        // chains alike when adding one.
        if (auto* own = dynamic_cast<TRememberedControl*>(c))
          value = own->RememberedText();
        else if (auto* t = qobject_cast<TTrackBar*>(c))
          value = IntToStr(t->Position());
        else if (auto* e = qobject_cast<TEdit*>(c))
          value = "\"" + e->Text() + "\"";
        else if (auto* m = qobject_cast<TMemo*>(c))
          value = "\"" + m->Text() + "\"";
        else if (auto* b = qobject_cast<TCheckBox*>(c))
          value = b->Checked() ? "1" : "0";
        else if (auto* r = qobject_cast<TRadioButton*>(c))
          value = r->Checked() ? "1" : "0";
        else if (auto* g = qobject_cast<TRadioGroup*>(c))
          value = IntToStr(g->ItemIndex());
        else if (auto* cb = qobject_cast<TComboBox*>(c))
          value = cb->Style() == csDropDown || Tag(cb) == kComboByText ? cb->Text() : IntToStr(cb->ItemIndex());
        else if (auto* p = qobject_cast<TPageControl*>(c))
          value = IntToStr(p->ActivePageIndex());
        else if (auto* s = qobject_cast<TSpeedButton*>(c))
          value = s->Down() ? "1" : "0";
        else
          continue;
        ini.WriteString(section, ComponentName(c), EscapeValue(value));
      }
      // Values that belong to no control; the dialog supplies them by number and gets them back
      // through SetExtraParam.
      for (int i = 0; i < ExtraParamCount; ++i) {
        std::string value;
        GetExtraParam(i, value);
        ini.WriteString(section, "$Var" + IntToStr(i), EscapeValue(value));
      }
    }
    ini.EndUpdate();
  } catch (...) {
    // The dialog memory never disturbs the dialog.
  }
}

// Counterpart of SaveDialogParams. Each missing key leaves its control as it is, so values saved
// before a control was added still load.
void TMainDialogForm::LoadDialogParams() {
  if (objectName().isEmpty()) return;
  const std::string path = ParamsPath();
  if (path.empty()) return;
  try {
    const TIniFile ini(path);
    const std::string section = ComponentName(this);
    auto read = [&](const std::string& key, std::string& value) {
      const std::string raw = ini.ReadString(section, key, kAbsent);
      if (raw == kAbsent) return false;
      value = UnescapeValue(raw);
      return true;
    };
    std::string value;
    if ((DialogFlags & dfPosition) && isWindow()) {
      // The current position stands in for a missing or unreadable coordinate, and KeepOnScreen
      // then runs in either case.
      int left = x(), top = y();
      if (read("$Left", value)) left = StrToIntDef(value, left);
      if (read("$Top", value)) top = StrToIntDef(value, top);
      KeepOnScreen(this, left, top);
    }
    if (!(DialogFlags & dfValues)) return;
    const bool quiet = DialogFlags & dfQuiet;
    for (QWidget* c : Components()) {
      if (!Remembered(c) || !read(ComponentName(c), value)) continue;
      // In quiet mode signals are blocked while a control is set, but a track bar still sends its
      // own unless dfQuietTrackBars is given too. The blocker does nothing for a null pointer.
      const bool silence = quiet && (!qobject_cast<TTrackBar*>(c) || (DialogFlags & dfQuietTrackBars));
      QSignalBlocker blocker(silence ? c : nullptr);
      bool restored = true;
      if (auto* own = dynamic_cast<TRememberedControl*>(c)) {
        own->RestoreRememberedText(value, quiet);
      } else if (auto* t = qobject_cast<TTrackBar*>(c)) {
        t->SetPosition(StrToIntDef(value, 0));
      } else if (auto* e = qobject_cast<TEdit*>(c)) {
        e->SetText(value);
      } else if (auto* m = qobject_cast<TMemo*>(c)) {
        m->SetText(value);
      } else if (auto* b = qobject_cast<TCheckBox*>(c)) {
        if (value.empty()) continue;  // never written; counts as absent
        b->SetChecked(value[0] != '0');
      } else if (auto* r = qobject_cast<TRadioButton*>(c)) {
        if (value.empty()) continue;
        r->SetChecked(value[0] != '0');
      } else if (auto* g = qobject_cast<TRadioGroup*>(c)) {
        const auto i = ReadIndex(value, g->Count());
        if (!i) continue;
        g->SetItemIndex(*i);
      } else if (auto* cb = qobject_cast<TComboBox*>(c)) {
        if (cb->Style() == csDropDown) {
          cb->SetText(value);
        } else if (Tag(cb) == kComboByText) {
          // findText gives -1 when the text is no longer in the list, which leaves the combo box
          // without a selection.
          cb->setCurrentIndex(cb->findText(QStr(value), Qt::MatchExactly));
        } else {
          const auto i = ReadIndex(value, cb->count());
          if (!i) continue;
          cb->SetItemIndex(*i);
        }
      } else if (auto* p = qobject_cast<TPageControl*>(c)) {
        const auto i = ReadIndex(value, p->count());
        // A page control also refuses -1, so some page stays active.
        if (!i || *i < 0) continue;
        p->SetActivePageIndex(*i);
      } else if (auto* s = qobject_cast<TSpeedButton*>(c)) {
        if (value.empty()) continue;
        s->SetDown(value[0] != '0');
      } else {
        restored = false;
      }
      // Reached only when a value was really applied, as the rejected ones continue past it.
      // DoHide reads the flag and then leaves out settling the spin edits.
      if (restored) FValuesRestored = true;
    }
    // Comes after the controls, so SetExtraParam can rely on their restored state.
    for (int i = 0; i < ExtraParamCount; ++i)
      if (read("$Var" + IntToStr(i), value)) SetExtraParam(i, value);
  } catch (...) {
    // A file that cannot be read leaves the remaining controls as they are.
  }
}

void SetRadioGroupIndexQuiet(TRadioGroup* radioGroup, int index) {
  if (!radioGroup) return;
  // Keeps the change from reaching connected slots; the block ends with the function.
  QSignalBlocker blocker(radioGroup);
  radioGroup->SetItemIndex(index);
}

void UpdateActiveImageNow() {
  if (TDialogHost* host = CurrentDialogHost()) host->UpdateActiveImageNow();
}

namespace {
// Searches from the end, so the last match on the toolbar wins. def is returned when nothing
// matches or there is no toolbar.
template <class Pred>
QAction* FindLastAction(QToolBar* toolBar, QAction* def, Pred pred) {
  if (!toolBar) return def;
  const QList<QAction*> actions = toolBar->actions();
  for (auto it = actions.rbegin(); it != actions.rend(); ++it)
    if (pred(*it)) return *it;
  return def;
}
}  // namespace

QAction* FindDownToolButton(QToolBar* toolBar, QAction* def) {
  return FindLastAction(toolBar, def, [](QAction* a) { return a->isChecked(); });
}

QAction* FindToolButtonByTag(QToolBar* toolBar, int tag, QAction* def) {
  return FindLastAction(toolBar, def, [tag](QAction* a) { return Tag(a) == tag; });
}

QAction* FindToolButtonByImage(QToolBar* toolBar, int imageIndex, QAction* def) {
  return FindLastAction(toolBar, def, [imageIndex](QAction* a) {
    const QVariant v = a->property("ImageIndex");
    // An unset property converts to 0, so without isValid an action with no image would match
    // index 0.
    return v.isValid() && v.toInt() == imageIndex;
  });
}
