/*
 * Colours are plain integers with red in the low byte, and bit 31 marks an index into the classic
 * scheme instead of a colour. ColorToRGB must therefore run before the channel getters on any
 * value that may be a system colour. Rectangles store four edges rather than a size, and the
 * helpers here treat the right and bottom edges as outside.
 */
#pragma once
// Basic value types shared by every layer: colours, points, rectangles.
#include <cstdint>
#include <vector>

using TColor = int32_t;  // 0x00BBGGRR; system colours have bit 31 set

// Lies above the 24-bit colours but is not negative, so ColorToRGB returns it unchanged. Test for
// it before splitting channels: all three getters would read 255, which is white.
constexpr TColor clNone = 0x1FFFFFFF;
// Also passes through ColorToRGB unchanged; its three channels would read 0, as black does.
constexpr TColor clDefault = 0x20000000;
constexpr TColor clBlack = 0x000000;
// Red sits in the low byte, the reverse of the web's RRGGBB order: 0x000080 is red 128, not blue.
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

// System colours: 0x80000000 | the classic colour index.
constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
// Index 25 has no constant, but the scheme table keeps an entry for it so that later indexes stay
// aligned.
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
// The last index in the scheme table; a new constant above it also needs a table entry, or it
// resolves to black.
constexpr TColor clMenuBar = SystemColor(30);

// A system colour resolved through the fixed classic scheme; other colours pass unchanged.
TColor ColorToRGB(TColor color);

// Channels wrap instead of clamping: 256 becomes 0 and -1 becomes 255. The result never has bit 31
// set, so it cannot be taken for a system colour.
constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
// On an unresolved system colour this returns the index, for example 5 for clWindow.
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  constexpr TPoint() = default;
  constexpr TPoint(int32_t x, int32_t y) : X(x), Y(y) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;
  constexpr TSize() = default;
  constexpr TSize(int32_t w, int32_t h) : cx(w), cy(h) {}
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

struct TFloatPoint {
  double X = 0;
  double Y = 0;
  constexpr TFloatPoint() = default;
  constexpr TFloatPoint(double x, double y) : X(x), Y(y) {}
  // Exact comparison without a tolerance, so points computed in different ways may differ in the
  // last bits.
  friend constexpr bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};
using TFloatPointArray = std::vector<TFloatPoint>;

// Right and bottom are exclusive.
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int32_t l, int32_t t, int32_t r, int32_t b) : Left(l), Top(t), Right(r), Bottom(b) {}
  // Zero or negative when the edges meet or cross; check IsEmpty before using it as a size.
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  // This corner lies just outside the rectangle, so PtInRect is false for it.
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  // Compares edges, so two empty rectangles can still be unequal.
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return {l, t, r, b}; }
// Takes a size where Rect takes edges: Bounds(10, 20, 30, 40) has Right 40 and Bottom 60.
constexpr TRect Bounds(int32_t l, int32_t t, int32_t w, int32_t h) { return {l, t, l + w, t + h}; }
constexpr TPoint Point(int32_t x, int32_t y) { return {x, y}; }
// Two rectangles sharing an edge never both contain a point, and an empty rectangle contains none.
constexpr bool PtInRect(const TRect& r, TPoint p) {
  return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
}
// Windows semantics: false and an all-zero result when the intersection is empty.
bool IntersectRect(TRect& dst, const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty operand is ignored.
bool UnionRect(TRect& dst, const TRect& a, const TRect& b);
void OffsetRect(TRect& r, int dx, int dy);
void InflateRect(TRect& r, int dx, int dy);
