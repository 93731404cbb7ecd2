#pragma once
// The source's own interface, which SANE devices do not have: the device's
// source, mode, resolution and scan area, "Numériser", "Annuler" and
// "Fermer". A scan runs off the interface thread (reading a device blocks);
// each finished picture is handed to the interface thread, which keeps
// painting, and "Annuler" cancels the transfer.
#include <sane/sane.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/qt/Forms.h"

class TButton;
class QWidget;

class TScanSourceForm : public TForm {
  Q_OBJECT
 public:
  // Device: an open handle, kept open by the caller while the form lives.
  TScanSourceForm(QWidget* Parent, SANE_Handle Device, bool CloseAfterTransfer);
  ~TScanSourceForm() override;

  std::function<void(TBitmap& Picture, bool& Cancel)> OnImageReceived;
  std::function<void(int Code, int Detail)> OnAcquireError;

  TButton* BtnScan;
  TButton* BtnCancel;
  TButton* BtnClose;

  // Starts a transfer with the values shown (what "Numériser" does).
  void StartScan();
  bool Scanning() const { return FWorker.joinable(); }
  // Cancels the transfer under way (what "Annuler" does).
  void CancelScan();

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  struct TOptionControl {
    int Index;
    SANE_Value_Type Type;
    QWidget* Control;
  };
  void BuildControls();
  void ApplyControls();
  void Transfer(bool Feeder);
  void Received(TBitmap Picture);
  void Failed(int Code, int Detail);
  void Finished();
  void Join();

  SANE_Handle FDevice;
  bool FCloseAfterTransfer;
  std::vector<TOptionControl> FControls;
  std::thread FWorker;
  std::atomic<bool> FCancel{false};
  int FReceived = 0;
};

// The device's option of that name (its index), -1 when it has none.
int FindSaneOption(SANE_Handle Device, const char* Name);
// A string option's value, empty when it cannot be read.
std::string SaneStringOption(SANE_Handle Device, int Index);

// Picture detail of a transfer error: the device's status, or a frame that did not match its parameters.
constexpr int ScanErrorDevice = 0;
constexpr int ScanErrorFrame = 1;
