#pragma once
// An image window stand-in for the filter suites: a true-colour document in
// the active window, with its history, a live selection, the main window's
// dialog registration and a message box that records its text and closes.
#include <QTimer>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../document/UndoFixtures.h"
#include "document/SelectionControl.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgMain.h"
#include "widgets/MyMsgDlg.h"

namespace filter_test {

using namespace undo_test;

// A clock that stands still, so the clock-seeded noise and clouds repeat.
struct TStillClock : TClock {
  uint64_t Milliseconds() override { return 123456; }
  TScopedClock Install{this};
};

struct TFilterWindow : TUndoWindow, TDialogHost {
  TStillClock Clock;
  TSelectionControl Sel{Doc};
  QWidget* ToolDialog = nullptr;
  QWidget* Attached = nullptr;
  std::vector<std::string> Modes;  // registrations in order: "tool", "attached", "none"

  explicit TFilterWindow(int W = 60, int H = 40) {
    Navigator.NewFromBitmap(Gradient(W, H, 1), nullptr, "#0");
    Doc.ColorCount = 16777216;
    WorkRect = TRect(0, 0, W, H);
  }
  TLayerItem& Layer() { return *Doc.GetActiveLayer(); }
  TBitmap& Picture() { return Layer().Image; }
  // A shown selection; the work rectangle follows it (the whole layer when inverted).
  void Select(TMyShape Shape, TRect R, bool Inverted = false) {
    Sel.SetShape(Shape);
    Sel.SetSelectionRect(R);
    Sel.SetInverted(Inverted);
    Sel.SetVisible(true);
    WorkRect = Inverted ? TRect(0, 0, Picture().Width(), Picture().Height()) : R;
  }
  int Items() const { return UndoList.GetCount(); }

  QWidget* MainWindow() override { return nullptr; }
  QWidget* ActiveToolDialog() override { return ToolDialog; }
  QWidget* AttachedDialog() override { return Attached; }
  void SetActiveToolDialog(QWidget* D) override {
    ToolDialog = D;
    if (D) Modes.push_back("tool");
  }
  void SetAttachedDialog(QWidget* D) override {
    Attached = D;
    if (D) Modes.push_back("attached");
  }
  void SetModalLikeDialog(QWidget*) override { Modes.push_back("modal"); }
  void UpdateActiveImageNow() override { Calls["UpdateActiveImageNow"]++; }

 private:
  TScopedDialogHost FInstallDialogs{this};
};

// Records the texts of the message boxes and answers each with OK.
struct TBoxRecorder : TMessageBoxObserver {
  std::vector<std::string> Texts;
  void BeforeMessageBox(QWidget* Box) override {
    auto* B = static_cast<TMsgDlgForm*>(Box);
    Texts.push_back(B->LblMsg->Caption());
    QTimer::singleShot(0, B, [B] { B->SetModalResult(mrOk); });
  }
  void AfterMessageBox(QWidget*) override {}
  TScopedMessageBoxObserver Install{this};
};

// A dialog-values file of its own for one test.
struct TValuesFile {
  std::string Path;
  TValuesFile() {
    char Name[] = "/tmp/qd-filter-values-XXXXXX";
    const int Fd = mkstemp(Name);
    if (Fd >= 0) close(Fd);
    Path = Name;
    SetDialogValuesFile(Path);
    DialogParamsOn = true;
  }
  ~TValuesFile() {
    SetDialogValuesFile("");
    std::filesystem::remove(Path);
  }
  std::string Read(const std::string& Section, const std::string& Key) const {
    TIniFile Ini(Path);
    return Ini.ReadString(Section, Key, "ERR!");
  }
  void Write(const std::string& Section, const std::string& Key, const std::string& Value) const {
    TIniFile Ini(Path);
    Ini.WriteString(Section, Key, Value);
  }
};

inline bool SamePixels(const TBitmap& A, const TBitmap& B) {
  return PixelsOf(A) == PixelsOf(B);
}

}  // namespace filter_test
