/* A test plug-in: Execute runs the scenario the test chose and leaves what the
   host answered in TestResults. */
#include <stdint.h>
#include <string.h>

#include "extras/plugin/HostInterface.h"

/* A test sets TestScenario and TestParam in the loaded library, lets the host call Execute, then
   reads TestResults up to TestResultCount. Host calls go through Record, which the host must fill
   after RegisterPluginStruct and before Execute. The helpers add their own answers through Note,
   so the position of a result depends on the helpers that ran before it. Changing a call order or
   adding a Note shifts the positions that tests rely on. */
#define EXPORT __attribute__((visibility("default")))

static THostInterface Record;
/* Nothing here writes to it, so the host sees a header of zero bytes with empty texts. */
static char Header[712];
EXPORT int32_t TestLevel = 4;
EXPORT int32_t TestScenario = 0;
/* The argument of scenarios 5 and 7, cast there to the type that the host function takes. */
EXPORT int64_t TestParam = 0;
EXPORT int64_t TestResults[64];
EXPORT int32_t TestResultCount = 0;

EXPORT int32_t RegisterCompatibility(void) { return TestLevel; }
EXPORT void* RegisterPluginHeader(void) { return Header; }
EXPORT THostInterface* RegisterPluginStruct(int32_t Level) {
  (void)Level;
  return &Record;
}

/* Appends one answer; once 64 are stored, further ones are dropped and the count stays at 64. */
static void Note(int64_t Value) {
  if (TestResultCount < 64) TestResults[TestResultCount++] = Value;
}

/* A host bitmap of W x H; its Bitmap field is the argument of the other functions. */
static THostBitmap Make(int32_t W, int32_t H) {
  THostBitmap B;
  memset(&B, 0, sizeof B);
  B.Width = W;
  B.Height = H;
  /* The answer of the creation is noted too, so each use of Make takes one place in the results. */
  Note(Record.HostCreateBitmap(&B));
  return B;
}

/* B must be a bitmap that the host has created, as the rows it returns are written in place.
   RowBytes covers all channels, so the pixel size does not matter. */
static void InvertAll(THostBitmap* B) {
  for (int32_t y = 0; y < B->Height; ++y) {
    uint8_t* Row = Record.HostGetBitmapRow(B, y);
    for (int32_t x = 0; x < B->RowBytes; ++x) Row[x] = (uint8_t)(255 - Row[x]);
  }
}

/* The work area inverted and written back. */
static void InvertWorkArea(void) {
  const THostRect W = Record.WorkArea;
  THostBitmap B = Make(W.Right - W.Left, W.Bottom - W.Top);
  Note(Record.HostGetWorkArea(B.Bitmap));
  InvertAll(&B);
  Note(Record.HostSetWorkArea(B.Bitmap, 1));
  Note(Record.HostFreeBitmap(&B));
}

static int32_t EnumCalls;
/* Returns 0 on the first image and counts its calls, so scenario 9 shows whether the host went on
   after the 0. */
static int32_t StopAtOnce(const char* Name, int32_t W, int32_t H, int32_t Count, int32_t Key) {
  (void)Name, (void)W, (void)H, (void)Count, (void)Key;
  ++EnumCalls;
  return 0;
}

/* Stores 34 answers in a fixed order, the first from Make, which stays within the 64 places. Calls
   whose answer is not noted are there to show that the host returns from them at all. */
