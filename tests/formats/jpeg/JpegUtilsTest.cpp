// The JPEG helpers: size probe and preview scale, the extension test, and the
// resolution read from and written into file headers.
#include <gtest/gtest.h>

#include "JpegTestUtil.h"
#include "formats/jpeg/JpegUtils.h"
#include "formats/metadata/ExifUtils.h"
#include "formats/metadata/ImgData.h"

using namespace jpegtest;

namespace {

// The helpers under test take file names, so the tests build JPEG data in memory, patch, cut or
// extend it, write it to a temporary file and pass the path. Coded supplies the starting data,
// baseline by default or progressive on request, and the JFIF tests depend on its header having
// the coder's fixed layout. Temporary names are reused from case to case, so each file has to be
// read before the next is written. ExifResolution is a global that one test changes while it
// prepares its EXIF data.
Bytes Coded(int w, int h, bool progressive = false) {
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(w, h));
  jpeg.ProgressiveEncoding = progressive;
  jpeg.CompressionQuality = 50;
  return jpeg.Encode();
}

TEST(JpegUtils, ChooseJpegScaleByTheQuotientOfTheLongerEdge) {
  struct TCase {
    int W, H, Target, Scale;
  };
  // The quotient is a whole-number division of the longer edge by the target: 299 / 150 = 1 keeps
  // full size, 2 and 3 give scale 1, 4 to 7 give scale 2, and 8 or more gives 3. Thus 1199 still
  // yields 2 and 1200 yields 3. An edge of zero or less gives 0.
  const TCase cases[] = {{4000, 3000, 150, 3}, {600, 400, 150, 2}, {299, 200, 150, 0}, {300, 10, 150, 1},
                         {599, 10, 150, 1},    {1199, 5, 150, 2},  {1200, 5, 150, 3},  {0, 100, 150, 0},
                         {100, -1, 150, 0}};
  for (const TCase& c : cases) EXPECT_EQ(ChooseJpegScale(c.W, c.H, c.Target), c.Scale) << c.W << "x" << c.H;
}

TEST(JpegUtils, ReadJpegSizeFromTheBaselineFrameOnly) {
  int w = -1, h = -1;
  ReadJpegSize(WriteTemp("size.jpg", Coded(123, 45)), w, h);
  EXPECT_EQ(w, 123);
  EXPECT_EQ(h, 45);
  // w and h still hold 123 and 45 here, so the zeros show that the probe clears its results when
  // it finds no baseline frame.
  ReadJpegSize(WriteTemp("size_prog.jpg", Coded(123, 45, true)), w, h);
  EXPECT_EQ(w, 0);  // no FF C0 before the scan data
  EXPECT_EQ(h, 0);
  struct TCase {
    const char* Name;
    Bytes Data;
  };
  // The zero length must end the search with no size, though another marker follows. The cut frame
  // announces 17 bytes but stops after the first byte of the height.
  const TCase cases[] = {
      {"not a JPEG", {'B', 'M', 0, 0}},
      {"zero length loops no more", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE0}},
      {"cut frame header", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0x01}},
      {"empty", {}},
  };
  for (const TCase& c : cases) {
    ReadJpegSize(WriteTemp("size_bad.jpg", c.Data), w, h);
    EXPECT_EQ(w, 0) << c.Name;
    EXPECT_EQ(h, 0) << c.Name;
  }
  ReadJpegSize(TempFilePath("absent.jpg"), w, h);
  EXPECT_EQ(w, 0);
}

TEST(JpegUtils, PreviewDecodesReducedAndKeepsTheFullSize) {
  struct TCase {
    int W, H;
    bool Progressive;
    int DecodedW;
  };
  // Reduced widths round up: 1300 at one eighth is 162.5 and becomes 163, while 600 at one quarter
  // is exactly 150. The progressive file stays at full width, in line with the size probe finding
  // nothing in such files.
  const TCase cases[] = {{1300, 20, false, 163}, {600, 400, false, 150}, {299, 200, false, 299},
                         {1300, 20, true, 1300}};
  for (const TCase& c : cases) {
    const std::string file = WriteTemp("preview.jpg", Coded(c.W, c.H, c.Progressive));
    TJpegImage2 jpeg;
    jpeg.PreviewMode = true;
    jpeg.LoadFromFile(file);
    EXPECT_EQ(jpeg.GetWidth(), c.DecodedW) << c.W;
    EXPECT_EQ(jpeg.FullWidth, c.W);
    EXPECT_EQ(jpeg.FullHeight, c.H);
    EXPECT_EQ(jpeg.SourceWidth(), c.W);
    TJpegImage2 full;
    full.Scale = jsEighth;  // a full load ignores an earlier scale
    full.LoadFromFile(file);
    EXPECT_EQ(full.GetWidth(), c.W);
    EXPECT_EQ(full.FullHeight, c.H);
  }
  TJpegImage2 missing;
  // Unlike the probes, which answer 0 for an absent file, loading one throws.
  EXPECT_THROW(missing.LoadFromFile(TempFilePath("absent.jpg")), Exception);
}

TEST(JpegUtils, IsJpegFileByTheClassExtensions) {
  // Only the ending of the last path component counts, in either case, and the names need not
  // exist.
  const std::pair<const char*, bool> cases[] = {
      {"a.jpg", true}, {"b.JPG", true},  {"c.jfif", true}, {"d.jpeg", true}, {"e.jpe", true},
      {"f.png", false}, {"g", false},    {"h.jp", false},  {"dir.jpg/x.tif", false}};
  for (auto& [name, expected] : cases) EXPECT_EQ(IsJpegFile(name), expected) << name;
}

