#pragma once
// The Edit menu's clipboard, erase, pattern, purge, stroke-and-fill and
// history commands as registry rows of the tools library. Their copies in
// the pop-ups and the toolbar run the same rows. The menu's own opening
// rule is the shell's; each row's rule is the item's for shortcuts, copies
// and buttons.
class TMainForm;

// Rows for Main (the main window the rows act on), before Main.WireCommands().
void InstallEditCommands(TMainForm& Main);
