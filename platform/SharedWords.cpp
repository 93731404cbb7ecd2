/*
 * Gives the shared UI words their starting French text as ordinary mutable strings, which stand
 * until other code assigns new wording.
 */
#include "platform/SharedWords.h"

std::string GetTrDlgLayer1 = "Vous devez fusionner tous les calques avant de continuer !";
std::string GetTrDlgLayer2 =
    "Vous devez convertir les textes en calque image avant d'appliquer\rune transformation globale !";
std::string GetTrDlgLayer4 = "Cette fonction nécessite plusieurs calques !";
std::string GetTrDlgGlb5 = "Aucun pixel à traiter !";
std::string GetTrDlgGlb7 = "Le presse-papiers est vide ou non reconnu !";
std::string GetOeAll = "Toutes les images";
std::string GetTrLblCommonImages = "Images les plus courantes";
// The %s marks where the file name goes, so a reworded text has to keep it.
std::string GetOeMsgErrorOpening = "Impossible d'ouvrir l'image dans le fichier \"%s\" !";
std::string GetOeMsgErrorSaving = "Impossible d'enregistrer l'image dans le fichier \"%s\" !";
std::string GetFltIconFile = "Icône";
