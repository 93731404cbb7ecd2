// Text layers: the rendering of a TTextData and the layer built from it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/Calque.h"
#include "document/CalqueInternal.h"
#include "document/PatternFiles.h"
#include "document/SelectionControl.h"
#include "document/TextData.h"
#include "platform/Canvas.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Rotation24.h"

using namespace calque;

namespace {

// The stored numbers are kept as they were; their ranges apply here.
constexpr int MinFontSize = 6, MaxFontSize = 999;
// Spacings are percentages of the size of a capital M, as RenderTextLayer applies them.
constexpr int MaxSpacing = 50;
constexpr int MaxAngle = 180;
constexpr int MaxBlur = 2;
constexpr int MaxShadowOffset = 50;
constexpr int MinShadowOpacity = 10;

int Clamped(int V, int Lo, int Hi) { return std::clamp(V, Lo, Hi); }

const TPoint OutlineOffsets[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
// The bevel reaches 2 pixels from the glyph and the outline 1; UpdateTextLayer widens its
// rectangle by 2 to hold both. A larger offset here needs a larger margin there.
const TPoint BevelDarkOffsets[] = {{1, 1}, {2, 2}};
const TPoint BevelLightOffsets[] = {{-1, -1}, {-2, -2}};

// FontStyle is a set of bits, so 5 is bold and underlined. The colour is fixed to black because
// the drawing serves as a mask; the text's own colour comes in with BuildTextImage.
void SetFontFromData(TFont& Font, const TTextData& D) {
  Font.Name = D.FontName;
  Font.SetSize(Clamped(D.FontSize, MinFontSize, MaxFontSize));
  TFontStyles Style;
  if (D.FontStyle & 1) Style.Include(fsBold);
  if (D.FontStyle & 2) Style.Include(fsItalic);
  if (D.FontStyle & 4) Style.Include(fsUnderline);
  if (D.FontStyle & 8) Style.Include(fsStrikeOut);
  Font.Style = Style;
  Font.Color = clBlack;
}

// Colour through the glyphs of B (dark = drawn) onto Dest, B's top-left at (X, Y).
void StampGlyphs(const TBitmap& B, TBitmap& Dest, int X, int Y, TColor Colour) {
  FillThroughMask24(B, WholeRect(B), Dest, X, Y, WholeRect(Dest), Colour, 100);
}

// The pattern file of the text, when it exists: asked of the hub without a
// failure message.
std::string PatternPath(const TTextData& D) {
  if (!D.UsePattern) return "";
  const std::string Path = FolderMacroToPath(D.PatternFile);
  return !Path.empty() && FileExists(Path) ? Path : "";
}

// The mask is the union of the glyphs and their shifted copies. R is in B's coordinates, so
// drawing at -R.Left, -R.Top moves R's corner to (0, 0). Since every stamp is black, their order
// does not matter here, unlike in BuildTextImage.
void BuildTextMask(const TTextData& D, const TBitmap& B, const TRect& R, TBitmap& Mask) {
  NewBitmap24(Mask, R.Width(), R.Height(), clWhite);
  if (D.Outline)
    for (TPoint O : OutlineOffsets) StampGlyphs(B, Mask, -R.Left + O.X, -R.Top + O.Y, clBlack);
  if (D.Bevel) {
    for (TPoint O : BevelDarkOffsets) StampGlyphs(B, Mask, -R.Left + O.X, -R.Top + O.Y, clBlack);
    for (TPoint O : BevelLightOffsets) StampGlyphs(B, Mask, -R.Left + O.X, -R.Top + O.Y, clBlack);
  }
  StampGlyphs(B, Mask, -R.Left, -R.Top, clBlack);
  const std::string Path = PatternPath(D);
  if (Path.empty()) return;
  try {
    TPatternFileHost* Host = CurrentPatternFileHost();
    if (!Host) return;
    // Must come right before the load, as it silences only the next file error.
    Host->SuppressNextFileError();
    TPattern32 Pattern;
    if (LoadPatternFromFile(Pattern, Path) && !Pattern.MaskIsEmpty())
      MaxMaskTiled24(Pattern.PatternMask, Mask, 0, 0, WholeRect(Mask));
  } catch (const std::exception&) {
    // The text stays without the pattern's transparency.
  }
}

// The pattern picture of the body, 24-bit; empty when it does not load.
TBitmap LoadBodyPattern(const std::string& Path) {
  TBitmap Picture;
  TPatternFileHost* Host = CurrentPatternFileHost();
  if (Path.empty() || !Host) return Picture;
  try {
    std::string Name = Path;
    Host->SuppressNextFileError();
    TBitmap Loaded;
    if (Host->OpenImageFile(Name, Loaded, Host->PatternsFolder()) > 0 && !Loaded.Empty()) CopyBitmap24(Loaded, Picture);
  } catch (const std::exception&) {
    // A picture that failed halfway is dropped, so the body falls back to the plain text colour.
    Picture.Clear();
  }
  return Picture;
}

// Paints the colours that BuildTextMask's shape will show. Later stamps cover earlier ones, so the
// order is outline, bevel, then body.
void BuildTextImage(const TTextData& D, const TBitmap& B, const TRect& R, TBitmap& Image, TColor& FillColor) {
  FillColor = TColor(D.Outline ? D.OutlineColor : D.TextColor);
  // The ground takes the outermost colour instead of white, because the half-transparent pixels at
  // antialiased edges show it.
  NewBitmap24(Image, R.Width(), R.Height(), FillColor);
  if (D.Outline)
    for (TPoint O : OutlineOffsets) StampGlyphs(B, Image, -R.Left + O.X, -R.Top + O.Y, TColor(D.OutlineColor));
  if (D.Bevel) {
    const TColor Dark = MixColors(TColor(D.TextColor), clBlack, 70);
    const TColor Light = MixColors(TColor(D.TextColor), clWhite, 70);
    // Dark copies go down and right, light ones up and left, as if lit from the top left. Only the
    // parts that stick out remain visible after the body is drawn.
    for (TPoint O : BevelDarkOffsets) StampGlyphs(B, Image, -R.Left + O.X, -R.Top + O.Y, Dark);
    for (TPoint O : BevelLightOffsets) StampGlyphs(B, Image, -R.Left + O.X, -R.Top + O.Y, Light);
  }
  // With an outline or bevel the pattern is held inside the glyphs, so their rims keep their
  // colours. Otherwise it fills the whole image and the mask alone gives the letters their shape.
  const TBitmap Pattern = LoadBodyPattern(PatternPath(D));
  if (Pattern.Empty())
    StampGlyphs(B, Image, -R.Left, -R.Top, TColor(D.TextColor));
  else if (D.Outline || D.Bevel)
    FillPatternThroughMask24(B, WholeRect(B), Image, -R.Left, -R.Top, WholeRect(Image), Pattern, 100);
  else
    FillPattern24(Pattern, Image, 0, 0, WholeRect(Image));
}

// TTextData::Render draws through here. A text that cannot be drawn leaves
// the layer as it was: it is asked again at the next paint.
class TLayerHelpersTextUpdater : public TTextLayerUpdater {
 public:
  // The "::" in the call is needed: without it the method would call itself, as its name hides the
  // free function.
  void UpdateTextLayer(TLayerItem& Layer) override {
    try {
      ::UpdateTextLayer(Layer);
    } catch (const std::exception&) {
    }
  }
};

}  // namespace

// Measures the lines on a 1 by 1 bitmap, sizes the bitmap to fit, draws the lines, then applies
// smoothing, blur, turn and inversion in that order. Numbers out of range are clamped here and
// Data is left untouched.
TBitmap RenderTextLayer(const TTextData& Data) {
  TBitmap B(1, 1, pf24bit);
  TCanvas C(B);
  SetFontFromData(C.Font, Data);
  const TSize M = C.TextExtent("M");
  // Slanted letters can lean out of their measured width, so an italic text gets the width of an M
  // on both sides.
  const int ItalicExtra = (Data.FontStyle & 2) ? M.cx : 0;
  // With an M 20 pixels wide, SpacingX 50 adds 10 pixels per character and -50 takes 10 away.
  const int CharExtra = Clamped(Clamped(Data.SpacingX, -MaxSpacing, MaxSpacing) * M.cx / 100, -M.cx, M.cx);
  const int LineExtra = Clamped(Clamped(Data.SpacingY, -MaxSpacing, MaxSpacing) * M.cy / 100, -M.cy, M.cy);
  const int LineHeight = M.cy + LineExtra;
  // Set before the lines are measured, so that the widths include it.
  C.SetTextCharacterExtra(CharExtra);

  int Widest = 0;
  for (const std::string& Line : Data.Lines) Widest = std::max(Widest, C.TextWidth(Line));
  int W = Widest + 2 * ItalicExtra + 6;
  int H = int(Data.Lines.size()) * LineHeight + 6;
  // Tighter spacing also shortens the last letter's and last line's share, though these still need
  // their full size. With M.cy 20, LineExtra -5 and two lines, H is 2 * 15 + 6 = 36, and the 5
  // given back makes 41: 3 + 15 + 20 + 3.
  if (CharExtra < 0) W -= CharExtra;
  if (LineExtra < 0) H -= LineExtra;

  const int Angle = Clamped(Data.Angle, -MaxAngle, MaxAngle);
  const int A = -Angle;
  const bool TrueType = Data.FontType == 4;
  // TrueType glyphs are turned by the font itself, which keeps them sharp. Other fonts are drawn
  // level and the finished bitmap is turned near the end.
  const bool TurnGlyphs = A != 0 && TrueType;
  const double a = A * std::numbers::pi / 180;
  const double Sin = std::sin(a), Cos = std::cos(a);
  // The bitmap takes the bounding box of the turned block: 200 by 50 at 90 degrees becomes 50 by
  // 200.
  if (TurnGlyphs)
    B.SetSize(int(std::abs(Round(H * Sin)) + std::abs(Round(W * Cos))),
              int(std::abs(Round(W * Sin)) + std::abs(Round(H * Cos))));
  else
    B.SetSize(W, H);
  B.FillColor(clWhite);

  C.Font.Quality = Data.Smooth ? fqAntialiased : fqNonAntialiased;
  // The orientation is in tenths of a degree and runs opposite to Data.Angle: 30 gives -300.
  C.Font.Orientation = TurnGlyphs ? A * 10 : 0;
  C.SetTextCharacterExtra(CharExtra);
  C.Brush.Style = bsClear;
  for (size_t i = 0; i < Data.Lines.size(); ++i) {
    const std::string& Line = Data.Lines[i];
    int w = C.TextWidth(Line);
    if (CharExtra < 0) w -= CharExtra;
    int x;
    switch (Clamped(Data.Alignment, 0, 2)) {
      case 1: x = (W - w) / 2; break;
      case 2: x = W - w - ItalicExtra - 3; break;
      default: x = 3 + ItalicExtra; break;
    }
    int y = 3 + int(i) * LineHeight;
    // Each line's start is turned about the block's centre, with dy counted upwards. For a 200 by
    // 50 block at Angle 90, the start (3, 3) gives dx -97 and dy 22, and lands at (47, 3) of the
    // 50 by 200 bitmap: the text runs down from the top right.
    if (TurnGlyphs) {
      const double dx = x - W / 2, dy = H / 2 - y;
      const int nx = int(Round(dx * Cos - dy * Sin)) + B.Width() / 2;
      y = B.Height() / 2 - int(Round(dx * Sin + dy * Cos));
      x = nx;
    }
    C.TextOut(x, y, Line);
  }

  if (Data.Bevel) SmoothMask24(B, WholeRect(B));
  const int Blur = Clamped(Data.Blur, 0, MaxBlur);
  if (Blur > 0) GaussianBlurMask(B, Blur + 1, WholeRect(B));
  if (A != 0 && !TrueType) RotateBitmap(B, true, clWhite, Angle, SamplingModeBilinear(true));
  // Inverted last, so that the white corners filled in by a turn change along with the rest of the
  // block.
  if (Data.Negative) Invert24(B, WholeRect(B));
  return B;
}

void UpdateTextLayer(TLayerItem& Layer) {
  const auto* D = dynamic_cast<const TTextData*>(Layer.LayerData.get());
  if (!D) return;
  const TBitmap B = RenderTextLayer(*D);
  if (B.Empty()) return;
  TRect R;
  FindTrimRect(B, 0, clWhite, R);
  // The shifted copies reach up to 2 pixels beyond the glyphs' own bounds and would be cut off
  // without this.
  if (D->Outline || D->Bevel) InflateRect(R, 2, 2);
  // Built aside, so that a failure leaves the layer as it was.
  TBitmap Mask, Image;
  TColor FillColor;
  BuildTextMask(*D, B, R, Mask);
  BuildTextImage(*D, B, R, Image, FillColor);
  ClipMaskByMask(Image, &Mask);

  Layer.Mask = std::move(Mask);
  Layer.Image = std::move(Image);
  Layer.FillColor = FillColor;
  Layer.Opacity = uint8_t(Clamped(D->Opacity, 0, 100));
  TShadowParams& S = Layer.ShadowParams;
  S.Enabled = D->Shadow;
  // With the shadow off, its other values stay in the layer as they were.
  if (D->Shadow) {
    S.Color = D->ShadowColor;
    S.DX = Clamped(D->ShadowDX, -MaxShadowOffset, MaxShadowOffset);
    S.DY = Clamped(D->ShadowDY, -MaxShadowOffset, MaxShadowOffset);
    S.Opacity = Clamped(D->ShadowOpacity, MinShadowOpacity, 100);
    S.Blur = Clamped(D->ShadowBlur, 0, MaxShadowBlur);
    S.Noise = D->ShadowDiffusion;
  }
}

void ApplyTextLayer(TEditContext& Ctx, const std::string& Name, std::unique_ptr<TTextData> Data, bool IsNew, const TRect& R) {
  if (IsNew) {
    if (!Data) return;
    // Data is handed over here and is null afterwards; the text is read back from the layer's
    // LayerData. The new layer is now the active one, which the next line relies on.
    Ctx.Navigator.AddTextLayer(std::move(Data), Name);
  }
  TLayerItem* L = Ctx.Document.GetActiveLayer();
  if (!L) return;
  // A text that draws nothing leaves the layer's picture as it was; a new
  // layer must still not stay at the opacity 0 it was added with.
  if (IsNew)
    if (const auto* T = dynamic_cast<const TTextData*>(L->LayerData.get()))
      L->Opacity = uint8_t(Clamped(T->Opacity, 10, 100));
  // When the text draws, this sets the opacity again from 0 to 100, so the floor of 10 above lasts
  // only for a text that draws nothing: a stored 5 is first raised to 10, then becomes 5.
  UpdateTextLayer(*L);
  if (IsNew) {
    const TRect Image = WholeRect(L->Image);
    // Placed after the drawing, since centring needs the drawn picture's size.
    L->Position = R == CanvasRect(Ctx.Document) ? CenterRectInVisibleArea(Ctx, Image).TopLeft()
                                          : PlaceRectAtSelection(Ctx, R, true).TopLeft();
  } else if (TCommandHost* Commands = Ctx.Window) {
    Commands->InvalidateImage();
    Commands->AfterCommandRefresh();
  }
}

void TextToSelection(TEditContext& Ctx, const TTextData& Data, bool Centre) {
  if (!Ctx.Document.SelectionControl) return;
  TSelectionControl& Sel = *Ctx.Document.SelectionControl;
  const TBitmap B = RenderTextLayer(Data);
  TShapeManager Traced;
  TRect R;
  Traced.OutlineFromMask(&B, 128, R);
  // Nothing drawn: the selection stays as it was.
  if (R.IsEmpty()) return;
  Sel.Outline.Assign(Traced);
  Sel.SetShape(ssBitmap);
  // An inversion left from the earlier selection would select everything except the text.
  Sel.SetInverted(false);
  const TPoint At = Ctx.Layer() ? Ctx.Layer()->Position : TPoint();
  // Only the size of R is kept when not centred; its place inside the rendered block, with the
  // 3-pixel margin, does not count.
  Sel.SetSelectionRect(Centre ? CenterRectInVisibleArea(Ctx, R) : Bounds(At.X, At.Y, R.Width(), R.Height()));
  if (TCommandHost* Commands = Ctx.Window) Commands->ShowSelection();
}

void InstallLayerTextUpdater() {
  // Static because its address is registered and must stay valid for the whole run; a second call
  // registers the same object.
  static TLayerHelpersTextUpdater Updater;
  InstallTextLayerUpdater(&Updater);
}
