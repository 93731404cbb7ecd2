/* The records a Quadrivelle plug-in (".qdl", a 64-bit ELF shared object with
   the C calling convention) shares with its host. Plain C, no other header of
   the program needed.

   The plug-in owns one THostInterface, whose address its RegisterPluginStruct
   returns; the host fills it before each Execute or AboutPlugin call: the data
   fields always, the function slots of levels 1 to the level the plug-in's
   RegisterCompatibility declared. Slots of higher levels keep what the plug-in
   put there; Reserved is never written.

   Booleans are -1 (success) and 0 (refusal); a refusal changes nothing.
   Colours are 0x00BBGGRR, HOST_CL_NONE meaning no colour. Texts handed to the
   host are UTF-8 or Windows-1252 (read as UTF-8 when valid); file names come
   back as the file system's bytes, cut at a character boundary to MaxLen.
   A bitmap argument is the Bitmap field of a THostBitmap made by
   HostCreateBitmap: 24 bits per pixel (blue, green, red), rows padded to
   4 bytes, each row's address asked for with HostGetBitmapRow. */
#ifndef QUADRIVELLE_HOST_INTERFACE_H
#define QUADRIVELLE_HOST_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_CL_NONE 0x1FFFFFFF

typedef struct THostRect {
  int32_t Left, Top, Right, Bottom; /* right and bottom exclusive */
} THostRect;

typedef struct THostPoint {
  int32_t X, Y;
} THostPoint;

typedef struct THostBitmap {
  int32_t Size;          /* set to 56 by the host */
  int32_t Width;         /* set by the caller */
  int32_t Height;        /* set by the caller */
  int32_t RowBytes;      /* Width * 3 */
  int32_t Stride;        /* RowBytes rounded up to a multiple of 4 */
  int32_t BytesPerPixel; /* 3 */
  int32_t ImageSize;     /* Stride * Height */
  int32_t Padding;
  uint8_t* Row;          /* the top row after creation; the last row asked for */
  void* Bitmap;          /* the host bitmap, the argument of the other functions */
  uint64_t Handle;       /* 0: no system bitmap handle on this platform */
} THostBitmap;

/* 0 stops the enumeration. Name: 256 bytes, at most 255 and a zero. */
typedef int32_t (*TEnumImagesCallback)(const char* Name, int32_t Width, int32_t Height, int32_t ColorCount,
                                       int32_t TransparentColor);

