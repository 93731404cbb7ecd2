// The JPEG section store: which sections a scan keeps and in which roles, and
// the writer that puts them in front of freshly coded image data.
#include <gtest/gtest.h>

#include <filesystem>

#include "../jpeg/JpegTestUtil.h"
#include "formats/jpeg/JpegImage.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"

using namespace jpegtest;

namespace {

// The explicit length 6 keeps the two NUL bytes; built from the bare literal, the string would end
// after "Exif".
const std::string kExifHead("Exif\0\0", 6);

// A big-endian EXIF payload with Orientation, ExifImageWidth/Length (LONG).
std::string ExifPayload(uint16_t orientation, uint32_t width, uint32_t height) {
  // Offsets inside the payload count from "MM", not from the Exif head before it. IFD0 starts at 8
  // and takes 2 bytes of count, two 12-byte entries and a 4-byte next link, so the EXIF IFD starts
  // at 8 + 2 + 24 + 4 = 38. Adding an entry to IFD0 means raising that sum by 12.
  std::string p = kExifHead;
  auto be16 = [&p](uint16_t v) { p += char(v >> 8); p += char(v); };
  auto be32 = [&p](uint32_t v) { for (int s = 24; s >= 0; s -= 8) p += char(v >> s); };
  p += "MM";
  be16(42);
  be32(8);
  be16(2);                       // IFD0: Orientation, ExifOffset
  // A SHORT fills only the first two bytes of the four-byte value field, so a zero SHORT pads the
  // entry to its 12 bytes.
  be16(0x0112); be16(3); be32(1); be16(orientation); be16(0);
  be16(0x8769); be16(4); be32(1); be32(8 + 2 + 24 + 4);
  be32(0);
  be16(2);                       // EXIF IFD
  be16(0xA002); be16(4); be32(1); be32(width);
  be16(0xA003); be16(4); be32(1); be32(height);
  be32(0);
  return p;
}

// Joins start marker, given segments and end marker, with no coded picture between them: enough
// for a section scan, not for decoding. Payloads are passed without their length bytes.
Bytes JpegWith(const std::vector<std::pair<uint8_t, std::string>>& sections) {
  Bytes f = {0xFF, 0xD8};
  for (auto& [marker, payload] : sections) PutSegment(f, marker, payload);
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

bool Scan(const Bytes& bytes, TimgData& data) {
  TBytesReadStream s(bytes.data(), bytes.size());
  return data.ScanJpegSections(s);
}

// Each case lists segments in file order with the roles the scan should hand out. EXIF and XMP
// share marker 0xE1, so only the payload tells them apart. The two cases with six segments fix the
// limit: a sixth one is not kept, even if it is the only metadata, and the scan then answers
// false.
TEST(ImgData, ScanKeepsRolesByTheRules) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<uint8_t, std::string>> Sections;
    bool Answer, Exif, Iptc, Comment;
    std::string CommentText;
  };
  const std::string exif = ExifPayload(6, 4000, 3000);
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  const TCase cases[] = {
      {"comment only", {{0xE0, "JFIF"}, {0xFE, "hello"}}, true, false, false, true, "hello"},
      {"two comments keep the later", {{0xFE, "first"}, {0xFE, "second"}}, true, false, false, true, "second"},
      {"XMP first does not hide EXIF", {{0xE1, xmp}, {0xE1, exif}}, true, true, false, false, ""},
      {"EXIF as sixth section is dropped",
       {{0xFE, "c"}, {0xE2, "a"}, {0xE2, "b"}, {0xE2, "c"}, {0xE2, "d"}, {0xE1, exif}}, true, false, false, true, "c"},
      {"five sections without metadata", {{0xE0, "J"}, {0xE2, "a"}, {0xE2, "b"}, {0xE2, "c"}, {0xE2, "d"}, {0xFE, "late"}},
       false, false, false, false, ""},
      {"IPTC", {{0xED, std::string("Photoshop 3.0\0", 14)}}, true, false, true, false, ""},
      {"nothing", {{0xE0, "JFIF"}}, false, false, false, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData data;
    EXPECT_EQ(Scan(JpegWith(c.Sections), data), c.Answer);
    EXPECT_EQ(data.HasExif(), c.Exif);
    EXPECT_EQ(data.HasIptc(), c.Iptc);
    EXPECT_EQ(data.HasComment(), c.Comment);
    EXPECT_EQ(data.GetComment(), c.CommentText);
  }
}

// A section's length counts its own two bytes, so 0 and 1 are impossible values, and 0x4000 asks
// for 16384 bytes where three follow. Each bad tail must end the scan without losing the comment
// kept before it.
TEST(ImgData, ScanStopsAtBadLengthsAndTheEndOfTheFile) {
  struct TCase {
    const char* Name;
    Bytes Tail;
  };
  const TCase cases[] = {
      {"length 0", {0xFF, 0xE2, 0x00, 0x00}},
      {"length 1", {0xFF, 0xE2, 0x00, 0x01}},
      {"length past the end", {0xFF, 0xE2, 0x40, 0x00, 1, 2, 3}},
      {"cut in the length", {0xFF, 0xE2, 0x40}},
      {"fill bytes to the end", {0xFF, 0xFF, 0xFF}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes f = JpegWith({{0xFE, "kept"}});
    // Dropping FF D9 puts the bad tail directly behind the comment section, where the scan expects
    // the next marker.
    f.resize(f.size() - 2);  // no end marker
    f.insert(f.end(), c.Tail.begin(), c.Tail.end());
    TimgData data;
    // The answer tells whether metadata was found, not whether the file ended properly, so it
    // stays true here.
    EXPECT_TRUE(Scan(f, data));
    EXPECT_EQ(data.Sections.size(), 1u);
    EXPECT_EQ(data.GetComment(), "kept");
  }
  TimgData none;
  const Bytes notJpeg = {0x89, 'P', 'N', 'G'};
  EXPECT_FALSE(Scan(notJpeg, none));
}

TEST(ImgData, CommentAndExifSectionsAreBuiltWithTheirLengths) {
  TimgData data;
  data.SetCommentSection("abc");
  ASSERT_TRUE(data.HasComment());
  EXPECT_EQ(data.CommentSection()->Marker, 0xFE);
  // Data holds the two length bytes as well as the text: 2 + 3 = 5. The literal is split because
  // a, b and c are hex digits and would otherwise be read as part of the \x05 escape.
  EXPECT_EQ(data.CommentSection()->Data, std::string("\x00\x05" "abc", 5));
  data.SetCommentSection("xy");  // replaces, no second slot
  EXPECT_EQ(data.Sections.size(), 1u);
  EXPECT_EQ(data.GetComment(), "xy");
  // A text too long for a section is cut to what its length can state.
  data.SetCommentSection(std::string(70000, 'a'));
  // The 16-bit length covers itself, so 65535 leaves room for 65533 characters of the 70000, and
  // both length bytes become 0xFF.
  EXPECT_EQ(data.CommentSection()->Data.size(), 65535u);
  EXPECT_EQ(uint8_t(data.CommentSection()->Data[0]), 0xFF);
  EXPECT_EQ(uint8_t(data.CommentSection()->Data[1]), 0xFF);

  std::string block = ExifPayload(3, 10, 20);
  // The section setter takes a block that already begins with its length. The payload has 74
  // bytes, so the prefix is 00 4C (76), the size of the block once the prefix is in.
  block.insert(0, std::string{char((block.size() + 2) >> 8), char(block.size() + 2)});
  data.SetExifSection(block, true);
  ASSERT_TRUE(data.ExifInfo);
  EXPECT_EQ(data.ExifInfo->Width, 10);
  EXPECT_EQ(data.ExifSection()->Size, block.size());
}

TEST(ImgData, WriterPutsSectionsBeforeTheCodedPictureWithoutItsOwn) {
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(800, 600));
  // Encoded separately to serve as the reference, so the comparison below relies on the coder
  // giving the same bytes for the same picture.
  const Bytes own = jpeg.Encode();  // begins FF D8, then its own JFIF segment
  const std::string exif = ExifPayload(1, 4000, 3000);
  const Bytes source = JpegWith({{0xE1, exif}, {0xED, std::string("Photoshop 3.0\0", 14)}, {0xFE, "note"}});
  TimgData data;
  ASSERT_TRUE(Scan(source, data));
  // This copy must be taken before the write, because the writer puts the new picture size into
  // the stored section itself.
  const std::string before = data.ExifSection()->Data;
  const std::string file = TempFilePath("sections.jpg");
  data.WriteJpegWithSections(jpeg, file, true);
  const Bytes written = LoadFileBytes(file);

  // Expected: start marker, the three sections, then the coding after its JFIF segment.
  Bytes expected = {0xFF, 0xD8};
  // Stored data starts with its length, which PutSegment writes again, hence the substr(2). The
  // section is read after the write, so it already carries the adjusted size.
  PutSegment(expected, 0xE1, data.ExifSection()->Data.substr(2));
  PutSegment(expected, 0xED, std::string("Photoshop 3.0\0", 14));
  PutSegment(expected, 0xFE, "note");
  // The 4 covers FF D8 and the JFIF marker; the length at bytes 4 and 5 includes itself, so the
  // sum lands on the first byte after the segment. A length of 16 gives 20.
  const size_t ownJfif = 4 + ((own[4] << 8) | own[5]);
  expected.insert(expected.end(), own.begin() + long(ownJfif), own.end());
  EXPECT_EQ(written, expected);

  // Only the EXIF width and height changed, to the picture's size.
  const std::string after = data.ExifSection()->Data;
  ASSERT_EQ(after.size(), before.size());
  std::vector<size_t> changed;
  for (size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) changed.push_back(i);
  // In hex, 0FA0 becomes 0320 and 0BB8 becomes 0258, while the upper two bytes of each LONG stay
  // zero. A change to any other field would raise the count.
  EXPECT_EQ(changed.size(), 4u);  // 4000 -> 800 and 3000 -> 600 differ in two bytes each
  TimgData reread;
  ASSERT_TRUE(reread.ReadImageMetadata(file));
  EXPECT_EQ(reread.ExifInfo->Width, 800);
  EXPECT_EQ(reread.ExifInfo->Height, 600);
}

TEST(ImgData, WriterWithoutExifOrJfifDeclares300DpiOrOnlyTheAspect) {
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(8, 8));
  struct TCase {
    double Resolution;
    Bytes Header;
  };
  // With 72 the header still states unit 1 and 0x012C, which is 300, for both directions. With 0
  // it states unit 0 and 1 by 1, an aspect ratio without a resolution.
  const TCase cases[] = {
      {72, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 1, 0x01, 0x2C, 0x01, 0x2C, 0, 0}},
      {0, {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0x00, 0x01, 0x00, 0x01, 0, 0}},
  };
  const double saved = ExifResolution;
  for (const TCase& c : cases) {
    ExifResolution = c.Resolution;
    TimgData data;
    const std::string file = TempFilePath("default_jfif.jpg");
    data.WriteJpegWithSections(jpeg, file, false);
    const Bytes written = LoadFileBytes(file);
    ASSERT_GT(written.size(), c.Header.size());
    EXPECT_EQ(Bytes(written.begin(), written.begin() + long(c.Header.size())), c.Header) << c.Resolution;
    // One JFIF segment only: the coder's own was left out.
    EXPECT_FALSE(written[20] == 0xFF && written[21] == 0xE0);
  }
  ExifResolution = saved;
}

