// The EXIF helpers: the minimal block byte for byte, resolution patches,
// presence and orientation questions, and the savers checked with exiftool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>

#include "../jpeg/JpegTestUtil.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"

using namespace jpegtest;

namespace {

// The program-wide writer settings, restored after each test.
class ExifUtils : public testing::Test {
 protected:
  // Saves the three writer settings that the tests overwrite, so TearDown can put them back even
  // after a failed assertion.
  void SetUp() override {
    FSoftware = ExifSoftwareText;
    FResolution = ExifResolution;
    FStamp = ExifDateStamp;
    // Utc() builds stamps in UTC, and the blocks hold their date as plain text without a zone.
    // Fixing the zone keeps the expected text the same on every machine; tzset makes the C library
    // take up the new TZ value.
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    ExifSoftwareText = FSoftware;
    ExifResolution = FResolution;
    ExifDateStamp = FStamp;
  }
  std::string FSoftware;
  double FResolution = 0;
  int64_t FStamp = 0;
};

// Seconds since 1970 for a UTC date. The tm fields count years from 1900 and months from 0, so
// 2024-01-02 becomes 124, 0, 2. timegm, unlike mktime, ignores the local zone.
int64_t Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return int64_t(timegm(&tm));
}

TEST_F(ExifUtils, MinimalBlockIsExactlyTheDocumentedLayout) {
  ExifSoftwareText = "Quadrivelle 7.0";  // 15 characters
  ExifResolution = 72;
  ExifDateStamp = Utc(2024, 1, 2, 3, 4, 5);
  const std::string block = MinimalExifBlock(800, 600);
  // Offsets count from the TIFF header, which starts at byte 8 of the block. The header (8), entry
  // count (2), seven entries (84) and next-directory link (4) put the first value at 98. Two
  // rationals of 8 bytes, 16 bytes of software text and 20 of date then lead to 106, 114, 130 and
  // 150. The sub-directory takes 2 + 36 + 4 = 42 bytes, ending at 192, or 200 with the 8 leading
  // bytes. The length is big-endian as in any JPEG segment, the rest little-endian.
  const uint8_t expected[200] = {
      0x00, 0xC8, 'E', 'x', 'i', 'f', 0, 0,              // length 200, identifier
      'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,      // TIFF header
      0x07, 0x00,                                        // 7 entries
      0x12, 0x01, 0x03, 0x00, 1, 0, 0, 0, 1, 0, 0, 0,    // Orientation 1
      0x1A, 0x01, 0x05, 0x00, 1, 0, 0, 0, 98, 0, 0, 0,   // XResolution at 98
      0x1B, 0x01, 0x05, 0x00, 1, 0, 0, 0, 106, 0, 0, 0,  // YResolution at 106
      0x28, 0x01, 0x03, 0x00, 1, 0, 0, 0, 2, 0, 0, 0,    // ResolutionUnit inch
      0x31, 0x01, 0x02, 0x00, 16, 0, 0, 0, 114, 0, 0, 0, // Software at 114
      0x32, 0x01, 0x02, 0x00, 20, 0, 0, 0, 130, 0, 0, 0, // DateTime at 130
      0x69, 0x87, 0x04, 0x00, 1, 0, 0, 0, 150, 0, 0, 0,  // ExifOffset 150
      0, 0, 0, 0,                                        // no next directory
      72, 0, 0, 0, 1, 0, 0, 0,                           // 72/1
      72, 0, 0, 0, 1, 0, 0, 0,                           // 72/1
      'Q', 'u', 'a', 'd', 'r', 'i', 'v', 'e', 'l', 'l', 'e', ' ', '7', '.', '0', 0,
      '2', '0', '2', '4', ':', '0', '1', ':', '0', '2', ' ', '0', '3', ':', '0', '4', ':', '0', '5', 0,
      0x03, 0x00,                                        // sub-directory: 3 entries
      0x00, 0x90, 0x07, 0x00, 4, 0, 0, 0, '0', '2', '1', '0',
      0x02, 0xA0, 0x03, 0x00, 1, 0, 0, 0, 0x20, 0x03, 0, 0,  // 800
      0x03, 0xA0, 0x03, 0x00, 1, 0, 0, 0, 0x58, 0x02, 0, 0,  // 600
      0, 0, 0, 0,
  };
  ASSERT_EQ(block.size(), 200u);
  EXPECT_EQ(block, std::string(reinterpret_cast<const char*>(expected), 200));
}

