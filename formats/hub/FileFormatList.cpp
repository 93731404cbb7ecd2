/*
 * Keeps three lists: picture classes, extensions that point into the class list by index, and the
 * formats the hub handles itself. Registering an extension counts it on its class entry, creating
 * that entry if needed; removing one uncounts it, and a class entry left at zero is erased and the
 * higher indexes are lowered. BuildDialogFilter walks the first two lists to make the dialog text,
 * while the format lookups scan the third in order of registration. FileFormatList fills the one
 * shared list on first use.
 */
#include "formats/hub/FileFormatList.h"

#include <algorithm>

#include "formats/hub/FormatRegistrations.h"
#include "formats/hub/GraphicStrings.h"
#include "platform/Files.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace {

// A list kept sorted case-blind that ignores a text equal to one it holds,
// or a plain list in insertion order.
class TWorkList {
 public:
  explicit TWorkList(bool sorted) : FSorted(sorted) {}
  void Add(const std::string& key, const std::string& value = "") {
    if (!FSorted) {
      FItems.push_back({key, value});
      return;
    }
    // The first item not below the key is either the equal one or the place to insert, so one
    // comparison settles both; the list must stay sorted for this.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), key,
                               [](const auto& item, const std::string& k) { return CompareText(item.first, k) < 0; });
    if (it != FItems.end() && CompareText(it->first, key) == 0) return;
    FItems.insert(it, {key, value});
  }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return FItems; }
  bool Empty() const { return FItems.empty(); }
  void Clear() { FItems.clear(); }
  // "*.a; *.b"
  std::string Masks() const {
    std::string out;
    for (const auto& item : FItems) {
      if (!out.empty()) out += "; ";
      out += "*." + item.first;
    }
    return out;
  }

 private:
  bool FSorted;
  std::vector<std::pair<std::string, std::string>> FItems;
};

}  // namespace

// A text with a dot never matches, since entries are stored without one; ClassOfExtension strips
// it first.
int TFileFormatList::FindExtensionEntry(const std::string& extension) const {
  if (extension.empty()) return -1;
  for (size_t i = 0; i < FExtensions.size(); ++i)
    if (SameText(FExtensions[i].Extension, extension)) return int(i);
  return -1;
}

int TFileFormatList::FindClassEntry(TGraphicClass pictureClass) const {
  for (size_t i = 0; i < FClasses.size(); ++i)
    if (FClasses[i].PictureClass == pictureClass) return int(i);
  return -1;
}

// An empty description leaves the class's text alone, and the last non-empty one given wins. Only
// FClasses may grow here, so a reference into FExtensions stays valid.
void TFileFormatList::LinkToClass(TExtensionEntry& entry, const std::string& commonDescription,
                                  TGraphicClass pictureClass) {
  int c = FindClassEntry(pictureClass);
  if (c < 0) {
    FClasses.push_back({pictureClass, "", 0});
    c = int(FClasses.size()) - 1;
  }
  if (!commonDescription.empty()) FClasses[size_t(c)].Description = commonDescription;
  ++FClasses[size_t(c)].ExtensionCount;
  entry.ClassEntry = c;
}

// Drops a class entry whose count reached 0 and renumbers the links after it.
void TFileFormatList::ReleaseClassEntry(int classIndex) {
  if (FClasses[size_t(classIndex)].ExtensionCount > 0) return;
  FClasses.erase(FClasses.begin() + classIndex);
  // Nothing links to the erased entry any more; with three classes and entry 1 gone, links to 2
  // become 1.
  for (auto& e : FExtensions)
    if (e.ClassEntry > classIndex) --e.ClassEntry;
}

void TFileFormatList::RegisterExtension(const std::string& extension, const std::string& commonDescription,
                                        const std::string& ownDescription, TFormatTypes kinds, bool replace,
                                        TGraphicClass pictureClass) {
  if (extension.empty() || !pictureClass) return;
  const int found = FindExtensionEntry(extension);
  if (found < 0) {
    TExtensionEntry entry{extension, ownDescription, kinds, -1};
    LinkToClass(entry, commonDescription, pictureClass);
    FExtensions.push_back(entry);
    return;
  }
  if (!replace) throw EInvalidGraphic(Format("Attempt to register %s twice.", {extension}));
  TExtensionEntry& entry = FExtensions[size_t(found)];
  const int old = entry.ClassEntry;
  if (FClasses[size_t(old)].PictureClass == pictureClass) return;
  // Linked before the old class is released, so the renumbering covers this entry too: moving from
  // the last of three classes, index 2, to a new one gives 3, and 2 again once the old entry is
  // erased.
  LinkToClass(entry, commonDescription, pictureClass);
  --FClasses[size_t(old)].ExtensionCount;
  ReleaseClassEntry(old);
}

void TFileFormatList::UnregisterExtension(const std::string& extension, TGraphicClass pictureClass) {
  if (extension.empty()) {
    const int c = FindClassEntry(pictureClass);
    if (c < 0) return;
    // Backwards, so that an erase shifts only entries already looked at; the count ends the loop
    // as soon as the last one is gone.
    for (int i = int(FExtensions.size()) - 1; i >= 0 && FClasses[size_t(c)].ExtensionCount > 0; --i)
      if (FExtensions[size_t(i)].ClassEntry == c) {
        --FClasses[size_t(c)].ExtensionCount;
        FExtensions.erase(FExtensions.begin() + i);
      }
    FClasses[size_t(c)].ExtensionCount = 0;
    ReleaseClassEntry(c);
    return;
  }
  const int found = FindExtensionEntry(extension);
  if (found < 0) return;
  const int c = FExtensions[size_t(found)].ClassEntry;
  FExtensions.erase(FExtensions.begin() + found);
  --FClasses[size_t(c)].ExtensionCount;
  ReleaseClassEntry(c);
}

