#pragma once
// The words of the UI word table that the file formats show: file-kind names,
// dialog entries and the open and save failures. They sit with the hub, the
// lowest code that shows them; the language step replaces them with the rest
// of the word table (shell/LibLang.h includes this header).
#include <string>

extern std::string GetOeAll;              // "Toutes les images"
extern std::string GetTrLblCommonImages;  // "Images les plus courantes"
extern std::string FormatNameBMP;         // the seven format names are never replaced
extern std::string FormatNameRLE;
extern std::string FormatNameGIF;
extern std::string FormatNameJPEG;
extern std::string FormatNamePNG;
extern std::string FormatNameTarga;
extern std::string FormatNameTIFF;
extern std::string GetOeMsgErrorOpening;  // %s: the file name
extern std::string GetOeMsgErrorSaving;   // %s: the file name
extern std::string FileKindSelection;     // "Quadrivelle " + a translated word
extern std::string FileKindImage;
extern std::string FileKindPath;
extern std::string GetFltIconFile;