TEST_F(ExifUtils, MinimalBlockWithoutSoftwareAndItsReadBack) {
  ExifSoftwareText.clear();
  ExifResolution = 0;  // leaves the usual 72/1
  // A stamp of -1 makes the writer take the current time, so the test below can check just the
  // length and the century of the date.
  ExifDateStamp = -1;
  const std::string block = MinimalExifBlock(123, 45);
  // The 64 fixed bytes are length and identifier (8), TIFF header (8), entry count (2), next link
  // (4) and sub-directory (42). Six entries remain, because an empty software text drops its entry
  // as well as its value. Two rationals and the date make up the rest: 172 bytes in all.
  EXPECT_EQ(block.size(), size_t(64 + 12 * 6 + 8 + 8 + 20));
  TimgData data;
  data.SetExifSection(block, true);
  EXPECT_EQ(data.ExifInfo->GetNumericTagValue("XResolution"), 72);
  EXPECT_EQ(data.ExifInfo->Width, 123);
  EXPECT_EQ(data.ExifInfo->Height, 45);
  EXPECT_EQ(data.ExifInfo->LookupTagByName("software"), -1);
  // Stamped now.
  const std::string date = data.ExifInfo->GetTagValueText("DATETIME");
  // "2024:01:02 03:04:05" has 19 characters; the stored value counts 20 with its NUL, which the
  // display text leaves out. The assertion also protects the substr below.
  ASSERT_EQ(date.size(), 19u);
  EXPECT_EQ(date.substr(0, 2), "20");
}

TEST_F(ExifUtils, ResolutionPatchesKeepThousandthsOnlyWhenTheyCount) {
  struct TCase {
    double Dpi;
    uint32_t Num, Den;
  };
  // A resolution is stored as thousandths over 1000 unless it rounds to a whole number at that
  // precision. 72.5 becomes 72500/1000 and 96.001 becomes 96001/1000, while 300.0004 rounds to
  // 300000 thousandths and is stored as 300/1.
  const TCase cases[] = {{72, 72, 1}, {72.5, 72500, 1000}, {300.0004, 300, 1}, {96.001, 96001, 1000}, {1, 1, 1}};
  for (const TCase& c : cases) {
    // Every block starts at 300/1, so a patch that did nothing would show up in all cases but
    // 300.0004, whose result equals the start value.
    ExifResolution = 300;
    TimgData data;
    data.SetExifSection(MinimalExifBlock(10, 10), true);
    EXPECT_TRUE(PatchExifResolution(data, c.Dpi)) << c.Dpi;
    // The patched bytes are decoded afresh, so the check covers the section that would be written
    // to a file and not the entries decoded before the patch.
    TimgData reread;
    reread.SetExifSection(data.ExifSection()->Data, true);
    for (const char* tag : {"XResolution", "YResolution"}) {
      // A rational is eight bytes, numerator first and denominator four bytes later. Reading them
      // little-endian is right here because the minimal block is an II block.
      const std::string& raw = reread.ExifInfo->Tags[size_t(reread.ExifInfo->LookupTagByName(tag))].RawBytes;
      EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(raw.data())), c.Num) << c.Dpi;
      EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(raw.data()) + 4), c.Den) << c.Dpi;
    }
  }
  TimgData none;
  // Without an EXIF section there is nothing to patch, and the call reports that by returning
  // false.
  EXPECT_FALSE(PatchExifResolution(none, 72));
  TimgData block;
  block.SetExifSection(MinimalExifBlock(10, 10), true);
  const std::string before = block.ExifSection()->Data;
  EXPECT_FALSE(PatchExifResolution(block, 0));  // 0 leaves the block as it is
  EXPECT_EQ(block.ExifSection()->Data, before);
}

// A small valid JPEG with the given segments placed directly after the start marker, in the order
// of the list and ahead of the encoder's own segments. An empty list gives a plain picture.
Bytes JpegWith(const std::vector<std::pair<uint8_t, std::string>>& sections) {
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(16, 16));
  const Bytes coded = jpeg.Encode();
  Bytes f = {0xFF, 0xD8};
  for (auto& [marker, payload] : sections) PutSegment(f, marker, payload);
  // The encoder's output begins with its own FF D8, which is skipped because f already starts with
  // one.
  f.insert(f.end(), coded.begin() + 2, coded.end());
  return f;
}

