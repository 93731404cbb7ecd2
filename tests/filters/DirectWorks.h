/*
 * Pairs the names of menu items with functions that produce the picture each command should leave,
 * so that a suite can run a command and compare pixels. A function changes P in place inside R,
 * while Before gives the untouched source to the filters that need it. P must already hold the
 * picture at the call, because many entries ignore Before. One table serves the Filter menu and
 * the other the Adjust menu, and a separate check tells whether a rectangle is free of colour.
 */
#pragma once
// What each direct command of the Filter menu does to the picture, written
// from the menu's table, for the suites that run the commands.
#include <functional>
#include <map>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/Distortions24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/Paste24.h"

namespace filter_test {

using TWork = std::function<void(TBitmap& P, const TBitmap& Before, TRect R)>;

// What each item does, written from the menu's table.
inline std::map<std::string, TWork> Expected() {
  // The kernel is captured by reference and must outlive the returned function. That holds for the
  // kernels named below, which are not local objects, but a temporary passed here would dangle.
  // Strength is copied.
  auto K = [](const TKernel3x3& Kernel, int Strength) {
    return [&Kernel, Strength](TBitmap& P, const TBitmap&, TRect R) { ApplyKernel3x3(P, Kernel, Strength, R); };
  };
  // The picture is made grey before the shift. In the other order Grayscale24 would remove the
  // tint again. The amounts are captured by copy because the function runs after Tint has
  // returned.
  auto Tint = [](int Red, int Green, int Blue) {
    return [=](TBitmap& P, const TBitmap&, TRect R) {
      Grayscale24(P, R);
      BrightnessRGB24(P, Red, Green, Blue, R);
    };
  };
  // Both ageing commands share these steps and differ only in the sepia gamma. The order counts:
  // the noise goes in before the emboss kernel, so the grain is embossed too.
  auto Age = [](bool Sepia) {
    return [=](TBitmap& P, const TBitmap&, TRect R) {
      Grayscale24(P, R);
      if (Sepia) GammaRGB24(P, 1.2, 1, 0.5, R);
      Contrast24(P, 20, R);
      AddMonoNoise24(P, 15, R);
      ApplyKernel3x3(P, KernelEmbossSoft, 100, R);
      Contrast24(P, -10, R);
    };
  };
  // The keys must be unique: a std::map built from a list silently keeps one entry when a name
  // appears twice.
  return {
      {"MenuFiltreAdoucir", K(KernelSoften, 100)},
      {"MenuFiltreFlou", [](TBitmap& P, const TBitmap&, TRect R) { BoxBlur3x3(P, R); }},
      {"MenuFiltreLisser", [](TBitmap& P, const TBitmap&, TRect R) { Smooth24(P, 100, R); }},
      {"MenuFiltreContoursNet", [](TBitmap& P, const TBitmap& B, TRect R) { FiltreContoursNet(P, B, R); }},
      {"MenuFiltreDurcir", K(KernelSharpen, 100)},
      {"MenuFiltreFlouInt", [](TBitmap& P, const TBitmap& B, TRect R) { FiltreFlouInt(P, B, R); }},
      {"MenuFiltreRelief3", K(KernelEmbossSoft, 100)},
      {"MenuFiltreRelief", K(KernelEmboss, 100)},
      {"MenuFiltreRelief2", K(KernelEmbossMore, 77)},
      {"MenuFiltreSaturer", [](TBitmap& P, const TBitmap&, TRect R) { Saturation24(P, 50, R); }},
      {"MenuFiltreDesaturer", [](TBitmap& P, const TBitmap&, TRect R) { Saturation24(P, -70, R); }},
      {"MenuFiltreGris", [](TBitmap& P, const TBitmap&, TRect R) { Grayscale24(P, R); }},
      {"MenuFiltreTeinteSepia",
       [](TBitmap& P, const TBitmap&, TRect R) {
         Grayscale24(P, R);
         GammaRGB24(P, 1.2, 1, 0.5, R);
       }},
      {"MenuFiltreNuit",
       [](TBitmap& P, const TBitmap&, TRect R) {
         // Two passes are kept on purpose of matching rounding: each one ends in whole channel
         // values, so a single pass with multiplied gammas, such as 0.3 for red, could differ by a
         // level.
         Gamma24(P, 0.5, R);
         GammaRGB24(P, 0.6, 0.6, 1.1, R);
       }},
      {"MenuFiltreSoleil",
       [](TBitmap& P, const TBitmap&, TRect R) {
         Gamma24(P, 0.5, R);
         GammaRGB24(P, 3, 0.9, 0.9, R);
       }},
      {"MenuFiltreTeinteBleu", Tint(-5, -5, 30)},
      {"MenuFiltreTeinteVert", Tint(-5, 20, -5)},
      {"MenuFiltreTeinteRouge", Tint(30, -5, -5)},
      {"MenuFiltreTeinteViolet", Tint(20, -5, 20)},
      {"MenuFiltreTeinteJaune", Tint(10, 10, -88)},
      {"MenuFiltreContoursEncres", [](TBitmap& P, const TBitmap&, TRect R) { FiltreContoursEncres(P, R); }},
      {"MenuFiltreBrume2", [](TBitmap& P, const TBitmap&, TRect R) { FiltreBrume(P, clWhite, 50, R); }},
      {"MenuFiltreBrume1", [](TBitmap& P, const TBitmap&, TRect R) { FiltreBrume(P, clBlack, 50, R); }},
      {"MenuFiltreFlouArt",
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // P is blurred first, then the sharp picture is laid over it at opacity 33. It has to
         // come from Before, as P no longer holds it.
         GaussianBlur24(P, 7, R);
         PasteRegionOpacity24(B, R, P, R.Left, R.Top, R, 33);
       }},
      {"MenuFiltreFragmenter", [](TBitmap& P, const TBitmap& B, TRect R) { FiltreFragmenter(P, B, R); }},
      {"MenuFiltreEllipse", [](TBitmap& P, const TBitmap& B, TRect R) { TransformEllipse(B, P, clWhite, R, 2); }},
      {"MenuFiltreVerre", [](TBitmap& P, const TBitmap& B, TRect R) { FiltreVerre(P, B, 7, R); }},
      {"MenuFiltreReflet", [](TBitmap& P, const TBitmap& B, TRect R) { TransformReflection(B, P, 6, 10, clWhite, R); }},
      {"MenuFiltreDiffusion", [](TBitmap& P, const TBitmap&, TRect R) { Diffuse24(P, 1, 0, R); }},
      {"MenuFiltreVieillir1", Age(false)},
      {"MenuFiltreVieillir2", Age(true)},
      {"MenuFiltreVieillir3", [](TBitmap& P, const TBitmap&, TRect R) { FiltrePhotoAncienne(P, R); }},
      {"MenuFiltrePapier", [](TBitmap& P, const TBitmap&, TRect R) { FiltrePapier(P, R); }},
      {"MenuFiltrePhotocopie", [](TBitmap& P, const TBitmap&, TRect R) { FiltrePhotocopie(P, R); }},
      {"MenuFiltrePlatre",
       [](TBitmap& P, const TBitmap&, TRect R) {
         // Grayscale24 comes last, so any colour left by the kernel and the inversion is gone from
         // the result.
         ApplyKernel3x3(P, KernelPlaster, 100, R);
         Invert24(P, R);
         Grayscale24(P, R);
       }},
      {"MenuFiltreContoursCouleurs", [](TBitmap& P, const TBitmap& B, TRect R) { FiltreContoursCouleurs(P, B, R); }},
      {"MenuFiltreContours", [](TBitmap& P, const TBitmap&, TRect R) { FiltreContours(P, 7, R, true); }},
      {"MenuFiltreCraie", [](TBitmap& P, const TBitmap&, TRect R) { FiltreCraie(P, R); }},
  };
}

