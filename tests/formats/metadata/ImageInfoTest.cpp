// The EXIF tag reader: display texts by the tag tables, quick fields, the
// info text, the 35 mm equivalent, hostile blocks, and the corpus against its
// dump and against exiftool.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>

#include "../jpeg/JpegTestUtil.h"
#include "ExifBuilder.h"
#include "formats/metadata/ImageInfo.h"
#include "formats/metadata/ImgData.h"
#include "platform/Text.h"

using namespace jpegtest;
using exiftest::TExifBuilder;

namespace {

// The values of an entry as numbers, in the block's byte order.
std::vector<double> Values(const TImageInfo& info, const TTagEntry& t) {
  // Decodes the raw bytes independently of the reader's display text, so the two can be checked
  // against each other. ASCII, floating-point and unknown formats give an empty list.
  std::vector<double> out;
  const int size = TiffTypeSize(t.Format);
  if (size == 0) return out;
  const bool mm = info.MotorolaOrder;
  const auto* p = reinterpret_cast<const uint8_t*>(t.RawBytes.data());
  auto u16 = [mm](const uint8_t* q) { return mm ? GetU16BE(q) : GetU16LE(q); };
  auto u32 = [mm](const uint8_t* q) { return mm ? GetU32BE(q) : GetU32LE(q); };
  // Stops at the last complete element; leftover bytes shorter than one element are ignored.
  for (size_t i = 0; i + size_t(size) <= t.RawBytes.size(); i += size_t(size)) {
    const uint8_t* q = p + i;
    switch (t.Format) {
      case 1: case 7: out.push_back(q[0]); break;
      case 6: out.push_back(int8_t(q[0])); break;
      case 3: out.push_back(u16(q)); break;
      case 8: out.push_back(int16_t(u16(q))); break;
      case 4: out.push_back(u32(q)); break;
      case 9: out.push_back(int32_t(u32(q))); break;
      // A zero denominator becomes NaN in place of a division. Near() treats two NaN values as
      // equal, so such entries can still be compared.
      case 5: out.push_back(u32(q + 4) ? double(u32(q)) / u32(q + 4) : NAN); break;
      case 10: out.push_back(u32(q + 4) ? double(int32_t(u32(q))) / int32_t(u32(q + 4)) : NAN); break;
      default: break;
    }
  }
  return out;
}

// Values of zero denominators compare equal as NaN.
bool Near(double a, double b) {
  // The tolerance is absolute up to 1 and relative above it: 0.000001 for a value of 0.008, but
  // 0.004 for 4000. NaN against a number fails, as each comparison with NaN is false.
  return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(b));
}

std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  std::string item;
  std::istringstream in(text);
  while (in >> item) {
    double v = 0;
    // exiftool's words for a zero denominator.
    if (item == "undef" || item == "inf" || item == "-inf") {
      out.push_back(NAN);
      continue;
    }
    // One word that is not a number makes the whole text count as no numbers, so a label is not
    // compared by halves.
    if (!TryStrToFloat(item, v)) return {};
    out.push_back(v);
  }
  return out;
}

// A block read the way the section store reads it, without an owner.
std::unique_ptr<TImageInfo> Read(const TExifBuilder& b) {
  auto info = std::make_unique<TImageInfo>();
  info->ReadExifBlock(b.App1());
  return info;
}