// Turns each report into one line of text. Capital letters stand for the flags passed to the hook,
// the small c for what the data object itself answers, so " C c" shows that the two agree.
class TRecordingHook : public TMetadataHook {
 public:
  void MetadataRead(const std::string& fileName, TimgData& data, bool hasComment, bool hasIptc, bool hasExif) override {
    Calls.push_back(fileName + (hasComment ? " C" : "") + (hasIptc ? " I" : "") + (hasExif ? " E" : "") +
                    (data.HasComment() ? " c" : ""));
  }
  std::vector<std::string> Calls;
};

TEST_F(ExifUtils, PresenceOfCommentExifAndIptc) {
  const std::string commentOnly = WriteTemp("comment_only.jpg", JpegWith({{0xFE, "un mot"}}));
  // The block holds a valid II header and a directory of zero entries. Its length of 16 is given
  // explicitly because the text contains NUL bytes, which would end a plain literal early.
  const std::string emptyExif = WriteTemp("empty_exif.jpg", JpegWith({{0xE1, std::string("Exif\0\0II*\0\x08\0\0\0\0\0", 16)}}));
  TRecordingHook hook;
  // Declared after the hook, so it is destroyed first and the hook outlives its registration.
  TScopedMetadataHook scoped(&hook);
  // Both flags start as true, so the false results below prove that the call writes them.
  bool exif = true, iptc = true;
  std::string comment;
  EXPECT_TRUE(GetMetadataPresence(commentOnly, exif, iptc, comment));
  EXPECT_FALSE(exif);
  EXPECT_FALSE(iptc);
  EXPECT_EQ(comment, "un mot");
  EXPECT_FALSE(HasExifOrIptc(commentOnly));
  // A false return does not go with an emptied comment: this file has a comment but no EXIF, and
  // the text is there afterwards.
  EXPECT_FALSE(ReadMetadataComment(commentOnly, comment));
  EXPECT_EQ(comment, "un mot");
  // A block with no tag counts as no EXIF.
  EXPECT_FALSE(GetMetadataPresence(emptyExif, exif, iptc, comment));
  EXPECT_FALSE(exif);
  EXPECT_FALSE(GetMetadataPresence(TempFilePath("nothing_here.jpg"), exif, iptc, comment));
  // The lower bound leaves open whether a file that does not exist is reported to the hook too.
  ASSERT_GE(hook.Calls.size(), 3u);
  EXPECT_EQ(hook.Calls[0], commentOnly + " C c");
}

TEST_F(ExifUtils, CorpusPresenceOrientationAndSummaryAgreeWithExiftool) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  int checked = 0;
  // All the JPEG files run through the three calls to show that none of them throws; the
  // comparison with exiftool further down covers just the orientation folder.
  for (auto& e : std::filesystem::recursive_directory_iterator(kExifCorpus + "/jpg")) {
    if (!e.is_regular_file() || e.path().extension() != ".jpg") continue;
    const std::string file = e.path().string();
    SCOPED_TRACE(file);
    // Never raise, whatever the file holds.
    bool exif = false, iptc = false;
    std::string comment;
    GetMetadataPresence(file, exif, iptc, comment);
    const std::string summary = GetExifSummary(file);
    const int orientation = GetExifOrientation(file);
    if (file.find("/orientation/") == std::string::npos) continue;
    const std::string ref = RunText("exiftool -n -s3 -IFD0:Orientation " + Quote(file));
    // With -s3 exiftool prints the bare value and a line end. An empty answer means the tag is
    // absent, for which GetExifOrientation is expected to return 0.
    EXPECT_EQ(std::to_string(orientation) + "\n", ref.empty() ? "0\n" : ref);
    EXPECT_TRUE(exif);
    ++checked;
  }
  // Eight orientation codes, each as landscape and portrait. The exact count keeps the test from
  // passing when the folder is missing or partly read.
  EXPECT_EQ(checked, 16);
}

