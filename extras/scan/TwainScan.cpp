/*
 * Runs the scanner commands and routes each delivered picture into an image window or a file. A
 * command fills the shared state in InternalTwain(), calls Prepare() for a scanner with its
 * handlers attached, then Acquire() for the session. Pictures come back through
 * TwainImageReceived, which reads that state to choose between one window, a reused batch window
 * that is saved after each picture, and a new window per picture. The state must therefore be
 * complete before Acquire() starts.
 */
#include "extras/scan/TwainScan.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/scan/ScanLotForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Set by InstallScanCommands and null again once the window is destroyed, so users of it test it
// first.
QPointer<TMainForm> Main;
// Owned by the main window, which lives for the program's run.
QPointer<TScanLotForm> LotForm;

constexpr const char* SettingsSection = "Twain";
constexpr const char* SettingsKey = "Source";

std::string StoredSource() {
  if (!Main || Main->SettingsPath().empty()) return "";
  try {
    return TIniFile(Main->SettingsPath()).ReadString(SettingsSection, SettingsKey, "");
  } catch (...) {
    return "";
  }
}

void StoreSource(const std::string& Name) {
  if (!Main || Main->SettingsPath().empty()) return;
  try {
    TIniFile Ini(Main->SettingsPath());
    Ini.WriteString(SettingsSection, SettingsKey, Name);
    Ini.UpdateFile();
  } catch (...) {
    // An unwritable settings file only loses the choice for the next run.
  }
}

// Busy with the status text "Twain" and no hourglass, on every way out.
class TTwainBusy {
 public:
  // The host is kept from construction, so EndBusy reaches the same host that got BeginBusy even
  // if the current one changes meanwhile.
  TTwainBusy() : FHost(CurrentCommandHost()) {
    if (FHost) FHost->BeginBusy(UiTextTable.GetTrStaTwain, false);
  }
  ~TTwainBusy() {
    if (FHost) FHost->EndBusy();
  }
  // A copy would call EndBusy a second time for one BeginBusy.
  TTwainBusy(const TTwainBusy&) = delete;
  TTwainBusy& operator=(const TTwainBusy&) = delete;

 private:
  TCommandHost* FHost;
};

void SelectSourceCommand() {
  TTwainBusy Busy;
  TwainSelectSource();
}

void AcquireCommand() {
  // Tested before TTwainBusy is made, so a refused command never shows the busy state.
  if (TCommandHost* Host = CurrentCommandHost(); Host && !Host->CheckCommandAllowed()) return;
  TTwainBusy Busy;
  TwainAcquire();
}

void AcquireBatchCommand() {
  TTwainBusy Busy;
  TwainAcquireBatch();
}

const TCommand Rows[] = {
    {.Name = "MenuTwainSource", .Caption = "Sélectionner la source...", .RepeatKind = -1,
     .RunAlone = SelectSourceCommand},
    {.Name = "MenuTwainNumeriser", .Caption = "Numériser une image...", .Button = "BtnTwain", .Guard = true,
     .RepeatKind = -1, .RunAlone = AcquireCommand},
    {.Name = "MenuTwainLot", .Caption = "Acquisition par lot...", .RepeatKind = -1, .RunAlone = AcquireBatchCommand},
};

}  // namespace

void InstallScanCommands(TMainForm& Form) {
  Main = &Form;
  AddCommands(Rows);
}

// --- the program-wide scanner ---

TInternalTwain& InternalTwain() {
  static TInternalTwain Twain;
  return Twain;
}

TInternalTwain::~TInternalTwain() { FreeComponent(); }

// A component left from an earlier command is reused after closing its source manager. Otherwise
// the installed scanner is borrowed, or a SANE one is made and owned by FOwned. The stored source
// name is read just at that moment, not on reuse.
TScanner& TInternalTwain::Prepare() {
  if (FComponent) {
    FComponent->CloseSourceManager();
  } else {
    if (TScanner* Installed = CurrentScanner()) {
      FComponent = Installed;
    } else {
      FOwned = NewSaneScanner();
      FComponent = FOwned.get();
    }
    FComponent->OnImageReceived = TwainImageReceived;
    FComponent->OnAcquireError = TwainAcquireError;
    FComponent->DefaultSourceName = StoredSource();
  }
  if (!FComponent->Parent) FComponent->Parent = Main;
  return *FComponent;
}

void TInternalTwain::FreeComponent() {
  // A borrowed scanner lives on, so its handlers are taken off. An owned one is destroyed by the
  // reset below and needs no such step.
  if (FComponent && FComponent != FOwned.get()) {
    FComponent->OnImageReceived = nullptr;
    FComponent->OnAcquireError = nullptr;
  }
  FComponent = nullptr;
  FOwned.reset();
}

