/*
 * Translates between the classic filter text with its 1-based index and QFileDialog's own calls,
 * and turns Qt's signals and events back into the virtual Do steps. The constructor switches to
 * the widget dialog before it looks up child widgets by object name, because the list, the name
 * edit and the type box are found that way. Execute clears the last run's results, runs the dialog
 * and copies the chosen paths out; the show and close steps are called while it runs.
 */
#include "platform/qt/FileDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QShowEvent>

#include "platform/qt/Controls.h"

// For example "Text|*.txt; *.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)".
QStringList ClassicFilterToNameFilters(const std::string& filter) {
  const QStringList parts = QStr(filter).split(QLatin1Char('|'));
  QStringList out;
  // Needing i + 1 in range leaves out a last description that has no masks part, and makes empty
  // text give an empty list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks;
    for (const QString& m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString mask = m.trimmed();
      if (mask.isEmpty()) continue;
      masks << (mask == QLatin1String("*.*") ? QStringLiteral("*") : mask);
    }
    if (masks.isEmpty()) continue;
    // Qt reads the masks from the last parenthesised group and, with the
    // details hidden, shows only what comes before it: the classic description.
    out << parts[i] + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

TFileDialogEx::TFileDialogEx(QWidget* owner, AcceptMode mode) : QFileDialog(owner) {
  setOption(DontUseNativeDialog);
  setOption(HideNameFilterDetails);
  setAcceptMode(mode);
  // The connection belongs to the selection model the list has now; giving the list another model
  // would replace it and silence DoSelectionChange.
  if (QAbstractItemView* list = FileList())
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { DoSelectionChange(); });
  connect(this, &QFileDialog::filterSelected, this, [this] { DoTypeChange(); });
}

void TFileDialogEx::SetFilter(const std::string& filter) {
  FFilter = filter;
  FNameFilters = ClassicFilterToNameFilters(filter);
  setNameFilters(FNameFilters);
}

// Call it after SetFilter: with no filters loaded the index is dropped, not remembered.
void TFileDialogEx::SetFilterIndex(int index) {
  if (FNameFilters.isEmpty()) return;
  if (index < 1 || index > FNameFilters.size()) index = 1;
  selectNameFilter(FNameFilters[index - 1]);
}

int TFileDialogEx::FilterIndex() const {
  // The type box lists the filters in order (selectedNameFilter answers the
  // shortened text while the details are hidden).
  const auto* types = findChild<const QComboBox*>(QStringLiteral("fileTypeCombo"));
  const int i = types ? types->currentIndex() : -1;
  return i < 0 || i >= FNameFilters.size() ? 1 : i + 1;
}

void TFileDialogEx::SetDefaultExt(const std::string& ext) {
  QString suffix = QStr(ext);
  if (suffix.startsWith(QLatin1Char('.'))) suffix.remove(0, 1);
  setDefaultSuffix(suffix);
}

void TFileDialogEx::SetInitialDir(const std::string& folder) {
  if (!folder.empty()) setDirectory(QStr(folder));
}

void TFileDialogEx::SetFileName(const std::string& fileName) {
  if (fileName.empty()) return;
  const QFileInfo info(QStr(fileName));
  // The folder is opened first so that the bare name is then selected in it; a name without '/'
  // leaves the current folder alone.
  if (fileName.find('/') != std::string::npos) setDirectory(info.absolutePath());
  selectFile(info.fileName());
}

// After a cancel FileName and Files are empty, since both are cleared before the dialog runs.
bool TFileDialogEx::Execute() {
  FShownOnce = false;
  FFileName.clear();
  FFiles.clear();
  if (exec() != Accepted) return false;
  for (const QString& f : selectedFiles()) FFiles.push_back(StdStr(f));
  if (!FFiles.empty()) FFileName = FFiles.front();
  return true;
}

QAbstractItemView* TFileDialogEx::FileList() const {
  return findChild<QAbstractItemView*>(QStringLiteral("listView"));
}

QLineEdit* TFileDialogEx::FileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

QStringList TFileDialogEx::ListSelection() const {
  QStringList out;
  if (QAbstractItemView* list = FileList())
    for (const QModelIndex& index : list->selectionModel()->selectedRows())
      out << index.data(QFileSystemModel::FilePathRole).toString();
  return out;
}

void TFileDialogEx::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  // A spontaneous show comes from the window system, such as a restore after minimizing, and must
  // not repeat DoShow. Execute resets the flag, so each run gets its own call.
  if (!FShownOnce && !event->spontaneous()) {
    FShownOnce = true;
    DoShow();
  }
}

// Both steps run before the base class hides the dialog, so they can still read its widgets. Files
// is still empty then, as Execute fills it after exec returns.
void TFileDialogEx::done(int result) {
  if (result == Accepted) DoFileOk();
  DoClose();
  QFileDialog::done(result);
}

TPrinterSetupDialogEx::TPrinterSetupDialogEx(QPrinter* printer, QWidget* owner) : QPrintDialog(printer, owner) {}

bool TPrinterSetupDialogEx::Execute() {
  FShownOnce = false;
  return exec() == Accepted;
}

void TPrinterSetupDialogEx::showEvent(QShowEvent* event) {
  QPrintDialog::showEvent(event);
  if (!FShownOnce && !event->spontaneous()) {
    FShownOnce = true;
    DoShow();
  }
}
