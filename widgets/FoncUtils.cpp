/*
 * Converts between text and the values behind settings, captions, colours and sizes, finds user
 * folders, and switches controls and menus. The functions keep no state between calls; their
 * results come from the arguments, the environment, the disk and the UI texts. Bad input mostly
 * yields a default, an empty string or the unchanged argument instead of an error. Text is UTF-8
 * in std::string, so the functions that limit a length count characters through UTF-32, while the
 * others work on bytes.
 */
#include "widgets/FoncUtils.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MenuDrawing.h"

namespace {
// Returns -1 for a character that is no hex digit, which callers must test before combining two
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The colour identifiers of the toolkit.
const std::vector<std::pair<const char*, TColor>>& ColorIdents() {
  // Built once on the first call; the returned reference stays valid afterwards.
  static const std::vector<std::pair<const char*, TColor>> idents = {
      {"clBlack", clBlack},
      {"clMaroon", clMaroon},
      {"clGreen", clGreen},
      {"clOlive", clOlive},
      {"clNavy", clNavy},
      {"clPurple", clPurple},
      {"clTeal", clTeal},
      {"clGray", clGray},
      {"clSilver", clSilver},
      {"clRed", clRed},
      {"clLime", clLime},
      {"clYellow", clYellow},
      {"clBlue", clBlue},
      {"clFuchsia", clFuchsia},
      {"clAqua", clAqua},
      {"clWhite", clWhite},
      {"clMoneyGreen", clMoneyGreen},
      {"clSkyBlue", clSkyBlue},
      {"clCream", clCream},
      {"clMedGray", clMedGray},
      {"clNone", clNone},
      {"clDefault", clDefault},
      {"clScrollBar", clScrollBar},
      {"clBackground", clBackground},
      {"clActiveCaption", clActiveCaption},
      {"clInactiveCaption", clInactiveCaption},
      {"clMenu", clMenu},
      {"clWindow", clWindow},
      {"clWindowFrame", clWindowFrame},
      {"clMenuText", clMenuText},
      {"clWindowText", clWindowText},
      {"clCaptionText", clCaptionText},
      {"clActiveBorder", clActiveBorder},
      {"clInactiveBorder", clInactiveBorder},
      {"clAppWorkSpace", clAppWorkSpace},
      {"clHighlight", clHighlight},
      {"clHighlightText", clHighlightText},
      {"clBtnFace", clBtnFace},
      {"clBtnShadow", clBtnShadow},
      {"clGrayText", clGrayText},
      {"clBtnText", clBtnText},
      {"clInactiveCaptionText", clInactiveCaptionText},
      {"clBtnHighlight", clBtnHighlight},
      {"cl3DDkShadow", cl3DDkShadow},
      {"cl3DLight", cl3DLight},
      {"clInfoText", clInfoText},
      {"clInfoBk", clInfoBk},
      {"clHotLight", clHotLight},
      {"clGradientActiveCaption", clGradientActiveCaption},
      {"clGradientInactiveCaption", clGradientInactiveCaption},
      {"clMenuHighlight", clMenuHighlight},
      {"clMenuBar", clMenuBar},
  };
  return idents;
}
}  // namespace

// Stops before an unpaired last digit, so "414" gives "A", while "41G0" gives an empty string.
std::string HexToString(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::string();
    out.push_back(char(hi * 16 + lo));
  }
  return out;
}

// Only the first bar splits: "a|b|c" gives group "a" and item "b|c". A leading bar does not count
// as a split, so "|abc" gives "abc" for both.
void SplitPluginName(const std::string& name, std::string& group, std::string& item) {
  constexpr size_t MaxChars = 32;
  // Cutting by code point keeps a multi-byte letter from being split in half.
  const auto cut = [](const std::string& s) {
    const std::u32string u = Utf8ToUtf32(s);
    return u.size() <= MaxChars ? s : Utf32ToUtf8(u.substr(0, MaxChars));
  };
  const size_t bar = name.find('|');
  if (bar != std::string::npos && bar > 0) {
    group = name.substr(0, bar);
    item = name.substr(bar + 1);
  } else {
    group = name;
    if (bar != std::string::npos) group.erase(bar, 1);
    item = group;
  }
  // The cut comes before the cleaning, so the 32 characters are counted on the raw name. The item
  // is cut but not cleaned.
  group = CleanMenuCaption(cut(group));
  item = cut(item);
}