// Prepare() must have run first, since FComponent is used without a test.
void TInternalTwain::Acquire() {
  TScanner& S = *FComponent;
  if (!S.LoadSourceManager()) return;
  // The device is let go once the source's interface is closed.
  struct TRelease {
    TScanner& S;
    // Runs on every return below, including a failed open, so the loaded manager is closed and
    // then unloaded. The return above comes before anything is loaded.
    ~TRelease() {
      S.CloseSourceManager();
      S.UnloadSourceManager();
    }
  } Release{S};
  if (!S.OpenSourceManager() || S.SourceCount() == 0 || S.DefaultSource().empty()) return;
  if (!S.OpenSource()) return;
  S.SetMemoryTransfer();
  // Pixel types up to ptPalette are kept as they are; those above it are switched to RGB.
  if (S.PixelType() > ptPalette) S.SetPixelType(ptRGB);
  S.Enable(true, true, CloseAfterTransfer);
}

// --- the commands ---

void TwainSelectSource() {
  TInternalTwain& T = InternalTwain();
  TScanner& S = T.Prepare();
  if (S.LoadSourceManager()) {
    // The name is stored only after a confirmed selection. Closing and unloading follow in either
    // case.
    if (S.OpenSourceManager() && S.SourceCount() > 0 && S.SelectSource()) StoreSource(S.DefaultSourceName);
    S.CloseSourceManager();
    S.UnloadSourceManager();
  }
  // Dropping the component makes the next Prepare() read the source name stored above.
  T.FreeComponent();
}

void TwainAcquire() {
  TInternalTwain& T = InternalTwain();
  // TwainImageReceived accepts the first picture by this zero, so a count left from an earlier run
  // would reject it.
  T.Received = 0;
  T.Batch = false;
  T.CloseAfterTransfer = true;
  T.BatchWindow = nullptr;
  T.Prepare();
  T.Acquire();
}

TScanLotForm& ScanLotForm() {
  if (!LotForm) {
    // Read when the dialog is made; later changes to these settings do not reach the kept dialog.
    const std::string Folder = Main ? Main->MainSettings().SaveDir : "";
    const int Format = Main ? Main->MainSettings().DefaultFormat : -1;
    LotForm = new TScanLotForm(Main, Folder, Format);
  }
  return *LotForm;
}

void TwainAcquireBatch() {
  TScanLotForm& F = ScanLotForm();
  if (Main) {
    const QRect M = Main->frameGeometry();
    // Centres the dialog over the main window. With a window 300 wide and a dialog 339 wide the
    // offset would be -19, so 0 is used and the left edges line up.
    F.move(M.left() + std::max(0, (M.width() - F.width()) / 2), M.top() + std::max(0, (M.height() - F.height()) / 2));
  }
  // Cancelling leaves before the shared state is touched.
  if (F.ShowModal() != mrOk) return;
  TInternalTwain& T = InternalTwain();
  T.Folder = F.GetFolder();
  T.Prefix = F.GetSequence();
  T.Extension = F.GetExtension();
  T.Received = 0;
  T.Batch = true;
  T.CloseAfterTransfer = false;
  T.BatchWindow = nullptr;
  T.Prepare();
  T.Acquire();
}

// --- resolution ---

double ScanResolutionDpi(TScanFix32 Value, int Unit) {
  // Frac counts 65536ths: Whole 118 and Frac 7209 give about 118.11, which per centimetre is about
  // 300 dpi.
  double Dpi = double(Value.Whole) + double(Value.Frac) / 65536.0;
  if (Unit == unCentimetres) Dpi *= 2.54;
  return Dpi < 10 ? 72 : Dpi;
}

double TwainSourceResolution() {
  TScanFix32 Value;
  int Unit = unInches;
  TScanner* S = InternalTwain().Component();
  if (!S || !S->Resolution(Value, Unit)) return 72;
  return ScanResolutionDpi(Value, Unit);
}

// --- the events ---

