#pragma once
// The folder browser shared by the preferences, the batch, the batch scan and
// the explorer: a folder-only file dialog that opens at a given folder.
#include <string>

class QWidget;

// The chosen folder, empty when cancelled; owned by the active window.
std::string BrowseForFolder(const std::string& Title, const std::string& InitialFolder);
// The same with an explicit owner; Folder is left empty when cancelled.
void BrowseForFolderOwned(QWidget* Owner, const std::string& Title, const std::string& InitialFolder,
                          std::string& Folder);
