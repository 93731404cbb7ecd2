// The JPEG picture class: coding against cjpeg byte for byte, CMYK and grey
// decoding against djpeg, cut and broken data, progress reports.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
// clang-format on

#include "JpegTestUtil.h"
#include "formats/jpeg/JpegImage.h"
#include "raster/pixels/FilterEvent.h"

using namespace jpegtest;

namespace {

// These tests feed synthetic pictures through the picture class and compare the result with
// libjpeg's command line tools or with a second run of the class itself. For coding, WritePpm
// hands cjpeg the same pixels that Encode gets, turning the bitmap's B, G, R bytes into the map's
// R, G, B order, so it needs a 24-bit bitmap. For decoding, a file is loaded by the class and by
// djpeg, and FirstDifference must give -1; its 0 stands for unlike sizes or formats as well as for
// a differing first pixel. Settings such as Scale, Grayscale and MaxPixels are set before the load
// they are to affect.
void WritePpm(const std::string& path, const TBitmap& bmp) {
  std::string head = "P6\n" + std::to_string(bmp.Width()) + " " + std::to_string(bmp.Height()) + "\n255\n";
  Bytes b(head.begin(), head.end());
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const uint8_t* p = bmp.ScanLine(y) + x * 3;
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
  SaveFileBytes(path, b.data(), b.size());
}

// One coding run described twice: the three middle fields set up the class, and Options must ask
// cjpeg for the same thing, or the byte comparison fails for no fault of the coder.
struct TCodingCase {
  const char* Name;
  int Quality;
  bool Progressive;
  bool Grey;
  const char* Options;
};

TEST(JpegImage, CodesLikeCjpeg) {
  REQUIRE_REFERENCE_TOOL("cjpeg");
  const TBitmap picture = TestPicture(97, 61);
  const std::string ppm = TempFilePath("coding.ppm");
  WritePpm(ppm, picture);
  // Quality 1 needs -baseline: libjpeg then scales its quantization tables by 5000 percent, so an
  // entry of 16 becomes 800, and the switch caps it at 255 to fit the 8-bit tables of a baseline
  // file.
  const TCodingCase cases[] = {
      {"quality 90", 90, false, false, "-quality 90"},
      {"quality 75", 75, false, false, "-quality 75"},
      {"progressive", 90, true, false, "-quality 90 -progressive"},
      {"grey", 90, false, true, "-quality 90 -grayscale"},
      {"quality 1", 1, false, false, "-quality 1 -baseline"},
  };
  for (const TCodingCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string ref = TempFilePath("coding_ref.jpg");
    // The reference name is the same for every case, so a failed cjpeg run has to stop the test
    // here; otherwise the previous case's file could be compared.
    ASSERT_EQ(std::system(("cjpeg " + std::string(c.Options) + " -outfile " + Quote(ref) + " " + Quote(ppm)).c_str()), 0);
    TJPEGImage jpeg;
    jpeg.Assign(picture);
    jpeg.CompressionQuality = c.Quality;
    jpeg.ProgressiveEncoding = c.Progressive;
    jpeg.Grayscale = c.Grey;
    EXPECT_EQ(jpeg.Encode(), LoadFileBytes(ref));
  }
}

TEST(JpegImage, SavesLoadedBytesUnchangedAndAssignedPicturesCoded) {
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(40, 30));
  TMemoryStream coded;
  jpeg.SaveToStream(coded);
  TJPEGImage loaded;
  coded.SetPosition(0);
  loaded.LoadFromStream(coded);
  EXPECT_EQ(loaded.GetWidth(), 40);
  EXPECT_EQ(loaded.GetHeight(), 30);
  // Coding again at quality 5 would change the data, so equal bytes below show that the loaded
  // file was passed through.
  loaded.CompressionQuality = 5;  // no effect on a loaded file
  TMemoryStream again;
  loaded.SaveToStream(again);
  EXPECT_EQ(again.Data(), coded.Data());
}