void TwainImageReceived(TBitmap& Bitmap, bool& Cancel) {
  TInternalTwain& T = InternalTwain();
  if (!T.Batch) {
    // NewScannedImage raises Received when a window was made. The first picture finds 0 and opens;
    // a second finds 1, is cancelled and brings the warning.
    if (T.Received == 0) {
      NewScannedImage(Bitmap);
    } else {
      Cancel = true;
      ShowMessageBox(UiTextTable.GetTrDlgTwain1, mtWarning, mbOK);
    }
  } else if (!T.Extension.empty()) {
    // Every picture after the first goes into the batch's own window while it is open.
    if (T.BatchWindow) {
      // BatchWindow turns null when its window is destroyed, so the next picture then opens a
      // fresh one.
      ReplaceScannedImage(Bitmap);
    } else {
      NewScannedImage(Bitmap);
      T.BatchWindow = CurrentImageWindow();
    }
    SaveScannedImage();
  } else if (T.Received < TwainMaxNewImages) {
    // Counts 0 to 19 open windows 1 to 20; the next picture finds 20 and is cancelled.
    NewScannedImage(Bitmap);
  } else {
    Cancel = true;
    ShowMessageBox(UiTextTable.GetTrDlgTwain2, mtWarning, mbOK);
  }
}

void TwainAcquireError(int Code, int Detail) {
  ShowMessageBox(Format("%s: %d/%d", {GetDlgError, Code, Detail}), mtError, mbOK);
}

void NewScannedImage(TBitmap& Bitmap) {
  // Converts the caller's bitmap in place, to match the colour count of 16777216, 2 to the power
  // 24, given below.
  Bitmap.SetPixelFormat(pf24bit);
  TNewImageWindowHost* Host = CurrentNewImageWindowHost();
  TMyImageLayered* Doc = Host ? Host->NewImageWindow(Bitmap, 16777216, 1, "") : nullptr;
  if (!Doc) return;
  Doc->ResolutionX = Doc->ResolutionY = TwainSourceResolution();
  // Reached only when a document was made, so a failed window is not counted.
  ++InternalTwain().Received;
}

void ReplaceScannedImage(TBitmap& Bitmap) {
  TNewImgForm* W = InternalTwain().BatchWindow;
  if (!W || !Main) return;
  W->ActivateChild();
  // The replacement below works on the active document. If activation did not make W current,
  // leaving here keeps another window's picture from being overwritten.
  if (CurrentImageWindow() != W) return;
  Bitmap.SetPixelFormat(pf24bit);
  W->Image().ColorCount = 16777216;
  Main->ReplaceActiveDocument(W->Image(), &Bitmap);
  W->Image().ResolutionX = W->Image().ResolutionY = TwainSourceResolution();
  Main->ResetAfterImageChange();
}

void SaveScannedImage() {
  TInternalTwain& T = InternalTwain();
  TNewImgForm* W = T.BatchWindow;
  if (!W || !Main || W->Image().Layers.GetCount() == 0) return;
  std::string Name = TwainBatchFileName(T.Folder, T.Prefix, T.Extension);
  TWriteRequest Request;
  Request.KeepMetadata = Main->MainSettings().PreserveExif;
  Request.BuildExifForForeign = true;
  Request.Resolution = W->Image().ResolutionX;
  TBitmap& Background = W->Image().Layers.GetItem(0).Image;
  // Only layer 0 is written. The window takes the new file name when the result is above 0;
  // otherwise its title stays.
  if (SaveImageFile(Name, Background, Request) > 0) {
    Main->RetitleWindow(*W, Name);
    Main->UpdateStatusInfo();
  }
  // Done whether or not the save worked, so the window's picture ends at 24 bits either way.
  Background.SetPixelFormat(pf24bit);
}

std::string TwainBatchFileName(const std::string& Folder, const std::string& Prefix, const std::string& Extension,
                               std::chrono::system_clock::time_point When) {
  using namespace std::chrono;
  const time_t Seconds = system_clock::to_time_t(When);
  // The remainder keeps its sign: a time before 1970 may give -250, which is written as 750 below.
  const int Millis = int(duration_cast<milliseconds>(When.time_since_epoch()).count() % 1000);
  tm Local{};
  localtime_r(&Seconds, &Local);
  char Stamp[40];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 202403. The zero padding
  // makes names sort by time.
  std::snprintf(Stamp, sizeof Stamp, "%04d%02d%02d_%02d%02d%02d_%03d", Local.tm_year + 1900, Local.tm_mon + 1,
                Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec, Millis < 0 ? Millis + 1000 : Millis);
  std::string Safe = Prefix;
  // A slash left in the prefix would be read as a subfolder.
  for (char& C : Safe)
    if (C == '/') C = '_';
  const std::string Base = IncludeTrailingPathDelimiter(Folder) + Safe + "_" + std::string(Stamp);
  std::string Name = Base + Extension;
  // Each try starts again from Base, so suffixes do not pile up as "_2_3".
  for (int N = 2; FileExists(Name); ++N) Name = Base + "_" + std::to_string(N) + Extension;
  return Name;
}
