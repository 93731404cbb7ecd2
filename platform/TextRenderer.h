#pragma once
// Text on a bitmap is drawn by a renderer the windowing layer installs, so
// pixel code needs no toolkit header. Without one, text draws nothing.
#include <string_view>

#include "platform/CanvasTools.h"
#include "platform/ScopedInstall.h"

class TTextRenderer {
 public:
  virtual ~TTextRenderer() = default;
  // Size of one line: width with charExtra added after every character, and
  // the cell height.
  virtual TSize TextExtent(const TFont& font, int charExtra, std::string_view text) = 0;
  // One line with its cell's top-left at (x, y), turned by the font's
  // Orientation about that point; only pixels inside clip change. A background
  // of clNone keeps the pixels between the glyphs.
  virtual void DrawText(TBitmap& target, const TRect& clip, int x, int y, std::string_view text,
                        const TFont& font, int charExtra, TColor background) = 0;
};

// Replaces the renderer (not owned; nullptr removes it).
void InstallTextRenderer(TTextRenderer* Renderer);
TTextRenderer* CurrentTextRenderer();
using TScopedTextRenderer = TScopedInstall<TTextRenderer, InstallTextRenderer, CurrentTextRenderer>;