// Two readers load the same coded bytes, one gives its picture by AssignTo and the other by
// MoveTo, and both results must agree in format, size, palette and rows. The grey round covers the
// paletted format.
TEST(JpegImage, MoveToHandsOverWhatAssignToCopies) {
  for (bool grey : {false, true}) {
    TJPEGImage source;
    source.Assign(TestPicture(37, 23));
    source.Grayscale = grey;
    TMemoryStream coded;
    source.SaveToStream(coded);
    TJPEGImage copied, moved;
    coded.SetPosition(0);
    copied.LoadFromStream(coded);
    coded.SetPosition(0);
    moved.LoadFromStream(coded);
    TBitmap copy, taken;
    copied.AssignTo(copy);
    moved.MoveTo(taken);
    // Format and size are asserted before the rows because memcmp takes its length from copy alone
    // and would read beyond the rows of a smaller picture.
    ASSERT_EQ(taken.PixelFormat(), copy.PixelFormat()) << grey;
    ASSERT_EQ(taken.Width(), 37);
    ASSERT_EQ(taken.Height(), 23);
    EXPECT_EQ(taken.Palette(), copy.Palette()) << grey;
    for (int y = 0; y < 23; ++y)
      ASSERT_EQ(std::memcmp(taken.ScanLine(y), copy.ScanLine(y), size_t(copy.RowBytes())), 0) << grey << " row " << y;
    // The reader is left empty; its coded bytes still save unchanged.
    EXPECT_TRUE(moved.GetEmpty());
    TMemoryStream again;
    moved.SaveToStream(again);
    EXPECT_EQ(again.Data(), coded.Data()) << grey;
  }
}

// Grayscale stays off here, so even the 8-bit paletted source must come back as pf24bit and not as
// a grey picture.
TEST(JpegImage, OtherDepthsAreCodedAsColour) {
  const TBitmap colour = TestPicture(16, 16);
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit, pf32bit}) {
    TBitmap b(colour);
    b.SetPixelFormat(f);
    TJPEGImage jpeg;
    jpeg.Assign(b);
    TMemoryStream coded;
    ASSERT_NO_THROW(jpeg.SaveToStream(coded)) << int(f);
    TJPEGImage back;
    coded.SetPosition(0);
    back.LoadFromStream(coded);
    EXPECT_EQ(back.Bitmap().PixelFormat(), pf24bit) << int(f);
    EXPECT_EQ(back.GetWidth(), 16);
  }
}

TEST(JpegImage, GreyFilesDecodeToGreyPalettedPictures) {
  REQUIRE_REFERENCE_TOOL("djpeg");
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(33, 20));
  jpeg.Grayscale = true;
  const std::string file = TempFilePath("grey.jpg");
  jpeg.SaveToFile(file);
  TJPEGImage back;
  back.LoadFromFile(file);
  ASSERT_EQ(back.Bitmap().PixelFormat(), pf8bit);
  // Palette entry 200 being grey level 200 is what allows FirstDifference to compare the raw index
  // bytes with djpeg's grey samples.
  EXPECT_EQ(back.Bitmap().Palette()[200].rgbGreen, 200);
  TPnm ref;
  ASSERT_TRUE(Djpeg(file, 1, ref));
  EXPECT_EQ(FirstDifference(back.Bitmap(), ref), -1);
  // A colour file asked for grey decodes like djpeg -grayscale.
  TJPEGImage colour;
  colour.Assign(TestPicture(33, 20));
  const std::string colourFile = TempFilePath("colour.jpg");
  colour.SaveToFile(colourFile);
  TJPEGImage asGrey;
  asGrey.Grayscale = true;
  asGrey.LoadFromFile(colourFile);
  // The last argument adds -grayscale, so djpeg writes a one-channel map; against a three-channel
  // one FirstDifference would return 0 at once.
  ASSERT_TRUE(Djpeg(colourFile, 1, ref, true));
  EXPECT_EQ(FirstDifference(asGrey.Bitmap(), ref), -1);
}

// A CMYK file as Adobe's applications write it (inverted samples).
Bytes CmykJpeg(int w, int h) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager goes in before jpeg_create_compress, which already reports its own failures
  // through it.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and may move it as the data grows, so
  // buf and size are final only after jpeg_finish_compress. The caller then owns the block, which
  // is why it is copied and released with free below.
  jpeg_mem_dest(&cinfo, &buf, &size);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  // This has to follow jpeg_set_defaults, which picks the file's colour space from in_color_space
  // and would put plain CMYK back. Choosing YCCK also makes libjpeg write the Adobe marker.
  jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    // The four ramps differ so that swapped channels show up. At 37 by 29 none of them wraps: x *
    // 7 and y * 9 both end at 252, the third falls to 255 - 108 = 147 and the last reaches 156.
    for (int x = 0; x < w; ++x) {
      row[size_t(x) * 4] = uint8_t(x * 7);
      row[size_t(x) * 4 + 1] = uint8_t(y * 9);
      row[size_t(x) * 4 + 2] = uint8_t(255 - x * 3);
      row[size_t(x) * 4 + 3] = uint8_t(128 + y);
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buf, buf + size);
  free(buf);
  return out;
}

