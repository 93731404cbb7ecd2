#pragma once
// The tool palette of the program's main window: created hidden once the
// main window exists, with its texts from the language tables and its
// remembered dock state ("ToolsAlignment"). The main window shows it at its
// first paint when the "ToolsPalette" setting is on.
class TMainForm;
class TOutilsForm;

TOutilsForm& InstallToolPalette(TMainForm& Form);
