#pragma once
// The standard controls of the forms. Each registers with its form when
// created with a parent inside one, under its component name. Change and
// click handlers run from Qt signals, so a QSignalBlocker silences them.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

QString QStr(const std::string& utf8);
std::string StdStr(const QString& text);
QColor ToQColor(TColor color);  // system colours resolved

using TNotifyEvent = std::function<void()>;

class TLabel : public QLabel {
  Q_OBJECT
 public:
  TLabel(QWidget* parent, const char* name);
  // Sets the text; an auto-sized label then fits it (lines break only at
  // "\r\n", "\r" and "\n", never to fit a width).
  void SetCaption(const std::string& text);
  std::string Caption() const { return StdStr(text()); }
  bool AutoSize = true;
};

class TButton : public QPushButton {
  Q_OBJECT
 public:
  TButton(QWidget* parent, const char* name);
  std::string Caption() const { return StdStr(text()); }
  void SetCaption(const std::string& text) { setText(QStr(text)); }
  int ModalResult = 0;  // given to the form when clicked
  bool Default = false;  // pressed by Enter
  bool Cancel = false;   // pressed by Escape
  TNotifyEvent OnClick;
  // Runs the click as a mouse click would.
  void Click();

 protected:
  // Enter presses the focused button, as Space does.
  void keyPressEvent(QKeyEvent* event) override;
};

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  TEdit(QWidget* parent, const char* name);
  std::string Text() const { return StdStr(text()); }
  void SetText(const std::string& text) { setText(QStr(text)); }
  TNotifyEvent OnChange;
};

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  TMemo(QWidget* parent, const char* name);
  std::string Text() const { return StdStr(toPlainText()); }
  void SetText(const std::string& text) { setPlainText(QStr(text)); }
  TNotifyEvent OnChange;
};

class TCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  TCheckBox(QWidget* parent, const char* name);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
  TNotifyEvent OnClick;
};

class TRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  TRadioButton(QWidget* parent, const char* name);
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
  TNotifyEvent OnClick;
};

// A framed group of exclusive choices, one column of radio buttons.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  TRadioGroup(QWidget* parent, const char* name);
  void SetItems(const std::vector<std::string>& items);
  int Count() const { return int(FButtons.size()); }
  int ItemIndex() const;
  // -1 or out of range clears the choice.
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const { return FButtons.at(size_t(index)); }
  // The items fill the columns one after the other, top to bottom.
  int Columns() const { return FColumns; }
  void SetColumns(int columns);
  TNotifyEvent OnClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Arrange();
  std::vector<QRadioButton*> FButtons;
  int FColumns = 1;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  TComboBox(QWidget* parent, const char* name);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  void SetItems(const std::vector<std::string>& items);
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index) { setCurrentIndex(index < count() ? index : -1); }
  std::string Text() const { return StdStr(currentText()); }
  void SetText(const std::string& text);
  TNotifyEvent OnChange;

 private:
  TComboBoxStyle FStyle = csDropDownList;
};

class TTrackBar : public QSlider {
  Q_OBJECT
 public:
  TTrackBar(QWidget* parent, const char* name);
  int Position() const { return value(); }
  void SetPosition(int position) { setValue(position); }
  TNotifyEvent OnChange;
};

class TPanel : public QFrame {
  Q_OBJECT
 public:
  TPanel(QWidget* parent, const char* name);
  // Fills the panel with a colour (clNone: the parent's background shows).
  void SetColor(TColor color);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TImage : public QLabel {
  Q_OBJECT
 public:
  TImage(QWidget* parent, const char* name);
};

class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  TPageControl(QWidget* parent, const char* name);
  int ActivePageIndex() const { return currentIndex(); }
  void SetActivePageIndex(int index) { setCurrentIndex(index); }

 private:
  // Ctrl+Tab / Ctrl+Shift+Tab anywhere in the window (a drop-down list with
  // the keyboard included), over hidden pages as well as disabled ones.
  void StepPage(int step);
};

// A flat button that can stay down.
class TSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  TSpeedButton(QWidget* parent, const char* name);
  bool Down() const { return isChecked(); }
  void SetDown(bool down) { setChecked(down); }
  TNotifyEvent OnClick;
};
