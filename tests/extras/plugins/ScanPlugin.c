/* A test plug-in whose header, glyph and run come from the file beside it
   (its own path and ".cfg"), one "key=value" a line, so that one library
   copied under many names gives many plug-ins. Compiled three ways:
   SCAN_FULL exports every optional entry point, SCAN_NO_EXECUTE lacks
   Execute, neither gives the required four only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "extras/plugin/HostInterface.h"

/* Load reads the settings file once and fills the static header, glyph and behaviour switches; the
   entry points that depend on them call it first, so their order does not matter. The host must
   have filled Record, the function table handed out by RegisterPluginStruct, before Execute uses
   it to carry out the configured Action. What the host sends the other way, such as a colour, a
   click or the language texts, lands in exported variables that a test can read from the loaded
   library. */
#define EXPORT __attribute__((visibility("default")))

static THostInterface Record;
static TPluginHeader Header;
#ifdef SCAN_FULL
static TPluginLanguage Language;
#endif
static TPluginGlyph Glyph;
static uint8_t GlyphPixels[32 * 64];
static int Loaded;
static char Action[32], HeaderMode[16], GlyphMode[16];
/* Defaults for when the file does not set them: Level answers RegisterCompatibility, Result
   answers Execute. */
static int32_t Level = 4, Result = -1;
static uint64_t WindowId;
EXPORT int32_t ScanAboutCalls;
/* -1 means that the host has not called the matching entry point yet. */
EXPORT int32_t ScanColor = -1, ScanPointX = -1, ScanPointY = -1, ScanPointButton = -1;
/* Must hold at least sizeof(TPluginLanguage) bytes, as RegisterPluginGlyph copies the whole struct
   here. */
EXPORT char ScanLanguage[68];

/* Clears the field first and copies at most Size - 1 characters, so a value that is too long is
   cut and still ends in a zero. */
static void Text(char* Buffer, size_t Size, const char* Value) {
  memset(Buffer, 0, Size);
  strncpy(Buffer, Value, Size - 1);
}

static void Load(void) {
  Dl_info Info;
  char Path[4096], Line[600];
  FILE* F;
  if (Loaded) return;
  /* Set before the file is opened, so a missing file is not looked for again and the defaults
     below stay. */
  Loaded = 1;
  Header.Kind = 0;
  Text(Header.Name, sizeof Header.Name, "Test|Run");
  Glyph.Width = Glyph.Height = 19;
  Glyph.Stride = 60;
  Glyph.Rows = GlyphPixels;
  /* A pattern that wraps at 256: byte 36 is 252, byte 37 is 3. */
  for (int i = 0; i < (int)sizeof GlyphPixels; ++i) GlyphPixels[i] = (uint8_t)(i * 7);
  /* The address of a function in this library gives the path of this very copy, which is what lets
     copies under other names read other settings. */
  if (!dladdr((void*)&Load, &Info) || !Info.dli_fname) return;
  snprintf(Path, sizeof Path, "%s.cfg", Info.dli_fname);
  F = fopen(Path, "r");
  if (!F) return;
  while (fgets(Line, sizeof Line, F)) {
    /* Both marks are found before either is overwritten. Splitting at the first '=' leaves later
       ones in the value. */
    char* Eq = strchr(Line, '=');
    char* End = strchr(Line, '\n');
    if (End) *End = 0;
    if (!Eq) continue;
    *Eq++ = 0;
    if (!strcmp(Line, "Name")) Text(Header.Name, sizeof Header.Name, Eq);
    if (!strcmp(Line, "Version")) Text(Header.Version, sizeof Header.Version, Eq);
    if (!strcmp(Line, "Kind")) Header.Kind = atoi(Eq);
    if (!strcmp(Line, "Author")) Text(Header.Author, sizeof Header.Author, Eq);
    if (!strcmp(Line, "Description")) Text(Header.Description, sizeof Header.Description, Eq);
    if (!strcmp(Line, "HostVersion")) Text(Header.HostVersion, sizeof Header.HostVersion, Eq);
    /* Base 0 accepts hexadecimal with 0x as well as decimal, while Window below is read as
       decimal. */
    if (!strcmp(Line, "Flags")) Header.Flags = (uint32_t)strtoul(Eq, NULL, 0);
    if (!strcmp(Line, "Level")) Level = atoi(Eq);
    if (!strcmp(Line, "Result")) Result = atoi(Eq);
    if (!strcmp(Line, "Action")) Text(Action, sizeof Action, Eq);
    if (!strcmp(Line, "Header")) Text(HeaderMode, sizeof HeaderMode, Eq);
    if (!strcmp(Line, "Glyph")) Text(GlyphMode, sizeof GlyphMode, Eq);
    if (!strcmp(Line, "GlyphWidth")) Glyph.Width = atoi(Eq);
    if (!strcmp(Line, "GlyphStride")) Glyph.Stride = atoi(Eq);
    if (!strcmp(Line, "Window")) WindowId = strtoull(Eq, NULL, 10);
  }
  fclose(F);
  /* Done after the loop so that it overrides the texts, Kind and Flags from the file. */
  if (!strcmp(HeaderMode, "nozero")) { /* every text field full, without a zero */
    memset(Header.Name, 'A', sizeof Header.Name);
    memset(Header.Version, 'V', sizeof Header.Version);
    memset(Header.Author, 'W', sizeof Header.Author);
    memset(Header.Description, 'D', sizeof Header.Description);
    memset(Header.HostVersion, '7', sizeof Header.HostVersion);
    Header.Kind = 4;
    Header.Flags = 0x01010101;
  }
  if (!strcmp(GlyphMode, "nullrows")) Glyph.Rows = NULL;
}

