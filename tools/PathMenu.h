#pragma once
// The vector path editor: Tools > "Tracé vectoriel" opens it over the active
// image (new, from the selection or from a .qdv file), and its pop-up
// "PopPath" holds its commands, all as rows of the command registry.
//
// While it is open the main window holds the image (its overlay edit mode is
// 2): guarded commands are refused with the path message, the image window
// refuses to close, and the image window's keys go to the editor. The grid
// display and magnet changed meanwhile come back as they were, and the path
// is remembered for "Rétablir" on an image of the same size.
#include <cstdint>
#include <string>

#include "document/PathControl.h"
#include "platform/Input.h"

class TMainForm;

// Rows for Main, before Main.WireCommands().
void InstallPathCommands(TMainForm& Main);

// FileName: a .qdv file read into the canvas (edit mode 5); FromSelection:
// the shown selection's outline (edit mode 3); neither: the remembered path
// when it was made on an image of this size. False when no image is there or
// the editor is open already.
bool StartPathEditing(const std::string& FileName, bool FromSelection);
// The editor's change callback: the interface's hints off during a drag,
// the path's bounds in the status bar.
void PathChange(TPathControl& Sender, TOverlayChangeKind Kind);
// Ends the holding of the image, then EndPathEditing.
void ClosePathEditing();
// The editor goes: the path remembered, the grid flags put back.
void EndPathEditing();
// The save dialog for .qdv files in the "Paths" folder; true only when the
// file was written.
bool SavePathAs();
// Before "Transformer en sélection", "Nouveau" and "Fermer": a modified
// path asks whether to save it. False when the command must stop.
bool AskSavePath();
// The image window's keys while the editor is open.
void PathKey(uint16_t Key, TShiftState Shift, bool Down);

// The open editor; null when none.
TPathControl* PathEditor();
