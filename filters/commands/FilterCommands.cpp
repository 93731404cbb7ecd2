#include "filters/commands/FilterCommands.h"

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
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "shell/ActiveEditContext.h"
#include "widgets/DialogHost.h"
#include "widgets/FoncUtils.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

constexpr TColor Red = 0x0000FF;

// Pixel work of the table, one function per row.
void Soften(TFilterWork& W) { ApplyKernel3x3(W.Picture, KernelSoften, 100, W.R); }
void Blur(TFilterWork& W) { BoxBlur3x3(W.Picture, W.R); }
void SmoothWork(TFilterWork& W) { Smooth24(W.Picture, 100, W.R); }
void SharperEdges(TFilterWork& W) { FiltreContoursNet(W.Picture, W.Before, W.R); }
void Sharpen(TFilterWork& W) { ApplyKernel3x3(W.Picture, KernelSharpen, 100, W.R); }
void InnerBlur(TFilterWork& W) { FiltreFlouInt(W.Picture, W.Before, W.R); }
void ReliefSoft(TFilterWork& W) { ApplyKernel3x3(W.Picture, KernelEmbossSoft, 100, W.R); }
void ReliefWork(TFilterWork& W) { ApplyKernel3x3(W.Picture, KernelEmboss, 100, W.R); }
void ReliefStrong(TFilterWork& W) { ApplyKernel3x3(W.Picture, KernelEmbossMore, 77, W.R); }
void Saturate(TFilterWork& W) { Saturation24(W.Picture, 50, W.R); }
void Desaturate(TFilterWork& W) { Saturation24(W.Picture, -70, W.R); }
void Grey(TFilterWork& W) { Grayscale24(W.Picture, W.R); }
void Sepia(TFilterWork& W) {
  Grayscale24(W.Picture, W.R);
  GammaRGB24(W.Picture, 1.2, 1, 0.5, W.R);
}
void Night(TFilterWork& W) {
  Gamma24(W.Picture, 0.5, W.R);
  GammaRGB24(W.Picture, 0.6, 0.6, 1.1, W.R);
}
void Sunset(TFilterWork& W) {
  Gamma24(W.Picture, 0.5, W.R);
  GammaRGB24(W.Picture, 3, 0.9, 0.9, W.R);
}
template <int Red, int Green, int Blue>
void Colorise(TFilterWork& W) {
  Grayscale24(W.Picture, W.R);
  BrightnessRGB24(W.Picture, Red, Green, Blue, W.R);
}
void InkedEdges(TFilterWork& W) { FiltreContoursEncres(W.Picture, W.R); }
void WhiteFog(TFilterWork& W) { FiltreBrume(W.Picture, clWhite, 50, W.R); }
void BlackFog(TFilterWork& W) { FiltreBrume(W.Picture, clBlack, 50, W.R); }
void ArtBlur(TFilterWork& W) {
  GaussianBlur24(W.Picture, 7, W.R);
  PasteRegionOpacity24(W.Before, W.R, W.Picture, W.R.Left, W.R.Top, W.R, 33);
}
void Fragment(TFilterWork& W) { FiltreFragmenter(W.Picture, W.Before, W.R); }