// One object goes through failures and then a success, so the last checks also show that the old
// error text is replaced and does not linger.
TEST(ImgData, ReadsMetadataOfFilesAndSaysWhyNot) {
  TimgData data;
  EXPECT_FALSE(data.ReadImageMetadata(TempFilePath("missing.jpg")));
  const std::string plain = WriteTemp("plain.jpg", JpegWith({{0xE0, "JFIF"}}));
  EXPECT_FALSE(data.ReadImageMetadata(plain));
  EXPECT_EQ(data.ErrorText, "Not an EXIF file");
  const std::string withExif = WriteTemp("exif.jpg", JpegWith({{0xE1, ExifPayload(8, 1, 2)}}));
  EXPECT_TRUE(data.ReadImageMetadata(withExif));
  EXPECT_EQ(data.ErrorText, "<none>");
  EXPECT_EQ(data.FileName, withExif);
  EXPECT_GT(data.FileSize, 0);
}

TEST(ImgData, TiffFilesGiveTheirMainDirectory) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  int read = 0;
  for (auto& e : std::filesystem::directory_iterator(kExifCorpus + "/tiff")) {
    if (e.path().extension() != ".tiff") continue;
    const std::string file = e.path().string();
    SCOPED_TRACE(file);
    TimgData data;
    ASSERT_TRUE(data.ReadImageMetadata(file));
    ++read;
    // Only the first 256000 bytes after the header are read.
    const Bytes head = LoadFileBytes(file);
    // The first byte order letter decides how the offset of the first directory, in bytes 4 to 7,
    // is read.
    const uint32_t ifd = head[0] == 'M' ? GetU32BE(&head[4]) : GetU32LE(&head[4]);
    if (ifd > 256000) {
      // A directory beyond the part that is read still counts as a successful read, only with an
      // empty tag list.
      EXPECT_TRUE(data.ExifInfo->Tags.empty());
      continue;
    }
    ASSERT_GE(data.ExifInfo->LookupTagByName("ImageWidth"), 0);
    EXPECT_EQ(std::to_string(data.ExifInfo->GetIntegerTagValue("ImageWidth")) + "\n", RunText("exiftool -s3 -IFD0:ImageWidth " + Quote(file)));
    const std::string software = RunText("exiftool -s3 -IFD0:Software " + Quote(file));
    const std::string ours = data.ExifInfo->GetTagValueText("Software");
    // exiftool prints a line break after a value but nothing at all for a missing tag, so the
    // break is added only when there is a text.
    EXPECT_EQ(ours + (ours.empty() ? "" : "\n"), software);
  }
  // Guards against passing without testing anything, should the corpus folder hold too few
  // matching files.
  EXPECT_GE(read, 8);
}

}  // namespace

