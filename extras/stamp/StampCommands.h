#pragma once
// The rows of Image > "Copyright..." and Filter > "Sorbelin..." (the Filter
// menu keeps the latter hidden), each pointing at its dialog's record.
#include "document/FilterParams.h"

class TEditContext;

// "SETxtSize" (6..50), "EdiTxtColor", "CBGras", "CBItalique", "CBSouligne",
// "RBTop", "RBCenter", "RBBottom", "SBGauche", "SBCentre", "SBDroite",
// "CBTxtFond", "EdiTxtFondColor", "SEOpacite" (10..100), "CBTxtExt".
const TFilterParams& CopyrightFormParams();
// "CmbMode" (0 "Encadrement", 1 "Motif", 2 "Position"), "TBOpacite"
// (10..100), "TBEchelle" (3..30 tenths), "AnchorCode" (0..8).
const TFilterParams& TubeFormParams();

// "Copyright...": a true-colour image whose background is unlocked,
// visible, opaque and at full opacity.
bool CopyrightAvailable(const TEditContext& Ctx);

void InstallStampCommands();
