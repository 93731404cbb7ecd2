/*
 * Makes the program the user's default application for its three native file types by writing
 * freedesktop entries. RegisterFileTypes runs RegisterFileType for each row; that writes the MIME
 * package, icons and desktop file through RegisterProgId, then the default in mimeapps.list
 * through RegisterExtension. The rows of AssociationTable and the entries of NativeMimeTypes are
 * paired by index, so both must keep one order. Folders come from a TAssociationPlaces, where an
 * empty DataHome or ConfigHome means unknown and makes the registration return false. A failed
 * step ends the work without undoing the steps before it.
 */
#include "platform/FileAssociations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/DesktopEntries.h"
#include "platform/DesktopThumbnailer.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"

// IconIndex is the row plus one, because index 0 is the program's own icon.
const TAssociationRow AssociationTable[3] = {
    {"Quadrivelle.Qdi", "qdi", "1"},
    {"Quadrivelle.Qds", "qds", "2"},
    {"Quadrivelle.Qdv", "qdv", "3"},
};

namespace {

std::string Lower(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return S;
}

// Brings an extension to the form the table is compared in: ".QDI" and "qdi" both give "qdi".
std::string WithoutDot(const std::string& Extension) {
  return Lower(!Extension.empty() && Extension[0] == '.' ? Extension.substr(1) : Extension);
}

// Empty parts are dropped, so "/a::/b" split at ':' gives just "/a" and "/b".
std::vector<std::string> Split(const std::string& Text, char By) {
  std::vector<std::string> Parts;
  std::stringstream In(Text);
  std::string Part;
  while (std::getline(In, Part, By))
    if (!Part.empty()) Parts.push_back(Part);
  return Parts;
}

// A relative value counts as unset, as the XDG base directory rules demand. The fallback may be
// empty, which then stands for an unknown folder.
std::string EnvFolder(const char* Name, const std::string& Fallback) {
  if (const char* V = std::getenv(Name); V && V[0] == '/') return V;
  return Fallback;
}

// Callers must test for -1 before they use the result as an index into the tables.
int RowOfProgId(const std::string& ProgId) {
  for (int i = 0; i < 3; ++i)
    if (Lower(ProgId) == Lower(AssociationTable[i].ProgId)) return i;
  return -1;
}

// Ok tells a file that could not be opened from an empty one, as both give an empty string.
std::string ReadAll(const std::string& Path, bool& Ok) {
  std::ifstream In(Path, std::ios::binary);
  Ok = bool(In);
  if (!Ok) return {};
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// "application/x-quadrivelle-image" -> "application-x-quadrivelle-image", the
// icon name a MIME type has when its entry names none.
std::string IconNameOf(const std::string& MimeType) {
  std::string Name = MimeType;
  std::replace(Name.begin(), Name.end(), '/', '-');
  return Name;
}

// The program's icons: index 0 the program, 1 to 3 its three file types.
std::string IconPicture(const std::string& Index) {
  static const char* Letters[4] = {"Q", "I", "S", "V"};
  static const char* Corners[4] = {"#73acc3", "#ff9900", "#7cb342", "#8e6cc0"};
  // Text that is no number counts as 0, and clamping keeps the index inside both arrays: "7" draws
  // the icon of index 3.
  int I = std::clamp(std::atoi(Index.c_str()), 0, 3);
  std::string Svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">\n"
      "  <defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
      "<stop offset=\"0\" stop-color=\"#73acc3\"/><stop offset=\"1\" stop-color=\"#474747\"/>"
      "</linearGradient></defs>\n";
  if (I == 0) {
    Svg += "  <rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"10\" fill=\"url(#g)\"/>\n";
  } else {
    // A page with a folded corner.
    Svg += "  <path d=\"M12 4h28l14 14v42H12z\" fill=\"url(#g)\"/>\n";
    Svg += std::string("  <path d=\"M40 4v14h14z\" fill=\"") + Corners[I] + "\"/>\n";
  }
  Svg += std::string("  <text x=\"") + (I == 0 ? "32" : "33") +
         "\" y=\"46\" font-family=\"sans-serif\" font-size=\"30\" font-weight=\"bold\" fill=\"#ffffff\" "
         "text-anchor=\"middle\">" +
         Letters[I] + "</text>\n</svg>\n";
  return Svg;
}

std::string DesktopFile(const std::string& ProgramPath) {
  std::string E = "[Desktop Entry]\n";
  E += "Type=Application\n";
  E += "Name=Quadrivelle 7\n";
  // The launcher replaces %F with the chosen files, so one start of the program can receive
  // several.
  E += "Exec=" + DesktopExecArgument(ProgramPath) + " %F\n";
  E += std::string("Icon=") + ProgramIconName + "\n";
  E += "Terminal=false\n";
  E += "Categories=Graphics;2DGraphics;RasterGraphics;\n";
  E += "MimeType=";
  for (const char* T : NativeMimeTypes) E += std::string(T) + ";";
  E += "\n";
  return E;
}

// Works character by character on the source, so the '&' of an entity just added is not escaped
// again.
std::string XmlEscaped(const std::string& Text) {
  std::string Out;
  for (const char c : Text) {
    switch (c) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      default: Out += c;
    }
  }
  return Out;
}

}  // namespace

