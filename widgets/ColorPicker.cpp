/*
 * Draws a colour swatch and runs the palette popup it drops down. The popup turns mouse and key
 * input into a cell index or a comb index and paints from that same state. A choice ends in
 * ClosePalette, which closes through the swatch's SetDroppedDown and then hands over a colour or
 * asks for the default; on opening, the swatch pushes its own colour back through SelectColor.
 * Layout has to run before hit tests and painting, and the combs are built on demand after it. The
 * default colour, the frame colour and the reopen guard are shared by all pickers.
 */
#include "widgets/ColorPicker.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolTip>
#include <cmath>

#include "platform/Canvas.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/Paste24.h"
#include "widgets/Decorations.h"
#include "widgets/DropMenu.h"
#include "widgets/FoncUtils.h"
#include "widgets/ThemeFlags.h"

namespace {
constexpr int E = SystemEdgeWidth;
constexpr int kCell = TColorPopup::CellSize;

// Red-first values, eight to a row as CellRect places them. The position in this table is the cell
// number, so reordering it moves colours in the palette.
constexpr uint32_t kStandard[40] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
    0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
    0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
    0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
    0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};

// Entry k describes SystemColor(k), shown in cell 40 + k, so the order has to follow that
// function.
const char* const kSystemNames[25] = {
    "system color: scroll bar", "system color: background", "system color: active caption",
    "system color: inactive caption", "system color: menu", "system color: window",
    "system color: window frame", "system color: menu text", "system color: window text",
    "system color: caption text", "system color: active border", "system color: inactive border",
    "system color: application workspace", "system color: highlight", "system color: highlight text",
    "system color: button face", "system color: button shadow", "system color: gray text",
    "system color: button text", "system color: inactive caption text", "system color: button highlight",
    "system color: 3D dark shadow", "system color: 3D light", "system color: info text",
    "system color: info background"};

// The six sextant colours, from magenta round to blue.
constexpr float kSextant[6][3] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};

// The setters below just store these values, so a palette already on screen shows a change at its
// next paint.
TColor DefaultColor = clNone;
TColor FrameColor = clHighlight;
TReopenGuard PaletteGuard;

// Right and bottom are exclusive, while QRect::right() is one less than left + width. Left 10 and
// right 30 give width 20 but QRect::right() 29, which is why edges are computed as left + width.
QRect LTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }
TRect ToTRect(const QRect& r) { return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }
// With the default rounding mode halves go to the even neighbour: 10.5 becomes 10 and 11.5 becomes
// 12.
int RoundHalfEven(double v) { return int(std::nearbyint(v)); }
double Cos30() { return std::cos(M_PI / 6); }

// Corner i of a hexagon of size 1, y downwards: corner 0 is the bottom vertex.
void Corner(int i, double& x, double& y) {
  // The angle falls by 60 degrees per corner: i = 0 gives (0, 0.5), i = 1 gives 30 degrees and
  // about (0.433, 0.25). Corners lie half a unit from the centre, so a size is the distance
  // between opposite vertices.
  const double t = (90.0 - 60.0 * i) * M_PI / 180.0;
  x = std::cos(t) / 2;
  y = std::sin(t) / 2;
}

void Hexagon(TCanvas& c, int cx, int cy, int size) {
  TPoint pts[6];
  for (int i = 0; i < 6; ++i) {
    double x, y;
    Corner(i, x, y);
    pts[i] = TPoint(RoundHalfEven(cx + size * x), RoundHalfEven(cy + size * y));
  }
  c.Polygon(pts);
}

// Gives the upper-cased letter after the first '&', or a null QChar if there is no '&' or nothing
// follows it.
QChar Accelerator(const std::string& text) {
  const QString t = QStr(text);
  const int i = t.indexOf('&');
  return i >= 0 && i + 1 < t.size() ? t.at(i + 1).toUpper() : QChar();
}

// Drops the first '&' so that Layout measures the text without the mark.
QString Unaccelerated(const std::string& text) {
  QString t = QStr(text);
  const int i = t.indexOf('&');
  if (i >= 0) t.remove(i, 1);
  return t;
}
}  // namespace

