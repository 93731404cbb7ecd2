#pragma once
// Driving the file dialogs as a user would: waiting for the folder's listing,
// clicking files, typing names.
#include <QAbstractItemView>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/qt/FileDialogs.h"

namespace dlgtest {

// A folder of the shared corpora a test reads. Without it the dialogs would
// wait for files that never come: the test fails at once, naming it.
inline ::testing::AssertionResult CorpusFolder(const std::string& folder) {
  if (QFileInfo(QString::fromStdString(folder)).isDir()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the corpus folder " << folder << " is missing";
}

// The list's item of that name once the folder is read; invalid after 5 s.
inline QModelIndex WaitForItem(TFileDialogEx& dialog, const QString& name) {
  QAbstractItemView* list = dialog.FileList();
  QModelIndex found;
  const bool listed = QTest::qWaitFor(
      [&] {
        const QModelIndex root = list->rootIndex();
        for (int r = 0; r < list->model()->rowCount(root); ++r)
          if (list->model()->index(r, 0, root).data().toString() == name) {
            found = list->model()->index(r, 0, root);
            return true;
          }
        return false;
      },
      5000);
  return listed ? found : QModelIndex();
}

// A real click on a file of the list.
inline void ClickFile(TFileDialogEx& dialog, const std::string& name, Qt::KeyboardModifiers mods = {}) {
  const QModelIndex index = WaitForItem(dialog, QString::fromStdString(name));
  ASSERT_TRUE(index.isValid()) << name;
  QAbstractItemView* list = dialog.FileList();
  list->scrollTo(index);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualRect(index).center());
}

// Replaces the file name by typing.
inline void TypeName(TFileDialogEx& dialog, const std::string& text) {
  QLineEdit* edit = dialog.FileNameEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

// Runs the steps inside the dialog's modal loop, then closes it with Escape
// unless a step closed it already.
inline void WhileShown(QWidget& dialog, std::function<void()> steps) {
  QTimer::singleShot(0, [&dialog, steps] {
    steps();
    if (dialog.isVisible()) QTest::keyClick(&dialog, Qt::Key_Escape);
  });
}

}  // namespace dlgtest