// With a layer mask the mask is deformed too: the corners become transparent
// and their colour spreads from the ellipse's edge, so the edge blends.
void Ellipse(TFilterWork& W) {
  if (!W.Layer.Mask.Empty()) {
    TProgressPasses Passes(3);
    TransformEllipse(W.Ctx.BeforeMask(), W.Layer.Mask, clWhite, W.R, 1);
    TransformEllipse(W.Before, W.Picture, clWhite, W.R, 0);
    FillKeyColorFromNeighbours(W.Picture, 1, clWhite, W.R);
    TransformEllipse(W.Before, W.Picture, clNone, W.R, 2);
  } else {
    TransformEllipse(W.Before, W.Picture, GetPaletteColor(true), W.R, 2);
  }
}
void Glass(TFilterWork& W) { FiltreVerre(W.Picture, W.Before, 7, W.R); }
void Reflection(TFilterWork& W) { TransformReflection(W.Before, W.Picture, 6, 10, clWhite, W.R); }
void Diffusion(TFilterWork& W) { Diffuse24(W.Picture, 1, 0, W.R); }
template <bool SepiaTone>
void Age(TFilterWork& W) {
  Grayscale24(W.Picture, W.R);
  if (SepiaTone) GammaRGB24(W.Picture, 1.2, 1, 0.5, W.R);
  Contrast24(W.Picture, 20, W.R);
  AddMonoNoise24(W.Picture, 15, W.R);
  ApplyKernel3x3(W.Picture, KernelEmbossSoft, 100, W.R);
  Contrast24(W.Picture, -10, W.R);
}
void OldPhoto(TFilterWork& W) { FiltrePhotoAncienne(W.Picture, W.R); }
void Paper(TFilterWork& W) { FiltrePapier(W.Picture, W.R); }
void Photocopy(TFilterWork& W) { FiltrePhotocopie(W.Picture, W.R); }
void Plaster(TFilterWork& W) {
  ApplyKernel3x3(W.Picture, KernelPlaster, 100, W.R);
  Invert24(W.Picture, W.R);
  Grayscale24(W.Picture, W.R);
}
void ColourEdges(TFilterWork& W) { FiltreContoursCouleurs(W.Picture, W.Before, W.R); }
void BlackEdges(TFilterWork& W) { FiltreContours(W.Picture, 7, W.R, true); }
void Chalk(TFilterWork& W) { FiltreCraie(W.Picture, W.R); }

// The central half of R in each direction: its sides moved inward by three
// quarters of its size, the crossed rectangle normalised by the routines.
TRect SampleRect(TRect R) {
  const int DX = 3 * R.Width() / 4, DY = 3 * R.Height() / 4;
  return TRect(R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY);
}
void AutoLevels(TFilterWork& W) {
  uint8_t Red = 0, Green = 0, Blue = 0;
  ChannelMeansInRange24(W.Picture, SampleRect(W.R), 77, 177, Red, Green, Blue);
  if (Red == 0 || Green == 0 || Blue == 0) {
    W.Stop = true;
    return;
  }
  GammaRGB24(W.Picture, 133.0 / Red, 133.0 / Green, 133.0 / Blue, W.R);
}
void AutoContrast(TFilterWork& W) {
  int Dark = 0, Mid = 0, Light = 0;
  CountToneRanges24(W.Picture, SampleRect(W.R), 77, 177, Dark, Mid, Light);
  const int Total = Dark + Mid + Light;
  if (Total == 0) return;  // nothing measured: no division by zero
  const int PDark = int(Round(100.0 * Dark / Total));
  const int PMid = int(Round(100.0 * Mid / Total));
  const int PLight = int(Round(100.0 * Light / Total));
  ContrastInRange24(W.Picture, (PMid - PDark) / 2, 0, 127, 127, W.R);
  ContrastInRange24(W.Picture, (PMid - PLight) / 2, 128, 255, 128, W.R);
}
void MoreShadows(TFilterWork& W) { ContrastInRange24(W.Picture, 33, 0, 100, 100, W.R); }
void MoreHighlights(TFilterWork& W) { ContrastInRange24(W.Picture, 33, 150, 255, 150, W.R); }
void Dither(TFilterWork& W) { DitherMonochrome24(W.Picture, W.R); }
void Negative(TFilterWork& W) { Invert24(W.Picture, W.R); }

using N = TCommandNaming;

