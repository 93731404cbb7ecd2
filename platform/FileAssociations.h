#pragma once
// The native file types (layered image, selection, path) handed to the
// program for the user on a freedesktop desktop: each type's MIME entry and
// icon, the program's desktop file, and the program as the type's default
// application in the user's mimeapps.list. A type that belonged to another
// program keeps that program's desktop file id in the settings file, so it
// can be found again. Pure C++.
#include <string>
#include <vector>

struct TAssociationRow {
  const char* ProgId;      // the program's own name of the type
  const char* Extensions;  // ";"-separated
  const char* IconIndex;   // which of the program's icons
};
extern const TAssociationRow AssociationTable[3];

// Marks the program's own type names (compared in lower case); the desktop
// file id "quadrivelle.desktop" carries it too.
constexpr const char* OwnProgIdPrefix = "Quadrivelle.";
constexpr const char* ProgramDesktopId = "quadrivelle.desktop";
constexpr const char* ProgramIconName = "quadrivelle";
// The settings section that keeps former owners, one key per extension.
constexpr const char* AssociationsSection = "Associations";

// Where the entries are read and written.
struct TAssociationPlaces {
  std::string DataHome;                 // applications/, mime/, icons/ are written here
  std::string ConfigHome;               // mimeapps.list is written here
  std::vector<std::string> ConfigDirs;  // read only, after ConfigHome
  std::vector<std::string> DataDirs;    // read only, after DataHome
  std::string ProgramPath;              // the running program
  std::string SettingsFile;             // former owners are kept here
};
// The XDG base directories of the environment (their defaults when unset).
TAssociationPlaces AssociationPlacesFromEnvironment(const std::string& ProgramPath, const std::string& SettingsFile);

// Registers the three rows when Force is true or when ".qdi" does not belong
// to the program yet, then refreshes the MIME and desktop caches. An error
// ends the registration silently: false then.
bool RegisterFileTypes(const TAssociationPlaces& P, bool Force);
// Nothing for a row above 2.
bool RegisterFileType(const TAssociationPlaces& P, int Row);
// The type's MIME entry and icon and the program's desktop file (Description,
// when not empty, names the type instead of the package's comment).
bool RegisterProgId(const TAssociationPlaces& P, const std::string& ProgId, const std::string& Description,
                    const std::string& ProgramPath, const std::string& IconIndex);
// The program becomes the extension's default application; the former one is
// kept when it existed and was not the program's own.
bool RegisterExtension(const TAssociationPlaces& P, const std::string& Extension, const std::string& ProgId);
// The desktop file id of the extension's default application (the user's
// choice first, then the system's); empty when unknown or unreadable.
std::string GetExtensionOwner(const TAssociationPlaces& P, const std::string& Extension);
bool IsOwnExtension(const TAssociationPlaces& P, const std::string& Extension);
bool IsOwnProgId(const std::string& Text);

// The MIME type of one of the rows' extensions (leading dot optional); empty
// for any other.
std::string NativeMimeTypeOf(const std::string& Extension);