std::string MenuTextToCaption(const std::string& text, int mode) {
  std::string t = CleanMenuCaption(text);
  if (t.empty()) return t;
  // Only a one-byte Latin letter is raised; an accented first letter spans several bytes and stays
  // as it is.
  if (t[0] >= 'a' && t[0] <= 'z') t[0] = char(t[0] - 'a' + 'A');
  switch (mode) {
    case 0: return " " + t + " ";
    case 1: return t + "...";
    case 2: return t + " :";
    case 3: return "- " + t;
    default: return t;
  }
}

// A menu or label takes a single ampersand as a shortcut mark, so each one is doubled to show
// literally.
std::string EscapeAmpersands(const std::string& text) {
  std::string s;
  for (char c : text) {
    s.push_back(c);
    if (c == '&') s.push_back('&');
  }
  return s;
}

// The dots come on top of the limit: "abcdef" with maxLen 4 gives "abcd...", seven characters. The
// signed comparison keeps a negative maxLen from turning into a huge unsigned number.
std::string TruncateWithEllipsis(const std::string& text, int maxLen) {
  const std::u32string chars = Utf8ToUtf32(text);
  if (int64_t(chars.size()) <= maxLen) return text;
  return Utf32ToUtf8(chars.substr(0, size_t(std::max(0, maxLen)))) + "...";
}

// Removes the first occurrence only, and returns the text unchanged when there is none.
std::string RemoveSubstring(const std::string& sub, const std::string& text, bool ignoreCase) {
  if (sub.empty()) return text;
  size_t at = std::string::npos;
  if (ignoreCase) {
    // Case folding of the Latin letters keeps byte lengths, so positions carry over.
    const std::string t = AnsiLowerCase(text), s = AnsiLowerCase(sub);
    // A position found in the lowered copy is used on the original, so if lowering changed a byte
    // length nothing is removed.
    if (t.size() == text.size() && s.size() == sub.size()) at = t.find(s);
  } else {
    at = text.find(sub);
  }
  if (at == std::string::npos) return text;
  std::string r = text;
  r.erase(at, sub.size());
  return r;
}

// The default is clamped too: with range 0 to 255, "300" gives 255 and unreadable text with
// default 999 also gives 255. An inverted range yields min, since std::clamp requires ordered
// bounds.
int StrToIntClamped(const std::string& text, int def, int min, int max) {
  int v = def;
  try {
    v = StrToInt(text);
  } catch (const EConvertError&) {
  }
  return std::clamp(v, min, std::max(min, max));
}

double StrToFloatClamped(const std::string& text, double def, double min, double max) {
  double v = def;
  // The default is assigned again in case a failed parse changed v. NaN would pass through the
  // clamp, and infinity becomes the default rather than the nearest limit.
  if (!TryStrToFloat(Trim(text), v) || !std::isfinite(v)) v = def;
  return std::clamp(v, min, std::max(min, max));
}

// Names are tried before hex digits. The prefix is optional and does not choose the byte order;
// htmlOrder alone does, so "FF8000" is red 255, green 128, blue 0 with it and red 0, green 128,
// blue 255 without.
TColor ColorFromText(const std::string& text, TColor def, bool htmlOrder) {
  for (const auto& [name, color] : ColorIdents())
    if (SameText(text, name)) return color;
  std::string s = text;
  if (!s.empty() && (s[0] == '#' || s[0] == '$')) s.erase(0, 1);
  if (s.size() != 6) return def;
  int v[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(s[size_t(2 * i)]), lo = HexDigit(s[size_t(2 * i + 1)]);
    if (hi < 0 || lo < 0) return def;
    v[i] = hi * 16 + lo;
  }
  return htmlOrder ? RGB(v[0], v[1], v[2]) : RGB(v[2], v[1], v[0]);
}

