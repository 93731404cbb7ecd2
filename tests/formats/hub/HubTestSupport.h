#pragma once
// Recording fakes of the hub's event handler and windowing layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "formats/hub/BmpOE2.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/hub/LoadSaveUi.h"

namespace hubtest {

struct TEventRecord {
  TLoadSaveEvent Event;
  TPersistent* Picture;  // may be gone after the call: compare, never use
  const std::type_info* Type;  // the picture's class at the event, nullptr for none
  std::string FileName;
};

class TRecordingHook : public TLoadSaveHook {
 public:
  void LoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event, bool& ok) override {
    Events.push_back({event, picture, picture ? &typeid(*picture) : nullptr, fileName});
    if (OnEvent) OnEvent(picture, event);
    if (event == Veto) ok = false;
    if (event == Throw) throw std::runtime_error("handler failed");
  }
  std::vector<int> Kinds() const {
    std::vector<int> k;
    for (const auto& e : Events) k.push_back(int(e.Event));
    return k;
  }
  std::vector<TEventRecord> Events;
  int Veto = -1;
  int Throw = -1;
  std::function<void(TPersistent*, TLoadSaveEvent)> OnEvent;
};

class TRecordingUi : public TLoadSaveUi {
 public:
  int ShowMessageBox(const std::string& text, int kind, int buttons) override {
    Messages.push_back(text);
    Kinds.push_back(kind);
    Buttons.push_back(buttons);
    return 1;
  }
  bool ExecuteOpenDialog(TFileDialogRequest& request) override {
    LastOpen = request;
    request.PreviewChecked = PreviewAnswer;
    if (Answer.empty()) return false;
    request.FileName = Answer;
    request.Files = AnswerFiles;
    return true;
  }
  bool ExecuteSaveDialog(TFileDialogRequest& request) override {
    LastSave = request;
    if (Answer.empty()) return false;
    request.FileName = Answer;
    return true;
  }
  void ProcessMessages() override { ++Pumps; }

  std::vector<std::string> Messages;
  std::vector<int> Kinds, Buttons;
  std::string Answer;
  std::vector<std::string> AnswerFiles;
  bool PreviewAnswer = true;
  TFileDialogRequest LastOpen, LastSave;
  int Pumps = 0;
};

// The test name of a corpus file: its stem in letters and digits, and its index.
inline std::string CorpusTestName(const testing::TestParamInfo<std::string>& info) {
  std::string n = std::filesystem::path(info.param).stem().string();
  for (char& c : n)
    if (!isalnum(uint8_t(c))) c = '_';
  return n + "_" + std::to_string(info.index);
}

// Puts both fakes in place and the hub's dialog settings back to their
// defaults; Write is the request a test hands its saves.
class THubFixture {
 public:
  THubFixture() : FHook(&Hook), FUi(&Ui) { HubDialogSettings = THubDialogSettings(); }
  ~THubFixture() { HubDialogSettings = THubDialogSettings(); }
  TRecordingHook Hook;
  TRecordingUi Ui;
  TWriteRequest Write;

 private:
  TScopedLoadSaveHook FHook;
  TScopedLoadSaveUi FUi;
};

}  // namespace hubtest
