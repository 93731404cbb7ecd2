#pragma once
// The registry of picture classes by file extension: which class reads an
// extension, the descriptions shown in the open dialogs, and the dialogs'
// filter text. Extensions are stored without their dot and compared exactly,
// without regard to case.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/hub/SaveChoices.h"
#include "platform/Graphic.h"

struct TPictureFacts;
struct TReadRequest;
struct TWriteRequest;
class TBitmap;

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

// What a format keeps when a picture is written to it, a set of bits.
enum TFormatKeep : uint8_t {
  fkTransparency = 1,
  fkAlpha = 2,
  fkLayers = 4,
  fkIndexedColors = 8,  // palettes of any size
  fk8BitPalette = 16,   // 256-colour palettes only
  fkMetadata = 32,      // EXIF and IPTC of the source
};

// One format the hub itself knows: which names it claims, how it is read and
// written, what it keeps, its row in the save table and its options page.
// Names no entry claims are read through the class registered for their
// extension, as every foreign format is.
struct TFormatEntry {
  std::string Name;
  std::vector<std::string> Extensions;  // lower case, without the dot
  // Claims names instead of Extensions, for a family listing its own.
  bool (*Claims)(const std::string& fileName) = nullptr;
  // Reading: the class (none: the class registered for the extension), and
  // how the hub's road treats it.
  TGraphicClass Reader = nullptr;
  bool RegistryRoad = false;    // the before-load event gets no object
  bool Previews = false;        // honours the preview flag in quiet mode
  bool SizeFromObject = false;  // the stored size is the object's full size
  bool Flatten32 = false;       // a 32-bit result becomes 24-bit
  bool NeedsFileName = false;   // reads files beside its own: given the name, not the bytes
  // Sets the reader up before the load.
  void (*Prepare)(TGraphic& reader, const TReadRequest& request) = nullptr;
  // Takes the picture out of the loaded reader (AssignTo without one) and
  // what the reader alone knows (colour class, animation, damage); false
  // when the read was meant to give no picture.
  bool (*Finish)(TGraphic& reader, TBitmap& target, TPictureFacts& facts) = nullptr;
  // What the file itself states, from its bytes (dots per inch, 0 for none).
  double (*Resolution)(TStream& bytes, const std::string& fileName) = nullptr;
  std::string (*Comment)(TGraphic& reader, TStream& bytes) = nullptr;
  // Writing: 1 done, 0 vetoed, -1 failed; none for a format only read here.
  int (*Write)(TBitmap& picture, const std::string& fileName, const TWriteRequest& request) = nullptr;
  uint8_t Keeps = 0;
  // The save table's row: ".a;.b" and the description; SaveRow -1 for none.
  int SaveRow = -1;
  std::string SaveExtensions;
  std::string SaveDescription;
  // The options page a person is asked before the write, -1 for none, and
  // how the answers (asked or not) reach the writer's object.
  int SavePage = -1;
  void (*ApplyChoices)(TPersistent& writer, const TSaveChoices& choices, bool asked) = nullptr;

  bool Keep(TFormatKeep what) const { return (Keeps & what) != 0; }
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

  // The hub's own formats, asked in the order they were added.
  void RegisterFormat(TFormatEntry entry);
  // The entry claiming a file name ("a/b.JPG"), nullptr for none.
  const TFormatEntry* FindFormat(const std::string& fileName) const;
  // The entry named formatName ("jpeg") claims the file name, whatever entry
  // comes first.
  bool FormatClaims(const std::string& formatName, const std::string& fileName) const;
  // The entry reading with a class, nullptr for none.
  const TFormatEntry* FindFormatOfClass(TGraphicClass pictureClass) const;
  const std::vector<TFormatEntry>& Formats() const { return FFormats; }

  const std::vector<TClassEntry>& Classes() const { return FClasses; }
  const std::vector<TExtensionEntry>& Extensions() const { return FExtensions; }

 private:
  void LinkToClass(TExtensionEntry& entry, const std::string& commonDescription, TGraphicClass pictureClass);
  void ReleaseClassEntry(int classIndex);

  std::vector<TClassEntry> FClasses;
  std::vector<TExtensionEntry> FExtensions;
  std::vector<TFormatEntry> FFormats;
};

// The program-wide registry, filled with the start-up registrations on first use.
TFileFormatList& FileFormatList();
