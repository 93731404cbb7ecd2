/*
 * Walks folders and hands the files that match a mask list to a callback. FindFilesWithCallback
 * clears the shared StopFlag, splits the masks and starts SearchFolder, which calls itself for
 * sub-folders; FindFiles collects the hits of such a walk in a sorted set. A callback that returns
 * false and StopFileSearch both set the flag, which ends the walk at every depth.
 */
#include "platform/FileSearch.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "platform/Files.h"
#include "platform/Text.h"

namespace {
std::atomic<bool> StopFlag{false};

struct TMask {
  std::string Pattern;
  std::string Extension;  // lower case
};

// "*.tif; *.PNG" gives "*.tif" with ".tif" and "*.PNG" with ".png"; empty pieces are skipped.
std::vector<TMask> SplitMasks(std::string Masks) {
  std::erase(Masks, ' ');
  std::vector<TMask> out;
  size_t start = 0;
  while (start <= Masks.size()) {
    size_t end = Masks.find(';', start);
    if (end == std::string::npos) end = Masks.size();
    std::string one = Masks.substr(start, end - start);
    if (!one.empty()) out.push_back({one, AnsiLowerCase(ExtractFileExt(one))});
    start = end + 1;
  }
  return out;
}

void SearchFolder(std::string Folder, const std::vector<TMask>& Masks, bool Recursive,
                  const TFileSearchCallback& Callback) {
  if (!Folder.empty()) Folder = IncludeTrailingPathDelimiter(Folder);
  // One read of the folder serves every mask; ListFolder never lists a link
  // to a folder as a folder.
  const std::vector<TFileEntry> entries = ListFolder(Folder, "*", lfFiles | lfDirectories | lfHidden);
  for (const TMask& mask : Masks) {
    for (const TFileEntry& e : entries) {
      if (StopFlag) return;
      if (e.IsDirectory || !MatchesMask(e.Name, mask.Pattern)) continue;
      // A mask without an extension takes only names without one: "a*" finds "abc" but not
      // "abc.png".
      if (AnsiLowerCase(ExtractFileExt(e.Name)) != mask.Extension) continue;
      if (!Callback(Folder, e.Name)) StopFlag = true;
    }
  }
  if (!Recursive) return;
  for (const TFileEntry& e : entries) {
    if (StopFlag) return;
    if (e.IsDirectory && e.Name[0] != '.') SearchFolder(Folder + e.Name, Masks, Recursive, Callback);
  }
}

// The set drops names that compare equal, so the byte comparison is what keeps "a.png" beside
// "A.png".
struct TCaseBlindOrder {
  bool operator()(const std::string& a, const std::string& b) const {
    const int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  }
};
}  // namespace

std::vector<std::string> FindFiles(const std::string& Folder, const std::string& Masks, bool Recursive) {
  std::set<std::string, TCaseBlindOrder> found;
  FindFilesWithCallback(Folder, Masks, Recursive, [&found](const std::string& Dir, const std::string& Name) {
    found.insert(Dir + Name);
    return true;
  });
  return {found.begin(), found.end()};
}

void FindFilesWithCallback(const std::string& Folder, const std::string& Masks, bool Recursive,
                           const TFileSearchCallback& Callback) {
  // A stop requested before the walk begins is forgotten here.
  StopFlag = false;
  if (!Callback) return;
  SearchFolder(Folder, SplitMasks(Masks), Recursive, Callback);
}

void StopFileSearch() { StopFlag = true; }