namespace {

// The second directory starts at 8 + 2 + 24 + 4 = 38 and points back to 8. The expected three tags
// are the two of IFD0 and the one there: a link is listed as a tag, but a directory already
// visited is not entered again. Following links blindly would never end.
TEST(ImageInfo, LinkedDirectoriesAreReadOnce) {
  // IFD0 at 8 holds two links: to itself and to a directory linking back.
  std::string b("II*\0\x08\0\0\0", 8);
  auto le16 = [&b](uint16_t v) { b += char(v); b += char(v >> 8); };
  auto le32 = [&b](uint32_t v) { for (int s = 0; s < 32; s += 8) b += char(v >> s); };
  le16(2);
  le16(0x8769); le16(4); le32(1); le32(8);
  le16(0x8825); le16(4); le32(1); le32(8 + 2 + 24 + 4);
  le32(0);
  le16(1);
  le16(0x8769); le16(4); le32(1); le32(8);
  le32(0);
  TImageInfo info;
  info.ReadTiffBlock(b);
  EXPECT_EQ(info.Tags.size(), 3u);
}

TEST(ImageInfo, AdjustImageSizeWritesInTheValuesOwnFormat) {
  struct TCase {
    int Height, Width;
    int ExpectW, ExpectH;
    bool Changed;
  };
  // The stored size is 10 by 20, so the second case asks for what is already there and must leave
  // the bytes alone. 65535 is the largest value a SHORT can hold. Note that height comes before
  // width, as in the call.
  const TCase cases[] = {{600, 800, 800, 600, true}, {20, 10, 10, 20, false}, {65535, 1, 1, 65535, true}};
  for (const TCase& c : cases) {
    TimgData data;
    data.SetExifSection(MinimalExifBlock(10, 20), true);  // little-endian SHORT values
    const std::string before = data.ExifSection()->Data;
    data.ExifInfo->AdjustImageSize(data.ExifSection()->Data, c.Height, c.Width);
    EXPECT_EQ(data.ExifSection()->Data != before, c.Changed);
    // A fresh reader proves that the new size is in the block's bytes, not just in the fields of
    // the object that wrote it.
    TImageInfo reread;
    reread.ReadExifBlock(data.ExifSection()->Data);
    EXPECT_EQ(reread.Width, c.ExpectW);
    EXPECT_EQ(reread.Height, c.ExpectH);
  }
  // Without a stored size nothing is written.
  TImageInfo empty;
  std::string block(40, '\0');
  empty.AdjustImageSize(block, 5, 5);
  EXPECT_EQ(block, std::string(40, '\0'));
}

}  // namespace
