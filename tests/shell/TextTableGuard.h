#pragma once
// Puts back, at the end of a scope, every text a language library may
// change: the UI text table, the language entries and the loaded flag.
#include <string>
#include <vector>

#include "shell/LangLoader.h"
#include "widgets/LangEntries.h"

class TTextTableGuard {
 public:
  TTextTableGuard() : FTable(UiTextTable), FLoaded(LanguageLoaded) {
    for (const TLangEntry& e : LangEntries())
      if (e.Text) FWords.push_back(*e.Text);
  }
  ~TTextTableGuard() {
    size_t i = 0;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) *e.Text = FWords[i++];
    UiTextTable = FTable;
    LanguageLoaded = FLoaded;
  }
  TTextTableGuard(const TTextTableGuard&) = delete;
  TTextTableGuard& operator=(const TTextTableGuard&) = delete;

 private:
  TUiTextTable FTable;
  bool FLoaded;
  std::vector<std::string> FWords;
};
