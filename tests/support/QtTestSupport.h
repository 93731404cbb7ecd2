#pragma once
// Shared by the Qt suites: their main() (a QApplication on the offscreen
// platform, then GoogleTest) and the saving of window grabs for review.
#include <QString>

class QWidget;

// Saves the widget's grab as build/test/screens/<name>.png; answers the path.
QString SaveScreen(QWidget* widget, const QString& name);

// Points the user's settings folder (XDG_CONFIG_HOME) at a fresh temporary
// folder, so that what Qt keeps there (the file dialogs' state) neither leaks
// from earlier runs nor reaches the user's own. Call before the first widget.
void UseOwnUserSettings();
