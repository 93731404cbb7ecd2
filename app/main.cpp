// The program: the application object, the main window (the only form it
// creates itself) and the event loop.
#include <QApplication>

#include "app/Program.h"
#include "formats/metadata/ExifUtils.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/QtLanguage.h"
#include "widgets/LangEntries.h"

int main(int argc, char** argv) {
  UseInterfaceDateLocale();
  QApplication app(argc, argv);
  // The dates the dialogs show (file previews, EXIF) in the interface's locale.
  ExifDateFormat = SystemShortDateTimeFormat();
  InstallProgramServices();
  TMainForm form(TStartEnvironment::FromApplication());
  if (form.IsSecondInstance()) return 0;
  // Qt's dialogs speak the interface's language (the library's, when one was applied).
  InstallQtTranslations(InterfaceLanguage(LanguageLoaded, UiTextTable.GetTrLanguage));
  InstallProgramWindows(form);
  form.show();
  return app.exec();
}
