/*
 * Fills the program's interface texts from a translation library. LoadTranslation tries the
 * folder's libraries in turn until LoadTranslationDll accepts one. That function checks the
 * version, asks one exported function per entry, and keeps an answer only if its placeholders
 * agree with the built-in text. Afterwards it refreshes the words shared with other modules,
 * applies the English fallbacks and notifies the installed events object. An entry that is missing
 * or rejected keeps its current value.
 */
#include "shell/LangLoader.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "document/InvalidData.h"
#include "formats/hub/FileWords.h"
#include "platform/DynLib.h"
#include "platform/FileSearch.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"

bool LanguageLoaded = false;

namespace {
TLanguageLoaderEvents* InstalledEvents = nullptr;
}  // namespace

void InstallLanguageLoaderEvents(TLanguageLoaderEvents* Events) { InstalledEvents = Events; }

TLanguageLoaderEvents* CurrentLanguageLoaderEvents() { return InstalledEvents; }

namespace {
// Every entry writes at most this many bytes plus the terminating zero.
constexpr int32_t kAnswerSize = 1000;
using TLangEntryFunc = const char* (*)(char* buffer, int32_t size);

struct TPlaceholders {
  std::string Kinds;  // per argument index: 'i' integer, 'f' real, 's' text, '\0' unused
  bool Malformed = false;
};

// Follows the grammar of Format: %[index:][-][width][.prec]type, %%, '*' for
// a width or precision taken from the next integer argument.
TPlaceholders ScanPlaceholders(const std::string& s) {
  TPlaceholders r;
  // Bounds the argument index, so a huge number in a text cannot make Kinds grow; reaching it
  // marks the text malformed.
  constexpr size_t kMaxIndex = 64;
  size_t next = 0;
  auto use = [&](char kind) {
    if (next >= kMaxIndex) {
      r.Malformed = true;
      return;
    }
    if (r.Kinds.size() <= next) r.Kinds.resize(next + 1, '\0');
    char& k = r.Kinds[next++];
    // One argument used with two kinds is an error, as in "%0:d %0:s".
    if (k != '\0' && k != kind) r.Malformed = true;
    k = kind;
  };
  auto isDigit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  for (size_t i = 0; i < s.size() && !r.Malformed; ++i) {
    if (s[i] != '%') continue;
    if (++i >= s.size()) {
      r.Malformed = true;
      break;
    }
    if (s[i] == '%') continue;
    size_t j = i;
    while (isDigit(j)) ++j;
    // The digits are an index only if a colon follows. "%2:s" moves next to 2, while in "%10d" i
    // stays put and number() reads the 10 as a width.
    if (j > i && j < s.size() && s[j] == ':') {
      next = 0;
      for (size_t k = i; k < j; ++k) next = std::min<size_t>(next * 10 + size_t(s[k] - '0'), kMaxIndex);
      i = j + 1;
    }
    if (i < s.size() && s[i] == '-') ++i;
    auto number = [&] {
      if (i < s.size() && s[i] == '*') {
        // The star takes its own integer argument ahead of the value, so "%*d" records "ii".
        use('i');
        ++i;
      } else {
        while (isDigit(i)) ++i;
      }
    };
    number();
    if (i < s.size() && s[i] == '.') {
      ++i;
      number();
    }
    if (i >= s.size()) {
      r.Malformed = true;
      break;
    }
    // The cast matters because std::tolower is undefined for negative values, which bytes above
    // 127 can be in a plain char.
    switch (std::tolower(uint8_t(s[i]))) {
      case 'd':
      case 'u':
      case 'x':
      case 'p': use('i'); break;
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': use('f'); break;
      case 's': use('s'); break;
      default: r.Malformed = true;
    }
  }
  while (!r.Kinds.empty() && r.Kinds.back() == '\0') r.Kinds.pop_back();
  return r;
}

// The answer's bytes, never more than an entry may write, whatever the
// library returned; a character cut by that bound is dropped.
std::string AnswerBytes(const char* p) {
  if (!p) return {};
  const size_t n = strnlen(p, kAnswerSize);
  std::string raw(p, n);
  // Only an answer filling all 1000 bytes can have been cut. A UTF-8 character has at most four
  // bytes, so at most three of them can be left over. If no cut yields valid UTF-8, the bytes stay
  // as they are, as with text in a legacy encoding.
  if (n == size_t(kAnswerSize) && !IsValidUtf8(raw)) {
    for (size_t cut = 1; cut <= 3; ++cut)
      if (IsValidUtf8(raw.substr(0, n - cut))) {
        raw.resize(n - cut);
        break;
      }
  }
  return raw;
}

int DecimalOrZero(const std::string& s) {
  int v = 0;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars does not accept a leading plus. The whole text must be a number: "+12" gives 12,
  // while "12px", an empty text or an overflow gives 0.
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, v);
  return ec == std::errc() && end == last && first != last ? v : 0;
}