// System colours are first resolved to real channel values. Red 255, green 128, blue 0 gives
// "#FF8000" or "$0080FF", which ColorFromText reads back with the same htmlOrder.
std::string ColorToHexText(TColor color, bool htmlOrder) {
  const TColor c = ColorToRGB(color);
  if (htmlOrder) return Format("#%.2X%.2X%.2X", {GetRValue(c), GetGValue(c), GetBValue(c)});
  return Format("$%.2X%.2X%.2X", {GetBValue(c), GetGValue(c), GetRValue(c)});
}

// Units change at powers of 1024, chosen before rounding: 1536 bytes show as 1.50 in the Kb unit,
// and 1048575 bytes still use that unit and show as 1024.00.
std::string ByteSizeText(int64_t bytes, bool rounded) {
  if (bytes < 2) return Format("%d %s", {bytes, GetDlgByte});
  if (bytes < 1024) return Format("%d %s", {bytes, GetDlgBytes});
  double value;
  const std::string* unit;
  if (bytes < 1048576) {
    value = double(bytes) / 1024;
    unit = &GetDlgKb;
  } else if (bytes < 1073741824) {
    value = double(bytes) / 1048576;
    unit = &GetDlgMb;
  } else {
    value = double(bytes) / 1073741824;
    unit = &GetDlgGb;
  }
  if (rounded) return Format("%d %s", {Round(value), *unit});
  return Format("%.2f %s", {value, *unit});
}

// Widening before the product matters: 40000 x 30000 x 3 is 3.6 billion, beyond a 32-bit int.
std::string ImageMemorySizeText(int width, int height) { return ByteSizeText(int64_t(width) * height * 3, false); }

std::string ImageCountWord(int64_t count) {
  return AnsiLowerCase(count > 1 ? UiTextTable.GetTrLblPictures : UiTextTable.GetTrLblPicture);
}

std::string PixelCountWord(int64_t count) {
  return AnsiLowerCase(count > 1 ? UiTextTable.GetTrLblPixels : UiTextTable.GetTrLblPixel);
}

// Relative values in the environment are ignored, so the folder does not depend on the working
// directory.
std::string UserDataFolder(const std::string& subFolder) {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    base = IncludeTrailingPathDelimiter(home) + ".config";
  }
  if (base.empty()) return ProgramFolder();
  const std::string folder = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(base) + subFolder);
  // A settings path in a folder that cannot exist would lose every write.
  if (!DirectoryExists(folder) && !ForceDirectories(folder)) return ProgramFolder();
  return folder;
}

