#pragma once
// Decoration painting on a canvas: tiles, gradient bars, panel gradients,
// glossy bands, separators, gripper dots, 3-D edges and the looks of TMyBevel.
// System colours are resolved first.
#include "platform/Canvas.h"

void TileBitmap(TCanvas& Canvas, const TRect& Rect, const TBitmap& Bitmap);
// The start colour is at the left (or top); the end colour is never reached.
void DrawGradientBar(TCanvas& Canvas, const TRect& Rect, TColor StartColor, TColor EndColor, bool Horizontal);
// Dark to light, repeating every Period rows counted from Rect's top minus Offset.
void DrawPanelGradient(TCanvas& Canvas, TColor Color, const TRect& Rect, int Offset, int Period);
void DrawGlossBand(TCanvas& Canvas, TColor Color, const TRect& Rect, int Offset, int Height);
// One glossy band per toolbar row of RowHeight.
void DrawGlossPanel(TCanvas& Canvas, TColor Color, const TRect& Rect, int RowHeight);
// Etched (two rows) unless coloured separators are on and Color is not clNone.
void DrawSeparatorLine(TCanvas& Canvas, TColor Color, int Y, int Right);
void DrawGripDot(TCanvas& Canvas, TColor Color, int X, int Y);
void DrawGripDots(TCanvas& Canvas, TColor Color, int X, int Top, int Height);

// 3-D edges in the classic colours; the flags combine like the platform's.
enum : unsigned {
  BDR_RAISEDOUTER = 1, BDR_SUNKENOUTER = 2, BDR_RAISEDINNER = 4, BDR_SUNKENINNER = 8,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER
};
enum : unsigned { BF_LEFT = 1, BF_TOP = 2, BF_RIGHT = 4, BF_BOTTOM = 8, BF_RECT = 15 };
// Answers the rectangle inside the edge.
TRect DrawEdge(TCanvas& Canvas, TRect Rect, unsigned Edge, unsigned Sides = BF_RECT);
// Width frames, each one pixel further in.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopLeft, TColor BottomRight, int Width);

enum TMyBevelStyle {
  bsFill, bsLine, bsSeparator, bsBox, bsFrame, bsGradient, bsGradientV, bsGradientH, bsDoubleGradient,
  bsLowered, bsRaised, bsShadowBox
};
// Rect is the whole control.
void DrawMyBevel(TCanvas& Canvas, const TRect& Rect, TMyBevelStyle Style, bool Horizontal, int BorderWidth,
                 TColor Color, TColor DrawColor);
