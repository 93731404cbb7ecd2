#pragma once
// The brush pictures drawn in code, black paint on white, 21 x 21 each:
// the nine fixed tips of the brush page (one-pixel dot, soft three-pixel dot,
// soft disc of about 7, discs of 7, 11 and 15, squares of 3, 5 and 9) and the
// six built-in brushes of the brush list (flower, soft irregular blot,
// starburst of lines, star, drops, arrow).
#include "platform/Bitmap.h"

constexpr int TipGlyphSize = 21;
constexpr int TipGlyphCount = 9;
constexpr int BuiltInBrushCount = 6;

// Index outside 0 .. TipGlyphCount - 1: a white picture.
void DrawTipGlyph(int Index, TBitmap& Glyph);
// Index outside 0 .. BuiltInBrushCount - 1: a white picture.
void DrawBuiltInBrush(int Index, TBitmap& Picture);