typedef struct THostInterface {
  uint64_t MainWindow;    /* native id of the main window, 0 where none */
  int32_t ImageOpen;      /* -1 when an image is active */
  int32_t SelectionShown; /* -1 when its selection is shown */
  THostRect WorkArea;     /* the work rectangle, active-layer coordinates */
  THostRect ImageBounds;  /* 0, 0, canvas width and height */
  int32_t ThemesEnabled;  /* -1 */
  int32_t Padding;

  /* Level 1 */
  void (*HostBeginBusy)(const char* Text, int32_t Hourglass);
  void (*HostEndBusy)(void);
  int32_t (*HostGetImage)(void* Bitmap);
  int32_t (*HostSetImage)(void* Bitmap);
  int32_t (*HostGetWorkArea)(void* Bitmap);
  int32_t (*HostSetWorkArea)(void* Bitmap, int32_t Mode);
  int32_t (*HostGetTransparentColor)(void);
  int32_t (*HostSetTransparentColor)(int32_t Color);
  int32_t (*HostGetColorCount)(void);
  int32_t (*HostSetColorCount)(int32_t Count);
  int32_t (*HostNewImage)(void* Bitmap, const char* Name, int32_t Mode, int32_t ColorCount, int32_t TransparentColor);
  void (*HostShowForm)(void* Form, int32_t Mode, int32_t Center, int32_t Wait);
  int32_t (*HostFade)(int32_t Percent);
  int32_t (*HostStroke)(int32_t Width, int32_t Color, int32_t Smooth);
  int32_t (*HostGetSelectionMask)(void* Bitmap);
  void (*HostSetSaved)(void);
  char* (*HostGetFileName)(char* Dest, int32_t MaxLen);
  char* (*HostGetProgramFolder)(char* Dest, int32_t MaxLen);
  char* (*HostGetOpenFolder)(char* Dest, int32_t MaxLen);
  char* (*HostGetSaveFolder)(char* Dest, int32_t MaxLen);
  char* (*HostGetPluginFolder)(char* Dest, int32_t MaxLen);
  void (*HostGetSettingsFile)(char* Dest, int32_t MaxLen);
  int32_t (*HostSetFileName)(const char* Name);
  int32_t (*HostGetImageByName)(void* Bitmap, const char* Name);
  int32_t (*HostDrawThumbnail)(void* Dest, int32_t BackColor, int32_t Margin, int32_t ShadowSize, int32_t ShadowColor,
                               THostRect* Rect);
  int32_t (*HostDrawThumbnailByName)(void* Dest, const char* Name, int32_t BackColor, int32_t Margin,
                                     int32_t ShadowSize, int32_t ShadowColor, THostRect* Rect);
  int32_t (*HostEnumImages)(TEnumImagesCallback Callback);

  /* Level 2 */
  void (*HostShowWindow)(uint64_t Window, int32_t Mode, int32_t Center, int32_t Wait);
  int32_t (*HostCreateBitmap)(THostBitmap* Bitmap);
  int32_t (*HostFreeBitmap)(THostBitmap* Bitmap);
  uint64_t (*HostReleaseBitmapHandle)(THostBitmap* Bitmap);
  uint8_t* (*HostGetBitmapRow)(THostBitmap* Bitmap, int32_t Row);

  /* Level 3 */
  int32_t (*HostGetWorkAreaMask)(void* Bitmap);
  int32_t (*HostGetResolution)(void);
  int32_t (*HostSetResolution)(int32_t Value);
  int32_t (*HostSetSelectionMask)(void* Mask, int32_t LayerSized);
  void (*HostSaveUndoRect)(THostRect* Rect, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  int32_t (*HostSetWindowState)(int32_t Code);
  int32_t (*HostGetSelectionPolygon)(THostPoint* Points);

  void* Reserved;

  /* Level 4 */
  void (*HostGetLayerBounds)(THostRect* Rect);
  int32_t (*HostGetLayerImage)(void* Bitmap);
  int32_t (*HostSetLayerImage)(void* Bitmap);
  int32_t (*HostGetLayerMask)(void* Bitmap);
  int32_t (*HostSetLayerMask)(void* Bitmap);
  int32_t (*HostGetWorkAreaLayerMask)(void* Bitmap);
  int32_t (*HostSetWorkAreaLayerMask)(void* Bitmap);
  void (*HostSetPreviewMode)(int32_t On);
  int32_t (*HostGetImageKind)(void);
  void (*HostGetLayerOffset)(THostPoint* Point);
} THostInterface;

/* What RegisterPluginHeader returns. Texts are zero-terminated in their
   buffers (a full buffer needs no zero). Kind: 0 filter, 1 image, 2 import,
   3 export, 4 tool. HostVersion: empty or beginning with "7". */
typedef struct TPluginHeader {
  char Name[64]; /* "Group|Item" */
  char Version[64];
  int32_t Kind;
  char Author[64];
  char Description[256];
  char HostVersion[256];
  uint32_t Flags;
} TPluginHeader;

/* What RegisterPluginLanguage returns; the host writes into it before each use. */
typedef struct TPluginLanguage {
  char Code[4];  /* "FR" */
  char Name[64]; /* "French/Français" */
} TPluginLanguage;

/* What RegisterPluginGlyph returns, alive until the library is unloaded: a
   19 x 19 picture, 24 bits per pixel (blue, green, red), row y at
   Rows + y * Stride; its bottom-right pixel is the transparent colour. */
typedef struct TPluginGlyph {
  int32_t Width, Height, Stride;
  const uint8_t* Rows;
} TPluginGlyph;

/* The entry points a plug-in exports (C names, looked up after every load):
     int32_t RegisterCompatibility(void);          required: level 1 to 4
     TPluginHeader* RegisterPluginHeader(void);    required
     THostInterface* RegisterPluginStruct(int32_t Level);  required
     int32_t Execute(void);                        required: non-zero is success
     TPluginLanguage* RegisterPluginLanguage(void);
     const TPluginGlyph* RegisterPluginGlyph(void);
     void AboutPlugin(void);                       without it the host shows its own box
     void SetColorPicker(int32_t Color);           colours picked while it runs
     void SetPointClick(int32_t X, int32_t Y, int32_t Button);  points clicked (0 left, 1 right)
     void* RegisterApplication(void);              looked up, never called
   The plug-in runs in the program's process: one that crashes ends the program. */

/* The layout every host and plug-in agrees on (x86-64). */
#ifdef __cplusplus
#define HOST_STATIC_ASSERT static_assert
#else
#define HOST_STATIC_ASSERT _Static_assert
#endif
#define HOST_CHECK_OFFSET(T, F, O) HOST_STATIC_ASSERT(offsetof(T, F) == (O), #T "." #F " at " #O)
#include <stddef.h>
HOST_STATIC_ASSERT(sizeof(void*) == 8, "plug-ins are 64-bit");
HOST_STATIC_ASSERT(sizeof(THostRect) == 16, "THostRect is 16 bytes");
HOST_STATIC_ASSERT(sizeof(THostPoint) == 8, "THostPoint is 8 bytes");
HOST_STATIC_ASSERT(sizeof(THostBitmap) == 56, "THostBitmap is 56 bytes");
HOST_CHECK_OFFSET(THostBitmap, Size, 0);
HOST_CHECK_OFFSET(THostBitmap, Width, 4);
HOST_CHECK_OFFSET(THostBitmap, Height, 8);
HOST_CHECK_OFFSET(THostBitmap, RowBytes, 12);
HOST_CHECK_OFFSET(THostBitmap, Stride, 16);
HOST_CHECK_OFFSET(THostBitmap, BytesPerPixel, 20);
HOST_CHECK_OFFSET(THostBitmap, ImageSize, 24);
HOST_CHECK_OFFSET(THostBitmap, Row, 32);
HOST_CHECK_OFFSET(THostBitmap, Bitmap, 40);
HOST_CHECK_OFFSET(THostBitmap, Handle, 48);
HOST_STATIC_ASSERT(sizeof(THostInterface) == 456, "THostInterface is 456 bytes");
HOST_CHECK_OFFSET(THostInterface, MainWindow, 0);
HOST_CHECK_OFFSET(THostInterface, ImageOpen, 8);
HOST_CHECK_OFFSET(THostInterface, SelectionShown, 12);
HOST_CHECK_OFFSET(THostInterface, WorkArea, 16);
HOST_CHECK_OFFSET(THostInterface, ImageBounds, 32);
HOST_CHECK_OFFSET(THostInterface, ThemesEnabled, 48);
HOST_CHECK_OFFSET(THostInterface, HostBeginBusy, 56);
HOST_CHECK_OFFSET(THostInterface, HostEnumImages, 264);
HOST_CHECK_OFFSET(THostInterface, HostShowWindow, 272);
HOST_CHECK_OFFSET(THostInterface, HostGetBitmapRow, 304);
HOST_CHECK_OFFSET(THostInterface, HostGetWorkAreaMask, 312);
HOST_CHECK_OFFSET(THostInterface, HostGetSelectionPolygon, 360);
HOST_CHECK_OFFSET(THostInterface, Reserved, 368);
HOST_CHECK_OFFSET(THostInterface, HostGetLayerBounds, 376);
HOST_CHECK_OFFSET(THostInterface, HostGetLayerOffset, 448);
HOST_STATIC_ASSERT(sizeof(TPluginHeader) == 712, "TPluginHeader is 712 bytes");
HOST_CHECK_OFFSET(TPluginHeader, Version, 64);
HOST_CHECK_OFFSET(TPluginHeader, Kind, 128);
HOST_CHECK_OFFSET(TPluginHeader, Author, 132);
HOST_CHECK_OFFSET(TPluginHeader, Description, 196);
HOST_CHECK_OFFSET(TPluginHeader, HostVersion, 452);
HOST_CHECK_OFFSET(TPluginHeader, Flags, 708);
HOST_STATIC_ASSERT(sizeof(TPluginLanguage) == 68, "TPluginLanguage is 68 bytes");
HOST_CHECK_OFFSET(TPluginLanguage, Name, 4);
HOST_CHECK_OFFSET(TPluginGlyph, Rows, 16);
#undef HOST_CHECK_OFFSET
#undef HOST_STATIC_ASSERT

#ifdef __cplusplus
}
#endif

#endif
