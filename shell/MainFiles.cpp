#include "shell/MainForm.h"
// The road from a file name to an image window and back: opening, dropping,
// the second start's hand-over.

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/qt/Controls.h"
#include "platform/qt/SingleInstance.h"
#include "widgets/LangEntries.h"

namespace {

// Dropped files opened, at most this many per drop.
constexpr int MaxDroppedFiles = 20;

}  // namespace

void TMainForm::OpenFiles(const std::vector<std::string>& files) {
  for (const std::string& f : files) OpenImage(f, true, true);
}

void TMainForm::OnSecondInstance(const QStringList& arguments) {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  std::vector<std::string> files;
  for (qsizetype i = 0; i < arguments.size() && i < MaxForwardedArguments; ++i)
    if (!arguments[i].startsWith('-') && !arguments[i].isEmpty()) files.push_back(StdStr(arguments[i]));
  OpenFiles(files);
}

bool TMainForm::OpenImage(const std::string& fileName, bool inNewWindow, bool remember) {
  (void)inNewWindow;
  std::string name = fileName;
  TBitmap picture;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaOpening));
  FStatusPanels[0]->repaint();
  const int result = OpenImageFile(name, picture, FSettings.OpenDir);
  QApplication::restoreOverrideCursor();
  if (result <= 0) {
    RefreshCommandStates();
    return false;
  }
  NewImageWindow(picture, -1, 0, name);
  if (remember) {
    if (!FSettings.LockDir) {
      FSettings.OpenDir = ExtractFileDir(name);
      if (FSettings.UniqueDir || FSettings.SaveDir.empty()) FSettings.SaveDir = FSettings.OpenDir;
    }
    AddRecentFile(name);
  }
  RefreshCommandStates();
  return true;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> files;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (files.size() >= size_t(MaxDroppedFiles)) break;
    if (url.isLocalFile()) files.push_back(StdStr(url.toLocalFile()));
  }
  event->acceptProposedAction();
  OpenFiles(files);
}