TEST(ImageInfo, DisplayTextsFollowTheTagTables) {
  // One entry to write and the text expected for it. Add receives the directory to write into: the
  // main one, or a linked GPS directory when Gps is set.
  struct TCase {
    const char* Name;
    bool Gps;
    std::function<void(TExifBuilder&, int)> Add;
    const char* Tag;
    std::string Text;
  };
  // Longer than the display limit, so the expected text is the first 50 characters.
  const std::string description(80, 'd');
  // Several texts are computed. Shutter speeds are APEX values: 7 gives 2^-7 = 0.0078 s, or 1/128,
  // and -1 gives 2 s. Apertures are 2^(value/2): 3 gives 2.83 and 6 gives 8. In the latitude,
  // 51.39 minutes become 51 minutes and 23.4 seconds, shown as 23. A single zero denominator turns
  // a formatted value into "?", while in a plain list it replaces just its own item.
  const TCase cases[] = {
      {"Orientation without a label", false, [](TExifBuilder& b, int d) { b.Short(d, 0x0112, {2}); }, "Orientation", ""},
      {"Orientation 6", false, [](TExifBuilder& b, int d) { b.Short(d, 0x0112, {6}); }, "Orientation",
       "CounterClockwise 90°"},
      {"exposure time", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x829A, {{1, 125}}); }, "ExposureTime",
       "1/125 sec"},
      {"f-number", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x829D, {{28, 10}}); }, "FNumber", "F2.8"},
      {"resolution", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x011A, {{72, 1}}); }, "XResolution", "72.00"},
      {"focal length", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x920A, {{50, 1}}); }, "FocalLength",
       "50.00 mm"},
      {"flash auto", false, [](TExifBuilder& b, int d) { b.Short(d, 0x9209, {0x19}); }, "Flash", "On, auto mode"},
      {"flash suppressed", false, [](TExifBuilder& b, int d) { b.Short(d, 0x9209, {0x10}); }, "Flash",
       "Off, surpressed"},
      {"flash with return and red-eye", false, [](TExifBuilder& b, int d) { b.Short(d, 0x9209, {0x4F}); }, "Flash",
       "On, strobe return, forced, red-eye reduction"},
      {"user comment", false,
       [](TExifBuilder& b, int d) { b.Undefined(d, 0x9286, std::string("ASCII\0\0\0Hello  ", 15)); }, "UserComment",
       "Hello"},
      {"long description", false, [&](TExifBuilder& b, int d) { b.Ascii(d, 0x010E, description); },
       "ImageDescription", std::string(50, 'd')},
      {"control characters", false, [](TExifBuilder& b, int d) { b.Ascii(d, 0x013B, "a\tb"); }, "Artist", "a.b"},
      {"GPS latitude", true,
       [](TExifBuilder& b, int d) { b.Rational(d, 0x02, {{48, 1}, {5139, 100}, {0, 1}}); }, "GPSLatitude",
       "48 Degrees 51 Minutes 23 Seconds"},
      {"GPS time", true, [](TExifBuilder& b, int d) { b.Rational(d, 0x07, {{14, 1}, {27, 1}, {7, 1}}); },
       "GPSTimeStamp", "14:27:7"},
      {"GPS altitude reference", true, [](TExifBuilder& b, int d) { b.Add(d, 0x05, 1, 1, std::string(1, '\0')); },
       "GPSAltitudeRef", "Sealevel"},
      {"labels with blanks", false, [](TExifBuilder& b, int d) { b.Short(d, 0x0106, {2}); },
       "PhotometricInterpretation", "RGB"},
      {"components", false, [](TExifBuilder& b, int d) { b.Undefined(d, 0x9101, std::string("\1\2\3\0", 4)); },
       "ComponentsConfiguration", "YCbCr"},
      {"shutter speed", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9201, {{7, 1}}, true); },
       "ShutterSpeedValue", "0.0078 sec (1/128)"},
      {"long shutter speed", false,
       [](TExifBuilder& b, int d) { b.Rational(d, 0x9201, {{uint32_t(-1), 1}}, true); }, "ShutterSpeedValue",
       "2.0000 sec"},
      {"signed rational", false,
       [](TExifBuilder& b, int d) { b.Rational(d, 0x9204, {{uint32_t(-2), 3}}, true); }, "ExposureBiasValue", "-2/3"},
      {"signed short", false, [&](TExifBuilder& b, int d) { b.Add(d, 0x9999, 8, 1, b.U16(uint16_t(-5))); }, "Unknown",
       "-5"},
      {"zero denominator", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x829D, {{28, 0}}); }, "FNumber", "?"},
      {"zero denominator in a list", false, [](TExifBuilder& b, int d) { b.Rational(d, 0xA500, {{1, 2}, {3, 0}}); },
       "Unknown", "1/2, ?"},
      {"zero denominator through a formatter", true,
       [](TExifBuilder& b, int d) { b.Rational(d, 0x02, {{48, 1}, {1, 0}, {0, 1}}); }, "GPSLatitude", "?"},
      {"wide text", false, [](TExifBuilder& b, int d) { b.Add(d, 0x9C9B, 1, 6, std::string("T\0i\0\xE9\0", 6)); },
       "Title", "Tié"},
      {"several values", false, [](TExifBuilder& b, int d) { b.Short(d, 0x0102, {8, 8, 8}); }, "BitsPerSample",
       "8, 8, 8"},
      {"floats", false, [&](TExifBuilder& b, int d) { b.Add(d, 0xA501, 11, 1, b.U32(0x3F800000)); }, "Unknown",
       "-9999.99"},
      {"ASCII label list", false, [](TExifBuilder& b, int d) { b.Short(d, 0x0128, {3}); }, "ResolutionUnit",
       "Centimeter"},
      {"ASCII without its NUL", false, [](TExifBuilder& b, int d) { b.Add(d, 0x010F, 2, 5, "Canon"); }, "Make",
       "Canon"},
      {"ASCII of four without its NUL", false, [](TExifBuilder& b, int d) { b.Add(d, 0x0110, 2, 4, "EOS5"); },
       "Model", "EOS5"},
      {"aperture of f/2.8 in APEX", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9202, {{297, 100}}); },
       "ApertureValue", "F2.8"},
      {"aperture 3 is f/2.8", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9202, {{3, 1}}); },
       "ApertureValue", "F2.8"},
      {"widest aperture 6 is f/8", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9205, {{6, 1}}); },
       "MaxApertureValue", "F8.0"},
      {"aperture 0 is f/1", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9205, {{0, 1}}); },
       "MaxApertureValue", "F1.0"},
      {"aperture with a zero denominator", false, [](TExifBuilder& b, int d) { b.Rational(d, 0x9202, {{3, 0}}); },
       "ApertureValue", "?"},
  };
  // Each case runs in both byte orders, since the builder writes and the reader must decode every
  // multi-byte field accordingly.
  for (bool motorola : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (motorola ? " (MM)" : " (II)"));
      TExifBuilder b(motorola);
      int dir = 0;
      if (c.Gps) {
        // GPS tag numbers are looked up in a table of their own, so the entry must stand in a
        // directory reached through the 0x8825 link. Written into the main directory, the same
        // number would be looked up among the EXIF tags.
        dir = b.AddIfd();
        b.Link(0, 0x8825, dir);
      }
      c.Add(b, dir);
      const auto info = Read(b);
      const int i = info->LookupTagByName(c.Tag);
      // Stops here when the tag is absent, because a result of -1 must not be used as an index.
      ASSERT_GE(i, 0);
      EXPECT_EQ(info->Tags[size_t(i)].DisplayText, c.Text);
    }
  }
}

// A 2000 x 1000 picture of a 20 x 10 mm sensor (2540 dots per inch of focal
// plane), focal length 10 mm; extra adds tags to the EXIF directory.
std::string FocalPlaneBlock(const std::function<void(TExifBuilder&, int)>& extra) {
  TExifBuilder b(false);
  const int exif = b.AddIfd();
  b.Link(0, 0x8769, exif);
  b.Rational(exif, 0x920A, {{10, 1}});
  b.Long(exif, 0xA002, {2000});
  b.Long(exif, 0xA003, {1000});
  b.Rational(exif, 0xA20E, {{2540, 1}});
  b.Rational(exif, 0xA20F, {{2540, 1}});
  b.Short(exif, 0xA210, {2});
  // The extra entries come last, after the directories they may write to exist and before App1()
  // lays out the block.
  extra(b, exif);
  return b.App1();
}

