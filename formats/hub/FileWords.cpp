#include "formats/hub/FileWords.h"

std::string GetOeAll = "Toutes les images";
std::string GetTrLblCommonImages = "Images les plus courantes";
std::string FormatNameBMP = "BMP";
std::string FormatNameRLE = "RLE";
std::string FormatNameGIF = "GIF";
std::string FormatNameJPEG = "JPEG";
std::string FormatNamePNG = "PNG";
std::string FormatNameTarga = "Targa";
std::string FormatNameTIFF = "TIFF";
std::string GetOeMsgErrorOpening = "Impossible d'ouvrir l'image dans le fichier \"%s\" !";
std::string GetOeMsgErrorSaving = "Impossible d'enregistrer l'image dans le fichier \"%s\" !";
std::string FileKindSelection = "Quadrivelle Sélection";
std::string FileKindImage = "Quadrivelle Image";
std::string FileKindPath = "Quadrivelle Tracé vectoriel";
std::string GetFltIconFile = "Icône";
