#pragma once
// Length-prefixed strings of the native files: an Int32 byte count, then the
// bytes. Written as Windows-1252 when the text fits in it (the bytes the format's
// other readers expect), else as UTF-8, cut to 255 bytes at a character
// boundary; read as UTF-8 when valid, else Windows-1252, up to the first zero
// and cut to 255 bytes. A count below 0 or past the end of the data raises EReadError.
#include <string>

#include "platform/Streams.h"

constexpr size_t MaxStoredStringBytes = 255;

void WriteStoredString(TStream& Stream, const std::string& Text);
std::string ReadStoredString(TStream& Stream);