TEST(JpegImage, CmykAndYcckDecodeLikeDjpeg) {
  REQUIRE_REFERENCE_TOOL("djpeg");
  const std::string file = WriteTemp("cmyk.jpg", CmykJpeg(37, 29));
  // Neither 37 nor 29 divides evenly by these scales, so rounding is tested too: at one eighth
  // libjpeg rounds 4.625 by 3.625 up to 5 by 4.
  for (int denom : {1, 2, 4, 8}) {
    TJPEGImage jpeg;
    // The scale's ordinal is the power of two of the divisor, so 4 becomes 2 and 8 becomes 3.
    jpeg.Scale = TJPEGScale(denom == 1 ? 0 : denom == 2 ? 1 : denom == 4 ? 2 : 3);
    jpeg.LoadFromFile(file);
    TPnm ref;
    ASSERT_TRUE(Djpeg(file, denom, ref)) << denom;
    EXPECT_EQ(jpeg.Bitmap().PixelFormat(), pf24bit);
    EXPECT_EQ(FirstDifference(jpeg.Bitmap(), ref), -1) << denom;
  }
}

TEST(JpegImage, CutFilesGivePartialPicturesAndBrokenOnesTheClassError) {
  REQUIRE_REFERENCE_TOOL("djpeg");
  TJPEGImage whole;
  whole.Assign(TestPicture(64, 64));
  const Bytes coded = whole.Encode();
  // Cut inside the image data: libjpeg pads the rest, like djpeg.
  const Bytes cut(coded.begin(), coded.begin() + long(coded.size() * 2 / 3));
  const std::string cutFile = WriteTemp("cut.jpg", cut);
  TJPEGImage partial;
  ASSERT_NO_THROW(partial.LoadFromFile(cutFile));
  TPnm ref;
  // djpeg ends with status 2 on such a file, a warning that still comes with a picture, and Djpeg
  // counts that as success.
  ASSERT_TRUE(Djpeg(cutFile, 1, ref));
  EXPECT_EQ(FirstDifference(partial.Bitmap(), ref), -1);

  struct TBad {
    const char* Name;
    Bytes Data;
  };
  // None of these reaches image data. The last one keeps 100 bytes, which end among the
  // quantization tables, before any frame header.
  const TBad bad[] = {
      {"empty", {}},
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}},
      {"start marker only", {0xFF, 0xD8}},
      {"headers cut", Bytes(coded.begin(), coded.begin() + 100)},
  };
  for (const TBad& b : bad) {
    TJPEGImage jpeg;
    TBytesReadStream s(b.Data.data(), b.Data.size());
    EXPECT_THROW(jpeg.LoadFromStream(s), EJPEG) << b.Name;
  }
}

TEST(JpegImage, RefusesPicturesAboveTheLimit) {
  TJPEGImage big;
  big.Assign(TestPicture(64, 64));
  const Bytes coded = big.Encode();
  TJPEGImage jpeg;
  // The picture has 4096 pixels and this limit is 4032, one row short. The second load below sets
  // exactly 4096 and must pass, so the limit is inclusive.
  jpeg.MaxPixels = 64 * 63;
  TBytesReadStream s(coded.data(), coded.size());
  EXPECT_THROW(jpeg.LoadFromStream(s), EJPEG);
  TJPEGImage enough;
  enough.MaxPixels = 64 * 64;
  TBytesReadStream again(coded.data(), coded.size());
  enough.LoadFromStream(again);
  EXPECT_EQ(enough.GetWidth(), 64);
}

