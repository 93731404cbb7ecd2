/*
 * Paints the pictures a colour is picked from and turns a point back into its colour. Palette 0 is
 * a grid of fixed colours; the other pictures are computed per pixel. Painting and picking work
 * out the grid cell separately, so a change of layout must reach both. Picking in a computed
 * palette reads the bitmap, which must be drawn first.
 */
#include "tools/Swatches.h"

#include "raster/pixels/ColorUtils.h"

const TColor SwatchGrid[40] = {
    0x000000, 0x003399, 0x003333, 0x003300, 0x663300, 0x800000, 0x993333, 0x333333,
    0x000080, 0x0066FF, 0x008080, 0x008000, 0x808000, 0xFF0000, 0x996666, 0x808080,
    0x0000FF, 0x0099FF, 0x00CC99, 0x669933, 0xCCCC33, 0xFF6633, 0x800080, 0x969696,
    0xFF00FF, 0x00CCFF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFFCC00, 0x663399, 0xC0C0C0,
    0xCC99FF, 0x99CCFF, 0x99FFFF, 0xCCFFCC, 0xFFFFCC, 0xFFCC99, 0xFF99CC, 0xFFFFFF,
};

namespace {

// Pixels are stored blue, green, red, while TColor keeps red in its low byte: 0x0000FF is written
// as 0, 0, 255.
void Put(TBitmap& B, int X, int Y, TColor C) {
  uint8_t* P = B.ScanLine(Y) + 3 * X;
  P[0] = uint8_t(C >> 16);
  P[1] = uint8_t(C >> 8);
  P[2] = uint8_t(C);
}

// Num must stay within 0 to Den, or a channel would spill into its neighbour.
TColor Mix(TColor A, TColor B, int Num, int Den) {
  auto Ch = [&](int Shift) {
    const int a = (A >> Shift) & 0xFF, b = (B >> Shift) & 0xFF;
    return TColor(a + (b - a) * Num / (Den ? Den : 1)) << Shift;
  };
  return Ch(0) | Ch(8) | Ch(16);
}

constexpr TColor Ramps[7] = {0x808080, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFFFF00, 0xFF00FF};

// The added pixel allows for a missing last frame line: a width of 127 gives cells of 16, not 15.
int CellWidth(const TBitmap& B) { return (B.Width() + 1) / 8; }
int CellHeight(const TBitmap& B) { return (B.Height() + 1) / 5; }

}  // namespace

void DrawSwatchPalette(TBitmap& B, int Index) {
  const int W = B.Width(), H = B.Height();
  if (W <= 0 || H <= 0) return;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      TColor C = clWhite;
      if (Index == 0) {
        const int CW = CellWidth(B), CH = CellHeight(B);
        const int Col = CW ? X / CW : 0, Row = CH ? Y / CH : 0;
        const bool Frame = CW && CH && (X % CW == CW - 1 || Y % CH == CH - 1 || X % CW == 0 || Y % CH == 0);
        C = Col < 8 && Row < 5 ? (Frame ? TColor(0xC0C0C0) : SwatchGrid[Row * 8 + Col]) : TColor(0xC0C0C0);
      } else if (Index == 1) {
        C = HSVToColor(X * 360 / W, 255, 255);
      } else if (Index >= 2 && Index <= 8) {
        const TColor Base = Ramps[Index - 2];
        const int Split = W * 2 / 3;
        // With W at 90, black reaches the base colour at X 60, then climbs to 29/30 of the way to
        // white at X 89.
        C = X < Split ? Mix(0x000000, Base, X, Split) : Mix(Base, 0xFFFFFF, X - Split, W - Split);
      } else {
        const TColor To = Index == 9 ? 0x0000FF : Index == 10 ? 0x008000 : 0xFFFF00;
        C = Mix(0x00FFFF, To, X, W > 1 ? W - 1 : 1);
      }
      Put(B, X, Y, C);
    }
}

void DrawHueStrip(TBitmap& B) {
  for (int Y = 0; Y < B.Height(); ++Y) {
    const TColor C = HSVToColor(Y * 360 / B.Height(), 255, 255);
    for (int X = 0; X < B.Width(); ++X) Put(B, X, Y, C);
  }
}

TColor SwatchColorAt(const TBitmap& B, int Index, int X, int Y) {
  if (X < 0 || Y < 0 || X >= B.Width() || Y >= B.Height()) return clNone;
  if (Index == 0) {
    const int CW = CellWidth(B), CH = CellHeight(B);
    // Pixels left over past the eighth column or fifth row give clNone: at width 134 cells are 16
    // wide, so X 128 is column 8.
    const int Col = CW ? X / CW : 0, Row = CH ? Y / CH : 0;
    return Col < 8 && Row < 5 ? SwatchGrid[Row * 8 + Col] : clNone;
  }
  const uint8_t* P = B.ScanLine(Y) + 3 * X;
  return TColor(P[2]) | TColor(P[1]) << 8 | TColor(P[0]) << 16;
}
