#pragma once
// Real message boxes of the program answered by clicks, for the tests that
// drive the main window's file commands.
#include <QTimer>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"
#include "widgets/MyMsgDlg.h"

// Answers the program's message boxes as they come, in order: 'Y' Yes, 'N'
// No, 'O' OK, 'C' Cancel; an input box gets Input typed first. Records each
// box's text.
struct TBoxAnswers {
  std::deque<char> Answers;
  std::string Input;
  std::vector<std::string> Texts;
  QTimer Timer;
  // The grab of the first box is saved under this name.
  std::string Screen = "MainFiles_FirstMessage";
  explicit TBoxAnswers(std::string answers, std::string input = "") : Input(std::move(input)) {
    for (char c : answers) Answers.push_back(c);
    Timer.setInterval(10);
    QObject::connect(&Timer, &QTimer::timeout, [this] { Poll(); });
    Timer.start();
  }
  void Poll() {
    TMsgDlgForm* box = CurrentMessageBox();
    if (!box || !box->isVisible()) return;
    Texts.push_back(box->LblMsg->text().toStdString());
    if (Texts.size() == 1) SaveScreen(box, QString::fromStdString(Screen));
    const char a = Answers.empty() ? 'C' : Answers.front();
    if (!Answers.empty()) Answers.pop_front();
    if (box->EdiInput->isVisible()) box->EdiInput->setText(QString::fromStdString(Input));
    TButton* button = a == 'Y' ? box->BtnYes : a == 'N' ? box->BtnNo : a == 'O' ? box->BtnOk : box->BtnCancel;
    if (!button->isVisible()) button = box->BtnOk->isVisible() ? box->BtnOk : box->BtnCancel;
    button->click();
  }
  std::string Text(size_t i) const { return i < Texts.size() ? Texts[i] : "(no box " + std::to_string(i) + ")"; }
  // The first line of box i ("\r" starts a new line in the texts).
  bool Showed(size_t i, const std::string& text) const {
    if (i >= Texts.size()) return false;
    const std::string firstLine = text.substr(0, std::min(text.find('\r'), text.find('%')));
    return Texts[i].find(firstLine) != std::string::npos;
  }
};
