/*
 * Sets the desktop picture by running the desktop's own command-line tools. WriteWallpaperSettings
 * picks the desktop from XDG_CURRENT_DESKTOP, has the calls built as plain data, and passes them
 * one by one to a runner: the installed one, or else a local one based on QProcess. Xfce needs an
 * extra query first, because its calls are derived from the properties it lists. Building the
 * calls runs nothing, so the choice of commands can be examined without touching the desktop.
 */
#include "platform/qt/DesktopWallpaper.h"

#include <QProcess>
#include <QUrl>

namespace {

// Not owned, so it must outlive its use here; null selects the QProcess runner.
TProgramRunner* Installed = nullptr;

// gsettings parses its value as a GVariant text first: a quoted literal keeps
// a name with quotes or backslashes a plain string.
std::string VariantString(const std::string& S) {
  std::string Out = "'";
  for (char C : S) {
    // The name it's becomes 'it\'s'.
    if (C == '\'' || C == '\\') Out += '\\';
    Out += C;
  }
  return Out + "'";
}

std::string FileUri(const std::string& FileName) {
  return QUrl::fromLocalFile(QString::fromStdString(FileName)).toString(QUrl::FullyEncoded).toStdString();
}

// Maps only ASCII letters, so the result does not depend on the locale and UTF-8 bytes stay
// intact.
std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

TProgramCall Gsettings(const std::string& Schema, const std::string& Key, const std::string& Value,
                       bool Optional = false) {
  return {"gsettings", {"set", Schema, Key, Value}, Optional};
}

// The "last-image" properties of every monitor and workspace that Properties lists.
std::vector<std::string> XfceImageProperties(const std::string& Properties) {
  static const std::string LastImage = "/last-image";
  std::vector<std::string> Found;
  size_t Start = 0;
  while (Start < Properties.size()) {
    size_t End = Properties.find('\n', Start);
    // The last line may come without a newline.
    if (End == std::string::npos) End = Properties.size();
    std::string Line = Properties.substr(Start, End - Start);
    Start = End + 1;
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ')) Line.pop_back();
    // A line counts only if it is a path with something before "/last-image"; headings and other
    // properties are skipped. XfceCalls relies on that suffix when it cuts the line.
    if (Line.size() <= LastImage.size() || Line[0] != '/' ||
        Line.compare(Line.size() - LastImage.size(), LastImage.size(), LastImage) != 0)
      continue;
    Found.push_back(Line);
  }
  return Found;
}

TProgramCall XfceSet(const std::string& Property, const char* Type, const std::string& Value, bool Optional = false) {
  // The type must be given because --create may have to make the property, as with an image-style
  // that was never set.
  return {"xfconf-query", {"-c", "xfce4-desktop", "-p", Property, "--create", "-t", Type, "-s", Value}, Optional};
}

std::vector<TProgramCall> XfceCalls(const std::string& FileName, int Style, const std::string& Properties) {
  std::vector<TProgramCall> Calls;
  for (const std::string& Line : XfceImageProperties(Properties)) {
    // Cuts only the name and keeps the slash: "/backdrop/screen0/last-image" becomes
    // "/backdrop/screen0/image-style".
    const std::string StyleProperty = Line.substr(0, Line.size() - std::string("last-image").size()) + "image-style";
    Calls.push_back(XfceSet(Line, "string", FileName));
    Calls.push_back(XfceSet(StyleProperty, "int", std::to_string(Style)));
  }
  return Calls;
}

// A JavaScript string literal: the script's text never ends where the value does.
std::string ScriptString(const std::string& S) {
  std::string Out = "\"";
  // Unsigned, so that the bytes of UTF-8 characters from 0x80 up do not compare as below 0x20 and
  // get escaped.
  for (unsigned char C : S) {
    if (C == '"' || C == '\\') {
      Out += '\\';
      Out += char(C);
    } else if (C < 0x20 || C == 0x7f) {
      static const char* Hex = "0123456789abcdef";
      Out += "\\u00";
      Out += Hex[C >> 4];
      Out += Hex[C & 15];
    } else {
      Out += char(C);
    }
  }
  return Out + "\"";
}

// Plasma's picture fill modes: 0 stretched, 3 tiled, 6 centred without scaling.
TProgramCall PlasmaCall(const std::string& FileName, bool Tile, bool Stretch) {
  // Tile wins when both flags are set, as in WallpaperCalls.
  const int FillMode = Tile ? 3 : Stretch ? 0 : 6;
  // The picture is cleared first: the same name written again is then read again.
  const std::string Script =
      "var u = " + ScriptString(FileUri(FileName)) +
      ";\ndesktops().forEach(function (d) {\n"
      "  d.wallpaperPlugin = \"org.kde.image\";\n"
      "  d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];\n"
      "  d.writeConfig(\"Image\", \"\");\n"
      "  d.writeConfig(\"Image\", u);\n"
      "  d.writeConfig(\"FillMode\", " + std::to_string(FillMode) + ");\n"
      "});\n";
  // The whole script travels as one argument, and --print-reply makes dbus-send wait for the
  // answer instead of returning at once.
  return {"dbus-send",
          {"--session", "--print-reply", "--dest=org.kde.plasmashell", "/PlasmaShell",
           "org.kde.PlasmaShell.evaluateScript", "string:" + Script}};
}

class TQtProgramRunner final : public TProgramRunner {
 public:
  // Blocks the calling thread until the program ends or a time limit passes. A program that cannot
  // start, runs too long, crashes or exits with a nonzero code gives false.
  bool Run(const TProgramCall& Call, std::string* Output) override {
    QProcess P;
    QStringList Args;
    // Arguments go to the program as a list with no shell between, so spaces and quotes in a file
    // name need no shell quoting.
    for (const std::string& A : Call.Arguments) Args << QString::fromStdString(A);
    // Keeps error messages out of Output, which the Xfce query parses as property names.
    P.setProcessChannelMode(QProcess::SeparateChannels);
    P.start(QString::fromStdString(Call.Program), Args);
    if (!P.waitForStarted(5000)) return false;
    // A program that reads its input sees the end of it instead of waiting for more.
    P.closeWriteChannel();
    if (!P.waitForFinished(15000)) {
      P.kill();
      P.waitForFinished(1000);
      return false;
    }
    // Filled before the exit code is checked, so a failed run can leave text in Output; a failed
    // start or a timeout leaves it untouched.
    if (Output) *Output = P.readAllStandardOutput().toStdString();
    return P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
  }
};

}  // namespace