namespace {

// A line XDG_PICTURES_DIR="$HOME/Images" of user-dirs.dirs, $HOME expanded;
// "" when the file has none.
std::string PicturesDirFromUserDirs(const std::string& configHome, const std::string& home) {
  // If the file cannot be opened, the loop reads nothing and the result is empty.
  std::ifstream in(IncludeTrailingPathDelimiter(configHome) + "user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    // The key must start the line, which also skips lines commented out with "#".
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // The first matching line decides: a relative or empty value ends the search with an empty
    // result.
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

}  // namespace

std::string UserPicturesFolder() {
  const char* homeVar = std::getenv("HOME");
  const std::string home = homeVar && homeVar[0] == '/' ? homeVar : "";
  std::vector<std::string> candidates;
  if (const char* xdg = std::getenv("XDG_PICTURES_DIR"); xdg && xdg[0] == '/') candidates.push_back(xdg);
  const char* configVar = std::getenv("XDG_CONFIG_HOME");
  // Without a usable HOME or XDG_CONFIG_HOME there is no configuration folder, and user-dirs.dirs
  // is not looked for.
  const std::string config = configVar && configVar[0] == '/' ? configVar : home.empty() ? "" : home + "/.config";
  if (!config.empty()) candidates.push_back(PicturesDirFromUserDirs(config, home));
  candidates.push_back(home);
  // The order of the candidates is their priority; empty ones, such as a missing home, are passed
  // over.
  for (const std::string& c : candidates)
    if (!c.empty() && DirectoryExists(c)) return IncludeTrailingPathDelimiter(c);
  return {};
}

// The name serves as the listing mask, and hidden entries and folders count as matches. Only the
// last part of the path is replaced; the folder stays as given.
std::string GetExactFileName(const std::string& path) {
  const std::string folder = ExtractFilePath(path);
  const std::string name = ExtractFileName(path);
  if (name.empty()) return path;
  const auto entries = ListFolder(folder.empty() ? "." : folder, name, lfFiles | lfDirectories | lfHidden);
  if (entries.empty()) return path;
  return folder + entries.front().Name;
}

// An empty folder leaves the bare file name.
std::string ChangeFileFolder(const std::string& fileName, const std::string& folder) {
  if (fileName.empty()) return std::string();
  const std::string name = ExtractFileName(fileName);
  return folder.empty() ? name : IncludeTrailingPathDelimiter(folder) + name;
}

// A failed move returns false; there is no fallback to permanent deletion.
bool DeleteToRecycleBin(const std::string& fileName) {
  if (fileName.empty()) return false;
  QString path = QString::fromStdString(fileName);
  return QFile::moveToTrash(path);
}

// In "Images|*.bmp|All|*.*", pair 2 with wantMask has index 2 * 1 + 1 = 3, "*.*". An n below 1
// gives the first field and one past the end the last. An empty filter still makes one empty
// field, so back() is valid.
std::string GetFilterField(const std::string& filter, int n, bool wantMask) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = filter.find('|', start);
    fields.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  const int64_t index = std::max<int64_t>(0, 2 * (int64_t(n) - 1) + (wantMask ? 1 : 0));
  return index < int64_t(fields.size()) ? fields[size_t(index)] : fields.back();
}

// Takes everything from the first dot, so "*.tar.gz" gives ".tar.gz"; a mask without a dot gets
// one in front.
std::string FirstMaskExtension(const std::string& masks) {
  if (masks.empty()) return std::string();
  const std::string first = masks.substr(0, masks.find(';'));
  const size_t dot = first.find('.');
  return dot == std::string::npos ? "." + first : first.substr(dot);
}

double FloatDistance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

void LineIntersection(double& x, double& y, double x1, double y1, double x2, double y2, double x3, double y3,
                      double x4, double y4) {
  // For (0,0)-(2,2) and (0,2)-(2,0) this is 8 / 8 = 1. The lines must not be parallel, which makes
  // the divisor 0.
  x = ((x3 * y4 - x4 * y3) * (x1 - x2) - (x1 * y2 - x2 * y1) * (x3 - x4)) /
      ((x3 - x4) * (y1 - y2) - (x1 - x2) * (y3 - y4));
  // Uses the x just computed in the first line's slope form, so it must come second; the example
  // gives y = 1.
  y = (y1 - y2) / (x1 - x2) * x + (x1 * y2 - x2 * y1) / (x1 - x2);
}

// Each direct child gets its own flag besides the state it inherits, so enabling also turns on a
// child that had been disabled separately.
void EnableControlAndChildren(QWidget* control, bool enabled) {
  if (!control) return;
  const QList<QWidget*> children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->setEnabled(enabled);
  control->setEnabled(enabled);
}

// Setting the tool tip by property name serves widgets and actions alike. Each call appends again,
// so call it once per hint.
void AppendShortcutToHint(QObject* button, const QAction* menuItem, const std::string& text) {
  if (!button) return;
  const std::string tag = menuItem ? ShortCutToText(menuItem->shortcut()) : text;
  const QString hint = button->property("toolTip").toString();
  button->setProperty("toolTip", hint + QStringLiteral(" [") + QString::fromStdString(tag) + u']');
}

void SetMenuItemsEnabled(QAction* menuItem, bool enabled) {
  if (menuItem && menuItem->menu())
    for (QAction* a : menuItem->menu()->actions()) a->setEnabled(enabled);
}

void SetPopupMenuItemsEnabled(QMenu* popupMenu, bool enabled) {
  if (popupMenu)
    for (QAction* a : popupMenu->actions()) a->setEnabled(enabled);
}

QAction* GetCheckedSubItem(QAction* menuItem) {
  if (menuItem && menuItem->menu())
    for (QAction* a : menuItem->menu()->actions())
      if (a->isChecked()) return a;
  return nullptr;
}
