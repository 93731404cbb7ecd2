#pragma once
// The real main window with the explorer's rows, pictures made in a
// temporary folder, and answers to the boxes the explorer asks.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

#include "../shell/MainFormFixture.h"
#include "extras/explorer/ExplorForm.h"
#include "extras/explorer/ExplorerCommands.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/MyMsgDlg.h"

struct ExplorerFixture : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  QTemporaryDir Pictures;

  void TearDown() override { Main.reset(); }
  void Start() {
    Main = std::make_unique<TMainForm>(Env());
    InstallExplorerCommands(*Main);
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  // Shown through its menu item.
  TExplorForm& Explorer() {
    if (!CurrentExplorer() || !CurrentExplorer()->isVisible()) Main->MenuItem("MenuExplore")->trigger();
    QApplication::processEvents();
    return *CurrentExplorer();
  }
  std::string Dir(const QString& Sub = QString()) {
    const QString P = Sub.isEmpty() ? Pictures.path() : Pictures.path() + "/" + Sub;
    QDir().mkpath(P);
    return P.toStdString() + "/";
  }
  // A Width x Height picture of one colour.
  static std::string Picture(const std::string& Path, int Width = 8, int Height = 6, QColor Colour = Qt::green) {
    QImage I(Width, Height, QImage::Format_RGB888);
    I.fill(Colour);
    EXPECT_TRUE(I.save(QString::fromStdString(Path)));
    return Path;
  }
  // Runs Action on the next message or input box.
  static void Answer(std::function<void(TMsgDlgForm*)> Action) {
    QTimer::singleShot(0, [Action] {
      if (TMsgDlgForm* Box = CurrentMessageBox()) Action(Box);
    });
  }
};
