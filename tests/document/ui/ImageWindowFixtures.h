/*
 * Lets image windows run in tests without the real program around them. TImageWindowFixture
 * installs one TFakeMain and one TFakeTools as the hosts, shows the area, and Open puts a window
 * into it. When a window calls upward, the fakes answer from public fields that a test sets
 * beforehand, and many of the calls leave a line in a Log that the test reads afterwards. Fields
 * in Main.S have to be set before Open if the new window is to start with them. AnswerMessageBox
 * has to be called before the step that brings up the box.
 */
#pragma once
// A main window and a tool palette stand-in for the image-window suites: a
// QMdiArea to hold the windows, and recording fakes of the interfaces the
// windows call upward (TImageWindowHost, TActiveDocumentHost, TCommandHost,
// TToolPaletteHost), installed for the fixture's lifetime.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/ToolPaletteHost.h"
#include "document/ui/ImageWindowHost.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "widgets/MyMsgDlg.h"

namespace imgwin_test {

inline TBitmap Solid(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// A document of one W x H layer of colour C.
inline std::unique_ptr<TMyImageLayered> Picture(int W, int H, TColor C = clWhite) {
  auto D = std::make_unique<TMyImageLayered>();
  // No mask is passed, so the background layer is opaque.
  D->NewFromBitmap(Solid(W, H, C), nullptr, "Fond");
  return D;
}

class TFakeMain : public TImageWindowHost, public TActiveDocumentHost, public TCommandHost {
 public:
  TImageWindowSettings S;
  std::vector<std::string> Log;
  int OverlayMode = 0;
  bool SaveResult = true;
  bool ToolDialog = false;
  int Smoothing = 1;  // "Lisser"
  // These belong to the main window, not to a context, because EditContext builds a new context
  // per call and the contexts have to share the same copies.
  TBitmap Before, BeforeM;

  TImageWindowSettings Settings() override { return S; }
  int GetOverlayEditMode() override { return OverlayMode; }
  bool ToolDialogAttached() override { return ToolDialog; }
  // The three logged parts are the file name, the proposed name and the flag: a named picture
  // gives "save /tmp/dessin & co.png||0". A successful save marks the current window as saved, so
  // the window being saved has to be the current one.
  bool SaveImage(const std::string& FileName, const std::string& Proposed, int Flag, bool) override {
    Log.push_back("save " + FileName + "|" + Proposed + "|" + std::to_string(Flag));
    if (SaveResult) CurrentImageWindow()->SetSavedState();
    return SaveResult;
  }
  // Logs the request and then lets the base class do the real closing, so the window does go away.
  bool CloseImageWindow(TNewImgForm& Window, bool NoPrompt) override {
    Log.push_back(std::string("close ") + (NoPrompt ? "noprompt" : "prompt"));
    return TImageWindowHost::CloseImageWindow(Window, NoPrompt);
  }
  void SetInterfaceEnabled(bool Enabled, bool) override { Log.push_back(Enabled ? "enable" : "disable"); }
  void MenuCalqueOptionsClick() override { Log.push_back("layer options"); }
  void MenuSelReperesClick() override { Log.push_back("selection frame"); }
  // The point is in view coordinates of the current window, and one has to be open.
  TColor GetColorAtWindowPoint(int X, int Y, bool Merged) override {
    TNewImgForm* W = CurrentImageWindow();
    const TPoint P = W->Image().ScreenToImagePoint(TPoint(X, Y));
    return W->Image().GetColorAt(P.X, P.Y, Merged);
  }

  // TActiveDocumentHost and the windows' contexts: the whole active layer is the work rectangle.
  std::unique_ptr<TEditContext> ActiveEditContext() override { return W() ? EditContext(*W()) : nullptr; }
  std::unique_ptr<TEditContext> EditContext(TNewImgForm& Window) override {
    auto C = std::make_unique<TEditContext>(Window.Navigator(), Window.UndoList());
    C->Window = this;
    C->Interactive = true;
    C->Smoothing = Smoothing;
    // Without an active layer, Work keeps its default value.
    if (const TLayerItem* L = Window.Image().GetActiveLayer()) C->Work = TRect(0, 0, L->Image.Width(), L->Image.Height());
    C->ShareBeforeCopies(Before, BeforeM);
    return C;
  }

  // TCommandHost
  void UpdateImageViews() override {}
  void HideSelection() override {}
  void ShowSelection() override {}
  void InvalidateImage() override {}
  void AfterCommandRefresh() override { Log.push_back("after command"); }
  void ResetAfterImageChange() override {}
  void UpdateUndoCommands() override {}
  void UpdateCommandStates() override {}
  void UpdateStatusInfo() override {}
  bool CheckCommandAllowed() override { return true; }
  void BeginBusy(const std::string&, bool) override {}
  void EndBusy() override {}

 private:
  static TNewImgForm* W() { return CurrentImageWindow(); }
};

class TFakeTools : public TToolPaletteHost {
 public:
  int Active = -1;  // a TToolNumber, -1 none
  bool Stroke = false;
  bool LayerTool = false;
  std::vector<std::string> Log;
  std::vector<std::pair<TColor, bool>> Colors;

  bool IsToolPaletteAvailable() override { return true; }
  bool IsPaintStrokeActive() override { return Stroke; }
  bool IsLayerToolActive() override { return LayerTool; }
  bool IsToolActive(TToolNumber Tool) override { return int(Tool) == Active; }
  // Logged as number and position, for example "down N 28,38", with the coordinates as the window
  // passes them: viewport pixels with the margin still in them.
  void ToolMouseDown(TToolNumber Tool, TMouseButton, TShiftState, int X, int Y) override {
    Log.push_back("down " + std::to_string(int(Tool)) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void ToolMouseMove(TToolNumber Tool, TShiftState, int X, int Y) override {
    Log.push_back("move " + std::to_string(int(Tool)) + " " + std::to_string(X) + "," + std::to_string(Y));
  }
  void ToolMouseUp(TToolNumber Tool, TShiftState) override { Log.push_back("up " + std::to_string(int(Tool))); }
  void SetPaletteColor(TColor Color, bool Background) override { Colors.emplace_back(Color, Background); }
  void SelectTool(int Number) override { Log.push_back("select " + std::to_string(Number)); }
};

// The main window's client area with the fakes in place; closes every
// window it holds at the end.
struct TImageWindowFixture {
  // The order of these members matters. Destruction runs backwards, so the area goes first, then
  // the installers, and the fakes they point to go last.
  TFakeMain Main;
  TFakeTools Tools;
  TScopedImageWindowHost InstallMain{&Main};
  TScopedActiveDocumentHost InstallDoc{&Main};
  TScopedCommandHost InstallCommands{&Main};
  TScopedToolPaletteHost InstallTools{&Tools};
  QMdiArea Area;

  explicit TImageWindowFixture(int W = 900, int H = 700) {
    Area.resize(W, H);
    Area.show();
    (void)QTest::qWaitForWindowExposed(&Area);
  }
  ~TImageWindowFixture() {
    // Walks over a copy, because deleting a sub-window takes its image window out of
    // ImageWindows(). This runs before the members are destroyed, so closing windows can still
    // call the fakes.
    for (TNewImgForm* W : std::vector<TNewImgForm*>(ImageWindows())) delete W->SubWindow();
  }
  TNewImgForm* Open(const TMyImageLayered& Doc, bool Unsaved = false, const std::string& Name = "/tmp/image.png",
                    bool Fit = true) {
    // The sub-window owns the new window. The returned pointer is valid until that sub-window is
    // deleted, either by the test or by the fixture's destructor.
    auto* W = new TNewImgForm(&Area, false, Fit, 16777216, Unsaved, Name, &Doc, nullptr);
    QApplication::processEvents();
    return W;
  }
};

// Runs Action on the message box once it shows, keeping its text.
inline void AnswerMessageBox(std::function<void(TMsgDlgForm*)> Action, std::string* Text = nullptr) {
  // The zero timer fires when an event loop next runs, which is the message box's own loop while
  // the caller is blocked in it. Text is written at that moment, so the string has to live until
  // then.
  QTimer::singleShot(0, [Action, Text] {
    TMsgDlgForm* Box = CurrentMessageBox();
    ASSERT_NE(Box, nullptr);
    // Read before Action runs, since Action usually closes the box.
    if (Text) *Text = Box->LblMsg->text().toStdString();
    Action(Box);
  });
}

}  // namespace imgwin_test