TEST(ImageInfo, NumbersFollowTheDecimalSeparator) {
  // The destructor restores the global separator however the test ends. Left at ',' it would
  // change the numbers in the tests that run afterwards.
  struct TComma {
    TComma() { DecimalSeparator = ','; }
    ~TComma() { DecimalSeparator = '.'; }
  } comma;
  TimgData data;
  // The derived 35 mm focal length is added when this text is set, which is the state during a
  // file read; without it the last check below would find no tag.
  data.ErrorText = "Not an EXIF file";
  data.SetExifSection(FocalPlaneBlock([](TExifBuilder& b, int exif) {
                        b.Rational(0, 0x011A, {{72, 1}});
                        b.Rational(exif, 0x829D, {{28, 10}});
                        b.Rational(exif, 0x9201, {{7, 1}}, true);
                      }),
                      true);
  const TImageInfo& info = *data.ExifInfo;
  EXPECT_EQ(info.GetTagValueText("XResolution"), "72,00");
  EXPECT_EQ(info.GetTagValueText("FNumber"), "F2,8");
  // The separator applies to the decimal number, while the fraction in brackets has none to
  // change.
  EXPECT_EQ(info.GetTagValueText("ShutterSpeedValue"), "0,0078 sec (1/128)");
  EXPECT_EQ(info.GetTagValueText("FocalLength"), "10,00 mm");
  EXPECT_EQ(info.GetTagValueText("FocalLengthIn35mmFilm"), "19,35");
}

TEST(ImageInfo, QuickFieldsInfoTextAndPositions) {
  TExifBuilder b(true);
  const int exif = b.AddIfd();
  b.Ascii(0, 0x010F, "Canon");
  // Longer than the quick field holds: CameraModel is expected to end after 40 characters, at
  // "model".
  b.Ascii(0, 0x0110, "Canon PowerShot with a rather long model name here");
  b.Ascii(0, 0x0132, "2001:02:03 04:05:06");
  b.Link(0, 0x8769, exif);
  b.Rational(exif, 0x829A, {{1, 125}});
  b.Short(exif, 0x8827, {200});
  b.Undefined(exif, 0x9000, "0220");
  b.Ascii(exif, 0x9003, "2002:03:04 05:06:07");
  b.Ascii(exif, 0x9004, "2003:04:05 06:07:08");
  b.Short(exif, 0x9209, {0x19});
  // Eight bytes of character code come first, then 11 bytes of text with blanks on both sides. The
  // blanks tell the trimmed fields from the raw position and size checked below.
  b.Undefined(exif, 0x9286, std::string("ASCII\0\0\0  Hi there ", 19));
  b.Long(exif, 0xA002, {4000});
  b.Short(exif, 0xA003, {3000});
  const std::string block = b.App1();
  TImageInfo info;
  info.ReadExifBlock(block);
  EXPECT_EQ(info.CameraMake, "Canon");
  EXPECT_EQ(info.CameraModel, "Canon PowerShot with a rather long model");
  EXPECT_EQ(info.DateTime, "2002:03:04 05:06:07");  // DateTimeOriginal wins over DateTime
  EXPECT_EQ(info.ExifVersion, "0220");
  EXPECT_EQ(info.FlashUsed, 0x19);
  EXPECT_EQ(info.Width, 4000);
  EXPECT_EQ(info.Height, 3000);
  EXPECT_EQ(info.Comments, "Hi there");
  EXPECT_EQ(info.GetTagValueText("UserComment"), "Hi there");
  // The stored positions count from the start of the whole block, including its length bytes and
  // the Exif identifier, unlike the offsets in the directories. Code that patches the block in
  // place can use them directly.
  auto at = [&block](uint32_t pos, size_t n) { return block.substr(pos, n); };
  EXPECT_EQ(at(info.DateTimePos, 19), "2001:02:03 04:05:06");
  EXPECT_EQ(at(info.DateTimeOriginalPos, 19), "2002:03:04 05:06:07");
  EXPECT_EQ(at(info.DateTimeDigitizedPos, 19), "2003:04:05 06:07:08");
  EXPECT_EQ(at(info.CommentPosition, info.CommentSize), "  Hi there ");
  // The width was written as a LONG and the height as a SHORT, so four and two bytes are compared,
  // in the block's big-endian order.
  EXPECT_EQ(at(info.WidthPos, 4), b.U32(4000));
  EXPECT_EQ(at(info.HeightPos, 2), b.U16(3000));
  // One line per tag: captions made from the names, the sub-directory's
  // entries before the link that led there.
  EXPECT_NE(info.InfoText.find("\r\nMake = Canon\r\n"), std::string::npos);
  EXPECT_NE(info.InfoText.find("\r\nExposure Time = 1/125 sec\r\nISOSpeed Ratings = 200\r\n"), std::string::npos);
  // In the info text the link's line comes before those of its sub-directory.
  EXPECT_LT(info.InfoText.find("\r\nExif Offset = "), info.InfoText.find("\r\nExposure Time = "));
  // The info text keeps the comment's blanks, unlike DisplayText. The length of 30 is explicit
  // because of the NUL inside.
  EXPECT_NE(info.InfoText.find(std::string("\r\nUser Comment = \0  Hi there \"", 30)), std::string::npos);
  // The tag list has the opposite order: the link is appended after the entries of the directory
  // it leads to, so it ends the list here. Code that looks for a parent before its children cannot
  // rely on the list order.
  EXPECT_EQ(info.Tags.back().TagName, "ExifOffset");

  // Build mode 2 keeps only the info text, 4 only the tags.
  TImageInfo textOnly(nullptr, 2), tagsOnly(nullptr, 4);
  textOnly.ReadExifBlock(block);
  tagsOnly.ReadExifBlock(block);
  EXPECT_TRUE(textOnly.Tags.empty());
  // The default mode used for info builds both results, so it serves as the reference for the two
  // reduced modes.
  EXPECT_EQ(textOnly.InfoText, info.InfoText);
  EXPECT_TRUE(tagsOnly.InfoText.empty());
  EXPECT_EQ(tagsOnly.Tags.size(), info.Tags.size());
}

