#pragma once
// Scanning: the "Importation Twain" items of the File menu choose the
// default source, acquire one picture into a new image window, or acquire a
// batch (each picture saved under a generated name, or up to 20 new windows).
// The scanner itself is reached through the scanner interface
// (platform/qt/scan/Scanner.h).
#include <chrono>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/qt/scan/Scanner.h"

class TBitmap;
class TMainForm;
class TNewImgForm;
class TScanLotForm;

// The rows of "Sélectionner la source...", "Numériser une image..." (also
// its button and the window area's pop-up item) and "Acquisition par lot...",
// each run busy with the status text "Twain"; the acquisition behind the
// command guard. Call before Main.WireCommands().
void InstallScanCommands(TMainForm& Main);

// Images a batch opens as new windows at most.
constexpr int TwainMaxNewImages = 20;

// Program-wide: the scanner (made on first use, freed after a source
// selection and at exit) and the state of the acquisition under way.
class TInternalTwain {
 public:
  ~TInternalTwain();
  // The scanner ready for use, made with its two event handlers when needed.
  TScanner& Prepare();
  void FreeComponent();
  // Acquires from the default source with the state below.
  void Acquire();
  TScanner* Component() const { return FComponent; }

  bool Batch = false;
  int Received = 0;  // image windows opened by the acquisition
  bool CloseAfterTransfer = true;
  std::string Folder, Prefix, Extension;  // empty: a new window per picture
  // The window a batch with automatic saving keeps its pictures in.
  QPointer<TNewImgForm> BatchWindow;

 private:
  std::unique_ptr<TScanner> FOwned;
  TScanner* FComponent = nullptr;
};
TInternalTwain& InternalTwain();

void TwainSelectSource();
void TwainAcquire();
void TwainAcquireBatch();
// The kept batch dialog, made on first use.
TScanLotForm& ScanLotForm();

// Dots per inch from a source's resolution: centimetres times 2.54; below 10 gives 72.
double ScanResolutionDpi(TScanFix32 Value, int Unit);
// The default source's resolution; 72 when it states none.
double TwainSourceResolution();

// The component's events.
void TwainImageReceived(TBitmap& Bitmap, bool& Cancel);
void TwainAcquireError(int Code, int Detail);
void NewScannedImage(TBitmap& Bitmap);
// Into the batch's own window, made active first.
void ReplaceScannedImage(TBitmap& Bitmap);
void SaveScannedImage();

// Folder/Prefix_yyyymmdd_hhmmss_zzzExtension at the local time When; a name
// already taken gets "_2", "_3"... before the extension, and "/" in the
// prefix is written "_".
std::string TwainBatchFileName(const std::string& Folder, const std::string& Prefix, const std::string& Extension,
                               std::chrono::system_clock::time_point When = std::chrono::system_clock::now());
