#pragma once
// The batch in the main window: the registry row of "Automatisation..."
// (and its button), and the window side of the dialog and its runs.
class TMainForm;

// Adds the row; the main window must outlive the program's use of it.
void InstallBatchCommands(TMainForm& Main);
// The dialog exists and runs a batch now.
bool IsBatchRunning();
