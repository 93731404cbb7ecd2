// IPTC datasets: parsing an APP13 section by the table, the editing calls,
// hostile sections, the corpus against exiftool and a save that keeps them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../jpeg/JpegTestUtil.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"
#include "formats/metadata/IptcData.h"

using namespace jpegtest;

namespace {

// Lays out one dataset: the 0x1C marker, record, number, a big-endian 16-bit length and the bytes.
// Dataset(2, 5, "one") gives 1C 02 05 00 03 and then the text. The length leaves out the five
// header bytes.
std::string Dataset(uint8_t record, uint8_t dataset, const std::string& data) {
  return std::string{'\x1C', char(record), char(dataset), char(data.size() >> 8), char(data.size())} + data;
}

// An APP13 section's data: length, "Photoshop 3.0", one 0x0404 resource
// holding datasets (padded to an even size), then trailing resources.
std::string App13(const std::string& datasets, const std::string& after = std::string()) {
  // The four bytes after "8BIM" are the resource number 0x0404 and an empty name padded to two
  // bytes.
  std::string body = std::string("Photoshop 3.0\0", 14) + "8BIM" + std::string("\x04\x04\0\0", 4);
  const size_t n = datasets.size();
  // The resource size states the unpadded count; the pad byte that follows an odd count belongs to
  // no dataset, and a parser has to step over it.
  body += std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + datasets;
  if (n & 1) body += '\0';
  body += after;
  // The section length includes its own two bytes, unlike the resource size above.
  const size_t length = body.size() + 2;
  return std::string{char(length >> 8), char(length)} + body;
}

// Flattens the entries to "name=text" in list order, so one comparison covers names, values, order
// and duplicates.
std::vector<std::string> Names(const TIPTCdata& iptc) {
  std::vector<std::string> names;
  for (const TTagEntry& t : iptc.Tags) names.push_back(t.TagName + "=" + t.DisplayText);
  return names;
}

TEST(IptcData, ParsesDatasetsByTheTable) {
  // A later resource whose six bytes of content look like an ObjectName dataset with the text "X".
  // A parser that ran past the end of the 0x0404 resource would report it.
  const std::string thumbnail = std::string("8BIM\x04\x0C\0\0\0\0\0\x06", 12) + std::string("\x1C\x02\x05\0\x01X", 6);
  struct TCase {
    const char* Name;
    std::string Section;
    std::vector<std::string> Expected;
  };
  // Keywords and supplemental categories gather at the place of their first occurrence, while
  // other repeated datasets stay separate. Dataset 0 of record 2 gives no entry, nor do records 1
  // and 3. The cut "Lyon" keeps its five header bytes and two of its four letters, so its stated
  // length no longer fits.
  const TCase cases[] = {
      {"keywords gather in one entry",
       App13(Dataset(2, 0, std::string("\0\2", 2)) + Dataset(2, 25, "sea") + Dataset(2, 5, "Title") +
             Dataset(2, 25, "sun") + Dataset(2, 25, "sand")),
       {"Keywords=sea,sun,sand", "ObjectName=Title"}},
      {"unknown datasets are custom entries", App13(Dataset(2, 200, "x") + Dataset(8, 10, "7")),
       {"Custom_200=x", "Subfile=7"}},
      {"duplicates stay", App13(Dataset(2, 5, "one") + Dataset(2, 5, "two")), {"ObjectName=one", "ObjectName=two"}},
      {"other records give nothing",
       App13(Dataset(1, 90, "\x1B%G") + Dataset(2, 120, "caption") + Dataset(3, 5, "x") + Dataset(2, 116, "(c)")),
       {"ImageCaption=caption", "Copyright=(c)"}},
      {"supplemental categories gather too", App13(Dataset(2, 20, "a") + Dataset(2, 20, "") + Dataset(2, 20, "b")),
       {"SuppCategory=a,b"}},
      {"the pad byte and later resources are not datasets", App13(Dataset(2, 5, "odds"), thumbnail),
       {"ObjectName=odds"}},
      {"no Photoshop text: from the 13th byte",
       std::string("\0\0" "0123456789", 12) + Dataset(2, 5, "bare") + Dataset(2, 90, "Paris"),
       {"ObjectName=bare", "City=Paris"}},
      {"a dataset running past the end is not read",
       App13(Dataset(2, 5, "kept") + Dataset(2, 90, "Lyon").substr(0, 7)),
       {"ObjectName=kept"}},
      {"no marker at all", App13("plain text"), {}},
      {"too short", std::string("\0\x05\x1C\x02", 4), {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TIPTCdata iptc;
    iptc.ParseIptcData(c.Section);
    EXPECT_EQ(Names(iptc), c.Expected);
  }
  TIPTCdata iptc;
  iptc.ParseIptcData(App13(Dataset(2, 5, "one") + Dataset(2, 5, "two") + Dataset(2, 110, "Credit")));
  // Lookup ignores case and returns the first of two entries with the same name.
  EXPECT_EQ(iptc.LookupTagByName("OBJECTNAME"), 0);
  TTagEntry e;
  ASSERT_TRUE(iptc.GetTagByIndex(2, e));
  EXPECT_EQ(e.IptcRecord, 2);
  EXPECT_EQ(e.TagNumber, 110);
  EXPECT_EQ(e.Caption, "Image credit");
  // The byte count comes from the table row, not from the value: "Credit" has only six characters.
  EXPECT_EQ(e.ByteCount, 32u);
  // An index past the end also resets the entry passed in, so nothing of the previous lookup stays
  // in it.
  EXPECT_FALSE(iptc.GetTagByIndex(3, e));
  EXPECT_TRUE(e.TagName.empty());
}

// The editing calls return the index of the entry they touched, or -1 for a name the table lacks.
// The checks build on one another: City, ObjectName, Keywords and Source take indexes 0 to 3 in
// that order.
TEST(IptcData, EditingCalls) {
  TIPTCdata iptc;
  EXPECT_FALSE(iptc.HasTags());
  // Any case is accepted, but the entry takes the table's spelling.
  EXPECT_EQ(iptc.AddTag("city", "Paris"), 0);
  EXPECT_EQ(iptc.Tags[0].TagName, "City");
  EXPECT_EQ(iptc.AddTag("City", ""), 0);  // an empty value leaves the text
  EXPECT_EQ(iptc.GetTagValue("City"), "Paris");
  EXPECT_EQ(iptc.AddTag("City", "Lyon"), 0);
  EXPECT_EQ(iptc.GetTagValue("CITY"), "Lyon");
  EXPECT_EQ(iptc.AddTag("NoSuchDataset", "x"), -1);
  EXPECT_EQ(iptc.AddOrAppendTag("ObjectName", "a"), 1);
  EXPECT_EQ(iptc.AddOrAppendTag("ObjectName", "b"), 1);
  // Appending an empty text adds no comma either, so the value stays "a,b".
  EXPECT_EQ(iptc.AddOrAppendTag("ObjectName", ""), 1);
  EXPECT_EQ(iptc.GetTagValue("ObjectName"), "a,b");
  // Setting a value appends for Keywords but replaces for Source, as the two pairs of calls show.
  EXPECT_EQ(iptc.SetTagValue("Keywords", "sea"), 2);
  EXPECT_EQ(iptc.SetTagValue("Keywords", "sun"), 2);
  EXPECT_EQ(iptc.GetTagValue("Keywords"), "sea,sun");
  EXPECT_EQ(iptc.SetTagValue("Source", "one"), 3);
  EXPECT_EQ(iptc.SetTagValue("Source", "two"), 3);
  EXPECT_EQ(iptc.GetTagValue("Source"), "two");
  // The parser makes up Custom_ names for datasets outside the table, so they cannot be set by
  // name.
  EXPECT_EQ(iptc.SetTagValue("Custom_200", "x"), -1);
  EXPECT_EQ(iptc.GetTagValue("Missing", "default"), "default");
  iptc.RemoveTag("City");
  iptc.RemoveTag("Missing");
  EXPECT_EQ(iptc.GetTagCount(), 3);
  // Removing City at index 0 moves the later entries down by one, so indexes held across a removal
  // are stale.
  EXPECT_EQ(iptc.LookupTagByName("Keywords"), 1);
  iptc.ClearTags();
  EXPECT_EQ(iptc.GetTagCount(), 0);
  EXPECT_EQ(IptcTagTable().size(), 49u);
}

TEST(IptcData, HostileSectionsStayInsideTheirBytes) {
  std::string many;
  // Each dataset takes 6 bytes, 30000 in all, which still fits a section's 16-bit length. Joined,
  // they give 5000 letters and 4999 commas.
  for (int i = 0; i < 5000; ++i) many += Dataset(2, 25, "k");
  TIPTCdata iptc;
  iptc.ParseIptcData(App13(many));
  ASSERT_EQ(iptc.GetTagCount(), 1);
  EXPECT_EQ(iptc.GetTagValue("Keywords").size(), 5000u * 2 - 1);
  // Extended lengths (top bit set) read as plain lengths that do not fit.
  iptc.ParseIptcData(App13(std::string("\x1C\x02\x05\x80\x04\0\0\0\x05hello", 13)));
  // 0x8004 read as a plain length is 32772, far more than what follows. The count of 0 also shows
  // that each parse drops the tags of the one before.
  EXPECT_EQ(iptc.GetTagCount(), 0);
  // The datasets begin at byte 28, so the cuts fall in the section head, in the first dataset and
  // in the header of the second. The length bytes keep stating the full section, so only the
  // string's real size can stop the parser.
  for (size_t cut = 0; cut < 40; ++cut) {
    iptc.ParseIptcData(App13(Dataset(2, 5, "abc") + Dataset(2, 25, "defg")).substr(0, cut));
    EXPECT_LE(iptc.GetTagCount(), 2);
  }
}

// exiftool's record 2 datasets of a file: dataset number and bytes.
std::vector<std::pair<int, std::string>> ExiftoolDatasets(const std::string& file) {
  std::vector<std::pair<int, std::string>> out;
  // At this detail level a line naming the tag is followed by a hex dump of its bytes, and the
  // loop below pairs the two.
  std::istringstream in(RunText("exiftool -v3 " + Quote(file) + " 2>/dev/null"));
  bool inDataset = false;
  for (std::string line; std::getline(in, line);) {
    const size_t tag = line.find("- Tag 0x");
    if (tag != std::string::npos) {
      // The flag is set anew at each tag line, so dumps of tags outside the IPTC application
      // record are passed over.
      inDataset = line.find("IPTCApplication record") != std::string::npos;
      if (inDataset) out.push_back({int(std::stoul(line.substr(tag + 8, 4), nullptr, 16)), ""});
    } else if (inDataset && line.find(": ") != std::string::npos && line.find('[') != std::string::npos &&
               line.find(" = ") == std::string::npos) {
      // A dump row shows up to 16 bytes at three characters each, hence 48; the text column after
      // them must not be read as hex. Longer values run over several rows and are appended to the
      // same entry.
      std::istringstream hex(line.substr(line.find(": ") + 2, 48));
      for (std::string b; hex >> b;) out.back().second += char(std::stoul(b, nullptr, 16));
    }
  }
  return out;
}

TEST(IptcData, CorpusDatasetsAgreeWithExiftoolAndSurviveASave) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  int files = 0;
  for (const char* name : {"xmp/BlueSquare.jpg", "xmp/no_exif.jpg", "tests/87_OSError.jpg", "tests/30-type_error.jpg",
                           "hdr/canon_hdr_NO.jpg", "orientation/landscape_1.jpg"}) {
    const std::string source = kExifCorpus + "/jpg/" + name;
    SCOPED_TRACE(source);
    TimgData data;
    ASSERT_TRUE(data.ReadImageMetadata(source));
    ASSERT_TRUE(data.IptcInfo);
    // Reading a file only stores the IPTC section; the tags appear once ParseOwnerSection is
    // called.
    EXPECT_EQ(data.IptcInfo->GetTagCount(), 0);  // parsed when asked
    data.IptcInfo->ParseOwnerSection();
    const TIPTCdata& ours = *data.IptcInfo;

    // The same datasets, joined as the reader joins them.
    TIPTCdata expected;
    for (const auto& [dataset, bytes] : ExiftoolDatasets(source)) {
      // The reader gives no entry for dataset 0, so the expected list leaves it out too.
      if (dataset == 0) continue;
      // The init capture copies the number because a structured binding cannot be captured
      // directly before C++20.
      const auto row = std::find_if(IptcTagTable().begin(), IptcTagTable().end(), [dataset = dataset](const TTagEntry& r) {
        return r.IptcRecord == 2 && r.TagNumber == dataset;
      });
      ASSERT_NE(row, IptcTagTable().end());
      // 20 and 25 are the two datasets the reader joins with commas. The others are pushed
      // directly, since adding them by name would merge duplicates that the reader keeps apart.
      if (dataset == 20 || dataset == 25) {
        expected.AddOrAppendTag(row->TagName, bytes);
      } else {
        expected.Tags.push_back(*row);
        expected.Tags.back().DisplayText = bytes;
      }
    }
    EXPECT_EQ(Names(ours), Names(expected));

    // Saved with its metadata, the file keeps its IPTC section as it was.
    TJPEGImage jpeg;
    // A reduced decode is enough here, since only the metadata of the saved file is compared, not
    // its pixels.
    jpeg.Scale = jsEighth;
    jpeg.LoadFromFile(source);
    TJpegImage2 out;
    out.Assign(jpeg.Bitmap());
    out.KeepMetadata = true;
    out.SourceFileName = source;
    const std::string target = TempFilePath("iptc_resaved.jpg");
    out.SaveWithMetadata(target);
    // The raw datasets are compared through exiftool first, so an error shared by our writer and
    // reader could not hide itself.
    EXPECT_EQ(ExiftoolDatasets(target), ExiftoolDatasets(source));
    TIPTCdata reread;
    reread.ReadFromFile(target);
    EXPECT_EQ(Names(reread), Names(ours));
    ++files;
  }
  EXPECT_EQ(files, 6);
}

TEST(IptcData, ReadFromFileWithAndWithoutOwner) {
  const std::string source = kExifCorpus + "/jpg/xmp/BlueSquare.jpg";
  TIPTCdata alone;
  EXPECT_TRUE(alone.ReadFromFile(source));
  EXPECT_EQ(alone.GetTagValue("Keywords"), "XMP,Blue Square,test file,Photoshop,.jpg");
  // A file without IPTC data answers false and also clears the tags left from the file before.
  EXPECT_FALSE(alone.ReadFromFile(kExifCorpus + "/jpg/Canon_40D.jpg"));
  EXPECT_FALSE(alone.HasTags());

  // Owned by a section store that reads the file anew: the same object stays its IPTC data.
  TimgData data;
  // The object reads through the store that owns it. If that read replaced IptcInfo, the object
  // would be destroyed during its own call and the pointer kept here would dangle.
  data.IptcInfo = std::make_unique<TIPTCdata>(&data);
  TIPTCdata* own = data.IptcInfo.get();
  EXPECT_TRUE(own->ReadFromFile(source));
  EXPECT_EQ(data.IptcInfo.get(), own);
  EXPECT_EQ(own->GetTagValue("ObjectName"), "Blue Square Test File - .jpg");
  EXPECT_TRUE(data.HasIptc());
  // A foreign owner's section is parsed on demand.
  TimgData other;
  ASSERT_TRUE(other.ReadImageMetadata(source));
  // This second object only refers to the store and is not the one the store owns, yet it must
  // parse the same section to the same tags.
  TIPTCdata attached(&other);
  attached.ParseOwnerSection();
  EXPECT_EQ(Names(attached), Names(*own));
}

}  // namespace
