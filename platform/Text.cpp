/*
 * Converts, compares, trims, parses and formats text held as UTF-8 in std::string. Work on
 * characters goes through DecodeOne and AppendUtf8, with char32_t values in between, and bytes
 * that do not decode are kept or replaced instead of raising. Number parsing comes in pairs, a
 * quiet form that reports failure or gives a default and, for integers, one that raises. Format
 * and FormatOr both rest on TryFormat, which reads the template and hands each argument to
 * FormatOne. The two separator globals affect formatted numbers but not parsing or FloatToStr.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Exceptions.h"

// One byte each, so a separator has to be an ASCII character; a higher byte would make the
// formatted text invalid UTF-8.
char DecimalSeparator = '.';
char ThousandSeparator = ' ';

namespace {
// Windows-1252 0x80-0x9F; 0 where the code page has no character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Encodes without a range check, so a surrogate value yields bytes that DecodeOne rejects. For
// example 0xE9 has top bits 3 and low bits 0x29, which gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// Decodes one character at i; returns its length, 0 when invalid.
size_t DecodeOne(const std::string& s, size_t i, char32_t& c) {
  // i must lie inside s. The lead byte fixes the length n and the smallest value that needs that
  // length; a stray continuation byte fits no pattern and gives 0.
  const auto b0 = uint8_t(s[i]);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  size_t n;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is invalid, and the test keeps the loop from
  // reading past it.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto b = uint8_t(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Refuses values written longer than needed, such as C0 80, which decodes to 0 although two
  // bytes start at 0x80. Surrogates and values above 0x10FFFF are refused too.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

char32_t LowerChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  // In this block the cases lie 32 apart; 0xD7 is the multiplication sign and has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even upper/odd lower, except the 0x139-0x148 and 0x179-0x17E runs.
    const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Pairs are neighbours: 0x100 becomes 0x101, and in the odd runs 0x139 becomes 0x13A. The
    // codes excluded above have no partner next to them.
    if (oddRun ? (c & 1) : !(c & 1)) return c + 1;
  }
  if (c == 0x178) return 0xFF;
  return c;
}

char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  // The capital of 0xFF lies outside its block, so subtracting 32 would give the wrong character.
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    const bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddRun ? !(c & 1) : (c & 1)) return c - 1;
  }
  return c;
}

// Applies f to each decoded character. After a bad byte it moves on by one byte, so valid
// characters that follow are still found and mapped.
template <typename F>
std::string MapChars(const std::string& s, F f) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    const size_t n = DecodeOne(s, i, c);
    if (n == 0) {  // keep undecodable bytes as they are
      out += s[i++];
      continue;
    }
    AppendUtf8(out, f(c));
    i += n;
  }
  return out;
}
}  // namespace

bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    const size_t n = DecodeOne(s, i, c);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::u32string Utf8ToUtf32(const std::string& s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t c;
    const size_t n = DecodeOne(s, i, c);
    // Each undecodable byte becomes its own replacement mark, so the cut-off sequence E2 82 gives
    // two.
    if (n == 0) {
      out += U'\uFFFD';
      ++i;
    } else {
      out += c;
      i += n;
    }
  }
  return out;
}

std::string Utf32ToUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) AppendUtf8(out, c);
  return out;
}

std::string Cp1252ToUtf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    const auto b = uint8_t(ch);
    // Bytes outside 0x80-0x9F equal their Unicode numbers. Inside, 0x80 becomes 0x20AC, while a
    // table hole such as 0x81 keeps its number as a control character.
    if (b >= 0x80 && b < 0xA0)
      AppendUtf8(out, kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : char32_t(b));
    else
      AppendUtf8(out, b);
  }
  return out;
}

namespace {
// The Windows-1252 byte of a character, -1 when it has none. The five bytes the
// code page leaves undefined stand for the C1 controls of the same number, as
// Cp1252ToUtf8 reads them.
int Cp1252Byte(char32_t c) {
  // This test has to come before the table search: there 0 marks a hole, so a NUL character would
  // match it and come back as 0x81.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == c || (kCp1252High[k] == 0 && c == char32_t(0x80 + k))) return 0x80 + k;
  return -1;
}
}  // namespace

std::string Utf8ToCp1252(const std::string& s) {
  std::string out;
  for (char32_t c : Utf8ToUtf32(s)) {
    const int b = Cp1252Byte(c);
    // Undecodable input bytes end up as '?' as well, since they arrive here as U+FFFD, which has
    // no byte.
    out += b < 0 ? '?' : char(b);
  }
  return out;
}

// Prefers Windows-1252 when every character has a byte there, and otherwise keeps UTF-8 cut to
// maxBytes. The two are not mixed in one result, which lets LegacyTextToUtf8 choose by testing the
// whole string.
std::string Utf8ToLegacyText(const std::string& s, size_t maxBytes) {
  if (IsValidUtf8(s)) {
    std::string out;
    bool fits = true;
    for (char32_t c : Utf8ToUtf32(s)) {
      const int b = Cp1252Byte(c);
      if (b < 0) {
        fits = false;
        break;
      }
      // The loop goes on once the output is full, because a later character without a byte still
      // turns the whole result to UTF-8.
      if (out.size() < maxBytes) out += char(b);
    }
    if (fits) return out;
  }
  return TruncateUtf8(s, maxBytes);
}

// Valid UTF-8 wins, so the bytes C3 A9 read as one accented letter; a lone E9 is invalid UTF-8 and
// goes through the code page.
std::string LegacyTextToUtf8(const std::string& s) { return IsValidUtf8(s) ? s : Cp1252ToUtf8(s); }


std::string TruncateUtf8(const std::string& s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  // s[cut] is the first byte left out. While it is a continuation byte, the cut would split a
  // character, so it moves back: 61 C3 A9 limited to 2 bytes gives just 61.
  size_t cut = maxBytes;
  while (cut > 0 && (uint8_t(s[cut]) & 0xC0) == 0x80) --cut;
  return s.substr(0, cut);
}

// Counts code points, not bytes; an undecodable byte counts as one.
size_t Utf8Length(const std::string& s) { return Utf8ToUtf32(s).size(); }

std::string AnsiLowerCase(const std::string& s) { return MapChars(s, LowerChar); }
std::string AnsiUpperCase(const std::string& s) { return MapChars(s, UpperChar); }

// Orders by the code points of the lower-cased text, not by language rules, so an accented e sorts
// after z. Undecodable bytes compare equal to one another, as all become U+FFFD.
int CompareText(const std::string& a, const std::string& b) {
  const std::u32string x = Utf8ToUtf32(AnsiLowerCase(a)), y = Utf8ToUtf32(AnsiLowerCase(b));
  return x < y ? -1 : (x == y ? 0 : 1);
}

bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

std::string TrimLeft(const std::string& s) {
  // Trims control characters as well as spaces. The cast to uint8_t matters: where char is signed,
  // the bytes of accented letters would be negative and be trimmed too.
  size_t i = 0;
  while (i < s.size() && uint8_t(s[i]) <= ' ') ++i;
  return s.substr(i);
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && uint8_t(s[n - 1]) <= ' ') --n;
  return s.substr(0, n);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string CleanMenuCaption(const std::string& caption) {
  std::string s = caption;
  // The steps run in a fixed order: the first '&', then a trailing "...", then a colon, then
  // spaces. "&Ouvrir..." becomes "Ouvrir", and "Taille :" loses the space that its colon leaves
  // behind.
  if (const size_t amp = s.find('&'); amp != std::string::npos) s.erase(amp, 1);
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, "...") == 0) s.resize(s.size() - 3);
  if (!s.empty() && s.back() == ':') s.pop_back();
  return Trim(s);
}

std::string IntToStr(int64_t v) { return std::to_string(v); }

int64_t StrToInt64Def(const std::string& text, int64_t def) {
  std::string s = Trim(text);
  if (s.empty()) return def;
  bool neg = false;
  size_t i = 0;
  if (s[i] == '-' || s[i] == '+') neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return def;
  uint64_t v = 0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, v, base);
  // Overflow or a leftover character gives def. from_chars accepts no sign for an unsigned value,
  // so "--5" fails here too.
  if (ec != std::errc() || ptr != last) return def;
  // Hexadecimal text may fill all 64 bits and wrap: "$FFFFFFFFFFFFFFFF" gives -1, while the same
  // value in decimal gives def.
  if (!neg && v > uint64_t(INT64_MAX) && base == 10) return def;
  if (neg) {
    // The negation goes through unsigned arithmetic so that -2^63 stays defined.
    if (v > uint64_t(INT64_MAX) + 1) return def;
    return int64_t(0 - v);
  }
  return int64_t(v);
}

int StrToIntDef(const std::string& s, int def) {
  // The failure mark is def minus 2^40, which lies below the int range for every def. A text
  // holding that very number would be refused as out of range anyway, so nothing is confused.
  const int64_t v = StrToInt64Def(s, int64_t(def) - (int64_t(1) << 40));
  if (v == int64_t(def) - (int64_t(1) << 40)) return def;
  if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return def;
  return int(int32_t(uint32_t(v)));  // "$FFFFFFFF" reads as -1, as before
}

int StrToInt(const std::string& s) {
  const int sentinel = INT32_MIN;
  const int v = StrToIntDef(s, sentinel);
  // INT32_MIN doubles as the failure mark, so the text that really means it is let through by
  // hand.
  if (v == sentinel && Trim(s) != "-2147483648") throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

bool TryStrToFloat(const std::string& text, double& value) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  // Both ',' and '.' serve as the decimal point, so "1,234.5" has two and fails. strtod follows
  // the C locale, which must use '.' here.
  for (char& c : s)
    if (c == ',') c = '.';
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  // Refuses leftover text, results out of range and the words for infinity and NaN that strtod
  // accepts; value then stays as it was.
  if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
  value = v;
  return true;
}

double StrToFloatDef(const std::string& s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

std::string FloatToStr(double v) {
  char buf[64];
  // Takes the fewest digits that read back as the same double: 0.25 fails at one digit and passes
  // at two. Seventeen digits are enough for any finite double.
  for (int prec = 1; prec <= 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*g", prec, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  return buf;
}

// ---- Format

namespace {
// A width or prec of -1 means not given, which differs from a precision of 0.
struct Spec {
  bool left = false;
  int width = -1;
  int prec = -1;
  char type = 0;
};

std::string Pad(std::string s, const Spec& sp) {
  // Width counts characters, so accented text lines up; longer text is not cut.
  if (sp.width > 0 && int(Utf8Length(s)) < sp.width) {
    const std::string fill(size_t(sp.width) - Utf8Length(s), ' ');
    s = sp.left ? s + fill : fill + s;
  }
  return s;
}

std::string WithSeparator(std::string s) {
  for (char& c : s)
    if (c == '.') c = DecimalSeparator;
  return s;
}

// Classic exponent form: E, a sign and at least three digits.
std::string FixExponent(std::string s) {
  const size_t e = s.find_first_of("eE");
  if (e == std::string::npos) return s;
  std::string mant = s.substr(0, e), exp = s.substr(e + 1);
  char sign = '+';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
    sign = exp[0];
    exp.erase(0, 1);
  }
  while (exp.size() < 3) exp.insert(0, "0");
  return mant + "E" + sign + exp;
}

std::string Thousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // Groups from the right, so digits must hold no sign or point. With 1234567, separators fall
    // where 6 and 3 digits remain, giving 1 234 567 with a space.
    if (i > 0 && (n - i) % 3 == 0) out += ThousandSeparator;
    out += digits[i];
  }
  return out;
}

bool FormatOne(const Spec& sp, const TFormatArg& arg, std::string& out) {
  const auto& v = arg.Value();
  char buf[512];
  switch (sp.type) {
    case 'd':
    case 'u':
    case 'x': {
      if (!std::holds_alternative<int64_t>(v)) return false;
      int64_t i = std::get<int64_t>(v);
      // The cap on precision keeps the printed number within buf.
      const int prec = std::min(sp.prec, 100);
      if (sp.type == 'd')
        std::snprintf(buf, sizeof buf, "%.*lld", prec < 0 ? 1 : prec, static_cast<long long>(i));
      else if (sp.type == 'u')
        std::snprintf(buf, sizeof buf, "%.*llu", prec < 0 ? 1 : prec, static_cast<unsigned long long>(uint32_t(i)));
      else
        std::snprintf(buf, sizeof buf, "%.*llX", prec < 0 ? 1 : prec,
                      static_cast<unsigned long long>(i >= 0 && i <= UINT32_MAX ? uint64_t(i) : uint64_t(uint32_t(i))));
      out += Pad(buf, sp);
      return true;
    }
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm': {
      double d;
      if (std::holds_alternative<double>(v))
        d = std::get<double>(v);
      else
        return false;
      const int prec = std::min(sp.prec, 100);
      std::string s;
      if (sp.type == 'e') {
        // Precision counts all significant digits, one of them before the point: 1234.5 with
        // precision 3 prints as 1.23E+003.
        std::snprintf(buf, sizeof buf, "%.*e", prec < 0 ? 14 : std::max(prec - 1, 0), d);
        s = FixExponent(buf);
      } else if (sp.type == 'g') {
        std::snprintf(buf, sizeof buf, "%.*g", prec < 0 ? 15 : std::max(prec, 1), d);
        s = FixExponent(buf);
      } else {
        // Below this limit there are at most 300 digits before the point, which with 100 decimals
        // and a sign still fit in buf.
        if (std::fabs(d) >= 1e300) return false;
        std::snprintf(buf, sizeof buf, "%.*f", prec < 0 ? 2 : prec, d);
        s = buf;
        if (sp.type != 'f') {
          // The sign is set aside so that it is not counted as a digit: -123456.79 becomes -123
          // 456.79 instead of gaining a separator after the minus.
          const bool neg = s[0] == '-';
          const size_t dot = s.find('.');
          std::string ip = s.substr(neg ? 1 : 0, (dot == std::string::npos ? s.size() : dot) - (neg ? 1 : 0));
          s = (neg ? "-" : "") + Thousands(ip) + (dot == std::string::npos ? "" : s.substr(dot));
        }
      }
      out += Pad(WithSeparator(s), sp);
      return true;
    }
    case 's': {
      if (!std::holds_alternative<std::string>(v)) return false;
      std::string s = std::get<std::string>(v);
      // Precision limits characters, not bytes, so no character is split.
      if (sp.prec >= 0) s = Utf32ToUtf8(Utf8ToUtf32(s).substr(0, size_t(sp.prec)));
      out += Pad(s, sp);
      return true;
    }
    case 'p': {
      if (!std::holds_alternative<int64_t>(v)) return false;
      std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(std::get<int64_t>(v)));
      out += Pad(buf, sp);
      return true;
    }
    default: return false;
  }
}
}  // namespace

// Reads %, an optional index, '-', width and precision, then the type letter. Any failure returns
// false and leaves result untouched; surplus arguments are ignored.
bool TryFormat(const std::string& fmt, std::initializer_list<TFormatArg> list, std::string& result) {
  const std::vector<TFormatArg> args(list);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    if (++i >= fmt.size()) return false;
    if (fmt[i] == '%') {
      out += '%';
      continue;
    }
    Spec sp;
    // Leaves target alone when no number stands here. '*' takes the number from the next argument,
    // so in "%*d" the width comes before the value. Callers make sure that i is inside fmt.
    auto readNumber = [&](int& target) -> bool {
      if (fmt[i] == '*') {
        if (next >= args.size() || !std::holds_alternative<int64_t>(args[next].Value())) return false;
        target = int(std::clamp<int64_t>(std::get<int64_t>(args[next++].Value()), -1, 1000));
        ++i;
        return true;
      }
      if (!std::isdigit(uint8_t(fmt[i]))) return true;
      int64_t n = 0;
      while (i < fmt.size() && std::isdigit(uint8_t(fmt[i]))) n = std::min<int64_t>(n * 10 + (fmt[i++] - '0'), 1000);
      target = int(n);
      return true;
    };
    // An index prefix "n:" selects the argument.
    size_t j = i;
    while (j < fmt.size() && std::isdigit(uint8_t(fmt[j]))) ++j;
    // Without the colon the digits are a width and i stays put, so that readNumber reads them
    // again.
    if (j < fmt.size() && j > i && fmt[j] == ':') {
      // Moves the running argument position, so later specifiers go on from there: "%1:s %s" uses
      // arguments 1 and 2, counted from 0.
      next = 0;
      for (size_t k = i; k < j; ++k) next = std::min<size_t>(next * 10 + size_t(fmt[k] - '0'), 1000);
      i = j + 1;
    }
    if (i < fmt.size() && fmt[i] == '-') {
      sp.left = true;
      ++i;
    }
    if (i >= fmt.size() || !readNumber(sp.width)) return false;
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A point without digits means precision 0, not the default.
      sp.prec = 0;
      if (i >= fmt.size() || !readNumber(sp.prec)) return false;
    }
    if (i >= fmt.size()) return false;
    sp.type = char(std::tolower(uint8_t(fmt[i])));
    if (next >= args.size()) return false;
    if (!FormatOne(sp, args[next++], out)) return false;
  }
  result = std::move(out);
  return true;
}

std::string Format(const std::string& fmt, std::initializer_list<TFormatArg> args) {
  std::string out;
  if (!TryFormat(fmt, args, out)) throw EConvertError("Format '" + fmt + "' invalid or incompatible with argument");
  return out;
}

std::string RemoveQuotes(const std::string& text) {
  // A lone quote is both first and last character, so it needs the size test and gives an empty
  // string.
  if (!text.empty() && text.front() == '"' && text.back() == '"')
    return text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
  return text;
}

std::string ControlCharsToSpaces(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return s;
}

// For templates that must not raise: a mismatch shows the raw template, where Format would throw.
std::string FormatOr(const std::string& fmt, std::initializer_list<TFormatArg> args) {
  std::string out;
  return TryFormat(fmt, args, out) ? out : fmt;
}
