#pragma once
// The records handed down one open or one save of the hub, and what one read
// of a picture file learns besides its pixels, so that nothing opens the file
// again to ask.
#include <cstdint>
#include <memory>
#include <string>

#include "document/MyImageLayered.h"

struct TReadRequest {
  bool Quiet = false;          // no events, no messages, reduced previews
  bool SkipErrorMessage = false;  // a failure shows no message (its event is still raised)
  bool LoadFirstLayer = true;  // native file: its first stored item, not its header alone
  bool WholeDocument = false;  // native file: the whole layered document, read once
};

struct TPictureFacts {
  int32_t SourceWidth = 0;  // as the file states it
  int32_t SourceHeight = 0;
  // The colour count the decoder saw; -1 when only the pixels can tell.
  int ColorCount = -1;
  bool GifAnimated = false;
  bool Damaged = false;  // a picture opened with what could be read, which the hub reports
  // Metadata, for the formats that carry EXIF or IPTC.
  bool MetadataFormat = false;
  bool HasExif = false;
  bool HasIptc = false;
  int ExifOrientation = 0;  // the Orientation code, 0 without one
  std::string Comment;
  // Dots per inch: the EXIF value when it says 10 or more, else the file's
  // own header rounded by the program's rule (72 when none).
  double Resolution = 0;
  // The native file read whole (WholeDocument); damaged when cut short.
  std::unique_ptr<TMyImageLayered> Document;
  bool DocumentComplete = true;
};

struct TWriteRequest {
  bool SkipErrorMessage = false;  // a failure shows no message (its event is still raised)
  double Resolution = 0;  // dots per inch written by BMP, JPEG, PNG and TIFF; <= 0 writes none
  std::string Comment;
  bool KeepMetadata = false;
  bool BuildExifForForeign = false;
  // The file the picture came from: its metadata and date are the ones kept.
  std::string SourceFileName;
  bool KeepFileDate = false;  // the written file takes the date of SourceFileName
  bool GifOptimizePalette = true;
  bool GifInterlaced = false;
  bool TargaRle = true;
};
