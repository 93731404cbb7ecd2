/*
 * Ties the direct items of the Filter and Adjust menus to pixel work with fixed settings. Two
 * constant tables hold a row per item; the row names the work function, which changes W.Picture
 * inside W.R and may read the unchanged pixels from W.Before or W.Source(). The rows share one
 * rule, PixelCommandsAvailable, which decides whether the item can run. InstallFilterCommands
 * copies nothing by hand: it passes both tables to the registry and then calls the installers of
 * the dialog items, while the two span functions give the same rows to the menu code.
 */
#include "filters/commands/FilterCommands.h"

#include "filters/commands/FilterBarCommands.h"

#include "filters/dialogs/KernelDialog.h"
#include "filters/dialogs/MaskDialogs.h"
#include "filters/dialogs/AdjustDialogs.h"
#include "filters/dialogs/AlphaDialogs.h"
#include "filters/dialogs/CellDialogs.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/dialogs/ToneDialogs.h"
#include "filters/dialogs/TransformDialogs.h"
#include "filters/image/ImageCommands.h"
#include "filters/size/FrameDialogs.h"
#include "filters/size/SizeDialogs.h"

#include <cstring>
#include <exception>

#include "document/EditContext.h"
#include "document/CommandHost.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/PaletteColors.h"
#include "document/SelMask.h"
#include "document/UndoList.h"
#include "document/LastFilter.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/BuiltInTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/kernels/AutoTones24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "widgets/DialogHost.h"
#include "widgets/FoncUtils.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

// A TColor keeps red in its low byte, so 0x0000FF is pure red and not blue. ApplyResourceTexture
// uses it as the key colour of tiled textures. Inside Colorise the template parameter of the same
// name hides this constant.
constexpr TColor Red = 0x0000FF;

// Pixel work of the table, one function per row.
void Soften(TCommandWork& W) { ApplyKernel3x3(W.Picture, KernelSoften, 100, W.R); }
void Blur(TCommandWork& W) { BoxBlur3x3(W.Picture, W.R); }
void SmoothWork(TCommandWork& W) { Smooth24(W.Picture, 100, W.R); }
// W.Before is passed next to W.Picture so that the routine has the pixels from before the command
// at hand while it writes the result.
void SharperEdges(TCommandWork& W) { FiltreContoursNet(W.Picture, W.Before, W.R); }
void Sharpen(TCommandWork& W) { ApplyKernel3x3(W.Picture, KernelSharpen, 100, W.R); }
void InnerBlur(TCommandWork& W) { FiltreFlouInt(W.Picture, W.Before, W.R); }
void ReliefSoft(TCommandWork& W) { ApplyKernel3x3(W.Picture, KernelEmbossSoft, 100, W.R); }
void ReliefWork(TCommandWork& W) { ApplyKernel3x3(W.Picture, KernelEmboss, 100, W.R); }
void ReliefStrong(TCommandWork& W) { ApplyKernel3x3(W.Picture, KernelEmbossMore, 77, W.R); }
// Reads W.Source() and writes W.Picture instead of working in place. The works whose rows are
// wrapped in PerPixel all have this form, so keep it when changing one of them.
void Saturate(TCommandWork& W) { Saturation24(W.Source(), W.Picture, 50, W.R); }
void Desaturate(TCommandWork& W) { Saturation24(W.Source(), W.Picture, -70, W.R); }
void Grey(TCommandWork& W) { Grayscale24(W.Source(), W.Picture, W.R); }
// The grey pass makes the three channels equal, so the tint comes from the unequal gammas alone:
// 1.2 for red, 1 for green, 0.5 for blue. In the reverse order the grey pass would remove the tint
// again. Both steps work in place because the second needs the result of the first.
void Sepia(TCommandWork& W) {
  Grayscale24(W.Picture, W.R);
  GammaRGB24(W.Picture, 1.2, 1, 0.5, W.R);
}
// Two gamma curves in a row multiply: red and green end near 0.5 x 0.6 = 0.3 and blue near 0.5 x
// 1.1 = 0.55. Blue stays closest to the neutral value 1, which gives the blue cast.
void Night(TCommandWork& W) {
  Gamma24(W.Picture, 0.5, W.R);
  GammaRGB24(W.Picture, 0.6, 0.6, 1.1, W.R);
}
// By the same product, red ends near 0.5 x 3 = 1.5 while green and blue end near 0.5 x 0.9 = 0.45.
// Red thus lands on the other side of the neutral 1 from the two others, and the picture turns
// red.
void Sunset(TCommandWork& W) {
  Gamma24(W.Picture, 0.5, W.R);
  GammaRGB24(W.Picture, 3, 0.9, 0.9, W.R);
}
// The tint is a template argument, so each colour is a function of its own with the signature the
// table's rows need. The picture is greyed first, so its old hues do not mix with the tint. For
// example <10, 10, -88> raises red and green a little and lowers blue strongly, which gives
// yellow.
template <int Red, int Green, int Blue>
void Colorise(TCommandWork& W) {
  Grayscale24(W.Picture, W.R);
  BrightnessRGB24(W.Picture, Red, Green, Blue, W.R);
}
void InkedEdges(TCommandWork& W) { FiltreContoursEncres(W.Picture, W.R); }
void WhiteFog(TCommandWork& W) { FiltreBrume(W.Picture, clWhite, 50, W.R); }
void BlackFog(TCommandWork& W) { FiltreBrume(W.Picture, clBlack, 50, W.R); }
// The blur must come first: W.Before still holds the sharp pixels, and they are then laid over the
// blurred ones at opacity 33. A channel that is 200 in the original and 100 after the blur ends
// near 100 + 0.33 x 100 = 133, so detail stays visible under a soft glow.
void ArtBlur(TCommandWork& W) {
  GaussianBlur24(W.Picture, 7, W.R);
  PasteRegionOpacity24(W.Before, W.R, W.Picture, W.R.Left, W.R.Top, W.R, 33);
}
void Fragment(TCommandWork& W) { FiltreFragmenter(W.Picture, W.Before, W.R); }

