/*
 * Picks the language Qt speaks, loads its translations and turns Qt date patterns into strftime
 * ones. InterfaceLanguage yields the value that InstallQtTranslations expects, and the latter
 * keeps one translator for the process. The date functions share no state with them:
 * UseInterfaceDateLocale only changes the environment, and SystemShortDateTimeFormat joins two
 * StrftimeFormat results.
 */
#include "shell/QtLanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// QCoreApplication does not own its translators, so this keeps the installed one alive.
std::unique_ptr<QTranslator> Installed;
}  // namespace

QLocale::Language InterfaceLanguage(bool libraryLoaded, const std::string& languageText) {
  if (!libraryLoaded) return QLocale::French;
  const QString english = QString::fromStdString(languageText).section(u'/', 0, 0).trimmed();
  if (english.isEmpty()) return QLocale::French;
  for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
    const auto language = QLocale::Language(l);
    if (QLocale::languageToString(language).compare(english, Qt::CaseInsensitive) == 0) return language;
  }
  return QLocale::French;
}

bool InstallQtTranslations(QLocale::Language language, const QString& folder) {
  // The old translator goes first, so when the load below fails none is left installed here.
  if (Installed) {
    QCoreApplication::removeTranslator(Installed.get());
    Installed.reset();
  }
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), from)) return false;
  QCoreApplication::installTranslator(translator.get());
  Installed = std::move(translator);
  return true;
}

void UseInterfaceDateLocale() {
  const char* all = std::getenv("LC_ALL");
  // An empty LC_ALL counts as unset.
  if (all && *all) return;
  // Dates, and the words of sizes ("Ko", "Mo"); the numbers keep LC_NUMERIC.
  setenv("LC_TIME", "fr_FR.UTF-8", 1);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
}

std::string StrftimeFormat(const QString& qtFormat) {
  // Longer fields stand before their prefixes because the first match wins: "MMMM" must give "%B",
  // not "%m" twice.
  static const std::pair<const char*, const char*> fields[] = {
      {"yyyy", "%Y"}, {"yy", "%y"},  {"MMMM", "%B"}, {"MMM", "%b"}, {"MM", "%m"}, {"M", "%m"},
      {"dddd", "%A"}, {"ddd", "%a"}, {"dd", "%d"},   {"d", "%d"},   {"HH", "%H"}, {"H", "%H"},
      {"hh", "%I"},   {"h", "%I"},   {"mm", "%M"},   {"m", "%M"},   {"ss", "%S"}, {"s", "%S"},
      {"AP", "%p"},   {"ap", "%p"},  {"A", "%p"},    {"a", "%p"},   {"t", "%Z"}};
  const std::string f = qtFormat.toStdString();
  std::string out;
  bool amPm = false;
  for (size_t i = 0; i < f.size();) {
    if (f[i] == '\'') {  // quoted text, '' a quote
      const size_t end = f.find('\'', i + 1);
      if (end == i + 1) out += '\'';
      // Percent signs are doubled so that strftime prints them; an unclosed quote runs to the end
      // of the text.
      for (char c : f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1)) out += c == '%' ? "%%" : std::string(1, c);
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    bool matched = false;
    for (const auto& [qt, c] : fields)
      if (f.compare(i, std::strlen(qt), qt) == 0) {
        out += c;
        // Remembered for the pass at the end: "h:mm" becomes "%H:%M", while "h:mm AP" keeps "%I:%M
        // %p".
        amPm = amPm || std::string(c) == "%p";
        i += std::strlen(qt);
        matched = true;
        break;
      }
    if (matched) continue;
    if (f[i] == '%') out += '%';
    out += f[i++];
  }
  // Without AM/PM, "h" still means the hour of the day.
  if (!amPm)
    for (size_t p = out.find("%I"); p != std::string::npos; p = out.find("%I", p)) out.replace(p, 2, "%H");
  return out;
}

std::string SystemShortDateTimeFormat() {
  const QLocale system = QLocale::system();
  return StrftimeFormat(system.dateFormat(QLocale::ShortFormat)) + " " +
         StrftimeFormat(system.timeFormat(QLocale::ShortFormat));
}