void RewriteSharedWords() {
  const TUiTextTable& t = UiTextTable;
  if (!t.GetTrMnuSelection.empty()) FileKindSelection = "Quadrivelle " + t.GetTrMnuSelection;
  if (!t.GetTrMnuImage.empty()) FileKindImage = "Quadrivelle " + t.GetTrMnuImage;
  if (!t.GetTrMnuImageProperties.empty()) WordImageProperties = t.GetTrMnuImageProperties;
  if (!t.GetTrLblModeTransparent.empty()) WordTransparent = t.GetTrLblModeTransparent;
  if (!t.GetTrMnuModeRGBA.empty()) WordModeRGBA = t.GetTrMnuModeRGBA;
  if (!t.GetTrMnuAnimatedGif.empty()) WordAnimatedGif = t.GetTrMnuAnimatedGif;
  InvalidDataMessage = GetShpMsgStreamError;
  if (t.GetTrFmtFileDate.empty()) UiTextTable.GetTrFmtFileDate = SystemFileDateFormat();
}

void ApplyFallbacks() {
  // Texts still equal to the French original become English first; the second pass then fills
  // those that are empty.
  for (const TLangFallback& f : LangFrenchFallbacks())
    if (*f.Text == f.French) *f.Text = f.English;
  for (const TLangFallback& f : LangEmptyFallbacks())
    if (f.Text->empty()) *f.Text = f.English;
}
}  // namespace

std::string SystemFileDateFormat() {
  const QLocale locale = QLocale::system();
  return (locale.dateFormat(QLocale::ShortFormat) + ' ' + locale.timeFormat(QLocale::LongFormat)).toStdString();
}

bool PlaceholdersMatch(const std::string& builtIn, const std::string& text) {
  const TPlaceholders t = ScanPlaceholders(text);
  // A text without placeholders may gain a stray percent sign, as in "50 %", but no argument.
  if (builtIn.find('%') == std::string::npos) return t.Kinds.empty();
  const TPlaceholders b = ScanPlaceholders(builtIn);
  // Kinds are compared by argument index, so a translation may reorder: "%s: %d" and "%1:d %0:s"
  // both give "si", whereas "%d %s" gives "is" and is refused.
  return !b.Malformed && !t.Malformed && b.Kinds == t.Kinds;
}

bool LoadTranslationDll(const std::string& path) {
  TDynLib lib;
  if (!lib.Open(path)) return false;
  const auto compatibility = lib.Function<TLangEntryFunc>("GetCompatibility");
  if (!compatibility) return false;
  std::array<char, kAnswerSize + 1> buffer{};
  auto ask = [&](TLangEntryFunc f) {
    // Cleared before each call so that nothing of the previous answer remains. The extra byte
    // keeps the text terminated even when an entry writes all 1000.
    buffer.fill('\0');
    return AnswerBytes(f(buffer.data(), kAnswerSize));
  };
  // Decided before any entry is stored, so a refused library leaves the texts unchanged.
  if (ask(compatibility) != "1.7" && ask(compatibility) != "1.8") return false;

  for (const TLangEntry& e : LangEntries()) {
    const auto f = lib.Function<TLangEntryFunc>(e.Name);
    if (!f) continue;
    const std::string answer = ask(f);
    if (e.Value) {
      *e.Value = DecimalOrZero(answer);
      continue;
    }
    std::string text = LegacyTextToUtf8(answer);
    // A mismatch would make later formatting read the wrong arguments, so such a text is dropped.
    if (PlaceholdersMatch(e.BuiltIn, text)) *e.Text = std::move(text);
  }
  RewriteSharedWords();
  ApplyFallbacks();
  // Built after the fallbacks, so it uses the English word if the path entry received one.
  FileKindPath = "Quadrivelle " + UiTextTable.GetTrMnuPath;
  if (InstalledEvents) InstalledEvents->LanguageApplied();
  return true;
}

bool LoadTranslation(const std::string& folder) {
  // A relative or empty folder would resolve against the current folder.
  if (folder.empty() || folder[0] != '/') return false;
  for (const std::string& path : FindFiles(folder, "*.tqx", false)) {
    // Announced before the attempt, so the name shows while the library loads, even if it is then
    // refused.
    if (InstalledEvents) InstalledEvents->ShowStartupStatus(ExtractFileName(path));
    if (LoadTranslationDll(path)) return true;
  }
  return false;
}
