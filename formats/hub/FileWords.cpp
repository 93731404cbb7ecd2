/*
 * Defines the start-up values of the format and file-kind names that the registrations copy into
 * the dialog and save-table descriptions.
 */
#include "formats/hub/FileWords.h"

std::string FormatNameBMP = "BMP";
std::string FormatNameRLE = "RLE";
std::string FormatNameGIF = "GIF";
std::string FormatNameJPEG = "JPEG";
std::string FormatNamePNG = "PNG";
std::string FormatNameTarga = "Targa";
std::string FormatNameTIFF = "TIFF";
std::string FileKindSelection = "Quadrivelle Sélection";
std::string FileKindImage = "Quadrivelle Image";
std::string FileKindPath = "Quadrivelle Tracé vectoriel";
