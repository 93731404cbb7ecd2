#pragma once
// File system helpers in the classic run-time library's shape, on POSIX.
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

bool FileExists(const std::string& path);       // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);
int64_t FileSize64(const std::string& path);     // -1 when missing
// Modification time in seconds since the epoch; -1 when missing.
int64_t FileAge(const std::string& path);
bool SetFileAge(const std::string& path, int64_t seconds);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);
bool ForceDirectories(const std::string& path);

std::string ExtractFilePath(const std::string& path);  // with the trailing '/'
std::string ExtractFileDir(const std::string& path);   // without it
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with the dot, "" when none
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExpandFileName(const std::string& path);
// The file's identity: the absolute path with links and "." / ".." resolved
// (letter case kept); ExpandFileName's answer when the file does not exist.
std::string CanonicalFileName(const std::string& path);
// Copies a regular file; fails (false) when the target exists.
bool CopyFileNoOverwrite(const std::string& from, const std::string& to);

// The process's private temporary folder, created on first use (mode 0700)
// and removed with its content at exit; the program's temporary file names
// are used inside it.
std::string TempFolder();
std::string TempFilePath(const std::string& name);

// Case-blind wildcard match of a file name: '*' any run, '?' one character;
// several masks may be separated by ';'.
bool MatchesMask(const std::string& name, const std::string& mask);

struct TFileEntry {
  std::string Name;  // without the folder
  bool IsDirectory = false;
  int64_t Size = 0;
  int64_t Time = 0;
};
enum TListFlags { lfFiles = 1, lfDirectories = 2, lfHidden = 4 };
// The entries of a folder matching the mask, sorted by name; links to folders
// are never listed as folders (so walks never follow them), "." and ".." never.
std::vector<TFileEntry> ListFolder(const std::string& folder, const std::string& mask = "*", int flags = lfFiles);

// The write-to-temporary-then-rename pair used by TSafeFileStream. A commit
// also removes the temporaries of the same target that processes which no
// longer run left behind (RemoveStaleSafeWrites).
std::string SafeWriteTempName(const std::string& target);
bool CommitSafeWrite(const std::string& temp, const std::string& target);
// Deletes the target's temporaries (".NAME.tmpPID-N" beside it) whose process
// is gone; every other file stays, those of running processes included.
void RemoveStaleSafeWrites(const std::string& target);

// The folder the program runs from, with a trailing '/'; empty when unknown.
std::string ProgramFolder();
// Paths stored in documents name the program folder "%qdsdir%": the first
// occurrence of the folder (without its trailing '/') becomes the macro, and
// the first macro becomes the folder. Unchanged while the folder is unknown.
std::string PathToFolderMacro(const std::string& path);
std::string FolderMacroToPath(const std::string& text);
