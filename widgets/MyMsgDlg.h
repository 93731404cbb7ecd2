#pragma once
// The program's message box and one-line input box: a form laid out around
// its text, with a heading, the icon of the message kind and up to four buttons.
#include <functional>
#include <string>

#include "platform/ScopedInstall.h"
#include "platform/qt/Forms.h"

class TButton;
class TEdit;
class TImage;
class TLabel;
class TMyBevel;
class TPanel;

// Kinds.
constexpr int mtWarning = 0;
constexpr int mtError = 1;
constexpr int mtInformation = 2;
constexpr int mtConfirmation = 3;
// Button bits.
constexpr int mbYes = 1;
constexpr int mbNo = 2;
constexpr int mbOK = 4;
constexpr int mbCancel = 8;

// Answers 6 Yes, 7 No, 1 OK or 2 Cancel (also for the title bar's close button).
int ShowMessageBox(const std::string& text, int kind, int buttons, const std::string& heading = "");
// True with the edited text in value when confirmed; else value is unchanged.
bool ShowInputBox(const std::string& heading, const std::string& prompt, std::string& value);
bool ShowInputBoxDefault(const std::string& heading, const std::string& prompt, const std::string& def,
                         std::string& value);
bool IsMessageBoxShowing();

// Called around each box's modal loop; none until the main window installs it.
class TMessageBoxObserver {
 public:
  virtual ~TMessageBoxObserver() = default;
  virtual void BeforeMessageBox(QWidget* Box) = 0;
  virtual void AfterMessageBox(QWidget* Box) = 0;
};
void InstallMessageBoxObserver(TMessageBoxObserver* Observer);
TMessageBoxObserver* CurrentMessageBoxObserver();
using TScopedMessageBoxObserver =
    TScopedInstall<TMessageBoxObserver, InstallMessageBoxObserver, CurrentMessageBoxObserver>;
// Coloured heading over a thin gradient rule; else a bold heading over a black rule.
extern bool MsgDlgAccentStyle;

class TMsgDlgForm : public TForm {
  Q_OBJECT
 public:
  explicit TMsgDlgForm(QWidget* parent = nullptr);

  TImage* ResIcon;
  TLabel* LblMsg;
  TLabel* LblCaption;
  TMyBevel* CaptionSep;
  TEdit* EdiInput;
  TPanel* PnlButtons;
  TButton* BtnYes;
  TButton* BtnNo;
  TButton* BtnOk;
  TButton* BtnCancel;
  TPanel* PnlSepButtons;

  int Mode = 0;  // 0 message, 1 input
  void LayoutText(const std::string& text);
  void SetIconOfKind(int kind);
  void SetButtons(int buttons);

 protected:
  bool PreviewKeyPress(QKeyEvent* event) override;

 private:
  int FButtonGap;
  int FButtonWidth;
};

// The innermost box of the running calls, nullptr when none.
TMsgDlgForm* CurrentMessageBox();
