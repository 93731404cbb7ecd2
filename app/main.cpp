// The program: the application object, the main window (the only form it
// creates itself) and the event loop.
#include <QApplication>

#include "shell/MainForm.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TMainForm form(TStartEnvironment::FromApplication());
  if (form.IsSecondInstance()) return 0;
  form.show();
  return app.exec();
}