TEST(ImageInfo, LookupsAndNumbers) {
  TExifBuilder b(false);
  b.Rational(0, 0x9204, {{uint32_t(-5), 2}}, true);
  b.Short(0, 0x0112, {6});
  b.Rational(0, 0x011A, {{299, 1}, {2, 0}});
  b.Rational(0, 0x011B, {{1, 0}});
  const auto info = Read(b);
  EXPECT_EQ(info->GetNumericTagValue("exposurebiasvalue"), -2.5);
  EXPECT_EQ(info->GetIntegerTagValue("ExposureBiasValue"), -2);  // half to even
  EXPECT_EQ(info->GetIntegerTagValue("Orientation"), 6);
  // With several values the first one counts, here 299/1. The zero denominator of the second does
  // no harm.
  EXPECT_EQ(info->GetNumericTagValue("XResolution"), 299);
  EXPECT_EQ(info->GetNumericTagValue("YResolution"), 0);  // never divides by zero
  EXPECT_EQ(info->GetNumericTagValue("Missing"), 0);
  TTagEntry e;
  EXPECT_TRUE(info->FindExifTag("ORIENTATION", e));
  EXPECT_EQ(e.TagNumber, 0x0112);
  // A failed search also clears the entry passed in, which still held the orientation from the
  // search above. Callers cannot keep an earlier result by ignoring the return value.
  EXPECT_FALSE(info->FindExifTag("Missing", e));
  EXPECT_EQ(e.TagNumber, 0);
  EXPECT_TRUE(e.TagName.empty());
  EXPECT_FALSE(info->GetTagByIndex(99, e));
  EXPECT_EQ(info->GetTagValueText("Missing"), "");

  info->AddCustomTag("Owner", "Bob", 2);
  ASSERT_TRUE(info->FindExifTag("owner", e));
  // Origin tells entries added by code from those read out of the directories, which carry 0.
  EXPECT_EQ(e.Origin, 1u);
  EXPECT_EQ(e.Caption, "Owner");
  EXPECT_EQ(e.DisplayText, "Bob");
  EXPECT_EQ(e.RawBytes, "Bob");
  // The count is the text's own length, without a terminating NUL.
  EXPECT_EQ(e.ByteCount, 3u);

  EXPECT_EQ(TableIndexOfName("exposuretime"), TableIndexOfName("ExposureTime"));
  EXPECT_EQ(ExifTagTable()[size_t(TableIndexOfName("ExposureTime"))].Caption, "Exposure Time");
  // No small letter precedes a capital in "GPSInfo", so its caption stays in one piece.
  EXPECT_EQ(ExifTagTable()[size_t(TableIndexOfName("GPSInfo"))].Caption, "GPSInfo");
  EXPECT_EQ(ExifTagTable()[size_t(TableIndexOfName("FocalLengthin35mmFilm"))].Caption, "Focal Length in 35mm Film");
  EXPECT_EQ(TableIndexOfName("NoSuchTag"), -1);
  EXPECT_EQ(ExifTagTable().size(), 251u);
  // The last row serves tag numbers that have no row of their own, so its place matters: a new tag
  // belongs before it, and the size above changes with it.
  EXPECT_EQ(ExifTagTable().back().TagName, "Unknown");
  EXPECT_EQ(GpsTagTable().size(), 31u);

  // Dates count in days from 1899-12-30 with the time as a fraction. 2008-05-30 is day 39598, and
  // 15:56:01 adds 57361 / 86400.
  EXPECT_DOUBLE_EQ(ExifDateValue("2008:05:30 15:56:01"), 39598 + (15 * 3600 + 56 * 60 + 1) / 86400.0);
  EXPECT_DOUBLE_EQ(ExifDateValue("1899:12:30 00:00:00"), 0);
  // Text that is not a real date and time gives 0: empty or blank fields, 30 February, hour 25,
  // other separators. The start date itself also gives 0, so the result alone cannot tell the two
  // apart.
  for (const char* bad : {"", "    :  :     :  :  ", "2008:02:30 10:00:00", "2008:05:30 25:00:00", "2008-05-30"})
    EXPECT_EQ(ExifDateValue(bad), 0) << bad;

  // A whole number may stand before the fraction, so "1 1/2" is 1 + 0.5. A zero denominator or a
  // part that is no number gives 0 and does not raise.
  const std::pair<const char*, double> fractions[] = {{"1/4", 0.25}, {" 1 1/2 ", 1.5}, {"3", 3}, {"1/0", 0},
                                                      {"x/2", 0}, {"", 0}, {"-3/4", -0.75}};
  for (auto [text, value] : fractions) EXPECT_EQ(FractionValue(text), value) << text;
}