// The Adjust menu's, from its table; the automatic ones sample the central
// half of R (for a width of 100, the columns R.Left + 25 to R.Left + 74).
inline std::map<std::string, TWork> ExpectedAdjust() {
  auto Sample = [](TRect R) {
    // The integer division rounds down. For a width of 10, DX is 7 and the sample runs from R.Left
    // + 3 up to, not including, R.Left + 7: four columns, not five.
    const int DX = 3 * R.Width() / 4, DY = 3 * R.Height() / 4;
    return TRect(R.Right - DX, R.Bottom - DY, R.Left + DX, R.Top + DY);
  };
  return {
      {"MenuReglageNivAuto",
       [Sample](TBitmap& P, const TBitmap&, TRect R) {
         uint8_t Red = 0, Green = 0, Blue = 0;
         ChannelMeansInRange24(P, Sample(R), 77, 177, Red, Green, Blue);
         // A mean of 0 in any channel leaves the picture as it is and avoids a division by zero. A
         // mean of 100 gives a gamma of 1.33, and a mean of 133 gives 1, no change.
         if (Red && Green && Blue) GammaRGB24(P, 133.0 / Red, 133.0 / Green, 133.0 / Blue, R);
       }},
      {"MenuReglageCtrAuto",
       [Sample](TBitmap& P, const TBitmap&, TRect R) {
         int Dark = 0, Mid = 0, Light = 0;
         CountToneRanges24(P, Sample(R), 77, 177, Dark, Mid, Light);
         const double T = Dark + Mid + Light;
         // T is a double, so the shares are not cut to whole numbers before Round. Counts of 500,
         // 300 and 200 give D = 50, M = 30 and L = 20, hence contrasts of -10 for the dark half
         // and 5 for the light half. Both come from counts taken before either pass changes P.
         const int D = int(Round(100 * Dark / T)), M = int(Round(100 * Mid / T)), L = int(Round(100 * Light / T));
         ContrastInRange24(P, (M - D) / 2, 0, 127, 127, R);
         ContrastInRange24(P, (M - L) / 2, 128, 255, 128, R);
       }},
      {"MenuReglageTonsSombres", [](TBitmap& P, const TBitmap&, TRect R) { ContrastInRange24(P, 33, 0, 100, 100, R); }},
      {"MenuReglageTonsClairs",
       [](TBitmap& P, const TBitmap&, TRect R) { ContrastInRange24(P, 33, 150, 255, 150, R); }},
      {"MenuReglageTramage", [](TBitmap& P, const TBitmap&, TRect R) { DitherMonochrome24(P, R); }},
      {"MenuReglageNegatif", [](TBitmap& P, const TBitmap&, TRect R) { Invert24(P, R); }},
  };
}

inline bool IsGrey(const TBitmap& B, TRect R) {
  // Right and Bottom are excluded, and an empty rectangle counts as grey.
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const TColor C = B.GetPixel(x, y);
      // The three low bytes must be equal and anything above them is ignored: 0x808080 passes and
      // 0x818080 does not.
      if ((C & 0xFF) != ((C >> 8) & 0xFF) || (C & 0xFF) != ((C >> 16) & 0xFF)) return false;
    }
  return true;
}

}  // namespace filter_test
