/*
 * Checks that text layer data survives its binary record and that the loader refuses damaged
 * records. Sample builds a filled object, Bytes saves it to memory and Load reads such bytes into
 * a new object, so tests can compare an object with its own round trip. Tests that look inside the
 * record or alter it find the line count with LineCountOffset, which repeats the layout by hand
 * and has to change along with it. A stored string is a 32-bit little-endian length followed by
 * its bytes.
 */
#include "document/TextData.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace {

// No number here is 0, the value a fresh object has, so a field skipped by the save or the load
// shows as a difference. Lines has an empty string in the middle, which must not be dropped.
TTextData Sample() {
  TTextData d;
  d.Reserved1 = 0xA5;
  d.FontName = "Times New Roman";
  d.FontSize = 48;
  d.FontType = 4;
  d.TextColor = 0x123456;
  d.Alignment = 2;
  d.SpacingX = -7;
  d.FontStyle = 0x0B;
  d.Angle = -45;
  d.SpacingY = 12;
  d.Smooth = 1;
  d.Outline = 1;
  d.Opacity = 64;
  d.Shadow = 1;
  d.ShadowColor = 0x00FF00;
  d.ShadowDX = -3;
  d.ShadowDY = 9;
  d.ShadowOpacity = 55;
  d.ShadowBlur = 4;
  d.ShadowDiffusion = 1;
  d.OutlineColor = 0xABCDEF;
  d.Blur = 2;
  d.Negative = 1;
  d.Bevel = 1;
  d.UsePattern = 1;
  d.PatternFile = "%qdsdir%\\Patterns\\Bois.bmp";
  d.Lines = {"Première ligne", "", "trois"};
  d.Reserved2 = -123456;
  d.Reserved3 = 0x7FFFFFFF;
  return d;
}

std::vector<uint8_t> Bytes(const TTextData& d) {
  TMemoryStream s;
  d.SaveToStream(s);
  return s.Data();
}

// The check that nothing remains catches a loader that stops short of the record's end, which a
// later field comparison could miss.
TTextData Load(const std::vector<uint8_t>& bytes) {
  TBytesReadStream s(bytes.data(), bytes.size());
  TTextData d;
  d.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0);
  return d;
}

// Offset of the line count in a record whose strings have these lengths.
size_t LineCountOffset(size_t fontName, size_t patternFile) { return 1 + 4 + fontName + 56 + 4 + patternFile; }

class OtherData : public TLayerData {
 public:
  void Assign(const TLayerData*) override {}
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}
  void Render(TLayerItem&) override {}
};

}  // namespace

TEST(TextData, ThreeLinesStoreACountAndThreePrefixedLines) {
  const TTextData d = Sample();
  const std::vector<uint8_t> b = Bytes(d);
  // One byte, the font name's length and text, 56 bytes of fixed fields, then the pattern's length
  // and text: 1 + 4 + 15 + 56 + 4 + 26 = 106 for the sample.
  size_t p = LineCountOffset(d.FontName.size(), d.PatternFile.size());
  ASSERT_EQ(GetU32LE(&b[p]), 3u);
  p += 4;
  // The expected text is spelled as stored, with è as one byte, so the first line has 14 bytes and
  // p moves from 110 to 128. The empty line still takes 4 bytes for its length.
  for (const std::string line : {"Premi\xE8re ligne", "", "trois"}) {  // Windows-1252
    ASSERT_EQ(GetU32LE(&b[p]), line.size());
    EXPECT_EQ(std::string(b.begin() + long(p) + 4, b.begin() + long(p + 4 + line.size())), line);
    p += 4 + line.size();
  }
  EXPECT_EQ(b.size(), p + 8);  // the two reserved fields end the record
}

TEST(TextData, EmptyTextStoresACountOfZero) {
  TTextData d = Sample();
  d.Lines.clear();
  const std::vector<uint8_t> b = Bytes(d);
  EXPECT_EQ(GetU32LE(&b[LineCountOffset(d.FontName.size(), d.PatternFile.size())]), 0u);
  EXPECT_TRUE(Load(b).Lines.empty());
}

TEST(TextData, RoundTripKeepsEveryFieldIncludingTheReservedOnes) {
  const TTextData d = Sample();
  const TTextData r = Load(Bytes(d));
  EXPECT_EQ(Bytes(r), Bytes(d));
  // Equal bytes alone would miss a field that neither the save nor the load handles, so some
  // fields are also compared directly.
  EXPECT_EQ(r.FontName, d.FontName);
  EXPECT_EQ(r.PatternFile, d.PatternFile);
  EXPECT_EQ(r.Lines, d.Lines);
  EXPECT_EQ(r.Reserved1, 0xA5);
  EXPECT_EQ(r.Reserved2, -123456);
  EXPECT_EQ(r.Reserved3, 0x7FFFFFFF);
  EXPECT_EQ(r.SpacingX, -7);
  EXPECT_EQ(r.ShadowDY, 9);
  TTextData copy;
  copy.Assign(&r);
  EXPECT_EQ(Bytes(copy), Bytes(d));
}