TEST(ImageInfo, FocalLengthIn35mmIsDerivedOnlyWhenMissing) {
  auto block = [](bool withOwn) {
    return FocalPlaneBlock([withOwn](TExifBuilder& b, int exif) {
      if (withOwn) b.Short(exif, 0xA405, {50});
    });
  };
  TimgData data;
  data.ErrorText = "Not an EXIF file";  // as while a file is read
  data.SetExifSection(block(false), true);
  TTagEntry e;
  ASSERT_TRUE(data.ExifInfo->FindExifTag("FocalLengthIn35mmFilm", e));
  // The sensor measures 2000 / 2540 * 25.4 = 20 mm by 10 mm, a diagonal of 22.36 mm. A 36 x 24 mm
  // frame has 43.27 mm, so the factor is 1.935 and the 10 mm lens corresponds to 19.35 mm.
  EXPECT_EQ(e.DisplayText, "19.35");
  EXPECT_EQ(e.FormatPattern, "%s mm");
  // The derived entry carries the signed rational format, although its value was computed and not
  // read from the block.
  EXPECT_EQ(e.Format, 10);
  EXPECT_NE(data.ExifInfo->InfoText.find("\r\nFocal Length in 35mm Film = 19.35"), std::string::npos);

  TimgData own;
  own.ErrorText = "Not an EXIF file";
  own.SetExifSection(block(true), true);
  // The block's own tag of 50 wins over the 19.35 that the same focal-plane data would give.
  ASSERT_TRUE(own.ExifInfo->FindExifTag("FocalLengthIn35mmFilm", e));
  EXPECT_EQ(e.DisplayText, "50.00 mm");

  // Decoding a block outside a file read adds nothing.
  TimgData quiet;
  quiet.SetExifSection(block(false), true);
  EXPECT_LT(quiet.ExifInfo->LookupTagByName("FocalLengthIn35mmFilm"), 0);
}

