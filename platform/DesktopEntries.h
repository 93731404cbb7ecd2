#pragma once
// The freedesktop files the program and its shell extension write for the
// user: the native MIME types, desktop-entry Exec arguments, the user's
// mimeapps.list, and the tools that refresh the caches after them. Pure C++
// and free of the program's other code, so the shell extension compiles it in
// without linking the program's libraries.
#include <string>
#include <vector>

// The MIME package of the three native files (image, selection, path): a
// comment, the signature at offset 0 and the extension of each.
std::string NativeMimePackage();

// One argument of a desktop entry's Exec key: quoted when it holds a reserved
// character, then escaped for the key's string value.
std::string DesktopExecArgument(const std::string& Argument);

// Written beside Target and renamed over it once complete; the folders are
// made first. False when any step fails (nothing is left behind then).
bool WriteFileAtomically(const std::string& Target, const std::string& Content);
// As above, but a file that already holds Content is not touched (its time
// stays); true then.
bool WriteFileIfChanged(const std::string& Target, const std::string& Content);

// Runs Tool with Folder as its one argument and waits for it; its output is
// discarded. False when the tool is missing or fails. Nothing runs when the
// folder does not exist.
bool RunDesktopTool(const std::string& Tool, const std::string& Folder);

// A mimeapps.list held as its bytes. Only the lines asked for change; every
// other line, its ending and any byte the reader does not understand stay as
// they were.
class TMimeAppsList {
 public:
  TMimeAppsList() = default;
  explicit TMimeAppsList(std::string Bytes);
  const std::string& Bytes() const { return FBytes; }

  // The desktop file ids of Key in Group, in order; empty when absent.
  std::vector<std::string> Values(const std::string& Group, const std::string& Key) const;
  // Key's line in Group becomes "Key=Value;" (the group is added at the end
  // when missing; a repeated key: its first line changes, the others go).
  void SetValue(const std::string& Group, const std::string& Key, const std::string& Value);

 private:
  std::string FBytes;
};

constexpr const char* DefaultApplicationsGroup = "Default Applications";
constexpr const char* AddedAssociationsGroup = "Added Associations";
