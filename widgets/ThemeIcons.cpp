/*
 * Turns icon specs into pictures, and pictures into toolbar icons. IconImage splits a spec, draws
 * its name through RenderName, which tries the built-in glyphs before the theme's SVG files, and
 * lays the badge over the result. A null image means that nothing could be drawn, and callers skip
 * it or pass it on. IconImages draws a whole set in parallel, and ToolbarIcons makes normal and
 * disabled pictures from such a set. Rendered pictures are not cached, so a theme icon is searched
 * for on disk and drawn again on each request.
 */
#include "widgets/ThemeIcons.h"

#include <QAbstractButton>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/Files.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/ImageLists24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/ColorUtils.h"

namespace {

constexpr const char* ThemeName = "breeze";
constexpr const char* Categories[] = {"actions", "devices", "places", "apps", "status", "applets", "categories"};

// The program's own glyphs, drawn for a 16-pixel grid.
const std::map<std::string, const char*>& OwnGlyphs() {
  // Built on the first call and not changed after it. C++ makes this initialisation thread-safe,
  // which IconImages needs because its workers may arrive here together.
  static const std::map<std::string, const char*> glyphs = {
      // Gamma: the curve of a power law over its axes.
      {"qd-gamma", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M2 1.5v12.5h12.5" fill="none" stroke="#232629" stroke-width="1"/>
  <path d="M2.5 13.5C7 13 10 9 13.5 2.5" fill="none" stroke="#3daee9" stroke-width="1.6"/></svg>)"},
      // Sepia: a landscape photograph in brown tones.
      {"qd-sepia", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <rect x="1.5" y="2.5" width="13" height="11" fill="#e8d3b0" stroke="#6b4a2b"/>
  <path d="M2 13l4-5 3 3 2-2 3 4z" fill="#9c6b3d"/><circle cx="11" cy="5.5" r="1.5" fill="#c08a52"/></svg>)"},
      // Diamond (losange) selection.
      {"qd-diamond", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M8 1.5l6.5 6.5-6.5 6.5-6.5-6.5z" fill="#3daee9" fill-opacity=".25" stroke="#232629"/></svg>)"},
      // Triangle with its base at the left.
      {"qd-triangle-left", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M2.5 1.5v13l11-6.5z" fill="#3daee9" fill-opacity=".25" stroke="#232629"/></svg>)"},
      // Fixed-ratio selections: a square, 3:2 and 4:3 frames, dashed.
      {"qd-ratio-1-1", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <rect x="2.5" y="2.5" width="11" height="11" fill="#3daee9" fill-opacity=".25" stroke="#232629" stroke-dasharray="2 1"/></svg>)"},
      {"qd-ratio-3-2", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <rect x="0.5" y="3.5" width="15" height="10" fill="#3daee9" fill-opacity=".25" stroke="#232629" stroke-dasharray="2 1"/></svg>)"},
      {"qd-ratio-4-3", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <rect x="1.5" y="3" width="13" height="10" rx="0" fill="none" stroke="#232629" stroke-dasharray="2 1"/>
  <rect x="4" y="5.5" width="8" height="5" fill="#3daee9" fill-opacity=".5"/></svg>)"},
      // The palette's colours: swapped (a bent double arrow), back to black and white.
      {"qd-swap-colours", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M3 5.5h7.5v7" fill="none" stroke="#232629" stroke-width="1.4"/>
  <path d="M0.5 5.5l3-3v6z M10.5 15.5l-3-3h6z" fill="#232629"/></svg>)"},
      {"qd-black-white", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <rect x="5.5" y="5.5" width="9" height="9" fill="#fff" stroke="#232629"/>
  <rect x="1.5" y="1.5" width="9" height="9" fill="#000" stroke="#232629"/></svg>)"},
      // Text lines aligned left, centred and right, for themes without them.
      {"qd-align-left", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M2 2.5h12M2 5.5h8M2 8.5h12M2 11.5h7" stroke="#232629" stroke-width="1.2"/></svg>)"},
      {"qd-align-center", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M2 2.5h12M4 5.5h8M2 8.5h12M4.5 11.5h7" stroke="#232629" stroke-width="1.2"/></svg>)"},
      {"qd-align-right", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <path d="M2 2.5h12M6 5.5h8M2 8.5h12M7 11.5h7" stroke="#232629" stroke-width="1.2"/></svg>)"},
      // The badges of the raise and lower pairs.
      {"qd-badge-+", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <circle cx="8" cy="8" r="7.5" fill="#27ae60"/><path d="M4 8h8M8 4v8" stroke="#fff" stroke-width="2.4"/></svg>)"},
      {"qd-badge--", R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">
  <circle cx="8" cy="8" r="7.5" fill="#da4453"/><path d="M4 8h8" stroke="#fff" stroke-width="2.4"/></svg>)"},
  };
  return glyphs;
}

QImage Render(QSvgRenderer& svg, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds arbitrary pixels, so without this the parts the SVG leaves unpainted would
  // show garbage.
  image.fill(Qt::transparent);
  if (!svg.isValid()) return {};
  QPainter p(&image);
  svg.render(&p, QRectF(0, 0, size, size));
  return image;
}

QImage RenderName(const std::string& name, int size) {
  const auto& own = OwnGlyphs();
  if (auto it = own.find(name); it != own.end()) {
    // A QByteArray is taken as the SVG text itself; the QString further down is taken as a file
    // name.
    QSvgRenderer svg(QByteArray(it->second));
    return Render(svg, size);
  }
  const std::string file = ThemeIconFile(name, size);
  if (file.empty()) return {};
  QSvgRenderer svg(QString::fromStdString(file));
  return Render(svg, size);
}

// Image I of a list as an icon picture: 32-bit with its alpha; 24-bit with
// the list's key colour transparent.
QImage ListImage(const TImageList& list, size_t i) {
  const TBitmap& b = list.Images.at(i);
  // Fixes the layout at one QRgb per pixel, not premultiplied, which the row access below depends
  // on.
  QImage out = BitmapToImage(b).convertToFormat(QImage::Format_ARGB32);
  // A 32-bit image carries its own alpha, and clNone means there is no key, so both skip the key
  // pass.
  if (b.PixelFormat() == pf32bit || list.KeyColour == clNone) return out;
  const TColor key = ColorToRGB(list.KeyColour);
  // A TColor keeps red in its low byte and a QRgb keeps blue there, so the key is rebuilt by
  // channel: RGB(255, 0, 128) is 0x8000FF as a TColor and 0xFFFF0080 as a QRgb.
  const QRgb keyed = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    // RGB_MASK drops the alpha byte, so a pixel matches the key whatever its alpha; 0 is fully
    // transparent.
    for (int x = 0; x < out.width(); ++x)
      if ((row[x] & RGB_MASK) == (keyed & RGB_MASK)) row[x] = 0;
  }
  return out;
}

}  // namespace

std::vector<QIcon> ToolbarIcons(const std::vector<QImage>& glyphs, int size, const TToolbarLook& look) {
  TImageList list{size, size, clNone, {}};
  for (const QImage& g : glyphs) {
    // A null glyph still adds a blank picture, which keeps list index i matched to glyph i in the
    // loop at the end.
    QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    if (!g.isNull()) QPainter(&picture).drawImage(0, 0, g);
    list.Images.push_back(ImageToBitmap(picture));
  }
  std::optional<TImageList> normal, disabled;
  if (look.Advanced) {
    normal = BuildShadowedImageList(list, 37, 77);
    disabled = look.VistaSkin ? BuildDisabledImageList(list, RGB(128, 128, 128), 37, 77)
                              : BuildDisabledImageList(list, look.Tint, 57, 77);
  } else {
    disabled = BuildDisabledImageListMasked(list, look.Tint, 57);
  }
  std::vector<QIcon> icons;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    QIcon icon;
    // The plain picture serves when normal is empty, as it is without the advanced look.
    icon.addPixmap(QPixmap::fromImage(normal ? ListImage(*normal, i) : ListImage(list, i)), QIcon::Normal);
    // Without a disabled pixmap, QIcon derives that look from the normal one.
    if (disabled) icon.addPixmap(QPixmap::fromImage(ListImage(*disabled, i)), QIcon::Disabled);
    icons.push_back(icon);
  }
  return icons;
}

std::vector<std::string> IconThemeFolders() {
  const char* env = std::getenv("XDG_DATA_DIRS");
  // A variable that is set but empty counts as unset.
  const std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
  std::vector<std::string> out;
  size_t start = 0;
  // Splits at the colons and drops empty and relative entries: "/a::b:/c/" gives /a/icons/breeze/
  // and /c/icons/breeze/. After the last colon find returns npos, which min turns into the end of
  // the string, so the last entry is still taken and the next start ends the loop.
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') out.push_back(IncludeTrailingPathDelimiter(dir) + "icons/" + ThemeName + "/");
    start = end + 1;
  }
  return out;
}

std::string ThemeIconFile(const std::string& name, int size) {
  // The drawing made for the size first, then the nearest ones.
  std::vector<int> sizes = {size, 16, 22, 24, 32, 48, 64};
  // The folder outranks the size: a 64-pixel drawing in the first folder is taken before an exact
  // match in the second.
  for (const std::string& theme : IconThemeFolders())
    for (int s : sizes)
      for (const char* category : Categories) {
        const std::string file = theme + category + "/" + std::to_string(s) + "/" + name + ".svg";
        if (FileExists(file)) return file;
      }
  return {};
}

QImage IconImage(const std::string& spec, int size) {
  const size_t bar = spec.find('|');
  QImage image = RenderName(spec.substr(0, bar), size);
  if (image.isNull() || bar == std::string::npos) return image;
  // Nine sixteenths of the icon, rounded to the nearest pixel: a 16-pixel icon gets (144 + 8) / 16
  // = 9, drawn from (7, 7), and a 24-pixel one gets 14, drawn from (10, 10).
  const int badgeSize = (size * 9 + 8) / 16;
  const QImage badge = RenderName("qd-badge-" + spec.substr(bar + 1), badgeSize);
  // A badge that cannot be drawn does not cost the icon itself.
  if (badge.isNull()) return image;
  QPainter p(&image);
  p.drawImage(size - badgeSize, size - badgeSize, badge);
  return image;
}

void SetButtonIcon(QAbstractButton* button, std::initializer_list<const char*> specs) {
  // Reads the button's current size, so the button needs its final size before this call. A 30 by
  // 22 button gives 18; when the shorter side is under 12, the picture stays at 8.
  const int side = std::max(8, std::min(button->width(), button->height()) - 4);
  for (const char* spec : specs) {
    const QImage image = IconImage(spec, side);
    if (image.isNull()) continue;
    button->setIcon(QIcon(QPixmap::fromImage(image)));
    button->setIconSize(QSize(side, side));
    return;
  }
}

std::vector<QImage> IconImages(const std::vector<std::string>& specs, int size) {
  // Sized up front, so each worker writes only its own elements and the vector never reallocates
  // under them. The workers make QImages and not QPixmaps, because Qt allows QImage painting
  // outside the GUI thread.
  std::vector<QImage> images(specs.size());
  // Drawn on every core: each picture is its own.
  ParallelRows(0, int(specs.size()), 1, [&](int first, int last) {
    for (int i = first; i < last; ++i) images[size_t(i)] = IconImage(specs[size_t(i)], size);
  });
  return images;
}
