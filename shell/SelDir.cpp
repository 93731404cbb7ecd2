#include "shell/SelDir.h"

#include <QApplication>
#include <QFileDialog>

#include "platform/qt/Controls.h"

void BrowseForFolderOwned(QWidget* Owner, const std::string& Title, const std::string& InitialFolder,
                          std::string& Folder) {
  Folder.clear();
  QFileDialog dialog(Owner, QStr(Title), QStr(InitialFolder));
  dialog.setObjectName("BrowseForFolder");
  dialog.setFileMode(QFileDialog::Directory);
  // File-system folders only; the program's own dialog, so that it looks the
  // same on every desktop and opens at the start folder.
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  if (!InitialFolder.empty()) dialog.setDirectory(QStr(InitialFolder));
  if (dialog.exec() != QDialog::Accepted) return;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty()) Folder = StdStr(QDir::toNativeSeparators(chosen.first()));
}

std::string BrowseForFolder(const std::string& Title, const std::string& InitialFolder) {
  std::string folder;
  BrowseForFolderOwned(QApplication::activeWindow(), Title, InitialFolder, folder);
  return folder;
}