const TDirectCommand Commands[] = {
    {"MenuFiltreAdoucir", "Adoucir", nullptr, N::Item, "BtnAdoucir", true, ukImage, Soften},
    {"MenuFiltreFlou", "Flou", nullptr, N::Item, "BtnFlou", true, ukImage, Blur},
    {"MenuFiltreLisser", "Lisser", nullptr, N::Item, nullptr, false, ukImage, SmoothWork},
    {"MenuFiltreContoursNet", "Contours plus nets", nullptr, N::Item, nullptr, false, ukImage, SharperEdges},
    {"MenuFiltreDurcir", "Plus net", nullptr, N::Item, "BtnDurcir", true, ukImage, Sharpen},
    {"MenuFiltreFlouInt", "Flou intérieur", nullptr, N::Item, nullptr, false, ukImage, InnerBlur},
    {"MenuFiltreRelief3", "Relief adouci", nullptr, N::Item, nullptr, true, ukImage, ReliefSoft},
    {"MenuFiltreRelief", "Relief", nullptr, N::Item, nullptr, true, ukImage, ReliefWork},
    {"MenuFiltreRelief2", "Encore plus de relief", nullptr, N::Item, nullptr, true, ukImage, ReliefStrong},
    {"MenuFiltreSaturer", "Raviver les couleurs", nullptr, N::Item, nullptr, false, ukImage, Saturate},
    {"MenuFiltreDesaturer", "Ternir les couleurs", nullptr, N::Item, nullptr, false, ukImage, Desaturate},
    {"MenuFiltreGris", "Niveau de gris", nullptr, N::Item, "BtnGris", true, ukImage, Grey},
    {"MenuFiltreTeinteSepia", "Sépia", nullptr, N::Item, "BtnSepia", true, ukImage, Sepia},
    {"MenuFiltreNuit", "Effet nuit", nullptr, N::Item, nullptr, false, ukImage, Night},
    {"MenuFiltreSoleil", "Effet coucher de soleil", nullptr, N::Item, nullptr, false, ukImage, Sunset},
    {"MenuFiltreTeinteBleu", "Bleu", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<-5, -5, 30>},
    {"MenuFiltreTeinteVert", "Vert", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<-5, 20, -5>},
    {"MenuFiltreTeinteRouge", "Rouge", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<30, -5, -5>},
    {"MenuFiltreTeinteViolet", "Violet", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<20, -5, 20>},
    {"MenuFiltreTeinteJaune", "Jaune", "Coloriser", N::ParentAndItem, nullptr, false, ukImage, Colorise<10, 10, -88>},
    {"MenuFiltreContoursEncres", "Contours encrés", nullptr, N::Item, nullptr, false, ukImage, InkedEdges},
    {"MenuFiltreBrume2", "Blanche", "Brume", N::Parent, nullptr, false, ukImage, WhiteFog},
    {"MenuFiltreBrume1", "Noire", "Brume", N::Parent, nullptr, false, ukImage, BlackFog},
    {"MenuFiltreFlouArt", "Flou artistique", nullptr, N::Item, nullptr, false, ukImage, ArtBlur},
    {"MenuFiltreFragmenter", "Fragmentation", nullptr, N::Item, nullptr, false, ukImage, Fragment},
    {"MenuFiltreEllipse", "Ellipse", nullptr, N::Item, nullptr, false, ukImageMask, Ellipse},
    {"MenuFiltreVerre", "Verre", nullptr, N::Item, nullptr, false, ukImage, Glass},
    {"MenuFiltreReflet", "Reflet dans l'eau", nullptr, N::Item, nullptr, false, ukImage, Reflection},
    {"MenuFiltreDiffusion", "Diffusion", nullptr, N::Item, nullptr, false, ukImage, Diffusion},
    {"MenuFiltreVieillir1", "Noir et blanc", "Vieillir", N::ParentAndItem, nullptr, false, ukImage, Age<false>},
    {"MenuFiltreVieillir2", "Sépia", "Vieillir", N::ParentAndItem, nullptr, false, ukImage, Age<true>},
    {"MenuFiltreVieillir3", "Photo ancienne", nullptr, N::Item, "BtnPhotoAncienne", true, ukImage, OldPhoto},
    {"MenuFiltrePapier", "Papier gaufré", nullptr, N::Item, nullptr, false, ukImage, Paper},
    {"MenuFiltrePhotocopie", "Photocopie", nullptr, N::Item, nullptr, false, ukImage, Photocopy},
    {"MenuFiltrePlatre", "Plâtre", nullptr, N::Item, nullptr, false, ukImage, Plaster},
    {"MenuFiltreContoursCouleurs", "Contours en couleur", nullptr, N::Item, nullptr, false, ukImage, ColourEdges},
    {"MenuFiltreContours", "Contours noirs", nullptr, N::Item, nullptr, false, ukImage, BlackEdges},
    {"MenuFiltreCraie", "Craie blanche", nullptr, N::Item, nullptr, false, ukImage, Chalk},
};

