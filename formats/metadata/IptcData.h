#pragma once
// The IPTC datasets of a JPEG APP13 section (records 2 and 8), named from the
// IPTC table; Keywords and supplemental categories are gathered in one entry
// each, joined by commas.
#include <string>
#include <vector>

#include "formats/metadata/ImageInfo.h"

class TIPTCdata {
 public:
  explicit TIPTCdata(TimgData* owner = nullptr) : Owner(owner) {}

  // Index of the first dataset of that name, without regard to case; -1 when absent.
  int LookupTagByName(const std::string& name) const;
  void RemoveTag(const std::string& name);
  // A present name takes value (an empty value leaves it); otherwise the table
  // row of that name is appended with it. The index, -1 for a name not in the table.
  int AddTag(const std::string& name, const std::string& value);
  // As AddTag, but a present name gets "," and value appended.
  int AddOrAppendTag(const std::string& name, const std::string& value);
  // AddOrAppendTag for the repeatable datasets, AddTag for the others.
  int SetTagValue(const std::string& name, const std::string& value);
  std::string GetTagValue(const std::string& name, const std::string& def = std::string()) const;
  // Reads the file's metadata through the owner (a private one without) and
  // parses its APP13 section; true when a dataset was read.
  bool ReadFromFile(const std::string& fileName);

  int GetTagCount() const { return int(Tags.size()); }
  bool GetTagByIndex(int index, TTagEntry& entry) const;
  void ParseOwnerSection();
  // data: an APP13 section's data, its 2 length bytes first.
  void ParseIptcData(const std::string& data);
  void ClearTags() { Tags.clear(); }
  bool HasTags() const { return !Tags.empty(); }

  TimgData* Owner;
  // IptcRecord, TagNumber (dataset), TagName, Caption, DisplayText (the
  // dataset's bytes), ByteCount (the table's maximum length).
  std::vector<TTagEntry> Tags;
};

// The IPTC table: record and dataset, name, caption, maximum length.
const std::vector<TTagEntry>& IptcTagTable();
