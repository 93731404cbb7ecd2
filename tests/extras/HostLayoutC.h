#pragma once
/* Offsets of the plug-in records as compiled by a C compiler (HostLayoutC.c). */
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef struct THostLayoutField {
  const char* Name;
  size_t Offset;   /* as compiled */
  size_t Expected; /* as the x86-64 layout says */
} THostLayoutField;
extern const THostLayoutField HostInterfaceLayoutC[];
extern const int HostInterfaceLayoutCCount;
extern const THostLayoutField HostBitmapLayoutC[];
extern const int HostBitmapLayoutCCount;
#ifdef __cplusplus
}
#endif
