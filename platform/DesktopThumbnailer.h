#pragma once
// The names the shell-extension library and the program share: the library
// in the plug-in folder, the thumbnailer program beside it, and the user's
// freedesktop entries the library's registration writes (the thumbnailer
// entry, whose presence means "registered", and the native MIME types).
// Header-only and free of globals, so the library can use it without
// linking the program's libraries.
#include <cstdlib>
#include <string>

constexpr const char* ShellExtensionLibraryName = "QdiShellExt.so";
constexpr const char* ThumbnailerProgramName = "qdi-thumbnailer";
constexpr const char* ThumbnailerEntryName = "quadrivelle-native.thumbnailer";
constexpr const char* NativeMimePackageName = "quadrivelle-native.xml";
// The native files: image, selection, path.
constexpr const char* NativeMimeTypes[3] = {"application/x-quadrivelle-image", "application/x-quadrivelle-selection",
                                            "application/x-quadrivelle-path"};
constexpr const char* NativeExtensions[3] = {"qdi", "qds", "qdv"};

// $XDG_DATA_HOME when absolute, else ~/.local/share; without trailing '/';
// empty when neither is known.
inline std::string XdgDataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

inline std::string ThumbnailerEntryPath() {
  const std::string d = XdgDataHome();
  return d.empty() ? d : d + "/thumbnailers/" + ThumbnailerEntryName;
}

inline std::string NativeMimePackagePath() {
  const std::string d = XdgDataHome();
  return d.empty() ? d : d + "/mime/packages/" + NativeMimePackageName;
}