// The index is not checked and must be within 0..39. Index 1 holds 0x993300, which splits into
// 153, 51 and 0.
TColor StandardPaletteColor(int index) {
  const uint32_t rgb = kStandard[index];
  return RGB(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

void SetColorEditDefaultColor(TColor color) { DefaultColor = color; }
TColor ColorEditDefaultColor() { return DefaultColor; }
void SetColorPickerFrameColor(TColor color) { FrameColor = color; }
TColor ColorPickerFrameColor() { return FrameColor; }
bool PaletteChangedRecently() { return PaletteGuard.TooSoon(); }

// Palette.

TColorPopup::TColorPopup(TColorPicker* owner) : QWidget(owner, Qt::Popup), FOwner(owner) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves would arrive only while a button is held, and hovering and hints would
  // stop working.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  Layout();
}

// Stacks the parts downwards by advancing bottom. The combs start where bottom ends, so they lie
// below WindowRect and come into view when UpdateSize enlarges the popup.
void TColorPopup::Layout() {
  const QFontMetrics fm(QApplication::font());
  const int S = Spacing;
  int textW = 0, textH = 0;
  if (!CustomText.empty() || !DefaultText.empty()) {
    const QString c = Unaccelerated(CustomText), d = Unaccelerated(DefaultText);
    textW = std::max(fm.horizontalAdvance(c), fm.horizontalAdvance(d)) + 2 * E;
    textH = fm.height() + 4 * E + 2;
  }
  int right = Columns * kCell + 2 * E + 2 * S, bottom = 5 * kCell + 4 * E;
  // With 18-pixel cells and 7 levels this is 8 * 18 * 7 / 16 = 63, and the comb cell size below is
  // 63 / 6 + 0.5 = 11. Dividing by Levels - 1 needs at least two levels.
  Radius = int(std::trunc(8.0 * kCell * Levels / 16));
  CombSize = RoundHalfEven(double(Radius) / (Levels - 1) + 0.5);
  // Emptied first, so that an entry whose text was removed leaves no rectangle behind.
  DefaultRect = CustomRect = PreviewRect = QRect();
  if (!DefaultText.empty()) {
    right = std::max(right, textW);
    const int W = right - 2 * E;
    DefaultRect = LTRB(E + S, 2 * E, E + W - S, 2 * E + textH);
    bottom += textH + 2 * E;
  }
  if (ShowSystemColors) bottom += 4 * kCell + 2 * E;
  if (!CustomText.empty()) {
    right = std::max(right, textW);
    const int W = right - 2 * E;
    CustomRect = LTRB(E + S, bottom, E + W - S, bottom + textH);
    const int l = CustomRect.left() + CustomRect.width() - 16 - E;
    const int t = CustomRect.top() + (CustomRect.height() - kCell) / 2;
    PreviewRect = LTRB(l + E + 1, t + E + 1, l + kCell - E - 1, t + kCell - E - 1);
    bottom += textH + 2 * E;
  }
  const int R = Radius, C = CombSize;
  ColorCombRect = LTRB(E + S, bottom, E + S + 2 * R, bottom + 2 * R);
  const int combBottom = ColorCombRect.top() + ColorCombRect.height();
  GreyCombRect = LTRB(ColorCombRect.left(), combBottom - 4, RoundHalfEven(Cos30() * 17 * C / 2) + 6 * C,
                      combBottom + 2 * C);
  const int combRight = ColorCombRect.left() + ColorCombRect.width();
  BarRect = LTRB(combRight, ColorCombRect.top() + C, combRight + 20, combBottom - C);
  WindowRect = LTRB(0, 0, right, bottom);
  // Comb positions scale with the cell size, so another size makes them stale. The next paint, or
  // a SelectColor that gets as far as the combs, builds them again.
  if (C != FBuiltCombSize) {
    GreyComb.clear();
    ColorComb.clear();
  }
  UpdateSize();
}

// The height follows SelectedIndex through Expanded(), so this has to be called after a change of
// selection.
void TColorPopup::UpdateSize() {
  const int h = Expanded() ? 2 * E + GreyCombRect.top() + GreyCombRect.height() : WindowRect.height();
  resize(WindowRect.width(), h);
}

// The two entries have rectangles of their own; other cells come from row and column. Without a
// default text, cell 10 is row 1, column 2: 18 + 2 * E down and 36 + E + Spacing across.
QRect TColorPopup::CellRect(int index) const {
  if (index == cellDefault) return DefaultRect;
  if (index == cellCustom) return CustomRect;
  const int col = index % Columns, row = index / Columns;
  int top = row * kCell + 2 * E;
  // DefaultRect starts at 2 * E, so this adds exactly its height.
  if (!DefaultText.empty()) top += DefaultRect.top() + DefaultRect.height() - 2 * E;
  if (index >= 40) top += 3 * E;
  return QRect(col * kCell + E + Spacing, top, kCell, kCell);
}

// Goes the opposite way to CellRect: after the two entries are ruled out, offsets are taken off y
// until it counts from the first row of cells.
int TColorPopup::HitTest(int x, int y) const {
  if (!CustomText.empty() && CustomRect.contains(x, y)) return cellCustom;
  if (!DefaultText.empty() && DefaultRect.contains(x, y)) return cellDefault;
  if (!DefaultText.empty()) y -= DefaultRect.height();
  if (x <= Spacing) return cellNone;
  y -= 5 * E / 2;
  // Tested before the division, which truncates towards zero: y = -5 would otherwise land in row
  // 0.
  if (y < 0) return cellNone;
  // Below the fifth row the separator gap is taken out. A point that drops back into the standard
  // rows by this was inside the gap.
  if (ShowSystemColors && y / kCell >= 5) {
    y -= 3 * E;
    if (y / kCell < 5) return cellNone;
  }
  const int row = y / kCell, col = (x - Spacing) / kCell;
  if (col < 0 || col > 7 || row < 0) return cellNone;
  if (row < 5) return row * 8 + col;
  // The last system row holds a single colour: row 8, column 0 is 40 + 24 = 64, and the limit of
  // 65 rejects the columns after it.
  if (ShowSystemColors && row - 5 < 4 && 40 + (row - 5) * 8 + col < 65) return 40 + (row - 5) * 8 + col;
  return cellNone;
}

// Fills the colour comb with a centre cell and rings 1 to L - 1, as offsets from the comb's
// centre. Ring k has 6 * k cells, so 7 levels give 1 + 6 * 21 = 127. The count depends on Levels
// alone, so CustomIndex keeps its place when a new brightness rebuilds the cells.
void TColorPopup::BuildCombs() {
  const int L = std::max(1, int(Levels)), R = Radius, C = CombSize;
  ColorComb.clear();
  auto rgb = [](float r, float g, float b) {
    return RGB(RoundHalfEven(255.0 * r), RoundHalfEven(255.0 * g), RoundHalfEven(255.0 * b));
  };
  ColorComb.push_back({0, 0, rgb(CentreColor[0], CentreColor[1], CentreColor[2])});
  const long double D = 2 * R * (long double)Cos30();
  for (int I = 0; I < 6 && L > 1; ++I) {
    const int J = (I + 1) % 6;
    double cx, cy;
    Corner(I, cx, cy);
    // Swapping x and y sets the comb's outline at 30 degrees to its cells: a cell's corner 0
    // points down, while sector 0 starts on the right at (D / 2, 0). That way the upright cells
    // sit side by side in a row.
    const long double ax = D * cy, ay = D * cx;
    Corner(J, cx, cy);
    const long double bx = D * cy, by = D * cx;
    for (int k = 1; k <= L - 1; ++k) {
      const long double p1x = k * ax / (L - 1), p1y = k * ay / (L - 1);
      const long double p2x = k * bx / (L - 1), p2y = k * by / (L - 1);
      float q1[3], q2[3], step[3];
      for (int ch = 0; ch < 3; ++ch) {
        q1[ch] = CentreColor[ch] + k * (kSextant[I][ch] - CentreColor[ch]) / (L - 1);
        q2[ch] = CentreColor[ch] + k * (kSextant[J][ch] - CentreColor[ch]) / (L - 1);
        step[ch] = (q2[ch] - q1[ch]) / k;
      }
      long double px = p1x, py = p1y;
      const long double sx = (p2x - p1x) / k, sy = (p2y - p1y) / k;
      // Stops short of corner J, which the next sector adds as its own first cell; including it
      // would double that cell.
      for (int j = 0; j < k; ++j) {
        ColorComb.push_back({int(std::nearbyint(px)), int(std::nearbyint(py)), rgb(q1[0], q1[1], q1[2])});
        px += sx;
        py += sy;
        for (int ch = 0; ch < 3; ++ch) q1[ch] += step[ch];
      }
    }
  }
  FBuiltCombSize = C;
  // The greys do not depend on the brightness, so they survive a rebuild after a drag on the bar.
  if (GreyComb.empty()) {
    const int dX = RoundHalfEven(Cos30() * C / 2), Y0 = (C / 4) * 3, dY = RoundHalfEven((0.5 + 1) * C / 2);
    GreyComb.push_back({C, C, clWhite});
    for (int n = 1; n <= 15; ++n) {
      // Runs from 225 at n = 1 down to 15 at n = 15, between the large white and black cells. Odd
      // n lie in the upper row, even n in the lower.
      const int g = 15 * (16 - n);
      GreyComb.push_back({RoundHalfEven(3.0 * C + (n - 1) * dX), (n - 1) % 2 == 0 ? Y0 : Y0 + dY, RGB(g, g, g)});
    }
    GreyComb.push_back({RoundHalfEven(16.0 * dX + 3 * C + C), C, clBlack});
  }
}

TColor TColorPopup::CustomColor() const {
  // Index 1 is entry 0 here and -1 is the first grey, which leaves 0 for no choice. The bounds
  // test also covers a comb that was cleared and not yet rebuilt: the result is then clNone.
  if (CustomIndex > 0 && CustomIndex - 1 < int(ColorComb.size())) return ColorComb[size_t(CustomIndex - 1)].Color;
  if (CustomIndex < 0 && -CustomIndex - 1 < int(GreyComb.size())) return GreyComb[size_t(-CustomIndex - 1)].Color;
  return clNone;
}

// Tests circles rather than hexagons: the radius C / 2 is 5 for size 11, and the two large grey
// cells use the full C. Where circles overlap the earlier entry wins. On a miss customIndex is
// left untouched.
int TColorPopup::CombHit(int x, int y, int& customIndex) const {
  const int C = CombSize;
  for (size_t i = 0; i < ColorComb.size(); ++i) {
    const double d = std::hypot(x - (ColorCombRect.left() + Radius + ColorComb[i].X),
                                y - (ColorCombRect.top() + Radius + ColorComb[i].Y));
    if (d <= C / 2) {
      customIndex = int(i) + 1;
      return 1;
    }
  }
  for (size_t i = 0; i < GreyComb.size(); ++i) {
    const double d = std::hypot(x - (GreyCombRect.left() + GreyComb[i].X), y - (GreyCombRect.top() + GreyComb[i].Y));
    const bool big = i == 0 || i + 1 == GreyComb.size();
    if (d <= (big ? C : C / 2)) {
      customIndex = -int(i) - 1;
      return 2;
    }
  }
  return 0;
}

// Tries system colours by code, standard colours, system colours by value and then the combs; the
// first match wins. White thus selects standard cell 39 although the combs hold it too. A comb
// match makes Expanded() true, so callers follow up with UpdateSize.
void TColorPopup::SelectColor(TColor color) {
  SelectedIndex = cellNone;
  if (color == clNone) return;
  if (color == clDefault) {
    SelectedIndex = cellDefault;
    return;
  }
  // System codes are compared unresolved, so that one is not mistaken for a standard colour that
  // happens to have the same value.
  if (ShowSystemColors && color < 0)
    for (int k = 0; k < 25; ++k)
      if (SystemColor(k) == color) {
        SelectedIndex = 40 + k;
        return;
      }
  const TColor rgb = ColorToRGB(color);
  for (int i = 0; i < 40; ++i)
    if (StandardPaletteColor(i) == rgb) {
      SelectedIndex = i;
      return;
    }
  if (ShowSystemColors && color >= 0)
    for (int k = 0; k < 25; ++k)
      if (ColorToRGB(SystemColor(k)) == color) {
        SelectedIndex = 40 + k;
        return;
      }
  if (ColorComb.empty()) BuildCombs();
  CustomIndex = 0;
  // Greys come first, so a colour found in both combs selects the grey cell.
  for (size_t i = 0; i < GreyComb.size() && !CustomIndex; ++i)
    if (GreyComb[i].Color == rgb) CustomIndex = -int(i) - 1;
  for (size_t i = 0; i < ColorComb.size() && !CustomIndex; ++i)
    if (ColorComb[i].Color == rgb) CustomIndex = int(i) + 1;
  if (CustomIndex) SelectedIndex = cellCustom;
}

void TColorPopup::paintEvent(QPaintEvent*) {
  // A brightness change leaves the comb empty until here, and the outline below indexes it without
  // a bounds test.
  if (ColorComb.empty()) BuildCombs();
  const TColor B = ThemesActive ? clMenu : clBtnFace, B2 = ThemesActive ? clMenu : clBtnHighlight;
  // All but the texts is drawn off screen and copied in one go, which avoids flicker; the texts
  // are then drawn on top.
  TBitmap picture;
  NewBitmap24(picture, std::max(1, width()), std::max(1, height()), ColorToRGB(B));
  TCanvas& c = picture.Canvas();
  auto fill = [&](const QRect& r, TColor color) {
    c.Brush.Style = bsSolid;
    c.Brush.Color = ColorToRGB(color);
    c.FillRect(ToTRect(r));
  };
  auto swatch = [&](const QRect& r, TColor color) {
    c.Pen.Color = ColorToRGB(clBtnShadow);
    c.Pen.Style = psSolid;
    c.Brush.Style = color == clNone ? bsClear : bsSolid;
    c.Brush.Color = ColorToRGB(color);
    c.Rectangle(ToTRect(r));
  };
  // Fill and frame of a cell or entry by its selection and hover state.
  auto state = [&](int index, const QRect& r) {
    // Hovering replaces the selected fill but keeps the sunken edge. With themes on, selected and
    // hovered cells get the same frame.
    const bool selected = index == SelectedIndex, hovered = index == HoverIndex;
    fill(r, selected && !hovered ? B2 : B);
    const bool sunken = selected || (hovered && FLeftDown);
    if (!sunken && !hovered) return;
    if (ThemesActive) {
      c.Brush.Color = ColorToRGB(FrameColor);
      c.FrameRect(ToTRect(r));
    } else {
      DrawEdge(c, ToTRect(r), sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER);
    }
  };
  auto etched = [&](int y) { DrawEdge(c, TRect(E + Spacing, y, width() - E - Spacing, y + 2), EDGE_ETCHED, BF_TOP); };

  if (!DefaultText.empty()) {
    fill(DefaultRect, B);
    state(cellDefault, DefaultRect.adjusted(0, 1, 0, -1));
    // A set default colour appears as a swatch in place of the text, which is drawn further down
    // under the opposite condition.
    if (DefaultColor != clNone) swatch(DefaultRect.adjusted(E + 1, E + 3, -E - 1, -E - 3), DefaultColor);
  }
  auto cell = [&](int i, TColor color) {
    const QRect r = CellRect(i);
    state(i, r);
    swatch(r.adjusted(E + 1, E + 1, -E - 1, -E - 1), color);
  };
  for (int i = 0; i < 40; ++i) cell(i, StandardPaletteColor(i));
  if (ShowSystemColors) {
    etched(E + 5 * kCell + (DefaultText.empty() ? 0 : DefaultRect.top() + DefaultRect.height()));
    for (int k = 0; k < 25; ++k) cell(40 + k, SystemColor(k));
  }
  if (!CustomText.empty()) {
    fill(CustomRect, B);
    etched(CustomRect.top() - 2 * E);
    state(cellCustom, CustomRect.adjusted(0, 1, 0, -2));
    swatch(PreviewRect, CustomColor());
  }
  if (Expanded()) {
    c.Pen.Style = psClear;
    c.Brush.Style = bsSolid;
    for (const TCombEntry& e : ColorComb) {
      c.Brush.Color = e.Color;
      Hexagon(c, ColorCombRect.left() + Radius + e.X, ColorCombRect.top() + Radius + e.Y, CombSize);
    }
    for (size_t i = 0; i < GreyComb.size(); ++i) {
      c.Brush.Color = GreyComb[i].Color;
      const bool big = i == 0 || i + 1 == GreyComb.size();
      Hexagon(c, GreyCombRect.left() + GreyComb[i].X, GreyCombRect.top() + GreyComb[i].Y,
              big ? 2 * CombSize : CombSize);
    }
    if (CustomIndex != 0) {
      // The chosen cell is outlined with an inverting pen.
      c.Pen = TPen{clWhite, 1, psSolid, pmXor};
      c.Brush.Style = bsClear;
      if (CustomIndex > 0) {
        const TCombEntry& e = ColorComb[size_t(CustomIndex - 1)];
        Hexagon(c, ColorCombRect.left() + Radius + e.X, ColorCombRect.top() + Radius + e.Y, CombSize);
      } else {
        const size_t i = size_t(-CustomIndex - 1);
        const bool big = i == 0 || i + 1 == GreyComb.size();
        Hexagon(c, GreyCombRect.left() + GreyComb[i].X, GreyCombRect.top() + GreyComb[i].Y,
                big ? 2 * CombSize : CombSize);
      }
      c.Pen = TPen{};
    }
    // Greys run from 255 at the top to 0 at the bottom. The test n > 0 in the loop prevents a
    // division by zero on a bar one pixel high.
    const int n = BarRect.height() - 1;
    for (int k = 0; k <= n && n > 0; ++k) {
      const int g = RoundHalfEven(double(n - k) * 255 / n);
      fill(QRect(BarRect.left(), BarRect.top() + k, 10, 1), RGB(g, g, g));
    }
    // The arrow points at the row of the current brightness: with n = 103, 1 is row 0 and 0.75 is
    // 25.75, rounded to row 26.
    const int tipX = BarRect.left() + 11, tipY = BarRect.top() + RoundHalfEven((1 - Brightness) * n);
    const TPoint tri[3] = {{tipX, tipY}, {tipX + 5, tipY - 3}, {tipX + 5, tipY + 3}};
    c.Pen = TPen{};
    c.Brush.Style = bsSolid;
    c.Brush.Color = clBlack;
    c.Polygon(tri);
  }
  if (ThemesActive) {
    c.Brush.Color = ColorToRGB(clBtnShadow);
    c.FrameRect(TRect(0, 0, width(), height()));
  } else {
    DrawEdge(c, TRect(0, 0, width(), height()), EDGE_RAISED);
  }
  QPainter p(this);
  p.drawImage(0, 0, BitmapImageView(picture));
  p.setFont(QApplication::font());
  p.setPen(ToQColor(clMenuText));
  if (!DefaultText.empty() && DefaultColor == clNone)
    p.drawText(DefaultRect, Qt::AlignCenter | Qt::TextShowMnemonic, QStr(DefaultText));
  if (!CustomText.empty())
    p.drawText(CustomRect.adjusted(0, 0, 0, -1), Qt::AlignCenter | Qt::TextShowMnemonic, QStr(CustomText));
}

// Negative indices pass unchanged, so the two entries and cellNone survive the check.
int TColorPopup::ValidCell(int index) const {
  if (index > 64 || (!ShowSystemColors && index >= 40)) return cellNone;
  return index;
}

void TColorPopup::SetHover(int index) {
  // Mouse moves come in a stream, so an unchanged cell must not cost a repaint.
  if (index == HoverIndex) return;
  HoverIndex = index;
  repaint();
}

// Handles a press or a drag over the combs and the bar. The press fixes FCaptureMode and later
// moves act on that part alone, so a drag begun in the colour comb cannot pick a grey cell.
void TColorPopup::CombMouse(const QPoint& p, bool pressed) {
  if (!Expanded()) return;
  // Once the bar is held, y may leave it and the brightness is clamped, but x has to stay within
  // its width.
  const bool inBar = BarRect.contains(p) ||
                     (FCaptureMode == 3 && p.x() >= BarRect.left() && p.x() < BarRect.left() + BarRect.width());
  int index = 0;
  const int comb = CombHit(p.x(), p.y(), index);
  if (pressed) FCaptureMode = inBar ? 3 : comb;
  if (FCaptureMode == 3 && inBar) {
    const float span = float(BarRect.height());
    // On a bar 104 pixels high, a point 26 pixels down gives 1 - 0.25 = 0.75.
    Brightness = std::clamp(1.0f - float(p.y() - BarRect.top()) / span, 0.0f, 1.0f);
    // Brightness works through the centre colour, from which the cells blend outwards. CustomIndex
    // stays, so the chosen cell takes on its new colour.
    for (float& ch : CentreColor) ch = Brightness;
    ColorComb.clear();
    FDraggedBar = true;
  } else if (FCaptureMode != 3 && FCaptureMode != 0 && comb == FCaptureMode) {
    CustomIndex = index;
    FDraggedInComb = true;
  } else if (FCaptureMode != 3) {
    // Off the cells nothing is chosen, and CustomColor then returns clNone.
    CustomIndex = 0;
  }
  // Painting at once also rebuilds a cleared comb before the next CombHit searches it.
  repaint();
}

void TColorPopup::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // A Qt popup also receives presses outside its area; they close it without a choice.
  if (!rect().contains(p)) {
    ClosePalette(true);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  FLeftDown = true;
  FDraggedInComb = FDraggedBar = false;
  const int hit = ValidCell(HitTest(p.x(), p.y()));
  if (hit != cellNone) {
    HoverIndex = hit;
    repaint();
  } else {
    CombMouse(p, true);
  }
}

void TColorPopup::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // While a comb or the bar holds the mouse, cells under the pointer are ignored.
  const int hit = FCaptureMode ? cellNone : ValidCell(HitTest(p.x(), p.y()));
  SetHover(hit);
  if (hit == cellNone && FLeftDown && (event->buttons() & Qt::LeftButton)) CombMouse(p, false);
  if (FOwner->ShowHint) {
    const QString hint = HintAt(p);
    setToolTip(hint);
  }
}

