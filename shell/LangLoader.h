#pragma once
// Language libraries: shared objects "*.tqx" in the program folder that
// answer one text per entry of the UI text table (LangEntries.h).
#include <string>

#include "platform/Files.h"
#include "platform/ScopedInstall.h"

// True once a library was applied; the main window stores the answer of
// LoadTranslation here, and consumers of texts without a built-in value apply
// them only while it is true.
extern bool LanguageLoaded;

// What the main window does while libraries are tried; none until it installs it.
class TLanguageLoaderEvents {
 public:
  virtual ~TLanguageLoaderEvents() = default;
  // Shows the name of each library before it is tried (the splash, while shown).
  virtual void ShowStartupStatus(const std::string& FileName) = 0;
  // After a library was applied: the native file kinds are registered again
  // under their new names.
  virtual void LanguageApplied() = 0;
};
void InstallLanguageLoaderEvents(TLanguageLoaderEvents* Events);
TLanguageLoaderEvents* CurrentLanguageLoaderEvents();
using TScopedLanguageLoaderEvents =
    TScopedInstall<TLanguageLoaderEvents, InstallLanguageLoaderEvents, CurrentLanguageLoaderEvents>;

// Applies the first library of the folder, in case-blind name order, that
// loads and answers a compatible version. Only an absolute folder is searched.
bool LoadTranslation(const std::string& folder = ProgramFolder());
// Applies one library given by its full path; false when it cannot be loaded
// or is not compatible, and then no text changes.
bool LoadTranslationDll(const std::string& path);

// Whether a library's text may replace a built-in text: a format text
// (one holding '%') needs the same placeholders, argument by argument, in the
// formatter's grammar; any other text must hold no placeholder.
bool PlaceholdersMatch(const std::string& builtIn, const std::string& text);

// The system's short date and long time: the file-date format when no library gives one.
std::string SystemFileDateFormat();
