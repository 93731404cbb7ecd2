/* The plug-in records as a C compiler lays them out: every field's offset,
   checked at compile time and reported to the tests. */
#include <stddef.h>

#include "extras/plugin/HostInterface.h"
#include "HostLayoutC.h"

/* Goes through the fields of THostInterface and THostBitmap twice with the same macro names but a
   different FIELD each time. The first pass builds exported tables of name, compiled offset and
   expected offset, each closed by a row for the record's size; the second turns the same entries
   into compile-time assertions. A field that is added, moved or resized has to be entered in both
   passes with the same number, since a pass does not notice a field missing from its list. */
#define FIELD(T, F, O) {#F, offsetof(T, F), (O)},
/* The 32-bit record's offsets; a function slot at 32-bit offset o lies at 56 + 2 (o - 48). */
#define SLOT(F, O) FIELD(THostInterface, F, 56 + 2 * ((O) - 48))

/* SLOT doubles the distance from 48 because a function pointer takes 8 bytes here instead of 4:
   HostGetImage, at 56 in the 32-bit record, is expected at 56 + 2 * 8 = 72. The last slot,
   HostGetLayerOffset, comes to 56 + 2 * 196 = 448, and its 8 bytes end at the 456 of the size row.
   In that row Offset and Expected hold sizes, not offsets. */
const THostLayoutField HostInterfaceLayoutC[] = {
    FIELD(THostInterface, MainWindow, 0) FIELD(THostInterface, ImageOpen, 8)
    FIELD(THostInterface, SelectionShown, 12) FIELD(THostInterface, WorkArea, 16)
    FIELD(THostInterface, ImageBounds, 32) FIELD(THostInterface, ThemesEnabled, 48)
    SLOT(HostBeginBusy, 48) SLOT(HostEndBusy, 52) SLOT(HostGetImage, 56) SLOT(HostSetImage, 60)
    SLOT(HostGetWorkArea, 64) SLOT(HostSetWorkArea, 68) SLOT(HostGetTransparentColor, 72)
    SLOT(HostSetTransparentColor, 76) SLOT(HostGetColorCount, 80) SLOT(HostSetColorCount, 84)
    SLOT(HostNewImage, 88) SLOT(HostShowForm, 92) SLOT(HostFade, 96) SLOT(HostStroke, 100)
    SLOT(HostGetSelectionMask, 104) SLOT(HostSetSaved, 108) SLOT(HostGetFileName, 112)
    SLOT(HostGetProgramFolder, 116) SLOT(HostGetOpenFolder, 120) SLOT(HostGetSaveFolder, 124)
    SLOT(HostGetPluginFolder, 128) SLOT(HostGetSettingsFile, 132) SLOT(HostSetFileName, 136)
    SLOT(HostGetImageByName, 140) SLOT(HostDrawThumbnail, 144) SLOT(HostDrawThumbnailByName, 148)
    SLOT(HostEnumImages, 152)
    SLOT(HostShowWindow, 156) SLOT(HostCreateBitmap, 160) SLOT(HostFreeBitmap, 164)
    SLOT(HostReleaseBitmapHandle, 168) SLOT(HostGetBitmapRow, 172)
    SLOT(HostGetWorkAreaMask, 176) SLOT(HostGetResolution, 180) SLOT(HostSetResolution, 184)
    SLOT(HostSetSelectionMask, 188) SLOT(HostSaveUndoRect, 192) SLOT(HostSetWindowState, 196)
    SLOT(HostGetSelectionPolygon, 200) SLOT(Reserved, 204)
    SLOT(HostGetLayerBounds, 208) SLOT(HostGetLayerImage, 212) SLOT(HostSetLayerImage, 216)
    SLOT(HostGetLayerMask, 220) SLOT(HostSetLayerMask, 224) SLOT(HostGetWorkAreaLayerMask, 228)
    SLOT(HostSetWorkAreaLayerMask, 232) SLOT(HostSetPreviewMode, 236) SLOT(HostGetImageKind, 240)
    SLOT(HostGetLayerOffset, 244)
    {"sizeof", sizeof(THostInterface), 456},
};
/* Counts the size row too. The header declares the table without a length, so other files can't
   take its sizeof and need this number. */
const int HostInterfaceLayoutCCount = (int)(sizeof(HostInterfaceLayoutC) / sizeof(HostInterfaceLayoutC[0]));

