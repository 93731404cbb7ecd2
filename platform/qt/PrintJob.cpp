#include "platform/qt/PrintJob.h"

#include <QFile>

TPrintJob::~TPrintJob() {
  if (FState == Active) Abort();
}

bool TPrintJob::Begin(QPrinter& Printer) {
  if (FState == Active) Abort();
  FPrinter = &Printer;
  FPainter = std::make_unique<QPainter>();
  if (!FPainter->begin(&Printer)) {
    FPainter.reset();
    FState = Idle;
    return false;
  }
  FState = Active;
  return true;
}

bool TPrintJob::End() {
  if (FState != Active) return false;
  const bool Sent = FPainter->end();
  FPainter.reset();
  FState = Finished;
  return Sent;
}

bool TPrintJob::Abort() {
  if (FState != Active) return false;
  const bool EngineAborted = FPrinter->abort();
  // The painter must end to free the engine; where the engine did not abort,
  // that writes the file, which is then taken back.
  FPainter->end();
  FPainter.reset();
  if (!EngineAborted && FPrinter->outputFormat() == QPrinter::PdfFormat && !FPrinter->outputFileName().isEmpty())
    QFile::remove(FPrinter->outputFileName());
  FState = Aborted;
  return true;
}
