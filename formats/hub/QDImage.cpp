/*
 * Reads a native file's header through the free function of the same name and copies it into
 * Properties, with the resolution converted to dots per inch.
 */
#include "formats/hub/QDImage.h"

#include "document/LayeredFile.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

void TQDImage::ReadQdiHeader(const std::string& FileName) {
  // Cleared first, so a failed read leaves defaults, not the previous file's values.
  Properties = TQDProperties();
  TFileStream S(FileName, fmOpenRead);
  TQdiHeader H;
  try {
    ::ReadQdiHeader(S, H);
  } catch (const EReadError&) {
    throw EReadError("Invalid data !");
  }
  Properties.Version = H.Version;
  Properties.Width = H.Width;
  Properties.Height = H.Height;
  Properties.Resolution = H.ResolutionX / 1000.0;
  Properties.Comment = H.Comment;
  Properties.ColorCount = H.ColorCount;
}