TEST(ImageInfo, HeaderAndDirectoryErrors) {
  TExifBuilder good(false);
  good.Short(0, 0x0112, {1});
  const std::string block = good.App1();
  struct TCase {
    const char* Name;
    std::string Block;
    std::string Error;
    size_t Tags;
  };
  std::string badOrder = block;
  // Byte 8 is the first letter of the byte order mark, after two length bytes and the six of
  // "Exif\0\0".
  badOrder[8] = 'X';
  // The directory starts at byte 16 and its count ends at 18, which leaves 4 of the entry's 12
  // bytes.
  std::string cutDirectory = block.substr(0, 22);  // count of 1, no room for the entry
  // The block of 14 bytes stops halfway through the first-directory offset, and that counts as
  // having no directory: no tags, but no error either. The other damaged headers must each leave
  // their own message and an empty list.
  const TCase cases[] = {
      {"no Exif text", std::string("\0\x10JFIF\0\0II*\0\x08\0\0\0", 16), "Incorrect Exif header", 0},
      {"too short", std::string("\0\x02", 2), "Incorrect Exif header", 0},
      {"bad byte order", badOrder, "Invalid Exif alignment marker", 0},
      {"directory past the end", cutDirectory, "Illegally sized directory", 0},
      {"no first offset", block.substr(0, 14), "", 0},
      {"good", block, "", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TimgData data;
    data.SetExifSection(c.Block, true);
    EXPECT_EQ(data.ErrorText, c.Error);
    EXPECT_EQ(data.ExifInfo->Tags.size(), c.Tags);
  }
  // 400 entries read as an empty directory.
  std::string many = std::string("\0\0Exif\0\0II*\0\x08\0\0\0", 16) + std::string{char(400 % 256), char(400 / 256)};
  // All 400 entries are really there, 4800 bytes of them, so it is the size of the count and not a
  // lack of room that makes the reader refuse the directory.
  for (int i = 0; i < 400; ++i) many += std::string("\x12\x01\x03\0\x01\0\0\0\x01\0\0\0", 12);
  TImageInfo info;
  info.ReadExifBlock(many);
  EXPECT_TRUE(info.Tags.empty());
  // Unlike a directory that runs past the end, an excessive count leaves no error text.
  EXPECT_EQ(info.ErrorText(), "");
}

TEST(ImageInfo, HostileBlocksStayInsideTheirBytes) {
  // Every directory links to the next; only the first nine levels are read.
  TExifBuilder chain(false);
  int previous = 0;
  // Builds 20 links, one per directory, so the number of tags read equals the number of levels
  // visited.
  for (int i = 0; i < 20; ++i) {
    const int next = chain.AddIfd();
    chain.Link(previous, 0x8769, next);
    previous = next;
  }
  EXPECT_EQ(Read(chain)->Tags.size(), 9u);

  // Counts whose byte size overflows 32 bits, values past the end and
  // formats of no size are skipped; the rest is read.
  TExifBuilder b(true);
  b.Add(0, 0x010E, 2, 0xFFFFFFFF, b.U32(8));
  // At eight bytes each, 0x20000001 rationals need 0x100000008 bytes. Cut to 32 bits that is 8,
  // which would pass for a single harmless value, so the size has to be computed in a wider type.
  b.Add(0, 0x010F, 5, 0x20000001, b.U32(8));
  // Here the offset is the trap: adding 100 to 0xFFFFFFF0 wraps around in 32 bits and would seem
  // to lie within the block.
  b.Add(0, 0x0110, 2, 100, b.U32(0xFFFFFFF0));
  b.Add(0, 0x0111, 13, 1, b.U32(8));
  b.Add(0, 0x0131, 2, 3, std::string("ok\0", 3));
  const auto info = Read(b);
  // One entry is left of five, which shows that a bad entry is skipped on its own and does not end
  // the directory.
  ASSERT_EQ(info->Tags.size(), 1u);
  EXPECT_EQ(info->Tags[0].DisplayText, "ok");

  // Links to every offset of a large block: each directory at most once and
  // the whole block at most a bounded number of entries.
  std::string big = std::string("\0\0Exif\0\0II*\0\x08\0\0\0", 16);
  // Each record has 12 bytes: a count of 1 and a link entry lacking the upper half of its offset.
  // That half is the next record's count, so the first offset is 0x00010008, or 65544, still
  // inside the 96016 bytes. The low byte varies with i, so the targets fall on different positions
  // within the records.
  for (int i = 0; i < 8000; ++i) big += std::string("\x01\0\x69\x87\x04\0\x01\0\0\0", 10) + char(8 + (i % 200)) + '\0';
  TImageInfo many;
  many.ReadExifBlock(big);
  EXPECT_LE(many.Tags.size(), 8192u);
}

TEST(ImageInfo, AdjustImageSizeLeavesOtherFormatsAlone) {
  TExifBuilder b(false);
  const int exif = b.AddIfd();
  b.Link(0, 0x8769, exif);
  // A width of one byte can be read, giving 16, but has no room for 400.
  b.Add(exif, 0xA002, 1, 1, std::string("\x10", 1));  // a BYTE width
  b.Short(exif, 0xA003, {20});
  std::string block = b.App1();
  TImageInfo info;
  info.ReadExifBlock(block);
  ASSERT_EQ(info.Width, 16);
  const std::string before = block;
  // The height is the first size argument and the width the second, as the check of HeightPos
  // shows.
  info.AdjustImageSize(block, 300, 400);
  // The bytes at WidthPos must be untouched: a wider write would spill over the neighbouring bytes
  // of the entry.
  EXPECT_EQ(block.substr(info.WidthPos, 4), before.substr(info.WidthPos, 4));
  EXPECT_EQ(block.substr(info.HeightPos, 2), b.U16(300));
}

// ---- the corpus

struct TDumpTag {
  std::string Group, Name, Type, Value;
};

// The expected tags of each file of the corpus dump, by path below the corpus.
std::map<std::string, std::vector<TDumpTag>> LoadDump() {
  // The dump names a file in an "Opening: " line and then lists its tags until the next such line.
  // The path is kept from after the first slash, to be joined to the corpus folder.
  std::map<std::string, std::vector<TDumpTag>> dump;
  std::ifstream in(kExifCorpus + "/dump");
  std::string line, file;
  while (std::getline(in, line)) {
    if (line.rfind("Opening: ", 0) == 0) {
      file = line.substr(line.find('/') + 1);
      continue;
    }
    const size_t space = line.find(' '), open = line.find(" ("), close = line.find("): ");
    // Skips lines without the full "Group Name (Type): Value" form, and those that come before the
    // first file name.
    if (file.empty() || space == std::string::npos || open == std::string::npos || close == std::string::npos ||
        open < space)
      continue;
    // In "EXIF Make (ASCII): Canon" the three positions are 4, 9 and 16. That gives the name from
    // 5 with 4 characters, the type from 11 with 5, and the value from 19.
    dump[file].push_back({line.substr(0, space), line.substr(space + 1, open - space - 1),
                          line.substr(open + 2, close - open - 2), line.substr(close + 3)});
  }
  return dump;
}

std::vector<double> DumpNumbers(std::string v) {
  // Lists stand in brackets, such as [8, 8, 8]; a single value has none.
  if (!v.empty() && v.front() == '[') v = v.substr(1, v.size() - 2);
  std::vector<double> out;
  // List items count from 1, and an empty item marks the end. A part that is no number empties the
  // whole result, which the caller takes as a label it cannot compare.
  for (int n = 1;; ++n) {
    const std::string item = ListItem(v, n);
    if (item.empty()) break;
    const size_t slash = item.find('/');
    double a = 0, c = 1;
    if (!TryStrToFloat(item.substr(0, slash), a)) return {};
    if (slash != std::string::npos && !TryStrToFloat(item.substr(slash + 1), c)) return {};
    out.push_back(a / c);
  }
  return out;
}

// The first entry of that name read from the directories themselves (maker
// notes add entries of the same names).
const TTagEntry* OwnEntry(const TImageInfo& info, const std::string& name) {
  // Returns a pointer into the tag list, valid as long as info lives and its list does not change;
  // null when the name is not there.
  for (const TTagEntry& e : info.Tags)
    if (e.Origin == 0 && SameText(e.TagName, name)) return &e;
  return nullptr;
}

// Our display text of an ASCII value against a reference text: the same
// characters up to 50, then only the dots of the zero bytes.
bool SameAscii(const std::string& ours, const std::string& reference) {
  std::string ref = TrimRight(reference);
  std::string mine = ours;
  while (!mine.empty() && (mine.back() == '.' || mine.back() == ' ')) mine.pop_back();
  while (!ref.empty() && ref.back() == '.') ref.pop_back();
  // The limit of 50 counts characters, not bytes, so both texts are compared as code points.
  // Cutting the UTF-8 form could split an accented letter.
  const std::u32string a = Utf8ToUtf32(mine), b = Utf8ToUtf32(ref);
  // The cut reference is trimmed again, because character 50 may be a blank and trailing blanks
  // were already taken off our text.
  if (b.size() > 50) return mine == TrimRight(Utf32ToUtf8(b.substr(0, 50)));
  // exiftool ends a value at its first NUL; we show that NUL as a dot, and
  // whatever its writer left after it.
  return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == U'.');
}

