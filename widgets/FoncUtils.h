#pragma once
// Small stateless helpers every subsystem calls: captions and messages,
// clamped setting values, colour and byte-size texts, paths, a little plane
// geometry, and enabling of controls and menus.
#include <cstdint>
#include <string>

#include "platform/Text.h"  // RemoveQuotes, ControlCharsToSpaces, CleanMenuCaption
#include "platform/Types.h"

class QAction;
class QMenu;
class QObject;
class QWidget;

// Text.
std::string HexToString(const std::string& hex);  // "4142" -> "AB"; a bad pair empties all
// The cleaned caption with a first letter a..z in upper case, then mode 0
// " x ", 1 "x...", 2 "x :", 3 "- x" (any other mode: the bare text); an empty
// caption stays empty.
std::string MenuTextToCaption(const std::string& text, int mode);
std::string EscapeAmpersands(const std::string& text);
// A plug-in's "group|item" name: Group the text before the first "|" (cut to
// 32 characters, cleaned as a menu caption), Item the text after it (cut to
// 32); without a "|" after the first character both are the name less its
// first "|".
void SplitPluginName(const std::string& name, std::string& group, std::string& item);
// At most maxLen characters, then "...".
std::string TruncateWithEllipsis(const std::string& text, int maxLen);
std::string RemoveSubstring(const std::string& sub, const std::string& text, bool ignoreCase);

// Numbers, colours and sizes.
int StrToIntClamped(const std::string& text, int def, int min, int max);
double StrToFloatClamped(const std::string& text, double def, double min, double max);
// "clRed", "#RRGGBB" (htmlOrder) or "$BBGGRR"; def for anything else.
TColor ColorFromText(const std::string& text, TColor def, bool htmlOrder);
std::string ColorToHexText(TColor color, bool htmlOrder);
std::string ByteSizeText(int64_t bytes, bool rounded);
// ByteSizeText of width x height x 3 bytes, not rounded.
std::string ImageMemorySizeText(int width, int height);
// The UI word for pictures or pixels in lower case: plural when count > 1.
std::string ImageCountWord(int64_t count);
std::string PixelCountWord(int64_t count);

// Paths and files.
// $XDG_CONFIG_HOME (default ~/.config) + subFolder + "/", created when missing;
// the program's folder when that fails.
std::string UserDataFolder(const std::string& subFolder);
// The user's pictures folder with a trailing "/": $XDG_PICTURES_DIR, else the
// one user-dirs.dirs names (under $XDG_CONFIG_HOME), else the home folder;
// only a folder that exists is answered, "" when there is none.
std::string UserPicturesFolder();
// The path with its name as stored on disk (first match of a wildcard); unchanged when nothing matches.
std::string GetExactFileName(const std::string& path);
std::string ChangeFileFolder(const std::string& fileName, const std::string& folder);
// Moves the file to the desktop's trash; true on success.
bool DeleteToRecycleBin(const std::string& fileName);
// Field of a "description|mask|..." filter: description of pair n (from 1) or its mask.
std::string GetFilterField(const std::string& filter, int n, bool wantMask);
std::string FirstMaskExtension(const std::string& masks);  // "*.bmp;*.dib" -> ".bmp"

// Plane geometry.
double FloatDistance(double x1, double y1, double x2, double y2);
// Intersection of the line P1 P2 with the line P3 P4 (the first line must not be vertical).
void LineIntersection(double& x, double& y, double x1, double y1, double x2, double y2, double x3, double y3,
                      double x4, double y4);
inline bool PointsEqual(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }

// Controls and menus.
// Appends " [tag]" to the button's hint (a widget's or an action's tool tip);
// the tag is the menu item's shortcut text, or Text without a menu item.
void AppendShortcutToHint(QObject* button, const QAction* menuItem, const std::string& text);
void EnableControlAndChildren(QWidget* control, bool enabled);
void SetMenuItemsEnabled(QAction* menuItem, bool enabled);  // the sub-items only
void SetPopupMenuItemsEnabled(QMenu* popupMenu, bool enabled);
QAction* GetCheckedSubItem(QAction* menuItem);  // lowest checked sub-item, nullptr when none