// With a layer mask the mask is deformed too: the corners become transparent
// and their colour spreads from the ellipse's edge, so the edge blends.
void Ellipse(TCommandWork& W) {
  if (!W.Layer.Mask.Empty()) {
    TProgressPasses Passes(3);
    // The mask is deformed from its own earlier state, as the picture is from W.Before. This is
    // the one work here that writes the mask, which is why its row carries ukImageMask where the
    // others carry ukImage; with ukImage the undo kind would not name the mask.
    TransformEllipse(W.Ctx.BeforeMask(), W.Layer.Mask, clWhite, W.R, 1);
    TransformEllipse(W.Before, W.Picture, clWhite, W.R, 0);
    // The key colour has to be the one the previous call gave to the uncovered corners, here
    // clWhite, or the fill would not find them. The last deformation then passes clNone instead of
    // a colour, so that the corners keep what was spread into them.
    FillKeyColorFromNeighbours(W.Picture, 1, clWhite, W.R);
    TransformEllipse(W.Before, W.Picture, clNone, W.R, 2);
  } else {
    // Without a mask nothing can make the corners transparent, so they are filled with a palette
    // colour instead.
    TransformEllipse(W.Before, W.Picture, GetPaletteColor(true), W.R, 2);
  }
}
void Glass(TCommandWork& W) { FiltreVerre(W.Picture, W.Before, 7, W.R); }
void Reflection(TCommandWork& W) { TransformReflection(W.Before, W.Picture, 6, 10, clWhite, W.R); }
void Diffusion(TCommandWork& W) { Diffuse24(W.Picture, 1, 0, W.R); }
template <bool SepiaTone>
void Age(TCommandWork& W) {
  Grayscale24(W.Picture, W.R);
  if (SepiaTone) GammaRGB24(W.Picture, 1.2, 1, 0.5, W.R);
  Contrast24(W.Picture, 20, W.R);
  AddMonoNoise24(W.Picture, 15, W.R);
  ApplyKernel3x3(W.Picture, KernelEmbossSoft, 100, W.R);
  Contrast24(W.Picture, -10, W.R);
}
void OldPhoto(TCommandWork& W) { FiltrePhotoAncienne(W.Picture, W.R); }
void Paper(TCommandWork& W) { FiltrePapier(W.Picture, W.R); }
void Photocopy(TCommandWork& W) { FiltrePhotocopie(W.Picture, W.R); }
// Grey comes last because the kernel and the inversion still work on a coloured picture; ending
// with it guarantees a colourless result.
void Plaster(TCommandWork& W) {
  ApplyKernel3x3(W.Picture, KernelPlaster, 100, W.R);
  Invert24(W.Picture, W.R);
  Grayscale24(W.Picture, W.R);
}
void ColourEdges(TCommandWork& W) { FiltreContoursCouleurs(W.Picture, W.Before, W.R); }
void BlackEdges(TCommandWork& W) { FiltreContours(W.Picture, 7, W.R, true); }
void Chalk(TCommandWork& W) { FiltreCraie(W.Picture, W.R); }

// Nothing changed (a channel without mid-tones): no redraw and no Repeat record.
void AutoLevels(TCommandWork& W) { W.Stop = !AutoLevels24(W.Picture, W.R); }
void AutoContrast(TCommandWork& W) { AutoContrast24(W.Picture, W.R); }
// This work covers the levels 0 to 100 and MoreHighlights 150 to 255, with the same strength of
// 33. The levels 101 to 149 belong to neither range.
void MoreShadows(TCommandWork& W) { ContrastInRange24(W.Picture, 33, 0, 100, 100, W.R); }
void MoreHighlights(TCommandWork& W) { ContrastInRange24(W.Picture, 33, 150, 255, 150, W.R); }
void Dither(TCommandWork& W) { DitherMonochrome24(W.Picture, W.R); }
void Negative(TCommandWork& W) { Invert24(W.Source(), W.Picture, W.R); }

