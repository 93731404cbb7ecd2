/*
 * Draws small repeating pictures pixel by pixel; LoadBuiltInTexture picks one drawing function by
 * name and hands out the bitmap it returns. The functions take no arguments and keep no state.
 * Irregular patterns get their scatter from Hash, which depends only on its coordinates and seed.
 * Sizes that are multiples of a pattern's period, such as 96 pixels for stripes 24 apart, let
 * copies join edge to edge.
 */
#include "raster/effects/BuiltInTextures.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

constexpr TColor Black = 0x000000, White = 0xFFFFFF, Red = 0x0000FF;
constexpr TColor LightGrey = 0xC0C0C0, DarkGrey = 0x606060, MidGrey = 0x909090;

// A fixed scatter, so every run draws the same textures.
uint32_t Hash(uint32_t X, uint32_t Y, uint32_t Seed) {
  // Unsigned arithmetic wraps modulo 2^32, which the mixing relies on; signed types would overflow
  // with undefined results.
  uint32_t H = X * 374761393u + Y * 668265263u + Seed * 2246822519u;
  H = (H ^ (H >> 13)) * 1274126177u;
  return H ^ (H >> 16);
}

TBitmap Blank(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// A line that wraps around the picture's edges, so the texture tiles without seams.
void WrappedLine(TBitmap& B, int X0, int Y0, int X1, int Y1, TColor C) {
  // Bresenham's line: DY is held negative, so the single Err term balances steps along both axes.
  const int DX = std::abs(X1 - X0), DY = -std::abs(Y1 - Y0);
  const int SX = X0 < X1 ? 1 : -1, SY = Y0 < Y1 ? 1 : -1;
  int Err = DX + DY;
  for (;;) {
    // The second modulo lifts negative remainders: at width 96, X0 = -3 lands on 93. X0 and Y0
    // themselves stay unwrapped, or the end test could miss its target.
    B.SetPixel(((X0 % B.Width()) + B.Width()) % B.Width(), ((Y0 % B.Height()) + B.Height()) % B.Height(), C);
    if (X0 == X1 && Y0 == Y1) break;
    const int E2 = 2 * Err;
    if (E2 >= DY) Err += DY, X0 += SX;
    if (E2 <= DX) Err += DX, Y0 += SY;
  }
}

TBitmap Grain() {
  TBitmap B = Blank(32, 32, White);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (Hash(x, y, 1) % 100 < 37) B.SetPixel(x, y, Black);
  return B;
}

TBitmap Zebra() {
  TBitmap B = Blank(96, 96, White);
  for (int y = 0; y < 96; ++y) {
    // Two full waves fit into 96 rows, so the row after the last would match row 0.
    const double Shift = 7 * std::sin(y * 2 * std::numbers::pi / 48);
    for (int x = 0; x < 96; ++x) {
      // Shift can reach -7 and fmod keeps the sign, so 96, four whole stripes, is added to keep
      // the value positive.
      const double P = std::fmod(x + Shift + 96, 24.0);
      if (P < 14.6) B.SetPixel(x, y, Black);
    }
  }
  return B;
}

TBitmap Cracks() {
  TBitmap B = Blank(96, 96, White);
  constexpr int N = 4, Cell = 24;
  auto Node = [](int I, int J, int& X, int& Y) {
    // The mask gives node 4 the jitter of node 0, 96 pixels further on, so cracks meet after
    // wrapping. Jitter runs from -6 to 6.
    X = I * Cell + int(Hash(I & 3, J & 3, 3) % 13) - 6;
    Y = J * Cell + int(Hash(I & 3, J & 3, 4) % 13) - 6;
  };
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      int X0, Y0, X1, Y1, X2, Y2;
      Node(i, j, X0, Y0);
      Node(i + 1, j, X1, Y1);
      Node(i, j + 1, X2, Y2);
      WrappedLine(B, X0, Y0, X1, Y1, Black);
      WrappedLine(B, X0, Y0, X2, Y2, Black);
      // A short branch inside the cell.
      WrappedLine(B, X0, Y0, X0 + Cell / 2, Y0 + int(Hash(i, j, 5) % Cell) - Cell / 4, Black);
    }
  return B;
}

TBitmap Zigzag() {
  TBitmap B = Blank(8, 9, White);
  // The term abs(x - 4) runs 4, 3, 2, 1, 0, 1, 2, 3 and is 4 again in the next copy, so the band
  // continues.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 8; ++x)
      if ((y + std::abs(x - 4)) % 9 < 2) B.SetPixel(x, y, Black);
  return B;
}

TBitmap FineMesh() {
  TBitmap B = Blank(6, 6, Red);
  for (int i = 0; i < 6; ++i) {
    B.SetPixel(i, 0, LightGrey);
    B.SetPixel(0, i, LightGrey);
    B.SetPixel(i, 1, DarkGrey);
    B.SetPixel(1, i, DarkGrey);
  }
  B.SetPixel(0, 0, White);
  return B;
}

TBitmap LargeMesh() {
  TBitmap B = Blank(20, 18, Red);
  const TColor Shades[3] = {White, MidGrey, Black};
  // Darker shades come later and win where the lines cross.
  for (int k = 0; k < 3; ++k) {
    for (int x = 0; x < 20; ++x) B.SetPixel(x, k, Shades[k]);
    for (int y = 0; y < 18; ++y) B.SetPixel(k, y, Shades[k]);
  }
  B.SetPixel(1, 1, LightGrey);
  return B;
}

TBitmap Grid() {
  TBitmap B = Blank(9, 9, Red);
  for (int i = 0; i < 9; ++i) {
    B.SetPixel(i, 1, White);
    B.SetPixel(1, i, White);
  }
  for (int i = 0; i < 9; ++i) {
    B.SetPixel(i, 0, Black);
    B.SetPixel(0, i, Black);
  }
  return B;
}

TBitmap Canvas() {
  TBitmap B = Blank(135, 71, White);
  for (int y = 0; y < 71; ++y)
    for (int x = 0; x < 135; ++x) {
      // Vertical threads are three rows on and three off; horizontal ones are five columns on and
      // five off.
      const bool Warp = x % 5 == 0 && (y / 3) % 2 == 0;
      const bool Weft = y % 4 == 0 && (x / 5) % 2 == 1;
      if (Warp || Weft || Hash(x, y, 8) % 100 < 8) B.SetPixel(x, y, Black);
    }
  return B;
}

}  // namespace

bool LoadBuiltInTexture(const std::string& Name, TBitmap& Texture) {
  TBitmap (*Make)() = nullptr;
  if (Name == "TXT1") Make = Grain;
  else if (Name == "TXT2") Make = Zebra;
  else if (Name == "TXT3") Make = Cracks;
  else if (Name == "TXT4") Make = Zigzag;
  else if (Name == "TXT5") Make = FineMesh;
  else if (Name == "TXT6") Make = LargeMesh;
  else if (Name == "TXT7") Make = Grid;
  else if (Name == "TXT8") Make = Canvas;
  if (!Make) return false;
  Texture = Make();
  return true;
}
