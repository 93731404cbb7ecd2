#pragma once
// Errors of the PNG codec. Their English texts never reach the user: the
// open/save hub catches them and shows its own message.
#include <string>

#include "platform/Exceptions.h"

QD_EXCEPTION(EPngError, Exception)
QD_EXCEPTION(EPNGInvalidFileHeader, Exception)
QD_EXCEPTION(EPngUnexpectedEnd, Exception)
QD_EXCEPTION(EPNGIHDRNotFirst, Exception)
QD_EXCEPTION(EPngInvalidIHDR, Exception)
QD_EXCEPTION(EPNGSizeExceeds, Exception)
QD_EXCEPTION(EPNGUnknownCompression, Exception)
QD_EXCEPTION(EPNGUnknownInterlace, Exception)
QD_EXCEPTION(EPNGUnknownCriticalChunk, Exception)
QD_EXCEPTION(EPNGNoImageData, Exception)
QD_EXCEPTION(EPNGMissingMultipleIDAT, Exception)
QD_EXCEPTION(EPNGZLIBError, Exception)
QD_EXCEPTION(EPNGInvalidPalette, Exception)
QD_EXCEPTION(EPNGInvalidCRC, Exception)
QD_EXCEPTION(EPNGHeaderNotPresent, Exception)
QD_EXCEPTION(EPNGInvalidNewSize, Exception)
QD_EXCEPTION(EPNGOutMemory, Exception)

namespace pnglang {
extern const char* const EPngInvalidCRCText;
extern const char* const EPNGInvalidFileHeaderText;
extern const char* const EPNGUnexpectedEndText;
extern const char* const EPNGIHDRNotFirstText;
extern const char* const EPNGInvalidIHDRText;
extern const char* const EPNGSizeExceedsText;
extern const char* const EPNGUnknownCompressionText;
extern const char* const EPNGUnknownInterlaceText;
extern const char* const EPNGUnknownCriticalChunkText;
extern const char* const EPNGNoImageDataText;
extern const char* const EPNGMissingMultipleIDATText;
extern const char* const EPNGZLIBErrorText;
extern const char* const EPNGInvalidPaletteText;
extern const char* const EPNGHeaderNotPresentText;
extern const char* const EPNGInvalidNewSizeText;
extern const char* const EPNGOutMemoryText;
extern const char* const EPNGCannotAddChunkText;
extern const char* const EPNGCannotAddInvalidImageText;
extern const char* const EPNGCannotAssignChunkText;
extern const char* const EPNGUnknownPalEntryText;
}  // namespace pnglang

// Every failure of the codec goes through here.
template <class ExceptionClass>
[[noreturn]] void RaisePngError(const std::string& text) {
  throw ExceptionClass(text);
}

// The zlib result code as the decompression error appends it ("data error (-3)").
std::string ZlibErrorText(int code);

// EPNGZLIBError for a zlib result code.
[[noreturn]] void RaisePngZlibError(int code);
