#pragma once
// What the dialog bases and the message box need of the main window. The main
// window fills it at start-up; until then every member is empty and the
// dialogs behave as if there were no main window. Tests install fakes.
#include <functional>

class QWidget;

struct TDialogHost {
  // The main window, for centring and window ownership; nullptr when none.
  std::function<QWidget*()> MainWindow;
  // The window owning the images' mouse input, and the dialog receiving picked colours.
  std::function<QWidget*()> ActiveToolDialog;
  std::function<QWidget*()> AttachedDialog;
  std::function<void(QWidget*)> SetActiveToolDialog;
  std::function<void(QWidget*)> SetAttachedDialog;
  // A dialog that disables the main window while shown; nullptr ends it.
  std::function<void(QWidget*)> SetModalLikeDialog;
  // Paints the active image view's pending updates at once.
  std::function<void()> UpdateActiveImageNow;
};

extern TDialogHost DialogHost;