/* These offsets are written as they are, without SLOT. */
const THostLayoutField HostBitmapLayoutC[] = {
    FIELD(THostBitmap, Size, 0) FIELD(THostBitmap, Width, 4) FIELD(THostBitmap, Height, 8)
    FIELD(THostBitmap, RowBytes, 12) FIELD(THostBitmap, Stride, 16) FIELD(THostBitmap, BytesPerPixel, 20)
    FIELD(THostBitmap, ImageSize, 24) FIELD(THostBitmap, Row, 32) FIELD(THostBitmap, Bitmap, 40)
    FIELD(THostBitmap, Handle, 48)
    {"sizeof", sizeof(THostBitmap), 56},
};
const int HostBitmapLayoutCCount = (int)(sizeof(HostBitmapLayoutC) / sizeof(HostBitmapLayoutC[0]));

/* The same, refused by the compiler when one differs. */
#undef FIELD
/* SLOT needs no second definition: its body is expanded where it is used, so from here on it picks
   up this FIELD. The semicolon belongs to the macro because the entries below follow each other
   with no separator. The message joins into text such as THostBitmap.Row. */
#define FIELD(T, F, O) _Static_assert(offsetof(T, F) == (O), #T "." #F);
FIELD(THostInterface, MainWindow, 0) FIELD(THostInterface, ImageOpen, 8)
FIELD(THostInterface, SelectionShown, 12) FIELD(THostInterface, WorkArea, 16)
FIELD(THostInterface, ImageBounds, 32) FIELD(THostInterface, ThemesEnabled, 48)
SLOT(HostBeginBusy, 48) SLOT(HostEndBusy, 52) SLOT(HostGetImage, 56) SLOT(HostSetImage, 60)
SLOT(HostGetWorkArea, 64) SLOT(HostSetWorkArea, 68) SLOT(HostGetTransparentColor, 72)
SLOT(HostSetTransparentColor, 76) SLOT(HostGetColorCount, 80) SLOT(HostSetColorCount, 84)
SLOT(HostNewImage, 88) SLOT(HostShowForm, 92) SLOT(HostFade, 96) SLOT(HostStroke, 100)
SLOT(HostGetSelectionMask, 104) SLOT(HostSetSaved, 108) SLOT(HostGetFileName, 112)
SLOT(HostGetProgramFolder, 116) SLOT(HostGetOpenFolder, 120) SLOT(HostGetSaveFolder, 124)
SLOT(HostGetPluginFolder, 128) SLOT(HostGetSettingsFile, 132) SLOT(HostSetFileName, 136)
SLOT(HostGetImageByName, 140) SLOT(HostDrawThumbnail, 144) SLOT(HostDrawThumbnailByName, 148)
SLOT(HostEnumImages, 152)
SLOT(HostShowWindow, 156) SLOT(HostCreateBitmap, 160) SLOT(HostFreeBitmap, 164)
SLOT(HostReleaseBitmapHandle, 168) SLOT(HostGetBitmapRow, 172)
SLOT(HostGetWorkAreaMask, 176) SLOT(HostGetResolution, 180) SLOT(HostSetResolution, 184)
SLOT(HostSetSelectionMask, 188) SLOT(HostSaveUndoRect, 192) SLOT(HostSetWindowState, 196)
SLOT(HostGetSelectionPolygon, 200) SLOT(Reserved, 204)
SLOT(HostGetLayerBounds, 208) SLOT(HostGetLayerImage, 212) SLOT(HostSetLayerImage, 216)
SLOT(HostGetLayerMask, 220) SLOT(HostSetLayerMask, 224) SLOT(HostGetWorkAreaLayerMask, 228)
SLOT(HostSetWorkAreaLayerMask, 232) SLOT(HostSetPreviewMode, 236) SLOT(HostGetImageKind, 240)
SLOT(HostGetLayerOffset, 244)
FIELD(THostBitmap, Size, 0) FIELD(THostBitmap, Width, 4) FIELD(THostBitmap, Height, 8)
FIELD(THostBitmap, RowBytes, 12) FIELD(THostBitmap, Stride, 16) FIELD(THostBitmap, BytesPerPixel, 20)
FIELD(THostBitmap, ImageSize, 24) FIELD(THostBitmap, Row, 32) FIELD(THostBitmap, Bitmap, 40)
FIELD(THostBitmap, Handle, 48)
_Static_assert(sizeof(THostInterface) == 456, "THostInterface size");
/* Offsets say nothing about what follows the last field, so the sizes are asserted separately. */
_Static_assert(sizeof(THostBitmap) == 56, "THostBitmap size");
