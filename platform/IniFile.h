#pragma once
// Settings files with the classic profile semantics: sections and keys are
// case-blind, order is kept, a write changes only its own line.
#include <string>
#include <vector>

class TIniFile {
 public:
  // Reads the file if it exists (CR LF or LF, UTF-8 or Windows-1252).
  explicit TIniFile(const std::string& fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return FFileName; }

  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  double ReadFloat(const std::string& section, const std::string& key, double def) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteFloat(const std::string& section, const std::string& key, double value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  std::vector<std::string> ReadSection(const std::string& section) const;        // keys
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSectionValues(const std::string& section) const;  // "key=value"
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

  // Every change is written at once (through a temporary file and a rename),
  // unless between BeginUpdate and EndUpdate, which writes once.
  void BeginUpdate() { ++FUpdateDepth; }
  void EndUpdate();
  // Writes pending changes; raises EIniFileException when the file cannot be written.
  void UpdateFile();

 private:
  struct Line {
    std::string Text;  // the raw line without its ending
  };
  int FindSection(const std::string& section) const;  // index of the "[...]" line, -1
  int SectionEnd(int sectionLine) const;               // index after the section's last line
  int FindKey(int sectionLine, const std::string& key) const;
  void Changed();

  std::string FFileName;
  std::vector<Line> FLines;
  std::string FEol = "\n";
  int FUpdateDepth = 0;
  bool FDirty = false;
};
