#pragma once
// Answers the next folder browser (the folder-mode file dialog) once it is
// shown: records its title and start folder, then accepts it at Folder, or
// cancels it when Folder is empty.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

struct TFolderBrowserAnswer {
  QString Title, StartFolder;
  bool Seen = false;

  explicit TFolderBrowserAnswer(const QString& folder) {
    FTimer.setInterval(10);
    QObject::connect(&FTimer, &QTimer::timeout, [this, folder] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !dialog->isVisible() || dialog->objectName() != "BrowseForFolder") continue;
        Seen = true;
        Title = dialog->windowTitle();
        StartFolder = dialog->directory().absolutePath();
        if (folder.isEmpty()) {
          dialog->reject();
        } else {
          dialog->setDirectory(folder);
          static_cast<QDialog*>(dialog)->accept();  // public on the base
        }
        FTimer.stop();
        return;
      }
    });
    FTimer.start();
  }

 private:
  QTimer FTimer;
};