void TColorPopup::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FLeftDown) return;
  const QPoint p = event->position().toPoint();
  FLeftDown = false;
  // Kept past the reset, so that a drag from a comb or the bar that ends over a cell does not
  // count as a click on it.
  const int mode = FCaptureMode;
  FCaptureMode = 0;
  const int hit = mode ? cellNone : ValidCell(HitTest(p.x(), p.y()));
  if (hit != cellNone) SelectedIndex = hit;
  // Uses the real height, because Expanded() already reflects the SelectedIndex set just above.
  const bool wasExpanded = height() > WindowRect.height();
  // A click on the custom entry or a drag on the bar leaves the palette open; with the custom
  // entry selected, a pick in a comb is what finishes it.
  if (SelectedIndex >= 0 || SelectedIndex == cellDefault || (SelectedIndex == cellCustom && FDraggedInComb)) {
    ClosePalette(false);
    return;
  }
  if (SelectedIndex == cellCustom && !wasExpanded) {
    UpdateSize();
    // The taller popup may no longer fit below its anchor, so it is placed again.
    if (FOwner->DroppedDown()) ShowBelow(FOwner->AnchorToParent && FOwner->parentWidget() ? FOwner->parentWidget()
                                                                                            : FOwner);
  }
  repaint();
}

// Walks a ring of default entry, cells 0 to last and custom entry, skipping entries without text.
// Up from cell 3 leaves the grid as Left from cell 0 does; Down from 35 leaves it when last is 39.
// Only the hover moves here; Enter or Space makes the choice.
void TColorPopup::MoveKey(int key) {
  const bool hasDefault = !DefaultText.empty(), hasCustom = !CustomText.empty();
  const int last = LastCell();
  const int cur = HoverIndex != cellNone ? HoverIndex : SelectedIndex;
  const int fromFirstBack = hasDefault ? cellDefault : hasCustom ? cellCustom : last;
  const int pastEnd = hasCustom ? cellCustom : hasDefault ? cellDefault : 0;
  int next = cur;
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      if (cur == cellDefault)
        next = hasCustom ? cellCustom : last;
      else if (cur == cellCustom || cur == cellNone)
        next = last;
      else if (key == Qt::Key_Left)
        next = cur == 0 ? fromFirstBack : cur - 1;
      else
        next = cur < Columns ? fromFirstBack : cur - Columns;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      if (cur == cellDefault || cur == cellNone)
        next = 0;
      else if (cur == cellCustom)
        next = hasDefault ? cellDefault : 0;
      else if (key == Qt::Key_Right)
        next = cur < last ? cur + 1 : pastEnd;
      else
        next = cur + Columns <= last ? cur + Columns : pastEnd;
      break;
  }
  SetHover(next);
}

