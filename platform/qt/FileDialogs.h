#pragma once
// The toolkit's common dialogs on Qt: the file dialogs are Qt's own widget
// dialog (never the desktop's), driven by the classic filter text
// "description|masks|description|masks..." and a 1-based filter index, with
// virtual steps where the classic dialog hook saw its notifications. The
// printer-setup dialog is Qt's print dialog.
#include <QFileDialog>
#include <QPrintDialog>
#include <string>
#include <vector>

class QAbstractItemView;
class QLineEdit;
class QPrinter;

// The Qt name filters of a classic filter text: one "description (masks)" per
// pair, ';' between masks turned into blanks and "*.*" into "*" (every file,
// as the classic dialogs mean it). A pair without masks is dropped.
QStringList ClassicFilterToNameFilters(const std::string& filter);

class TFileDialogEx : public QFileDialog {
  Q_OBJECT
 public:
  explicit TFileDialogEx(QWidget* owner, AcceptMode mode);

  void SetFilter(const std::string& filter);
  const std::string& Filter() const { return FFilter; }
  // 1-based; an index out of range selects the first entry.
  void SetFilterIndex(int index);
  int FilterIndex() const;
  // Without the dot; a leading dot is dropped.
  void SetDefaultExt(const std::string& ext);
  void SetInitialDir(const std::string& folder);
  // A name with a folder also opens that folder.
  void SetFileName(const std::string& fileName);
  // After Execute: the first chosen file, and every chosen file.
  const std::string& FileName() const { return FFileName; }
  const std::vector<std::string>& Files() const { return FFiles; }

  // Shows the dialog modally; true when confirmed.
  virtual bool Execute();

  // The parts of the dialog the classic hook reached by control id.
  QAbstractItemView* FileList() const;
  QLineEdit* FileNameEdit() const;
  // Files selected in the list now (folders included).
  QStringList ListSelection() const;

 protected:
  // Once, when the dialog is first shown.
  virtual void DoShow() {}
  // The list's selection changed.
  virtual void DoSelectionChange() {}
  // The user picked another file type (the filter index is already the new one).
  virtual void DoTypeChange() {}
  // The dialog closes with OK.
  virtual void DoFileOk() {}
  // The dialog closes, confirmed or not.
  virtual void DoClose() {}

  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  std::string FFilter;
  QStringList FNameFilters;
  std::string FFileName;
  std::vector<std::string> FFiles;
  bool FShownOnce = false;
};

class TOpenDialogEx : public TFileDialogEx {
  Q_OBJECT
 public:
  explicit TOpenDialogEx(QWidget* owner = nullptr) : TFileDialogEx(owner, AcceptOpen) {}
};

class TSaveDialogEx : public TFileDialogEx {
  Q_OBJECT
 public:
  explicit TSaveDialogEx(QWidget* owner = nullptr) : TFileDialogEx(owner, AcceptSave) {}
};

class TPrinterSetupDialogEx : public QPrintDialog {
  Q_OBJECT
 public:
  TPrinterSetupDialogEx(QPrinter* printer, QWidget* owner = nullptr);
  // Shows the dialog modally; true when confirmed.
  bool Execute();

 protected:
  // Once, when the dialog is first shown.
  virtual void DoShow() {}
  void showEvent(QShowEvent* event) override;

 private:
  bool FShownOnce = false;
};