TEST(JpegImage, RefusesFilesWithEndlessScans) {
  TJPEGImage source;
  source.Assign(TestPicture(16, 16));
  source.ProgressiveEncoding = true;
  const Bytes coded = source.Encode();
  // The last scan (from its SOS marker to the end marker) repeated: each repeat
  // costs a pass over the whole picture.
  size_t lastScan = 0;
  // Keeps the last match. Inside coded data a 0xFF byte is followed by a stuffed zero or a restart
  // marker, so FF DA found after the headers is a real scan start.
  for (size_t i = 0; i + 1 < coded.size(); ++i)
    if (coded[i] == 0xFF && coded[i + 1] == 0xDA) lastScan = i;
  ASSERT_GT(lastScan, 0u);
  // Leaves off the two bytes of the end marker, which would otherwise finish the picture before
  // the repeats are read; it is put back once after them.
  const Bytes scan(coded.begin() + long(lastScan), coded.end() - 2);
  Bytes many(coded.begin(), coded.end() - 2);
  for (int i = 0; i < 1100; ++i) many.insert(many.end(), scan.begin(), scan.end());
  many.insert(many.end(), {0xFF, 0xD9});
  TJPEGImage jpeg;
  TBytesReadStream s(many.data(), many.size());
  EXPECT_THROW(jpeg.LoadFromStream(s), EJPEG);
  // A few repeats are still a picture.
  Bytes few(coded.begin(), coded.end() - 2);
  for (int i = 0; i < 10; ++i) few.insert(few.end(), scan.begin(), scan.end());
  few.insert(few.end(), {0xFF, 0xD9});
  TBytesReadStream s2(few.data(), few.size());
  // The object that just threw is used again on purpose: a refused load must leave it able to read
  // the next file.
  EXPECT_NO_THROW(jpeg.LoadFromStream(s2));
}

// Keeps the reports in order of arrival, with the stage as a plain int, so that the test can check
// their sequence afterwards.
class TRecorder : public TFilterProgressEvent {
 public:
  void Progress(TFilterProgressStage stage, int value, void*) override { Calls.push_back({stage, value}); }
  std::vector<std::pair<int, int>> Calls;
};

TEST(JpegImage, ReportsDecodingAndCodingThroughTheProgressProtocol) {
  TRecorder rec;
  TFilterProgressEvent* savedCallback = CurrentProgressCallback();
  const int savedDelay = ProgressDelay, savedInterval = ProgressInterval;
  InstallProgressCallback(&rec);
  // With both times at zero, a picture this small still produces reports instead of finishing
  // before the first is due.
  ProgressDelay = 0;
  ProgressInterval = 0;
  TJPEGImage jpeg;
  jpeg.Assign(TestPicture(64, 400));
  jpeg.ProgressiveEncoding = true;
  jpeg.ReportProgress = true;
  const Bytes coded = jpeg.Encode();
  const size_t afterEncode = rec.Calls.size();
  TJPEGImage back;
  back.ReportProgress = true;
  TBytesReadStream s(coded.data(), coded.size());
  back.LoadFromStream(s);
  // ReportProgress is left off, so this load must add nothing. A report from it would land inside
  // the second range and break the sequence checked below.
  TJPEGImage quiet;
  TBytesReadStream s2(coded.data(), coded.size());
  quiet.LoadFromStream(s2);
  const size_t afterQuiet = rec.Calls.size();
  // The globals are restored before the checks because a failing ASSERT returns from the test, and
  // the callback would then point to a destroyed recorder.
  InstallProgressCallback(savedCallback);
  ProgressDelay = savedDelay;
  ProgressInterval = savedInterval;

  for (auto range : {std::pair<size_t, size_t>{0, afterEncode}, std::pair<size_t, size_t>{afterEncode, afterQuiet}}) {
    // More than three calls means a begin, at least two steps and an end; it also keeps the
    // indexing below within the list.
    ASSERT_GT(range.second - range.first, 3u);
    EXPECT_EQ(rec.Calls[range.first].first, fpsBegin);
    EXPECT_EQ(rec.Calls[range.second - 1].first, fpsEnd);
    // Starting at -1 lets the first step report 0. As the values may not fall, checking the final
    // one against 100 covers them all.
    int last = -1;
    for (size_t i = range.first + 1; i + 1 < range.second; ++i) {
      EXPECT_EQ(rec.Calls[i].first, fpsStep);
      EXPECT_GE(rec.Calls[i].second, last);
      last = rec.Calls[i].second;
    }
    EXPECT_LE(last, 100);
  }
}

}  // namespace
