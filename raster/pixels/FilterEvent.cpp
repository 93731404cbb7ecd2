/*
 * Turns the begin, step and end calls of long loops into throttled reports to one installed
 * callback. FilterProgress routes each stage to BeginProgress, StepProgress or EndProgress, which
 * share the file's variables without locking. EndProgress moves PassCounter on, and StepProgress
 * adds it to the fraction of the current run, so SetProgressPasses has to come before the first
 * run of a split operation.
 */
#include "raster/pixels/FilterEvent.h"

#include <algorithm>
#include <cstdint>

#include "platform/Clock.h"
#include "platform/Numerics.h"

int ProgressInterval = 3;
int ProgressDelay = 12;

namespace {

TFilterProgressEvent* ProgressCallback = nullptr;
int PassCount = 1;
int PassCounter = 0;
int Total = 1;
void* UserData = nullptr;
bool Running = false;
bool KeepStartTime = false;
uint64_t StartTime = 0;  // monotonic milliseconds
uint64_t LastReportTime = 0;
bool DelayPending = false;
int LastPercentage = -1;

// Whole milliseconds against whole tenths: nothing is early, not even by rounding.
bool TenthsPassedSince(uint64_t T, int Tenths) {
  // A clock reading before T counts as not passed, which keeps the unsigned subtraction from
  // wrapping. With Tenths 3, 299 ms is too early and 300 ms is enough.
  const uint64_t now = TickCount64();
  return now >= T && now - T >= uint64_t(Tenths) * 100;
}

void Notify(TFilterProgressStage Stage, int Value) {
  if (ProgressCallback) ProgressCallback->Progress(Stage, Value, UserData);
}

void BeginProgress(int NewTotal) {
  if (NewTotal > 0) Total = NewTotal;
  Notify(fpsBegin, Total);
  // Only the first pass resets the timing, so later passes do not wait for the delay again.
  if (PassCounter == 0) {
    if (!KeepStartTime) StartTime = TickCount64();
    LastReportTime = StartTime;
    DelayPending = true;
    LastPercentage = -1;
  }
  Running = true;
}

void StepProgress(double Fraction) {
  if (DelayPending) {
    if (ProgressDelay > 0 && !TenthsPassedSince(StartTime, ProgressDelay)) return;
    DelayPending = false;
  }
  if (ProgressInterval > 0) {
    if (!TenthsPassedSince(LastReportTime, ProgressInterval)) return;
    LastReportTime = TickCount64();
  }
  if (!ProgressCallback) return;
  // In the second of two passes PassCounter is 1, so a Fraction of 0.5 gives 1.5 / 2 * 100 = 75.
  const int Percentage = int(Round((PassCounter + Fraction) / PassCount * 100));
  if (Percentage == LastPercentage) return;
  LastPercentage = Percentage;
  Notify(fpsStep, Percentage);
}

void EndProgress() {
  Running = false;
  if (IsLastProgressPass() && ProgressCallback) {
    // While the delay is pending no step has been sent, so a short operation gets no closing 100
    // either.
    if (!DelayPending) Notify(fpsStep, 100);
    Notify(fpsEnd, 0);
  }
  if (PassCounter < PassCount - 1) ++PassCounter;
}

}  // namespace

void InstallProgressCallback(TFilterProgressEvent* Callback) { ProgressCallback = Callback; }

TFilterProgressEvent* CurrentProgressCallback() { return ProgressCallback; }

bool FilterProgress(int Stage, int Value) {
  switch (Stage) {
    case fpsBegin: BeginProgress(Value > 0 ? Value : 100); break;
    case fpsStep: StepProgress(double(std::clamp(Value, 0, Total)) / Total); break;
    default: EndProgress(); break;
  }
  return true;
}

void SetProgressPasses(int Count) {
  PassCount = Count > 0 ? Count : 1;
  PassCounter = 0;
}

bool IsFirstProgressPass() { return PassCounter == 0; }

bool IsLastProgressPass() { return PassCounter + 1 == PassCount; }

void KeepProgressStartTime(bool Flag) { KeepStartTime = Flag; }

void SetProgressData(void* Data) { UserData = Data; }

bool IsProgressRunning() { return Running; }

bool SkipProgressPass() {
  BeginProgress(1);
  StepProgress(0.5);
  EndProgress();
  return true;
}
