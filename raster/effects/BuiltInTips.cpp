/*
 * Draws brush tips and brush pictures as dark shapes on a small white square. Both public
 * functions blank the bitmap first, then choose a shape by index, so an unknown index leaves plain
 * white. Hard outlines are given as inside tests that Fill samples, while soft ones compute a
 * coverage per pixel; both end in Put, which turns coverage into grey. Coordinates are continuous,
 * with pixel X spanning X to X + 1 and Y growing downward.
 */
#include "raster/effects/BuiltInTips.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int N = TipGlyphSize;
constexpr double C = N / 2.0;  // the centre of the middle pixel is (10.5, 10.5)
constexpr double Pi = std::numbers::pi;

void Blank(TBitmap& B) {
  B = TBitmap(N, N, pf24bit);
  B.FillColor(clWhite);
}

// Grey from a coverage of 0 (white) to 1 (black).
void Put(TBitmap& B, int X, int Y, double Cover) {
  const int G = 255 - int(std::lround(std::clamp(Cover, 0.0, 1.0) * 255));
  uint8_t* P = B.ScanLine(Y) + 3 * X;
  // Taking the darker value means overlapping strokes never lighten each other. It relies on Blank
  // having set white first. X and Y must lie inside the picture, as nothing checks them here.
  P[0] = P[1] = P[2] = uint8_t(std::min<int>(P[0], G));
}

// A shape given by an inside test, antialiased over 4 x 4 samples a pixel.
template <class F>
void Fill(TBitmap& B, F Inside) {
  for (int Y = 0; Y < N; ++Y)
    for (int X = 0; X < N; ++X) {
      int Hits = 0;
      // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. With 8 of 16 inside, coverage
      // 0.5 gives grey 127.
      for (int J = 0; J < 4; ++J)
        for (int I = 0; I < 4; ++I) Hits += Inside(X + (I + 0.5) / 4, Y + (J + 0.5) / 4) ? 1 : 0;
      if (Hits) Put(B, X, Y, Hits / 16.0);
    }
}

// A soft disc: full up to Core, fading to nothing at Radius.
void SoftDisc(TBitmap& B, double Radius, double Core) {
  for (int Y = 0; Y < N; ++Y)
    for (int X = 0; X < N; ++X) {
      const double D = std::hypot(X + 0.5 - C, Y + 0.5 - C);
      // The division is reached only when Core < D < Radius, so the divisor is never zero. For
      // radius 3.5 and core 1.2, a pixel 2 from the centre gets 1.5 / 2.3, grey 89.
      if (D < Radius) Put(B, X, Y, D <= Core ? 1.0 : (Radius - D) / (Radius - Core));
    }
}

// Hard shapes sit on whole pixels, centred on the middle one.
void Square(TBitmap& B, int Side) {
  // Side 3 covers pixels 9 to 11. An odd side is needed for true centring, and a side above N
  // would write outside the picture.
  const int From = N / 2 - Side / 2;
  for (int Y = From; Y < From + Side; ++Y)
    for (int X = From; X < From + Side; ++X) Put(B, X, Y, 1);
}

void Disc(TBitmap& B, double Diameter) {
  Fill(B, [&](double X, double Y) { return std::hypot(X - C, Y - C) <= Diameter / 2; });
}

// Positive when P lies to the right of the direction A to B as seen on the picture, because Y
// grows downward.
double Cross(double AX, double AY, double BX, double BY, double PX, double PY) {
  return (BX - AX) * (PY - AY) - (BY - AY) * (PX - AX);
}

// Even-odd polygon test.
template <size_t K>
bool InPolygon(const double (&P)[K][2], double X, double Y) {
  bool In = false;
  for (size_t I = 0, J = K - 1; I < K; J = I++)
    if ((P[I][1] > Y) != (P[J][1] > Y) &&
        X < (P[J][0] - P[I][0]) * (Y - P[I][1]) / (P[J][1] - P[I][1]) + P[I][0])
      In = !In;
  return In;
}

double SegmentDistance(double AX, double AY, double BX, double BY, double X, double Y) {
  const double DX = BX - AX, DY = BY - AY;
  // Clamping measures points beyond an end from that end, giving round caps. A and B must differ,
  // or the divisor is zero.
  const double T = std::clamp(((X - AX) * DX + (Y - AY) * DY) / (DX * DX + DY * DY), 0.0, 1.0);
  return std::hypot(X - AX - T * DX, Y - AY - T * DY);
}

void Flower(TBitmap& B) {
  Fill(B, [](double X, double Y) {
    if (std::hypot(X - C, Y - C) <= 2.6) return true;
    for (int K = 0; K < 5; ++K) {
      // Petals start at the top and lie 72 degrees apart. Each begins 2.4 from the centre, just
      // inside the middle disc of 2.6, so no gap shows.
      const double A = -Pi / 2 + K * 2 * Pi / 5;
      if (std::hypot(X - C - 6 * std::cos(A), Y - C - 6 * std::sin(A)) <= 3.6) return true;
    }
    return false;
  });
}