TEST(ImageInfoCorpus, TagsAgreeWithTheDump) {
  const auto dump = LoadDump();
  // Guards against a missing or unreadable dump, with which the loop would run over nothing and
  // pass.
  ASSERT_GT(dump.size(), 50u);
  int files = 0, compared = 0;
  for (const auto& [file, tags] : dump) {
    const std::string path = kExifCorpus + "/" + file;
    if (file.rfind("heic/", 0) == 0 || !std::filesystem::exists(path)) continue;
    SCOPED_TRACE(file);
    TimgData data;
    data.ReadImageMetadata(path);
    if (!data.ExifInfo) continue;
    const TImageInfo& info = *data.ExifInfo;
    ++files;
    for (const TDumpTag& t : tags) {
      if (t.Group != "EXIF" && t.Group != "Image" && t.Group != "GPS" && t.Group != "Interoperability") continue;
      // The dump shortens long values with dots, so these cannot be compared in full.
      if (t.Value.find("...") != std::string::npos) continue;
      const TTagEntry* found = OwnEntry(info, t.Name);
      // A tag that is not found is passed over here; the totals at the end make sure that enough
      // was compared.
      if (!found) continue;
      const TTagEntry& e = *found;
      SCOPED_TRACE(t.Name + " = " + t.Value);
      if (t.Type == "ASCII") {
        EXPECT_TRUE(SameAscii(e.DisplayText, t.Value)) << e.DisplayText;
        ++compared;
      } else if (t.Type != "Undefined") {
        const std::vector<double> expected = DumpNumbers(t.Value);
        if (expected.empty()) continue;  // a label of the reference's own
        const std::vector<double> ours = Values(info, e);
        ASSERT_EQ(ours.size(), expected.size());
        for (size_t k = 0; k < ours.size(); ++k) EXPECT_TRUE(Near(ours[k], expected[k])) << ours[k];
        ++compared;
      }
    }
  }
  EXPECT_GE(files, 60);
  EXPECT_GE(compared, 1500);
}

struct TReferenceTag {
  std::string Group;
  int Id;
  std::string Name, Value;
};

// exiftool's tags of the main, EXIF, GPS and interoperability directories
// of each file, asked for all files at once.
std::map<std::string, std::vector<TReferenceTag>> ExiftoolTags(const std::vector<std::string>& files) {
  // -D adds the decimal tag number and -G1 the directory, which together identify a row of our
  // tables whatever names exiftool uses. A single call for all files avoids starting the program
  // once per file.
  std::string command = "exiftool -n -D -G1 -a -s -IFD0:all -ExifIFD:all -GPS:all -InteropIFD:all";
  for (const std::string& f : files) command += " " + Quote(f);
  std::istringstream in(RunText(command + " 2>/dev/null"));
  std::map<std::string, std::vector<TReferenceTag>> tags;
  // For a single file exiftool prints no "======== " line with its name, so the name must be known
  // beforehand.
  std::string line, file = files.size() == 1 ? files[0] : std::string();
  while (std::getline(in, line)) {
    if (line.rfind("======== ", 0) == 0) {
      file = line.substr(9);
      continue;
    }
    const size_t close = line.find(']'), colon = line.find(" : ");
    if (line.empty() || line[0] != '[' || close == std::string::npos || colon == std::string::npos) continue;
    // Between the bracket and the " : " stand the number and the name, separated by padding that
    // the stream skips. Everything after the first " : " is the value, including further colons.
    std::istringstream head(line.substr(close + 1, colon - close - 1));
    TReferenceTag t;
    t.Group = line.substr(1, close - 1);
    head >> t.Id >> t.Name;
    t.Value = line.substr(colon + 3);
    tags[file].push_back(t);
  }
  return tags;
}

