// The metadata sections of a JPEG (and the directories of a TIFF) from
// outside: scanning, the EXIF and IPTC readers and the in-place patches must
// stay inside the bytes they were given.
#include <cstddef>
#include <cstdint>

#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TimgData jpeg(255);
    TBytesReadStream stream(data, size);
    if (jpeg.ScanJpegSections(stream) || jpeg.HasMetadata()) {
      (void)jpeg.GetComment();
      if (jpeg.IptcInfo) jpeg.IptcInfo->ParseOwnerSection();
      if (jpeg.ExifInfo) {
        (void)jpeg.ExifInfo->GetNumericTagValue("XResolution");
        jpeg.ExifInfo->AdjustImageSize(jpeg.ExifSection()->Data, 600, 800);
      }
      PatchExifResolution(jpeg, 72.5);
      jpeg.SetCommentSection("x");
    }
    TimgData tiff(255);
    TBytesReadStream tiffStream(data, size);
    if (tiff.ReadTiffMetadata(tiffStream)) {
      (void)tiff.ExifInfo->GetTagValueText("Make");
      PatchExifResolution(tiff, 300);
    }
  } catch (const Exception&) {
  }
  return 0;
}