// A radius that wanders with the angle, the edge fading over three pixels.
void Blot(TBitmap& B) {
  for (int Y = 0; Y < N; ++Y)
    for (int X = 0; X < N; ++X) {
      const double DX = X + 0.5 - C, DY = Y + 0.5 - C;
      const double A = std::atan2(DY, DX);
      // Whole multiples of A make the outline close without a step where atan2 jumps from Pi to
      // -Pi. R stays between 4.5 and 9.5.
      const double R = 7 + 1.6 * std::sin(3 * A + 0.4) + 0.9 * std::sin(5 * A + 1.3);
      const double D = std::hypot(DX, DY);
      if (D < R + 1.5) Put(B, X, Y, D <= R - 1.5 ? 0.9 : 0.9 * (R + 1.5 - D) / 3);
    }
}

void Starburst(TBitmap& B) {
  Fill(B, [](double X, double Y) {
    for (int K = 0; K < 12; ++K) {
      const double A = K * Pi / 6;
      // Long and short rays alternate, and both start 1.5 from the centre, which leaves the middle
      // open.
      const double L = K % 2 ? 6.5 : 9.5;
      if (SegmentDistance(C + 1.5 * std::cos(A), C + 1.5 * std::sin(A), C + L * std::cos(A), C + L * std::sin(A), X,
                          Y) <= 0.55)
        return true;
    }
    return false;
  });
}

void Star(TBitmap& B) {
  double P[10][2];
  for (int K = 0; K < 10; ++K) {
    const double A = -Pi / 2 + K * Pi / 5;
    const double R = K % 2 ? 4.0 : 9.8;
    P[K][0] = C + R * std::cos(A);
    // The 0.6 shift balances the margins: the top point is at 1.3 and the lowest points are near
    // 19.0 of 21.
    P[K][1] = C + 0.6 + R * std::sin(A);
  }
  Fill(B, [&](double X, double Y) { return InPolygon(P, X, Y); });
}

// Three drops, each a disc with a point upward.
void Drops(TBitmap& B) {
  struct TDrop {
    double X, Y, R;
  };
  const TDrop Ds[] = {{6, 14.5, 3.2}, {14.5, 16.5, 2.6}, {13, 7, 3.0}};
  Fill(B, [&](double X, double Y) {
    for (const TDrop& D : Ds) {
      if (std::hypot(X - D.X, Y - D.Y) <= D.R) return true;
      // The point: a triangle from the disc's sides to 2.2 radii above its centre.
      const double TX = D.X, TY = D.Y - 2.2 * D.R;
      // At 0.35 radii above the centre the disc's half width is about 0.94 radii, so the
      // triangle's base corners meet the circle.
      const double LX = D.X - D.R * 0.94, RX = D.X + D.R * 0.94, BY = D.Y - D.R * 0.35;
      if (Y >= TY && Y <= BY && Cross(LX, BY, TX, TY, X, Y) >= 0 && Cross(TX, TY, RX, BY, X, Y) >= 0) return true;
    }
    return false;
  });
}

void Arrow(TBitmap& B) {
  const double P[7][2] = {{1.5, 8.5}, {11.5, 8.5}, {11.5, 3.5}, {19.5, 10.5}, {11.5, 17.5}, {11.5, 12.5}, {1.5, 12.5}};
  Fill(B, [&](double X, double Y) { return InPolygon(P, X, Y); });
}

}  // namespace

void DrawTipGlyph(int Index, TBitmap& Glyph) {
  Blank(Glyph);
  switch (Index) {
    case 0: Put(Glyph, N / 2, N / 2, 1); break;
    case 1:
      Put(Glyph, N / 2, N / 2, 1);
      // The two passes reach the four side neighbours, grey 115, and the four corners, grey 191.
      for (int D = -1; D <= 1; D += 2) {
        Put(Glyph, N / 2 + D, N / 2, 0.55);
        Put(Glyph, N / 2, N / 2 + D, 0.55);
        Put(Glyph, N / 2 + D, N / 2 + D, 0.25);
        Put(Glyph, N / 2 + D, N / 2 - D, 0.25);
      }
      break;
    case 2: SoftDisc(Glyph, 3.5, 1.2); break;
    case 3: Disc(Glyph, 7); break;
    case 4: Disc(Glyph, 11); break;
    case 5: Disc(Glyph, 15); break;
    case 6: Square(Glyph, 3); break;
    case 7: Square(Glyph, 5); break;
    case 8: Square(Glyph, 9); break;
    default: break;
  }
}

void DrawBuiltInBrush(int Index, TBitmap& Picture) {
  Blank(Picture);
  switch (Index) {
    case 0: Flower(Picture); break;
    case 1: Blot(Picture); break;
    case 2: Starburst(Picture); break;
    case 3: Star(Picture); break;
    case 4: Drops(Picture); break;
    case 5: Arrow(Picture); break;
    default: break;
  }
}