void TColorPopup::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() & Qt::AltModifier) {
    const QChar letter = QChar(key).toUpper();
    if (!DefaultText.empty() && letter == Accelerator(DefaultText)) {
      SelectedIndex = cellDefault;
      ClosePalette(false);
    } else if (!CustomText.empty() && letter == Accelerator(CustomText) && SelectedIndex != cellCustom) {
      // Expands the palette and keeps it open, whereas the default entry's letter closes it at
      // once.
      SelectedIndex = cellCustom;
      UpdateSize();
      repaint();
    }
    return;
  }
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      SelectedIndex = HoverIndex;
      ClosePalette(false);
      break;
    case Qt::Key_Escape:
      ClosePalette(true);
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down:
      MoveKey(key);
      break;
    default:
      break;
  }
}

// SetDroppedDown clears its flag before it hides the popup, so this handler does not re-enter a
// close already under way.
void TColorPopup::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Closed from outside (focus lost, application deactivated): no change.
  if (!FClosing && FOwner->DroppedDown()) FOwner->SetDroppedDown(false);
}

// The colour is worked out before the popup closes and passed on afterwards, so handlers run by
// the close cannot alter the choice. Cancelling, or a custom entry with no cell chosen, passes
// nothing on; the remaining indices, cellNone included, ask for the default.
void TColorPopup::ClosePalette(bool cancel) {
  TColor color = clNone;
  bool askDefault = false;
  if (!cancel) {
    if (SelectedIndex >= 0 && SelectedIndex < 40)
      color = StandardPaletteColor(SelectedIndex);
    else if (SelectedIndex >= 40 && SelectedIndex <= 64)
      color = SystemColor(SelectedIndex - 40);
    else if (SelectedIndex == cellCustom)
      color = CustomColor();
    else
      askDefault = true;
  }
  FClosing = true;
  FOwner->SetDroppedDown(false);
  FClosing = false;
  if (color != clNone) FOwner->SetSelectionColor(color);
  if (askDefault) FOwner->DefaultSelect();
}