EXPORT int32_t RegisterCompatibility(void) {
  Load();
  return Level;
}

EXPORT void* RegisterPluginHeader(void) {
  Load();
  return !strcmp(HeaderMode, "null") ? NULL : &Header;
}

/* Ignores the level and does not call Load, as Record takes nothing from the file. */
EXPORT THostInterface* RegisterPluginStruct(int32_t L) {
  (void)L;
  return &Record;
}

#ifndef SCAN_NO_EXECUTE
/* Inverts the whole work area of the run's image. */
static void InvertWorkArea(void) {
  /* Right and Bottom are exclusive: a work area from 10 to 50 gives a bitmap 40 wide. */
  const THostRect W = Record.WorkArea;
  THostBitmap B;
  memset(&B, 0, sizeof B);
  B.Width = W.Right - W.Left;
  B.Height = W.Bottom - W.Top;
  if (!Record.HostCreateBitmap(&B)) return;
  Record.HostGetWorkArea(B.Bitmap);
  for (int32_t y = 0; y < B.Height; ++y) {
    uint8_t* Row = Record.HostGetBitmapRow(&B, y);
    /* Runs over RowBytes, not Width, so the bytes of all channels are inverted whatever the pixel
       size. */
    for (int32_t x = 0; x < B.RowBytes; ++x) Row[x] = (uint8_t)(255 - Row[x]);
  }
  Record.HostSetWorkArea(B.Bitmap, 1);
  Record.HostFreeBitmap(&B);
}

EXPORT int32_t Execute(void) {
  Load();
  if (!strcmp(Action, "invert")) InvertWorkArea();
  if (!strcmp(Action, "resize")) {
    THostBitmap B;
    memset(&B, 0, sizeof B);
    /* Twice as wide at the same height; Right and Bottom serve as the size, which holds for bounds
       that start at 0. */
    B.Width = Record.ImageBounds.Right * 2;
    B.Height = Record.ImageBounds.Bottom;
    if (Record.HostCreateBitmap(&B)) {
      Record.HostSetImage(B.Bitmap);
      Record.HostFreeBitmap(&B);
    }
  }
  if (!strcmp(Action, "hidemain")) Record.HostSetWindowState(3);
  /* notes its window (which it showed itself) and returns with it shown */
  if (!strcmp(Action, "show")) Record.HostShowWindow(WindowId, 1, 0, 0);
  if (!strcmp(Action, "newimage")) {
    THostBitmap B;
    memset(&B, 0, sizeof B);
    B.Width = B.Height = 8;
    /* The current image is changed first, so one run both edits an image and makes another. */
    InvertWorkArea();
    if (Record.HostCreateBitmap(&B)) {
      Record.HostNewImage(B.Bitmap, "made", 0, 1 << 24, HOST_CL_NONE);
      Record.HostFreeBitmap(&B);
    }
  }
  /* The configured value is returned even if a host call above failed. */
  return Result;
}
#endif

#ifdef SCAN_FULL
EXPORT void* RegisterPluginLanguage(void) {
  Load();
  return &Language;
}

EXPORT const TPluginGlyph* RegisterPluginGlyph(void) {
  Load();
  /* Snapshots the language texts at this moment, so what the host wrote into Language before
     asking for the glyph becomes visible to the test. */
  memcpy(ScanLanguage, &Language, sizeof Language);
  return !strcmp(GlyphMode, "none") ? NULL : &Glyph;
}

EXPORT void AboutPlugin(void) { ++ScanAboutCalls; }

EXPORT void SetColorPicker(int32_t Color) { ScanColor = Color; }

EXPORT void SetPointClick(int32_t X, int32_t Y, int32_t Button) {
  ScanPointX = X;
  ScanPointY = Y;
  ScanPointButton = Button;
}

/* Ends the process, so a host that calls this entry point cannot go unnoticed. */
EXPORT void* RegisterApplication(void) { abort(); }
#endif
