/*
 * Turns the bytes of a JPEG APP13 section into a list of named text entries, and lets callers look
 * up, add, change and remove them. A fixed table gives names and captions, both to parsed datasets
 * and to entries added by name. Parsing clears the list and refills it; the bytes come from the
 * owner's IPTC section or from a file read through a TimgData. Edits change only Tags and leave
 * the owner's section bytes as they were.
 */
#include "formats/metadata/IptcData.h"

#include <memory>

#include "formats/metadata/ImgData.h"
#include "platform/Text.h"

namespace {

// Max ends up as the entry's ByteCount. AddTag and ParseIptcData store text whole, without cutting
// it to that length.
struct TIptcRow {
  uint16_t Record;
  uint16_t Dataset;
  const char* Name;
  const char* Caption;
  uint32_t Max;
};

constexpr TIptcRow kIptcRows[] = {
    {2, 0, "SKIP", "Record Version", 64},
    {2, 3, "ObjectType", "Object Type Ref", 67},
    {2, 4, "ObjectAttr", "Object Attribute Ref", 67},
    {2, 5, "ObjectName", "Object name", 64},
    {2, 7, "EditStatus", "Edit Status", 64},
    {2, 8, "EditorialUpdate", "Editorial Update", 2},
    {2, 10, "Urgency", "Urgency", 1},
    {2, 12, "SubRef", "Subject Reference", 236},
    {2, 15, "Category", "Category", 3},
    {2, 20, "SuppCategory", "Supplemental category", 32},
    {2, 22, "FixtureID", "Fixture ID", 32},
    {2, 25, "Keywords", "Keywords", 64},
    {2, 26, "ContentLocCode", "Content Location Code", 3},
    {2, 27, "ContentLocName", "Content Location Name", 64},
    {2, 30, "ReleaseDate", "Release Date", 8},
    {2, 35, "ReleaseTime", "Release Time", 11},
    {2, 37, "ExpireDate", "Expiration Date", 8},
    {2, 38, "ExpireTime", "Expiration Time", 11},
    {2, 40, "SpecialInstru", "Special Instructions", 256},
    {2, 42, "ActionAdvised", "Action Advised", 2},
    {2, 45, "RefService", "Reference Service", 10},
    {2, 47, "RefDate", "Reference Date", 8},
    {2, 50, "RefNumber", "Reference Number", 8},
    {2, 55, "DateCreated", "Date created", 8},
    {2, 60, "TimeCreated", "Time created", 11},
    {2, 62, "DigitizeDate", "Digital Creation Date", 8},
    {2, 63, "DigitizeTime", "Digital Creation Time", 11},
    {2, 65, "OriginatingProgram", "Originating Program", 32},
    {2, 70, "ProgramVersion", "Program version", 10},
    {2, 75, "ObjectCycle", "Object Cycle", 1},
    {2, 80, "ByLine", "ByLine", 32},
    {2, 85, "ByLineTitle", "ByLine Title", 32},
    {2, 90, "City", "City", 32},
    {2, 92, "SubLocation", "Sublocation", 32},
    {2, 95, "State", "Province/State", 32},
    {2, 100, "LocationCode", "Country/Primary Location Code", 3},
    {2, 101, "LocationName", "Country/Primary Location Name", 64},
    {2, 103, "TransmissionRef", "Original Transmission Reference", 32},
    {2, 105, "ImageHeadline", "Image headline", 256},
    {2, 110, "ImageCredit", "Image credit", 32},
    {2, 115, "Source", "Source", 32},
    {2, 116, "Copyright", "Copyright Notice", 128},
    {2, 118, "Contact", "Contact", 128},
    {2, 120, "ImageCaption", "Image caption", 2000},
    {2, 122, "ImageCaptionWriter", "Image caption writer", 32},
    {2, 130, "ImageType", "Image type", 2},
    {2, 131, "Orientation", "Image Orientation", 1},
    {2, 135, "LangID", "Language ID", 3},
    {8, 10, "Subfile", "Subfile", 2},
};

// Supplemental categories (20) and Keywords (25) may occur many times in one section; their values
// are joined in one entry.
bool IsRepeatable(uint16_t record, uint16_t dataset) { return record == 2 && (dataset == 20 || dataset == 25); }

// Searches the fixed table, whereas LookupTagByName searches the entries held. The pointer stays
// valid because the table is built once and is not changed afterwards.
const TTagEntry* RowOfName(const std::string& name) {
  for (const TTagEntry& row : IptcTagTable())
    if (SameText(row.TagName, name)) return &row;
  return nullptr;
}

const TTagEntry* RowOfNumber(uint16_t record, uint16_t dataset) {
  for (const TTagEntry& row : IptcTagTable())
    if (row.IptcRecord == record && row.TagNumber == dataset) return &row;
  return nullptr;
}

}  // namespace

const std::vector<TTagEntry>& IptcTagTable() {
  static const std::vector<TTagEntry> table = [] {
    std::vector<TTagEntry> rows;
    for (const TIptcRow& r : kIptcRows) {
      TTagEntry e;
      e.IptcRecord = r.Record;
      e.TagNumber = r.Dataset;
      e.TagName = r.Name;
      e.Caption = r.Caption;
      e.ByteCount = r.Max;
      rows.push_back(std::move(e));
    }
    return rows;
  }();
  return table;
}

int TIPTCdata::LookupTagByName(const std::string& name) const {
  for (size_t i = 0; i < Tags.size(); ++i)
    if (SameText(Tags[i].TagName, name)) return int(i);
  return -1;
}

