#pragma once
// The thumbnail the desktop's file managers show for a native file: the
// stored thumbnail of a layered image (.qdi), or the rendered thumbnail of a
// selection (.qds) or a path (.qdv), no larger than Size x Size.
#include <string>

#include "platform/Bitmap.h"
#include "platform/Streams.h"

enum class TNativeFileKind { Image, Selection, Path };

// By the lower-cased extension; false for any other file.
bool NativeFileKind(const std::string& FileName, TNativeFileKind& Kind);
// 24-bit, shrunk (aspect kept) when a side exceeds Size, never enlarged.
// Bad data raises the readers' errors; a file without a picture raises
// EReadError.
TBitmap ReadNativeThumbnail(TStream& Stream, TNativeFileKind Kind, int Size);
// PNG bytes of a picture, as the thumbnailer writes them.
void WriteThumbnailPng(const TBitmap& Picture, TStream& Stream);
