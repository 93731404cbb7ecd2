#pragma once
// The base of every dialog: the program's dialog font, optional translucency,
// and creation on first use.
#include <QFont>
#include <string>

#include "platform/qt/Forms.h"

extern std::string DialogFontName;
extern int DialogFontSize;
extern bool DialogAlphaBlend;  // translucent dialogs
constexpr int DialogAlphaValue = 233;

void DefaultDialogFont(std::string& name, int& size);
void AssignDefaultUiFont(QFont& font);
// "Name" or "Name, size": the name is taken only when the screen has that font,
// the size (7..12) only together with the name.
void SetDialogFontFromText(const std::string& text);

// The window dialogs belong to: the main window when there is one.
QWidget* DialogOwnerWindow();

class TDialogFormEx : public TForm {
  Q_OBJECT
 public:
  explicit TDialogFormEx(QWidget* parent = nullptr);
  bool AlphaBlend() const { return FAlphaBlend; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool FAlphaBlend;
};

// Keeps a dialog created on first use until the program ends (or until
// FreeKeptDialogs, which the main window calls when it closes).
void KeepDialog(QWidget* dialog);
void FreeKeptDialogs();

template <class TFormClass>
TFormClass* CreateDialogOnce(TFormClass*& formRef) {
  if (!formRef) {
    formRef = new TFormClass(DialogOwnerWindow());
    KeepDialog(formRef);
  }
  return formRef;
}
