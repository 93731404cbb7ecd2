#pragma once
// Progress of long pixel operations. A routine announces its total, reports its
// position (usually once per row) and its end; one bar may be split over several
// passes. Reports reach the installed callback at most every ProgressInterval and
// not before ProgressDelay after the operation began. UI thread only.
#include "platform/ScopedInstall.h"

enum TFilterProgressStage : int {
  fpsBegin = 0,  // value: the total of the run
  fpsStep = 1,   // value: percentage 0..100 of the whole operation
  fpsEnd = 2,    // value: 0
};

// What the main window installs to show the bar; tests install a recorder.
class TFilterProgressEvent {
 public:
  virtual ~TFilterProgressEvent() = default;
  virtual void Progress(TFilterProgressStage Stage, int Value, void* Data) = 0;
};

// The main window installs its callback; nullptr when nothing shows progress.
void InstallProgressCallback(TFilterProgressEvent* Callback);
TFilterProgressEvent* CurrentProgressCallback();
using TScopedProgressCallback =
    TScopedInstall<TFilterProgressEvent, InstallProgressCallback, CurrentProgressCallback>;

extern int ProgressInterval;  // tenths of a second between two reports
extern int ProgressDelay;     // tenths of a second before the first report

// Stage 0 begins a run of Value steps (100 when Value <= 0), 1 reports position
// Value, anything else ends the run. Always True: long operations cannot be cancelled.
bool FilterProgress(int Stage, int Value);
// Count passes share one bar (1 when Count <= 0); restarts at the first pass.
void SetProgressPasses(int Count);

inline constexpr struct TProgressEndOnly {
} ProgressEndOnly;

// One progress run of Total steps (100 when Total <= 0): begun here, ended on
// every way out of the routine, exceptions included.
class TProgressRun {
 public:
  explicit TProgressRun(int Total) : FGo(FilterProgress(fpsBegin, Total)) {}
  // Only ends the run: the routine's caller began it, or nobody did.
  explicit TProgressRun(TProgressEndOnly) : FGo(true) {}
  ~TProgressRun() {
    if (FGo) FilterProgress(fpsEnd, 0);
  }
  TProgressRun(const TProgressRun&) = delete;
  TProgressRun& operator=(const TProgressRun&) = delete;
  // False when the run could not begin; the routine then does nothing.
  bool Go() const { return FGo; }
  // Position 0..Total; false asks the loop to stop.
  bool Step(int Position) { return FilterProgress(fpsStep, Position); }

 private:
  bool FGo;
};

// One bar split over the passes of an operation, given back whole (one pass)
// on every way out. Split may come later, or not at all.
class TProgressPasses {
 public:
  TProgressPasses() = default;
  explicit TProgressPasses(int Count) { Split(Count); }
  ~TProgressPasses() { SetProgressPasses(1); }
  TProgressPasses(const TProgressPasses&) = delete;
  TProgressPasses& operator=(const TProgressPasses&) = delete;
  void Split(int Count) { SetProgressPasses(Count); }
};

bool IsFirstProgressPass();
bool IsLastProgressPass();
// Chained runs keep the start time of the first, so the delay counts once.
void KeepProgressStartTime(bool Flag);
void SetProgressData(void* Data);
bool IsProgressRunning();
// A complete run for a pass with nothing to do, so the bar still moves through it.
bool SkipProgressPass();