Bytes WithJfif(uint8_t unit, uint16_t density, const Bytes& coded) {
  Bytes f(coded);
  // The coder's own JFIF segment: unit at 13, densities at 14 and 16.
  f[13] = unit;
  // Both densities are 16-bit big-endian. The offsets follow from 2 bytes of start marker, 2 of
  // segment marker, 2 of length, 5 of identifier and 2 of version, which puts the unit at 13.
  PutU16BE(f.data() + 14, density);
  PutU16BE(f.data() + 16, density);
  return f;
}

TEST(JpegUtils, ResolutionFromJfifOrExif) {
  const Bytes coded = Coded(8, 8);
  struct TCase {
    const char* Name;
    Bytes Data;
    double Dpi;
  };
  // The value is 96 only while the EXIF block is built and 72 afterwards, so a 96 read back must
  // come from the file and not from the variable.
  ExifResolution = 96;
  TimgData exif;
  exif.SetExifSection(MinimalExifBlock(8, 8), true);
  ExifResolution = 72;
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(8, 8));
  const std::string exifFile = TempFilePath("res_exif.jpg");
  exif.WriteJpegWithSections(jpeg, exifFile, false);
  // A density per centimetre is multiplied by 2.54, so 100 gives 254, and unit 0 states only an
  // aspect ratio, hence 0. The comment case puts a segment ahead of the JFIF one, which is then
  // not looked for. The cut file ends at 12 bytes, before the unit.
  const TCase cases[] = {
      {"dots per inch", WithJfif(1, 300, coded), 300},
      {"dots per centimetre", WithJfif(2, 100, coded), 254},
      {"aspect only", WithJfif(0, 1, coded), 0},
      {"EXIF first", LoadFileBytes(exifFile), 96},
      {"comment first", [&] { Bytes f = {0xFF, 0xD8}; PutSegment(f, 0xFE, "x"); f.insert(f.end(), coded.begin() + 2, coded.end()); return f; }(), 0},
      {"cut", Bytes(coded.begin(), coded.begin() + 12), 0},
  };
  for (const TCase& c : cases) EXPECT_DOUBLE_EQ(GetJpegResolution(WriteTemp("res.jpg", c.Data)), c.Dpi) << c.Name;
  EXPECT_EQ(GetJpegResolution(TempFilePath("absent.jpg")), 0);
  EXPECT_EQ(GetExifResolution(WriteTemp("res.jpg", coded)), 0);
}

TEST(JpegUtils, SetJpegResolutionPatchesOnlyRealJfifHeaders) {
  const Bytes coded = Coded(8, 8);
  const std::string file = WriteTemp("set.jpg", coded);
  EXPECT_TRUE(SetJpegResolution(file, 299.6));
  EXPECT_EQ(GetJpegResolution(file), 300);
  const Bytes patched = LoadFileBytes(file);
  EXPECT_EQ(patched.size(), coded.size());
  // The five bytes are the unit, 1 for inches, and the two densities: 299.6 is rounded to 300,
  // which is 0x012C.
  const Bytes header(patched.begin() + 13, patched.begin() + 18);
  EXPECT_EQ(header, (Bytes{1, 0x01, 0x2C, 0x01, 0x2C}));

  struct TCase {
    const char* Name;
    Bytes Data;
  };
  Bytes notJfif = coded;
  // Offset 6 is the first letter of the JFIF identifier.
  notJfif[6] = 'X';
  // The length of 8 covers itself, the identifier and one more byte, so the segment ends before
  // the unit and densities. The file is long enough for a patch at 13 to 17, which would overwrite
  // the end marker; only the length field tells that it must be refused.
  Bytes shortSegment = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x08, 'J', 'F', 'I', 'F', 0, 1, 2, 0xFF, 0xD9, 0, 0, 0, 0};
  TimgData exif;
  exif.SetExifSection(MinimalExifBlock(8, 8), true);
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(8, 8));
  const std::string exifFile = TempFilePath("set_exif.jpg");
  exif.WriteJpegWithSections(jpeg, exifFile, false);
  const TCase cases[] = {
      {"EXIF first", LoadFileBytes(exifFile)},
      {"APP0 not JFIF", notJfif},
      {"JFIF segment too short", shortSegment},
      {"cut", Bytes(coded.begin(), coded.begin() + 8)},
  };
  for (const TCase& c : cases) {
    const std::string f = WriteTemp("set_bad.jpg", c.Data);
    EXPECT_FALSE(SetJpegResolution(f, 150)) << c.Name;
    // A refusal must also leave the file untouched, byte for byte.
    EXPECT_EQ(LoadFileBytes(f), c.Data) << c.Name;
  }
  EXPECT_FALSE(SetJpegResolution(TempFilePath("absent.jpg"), 72));
}

TEST(JpegUtils, SaveWithMetadataWritesResolutionAndComment) {
  struct TCase {
    double Resolution;
    std::string Comment;
    double ReadBack;
  };
  // A resolution of 0 must read back as none, and the accented comments must survive the round
  // trip unchanged.
  const TCase cases[] = {{300, "", 300}, {96, "Bonjour l'été", 96}, {0, "sans résolution", 0}};
  for (const TCase& c : cases) {
    TJpegImage2 out;
    out.Assign(TestPicture(20, 10));
    out.Resolution = c.Resolution;
    out.Comment = c.Comment;
    const std::string file = TempFilePath("with_meta.jpg");
    out.SaveWithMetadata(file);
    EXPECT_EQ(GetJpegResolution(file), c.ReadBack) << c.Resolution;
    // Starts non-empty so that the case without a comment proves that the reader clears the
    // string.
    std::string comment = "x";
    ReadMetadataComment(file, comment);
    EXPECT_EQ(comment, c.Comment);
    TJpegImage2 back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.GetWidth(), 20);
  }
}

}  // namespace
