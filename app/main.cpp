// The program: the application object, the main window (the only form it
// creates itself) and the event loop.
#include <QApplication>

#include "document/Calque.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtTextRenderer.h"
#include "shell/MainForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Process-wide services the document code reaches through interfaces.
  InstallQtTextRenderer();
  InstallQtClipboard();
  InstallLayerTextUpdater();
  TMainForm form(TStartEnvironment::FromApplication());
  if (form.IsSecondInstance()) return 0;
  form.show();
  return app.exec();
}
