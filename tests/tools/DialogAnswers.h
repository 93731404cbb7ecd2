#pragma once
// File dialogs answered by the test (Answer, or cancelled when empty); each
// request kept, and the message boxes of the load and save road recorded.
#include <string>
#include <vector>

#include "formats/hub/LoadSaveUi.h"

namespace tools_test {

class TDialogAnswers : public TLoadSaveUi {
 public:
  int ShowMessageBox(const std::string& Text, int, int) override {
    Messages.push_back(Text);
    return 1;
  }
  bool ExecuteOpenDialog(TFileDialogRequest& R) override {
    Opened.push_back(R);
    if (Answer.empty()) return false;
    R.FileName = Answer;
    return true;
  }
  bool ExecuteSaveDialog(TFileDialogRequest& R) override {
    Saved.push_back(R);
    if (Answer.empty()) return false;
    R.FileName = Answer;
    return true;
  }
  void ProcessMessages() override {}
  std::string Answer;
  std::vector<TFileDialogRequest> Opened, Saved;
  std::vector<std::string> Messages;
};

}  // namespace tools_test
