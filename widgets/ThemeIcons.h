#pragma once
// Button pictures: icons of the desktop's freedesktop icon theme (Breeze),
// read from their SVG files by path, and the program's own SVG glyphs where
// the theme has none that fits ("qd-" names). A spec is an icon name,
// optionally followed by "|+" or "|-": a small plus or minus badge in the
// lower right corner, for the pairs of buttons that raise or lower a value.
#include <QIcon>
#include <QImage>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Types.h"

class QAbstractButton;

// The theme's folders searched, in order ($XDG_DATA_DIRS/icons/breeze).
std::vector<std::string> IconThemeFolders();
// The SVG file of a theme icon, the one drawn nearest to Size; "" when absent.
std::string ThemeIconFile(const std::string& name, int size);
// The picture of a spec, Size x Size pixels with its alpha; null when
// neither the theme nor the program has the icon.
QImage IconImage(const std::string& spec, int size);
// A small button's picture, from the first spec that draws (the theme's
// icon, then the program's own glyph): it fills the button but for a 2-pixel
// margin. The button is left as it is when none draws.
void SetButtonIcon(QAbstractButton* button, std::initializer_list<const char*> specs);
// IconImage of each spec, in order.
std::vector<QImage> IconImages(const std::vector<std::string>& specs, int size);

// The looks of the toolbars' image lists: with the advanced display, shadowed
// images and tinted, softened disabled ones (grey 37 % with the Vista skin,
// else toward Tint by 57 %); without it, the images as they are and a masked
// grey list toward Tint.
struct TToolbarLook {
  bool Advanced = true;
  bool VistaSkin = true;
  TColor Tint = clBtnFace;
};
// One icon per glyph (all Size x Size): the normal and the disabled picture.
// A list that cannot be made leaves the plain glyphs and the toolkit's
// disabled look.
std::vector<QIcon> ToolbarIcons(const std::vector<QImage>& glyphs, int size, const TToolbarLook& look);
