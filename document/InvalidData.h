#pragma once
// The failure text of unreadable native files and the message box that shows it.
#include <functional>
#include <string>

// Replaced by the language loader with its translation.
extern std::string InvalidDataMessage;

// The program's message box for an error text (error kind, OK button alone,
// no title); the main window installs it, tests install a recorder.
extern std::function<void(const std::string& Text)> ShowErrorMessageHook;

// InvalidDataMessage in the message box.
void ShowInvalidDataFileError();