using N = TCommandNaming;
// A short name for the rule that every row of both tables ends with.
constexpr TCommandRule Pixel = PixelCommandsAvailable;
// Works that set each pixel from itself alone (TCommand::PerPixel).
constexpr TCommand PerPixel(TCommand Row) {
  Row.PerPixel = true;
  return Row;
}

// The rows stand in menu order, since FilterDirectCommands hands them out as they are. The naming
// column says which captions form the command's name: the two "Sépia" items differ because the
// second adds its sub-menu "Vieillir", while both "Brume" items go by the sub-menu's caption
// alone. The menu handlers keep references to these rows, so the table must live as long as the
// program.
const TCommand FilterCommands[] = {
    {"MenuFiltreAdoucir", "Adoucir", nullptr, N::Item, "BtnAdoucir", true, ukImage, Soften, Pixel},
    {"MenuFiltreFlou", "Flou", nullptr, N::Item, "BtnFlou", true, ukImage, Blur, Pixel},
    {"MenuFiltreLisser", "Lisser", nullptr, N::Item, nullptr, false, ukImage, SmoothWork, Pixel},
    {"MenuFiltreContoursNet", "Contours plus nets", nullptr, N::Item, nullptr, false, ukImage, SharperEdges, Pixel},
    {"MenuFiltreDurcir", "Plus net", nullptr, N::Item, "BtnDurcir", true, ukImage, Sharpen, Pixel},
    {"MenuFiltreFlouInt", "Flou intérieur", nullptr, N::Item, nullptr, false, ukImage, InnerBlur, Pixel},
    {"MenuFiltreRelief3", "Relief adouci", nullptr, N::Item, nullptr, true, ukImage, ReliefSoft, Pixel},
    {"MenuFiltreRelief", "Relief", nullptr, N::Item, nullptr, true, ukImage, ReliefWork, Pixel},
    {"MenuFiltreRelief2", "Encore plus de relief", nullptr, N::Item, nullptr, true, ukImage, ReliefStrong, Pixel},
    PerPixel({"MenuFiltreSaturer", "Raviver les couleurs", nullptr, N::Item, nullptr, false, ukImage, Saturate, Pixel}),
    PerPixel({"MenuFiltreDesaturer", "Ternir les couleurs", nullptr, N::Item, nullptr, false, ukImage, Desaturate, Pixel}),
    PerPixel({"MenuFiltreGris", "Niveau de gris", nullptr, N::Item, "BtnGris", true, ukImage, Grey, Pixel}),
    {"MenuFiltreTeinteSepia", "Sépia", nullptr, N::Item, "BtnSepia", true, ukImage, Sepia, Pixel},
    {"MenuFiltreNuit", "Effet nuit", nullptr, N::Item, nullptr, false, ukImage, Night, Pixel},
    {"MenuFiltreSoleil", "Effet coucher de soleil", nullptr, N::Item, nullptr, false, ukImage, Sunset, Pixel},
    {"MenuFiltreTeinteBleu", "Bleu", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<-5, -5, 30>, Pixel},
    {"MenuFiltreTeinteVert", "Vert", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<-5, 20, -5>, Pixel},
    {"MenuFiltreTeinteRouge", "Rouge", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<30, -5, -5>, Pixel},
    {"MenuFiltreTeinteViolet", "Violet", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<20, -5, 20>, Pixel},
    {"MenuFiltreTeinteJaune", "Jaune", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<10, 10, -88>, Pixel},
    {"MenuFiltreContoursEncres", "Contours encrés", nullptr, N::Item, nullptr, false, ukImage, InkedEdges, Pixel},
    {"MenuFiltreBrume2", "Blanche", "Brume", N::Parent, nullptr, false, ukImage, WhiteFog, Pixel},
    {"MenuFiltreBrume1", "Noire", "Brume", N::Parent, nullptr, false, ukImage, BlackFog, Pixel},
    {"MenuFiltreFlouArt", "Flou artistique", nullptr, N::Item, nullptr, false, ukImage, ArtBlur, Pixel},
    {"MenuFiltreFragmenter", "Fragmentation", nullptr, N::Item, nullptr, false, ukImage, Fragment, Pixel},
    {"MenuFiltreEllipse", "Ellipse", nullptr, N::Item, nullptr, false, ukImageMask, Ellipse, Pixel},
    {"MenuFiltreVerre", "Verre", nullptr, N::Item, nullptr, false, ukImage, Glass, Pixel},
    {"MenuFiltreReflet", "Reflet dans l'eau", nullptr, N::Item, nullptr, false, ukImage, Reflection, Pixel},
    {"MenuFiltreDiffusion", "Diffusion", nullptr, N::Item, nullptr, false, ukImage, Diffusion, Pixel},
    {"MenuFiltreVieillir1", "Noir et blanc", "Vieillir", N::ParentAndItem, nullptr, false, ukImage, Age<false>, Pixel},
    {"MenuFiltreVieillir2", "Sépia", "Vieillir", N::ParentAndItem, nullptr, false, ukImage, Age<true>, Pixel},
    {"MenuFiltreVieillir3", "Photo ancienne", nullptr, N::Item, "BtnPhotoAncienne", true, ukImage, OldPhoto, Pixel},
    {"MenuFiltrePapier", "Papier gaufré", nullptr, N::Item, nullptr, false, ukImage, Paper, Pixel},
    {"MenuFiltrePhotocopie", "Photocopie", nullptr, N::Item, nullptr, false, ukImage, Photocopy, Pixel},
    {"MenuFiltrePlatre", "Plâtre", nullptr, N::Item, nullptr, false, ukImage, Plaster, Pixel},
    {"MenuFiltreContoursCouleurs", "Contours en couleur", nullptr, N::Item, nullptr, false, ukImage, ColourEdges, Pixel},
    {"MenuFiltreContours", "Contours noirs", nullptr, N::Item, nullptr, false, ukImage, BlackEdges, Pixel},
    {"MenuFiltreCraie", "Craie blanche", nullptr, N::Item, nullptr, false, ukImage, Chalk, Pixel},
};

