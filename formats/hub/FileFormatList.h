#pragma once
// The registry of picture classes by file extension: which class reads an
// extension, the descriptions shown in the open dialogs, and the dialogs'
// filter text. Extensions are stored without their dot and compared exactly,
// without regard to case.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Graphic.h"

// Format kinds, a set of bits.
enum TFormatType : uint8_t { ftAnimation = 1, ftLayered = 2, ftMultiImage = 4, ftRaster = 8, ftVector = 16 };
using TFormatTypes = uint8_t;
constexpr TFormatTypes ftAll = 31;

// Options of BuildDialogFilter.
enum TFilterOption { foCompact = 1, foIncludeAll = 2, foIncludeExtension = 4 };
// Sort modes of BuildDialogFilter.
enum TFilterSortType { fstNone = 0, fstBoth = 1, fstDescription = 2, fstExtension = 3 };

struct TClassEntry {
  TGraphicClass PictureClass = nullptr;
  std::string Description;
  uint32_t ExtensionCount = 0;
};

struct TExtensionEntry {
  std::string Extension;
  std::string Description;
  TFormatTypes Kinds = 0;
  int ClassEntry = -1;  // index in the class list
};

class TFileFormatList {
 public:
  // Raises EInvalidGraphic "Attempt to register %s twice." for an extension
  // already registered, unless replace is set.
  void RegisterExtension(const std::string& extension, const std::string& commonDescription,
                         const std::string& ownDescription, TFormatTypes kinds, bool replace,
                         TGraphicClass pictureClass);
  // One extension, or with an empty one every extension of the class.
  void UnregisterExtension(const std::string& extension, TGraphicClass pictureClass);
  // The class of an extension ("psd", ".psd"); none for an empty or unknown one.
  TGraphicClass ClassOfExtension(const std::string& extension) const;
  int FindExtensionEntry(const std::string& extension) const;
  int FindClassEntry(TGraphicClass pictureClass) const;
  // Kinds 0 mean every kind; classFilter limits the filter to one class.
  std::string BuildDialogFilter(TFormatTypes kinds, TFilterSortType sortMode, int options,
                                TGraphicClass classFilter = nullptr) const;
  void RemoveAll();

  const std::vector<TClassEntry>& Classes() const { return FClasses; }
  const std::vector<TExtensionEntry>& Extensions() const { return FExtensions; }

 private:
  void LinkToClass(TExtensionEntry& entry, const std::string& commonDescription, TGraphicClass pictureClass);
  void ReleaseClassEntry(int classIndex);

  std::vector<TClassEntry> FClasses;
  std::vector<TExtensionEntry> FExtensions;
};

// The program-wide registry, filled with the start-up registrations on first use.
TFileFormatList& FileFormatList();