// Colour cells, comb cells and the bar answer directly. The two entries and blank space go through
// OnHint, which may change the text, and an empty result falls back on the picker's own tool tip.
QString TColorPopup::HintAt(const QPoint& p) const {
  const int cell = ValidCell(HitTest(p.x(), p.y()));
  if (cell >= 0 && cell < 40) return QStr(ColorToHexText(StandardPaletteColor(cell), true));
  if (cell >= 40) return QString::fromUtf8(kSystemNames[cell - 40]);
  std::string hint;
  if (cell == cellDefault) {
    hint = DefaultColor == clNone ? std::string() : ColorToHexText(DefaultColor, true);
  } else if (cell == cellCustom) {
    hint = CustomColor() == clNone ? std::string() : ColorToHexText(CustomColor(), true);
  } else if (Expanded()) {
    if (BarRect.contains(p)) return QStr(Format("%d%%", {RoundHalfEven(Brightness * 100)}));
    int index = 0;
    if (CombHit(p.x(), p.y(), index)) {
      const TColor c = index > 0 ? ColorComb[size_t(index - 1)].Color : GreyComb[size_t(-index - 1)].Color;
      return QStr(ColorToHexText(c, true));
    }
  }
  if (FOwner->OnHint) FOwner->OnHint(cell, hint);
  return hint.empty() ? FOwner->toolTip() : QStr(hint);
}