// Same columns as FilterCommands. AutoLevels is the only work of the two tables that can set
// W.Stop.
const TCommand AdjustCommands[] = {
    {"MenuReglageNivAuto", "Niveaux automatiques", nullptr, N::Item, "BtnAutoNiv", true, ukImage, AutoLevels, Pixel},
    {"MenuReglageCtrAuto", "Contraste automatique", nullptr, N::Item, "BtnAutoCtr", true, ukImage, AutoContrast, Pixel},
    {"MenuReglageTonsSombres", "Renforcer les tons sombres", nullptr, N::Item, nullptr, false, ukImage, MoreShadows, Pixel},
    {"MenuReglageTonsClairs", "Renforcer les tons clairs", nullptr, N::Item, nullptr, false, ukImage, MoreHighlights, Pixel},
    {"MenuReglageTramage", "Tramage", nullptr, N::Item, nullptr, false, ukImage, Dither, Pixel},
    PerPixel({"MenuReglageNegatif", "Négatif", nullptr, N::Item, nullptr, false, ukImage, Negative, Pixel}),
};

}  // namespace

// The span points into the static table, so it stays valid and callers may keep references to its
// elements.
std::span<const TCommand> FilterDirectCommands() { return FilterCommands; }
std::span<const TCommand> AdjustDirectCommands() { return AdjustCommands; }

// InstallAdjustDialogCommands also installs the colour dialogs' rows, so
// InstallColorDialogCommands must not be called here as well, or those rows would be added twice.
void InstallFilterCommands() {
  AddCommands(FilterCommands);
  AddCommands(AdjustCommands);
  InstallFilterDialogCommands();
  InstallCellDialogCommands();
  InstallAdjustDialogCommands();
  InstallAlphaDialogCommands();
  InstallSizeDialogCommands();
  InstallTransformDialogCommands();
  InstallFrameDialogCommands();
  InstallKernelDialogCommand();
  InstallMaskDialogCommands();
  InstallToneDialogCommands();
  InstallImageMenuCommands();
  InstallFilterBarCommands();
}

bool PixelCommandsAvailable(const TEditContext& Ctx) {
  // With no dialog host installed the test is skipped and only the layer decides. With one, either
  // an active tool dialog or an attached dialog is enough to refuse.
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && (Dialogs->ActiveToolDialog() || Dialogs->AttachedDialog()))
    return false;
  return ActiveLayerTakesPixelCommands(Ctx);
}

void ApplyResourceTexture(TBitmap& Target, const std::string& ResourceName, TRect Rect, bool Tile, int Amount) {
  TBitmap Texture;
  // The texture is loaded before Target is touched, so an unknown name leaves the picture as it
  // was.
  if (!LoadBuiltInTexture(ResourceName, Texture)) return;
  // Only the tiled form takes a key colour; the shades use the whole texture. Both keep to Rect.
  if (Tile)
    FillPatternKeyColor24(Texture, Target, 0, 0, Rect, Amount, Red, 7);
  else
    ApplyTextureShades24(Texture, Target, Rect, Amount);
}
