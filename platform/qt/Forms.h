#pragma once
// The form layer every dialog builds on: a QDialog whose controls keep their
// component names, creation order, tag and designed geometry (in pixels at
// 96 dpi, scaled by the screen's logical dpi), and whose modal loop answers
// the classic modal-result numbers.
#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QEventLoop;
class QKeyEvent;

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;

// Tag of any control (0 when never set).
int Tag(const QObject* object);
void SetTag(QObject* object, int tag);

// Component name (objectName) as UTF-8.
std::string ComponentName(const QObject* object);

// Designed pixels (96 dpi) to device pixels for the screen the widget is on, and back.
int Scaled(const QWidget* widget, int designPixels);
int Unscaled(const QWidget* widget, int devicePixels);
// Places a control at its designed place and size, relative to its parent.
void SetBounds(QWidget* widget, int left, int top, int width, int height);

// Docking of a control inside its parent, applied when the parent is resized
// (by TForm and TPanel) or when RealignChildren is called.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget* widget, TAlign align);
TAlign Align(const QWidget* widget);
void RealignChildren(QWidget* parent);

class TForm : public QDialog {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  // The controls in creation order (the component list); controls register
  // themselves when created with a parent inside the form.
  std::vector<QWidget*> Components() const;
  void RegisterComponent(QWidget* control);
  // The registered control of that name, nullptr when none.
  QWidget* FindComponent(const std::string& name) const;

  // Client size in designed pixels.
  void SetClientSize(int width, int height);

  int ModalResult() const { return FModalResult; }
  // A non-zero result ends a running modal loop.
  void SetModalResult(int result);
  // Shows the form application-modal and runs a local event loop until a
  // modal result is set or the form is hidden; closing it answers mrCancel.
  int ShowModal();
  bool InModalLoop() const { return FModalLoop != nullptr; }
  // Shows the form without modality and runs a local event loop until it is hidden.
  void ShowAndRunUntilHidden();

  // With key preview the form sees every key of its controls first.
  bool KeyPreview() const { return FKeyPreview; }
  void SetKeyPreview(bool on) { FKeyPreview = on; }

  // Showing activates the window, with or without a window manager.
  void setVisible(bool visible) override;

  std::function<void()> OnShow;
  std::function<void()> OnHide;
  std::function<void()> OnCreate;

 protected:
  // Show and hide steps; the defaults run OnShow and OnHide.
  virtual void DoShow();
  virtual void DoHide();
  // Key preview: true consumes the key before the control sees it.
  virtual bool PreviewKeyPress(QKeyEvent* event);

  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TakeKeyboard();
  std::vector<QPointer<QWidget>> FComponents;
  int FModalResult = mrNone;
  QEventLoop* FModalLoop = nullptr;
  QEventLoop* FWaitLoop = nullptr;
  bool FKeyPreview = false;
};

// Return or the keypad's Enter, alone.
bool IsEnterKey(const QKeyEvent* event);

// The form a control lives on, nullptr when none.
TForm* OwnerForm(const QWidget* control);
