/*
 * Applies the clip rectangle to single-pixel access and text. ClipRect is the shared gate: the
 * pixel and text drawing methods ask it for the area they may touch, and it trims the stored
 * rectangle to the bitmap on each call. Text is measured and drawn by whatever CurrentTextRenderer
 * returns. With no renderer, extents are a default TSize and no glyphs appear. Callers set Font,
 * Brush and the character spacing first, since they are read at the time of the call.
 */
#include "platform/Canvas.h"

#include <algorithm>

#include "platform/CanvasSpans.h"
#include "platform/Numerics.h"
#include "platform/TextRenderer.h"


int TFont::Size() const { return -MulDiv(FHeight, 72, PixelsPerInch); }
// Heights are stored negative. At 96 pixels per inch, 12 points become -16, and Size turns -16
// back into 12.
void TFont::SetSize(int points) { FHeight = -MulDiv(points, PixelsPerInch, 72); }

TRect TCanvas::ClipRect() const {
  const TRect whole(0, 0, FBitmap.Width(), FBitmap.Height());
  if (!FClipSet) return whole;
  TRect r;
  IntersectRect(r, FClip, whole);
  return r;
}

void TCanvas::SetClipRect(const TRect& r) {
  FClip = r;
  FClipSet = true;
}

// Starts from the effective clip, so with none set it narrows the whole picture. Afterwards a clip
// counts as set.
void TCanvas::IntersectClipRect(const TRect& r) {
  TRect c;
  IntersectRect(c, ClipRect(), r);
  SetClipRect(c);
}

void TCanvas::ResetClipRect() { FClipSet = false; }

TColor TCanvas::GetPixel(int x, int y) const {
  if (!PtInRect(ClipRect(), TPoint(x, y))) return -1;
  return FBitmap.GetPixel(x, y);
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  if (PtInRect(ClipRect(), TPoint(x, y))) FBitmap.SetPixel(x, y, color);
}

namespace {
// clNone tells the renderer to leave the background alone; only a solid brush without a bitmap
// yields a colour.
TColor TextBackground(const TBrush& brush) {
  return brush.Style == bsSolid && !brush.Bitmap ? ColorToRGB(brush.Color) & 0xFFFFFF : clNone;
}

// Empty lines are kept because they take up height: "a\r\n\nb" gives "a", "" and "b", and empty
// text gives one empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
}  // namespace

TSize TCanvas::TextExtent(const std::string& text) {
  TTextRenderer* renderer = CurrentTextRenderer();
  return renderer ? renderer->TextExtent(Font, FCharExtra, text) : TSize();
}

int TCanvas::TextWidth(const std::string& text) { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) { return TextExtent(text).cy; }

void TCanvas::TextOut(int x, int y, const std::string& text) {
  if (TTextRenderer* renderer = CurrentTextRenderer()) {
    const TRect clip = ClipRect();
    if (!clip.IsEmpty()) renderer->DrawText(FBitmap, clip, x, y, text, Font, FCharExtra, TextBackground(Brush));
  }
  // The pen advances even when the clip is empty and nothing was drawn.
  MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  TRect clip;
  if (!IntersectRect(clip, ClipRect(), r)) return;
  // The whole rectangle takes the background, as an opaque clipped text output does.
  if (TextBackground(Brush) != clNone) {
    TSpans spans(clip);
    spans.AddRect(clip);
    TSpanFill::FromColor(Brush.Color).Paint(FBitmap, spans, pmCopy);
  }
  if (TTextRenderer* renderer = CurrentTextRenderer())
    renderer->DrawText(FBitmap, clip, x, y, text, Font, FCharExtra, clNone);
}

void TCanvas::TextRect(const TRect& r, const std::string& text, unsigned format) {
  TTextRenderer* renderer = CurrentTextRenderer();
  if (!renderer) return;
  TRect clip = ClipRect();
  if (!(format & tfNoClip) && !IntersectRect(clip, clip, r)) return;
  if (clip.IsEmpty()) return;
  const std::vector<std::string> lines =
      (format & tfSingleLine) ? std::vector<std::string>{text} : SplitLines(text);
  // One height serves every line, so empty lines advance as far as full ones.
  const int lineHeight = TextHeight("M");
  const int blockHeight = lineHeight * int(lines.size());
  int y = r.Top;
  // With top 10, height 50 and two lines of 16, y is 10 + (50 - 32) / 2 = 19. A block taller than
  // r starts above its top.
  if (format & tfVerticalCenter)
    y = r.Top + (r.Height() - blockHeight) / 2;
  else if (format & tfBottom)
    y = r.Bottom - blockHeight;
  const TColor background = TextBackground(Brush);
  for (const std::string& line : lines) {
    const int w = TextWidth(line);
    int x = r.Left;
    if (format & tfCenter)
      x = r.Left + (r.Width() - w) / 2;
    else if (format & tfRight)
      x = r.Right - w;
    renderer->DrawText(FBitmap, clip, x, y, line, Font, FCharExtra, background);
    y += lineHeight;
  }
}
