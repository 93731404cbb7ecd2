#pragma once
// A main window's start of its own for the dialog tests: a temporary program
// folder, settings file, single-instance socket and XDG data folder (put
// back afterwards), and a message-box observer that answers every box.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/MyMsgDlg.h"

struct TStartFolders {
  QTemporaryDir Root;
  std::string Program, Ini;
  QString Instance, Data;

  TStartFolders() : FSavedDataHome(qgetenv("XDG_DATA_HOME")) {
    QApplication::setQuitOnLastWindowClosed(false);
    QDir(Root.path()).mkpath("prog");
    QDir(Root.path()).mkpath("data");
    Program = Root.path().toStdString() + "/prog/";
    Ini = Root.path().toStdString() + "/q.ini";
    Instance = Root.path() + "/qd.instance";
    Data = Root.path() + "/data";
    qputenv("XDG_DATA_HOME", Data.toUtf8());
  }
  ~TStartFolders() {
    if (FSavedDataHome.isNull())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", FSavedDataHome);
  }
  TStartEnvironment Env() const {
    TStartEnvironment e;
    e.Arguments = {"-ini:" + Ini};
    e.ProgramFolder = Program;
    e.InstanceName = Instance;
    e.InstanceTimeoutMs = 2000;
    return e;
  }
  // A folder below the root, created.
  std::string Folder(const char* name) const {
    QDir(Root.path()).mkpath(name);
    return Root.path().toStdString() + "/" + name;
  }

 private:
  QByteArray FSavedDataHome;
};

// Answers every message box with Result and keeps its text, while it lives.
struct TBoxAnswer : TMessageBoxObserver {
  int Result;
  std::vector<std::string> Texts;
  explicit TBoxAnswer(int result = mrOk) : Result(result) {}
  void BeforeMessageBox(QWidget* box) override {
    auto* b = static_cast<TMsgDlgForm*>(box);
    Texts.push_back(b->LblMsg->Caption());
    QTimer::singleShot(0, b, [b, r = Result] { b->SetModalResult(r); });
  }
  void AfterMessageBox(QWidget*) override {}
  TScopedMessageBoxObserver Install{this};
};
