#pragma once
// Answers every program message box as it shows: the queued answers first
// (6 Yes, 7 No, 0 a key press of Escape), then OK; keeps each box's text.
// Input boxes are left to the test.
#include <QTest>
#include <QTimer>
#include <deque>
#include <string>
#include <vector>

#include "platform/qt/Controls.h"
#include "widgets/MyMsgDlg.h"

struct TBoxAnswerer {
  std::vector<std::string> Texts;
  std::deque<int> Answers;
  QTimer Timer;
  TBoxAnswerer() {
    Timer.setInterval(5);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      TMsgDlgForm* Box = CurrentMessageBox();
      if (!Box || !Box->isVisible() || Box->Mode == 1) return;
      Texts.push_back(Box->LblMsg->text().toStdString());
      int A = 1;
      if (!Answers.empty()) {
        A = Answers.front();
        Answers.pop_front();
      }
      if (A == 0) {
        // Through the window, as a real key press comes: the application's filters see it.
        QTest::keyClick(Box->windowHandle(), Qt::Key_Escape);
        return;
      }
      TButton* B = A == 6 ? Box->BtnYes : A == 7 ? Box->BtnNo : Box->BtnOk;
      if (!B->isVisible()) B = Box->BtnOk->isVisible() ? Box->BtnOk : Box->BtnYes;
      B->click();
    });
    Timer.start();
  }
};