TGraphicClass TFileFormatList::ClassOfExtension(const std::string& extension) const {
  // Cut at the first dot: ".psd" becomes "psd", but "a.b.psd" becomes "b.psd" and finds nothing,
  // so pass an extension and not a file name.
  const size_t dot = extension.find('.');
  const int found = FindExtensionEntry(dot == std::string::npos ? extension : extension.substr(dot + 1));
  return found < 0 ? nullptr : FClasses[size_t(FExtensions[size_t(found)].ClassEntry)].PictureClass;
}

std::string TFileFormatList::BuildDialogFilter(TFormatTypes kinds, TFilterSortType sortMode, int options,
                                               TGraphicClass classFilter) const {
  if (kinds == 0) kinds = ftAll;
  const bool sortEntries = sortMode == fstBoth || sortMode == fstDescription;
  const bool sortExtensions = sortMode == fstBoth || sortMode == fstExtension;
  TWorkList entries(sortEntries), classExtensions(sortExtensions), allExtensions(sortExtensions);
  const bool includeAll = options & foIncludeAll;

  // Compact gives one line per class with its matching extensions; otherwise each extension is
  // offered alone and borrows the class description when it has none. A sorted list keeps only the
  // first line of a description.
  if (options & foCompact) {
    for (size_t c = 0; c < FClasses.size(); ++c) {
      if (classFilter && FClasses[c].PictureClass != classFilter) continue;
      classExtensions.Clear();
      for (const auto& e : FExtensions)
        if (e.ClassEntry == int(c) && (e.Kinds & kinds)) {
          classExtensions.Add(e.Extension);
          if (includeAll) allExtensions.Add(e.Extension);
        }
      if (!classExtensions.Empty()) entries.Add(FClasses[c].Description, classExtensions.Masks());
    }
  } else {
    for (const auto& e : FExtensions) {
      const TClassEntry& owner = FClasses[size_t(e.ClassEntry)];
      if (classFilter && owner.PictureClass != classFilter) continue;
      if (!(e.Kinds & kinds)) continue;
      entries.Add(e.Description.empty() ? owner.Description : e.Description, "*." + e.Extension);
      if (includeAll) allExtensions.Add(e.Extension);
    }
  }

  std::string filter;
  if (includeAll && !allExtensions.Empty()) filter = gsAllImages + "|" + allExtensions.Masks() + "|";
  for (const auto& [description, masks] : entries.Items()) {
    filter += description;
    if (options & foIncludeExtension) filter += " (" + masks + ")";
    filter += "|" + masks + "|";
  }
  // Each part ends in a bar, so the last is dropped: "Name|*.bmp|" becomes "Name|*.bmp".
  if (!filter.empty()) filter.pop_back();
  return filter;
}

void TFileFormatList::RemoveAll() {
  FExtensions.clear();
  FClasses.clear();
}

void TFileFormatList::RegisterFormat(TFormatEntry entry) { FFormats.push_back(std::move(entry)); }

namespace {

// ext: lower case, without its dot.
bool EntryClaims(const TFormatEntry& f, const std::string& ext, const std::string& fileName) {
  // A Claims function replaces the extension list and sees the whole name; the list is compared
  // exactly, hence the lower case.
  return f.Claims ? f.Claims(fileName) : std::find(f.Extensions.begin(), f.Extensions.end(), ext) != f.Extensions.end();
}

std::string ClaimedExtension(const std::string& fileName) {
  std::string ext = AnsiLowerCase(ExtractFileExt(fileName));
  if (!ext.empty()) ext.erase(0, 1);
  return ext;
}

}  // namespace

// The pointer leads into FFormats, so a later RegisterFormat may leave it dangling.
const TFormatEntry* TFileFormatList::FindFormat(const std::string& fileName) const {
  const std::string ext = ClaimedExtension(fileName);
  if (ext.empty()) return nullptr;
  for (const TFormatEntry& f : FFormats)
    if (EntryClaims(f, ext, fileName)) return &f;
  return nullptr;
}

bool TFileFormatList::FormatClaims(const std::string& formatName, const std::string& fileName) const {
  const std::string ext = ClaimedExtension(fileName);
  if (ext.empty()) return false;
  for (const TFormatEntry& f : FFormats)
    if (f.Name == formatName) return EntryClaims(f, ext, fileName);
  return false;
}

const TFormatEntry* TFileFormatList::FindFormatOfClass(TGraphicClass pictureClass) const {
  // Entries without a reader hold a null class, which would otherwise match here.
  if (!pictureClass) return nullptr;
  for (const TFormatEntry& f : FFormats)
    if (f.Reader == pictureClass) return &f;
  return nullptr;
}

TFileFormatList& FileFormatList() {
  // The list is passed to the registrars because calling FileFormatList from inside its own
  // initialiser would be undefined. Descriptions are copied at this moment, so words changed later
  // need a new registration.
  static TFileFormatList list = [] {
    TFileFormatList l;
    RegisterForeignFormats(l);
    RegisterHubFormats(l);
    RegisterBuiltInFormats(l);
    return l;
  }();
  return list;
}
