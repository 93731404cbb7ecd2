/* Language libraries for the loader tests, one source built in variants:
     LANG_ID         recorded in $QD_TEST_TQX_LOADED when the library is loaded
     LANG_COMPAT     the answer of GetCompatibility (none when undefined)
     LANG_ALL_NAMES  every entry answers its own name; a format text answers
                     its name, a blank and its built-in text, so that the
                     placeholders stay those of the program
     LANG_CUSTOM     the few entries the edge-case tests need
     LANG_PRN_UNIT   the answer of GetTrPrnUnit
     LANG_DEFAULT_FONT the answer of GetTrDefaultFont */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static const char* Answer(char* buffer, int size, const char* text) {
  snprintf(buffer, (size_t)size + 1, "%s", text);
  return buffer;
}

__attribute__((constructor)) static void Loaded(void) {
  const char* old = getenv("QD_TEST_TQX_LOADED");
  char list[4096];
  snprintf(list, sizeof list, "%s%s;", old ? old : "", LANG_ID);
  setenv("QD_TEST_TQX_LOADED", list, 1);
}

#ifdef LANG_COMPAT
EXPORT const char* GetCompatibility(char* buffer, int size) { return Answer(buffer, size, LANG_COMPAT); }
#endif

#ifdef LANG_ALL_NAMES
static const char* NameAnswer(char* buffer, int size, const char* name, const char* builtIn) {
  if (!strchr(builtIn, '%')) return Answer(buffer, size, name);
  snprintf(buffer, (size_t)size + 1, "%s %s", name, builtIn);
  return buffer;
}
#define QD_LANG_TEXT(name, builtIn) \
  EXPORT const char* name(char* b, int s) { return NameAnswer(b, s, #name, builtIn); }
#define QD_LANG_WORD QD_LANG_TEXT
#define QD_LANG_INT(name) QD_LANG_TEXT(name, "")
#include "widgets/LangEntries.inc"
#endif

#ifdef LANG_PRN_UNIT
EXPORT const char* GetTrPrnUnit(char* b, int s) { return Answer(b, s, LANG_PRN_UNIT); }
#endif

#ifdef LANG_DEFAULT_FONT
EXPORT const char* GetTrDefaultFont(char* b, int s) { return Answer(b, s, LANG_DEFAULT_FONT); }
#endif

#ifdef LANG_CUSTOM
#define ENTRY(name, text) \
  EXPORT const char* name(char* b, int s) { return Answer(b, s, text); }
ENTRY(GetTrStaReady, "")
ENTRY(GetTrStaSaving, "Saving 100%")
ENTRY(GetTrStaOpening, "Opening %s")
ENTRY(GetTrFmtOpacity, "Opacity: %s%%")
ENTRY(GetTrFmtUntitled, "Untitled %d")
ENTRY(GetTrFmtLevel, "Level: %.1f")
ENTRY(GetTrFmtCellSize, "Cell size: %d%")
ENTRY(GetTrFmtDuplicate, "Copy of %s %s")
ENTRY(GetTrFmtCompress, "Compression")
ENTRY(GetOeMsgErrorOpening, "Cannot open \"%d\"")
ENTRY(GetDlgPictureFmt, "%d x %d pixels")
ENTRY(GetTrMnuNew, "Nouveaut\xe9")
ENTRY(GetTrMnuOpen, "\xc3\x96" "ffnen")
ENTRY(GetTrMnuSelection, "&Selection")
ENTRY(GetTrMnuImageProperties, "Image properties")
ENTRY(GetTrLblModeTransparent, "Transparency")
ENTRY(GetTrMnuModeRGBA, "RGBA (Alpha channel)")
ENTRY(GetTrMnuAnimatedGif, "Animated GIF")
ENTRY(GetTrFmtFileDate, "yyyy-MM-dd")
ENTRY(GetShpMsgStreamError, "Invalid data file!")
ENTRY(GetTrFmtAverage, "Moyenne : %.2f")
ENTRY(GetTrFmtMediane, "Mediane: %d")
ENTRY(GetTrLblVistaW7, "")
ENTRY(GetTrMnuPath, "Path")
ENTRY(GetTrMnuPathAdd, "Add point")
ENTRY(GetTrLblPct, "%")
ENTRY(GetDlgYes, "&Yes")

/* A null answer counts as an empty text. */
EXPORT const char* GetTrStaProcessing(char* b, int s) {
  (void)b;
  (void)s;
  return NULL;
}
/* Uses the whole buffer: size characters and the terminating zero. */
EXPORT const char* GetTrMnuClose(char* b, int s) {
  memset(b, 'c', (size_t)s);
  b[s] = 0;
  return b;
}
/* Answers the buffer without writing into it. */
EXPORT const char* GetTrMnuCloseAll(char* b, int s) {
  (void)s;
  return b;
}
/* The library's own texts, longer than an entry may answer; the second one
   has a two-byte character across the bound. */
static char LongText[3000];
static char CutText[1100];
EXPORT const char* GetTrMnuSave(char* b, int s) {
  (void)b;
  (void)s;
  memset(LongText, 'x', sizeof LongText - 1);
  return LongText;
}
EXPORT const char* GetTrMnuSaveAs(char* b, int s) {
  (void)b;
  (void)s;
  memset(CutText, 'a', sizeof CutText - 1);
  CutText[999] = '\xc3';
  CutText[1000] = '\xa9';
  return CutText;
}
#endif
