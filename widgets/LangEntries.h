#pragma once
// The program-wide UI text table that a language library fills at start-up.
// Consumers read each text by name (UiTextTable.GetTrStaReady); the words
// shared with the lower subsystems live in LibLang.h and are filled by the
// same entries.
#include <span>
#include <string>

struct TUiTextTable {
#define QD_LANG_TEXT(name, builtIn) std::string name = builtIn;
#define QD_LANG_WORD(name, builtIn)
#define QD_LANG_INT(name) int name = 0;
#include "widgets/LangEntries.inc"
#undef QD_LANG_TEXT
#undef QD_LANG_WORD
#undef QD_LANG_INT
  // Texts derived from others once a library was applied (TranslateDerivedLabels);
  // until then, what the built-in texts give.
  std::string DerivedHueWord = "Teinte";
  std::string DerivedSaturationWord = "Saturation";
  std::string DerivedAmountPercentFormat = "Gain : %d%%";
  std::string DerivedNoiseFormat = "Bruit : %d";
  std::string DerivedWebPaletteName;
  std::string DerivedDateWord = "Date";
};

extern TUiTextTable UiTextTable;

// One library entry and the variable it fills: Text for texts and words,
// Value for the integer entry.
struct TLangEntry {
  const char* Name;
  const char* BuiltIn;
  std::string* Text;
  int* Value;
};
// Every entry, in the order a library is asked for them.
std::span<const TLangEntry> LangEntries();

// Texts still equal to their built-in French after a library was read are
// replaced by English; texts a library left empty get an English text.
struct TLangFallback {
  std::string* Text;
  const char* French;  // nullptr: applies when the text is empty
  const char* English;
};
std::span<const TLangFallback> LangFrenchFallbacks();
std::span<const TLangFallback> LangEmptyFallbacks();
