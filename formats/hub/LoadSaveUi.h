#pragma once
// What the open/save hub asks of the windowing layer: the program's message
// box, the picture open and save dialogs, and handling the pending window
// messages after a dialog. Without an installed one, messages show nothing
// and every dialog answers as cancelled.
#include <string>
#include <vector>

// Options of the file dialogs, a set of bits.
enum TFileDialogOption {
  fdHideReadOnly = 1,
  fdFileMustExist = 2,
  fdPathMustExist = 4,
  fdOverwritePrompt = 8,
  fdAllowMultiSelect = 16,
  fdEnableSizing = 32,
  fdNoPlacesBar = 64,
};

struct TFileDialogRequest {
  std::string Title;        // empty keeps the system title
  std::string Filter;       // "description|masks|description|masks..."
  int FilterIndex = 1;      // 1-based
  std::string DefaultExt;   // without the dot
  std::string InitialDir;
  std::string FileName;     // initial name in, chosen name out
  std::vector<std::string> Files;  // every chosen name of a multiple selection
  int Options = 0;
  bool ShowPreview = false;    // the picture preview with its check box
  bool PreviewChecked = true;  // the check box's state, in and out
  bool Translucent = false;    // the translucent save dialog
  bool RewriteExtension = false;  // the save dialog that follows the chosen filter's extension
};

class TLoadSaveUi {
 public:
  virtual ~TLoadSaveUi() = default;
  // Kind 0 warning, 1 error, 2 information, 3 confirmation; buttons 1 Yes,
  // 2 No, 4 OK, 8 Cancel; answers 6 Yes, 7 No, 1 OK or 2 Cancel.
  virtual int ShowMessageBox(const std::string& text, int kind, int buttons) = 0;
  // True when confirmed, with the chosen names in the request.
  virtual bool ExecuteOpenDialog(TFileDialogRequest& request) = 0;
  virtual bool ExecuteSaveDialog(TFileDialogRequest& request) = 0;
  virtual void ProcessMessages() = 0;
};

// The UI is owned by its installer (nullptr removes it).
void InstallLoadSaveUi(TLoadSaveUi* ui);
TLoadSaveUi* CurrentLoadSaveUi();

// Puts a UI in place for its lifetime (tests: a recording fake) and the
// previous one back afterwards.
class TScopedLoadSaveUi {
 public:
  explicit TScopedLoadSaveUi(TLoadSaveUi* ui) : FPrevious(CurrentLoadSaveUi()) { InstallLoadSaveUi(ui); }
  ~TScopedLoadSaveUi() { InstallLoadSaveUi(FPrevious); }
  TScopedLoadSaveUi(const TScopedLoadSaveUi&) = delete;
  TScopedLoadSaveUi& operator=(const TScopedLoadSaveUi&) = delete;

 private:
  TLoadSaveUi* FPrevious;
};
