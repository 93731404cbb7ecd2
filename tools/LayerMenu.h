#pragma once
// The Layer menu's commands that the tools library gives the main window:
// "Dupliquer" so far.
class QAction;
class TMainForm;

// The active layer copied above itself under the next "#n" name; the layer
// tool is chosen and the new layer's creation is one undo step named after
// Item's caption as shown (kind 17). Nothing without an active picture.
void MenuCalqueDupliquerClick(const QAction* Item);

// Called once, after the main window is created.
void InstallLayerMenuCommands(TMainForm& Main);
