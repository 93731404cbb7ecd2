/*
 * Builds the table that ties each language entry's name and built-in text to the variable it
 * fills, and two tables of English replacements. LangEntries.inc is expanded here into rows and in
 * the header into the members of TUiTextTable, so one list feeds both. The accessors hand out
 * views of these constant arrays; the texts themselves are changed through the pointers in the
 * rows.
 */
#include "widgets/LangEntries.h"

#include <array>

#include "widgets/LibLang.h"

TUiTextTable UiTextTable;

namespace {
// Text entries point into UiTextTable. In each of the three row forms exactly one of Text and
// Value is set, so the reader can tell the type by the null pointer.
#define QD_LANG_TEXT(name, builtIn) {#name, builtIn, &UiTextTable.name, nullptr},
// A word has no member in the table: the pointer goes to the global variable of the same name,
// which must be declared in a header included here.
#define QD_LANG_WORD(name, builtIn) {#name, builtIn, &name, nullptr},
// The built-in value is the text "0", matching the member's initial 0.
#define QD_LANG_INT(name) {#name, "0", nullptr, &UiTextTable.name},
const TLangEntry Entries[] = {
#include "widgets/LangEntries.inc"
};
#undef QD_LANG_TEXT
#undef QD_LANG_WORD
#undef QD_LANG_INT
// Stops the build when an entry is added to or dropped from the list without this count being
// changed too.
static_assert(std::size(Entries) == 899);

// Taking the member's address makes a misspelt name a compile error.
#define T(name) &UiTextTable.name
// A replacement takes the same arguments as the French text it stands for: %.2f stays %.2f and %d
// stays %d.
const TLangFallback FrenchFallbacks[] = {
    {T(GetTrFmtAverage), "Moyenne : %.2f", "Average : %.2f"},
    {T(GetTrFmtMediane), "Médiane : %d", "Median : %d"},
    {T(GetTrLblDeltaX), "Delta X", "Offset X"},
    {T(GetTrLblDeltaY), "Delta Y", "Offset Y"},
};

// The null French text marks these rows as applying to an empty text.
const TLangFallback EmptyFallbacks[] = {
    {T(GetTrHntDeformTool), nullptr, "Deform tool"},
    {T(GetTrHntArtTool), nullptr, "Artistic paintbrush tool"},
    {T(GetTrHntNozzlesTool), nullptr, "Nozzle tool"},
    {T(GetTrLblSymmetry2), nullptr, "Symmetry"},
    {T(GetTrMnuPerspectiveCorrection), nullptr, "Perspective correction"},
    {T(GetTrMnuHorizonCorrection), nullptr, "Horizon correction"},
    {T(GetTrMnuCircularBlur), nullptr, "Circular blur"},
    {T(GetTrLblCursorBig), nullptr, "True size cursor for drawing"},
    {T(GetTrLblLayerBounds), nullptr, "Show active layer bounds"},
    {T(GetTrLblRawWB), nullptr, "Automatic white balance for RAW images"},
    {T(GetTrLblDrawAlpha), nullptr, "Draw on Alpha transparency"},
    {T(GetTrMnuExpTxtDir), nullptr, "Textures folder"},
    {T(GetTrMnuUseTexture), nullptr, "Use as texture"},
    {T(GetTrMnuMultiline), nullptr, "Display thumbnails in multiline"},
    {T(GetTrLblAutoSelLayer), nullptr, "Auto select layer"},
    {T(GetTrLblNumLayer), nullptr, "Display layer number"},
    {T(GetTrMnuFolderPNG), nullptr, "PNG data folder"},
    {T(GetTrMnuAnimateSel), nullptr, "Animate selection"},
    {T(GetTrMnuOrder), nullptr, "Order"},
    {T(GetTrMnuSendToBack), nullptr, "Send to back"},
    {T(GetTrMnuBringToFront), nullptr, "Bring to front"},
    {T(GetTrMnuUp), nullptr, "Up"},
    {T(GetTrMnuDown), nullptr, "Down"},
    {T(GetTrCharSpacingX), nullptr, "X Spacing"},
    {T(GetTrCharSpacingY), nullptr, "Y Spacing"},
    {T(GetTrLblVistaW7), nullptr, "Vista & Windows 7"},
    {T(GetTrLblDialogXP), nullptr, "Use old style dialog box"},
    {T(GetTrLblApplyToAlpha), nullptr, "Apply to Alpha channel"},
    {T(GetTrLblAutoExpandLayer), nullptr, "Expand layer for drawing"},
    {T(GetTrMnuShellExt), nullptr, "Shell Extension"},
    {T(GetTrLblVistaSkin), nullptr, "Use old interface skin"},
    {T(GetTrMnuPath), nullptr, "Vectorial path"},
    {T(GetTrMnuSelToPath), nullptr, "Convert selection to path"},
    {T(GetTrMnuPathAdd), nullptr, "Add"},
    {T(GetTrMnuPathMove), nullptr, "Move all points"},
    {T(GetTrMnuPathClosed), nullptr, "Close path"},
    {T(GetTrMnuPathBezier), nullptr, "Bezier mode"},
    {T(GetTrMnuPathSymetric), nullptr, "Symetric control points"},
    {T(GetTrMnuPathResetAll), nullptr, "Reset all points"},
    {T(GetTrMnuPathAntialiasAll), nullptr, "Antialias all points"},
    {T(GetTrMnuPathToSel), nullptr, "Convert path to selection"},
    {T(GetTrMnuPathClose), nullptr, "Close"},
    {T(GetTrLblDialogBox), nullptr, "Dialog boxes"},
    {T(GetTrLblMemDlgParams), nullptr, "Memorize parameters"},
    {T(GetTrLblLayerOptions), nullptr, "Use layer options"},
};
#undef T
static_assert(std::size(EmptyFallbacks) == 45);
}  // namespace

// The arrays have static storage, so the spans stay valid for the whole run.
std::span<const TLangEntry> LangEntries() { return Entries; }
std::span<const TLangFallback> LangFrenchFallbacks() { return FrenchFallbacks; }
std::span<const TLangFallback> LangEmptyFallbacks() { return EmptyFallbacks; }
