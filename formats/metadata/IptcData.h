#pragma once
// The IPTC datasets of a JPEG APP13 section: the 0x0404 resource of its
// "Photoshop 3.0" block, read as (record, dataset, bytes) rows.
#include <string>
#include <vector>

#include "formats/metadata/ImageInfo.h"

class TIPTCdata {
 public:
  // section: the APP13 section's data (its 2 length bytes first). Reading stops
  // quietly at the first malformed resource or dataset.
  void ParseIPTCStrings(const std::string& section);
  int Count() const { return int(Tags.size()); }

  std::vector<TTagEntry> Tags;  // IptcRecord, TagNumber (dataset), RawBytes, ValuePosition
};