// Removes the first entry of that name; the indexes of later entries drop by one.
void TIPTCdata::RemoveTag(const std::string& name) {
  const int i = LookupTagByName(name);
  if (i >= 0) Tags.erase(Tags.begin() + i);
}

// Entries are searched before the table, so a parsed entry named "Custom_200" can be changed here
// although the table has no such row. A new entry is added even when the value is empty.
int TIPTCdata::AddTag(const std::string& name, const std::string& value) {
  const int i = LookupTagByName(name);
  if (i >= 0) {
    if (!value.empty()) Tags[size_t(i)].DisplayText = value;
    return i;
  }
  const TTagEntry* row = RowOfName(name);
  if (!row) return -1;
  Tags.push_back(*row);
  Tags.back().DisplayText = value;
  return int(Tags.size()) - 1;
}

// "sea" followed by "sky" gives "sea,sky". The first value goes through AddTag, so it gets no
// comma in front.
int TIPTCdata::AddOrAppendTag(const std::string& name, const std::string& value) {
  const int i = LookupTagByName(name);
  if (i < 0) return AddTag(name, value);
  if (!value.empty()) Tags[size_t(i)].DisplayText += "," + value;
  return i;
}

// The table decides between joining and replacing, so a name outside it gives -1 even when an
// entry of that name is held.
int TIPTCdata::SetTagValue(const std::string& name, const std::string& value) {
  const TTagEntry* row = RowOfName(name);
  if (!row) return -1;
  return IsRepeatable(row->IptcRecord, row->TagNumber) ? AddOrAppendTag(name, value) : AddTag(name, value);
}

// def stands in only for an absent entry; one that is present with empty text returns the empty
// text.
std::string TIPTCdata::GetTagValue(const std::string& name, const std::string& def) const {
  const int i = LookupTagByName(name);
  return i < 0 ? def : Tags[size_t(i)].DisplayText;
}

// An index out of range resets entry to its defaults, so no values of an earlier call remain in
// it.
bool TIPTCdata::GetTagByIndex(int index, TTagEntry& entry) const {
  const bool ok = index >= 0 && size_t(index) < Tags.size();
  entry = ok ? Tags[size_t(index)] : TTagEntry{};
  return ok;
}

bool TIPTCdata::ReadFromFile(const std::string& fileName) {
  ClearTags();
  if (!Owner) {
    TimgData data;
    if (data.ReadImageMetadata(fileName) && data.IptcSection()) ParseIptcData(data.IptcSection()->Data);
    return HasTags();
  }
  // The owner's reading replaces the IPTC object it holds: this one steps
  // aside and comes back afterwards.
  struct TStepAside {
    TimgData& Owner;
    std::unique_ptr<TIPTCdata> Self;
    ~TStepAside() {
      if (Self) Owner.IptcInfo = std::move(Self);
    }
  } aside{*Owner, Owner->IptcInfo.get() == this ? std::move(Owner->IptcInfo) : nullptr};
  Owner->ReadImageMetadata(fileName);
  if (const TSection* s = Owner->IptcSection()) ParseIptcData(s->Data);
  return HasTags();
}

void TIPTCdata::ParseOwnerSection() {
  if (Owner && Owner->IptcSection())
    ParseIptcData(Owner->IptcSection()->Data);
  else
    ClearTags();
}

void TIPTCdata::ParseIptcData(const std::string& data) {
  ClearTags();
  const auto* d = reinterpret_cast<const uint8_t*>(data.data());
  const size_t size = data.size();
  static const std::string kSignature = "Photoshop 3.0";
  const size_t sig = data.find(kSignature);
  // With the signature right after the 2 length bytes, the search for a marker starts at 2 + 13 =
  // 15. Without a signature it starts at 12.
  size_t pos = sig == std::string::npos ? 12 : sig + kSignature.size();
  // The first marker of a record 2 or 8 dataset; the resource blocks are not walked.
  while (pos + 1 < size && !(d[pos] == 0x1C && (d[pos + 1] == 2 || d[pos + 1] == 8))) ++pos;
  // Each dataset: marker, record, dataset, 16-bit length, data. Reading stops
  // at the first byte that is no marker and at a dataset that does not fit.
  while (pos + 5 <= size && d[pos] == 0x1C) {
    const uint16_t record = d[pos + 1];
    const uint16_t dataset = d[pos + 2];
    // The length is big-endian. The bytes 1C 02 5A 00 05 and "Paris" are record 2, dataset 90
    // (City) with 5 bytes of text, and the position moves on by 10.
    const size_t length = size_t((d[pos + 3] << 8) | d[pos + 4]);
    // The loop condition guarantees pos + 5 <= size, so this subtraction cannot wrap.
    if (length > size - pos - 5) break;
    const std::string text = data.substr(pos + 5, length);
    pos += 5 + length;
    // The position has already moved on, so other records and dataset 0 are stepped over without
    // ending the loop.
    if ((record != 2 && record != 8) || dataset == 0) continue;
    const TTagEntry* row = RowOfNumber(record, dataset);
    if (row && IsRepeatable(record, dataset)) {
      AddOrAppendTag(row->TagName, text);
      continue;
    }
    // Datasets that are not repeatable get one entry per occurrence; a lookup by name then finds
    // the first.
    TTagEntry entry;
    if (row) {
      entry = *row;
    } else {
      entry.IptcRecord = record;
      entry.TagNumber = dataset;
      // Datasets outside the table are kept under their number: dataset 200 becomes "Custom_200".
      // The record number is not part of the name, only of IptcRecord.
      entry.TagName = entry.Caption = "Custom_" + std::to_string(dataset);
      entry.ByteCount = 64;
    }
    entry.DisplayText = text;
    Tags.push_back(std::move(entry));
  }
}
