#pragma once
// The words the file formats show: file-kind names and format names here;
// the dialog entries and the open and save failures, which the language step
// replaces with the rest of the word table, in platform/SharedWords.h.
#include <string>

#include "platform/SharedWords.h"

extern std::string FormatNameBMP;         // the seven format names are never replaced
extern std::string FormatNameRLE;
extern std::string FormatNameGIF;
extern std::string FormatNameJPEG;
extern std::string FormatNamePNG;
extern std::string FormatNameTarga;
extern std::string FormatNameTIFF;
extern std::string FileKindSelection;     // "Quadrivelle " + a translated word
extern std::string FileKindImage;
extern std::string FileKindPath;