// The target starts with five lines and the record has three: appending would leave eight,
// overwriting in place five.
TEST(TextData, LoadingReplacesTheOldLines) {
  TTextData d = Sample();
  d.Lines = {"a", "b", "c", "d", "e"};
  const std::vector<uint8_t> b = Bytes(Sample());
  TBytesReadStream s(b.data(), b.size());
  d.LoadFromStream(s);
  EXPECT_EQ(d.Lines, Sample().Lines);
}

TEST(TextData, AssignFromAnythingButTextDataIsIgnored) {
  TTextData d = Sample();
  const std::vector<uint8_t> before = Bytes(d);
  OtherData other;
  // Another class, null and the object itself must all leave the bytes unchanged; a
  // self-assignment that cleared Lines before copying would lose the text.
  d.Assign(&other);
  d.Assign(nullptr);
  d.Assign(&d);
  EXPECT_EQ(Bytes(d), before);
}

// Ranges belong to the dialog and the rendering: the record keeps what was
// stored, so a fresh object (every number 0) reads back equal.
TEST(TextData, NumbersReadBackAsStoredInOrOutOfTheirRanges) {
  const TTextData fresh;
  const TTextData back = Load(Bytes(fresh));
  EXPECT_EQ(Bytes(back), Bytes(fresh));
  EXPECT_EQ(back.FontSize, 0);
  EXPECT_EQ(back.ShadowOpacity, 0);
  struct Case {
    const char* field;
    void (*set)(TTextData&);
    bool (*check)(const TTextData&);
  };
  const Case cases[] = {
      {"FontSize high", [](TTextData& d) { d.FontSize = 5000; }, [](const TTextData& d) { return d.FontSize == 5000; }},
      {"FontSize low", [](TTextData& d) { d.FontSize = -3; }, [](const TTextData& d) { return d.FontSize == -3; }},
      {"Alignment", [](TTextData& d) { d.Alignment = 9; }, [](const TTextData& d) { return d.Alignment == 9; }},
      {"SpacingX", [](TTextData& d) { d.SpacingX = -900; }, [](const TTextData& d) { return d.SpacingX == -900; }},
      {"Angle", [](TTextData& d) { d.Angle = 720; }, [](const TTextData& d) { return d.Angle == 720; }},
      {"Opacity", [](TTextData& d) { d.Opacity = -1; }, [](const TTextData& d) { return d.Opacity == -1; }},
      {"ShadowDX", [](TTextData& d) { d.ShadowDX = 1 << 30; }, [](const TTextData& d) { return d.ShadowDX == 1 << 30; }},
      {"ShadowOpacity", [](TTextData& d) { d.ShadowOpacity = 0; }, [](const TTextData& d) { return d.ShadowOpacity == 0; }},
      {"ShadowBlur", [](TTextData& d) { d.ShadowBlur = 1000000; }, [](const TTextData& d) { return d.ShadowBlur == 1000000; }},
      {"Blur", [](TTextData& d) { d.Blur = 7; }, [](const TTextData& d) { return d.Blur == 7; }},
      {"FontStyle", [](TTextData& d) { d.FontStyle = 0xFF; }, [](const TTextData& d) { return d.FontStyle == 0xFF; }},
  };
  for (const Case& c : cases) {
    TTextData d = Sample();
    c.set(d);
    const TTextData r = Load(Bytes(d));
    EXPECT_TRUE(c.check(r)) << c.field;
    EXPECT_EQ(Bytes(r), Bytes(d)) << c.field;
  }
}

TEST(TextData, LongStringsAreWrittenCutAtACharacterBoundary) {
  TTextData d = Sample();
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "ł";  // 400 bytes, no Windows-1252 byte: UTF-8
  d.FontName = accents;
  d.Lines = {accents, "après"};
  const std::vector<uint8_t> b = Bytes(d);
  // Each ł takes two bytes, so a cut at the 255-byte limit would split the 128th. The writer stops
  // at 254 bytes, 127 whole characters.
  EXPECT_EQ(GetU32LE(&b[1]), 254u);
  const TTextData r = Load(b);
  EXPECT_EQ(r.FontName, accents.substr(0, 254));
  EXPECT_EQ(r.Lines, (std::vector<std::string>{accents.substr(0, 254), "après"}));
}

