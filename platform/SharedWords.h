#pragma once
// The UI words that code below the widgets shows (the document checks, the
// file hub's dialogs and failures). They live on the ground floor so that the
// language step, in widgets/, fills them with the rest of the word table
// without reaching up into the floors that read them.
#include <string>

// The document checks.
extern std::string GetTrDlgLayer1;  // merge the layers first
extern std::string GetTrDlgLayer2;  // convert the text layers first
extern std::string GetTrDlgLayer4;  // several layers needed
extern std::string GetTrDlgGlb5;    // no pixel to work on
extern std::string GetTrDlgGlb7;    // nothing usable on the clipboard
// The file hub.
extern std::string GetOeAll;              // "Toutes les images"
extern std::string GetTrLblCommonImages;  // "Images les plus courantes"
extern std::string GetOeMsgErrorOpening;  // %s: the file name
extern std::string GetOeMsgErrorSaving;   // %s: the file name
extern std::string GetFltIconFile;