// With HOME=/home/u and no XDG variables set, DataHome becomes /home/u/.local/share and ConfigHome
// /home/u/.config. Without an absolute HOME either, both stay empty. The two search lists treat an
// empty variable like an unset one.
TAssociationPlaces AssociationPlacesFromEnvironment(const std::string& ProgramPath, const std::string& SettingsFile) {
  TAssociationPlaces P;
  const std::string Home = EnvFolder("HOME", "");
  P.DataHome = EnvFolder("XDG_DATA_HOME", Home.empty() ? "" : Home + "/.local/share");
  P.ConfigHome = EnvFolder("XDG_CONFIG_HOME", Home.empty() ? "" : Home + "/.config");
  const char* ConfigDirs = std::getenv("XDG_CONFIG_DIRS");
  P.ConfigDirs = Split(ConfigDirs && *ConfigDirs ? ConfigDirs : "/etc/xdg", ':');
  const char* DataDirs = std::getenv("XDG_DATA_DIRS");
  P.DataDirs = Split(DataDirs && *DataDirs ? DataDirs : "/usr/local/share:/usr/share", ':');
  P.ProgramPath = ProgramPath;
  P.SettingsFile = SettingsFile;
  return P;
}

// The index of the matching row picks the MIME type: ".QDS" is found in row 1 and gives
// application/x-quadrivelle-selection.
std::string NativeMimeTypeOf(const std::string& Extension) {
  const std::string Ext = WithoutDot(Extension);
  for (int i = 0; i < 3; ++i)
    for (const std::string& E : Split(Lower(AssociationTable[i].Extensions), ';'))
      if (E == Ext) return NativeMimeTypes[i];
  return {};
}

// The prefix may stand anywhere in the text, so "Quadrivelle.Qdi" and "quadrivelle.desktop" both
// count as the program's own.
bool IsOwnProgId(const std::string& Text) { return Lower(Text).find(Lower(OwnProgIdPrefix)) != std::string::npos; }

std::string GetExtensionOwner(const TAssociationPlaces& P, const std::string& Extension) {
  const std::string Type = NativeMimeTypeOf(Extension);
  if (Type.empty()) return {};
  // The lookup order of the mime-apps rules: the user's, then the system's.
  std::vector<std::string> Lists;
  if (!P.ConfigHome.empty()) Lists.push_back(P.ConfigHome + "/mimeapps.list");
  for (const std::string& D : P.ConfigDirs) Lists.push_back(D + "/mimeapps.list");
  if (!P.DataHome.empty()) Lists.push_back(P.DataHome + "/applications/mimeapps.list");
  for (const std::string& D : P.DataDirs) Lists.push_back(D + "/applications/mimeapps.list");
  // The first list that names a default decides; a list that cannot be opened or has no entry for
  // the type passes the question on to the next.
  for (const std::string& Path : Lists) {
    bool Ok = false;
    const std::string Bytes = ReadAll(Path, Ok);
    if (!Ok) continue;
    const std::vector<std::string> Ids = TMimeAppsList(Bytes).Values(DefaultApplicationsGroup, Type);
    if (!Ids.empty()) return Ids.front();
  }
  return {};
}

bool IsOwnExtension(const TAssociationPlaces& P, const std::string& Extension) {
  return IsOwnProgId(GetExtensionOwner(P, Extension));
}

