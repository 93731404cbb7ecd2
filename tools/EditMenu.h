#pragma once
// The Edit menu's clipboard, erase, pattern, purge, stroke-and-fill and
// history commands as registry rows of the tools library. Their copies in
// the pop-ups and the toolbar run the same rows. The menu's own opening
// rule is the shell's; each row's rule is the item's for shortcuts, copies
// and buttons. The rows act on the main window dialogs belong to.

// Before the main window's WireCommands().
void InstallEditCommands();
