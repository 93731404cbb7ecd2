#pragma once
// One print job on a QPrinter: its painter from start to end, and an abort
// that holds even where the print engine cannot abort (Qt's PDF and CUPS
// engines answer false and would write the page anyway).
#include <QPainter>
#include <QPrinter>
#include <memory>

class TPrintJob {
 public:
  enum TState { Idle, Active, Aborted, Finished };

  TPrintJob() = default;
  ~TPrintJob();
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;

  // Starts the job on Printer (ending or abandoning the one before); false
  // when the printer cannot start (the job stays Idle).
  bool Begin(QPrinter& Printer);
  // The running job's painter; null unless Active.
  QPainter* Painter() const { return FState == Active ? FPainter.get() : nullptr; }
  // Sends the page; false when no job runs.
  bool End();
  // Stops a running job: the printer is asked to abort, and nothing of the
  // job reaches a PDF file (a partial one is removed). False when none runs.
  bool Abort();
  TState State() const { return FState; }

 private:
  std::unique_ptr<QPainter> FPainter;
  QPrinter* FPrinter = nullptr;
  TState FState = Idle;
};