bool RegisterProgId(const TAssociationPlaces& P, const std::string& ProgId, const std::string& Description,
                    const std::string& ProgramPath, const std::string& IconIndex) {
  const int Row = RowOfProgId(ProgId);
  if (Row < 0 || P.DataHome.empty() || ProgramPath.empty()) return false;
  std::string Package = NativeMimePackage();
  if (!Description.empty()) {
    // This type's comment only.
    const size_t Type = Package.find(std::string("type=\"") + NativeMimeTypes[Row] + "\"");
    // Each search starts at the previous hit, and one that starts from npos finds nothing, so
    // testing all three results afterwards is enough. The 9 below is the length of the opening
    // comment tag, which stays in place with the closing one.
    const size_t From = Package.find("<comment>", Type);
    const size_t To = Package.find("</comment>", From);
    if (Type != std::string::npos && From != std::string::npos && To != std::string::npos)
      Package.replace(From + 9, To - From - 9, XmlEscaped(Description));
  }
  // The writes run in order and stop at the first that returns false, so the desktop file comes
  // last and is left alone when the package or an icon failed.
  const std::string Icons = P.DataHome + "/icons/hicolor/scalable/";
  return WriteFileIfChanged(P.DataHome + "/mime/packages/" + NativeMimePackageName, Package) &&
         WriteFileIfChanged(Icons + "mimetypes/" + IconNameOf(NativeMimeTypes[Row]) + ".svg", IconPicture(IconIndex)) &&
         WriteFileIfChanged(Icons + "apps/" + ProgramIconName + ".svg", IconPicture("0")) &&
         WriteFileIfChanged(P.DataHome + "/applications/" + ProgramDesktopId, DesktopFile(ProgramPath));
}

bool RegisterExtension(const TAssociationPlaces& P, const std::string& Extension, const std::string& ProgId) {
  const int Row = RowOfProgId(ProgId);
  if (Row < 0 || P.ConfigHome.empty()) return false;
  const std::string Ext = "." + WithoutDot(Extension);
  // Must be read before the list is changed: afterwards the lookup would find the program itself
  // and the former owner would be lost.
  const std::string Previous = GetExtensionOwner(P, Ext);
  const std::string ListPath = P.ConfigHome + "/mimeapps.list";
  bool Exists = false;
  TMimeAppsList List(ReadAll(ListPath, Exists));
  List.SetValue(DefaultApplicationsGroup, NativeMimeTypes[Row], ProgramDesktopId);
  if (!WriteFileIfChanged(ListPath, List.Bytes())) return false;
  // When the program registers again it is its own previous owner; storing that would overwrite
  // the foreign id remembered the first time.
  if (Previous.empty() || IsOwnProgId(Previous) || P.SettingsFile.empty()) return true;
  try {
    // The new default is already written here, so a failure now means that only the former owner
    // could not be kept.
    TIniFile Settings(P.SettingsFile);
    Settings.WriteString(AssociationsSection, Ext, Previous);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// The desktop file is written before mimeapps.list refers to it. The empty description leaves the
// package's own comment for the type.
bool RegisterFileType(const TAssociationPlaces& P, int Row) {
  if (Row < 0 || Row > 2) return false;
  const TAssociationRow& R = AssociationTable[Row];
  if (!RegisterProgId(P, R.ProgId, "", P.ProgramPath, R.IconIndex)) return false;
  for (const std::string& Ext : Split(Lower(R.Extensions), ';'))
    if (!RegisterExtension(P, Ext, R.ProgId)) return false;
  return true;
}

bool RegisterFileTypes(const TAssociationPlaces& P, bool Force) {
  if (P.ProgramPath.empty() || P.DataHome.empty() || P.ConfigHome.empty()) return false;
  // Only "qdi" is asked on behalf of all three types, so without Force a changed owner of "qds" or
  // "qdv" alone does not start a new registration.
  if (!Force && IsOwnExtension(P, "qdi")) return true;
  // A failed row returns before the caches are refreshed, while the entries of earlier rows stay
  // on disk.
  for (int Row = 0; Row < 3; ++Row)
    if (!RegisterFileType(P, Row)) return false;
  // The desktop's caches learn the new types and the program's entry.
  RunDesktopTool("update-mime-database", P.DataHome + "/mime");
  RunDesktopTool("update-desktop-database", P.DataHome + "/applications");
  return true;
}
