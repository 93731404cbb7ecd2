#pragma once
// The font lists of the text dialogs.
#include <Qt>

class QComboBox;

// Each entry keeps its typeface's font type as item data under this role.
constexpr int FontTypeRole = Qt::UserRole;
constexpr int FontTypeBitmap = 1;
constexpr int FontTypeScalable = 4;

// The screen's typefaces, one entry each, sorted without regard to case, with
// "Arial" selected, else the first entry. The combo box's change signal
// stays quiet, as for any selection the program makes.
void FillFontCombo(QComboBox* comboBox);
// Nothing selected: "Arial", else the first entry.
void EnsureFontSelected(QComboBox* comboBox);