TEST(ImageInfoCorpus, TagsAgreeWithExiftool) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  std::vector<std::string> files;
  for (auto& f : std::filesystem::recursive_directory_iterator(kExifCorpus)) {
    const std::string ext = AnsiLowerCase(f.path().extension().string());
    if (!f.is_regular_file() || (ext != ".jpg" && ext != ".jpeg" && ext != ".tiff")) continue;
    const std::string file = f.path().string();
    // Deliberately broken files are left out because two readers may rightly differ on them;
    // BrokenFilesGiveNoCrash covers a number of them.
    if (file.find("/invalid/") == std::string::npos && file.find("corrupted") == std::string::npos)
      files.push_back(file);
  }
  const auto reference = ExiftoolTags(files);
  int compared = 0, read = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TimgData data;
    data.ReadImageMetadata(file);
    if (!data.ExifInfo || !data.HasExif()) continue;
    const TImageInfo& info = *data.ExifInfo;
    ++read;
    // Only the first 256000 bytes of a TIFF file are read.
    if (info.Tags.empty() && data.FileSize > 256000) continue;
    const auto tags = reference.find(file);
    if (tags == reference.end()) continue;
    for (const TReferenceTag& t : tags->second) {
      // The same number means different tags in the GPS directory and the others, so the group
      // selects the table.
      const std::vector<TTagEntry>& table = t.Group == "GPS" ? GpsTagTable() : ExifTagTable();
      // Matching goes by number, and the row then supplies our own name for the search. Rows
      // called "Unknown" are left out because that name does not identify a single tag.
      const auto row = std::find_if(table.begin(), table.end(), [&t](const TTagEntry& r) {
        return r.TagNumber == t.Id && r.TagName != "Unknown";
      });
      if (row == table.end()) continue;
      SCOPED_TRACE(t.Group + ":" + t.Name + " = " + t.Value);
      const TTagEntry* found = OwnEntry(info, row->TagName);
      if (!found && t.Value.empty()) continue;  // a value of no bytes is not an entry
      ASSERT_TRUE(found) << "missing " << row->TagName;
      const TTagEntry& e = *found;
      const std::vector<double> ours = Values(info, e);
      std::vector<double> theirs = Numbers(t.Value);
      // exiftool prints a placeholder for long binary values, which holds nothing to compare.
      if (t.Value.rfind("(Binary data", 0) == 0) continue;
      if (e.Format == 2) {
        EXPECT_TRUE(SameAscii(e.DisplayText, t.Value)) << e.DisplayText;
      } else if (t.Id >= 0x9C9B && t.Id <= 0x9C9F) {
        // The low bytes of at most 64 UTF-16 characters.
        std::u32string low;
        // Keeping just the low byte leaves é (0xE9) as it is, while a character whose low byte is
        // zero disappears from the text.
        for (char32_t c : Utf8ToUtf32(t.Value).substr(0, 64))
          if (c & 0xFF) low += c & 0xFF;
        EXPECT_EQ(e.DisplayText, Utf32ToUtf8(low));
      } else if (e.Format == 7) {
        // Texts such as versions as they stand, byte lists byte by byte.
        if (theirs.size() == e.RawBytes.size())
          for (size_t k = 0; k < theirs.size(); ++k) EXPECT_EQ(ours[k], theirs[k]);
        else if (t.Name.find("Version") != std::string::npos)
          EXPECT_EQ(e.RawBytes, t.Value);
        else
          continue;
      } else if (t.Group == "GPS" && (t.Id == 2 || t.Id == 4 || t.Id == 20 || t.Id == 22)) {
        ASSERT_EQ(ours.size(), 3u);
        // exiftool gives one decimal number of degrees where we hold three values: 48, 51.39 and 0
        // make 48 + 51.39 / 60 = 48.8565.
        EXPECT_TRUE(Near(ours[0] + ours[1] / 60 + ours[2] / 3600, theirs.at(0)));
      } else if (t.Group == "GPS" && t.Id == 7) {
        ASSERT_EQ(ours.size(), 3u);
        // Both sides are compared as seconds of the day. std::stod stops at a colon, so reading
        // from the start, after the first colon and after the last one gives hours, minutes and
        // seconds: 14:27:07 is 52027.
        EXPECT_TRUE(Near(ours[0] * 3600 + ours[1] * 60 + ours[2],
                         3600 * std::stod(t.Value) + 60 * std::stod(t.Value.substr(t.Value.find(':') + 1)) +
                             std::stod(t.Value.substr(t.Value.rfind(':') + 1))));
      } else if (t.Id == 37377 || t.Id == 37378 || t.Id == 37381) {
        // exiftool gives these APEX values converted even with -n.
        ASSERT_EQ(ours.size(), 1u);
        // The shutter speed is 2^-value and an aperture 2^(value/2), so 7 gives 1/128 s and 3
        // gives f/2.83.
        const double expected = t.Id == 37377 ? std::pow(2.0, -ours[0]) : std::pow(2.0, ours[0] / 2);
        EXPECT_TRUE(std::fabs(expected - theirs.at(0)) <= 1e-6 * std::max(1.0, expected));
      } else {
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t k = 0; k < ours.size(); ++k) EXPECT_TRUE(Near(ours[k], theirs[k])) << ours[k];
      }
      // Reached after a real comparison; the branches that continue are not counted, so the
      // minimum below holds for values actually checked.
      ++compared;
    }
  }
  EXPECT_GE(read, 70);
  EXPECT_GE(compared, 2000);
}

TEST(ImageInfoCorpus, OrientationTextsOfAllEightCodes) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  // Indexed by the orientation code, with an unused entry for 0. Codes 2, 4, 5 and 7 have no label
  // and are expected to show an empty text.
  const char* const texts[] = {"", "Normal", "", "Rotated 180°", "", "", "CounterClockwise 90°", "", "Clockwise 90°"};
  const std::string folder = kExifCorpus + "/jpg/orientation/";
  std::map<std::string, std::string> reference;
  // The pattern stands outside the quotes so that the shell expands it, while the folder name
  // stays protected. -T prints one line per file, with name and value separated by a tab.
  std::istringstream in(RunText("exiftool -T -n -FileName -IFD0:Orientation " + Quote(folder) + "*.jpg"));
  for (std::string line; std::getline(in, line);)
    reference[line.substr(0, line.find('\t'))] = line.substr(line.find('\t') + 1);
  for (const char* kind : {"landscape", "portrait"}) {
    for (int code = 1; code <= 8; ++code) {
      const std::string name = std::string(kind) + "_" + std::to_string(code) + ".jpg";
      SCOPED_TRACE(name);
      TimgData data;
      ASSERT_TRUE(data.ReadImageMetadata(folder + name));
      EXPECT_EQ(std::to_string(data.ExifInfo->GetIntegerTagValue("Orientation")), reference[name]);
      // The file name carries the true code, so this check holds independently of what exiftool
      // reports.
      EXPECT_EQ(data.ExifInfo->GetIntegerTagValue("Orientation"), code);
      EXPECT_EQ(data.ExifInfo->GetTagValueText("Orientation"), texts[code]);
    }
  }
}

TEST(ImageInfoCorpus, BrokenFilesGiveNoCrash) {
  int read = 0;
  // The iterator does not descend, so "/jpg" adds just the files lying directly in it and none
  // from the two subfolders a second time.
  for (const char* folder : {"/jpg/invalid", "/jpg/tests", "/jpg"}) {
    for (auto& f : std::filesystem::directory_iterator(kExifCorpus + folder)) {
      if (!f.is_regular_file()) continue;
      SCOPED_TRACE(f.path().string());
      TimgData data;
      // The result is ignored on purpose: a broken file may be refused, but reading it must
      // neither crash nor throw.
      data.ReadImageMetadata(f.path().string());
      if (data.ExifInfo) {
        // The same limit as for the block full of links: damaged directories must not let the tag
        // list grow without bound.
        EXPECT_LE(data.ExifInfo->Tags.size(), 8192u);
        (void)data.ExifInfo->GetNumericTagValue("XResolution");
      }
      // Counts every file tried, whether or not it had EXIF data, so the minimum shows that the
      // folders were really there.
      ++read;
    }
  }
  EXPECT_GE(read, 40);
}

}  // namespace