const TDirectCommand AdjustCommands[] = {
    {"MenuReglageNivAuto", "Niveaux automatiques", nullptr, N::Item, "BtnAutoNiv", true, ukImage, AutoLevels},
    {"MenuReglageCtrAuto", "Contraste automatique", nullptr, N::Item, "BtnAutoCtr", true, ukImage, AutoContrast},
    {"MenuReglageTonsSombres", "Renforcer les tons sombres", nullptr, N::Item, nullptr, false, ukImage, MoreShadows},
    {"MenuReglageTonsClairs", "Renforcer les tons clairs", nullptr, N::Item, nullptr, false, ukImage, MoreHighlights},
    {"MenuReglageTramage", "Tramage", nullptr, N::Item, nullptr, false, ukImage, Dither},
    {"MenuReglageNegatif", "Négatif", nullptr, N::Item, nullptr, false, ukImage, Negative},
};

}  // namespace

std::span<const TDirectCommand> FilterDirectCommands() { return Commands; }
std::span<const TDirectCommand> AdjustDirectCommands() { return AdjustCommands; }

const TDirectCommand* FindFilterCommand(const std::string& ItemName) {
  for (std::span<const TDirectCommand> Menu : {FilterDirectCommands(), AdjustDirectCommands()})
    for (const TDirectCommand& C : Menu)
      if (ItemName == C.ItemName) return &C;
  return nullptr;
}

std::string DirectCommandName(const TDirectCommand& Command, const TCommandOrigin& Origin) {
  const std::string Item = CleanMenuCaption(Origin.Caption.empty() ? Command.Caption : Origin.Caption);
  const std::string Parent =
      CleanMenuCaption(!Origin.ParentCaption.empty() ? Origin.ParentCaption
                                                      : Command.ParentCaption ? Command.ParentCaption : "");
  switch (Command.Naming) {
    case TCommandNaming::Parent: return Parent;
    case TCommandNaming::ParentAndItem: return Parent + " " + Item;
    default: return Item;
  }
}

bool RunDirectCommand(const TDirectCommand& Command, const TCommandOrigin& Origin) {
  std::unique_ptr<TEditContext> Active = ActiveEditContext();
  if (!Active) return false;
  TEditContext& Ctx = *Active;
  TCommandHost* Commands = Ctx.Window;
  if (Command.Guard && Commands && !Commands->CheckCommandAllowed()) return false;
  // The menu disables the item then; a shortcut, a copy or Repeat must not run it either.
  if (!PixelCommandsAvailable(Ctx)) return false;
  TBusy Busy(Commands);
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer) return false;

  const std::string Name = DirectCommandName(Command, Origin);
  BeginUndoableAction(Ctx, Command.UndoKind, Name);
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  if (Command.UndoKind == ukImageMask && Item) Item->SetParam(uvNoFade, 1);
  try {
    TFilterWork Work{Ctx, *Layer, Layer->Image, Ctx.BeforeImage(), Ctx.WorkRect()};
    Command.Work(Work);
    if (Work.Stop) return false;
  } catch (...) {
    CancelCommand(Ctx, true);
    throw;
  }
  RestoreOutsideSelection(Ctx, 1);
  if (Commands) Commands->InvalidateImage();
  TCommandOrigin Again = Origin;
  if (!Again.Sender) Again.Sender = &Command;
  RememberLastCommand(Ctx, Name, Again.Sender, rkAlways, [&Command, Again](TEditContext&, const void* Sender) {
    TCommandOrigin O = Again;
    O.Sender = Sender;
    // Repeat runs from a menu item: a failure is reported here, not thrown into the event loop.
    try {
      RunDirectCommand(Command, O);
    } catch (...) {
      ReportCommandException();
    }
  });
  return true;
}

void ReportCommandException() {
  try {
    throw;
  } catch (const std::exception& E) {
    ShowMessageBox(E.what(), mtError, mbOK);
  } catch (...) {
    ShowMessageBox(GetDlgError, mtError, mbOK);
  }
}

bool PixelCommandsAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && (Dialogs->ActiveToolDialog() || Dialogs->AttachedDialog()))
    return false;
  return ActiveLayerTakesPixelCommands(Ctx);
}

void ApplyResourceTexture(TBitmap& Target, const std::string& ResourceName, TRect Rect, bool Tile, int Amount) {
  TBitmap Texture;
  if (!LoadBuiltInTexture(ResourceName, Texture)) return;
  if (Tile)
    FillPatternKeyColor24(Texture, Target, 0, 0, Rect, Amount, Red, 7);
  else
    ApplyTextureShades24(Texture, Target, Rect, Amount);
}
