/*
 * Writes a line of text in a band across a picture, over its pixels or in rows added above or
 * below. StampCopyright fixes the band first, then tints it, expands the macros, draws the text
 * and finally blends the saved pixels back for partial opacity. That order matters, since the copy
 * must predate the tint and the macros report the final size.
 */
#include "raster/effects/TextStamp24.h"

#include <algorithm>
#include <cctype>

#include "platform/Files.h"
#include "platform/TextRenderer.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"

namespace {

// Only Text is folded. The casts keep bytes above 127 from reaching tolower as negative values,
// which is undefined.
bool SameIgnoringCase(const std::string& Text, size_t At, const std::string& Key) {
  if (At + Key.size() > Text.size()) return false;
  for (size_t i = 0; i < Key.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(Text[At + i])) != static_cast<unsigned char>(Key[i])) return false;
  return true;
}

// Key is lower case ASCII.
std::string ReplaceIgnoringCase(const std::string& Text, const std::string& Key, const std::string& Value) {
  // One pass that does not rescan what it inserts. Key must not be empty, or i would never
  // advance.
  std::string Out;
  Out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    if (SameIgnoringCase(Text, i, Key)) {
      Out += Value;
      i += Key.size();
    } else {
      Out += Text[i++];
    }
  }
  return Out;
}

}  // namespace

std::string ExpandCopyrightMacros(const std::string& Text, const std::string& FileName, const std::string& Date,
                                  int Width, int Height) {
  const std::string Name = ExtractFileName(FileName);
  // For "photo.jpg" this inserts "photo" and the next pass "photo.jpg". The closing bracket keeps
  // the two keys apart, so neither matches the other.
  std::string S = ReplaceIgnoringCase(Text, "<#n>", ChangeFileExt(Name, ""));
  S = ReplaceIgnoringCase(S, "<#ne>", Name);
  S = ReplaceIgnoringCase(S, "<#d>", Date);
  S = ReplaceIgnoringCase(S, "<#w>", std::to_string(Width));
  return ReplaceIgnoringCase(S, "<#h>", std::to_string(Height));
}

// Without a renderer the height is 0, which leaves a band of 2 rows at the top or bottom and none
// in the centre.
int StampTextHeight(const TFont& Font) {
  TTextRenderer* Renderer = CurrentTextRenderer();
  return Renderer ? Renderer->TextExtent(Font, 0, "M").cy : 0;
}

// Returns the number of rows added above the picture, by which earlier y coordinates have moved; 0
// unless the band is outside at the top.
int StampCopyright(TBitmap& Picture, const std::string& FileName, const std::string& Date,
                   const TStampOptions& Options) {
  if (Picture.Empty()) return 0;
  if (Picture.PixelFormat() != pf24bit) Picture.SetPixelFormat(pf24bit);
  const int H = StampTextHeight(Options.Font);
  const bool Outside = Options.Outside && Options.Position != spCenter;
  int TopBand = 0;
  if (Outside) {
    TBitmap Grown(Picture.Width(), Picture.Height() + H + 2, pf24bit);
    if (Options.Position == spTop) TopBand = H + 2;
    PasteBitmap24(Picture, Grown, 0, TopBand);
    Picture = std::move(Grown);
  }
  const int W = Picture.Width(), PH = Picture.Height();
  TRect B;
  switch (Options.Position) {
    case spTop: B = TRect(0, 0, W, H + 2); break;
    case spCenter: {
      const int Top = (PH - H) / 2;
      B = TRect(0, Top, W, Top + H);
      break;
    }
    default: B = TRect(0, PH - (H + 2), W, PH); break;
  }
  // A picture lower than the band cuts it: height 10 with H = 16 centred gives -3..13, cut to
  // 0..10.
  B = TRect(0, std::max(B.Top, 0), W, std::min(B.Bottom, PH));
  if (B.Bottom <= B.Top) return TopBand;
  TBitmap Kept;
  const bool Faded = !Outside && Options.Opacity < 100;
  // An outside band has no picture beneath it to show through, so Opacity is ignored there.
  if (Faded) CropBitmap(Picture, Kept, B);
  if (Options.Background) TintToColor24(Picture, Options.BackgroundColor, 100, B);
  if (TTextRenderer* Renderer = CurrentTextRenderer()) {
    const std::string Text = ExpandCopyrightMacros(Options.Text, FileName, Date, W, PH);
    const TRect Clip(B.Left + 2, B.Top, B.Right - 2, B.Bottom);
    if (!Text.empty() && Clip.Right > Clip.Left) {
      const TSize Extent = Renderer->TextExtent(Options.Font, 0, Text);
      int X = Clip.Left;
      // Text wider than Clip gives a negative half: 120 in a Clip of 2..98 starts at -10,
      // overhanging both sides equally.
      if (Options.Alignment == saCenter) X = Clip.Left + (Clip.Right - Clip.Left - Extent.cx) / 2;
      else if (Options.Alignment == saRight) X = Clip.Right - Extent.cx;
      const int Y = B.Top + (B.Bottom - B.Top - Extent.cy) / 2;
      Renderer->DrawText(Picture, Clip, X, Y, Text, Options.Font, 0, clNone);
    }
  }
  // The original goes back over the stamp at the complement: Opacity 30 pastes it at 70 percent.
  if (Faded) PasteRegionOpacity24(Kept, TRect(0, 0, Kept.Width(), Kept.Height()), Picture, B.Left, B.Top, B,
                                  100 - std::clamp(Options.Opacity, 0, 100));
  return TopBand;
}