void TColorPopup::ShowBelow(QWidget* anchor) {
  const int h = height(), w = width();
  const QPoint anchorTop = anchor->mapToGlobal(QPoint(0, 0));
  int top = anchorTop.y() + anchor->height() - (ThemesActive ? 1 : 0);
  int left = anchorTop.x();
  const QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  const QRect s = screen ? screen->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
  // QRect::bottom() is the last row inside, hence the + 1. With a screen 1080 high, h = 150 and
  // top = 1000, the popup moves up to 930; if the anchor starts at 978 it would be covered, so the
  // popup goes above it, to 828.
  if (top + h > s.bottom() + 1) {
    top = s.bottom() + 1 - h;
    if (top < anchorTop.y()) top = anchorTop.y() - h;
  }
  // The left limit is applied last, so a popup wider than the screen keeps its left edge visible.
  left = std::max(s.left(), std::min(left, s.right() + 1 - w));
  // Placed once shown: the first show may otherwise shift a new window.
  if (!isVisible()) show();
  move(left, top);
  raise();
  activateWindow();
  setFocus();
}

// Swatch.

TColorPicker::TColorPicker(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  resize(45, 22);
  // The picker is the popup's Qt parent and deletes it, so the destructor has nothing to do.
  FPopup = new TColorPopup(this);
  FPopup->hide();
  if (name && *name)
    if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

TColorPicker::~TColorPicker() = default;

void TColorPicker::SetSelectionColor(TColor value) {
  // An equal colour does not raise OnChange, which also stops two controls that set each other
  // from looping.
  if (value == FSelectionColor) return;
  FSelectionColor = value;
  repaint();
  if (FDroppedDown) {
    // The new colour may open or close the combs, so the size has to follow the selection.
    FPopup->SelectColor(value);
    FPopup->UpdateSize();
    FPopup->update();
  }
  if (OnChange) OnChange();
}

void TColorPicker::SetMargin(int value) {
  FMargin = std::max(0, value);
  update();
}

// Layout runs even while the palette is closed, to keep the rectangles in step with the settings.
// An open palette is placed again because its size may have changed.
void TColorPicker::PaletteChanged() {
  FPopup->Layout();
  if (FDroppedDown) {
    FPopup->update();
    FPopup->ShowBelow(AnchorToParent && parentWidget() ? parentWidget() : this);
  }
}

std::string TColorPicker::CustomText() const { return FPopup->CustomText; }
void TColorPicker::SetCustomText(const std::string& value) {
  FPopup->CustomText = value;
  // Without its entry the custom selection would keep the palette expanded.
  if (value.empty() && FPopup->SelectedIndex == cellCustom) FPopup->SelectedIndex = cellNone;
  PaletteChanged();
}
std::string TColorPicker::DefaultText() const { return FPopup->DefaultText; }
void TColorPicker::SetDefaultText(const std::string& value) {
  FPopup->DefaultText = value;
  PaletteChanged();
}
bool TColorPicker::ShowSystemColors() const { return FPopup->ShowSystemColors; }
void TColorPicker::SetShowSystemColors(bool value) {
  FPopup->ShowSystemColors = value;
  PaletteChanged();
}
int TColorPicker::PopupSpacing() const { return FPopup->Spacing; }
void TColorPicker::SetPopupSpacing(int value) {
  FPopup->Spacing = std::max(0, value);
  PaletteChanged();
}

void TColorPicker::SetDroppedDown(bool value) {
  if (value == FDroppedDown) return;
  bool allowed = true;
  if (OnDropChanging) OnDropChanging(allowed);
  // A refusal leaves the palette as it is, open or closed, and OnDropChanged is not raised.
  if (!allowed) return;
  FDroppedDown = value;
  if (value) {
    FPopup->HoverIndex = cellNone;
    // The order matters: Layout may clear the combs that SelectColor searches, UpdateSize needs
    // the new selection, and ShowBelow places the popup by its final height.
    FPopup->Layout();
    FPopup->SelectColor(FSelectionColor);
    FPopup->UpdateSize();
    FPopup->ShowBelow(AnchorToParent && parentWidget() ? parentWidget() : this);
  } else {
    FPopup->hide();
  }
  if (OnDropChanged) OnDropChanged();
  update();
  // Reached on opening as well as on closing, so PaletteChangedRecently covers both.
  PaletteGuard.Closed();
}

// OnDefaultSelect is raised even when no default colour is set, so the owner can supply its own
// reaction.
void TColorPicker::DefaultSelect() {
  if (DefaultColor != clNone) SetSelectionColor(DefaultColor);
  if (OnDefaultSelect) OnDefaultSelect();
}

void TColorPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Transparent) p.fillRect(rect(), ToQColor(Color));
  const QRect r = rect().adjusted(FMargin, FMargin, -FMargin, -FMargin);
  if (r.isEmpty()) return;
  if (!isEnabled()) {
    p.fillRect(r, QBrush(ToQColor(clGrayText), Qt::Dense4Pattern));
    p.setPen(ToQColor(clGrayText));
    // A one-pixel pen draws the right and bottom sides one pixel beyond the given size, hence the
    // -1.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return;
  }
  const QColor fill = ToQColor(FSelectionColor == clNone ? clWindow : FSelectionColor);
  // The bottom and right strokes come last, so the bottom-left and top-right corners take their
  // colour.
  auto frame = [&](const QRect& f, TColor tl, TColor br) {
    p.fillRect(QRect(f.left(), f.top(), f.width(), 1), ToQColor(tl));
    p.fillRect(QRect(f.left(), f.top(), 1, f.height()), ToQColor(tl));
    p.fillRect(QRect(f.left(), f.bottom(), f.width(), 1), ToQColor(br));
    p.fillRect(QRect(f.right(), f.top(), 1, f.height()), ToQColor(br));
  };
  switch (IndicatorBorder) {
    case ibNone:
      p.fillRect(r, fill);
      break;
    case ibFlat:
      p.fillRect(r, fill);
      frame(r, clBtnShadow, clBtnShadow);
      break;
    case ibSunken:
      frame(r, clBtnShadow, clBtnHighlight);
      p.fillRect(r.adjusted(1, 1, -1, -1), fill);
      break;
    case ibRaised:
      frame(r, clBtnHighlight, clBtnShadow);
      p.fillRect(r.adjusted(1, 1, -1, -1), fill);
      break;
  }
}

void TColorPicker::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  FPressed = true;
  if (ClickDropDown) {
    repaint();
    SetDroppedDown(true);
  }
}

void TColorPicker::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !FPressed) return;
  FPressed = false;
  // A click needs both press and release on the swatch; moving off before letting go drops it.
  if (rect().contains(event->position().toPoint()) && OnClick) OnClick();
}
