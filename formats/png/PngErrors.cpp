/*
 * Holds the message texts the PNG codec's exceptions carry and turns zlib result codes into
 * readable reasons. The codec passes a text to RaisePngError together with the exception class to
 * throw. Decompression failures take a second path: RaisePngZlibError joins a fixed prefix to the
 * phrase ZlibErrorText picks for the code, then throws.
 */
#include "formats/png/PngErrors.h"

namespace pnglang {
// Raised by the IDAT inflater when the CRC stored after a chunk differs from the one computed over
// its type and data.
const char* const EPngInvalidCRCText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
const char* const EPNGInvalidFileHeaderText =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.";
const char* const EPNGUnexpectedEndText =
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.";
const char* const EPNGIHDRNotFirstText =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    "first)";
const char* const EPNGInvalidIHDRText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted";
const char* const EPNGSizeExceedsText =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.";
const char* const EPNGUnknownCompressionText =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.";
const char* const EPNGUnknownInterlaceText =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
const char* const EPNGUnknownCriticalChunkText =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
const char* const EPNGNoImageDataText = "This \"Portable Network Graphics\" image contains no data.";
// Raised when the inflater still needs compressed bytes but the next chunk is not an IDAT.
const char* const EPNGMissingMultipleIDATText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// A prefix, not a whole message: the reason is appended directly, so the trailing space must stay.
// The row decoder also appends its own "invalid filter type" here.
const char* const EPNGZLIBErrorText =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
// Image data of colour type 3 raises this if no palette was read before it.
const char* const EPNGInvalidPaletteText = "The \"Portable Network Graphics\" image contains an invalid palette.";
const char* const EPNGHeaderNotPresentText =
    "This operation is not valid because the current image contains no valid header.";
const char* const EPNGInvalidNewSizeText = "The new size provided for image resizing is invalid.";
const char* const EPNGOutMemoryText =
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.";
const char* const EPNGCannotAddChunkText =
    "The program tried to add a existent critical chunk to the current image which is not allowed.";
const char* const EPNGCannotAddInvalidImageText =
    "It's not allowed to add a new chunk because the current image is invalid.";
const char* const EPNGCannotAssignChunkText = "The chunks must be compatible to be assigned.";
const char* const EPNGUnknownPalEntryText = "There is no such palette entry.";
}  // namespace pnglang

std::string ZlibErrorText(int code) {
  switch (code) {
    case -6: return "incompatible version (-6)";
    case -5: return "buffer error (-5)";
    case -4: return "insufficient memory (-4)";
    case -3: return "data error (-3)";
    case -2: return "stream error (-2)";
    case -1: return "file error (-1)";
    case 0: return "(0)";
    // No failure to zlib itself, but TIdatInflater::Fill raises it when the compressed data ends
    // before the picture's rows are full.
    case 1: return "stream end (1)";
    case 2: return "need dictionary (2)";
    // A code outside -6 to 2 keeps just its number: 7 gives "(7)".
    default: return "(" + std::to_string(code) + ")";
  }
}

// Declared [[noreturn]], which holds because RaisePngError always throws. Code -3 ends the message
// with "Description: data error (-3)".
void RaisePngZlibError(int code) {
  RaisePngError<EPNGZLIBError>(std::string(pnglang::EPNGZLIBErrorText) + ZlibErrorText(code));
}
