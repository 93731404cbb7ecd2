#pragma once
// Progress of long pixel operations. A routine announces its total, reports its
// position (usually once per row) and its end; one bar may be split over several
// passes. Reports reach the installed callback at most every ProgressInterval and
// not before ProgressDelay after the operation began. UI thread only.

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

// Not owned; nullptr when nothing shows progress.
extern TFilterProgressEvent* ProgressCallback;
extern int ProgressInterval;  // tenths of a second between two reports
extern int ProgressDelay;     // tenths of a second before the first report

// Stage 0 begins a run of Value steps (100 when Value <= 0), 1 reports position
// Value, anything else ends the run. Always True: long operations cannot be cancelled.
bool FilterProgress(int Stage, int Value);

// Ends the current progress run on every way out of a routine, exceptions included.
struct TProgressRunEnd {
  TProgressRunEnd() = default;
  TProgressRunEnd(const TProgressRunEnd&) = delete;
  TProgressRunEnd& operator=(const TProgressRunEnd&) = delete;
  ~TProgressRunEnd() { FilterProgress(fpsEnd, 0); }
};
// Count passes share one bar (1 when Count <= 0); restarts at the first pass.
void SetProgressPasses(int Count);
bool IsFirstProgressPass();
bool IsLastProgressPass();
// Chained runs keep the start time of the first, so the delay counts once.
void KeepProgressStartTime(bool Flag);
void SetProgressData(void* Data);
bool IsProgressRunning();
// A complete run for a pass with nothing to do, so the bar still moves through it.
bool SkipProgressPass();