TEST_F(ExifUtils, BigEndianOrientationAndSummaryLines) {
  // Hand-made big-endian block: Make with quotes, Model, Orientation 6, DateTime.
  std::string p("Exif\0\0MM\0\x2A\0\0\0\x08", 14);
  auto be16 = [&p](uint16_t v) { p += char(v >> 8); p += char(v); };
  // Writes the highest byte first, shifting by 24, 16, 8 and 0; the conversion to char keeps the
  // low eight bits.
  auto be32 = [&p](uint32_t v) { for (int s = 24; s >= 0; s -= 8) p += char(v >> s); };
  // Offset of the first value, from the TIFF header: 8 + 2 + 48 + 4 = 62. The make takes 7 bytes
  // and one of padding, so the model stands at 70 and the date at 76. A change in the number of
  // entries must be carried into this sum.
  const uint32_t data = 8 + 2 + 4 * 12 + 4;
  be16(4);
  be16(0x010F); be16(2); be32(7); be32(data);
  be16(0x0110); be16(2); be32(6); be32(data + 8);
  // A SHORT sits at the front of the four-byte value field, so in big-endian order the 6 comes
  // first and two zero bytes fill the rest.
  be16(0x0112); be16(3); be32(1); be16(6); be16(0);
  be16(0x0132); be16(2); be32(20); be32(data + 14);
  be32(0);
  p += std::string("\"Cam\x01\"\0\0", 8);
  p += std::string("Mod 2\0", 6);
  p += std::string("2020:05:06 07:08:09\0", 20);
  const std::string file = WriteTemp("big_endian.jpg", JpegWith({{0xE1, p}}));
  EXPECT_EQ(GetExifOrientation(file), 6);
  // The summary formats its date by this setting, so it must be set before the call.
  ExifDateFormat = "%Y-%m-%d %H:%M";
  // The make's control character reads as '.' in its display text.
  EXPECT_EQ(GetExifSummary(file), "Cam.\rMod 2\r2020-05-06 07:08");
  // Without an EXIF block the orientation is 0, a value outside the codes 1 to 8.
  EXPECT_EQ(GetExifOrientation(WriteTemp("no_exif.jpg", JpegWith({}))), 0);
}

TEST_F(ExifUtils, TextHelpers) {
  // A blank goes where a capital follows a small letter. A run of capitals stays together, which
  // is why "ISOSpeed" is not split.
  const std::pair<const char*, const char*> names[] = {
      {"ExifImageWidth", "Exif Image Width"}, {"ISOSpeedRatings", "ISOSpeed Ratings"}, {"make", "make"}, {"", ""}};
  for (auto& [in, out] : names) EXPECT_EQ(SplitCamelCaseName(in), out);
  ExifDateFormat = "%d/%m/%Y %H:%M";
  EXPECT_EQ(FormatExifDate("2008:05:30 15:56:01"), "30/05/2008 15:56");
  EXPECT_EQ(FormatExifDate(""), "");
  // A date of blanks, as cameras write for an unset clock, comes back unchanged and is not run
  // through the format.
  EXPECT_EQ(FormatExifDate("    :  :     :  :  "), "    :  :     :  :  ");
  EXPECT_TRUE(SupportsMetadata("a.JPG"));
  EXPECT_TRUE(SupportsMetadata("a.tif"));
  EXPECT_TRUE(SupportsMetadata("a.NEF"));  // camera RAW
  EXPECT_FALSE(SupportsMetadata("a.png"));
  // The extension must match as a whole: "cr" is just the beginning of raw extensions such as cr2.
  EXPECT_FALSE(SupportsMetadata("a.cr"));
}

// exiftool's view of the groups a save must keep, without the values a re-save changes.
std::map<std::string, std::string> Tags(const std::string& file, const std::string& groups) {
  std::map<std::string, std::string> tags;
  const std::string text = RunText("exiftool -G1 -s -n -a " + groups + " " + Quote(file));
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    // The first colon ends the name. Values such as dates contain colons of their own, which stay
    // in the value.
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key;
    // exiftool pads its columns with blanks. Runs of them shrink to one and leading ones are
    // dropped, giving keys such as "[IFD0] XResolution".
    for (char c : line.substr(0, colon))
      if (c != ' ' || (!key.empty() && key.back() != ' ')) key += c;
    while (!key.empty() && key.back() == ' ') key.pop_back();
    // With -a a tag can appear more than once, and its values are joined so that a lost duplicate
    // is noticed. The blank after the colon is kept, hence expected values such as " 150".
    tags[key] += line.substr(colon + 1);
  }
  return tags;
}

