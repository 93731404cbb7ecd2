#pragma once
// Shared by the Qt suites: their main() (a QApplication on the offscreen
// platform, then GoogleTest) and the saving of window grabs for review.
#include <QString>
#include <QStringList>

class QWidget;

// Saves the widget's grab as build/test/screens/<name>.png; answers the path.
QString SaveScreen(QWidget* widget, const QString& name);

// Points the user's settings folder (XDG_CONFIG_HOME) at a fresh temporary
// folder, so that what Qt keeps there (the file dialogs' state) neither leaks
// from earlier runs nor reaches the user's own. Call before the first widget.
void UseOwnUserSettings();

// The captions of the shown window that a user cannot read whole, one line
// each ("<name> \"<caption>\": <why>"): labels, check boxes, radio buttons,
// buttons and group box titles whose text at their font is wider or taller
// than the room their style gives it, runs past the edge of a widget holding
// it, or is partly covered by a sibling control. The pages a person can
// bring up (a stack's, a shown tab's) are looked at as if shown, so every
// page is checked at once.
QStringList ClippedCaptions(QWidget* window);
