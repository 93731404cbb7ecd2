/*
 * Holds the dialog font settings, the installed main window host and the list of dialogs to free.
 * New dialogs copy the font and translucency settings in their constructor, so later changes reach
 * only dialogs created afterwards.
 */
#include "widgets/DlgEx.h"

#include <QFontDatabase>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>
#include <vector>

#include "platform/Text.h"
#include "widgets/DialogHost.h"
#include "widgets/FoncUtils.h"

std::string DialogFontName = "Segoe UI";
int DialogFontSize = 9;
bool DialogAlphaBlend = true;

namespace {
// Not owned: nothing here deletes the host.
TDialogHost* InstalledHost = nullptr;

// QPointer turns null when its dialog is destroyed elsewhere, so no dialog is deleted twice.
std::vector<QPointer<QWidget>>& KeptDialogs() {
  static std::vector<QPointer<QWidget>> kept;
  return kept;
}
}  // namespace

void DefaultDialogFont(std::string& name, int& size) {
  name = "Segoe UI";
  size = 9;
}

void AssignDefaultUiFont(QFont& font) {
  std::string name;
  int size;
  DefaultDialogFont(name, size);
  font.setFamily(QString::fromStdString(name));
  font.setPointSize(size);
}

void SetDialogFontFromText(const std::string& text) {
  std::string name = text;
  int size = DialogFontSize;
  if (const size_t comma = text.find(','); comma != std::string::npos) {
    name = Trim(text.substr(0, comma));
    size = StrToIntClamped(text.substr(comma + 1), 8, 7, 12);
  }
  const QString family = QString::fromStdString(name);
  // The match ignores case, but the font system's own spelling is stored. Without a match both
  // name and size stay as they were.
  for (const QString& f : QFontDatabase::families())
    if (f.compare(family, Qt::CaseInsensitive) == 0) {
      DialogFontName = f.toStdString();
      DialogFontSize = size;
      return;
    }
}

void InstallDialogHost(TDialogHost* Host) { InstalledHost = Host; }

TDialogHost* CurrentDialogHost() { return InstalledHost; }

QWidget* DialogOwnerWindow() { return InstalledHost ? InstalledHost->MainWindow() : nullptr; }

TDialogFormEx::TDialogFormEx(QWidget* parent) : TForm(parent), FAlphaBlend(DialogAlphaBlend) {
  QFont f = font();
  f.setFamily(QString::fromStdString(DialogFontName));
  f.setPointSize(DialogFontSize);
  setFont(f);
  if (FAlphaBlend) setWindowOpacity(DialogAlphaValue / 255.0);
}

void TDialogFormEx::showEvent(QShowEvent* event) {
  // A dialog without a parent still stays above the main window.
  if (!parentWidget() && windowHandle())
    if (QWidget* main = DialogOwnerWindow(); main && main->windowHandle() && main->window() != this)
      windowHandle()->setTransientParent(main->windowHandle());
  TForm::showEvent(event);
}

void KeepDialog(QWidget* dialog) {
  auto& kept = KeptDialogs();
  // Entries of dialogs already gone are dropped first, so the list does not grow with them.
  std::erase_if(kept, [](const QPointer<QWidget>& p) { return p.isNull(); });
  kept.emplace_back(dialog);
}

void FreeKeptDialogs() {
  // The list is emptied before the deletions, so a destructor that calls KeepDialog cannot disturb
  // the loop.
  auto kept = std::move(KeptDialogs());
  KeptDialogs().clear();
  for (auto& p : kept) delete p.data();
}
