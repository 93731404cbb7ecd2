/*
 * Keeps a settings file as a list of raw lines and parses them afresh on each lookup, so comments,
 * blank lines and unknown text survive a rewrite. Reads go from FindSection through FindKey to
 * SplitKey. Writes edit FLines and then call Changed, which saves the whole file at once or,
 * inside an update block, leaves FDirty set for the outermost EndUpdate. Line indices hold only
 * until the next insert or erase.
 */
#include "platform/IniFile.h"

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {
// Text after the first ']' is ignored: "[ View ] x" gives "View".
bool IsSectionLine(const std::string& line, std::string& name) {
  const std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// Splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Lines starting with ';' or
// having no key are refused, though key and value may be overwritten by then.
bool SplitKey(const std::string& line, std::string& key, std::string& value) {
  const std::string t = TrimLeft(line);
  if (t.empty() || t[0] == ';') return false;
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return !key.empty();
}

std::string Unquote(const std::string& v) {
  // The size test keeps a lone quote, which is front and back at once, as it is.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}
}  // namespace

TIniFile::TIniFile(const std::string& fileName) : FFileName(fileName) {
  if (!FileExists(fileName)) return;
  std::string text;
  try {
    const std::vector<uint8_t> bytes = LoadFileBytes(fileName);
    text.assign(bytes.begin(), bytes.end());
  } catch (const Exception&) {
    return;  // an unreadable file reads as empty, like a missing one
  }
  // A byte order mark left in place would hide a section header on the first line.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  text = LegacyTextToUtf8(text);
  // Endings are not kept per line: a single CR LF anywhere makes the next save end every line that
  // way.
  if (text.find("\r\n") != std::string::npos) FEol = "\r\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without an ending still counts.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FLines.push_back({line});
    start = end + 1;
  }
}

TIniFile::~TIniFile() {
  // Picks up changes left by an unclosed update block or a failed save. Errors are swallowed
  // because an exception leaving a destructor ends the process.
  try {
    if (FDirty) UpdateFile();
  } catch (...) {
  }
}

// The first of several sections with the same name wins, for reads and writes alike.
int TIniFile::FindSection(const std::string& section) const {
  std::string name;
  for (size_t i = 0; i < FLines.size(); ++i)
    if (IsSectionLine(FLines[i].Text, name) && SameText(name, Trim(section))) return int(i);
  return -1;
}

int TIniFile::SectionEnd(int sectionLine) const {
  std::string name;
  size_t i = size_t(sectionLine) + 1;
  while (i < FLines.size() && !IsSectionLine(FLines[i].Text, name)) ++i;
  return int(i);
}

int TIniFile::FindKey(int sectionLine, const std::string& key) const {
  // Lets callers pass FindSection's result straight in: a missing section becomes a missing key.
  if (sectionLine < 0) return -1;
  const int end = SectionEnd(sectionLine);
  std::string k, v;
  for (int i = sectionLine + 1; i < end; ++i)
    if (SplitKey(FLines[size_t(i)].Text, k, v) && SameText(k, Trim(key))) return i;
  return -1;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const int i = FindKey(FindSection(section), key);
  if (i < 0) return def;
  std::string k, v;
  SplitKey(FLines[size_t(i)].Text, k, v);
  return Unquote(v);
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  // The empty default sends a missing key down the same path as text that is no number: both give
  // def.
  return StrToIntDef(ReadString(section, key, ""), def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  return StrToFloatDef(ReadString(section, key, ""), def);
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const std::string line = Trim(key) + "=" + value;
  int s = FindSection(section);
  if (s < 0) {
    if (!FLines.empty() && !Trim(FLines.back().Text).empty()) FLines.push_back({""});
    FLines.push_back({"[" + Trim(section) + "]"});
    FLines.push_back({line});
  } else if (const int k = FindKey(s, key); k >= 0) {
    FLines[size_t(k)].Text = line;
  } else {
    // After the section's last non-blank line.
    int at = SectionEnd(s);
    while (at > s + 1 && Trim(FLines[size_t(at - 1)].Text).empty()) --at;
    // With the header at 0, a key at 1, blanks at 2 and 3 and the next header at 4, at moves from
    // 4 to 2, so the blanks still separate the sections.
    FLines.insert(FLines.begin() + at, {line});
  }
  Changed();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) >= 0; }

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return FindKey(FindSection(section), key) >= 0;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> keys;
  const int s = FindSection(section);
  if (s < 0) return keys;
  std::string k, v;
  for (int i = s + 1, end = SectionEnd(s); i < end; ++i)
    if (SplitKey(FLines[size_t(i)].Text, k, v)) keys.push_back(k);
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> out;
  std::string name;
  for (const Line& l : FLines)
    if (IsSectionLine(l.Text, name)) out.push_back(name);
  return out;
}

std::vector<std::string> TIniFile::ReadSectionValues(const std::string& section) const {
  std::vector<std::string> out;
  const int s = FindSection(section);
  if (s < 0) return out;
  std::string k, v;
  for (int i = s + 1, end = SectionEnd(s); i < end; ++i)
    if (SplitKey(FLines[size_t(i)].Text, k, v)) out.push_back(k + "=" + Unquote(v));
  return out;
}

void TIniFile::EraseSection(const std::string& section) {
  const int s = FindSection(section);
  if (s < 0) return;
  // Takes everything up to the next header, comments and blank lines included.
  FLines.erase(FLines.begin() + s, FLines.begin() + SectionEnd(s));
  Changed();
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  const int k = FindKey(FindSection(section), key);
  if (k < 0) return;
  FLines.erase(FLines.begin() + k);
  Changed();
}

void TIniFile::Changed() {
  FDirty = true;
  if (FUpdateDepth == 0) UpdateFile();
}

void TIniFile::EndUpdate() {
  // Testing the depth first keeps a surplus EndUpdate from driving the count negative.
  if (FUpdateDepth > 0 && --FUpdateDepth == 0 && FDirty) UpdateFile();
}

void TIniFile::UpdateFile() {
  std::string text;
  for (const Line& l : FLines) text += l.Text + FEol;
  try {
    SaveFileBytes(FFileName, text.data(), text.size());
  } catch (const Exception& e) {
    throw EIniFileException("Unable to write to " + FFileName);
  }
  // Reached only after a successful save, so a failed one leaves the changes pending.
  FDirty = false;
}