// Takes a colon-separated list, and the first name it knows decides, in any letter case:
// "ubuntu:GNOME" skips "ubuntu" and gives Gnome. An empty list gives Unsupported.
TWallpaperDesktop WallpaperDesktop(const std::string& CurrentDesktop) {
  size_t Start = 0;
  while (Start <= CurrentDesktop.size()) {
    size_t End = CurrentDesktop.find(':', Start);
    if (End == std::string::npos) End = CurrentDesktop.size();
    const std::string Name = Lower(CurrentDesktop.substr(Start, End - Start));
    Start = End + 1;
    if (Name == "gnome" || Name == "unity" || Name == "budgie" || Name == "pantheon") return TWallpaperDesktop::Gnome;
    if (Name == "x-cinnamon" || Name == "cinnamon") return TWallpaperDesktop::Cinnamon;
    if (Name == "mate") return TWallpaperDesktop::Mate;
    if (Name == "xfce") return TWallpaperDesktop::Xfce;
    if (Name == "kde") return TWallpaperDesktop::Plasma;
  }
  return TWallpaperDesktop::Unsupported;
}

std::vector<TProgramCall> WallpaperCalls(TWallpaperDesktop Desktop, const std::string& FileName, bool Tile,
                                         bool Stretch, const std::string& XfceProperties) {
  const std::string Options = Tile ? "wallpaper" : Stretch ? "stretched" : "centered";
  switch (Desktop) {
    case TWallpaperDesktop::Gnome: {
      const std::string Uri = VariantString(FileUri(FileName));
      const std::string Schema = "org.gnome.desktop.background";
      // Only the dark variant is optional: a desktop whose schema lacks that key still counts as
      // set.
      return {Gsettings(Schema, "picture-options", Options), Gsettings(Schema, "picture-uri", Uri),
              Gsettings(Schema, "picture-uri-dark", Uri, true)};
    }
    case TWallpaperDesktop::Cinnamon: {
      const std::string Schema = "org.cinnamon.desktop.background";
      return {Gsettings(Schema, "picture-options", Options),
              Gsettings(Schema, "picture-uri", VariantString(FileUri(FileName)))};
    }
    case TWallpaperDesktop::Mate: {
      const std::string Schema = "org.mate.background";
      // This key takes a plain path, unlike the picture-uri keys, which take a file URI.
      return {Gsettings(Schema, "picture-options", Options),
              Gsettings(Schema, "picture-filename", VariantString(FileName))};
    }
    // The image-style numbers used here are 1 centred, 2 tiled and 3 stretched.
    case TWallpaperDesktop::Xfce: return XfceCalls(FileName, Tile ? 2 : Stretch ? 3 : 1, XfceProperties);
    case TWallpaperDesktop::Plasma: return {PlasmaCall(FileName, Tile, Stretch)};
    case TWallpaperDesktop::Unsupported: break;
  }
  return {};
}

// Only Xfce gets calls here, one for each listed image property, and all are optional.
std::vector<TProgramCall> WallpaperRefreshCalls(TWallpaperDesktop Desktop, const std::string& XfceProperties) {
  std::vector<TProgramCall> Calls;
  if (Desktop == TWallpaperDesktop::Xfce)
    for (const std::string& Property : XfceImageProperties(XfceProperties))
      Calls.push_back(XfceSet(Property, "string", "", true));
  return Calls;
}

void InstallProgramRunner(TProgramRunner* Runner) { Installed = Runner; }
TProgramRunner* CurrentProgramRunner() { return Installed; }

bool WriteWallpaperSettings(const std::string& FileName, bool Tile, bool Stretch) {
  TQtProgramRunner Own;
  TProgramRunner& Runner = Installed ? *Installed : Own;
  const TWallpaperDesktop Desktop = WallpaperDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString());
  std::string Properties;
  // A failed query ends the work before any setting has changed.
  if (Desktop == TWallpaperDesktop::Xfce && !Runner.Run({"xfconf-query", {"-c", "xfce4-desktop", "-l"}}, &Properties))
    return false;
  const std::vector<TProgramCall> Calls = WallpaperCalls(Desktop, FileName, Tile, Stretch, Properties);
  // Empty for an unsupported desktop, and for Xfce when no image property is listed.
  if (Calls.empty()) return false;
  // These write the same properties as Calls, so they must run first or they would replace the new
  // picture. Their results are ignored.
  for (const TProgramCall& Call : WallpaperRefreshCalls(Desktop, Properties)) Runner.Run(Call, nullptr);
  bool Ok = true;
  // Goes on after a failure, so false can mean that some of the settings were applied.
  for (const TProgramCall& Call : Calls)
    if (!Runner.Run(Call, nullptr) && !Call.Optional) Ok = false;
  return Ok;
}
