#pragma once
// The number fields of every dialog: an edit box with an up-down at its right
// edge and, optionally, a drop button opening a menu of preset values. The
// value lives only in the text.
#include <QLineEdit>
#include <functional>
#include <string>

#include "widgets/DropMenu.h"
#include "widgets/RememberedControl.h"

class QMenu;
class TUpDown;
class TPrevNextButton;

using TSelectItemEvent = std::function<void(bool changed)>;

class TCustomSpinEdit : public QLineEdit, public TSpinEditControl {
  Q_OBJECT
 public:
  TCustomSpinEdit(QWidget* parent, const char* name);
  ~TCustomSpinEdit() override;

  bool ShowUpDown() const { return FUpDown != nullptr; }
  void SetShowUpDown(bool value);
  bool ShowDropButton() const { return FDropButton != nullptr; }
  void SetShowDropButton(bool value);
  TUpDown* UpDown() const { return FUpDown; }
  TPrevNextButton* DropButton() const { return FDropButton; }
  QMenu* DropDownMenu = nullptr;  // not owned
  bool AutoSelect = true;
  std::function<void()> OnChange;
  TSelectItemEvent OnSelectItem;

  std::string Text() const;
  void SetText(const std::string& text);
  int MinHeight() const;
  // The font's text height and eight border heights.
  int EditBoxHeight() const;

  // TSpinEditControl
  bool IsTextEmpty() const override { return text().isEmpty(); }

  // The drop button's work, also for tests.
  void DropButtonClick();
  // A preset caption as a value text: up to the first blank, digits, signs and
  // the decimal separator only.
  static std::string CaptionToValueText(const std::string& caption);

 protected:
  virtual bool IsValidChar(QChar key);
  // Whether a whole text, as a paste or a drop leaves it, is one this field
  // could have been typed into: a number or the start of one, as in "-" or "2,".
  virtual bool IsValidText(const QString& text) const;
  virtual void UpClick() {}
  virtual void DownClick() {}
  virtual std::string GetValueText() const { return Text(); }
  // Sets the text without the change event.
  void SetTextQuiet(const std::string& text);

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class TPasteCheck;
  friend class TPasteCheck;
  void LayoutButtons();
  void DropDownItemClick(QAction* item);
  TUpDown* FUpDown = nullptr;
  TPrevNextButton* FDropButton = nullptr;
  TReopenGuard FMenuGuard;
  bool FQuiet = false;
  bool FTrusted = false;  // a key the filter let through, or the program's own text
};

class TSpinEdit2 : public TCustomSpinEdit {
  Q_OBJECT
 public:
  TSpinEdit2(QWidget* parent, const char* name);
  int MinValue = 0;
  int MaxValue = 0;
  int Increment = 1;
  int Value() const;
  void SetValue(int value);
  void SetValueQuiet(int value);

  double SpinValue() const override { return Value(); }
  void SetSpinValue(double value, bool quiet) override;
  std::string RememberedText() const override;
  void RestoreRememberedText(const std::string& text, bool quiet) override;

 protected:
  bool IsValidChar(QChar key) override;
  bool IsValidText(const QString& text) const override;
  void UpClick() override;
  void DownClick() override;
  std::string GetValueText() const override;

 private:
  int Clamp(int64_t value) const;
};

class TFloatSpinEdit : public TCustomSpinEdit {
  Q_OBJECT
 public:
  TFloatSpinEdit(QWidget* parent, const char* name);
  double MinValue = 0;
  double MaxValue = 0;
  double Increment = 1;
  double Value() const;
  void SetValue(double value);
  void SetValueQuiet(double value);
  const std::string& Format() const { return FFormat; }
  // Re-formats the text quietly; an empty format is "0.00".
  void SetFormat(const std::string& format);

  double SpinValue() const override { return Value(); }
  void SetSpinValue(double value, bool quiet) override;
  std::string RememberedText() const override;
  void RestoreRememberedText(const std::string& text, bool quiet) override;

 protected:
  bool IsValidChar(QChar key) override;
  bool IsValidText(const QString& text) const override;
  void UpClick() override;
  void DownClick() override;
  std::string GetValueText() const override;

 private:
  double Clamp(double value) const;
  std::string FFormat = "0.00";
};

// A number written with a picture of '0' and '#' digits and an optional '.'
// ("0", "0.00", "#.##"), halves rounded away from zero, with the decimal separator.
std::string FormatFloatPicture(const std::string& picture, double value);
