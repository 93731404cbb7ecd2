#pragma once
// The real main window with the filters library's rows, for the Image menu's
// suites: image windows on given pictures, the menu opened as a person
// opens it, and a message box that records its text and answers.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "../shell/MainFormFixture.h"
#include "FilterFixtures.h"
#include "document/LayerNavigator.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "filters/commands/FilterCommands.h"
#include "platform/qt/Forms.h"
#include "shell/MainForm.h"
#include "widgets/MyMsgDlg.h"

namespace image_test {

// Records the boxes' texts; answers each with Answer (OK, or Yes / No to a question).
struct TAnswers : TMessageBoxObserver {
  std::vector<std::string> Texts;
  int Answer = mrOk;
  void BeforeMessageBox(QWidget* Box) override {
    auto* B = static_cast<TMsgDlgForm*>(Box);
    Texts.push_back(B->LblMsg->Caption());
    const int A = Answer;
    QTimer::singleShot(0, B, [B, A] { B->SetModalResult(A); });
  }
  void AfterMessageBox(QWidget*) override {}
  TScopedMessageBoxObserver Install{this};
};

struct TImageMenuFixture : TMainFormFixture {
  filter_test::TStillClock Clock;
  std::unique_ptr<TMainForm> Main;
  // After the main window, which installs its own observer.
  std::unique_ptr<TAnswers> Answers;
  TAnswers& Boxes() { return *Answers; }
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallFilterCommands();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    Answers = std::make_unique<TAnswers>();
  }
  void TearDown() override {
    Answers.reset();
    Main.reset();
  }

  TNewImgForm& Open(const TBitmap& Picture, int ColorCount = 1 << 24, const std::string& Name = "") {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, ColorCount, 0, Name);
    QApplication::processEvents();
    return *Main->GetActiveImageWindow();
  }
  TNewImgForm& Window() { return *Main->GetActiveImageWindow(); }
  TMyImageLayered& Doc() { return Window().Image(); }
  TLayerItem& Layer(int I) { return Doc().Layers.GetItem(I); }
  // A layer above the others at P, made active.
  void AddLayer(const TBitmap& Picture, TPoint P) {
    Window().Navigator().AddBitmapLayer(Picture, nullptr, "#" + std::to_string(Doc().Layers.GetCount()), 100, P);
  }
  QAction* Item(const std::string& Name) const { return Main->MenuItem(Name); }
  // The Image menu opened: the item and every sub-menu on the way to it are enabled.
  bool Enabled(const std::string& Name, const char* Menu = "MenuImage") {
    Main->MenuOpening(Main->findChild<QMenu*>(QString(Menu) + "Menu"));
    const QAction* A = Item(Name);
    bool On = A->isEnabled();
    for (auto* M = qobject_cast<const QMenu*>(A->parent()); M && M->menuAction()->objectName() != Menu;
         M = qobject_cast<const QMenu*>(M->parent()))
      On = On && M->menuAction()->isEnabled();
    return On;
  }
  bool Checked(const std::string& Name) {
    Main->MenuOpening(Main->findChild<QMenu*>("MenuImageMenu"));
    return Item(Name)->isChecked();
  }
  void Click(const std::string& Name) {
    Item(Name)->trigger();
    QApplication::processEvents();
  }
  void Undo() { Click("MenuEditionUndo"); }
};

// W x H of one colour.
inline TBitmap Plain(int W, int H, TColor Colour) {
  TBitmap B;
  B.SetSize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixel(x, y, Colour);
  return B;
}

}  // namespace image_test