TEST_F(ExifUtils, ResaveKeepsExifAndIptcOfTheSource) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  for (const char* name : {"xmp/BlueSquare.jpg", "hdr/canon_hdr_NO.jpg", "tests/87_OSError.jpg"}) {
    const std::string source = kExifCorpus + "/jpg/" + name;
    SCOPED_TRACE(source);
    TJPEGImage jpeg;
    // Loading at a quarter of the size makes the saved dimensions differ from those in the
    // source's EXIF, so stale values would be caught below.
    jpeg.Scale = jsQuarter;
    jpeg.LoadFromFile(source);
    TJpegImage2 out;
    out.Assign(jpeg.Bitmap());
    out.KeepMetadata = true;
    out.SourceFileName = source;
    out.Resolution = 150;
    out.Comment = "Recadrée";
    const std::string target = TempFilePath("resaved.jpg");
    out.SaveWithMetadata(target);

    auto before = Tags(source, "-IPTC:all -IFD0:all -ExifIFD:all -GPS:all");
    auto after = Tags(target, "-IPTC:all -IFD0:all -ExifIFD:all -GPS:all");
    // Two empty maps would compare equal, so the source must be shown to have tags at all.
    ASSERT_FALSE(before.empty());
    // The save rewrites these four tags. They are taken out of both maps before the comparison and
    // checked against their new values afterwards.
    for (const char* changed : {"[IFD0] XResolution", "[IFD0] YResolution", "[ExifIFD] ExifImageWidth",
                                "[ExifIFD] ExifImageHeight"})
      before.erase(changed), after.erase(changed);
    EXPECT_EQ(after, before);
    auto now = Tags(target, "-IFD0:XResolution -IFD0:YResolution -ExifIFD:ExifImageWidth -ExifIFD:ExifImageHeight -File:Comment");
    EXPECT_EQ(now["[IFD0] XResolution"], " 150");
    EXPECT_EQ(now["[IFD0] YResolution"], " 150");
    EXPECT_EQ(now["[ExifIFD] ExifImageWidth"], " " + std::to_string(out.GetWidth()));
    EXPECT_EQ(now["[ExifIFD] ExifImageHeight"], " " + std::to_string(out.GetHeight()));
    EXPECT_EQ(now["[File] Comment"], " Recadrée");
    EXPECT_EQ(GetJpegResolution(target), 150);
  }
}

TEST_F(ExifUtils, ForeignSourcesGetACommentOrAFreshBlock) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  const std::string png = kExifCorpus + "/../pngsuite/basn2c08.png";
  ExifSoftwareText = "Quadrivelle";
  struct TCase {
    bool BuildExif;
    bool ExpectExif;
  };
  // The source is a PNG with no JPEG metadata to carry over. The first case saves just the
  // comment, the second also asks for a newly built EXIF block.
  for (const TCase& c : {TCase{false, false}, TCase{true, true}}) {
    TJpegImage2 out;
    out.Assign(TestPicture(30, 20));
    out.KeepMetadata = true;
    out.BuildExifForForeign = c.BuildExif;
    out.SourceFileName = png;
    out.Comment = "seul";
    out.Resolution = 72.5;
    const std::string target = TempFilePath("foreign.jpg");
    out.SaveWithMetadata(target);
    bool exif = false, iptc = false;
    std::string comment;
    EXPECT_TRUE(GetMetadataPresence(target, exif, iptc, comment));
    EXPECT_EQ(exif, c.ExpectExif);
    EXPECT_EQ(comment, "seul");
    auto tags = Tags(target, "-IFD0:Software -IFD0:XResolution -ExifIFD:ExifImageWidth -JFIF:all");
    if (c.ExpectExif) {
      EXPECT_EQ(tags["[IFD0] Software"], " Quadrivelle");
      EXPECT_EQ(tags["[IFD0] XResolution"], " 72.5");
      EXPECT_EQ(tags["[ExifIFD] ExifImageWidth"], " 30");
      // JFIF densities are whole numbers, so 72.5 can come back from the EXIF block alone.
      EXPECT_EQ(GetJpegResolution(target), 72.5);
    } else {
      EXPECT_EQ(tags["[JFIF] XResolution"], " 72");  // rounded half to even into the JFIF header
      EXPECT_EQ(tags["[JFIF] ResolutionUnit"], " 1");
    }
  }
}

}  // namespace

TEST_F(ExifUtils, RawSummaryComesFromTheRawLibrary) {
  // The shot time follows the system's format, so only maker and model are fixed.
  const std::string summary = GetExifSummary(QD_SHARED_DIR "/corpora/raw/RAW_KODAK_DC50.KDC");
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test.
  EXPECT_EQ(summary.rfind("Kodak\rDC50\r", 0), 0u) << summary;
  EXPECT_GT(summary.size(), std::string("Kodak\rDC50\r").size());
}
