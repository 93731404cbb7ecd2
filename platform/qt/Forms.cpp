/*
 * Keeps a form's controls, docking, keys and modal state on top of QDialog. Tag and docking live
 * in dynamic properties on the widgets themselves, so they work for controls of every class.
 * Showing and hiding pass through showEvent and hideEvent, which run the form's steps and end the
 * local event loops; ShowModal and ShowAndRunUntilHidden each point a member at a loop on their
 * own stack for that purpose. Keys are previewed by an application-wide filter first, and those
 * the controls leave unused reach keyPressEvent.
 */
#include "platform/qt/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QVariant>
#include <algorithm>

#include "platform/Numerics.h"
#include "platform/qt/Controls.h"

namespace {
constexpr const char* kTagProperty = "qdTag";
constexpr const char* kAlignProperty = "qdAlign";
}  // namespace

// An unset property reads as an invalid QVariant, whose toInt is 0.
int Tag(const QObject* object) { return object ? object->property(kTagProperty).toInt() : 0; }

void SetTag(QObject* object, int tag) {
  if (object) object->setProperty(kTagProperty, tag);
}

std::string ComponentName(const QObject* object) {
  return object ? object->objectName().toStdString() : std::string();
}

// At 144 dpi, 100 designed pixels become 100 * 144 / 96 = 150; Unscaled turns 150 back into 100.
int Scaled(const QWidget* widget, int designPixels) {
  const int dpi = widget ? widget->logicalDpiX() : 96;
  return dpi == 96 ? designPixels : MulDiv(designPixels, dpi, 96);
}

int Unscaled(const QWidget* widget, int devicePixels) {
  const int dpi = widget ? widget->logicalDpiX() : 96;
  return dpi == 96 || dpi <= 0 ? devicePixels : MulDiv(devicePixels, 96, dpi);
}

void SetBounds(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(Scaled(widget, left), Scaled(widget, top), Scaled(widget, width), Scaled(widget, height));
}

void SetAlign(QWidget* widget, TAlign align) {
  widget->setProperty(kAlignProperty, int(align));
  if (widget->parentWidget()) RealignChildren(widget->parentWidget());
}

TAlign Align(const QWidget* widget) { return TAlign(widget->property(kAlignProperty).toInt()); }

// Docks children in child order, each taking a strip off the free rectangle. In a 200x100 parent
// an alTop child 20 high gets 200x20, and an alLeft child 50 wide after it gets 50x80 at (0, 20).
// An alClient child takes what is left but does not shrink it, so docked siblings should come
// before it.
void RealignChildren(QWidget* parent) {
  QRect free = parent->contentsRect();
  for (QObject* child : parent->children()) {
    if (!child->isWidgetType()) continue;
    auto* w = static_cast<QWidget*>(child);
    // isHidden stays false for a child that merely waits for its parent to be shown, so a form can
    // be laid out before it appears.
    if (w->isWindow() || w->isHidden()) continue;
    switch (Align(w)) {
      case alTop:
        w->setGeometry(free.left(), free.top(), free.width(), w->height());
        free.setTop(free.top() + w->height());
        break;
      case alBottom:
        // QRect's bottom is the last row inside, hence the + 1: with rows 0 to 99 free, a child 20
        // high starts at 80 and leaves 79 as the new bottom. The right edge works alike.
        w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(), w->height());
        free.setBottom(free.bottom() - w->height());
        break;
      case alLeft:
        w->setGeometry(free.left(), free.top(), w->width(), free.height());
        free.setLeft(free.left() + w->width());
        break;
      case alRight:
        w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(), free.height());
        free.setRight(free.right() - w->width());
        break;
      case alClient:
        w->setGeometry(free);
        break;
      case alNone:
        break;
    }
    // Hidden widgets get no resize events, so docking is carried down here.
    if (Align(w) != alNone) RealignChildren(w);
  }
}

bool IsEnterKey(const QKeyEvent* event) {
  const int key = event->key();
  // The keypad's Enter carries KeypadModifier, so that one is masked out; Shift+Enter still
  // answers false.
  return (key == Qt::Key_Return || key == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier);
}

TForm* OwnerForm(const QWidget* control) {
  // The walk starts at the control itself, so a form is its own owner.
  for (const QWidget* w = control; w; w = w->parentWidget())
    if (auto* form = qobject_cast<TForm*>(const_cast<QWidget*>(w))) return form;
  return nullptr;
}

TForm::TForm(QWidget* parent) : QDialog(parent) {
  // Close hides the form; its owner decides when it is destroyed.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Keys are delivered straight to the focused control, so a filter on the form alone would not
  // see them before the control does.
  qApp->installEventFilter(this);
}

TForm::~TForm() {
  qApp->removeEventFilter(this);
  if (FModalLoop) FModalLoop->quit();
  if (FWaitLoop) FWaitLoop->quit();
}

