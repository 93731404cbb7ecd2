#pragma once
// Text in memory is UTF-8. Old files and libraries may hold Windows-1252.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

bool IsValidUtf8(const std::string& s);
std::u32string Utf8ToUtf32(const std::string& s);  // invalid bytes read as U+FFFD
std::string Utf32ToUtf8(const std::u32string& s);
std::string Cp1252ToUtf8(const std::string& s);
// Characters without a Windows-1252 byte become '?'.
std::string Utf8ToCp1252(const std::string& s);
// Text from an old file: UTF-8 when valid, else Windows-1252.
std::string LegacyTextToUtf8(const std::string& s);
// Text for a file other programs read (the ANSI code page on the platform the
// formats come from): Windows-1252 when every character has a byte there, else
// UTF-8 as it is; at most maxBytes, cut at a character.
std::string Utf8ToLegacyText(const std::string& s, size_t maxBytes = std::string::npos);
// At most maxBytes bytes, cut at a character boundary.
std::string TruncateUtf8(const std::string& s, size_t maxBytes);
size_t Utf8Length(const std::string& s);  // in characters

// Case mapping of Latin letters (ASCII, Latin-1, Latin Extended-A, œ/Œ).
std::string AnsiLowerCase(const std::string& s);
std::string AnsiUpperCase(const std::string& s);
int CompareText(const std::string& a, const std::string& b);  // case-blind, <0, 0, >0
bool SameText(const std::string& a, const std::string& b);
std::string Trim(const std::string& s);
// A menu caption as a command name: its first "&", a trailing "..." and a
// trailing ":" removed, trimmed.
std::string CleanMenuCaption(const std::string& caption);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// Without one pair of enclosing double quotes.
std::string RemoveQuotes(const std::string& text);
// Every character below 32 becomes a space.
std::string ControlCharsToSpaces(const std::string& text);

std::string IntToStr(int64_t v);
int64_t StrToInt64Def(const std::string& s, int64_t def);  // decimal, "$hex" or "0xhex"
int StrToIntDef(const std::string& s, int def);
int StrToInt(const std::string& s);  // raises EConvertError
// Accepts '.' or ',' as the decimal separator.
bool TryStrToFloat(const std::string& s, double& value);
double StrToFloatDef(const std::string& s, double def);
std::string FloatToStr(double v);  // shortest form that reads back, '.' separator

// The decimal separator used by Format's %f/%e/%g/%n; '.' by default.
extern char DecimalSeparator;
extern char ThousandSeparator;

// One argument of Format.
class TFormatArg {
 public:
  TFormatArg(int v) : FValue(int64_t(v)) {}
  TFormatArg(unsigned v) : FValue(int64_t(v)) {}
  TFormatArg(long v) : FValue(int64_t(v)) {}
  TFormatArg(unsigned long v) : FValue(int64_t(v)) {}
  TFormatArg(long long v) : FValue(int64_t(v)) {}
  TFormatArg(unsigned long long v) : FValue(int64_t(v)) {}
  TFormatArg(double v) : FValue(v) {}
  TFormatArg(const char* v) : FValue(std::string(v ? v : "")) {}
  TFormatArg(const std::string& v) : FValue(v) {}
  const std::variant<int64_t, double, std::string>& Value() const { return FValue; }

 private:
  std::variant<int64_t, double, std::string> FValue;
};

// The printf-style formatter of the program's texts: %[index:][-][width][.prec]type
// with d u x X e f g n m p s and %%. A text whose placeholders do not match
// its arguments raises EConvertError and never reaches printf.
std::string Format(const std::string& fmt, std::initializer_list<TFormatArg> args);
// The same without raising: false on a mismatch, and out is left empty.
bool TryFormat(const std::string& fmt, std::initializer_list<TFormatArg> args, std::string& out);
// A message from a translatable pattern: the pattern itself when the arguments do not fit it.
std::string FormatOr(const std::string& fmt, std::initializer_list<TFormatArg> args);
