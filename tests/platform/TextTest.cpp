#include <gtest/gtest.h>

#include <cstdint>

#include "platform/Exceptions.h"
#include "platform/Text.h"

TEST(Text, Cp1252RoundTrip) {
  const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xC5\x93";  // é€œ
  const std::string cp = "\xE9\x80\x9C";
  EXPECT_EQ(Cp1252ToUtf8(cp), utf8);
  EXPECT_EQ(Utf8ToCp1252(utf8), cp);
  // "é€œ" in Windows-1252 happens to be valid UTF-8 (one CJK character), so
  // the legacy rule is shown on text that is not.
  EXPECT_EQ(LegacyTextToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
  EXPECT_EQ(LegacyTextToUtf8(utf8), utf8);
  // Written for other programs: Windows-1252 when every character fits.
  EXPECT_EQ(Utf8ToLegacyText(utf8), cp);
  EXPECT_EQ(Utf8ToLegacyText("a?b"), "a?b");
  const std::string greek = "\xCE\xB1\xC3\xA9";  // αé: no byte for alpha
  EXPECT_EQ(Utf8ToLegacyText(greek), greek);
}

TEST(Text, LegacyTextIsCutAtACharacterOfItsOwnEncoding) {
  const struct {
    std::string Text;
    size_t Max;
    std::string Bytes;
  } cases[] = {
      {"R\xC3\xA9glage", 255, "R\xE9glage"},          // Réglage: 7 bytes
      {"plain", 3, "pla"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xE9\xE9"},  // ééé cut to two characters
      {"\xC2\x81", 255, "\x81"},                      // an undefined byte comes back as itself
      {"\xC5\x82\xC5\x82", 3, "\xC5\x82"},            // łł: UTF-8, cut at a character
  };
  for (const auto& c : cases) {
    const std::string b = Utf8ToLegacyText(c.Text, c.Max);
    EXPECT_EQ(b, c.Bytes) << c.Text;
    EXPECT_EQ(LegacyTextToUtf8(b), TruncateUtf8(c.Text, LegacyTextToUtf8(b).size())) << c.Text;
  }
}

TEST(Text, TruncateAtCharacterBoundary) {
  EXPECT_EQ(TruncateUtf8("a\xC3\xA9", 2), "a");
  EXPECT_EQ(TruncateUtf8("a\xC3\xA9", 3), "a\xC3\xA9");
}

TEST(Text, CaseBlindCompare) {
  EXPECT_TRUE(SameText("\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"));  // ÉTÉ / été
  EXPECT_TRUE(SameText("\xC5\x92uvre", "\xC5\x93UVRE"));            // Œuvre / œUVRE
  EXPECT_LT(CompareText("abc", "ABD"), 0);
}

TEST(Text, FormatMatchesPlaceholders) {
  const struct {
    const char* fmt;
    std::string expected;
  } ok[] = {{"%d", "42"}, {"%.4d", "0042"}, {"%5.2f", " 3.14"}, {"100%%", "100%"}, {"%s!", "abc!"}};
  EXPECT_EQ(Format(ok[0].fmt, {42}), ok[0].expected);
  EXPECT_EQ(Format(ok[1].fmt, {42}), ok[1].expected);
  EXPECT_EQ(Format(ok[2].fmt, {3.14159}), ok[2].expected);
  EXPECT_EQ(Format(ok[3].fmt, {}), ok[3].expected);
  EXPECT_EQ(Format(ok[4].fmt, {"abc"}), ok[4].expected);
  EXPECT_EQ(Format("X:Y = %d:%d", {3, -4}), "X:Y = 3:-4");
  EXPECT_EQ(Format("%-4s|%x", {"a", 255}), "a   |FF");
  EXPECT_EQ(Format("%1:s %0:s", {"b", "a"}), "a b");
}

TEST(Text, FormatRefusesMismatchedArguments) {
  const char* bad[] = {"%d", "%s", "%f", "%d %d", "%", "%q"};
  EXPECT_THROW(Format(bad[0], {"text"}), EConvertError);
  EXPECT_THROW(Format(bad[1], {12}), EConvertError);
  EXPECT_THROW(Format(bad[2], {12}), EConvertError);
  EXPECT_THROW(Format(bad[3], {1}), EConvertError);
  EXPECT_THROW(Format(bad[4], {1}), EConvertError);
  EXPECT_THROW(Format(bad[5], {1}), EConvertError);
  std::string out = "x";
  EXPECT_FALSE(TryFormat("%d", {"s"}, out));
}

TEST(Text, StrToIntForms) {
  EXPECT_EQ(StrToIntDef(" 12 ", 0), 12);
  EXPECT_EQ(StrToIntDef("$FF", 0), 255);
  EXPECT_EQ(StrToIntDef("0x10", 0), 16);
  EXPECT_EQ(StrToIntDef("-7", 0), -7);
  EXPECT_EQ(StrToIntDef("12a", 5), 5);
  EXPECT_EQ(StrToIntDef("", 5), 5);
  EXPECT_THROW(StrToInt("x"), EConvertError);
  // The most negative value reads; anything below it is not a number.
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 5), INT64_MIN);
  EXPECT_EQ(StrToInt64Def("-9223372036854775809", 5), 5);
  EXPECT_EQ(StrToInt64Def("-18446744073709551615", 5), 5);
  double d = 0;
  EXPECT_TRUE(TryStrToFloat("1,5", d));
  EXPECT_EQ(d, 1.5);
}