static void Hostile(void) {
  /* Seven letters and the closing zero fill the buffer, so a changed letter shows in the
     comparisons below. */
  char Text[8] = "xxxxxxx";
  THostRect R;
  THostBitmap Forged;
  memset(&Forged, 0, sizeof Forged);
  Forged.Width = Forged.Height = 4;
  /* Points at itself, so the pointer is neither null nor unreadable and the host has to recognise
     its own bitmaps to refuse it. */
  Forged.Bitmap = &Forged; /* not a host bitmap */
  THostBitmap Good = Make(4, 4);
  /* null and forged bitmaps */
  Note(Record.HostGetImage(NULL));
  Note(Record.HostGetImage(&Forged));
  Note(Record.HostSetImage(&Forged));
  Note(Record.HostGetWorkArea(NULL));
  Note(Record.HostSetWorkArea(&Forged, 1));
  Note(Record.HostSetLayerImage(&Forged));
  Note(Record.HostSetLayerMask(NULL));
  Note(Record.HostSetSelectionMask(&Forged, 0));
  Note(Record.HostNewImage(&Forged, "x", 0, 0, 0));
  Note(Record.HostDrawThumbnail(&Forged, 0, 0, 0, 0, &R));
  Note(Record.HostDrawThumbnail(Good.Bitmap, 0, 0, 0, 0, NULL));
  Note(Record.HostFreeBitmap(&Forged));
  Note(Record.HostFreeBitmap(NULL));
  Note(Record.HostCreateBitmap(NULL));
  Note(Record.HostGetBitmapRow(NULL, 0) != NULL);
  Note(Record.HostGetBitmapRow(&Forged, 0) != NULL);
  Note((int64_t)Record.HostReleaseBitmapHandle(&Good));
  /* sizes */
  THostBitmap Bad;
  memset(&Bad, 0, sizeof Bad);
  Bad.Width = -1;
  Bad.Height = 10;
  Note(Record.HostCreateBitmap(&Bad));
  /* 100000 x 100000 is 10,000,000,000 pixels, more than 32 bits can count. */
  Bad.Width = Bad.Height = 100000;
  Note(Record.HostCreateBitmap(&Bad));
  /* Good has rows 0 to 3, so this index and the next lie beyond its two ends. */
  Note(Record.HostGetBitmapRow(&Good, 1000000000) != NULL);
  Note(Record.HostGetBitmapRow(&Good, -1) != NULL);
  /* texts */
  Note(Record.HostGetFileName(Text, 0) == Text && strcmp(Text, "xxxxxxx") == 0);
  Note(Record.HostGetProgramFolder(Text, -5) == Text && strcmp(Text, "xxxxxxx") == 0);
  Record.HostGetSettingsFile(NULL, 100);
  Note(Record.HostGetOpenFolder(NULL, 100) == NULL);
  Note(Record.HostSetFileName(NULL));
  Note(Record.HostGetImageByName(Good.Bitmap, NULL));
  /* rectangles and points */
  Record.HostSaveUndoRect(&R, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  Note(R.Left), Note(R.Top), Note(R.Right), Note(R.Bottom);
  Record.HostSaveUndoRect(NULL, 0, 0, 1, 1);
  Record.HostGetLayerBounds(NULL);
  Record.HostGetLayerOffset(NULL);
  /* a nil callback */
  Note(Record.HostEnumImages(NULL));
  Note(Record.HostFreeBitmap(&Good));
  Note(Record.HostFreeBitmap(&Good)); /* freed twice */
}

EXPORT int32_t Execute(void) {
  /* Starts a new list for each run; older values past the new count remain in the array. */
  TestResultCount = 0;
  switch (TestScenario) {
    case 1: /* without image */
      Note(Record.HostGetColorCount());
      Note(Record.HostGetResolution());
      Note(Record.HostGetTransparentColor());
      Note(Record.HostGetImageKind());
      break;
    case 2:
      /* Asks for 1000 colours, then reads the count back to show what the host made of the
         request. */
      Note(Record.HostSetColorCount(1000));
      Note(Record.HostGetColorCount());
      break;
    case 3:
      Note(Record.HostSetWindowState(5));
      Note(Record.HostSetWindowState(3));
      break;
    case 4:
      Note(Record.HostGetSelectionPolygon(NULL));
      break;
    case 5: /* an effect, then fade it */
      InvertWorkArea();
      Note(Record.HostFade((int32_t)TestParam));
      break;
    case 6: { /* the layer mask read, then made opaque */
      THostRect L;
      Record.HostGetLayerBounds(&L);
      THostBitmap B = Make(L.Right - L.Left, L.Bottom - L.Top);
      Note(Record.HostGetLayerMask(B.Bitmap));
      /* The first byte of the mask as it was, noted before the loop overwrites it with 255. The
         results are create, read, this byte, write and free. */
      Note(Record.HostGetBitmapRow(&B, 0)[0]);
      for (int32_t y = 0; y < B.Height; ++y) memset(Record.HostGetBitmapRow(&B, y), 255, (size_t)B.RowBytes);
      Note(Record.HostSetLayerMask(B.Bitmap));
      Note(Record.HostFreeBitmap(&B));
      break;
    }
    case 7:
      /* Notes nothing, so the count stays 0 and a test has to look at the window itself. */
      Record.HostShowWindow((uint64_t)TestParam, 0, 0, 0);
      break;
    case 8:
      InvertWorkArea();
      Note(Record.HostSetImage(NULL));
      break;
    case 9:
      EnumCalls = 0;
      Note(Record.HostEnumImages(StopAtOnce));
      Note(EnumCalls);
      break;
    case 10:
      Hostile();
      break;
    case 11: { /* a tool plug-in after a filter command */
      THostRect R;
      Record.HostSaveUndoRect(&R, 0, 0, 5, 5);
      Note(R.Right);
      Note(Record.HostFade(50));
      Note(Record.HostStroke(3, 0, 0));
      Note(Record.HostSetImage(NULL));
      break;
    }
    case 12:
      InvertWorkArea();
      break;
    default:
      /* An unknown scenario calls no host function and returns 0, unlike the -1 of the others. */
      return 0;
  }
  return -1;
}