TEST(TextData, WindowsLatinTextTakesOneBytePerCharacter) {
  TTextData d = Sample();
  d.FontName = "Bodoni Poster Compressé";
  std::string longLine;
  for (int i = 0; i < 300; ++i) longLine += "é";
  d.Lines = {"Première ligne", longLine};
  const std::vector<uint8_t> b = Bytes(d);
  EXPECT_EQ(GetU32LE(&b[1]), 23u);
  EXPECT_EQ(b[1 + 4 + 22], 0xE9);
  const TTextData r = Load(b);
  EXPECT_EQ(r.FontName, d.FontName);
  // The limit counts stored bytes: 255 characters fit, although they take 510 bytes of UTF-8 once
  // loaded.
  std::string cut;
  for (int i = 0; i < 255; ++i) cut += "é";  // 255 characters, 255 bytes stored
  EXPECT_EQ(r.Lines, (std::vector<std::string>{"Première ligne", cut}));
}

// Older files hold longer fields and Windows-1252 text: read from the right
// place, cut to 255 bytes, converted to UTF-8.
TEST(TextData, OldFieldsAreCutAndConvertedAndTheRestStillReadsInPlace) {
  TTextData d = Sample();
  d.FontName = "Arial";
  d.Lines.clear();
  std::vector<uint8_t> b = Bytes(d);
  const size_t countAt = LineCountOffset(5, d.PatternFile.size());
  std::vector<uint8_t> lines = {2, 0, 0, 0};
  const std::string longLine(3000, 'x');
  PutU32LE(&lines[0], 2);
  std::vector<uint8_t> tail(4);
  PutU32LE(tail.data(), 3000);
  lines.insert(lines.end(), tail.begin(), tail.end());
  lines.insert(lines.end(), longLine.begin(), longLine.end());
  const uint8_t cafe[] = {4, 0, 0, 0, 'C', 'a', 'f', 0xE9};
  lines.insert(lines.end(), std::begin(cafe), std::end(cafe));
  // The 4-byte count of zero at offset 96 is replaced by a count of 2 and the two lines; the
  // reserved fields behind it stay as they were.
  b.erase(b.begin() + long(countAt), b.begin() + long(countAt + 4));
  b.insert(b.begin() + long(countAt), lines.begin(), lines.end());
  const TTextData r = Load(b);
  ASSERT_EQ(r.Lines.size(), 2u);
  // Only 255 of the 3000 bytes are kept, but the reader must pass over all of them, or the next
  // length would come from the middle of the x's.
  EXPECT_EQ(r.Lines[0], std::string(255, 'x'));
  EXPECT_EQ(r.Lines[1], "Café");
  EXPECT_EQ(r.Reserved2, d.Reserved2);
  EXPECT_EQ(r.Reserved3, d.Reserved3);
}

TEST(TextData, AStringEndsAtItsFirstZeroByte) {
  TTextData d = Sample();
  // The explicit length 6 keeps the zero byte and the letters after it; without it the string
  // would already end at "Ari".
  d.FontName = std::string("Ari\0al", 6);
  EXPECT_EQ(Load(Bytes(d)).FontName, "Ari");
}

TEST(TextData, HostileLengthsRaiseAReadErrorAndLeaveTheDataAlone) {
  const TTextData d = Sample();
  const std::vector<uint8_t> good = Bytes(d);
  const size_t countAt = LineCountOffset(d.FontName.size(), d.PatternFile.size());
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Each case overwrites one length or count and leaves the rest of the record valid. A count of 4
  // makes the reader take a fourth line's length from the reserved fields, and neither -123456 nor
  // 0x7FFFFFFF can be a length here.
  const Case cases[] = {
      {"font name negative", 1, 0xFFFFFFFF},
      {"font name past the end", 1, 100000},
      {"pattern past the end", 1 + 4 + d.FontName.size() + 56, 0x7FFFFFFF},
      {"line count past the end", countAt, 0x40000000},
      {"line count just too high", countAt, 4},
      {"line length negative", countAt + 4, 0x80000000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    PutU32LE(&b[c.at], c.value);
    TBytesReadStream s(b.data(), b.size());
    TTextData target = Sample();
    target.FontName = "kept";
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << c.what;
    // The font name comes before the lines in the record, so a bad line count is met after the
    // name was read. The object may change only once the whole record has been read.
    EXPECT_EQ(target.FontName, "kept") << c.what;
  }
  // Cuts the 149-byte record at every seventh byte, from an empty stream up to 147 bytes.
  for (size_t n = 0; n < good.size(); n += 7) {
    TBytesReadStream s(good.data(), n);
    TTextData target;
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << "cut at " << n;
  }
}