std::vector<QWidget*> TForm::Components() const {
  std::vector<QWidget*> list;
  // The QPointers turn null when a control is destroyed; such entries stay in the list and are
  // skipped here and in FindComponent.
  for (const auto& c : FComponents)
    if (c) list.push_back(c.data());
  return list;
}

void TForm::RegisterComponent(QWidget* control) {
  // Registering a control again keeps its first place in the order.
  if (control && std::find(FComponents.begin(), FComponents.end(), control) == FComponents.end())
    FComponents.emplace_back(control);
}

QWidget* TForm::FindComponent(const std::string& name) const {
  const QString n = QString::fromStdString(name);
  // Names match without regard to case; of two equal names the one registered first wins.
  for (const auto& c : FComponents)
    if (c && c->objectName().compare(n, Qt::CaseInsensitive) == 0) return c.data();
  return nullptr;
}

void TForm::SetClientSize(int width, int height) {
  resize(Scaled(this, width), Scaled(this, height));
  RealignChildren(this);
}

void TForm::SetModalResult(int result) {
  FModalResult = result;
  if (result != mrNone && FModalLoop) FModalLoop->quit();
}

int TForm::ShowModal() {
  // A result left from an earlier run would otherwise keep the loop from starting.
  FModalResult = mrNone;
  const Qt::WindowModality oldModality = windowModality();
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // The previous loop pointer is put back afterwards, as this one points into the current stack
  // frame.
  QEventLoop* outer = FModalLoop;
  FModalLoop = &loop;
  show();
  // The show step may already have set a result or hidden the form. A quit sent before exec is
  // lost, so entering the loop then would wait with nothing left to end it.
  if (FModalResult == mrNone && isVisible()) loop.exec(QEventLoop::DialogExec);
  FModalLoop = outer;
  // Hidden from outside without a result counts as a cancel, as a close does.
  if (FModalResult == mrNone) FModalResult = mrCancel;
  hide();
  setWindowModality(oldModality);
  return FModalResult;
}

// Uses a loop pointer of its own, so SetModalResult does not end this wait; hiding the form does.
void TForm::ShowAndRunUntilHidden() {
  QEventLoop loop;
  QEventLoop* outer = FWaitLoop;
  FWaitLoop = &loop;
  show();
  if (isVisible()) loop.exec();
  FWaitLoop = outer;
}

void TForm::DoShow() {
  if (OnShow) OnShow();
}

void TForm::DoHide() {
  if (OnHide) OnHide();
}

bool TForm::PreviewKeyPress(QKeyEvent*) { return false; }

void TForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  // DoShow runs before TakeKeyboard so that its handler can choose the focused control.
  DoShow();
  if (isWindow()) TakeKeyboard();
}

void TForm::setVisible(bool visible) {
  QDialog::setVisible(visible);
  // Where no window manager runs nothing else activates a new window; asked
  // once its platform window is shown (before, the request would be dropped).
  if (visible && isWindow() && isVisible() && !testAttribute(Qt::WA_ShowWithoutActivating)) activateWindow();
}

void TForm::TakeKeyboard() {
  // The control the show chose keeps the keyboard, else the first in tab order.
  if (!focusWidget()) focusNextChild();
}

void TForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (event->spontaneous()) return;
  // The hide step finishes before the loops are told to quit, so a result it sets still counts for
  // ShowModal.
  DoHide();
  if (FModalLoop) FModalLoop->quit();
  if (FWaitLoop) FWaitLoop->quit();
}

void TForm::closeEvent(QCloseEvent* event) {
  // A result chosen before the close is kept; only an undecided modal run becomes a cancel.
  if (FModalLoop && FModalResult == mrNone) FModalResult = mrCancel;
  event->accept();
  // QDialog's own close would reject(); the modal loop reads FModalResult instead.
  QWidget::closeEvent(event);
}

void TForm::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool escape = key == Qt::Key_Escape;
  if ((enter || escape) && event->modifiers() == Qt::NoModifier) {
    // The first visible, enabled match in creation order is clicked; hidden or disabled buttons
    // are passed over.
    for (QWidget* c : Components()) {
      auto* b = qobject_cast<TButton*>(c);
      if (b && (enter ? b->Default : b->Cancel) && b->isVisible() && b->isEnabled()) {
        b->Click();
        event->accept();
        return;
      }
    }
    event->accept();  // never QDialog's reject on Escape
    return;
  }
  QWidget::keyPressEvent(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  RealignChildren(this);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the whole application's events, so everything but key presses for widgets in
  // this visible window is passed on.
  if (event->type() == QEvent::KeyPress && FKeyPreview && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this && isVisible()) {
    // A key that bubbles up passes here once per parent: preview only the first receiver's copy.
    QWidget* first = QApplication::focusWidget();
    // With the focus nowhere or in another window, the form itself counts as the first receiver.
    if (!first || first->window() != this) first = this;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on a focused push button is that button's, before any default.
    if (watched == first && !(IsEnterKey(key) && qobject_cast<QPushButton*>(first)) && PreviewKeyPress(key))
      return true;
  }
  return QDialog::eventFilter(watched, event);
}
