// The mask overlay and texture dialogs over the stand-in image window, their
// pictures read from files through the hub: the fitted mask, the remembered
// negative and turn, a file given by the image explorer, the modes, the
// texture's opacity, scale and relief, unreadable files and Repeat.
#include "filters/dialogs/MaskDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../formats/hub/HubTestSupport.h"
#include "MaskDialogFixtures.h"
#include "QtTestSupport.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Rotation24.h"
#include "widgets/ColorEdit.h"
#include "widgets/SpecialEdit.h"

using namespace filter_test;

namespace {

// A picture file written through the hub, removed with the test.
struct TPictureFile {
  std::string Name;
  TPictureFile(const TBitmap& Picture, const char* Tag) {
    // The process number keeps test runs at the same time apart. Within one test, two files that
    // exist together need different tags.
    Name = std::filesystem::temp_directory_path() / (std::string("qd-mask-") + Tag + "-" +
                                                     std::to_string(getpid()) + ".bmp");
    // The hub gets copies of the name and the picture, so Name stays the path that the destructor
    // removes.
    std::string N = Name;
    TBitmap P(Picture);
    EXPECT_EQ(SaveImageFile(N, P, TWriteRequest()), 1);
  }
  ~TPictureFile() { std::filesystem::remove(Name); }
};

// Left half black, right half white, a grey mark at the top left: every
// turn and the negative show.
TBitmap HalfMask(int W, int H) {
  TBitmap B = Solid(W, H, clWhite);
  B.Canvas().Brush.Color = clBlack;
  // The black part covers columns 0 to W / 2 - 1, so 0 to 39 for a width of 80. The grey mark must
  // be set after it, or the fill would cover it.
  B.Canvas().FillRect(TRect(0, 0, W / 2, H));
  B.SetPixel(0, 0, RGB(90, 90, 90));
  return B;
}

struct TMaskSitting : TDialogSitting {
  hubtest::THubFixture Hub;
  explicit TMaskSitting(TFilterNForm* D, int W = 80, int H = 60) : TDialogSitting(D, W, H) {}
  // These casts aren't checked: Lumidra and Texture each fit only a sitting that was built with
  // that dialog. Form serves what the two have in common.
  TLumidraForm& Lumidra() { return *static_cast<TLumidraForm*>(Dialog.get()); }
  TTextureForm& Texture() { return *static_cast<TTextureForm*>(Dialog.get()); }
  TMaskPictureForm& Form() { return *static_cast<TMaskPictureForm*>(Dialog.get()); }
  // The file is loaded after the dialog is shown, so it replaces whatever picture the show itself
  // brought back from the remembered values.
  void OpenWith(const std::string& File, int Kind) {
    Open(Kind);
    ASSERT_TRUE(Form().LoadPictureFile(File, false));
  }
  // The mode is set in the list first and the dialog is told afterwards, so it reads the new one.
  void Mode(int M) {
    Lumidra().LstFormat->SetItemIndex(M);
    Dialog->ParamsChanged(false);
  }
  bool Same(const TBitmap& A, const TBitmap& B) { return SamePixels(A, B); }
};

int Count(const TBitmap& B, TColor C) {
  int N = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) N += B.GetPixel(X, Y) == C;
  return N;
}

// A colour is grey when its three bytes are equal, as in 0x5A5A5A, where each is 90.
bool IsGrey(TColor C) { return (C & 255) == ((C >> 8) & 255) && (C & 255) == ((C >> 16) & 255); }

}  // namespace

TEST(MaskWork, AMaskIsStretchedOrTiledOverTheWorkRectangle) {
  TBitmap Picture = Solid(100, 50, clWhite);
  Picture.Canvas().Brush.Color = clBlack;
  Picture.Canvas().FillRect(TRect(0, 0, 10, 5));
  TBitmap F;
  // Stretched from 100 by 50 to 400 by 400, the 10 by 5 block covers about 40 by 40. So (30, 30)
  // is dark, while (45, 20) and (20, 45) lie just beyond its right and lower edges.
  BuildFittedMask(Picture, 400, 400, true, false, false, false, F);
  ASSERT_EQ(F.Width(), 400);
  ASSERT_EQ(F.Height(), 400);
  // The dark corner grows 4 times across and 8 times down.
  EXPECT_EQ(F.GetPixel(5, 5), clBlack);
  EXPECT_EQ(F.GetPixel(30, 30), clBlack);
  EXPECT_EQ(F.GetPixel(45, 20), clWhite);
  EXPECT_EQ(F.GetPixel(20, 45), clWhite);
  EXPECT_EQ(F.GetPixel(200, 200), clWhite);
  // The same output bitmap is used again for the tiled case, so the function must replace the
  // stretched mask completely.
  BuildFittedMask(Picture, 400, 400, false, false, false, false, F);
  ASSERT_EQ(F.Width(), 400);
  // One dark block per tile: 4 across, 8 down.
  EXPECT_EQ(Count(F, clBlack), 4 * 8 * 10 * 5);
  for (int I = 0; I < 4; ++I)
    for (int J = 0; J < 8; ++J) EXPECT_EQ(F.GetPixel(100 * I, 50 * J), clBlack) << I << "," << J;
  EXPECT_EQ(F.GetPixel(10, 5), clWhite);
}

TEST(MaskDialogs, NegativeAndTwoTurnsAreRememberedAndReappliedAtTheNextShow) {
  TMaskSitting S(new TLumidraForm);
  const TBitmap Mask = HalfMask(40, 20);
  TPictureFile File(Mask, "turns");
  S.OpenWith(File.Name, 9);
  auto& D = S.Lumidra();
  QTest::mouseClick(D.BtnNegatif, Qt::LeftButton);
  // Two clicks turn the picture by 90 degrees each, which is why 180 is expected below.
  QTest::mouseClick(D.BtnRotation, Qt::LeftButton);
  QTest::mouseClick(D.BtnRotation, Qt::LeftButton);
  // The layer is white, so black makes the effect visible for the comparison after OK.
  D.ColorEdit->SetColor(clBlack);
  S.Ok();
  ASSERT_FALSE(D.isVisible());
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  EXPECT_TRUE(D.Picture.Empty());  // never kept between shows
  TIniFile Ini(S.Values.Path);
  // The angle is kept in $Var0 and the negative in $Var1, as 1 for on.
  EXPECT_EQ(Ini.ReadString("LumidraForm", "$Var0", ""), "180");
  EXPECT_EQ(Ini.ReadString("LumidraForm", "$Var1", ""), "1");
  EXPECT_EQ(Ini.ReadString("LumidraForm", "EdiMasque", ""), File.Name);
  // The expected picture follows from the file alone: grey first, then the negative, then the half
  // turn. The grey mark, 90, becomes 165 and lands in the opposite corner.
  TBitmap Want(Mask);
  Grayscale24(Want, TRect(0, 0, 40, 20));
  Invert24(Want, TRect(0, 0, 40, 20));
  RotateBitmap180(Want);
  // Both fields are cleared by hand, so the next show can get them only from the stored values and
  // not from what the dialog object still held.
  D.Negative = false;
  D.Angle = 0;
  S.Open(9);
  EXPECT_TRUE(D.Negative);
  EXPECT_EQ(D.Angle, 180);
  EXPECT_TRUE(SamePixels(D.Picture, Want));
  EXPECT_TRUE(D.BOk->isEnabled());
}

TEST(MaskDialogs, AFileFromTheExplorerIgnoresTheRememberedOnesForThatShow) {
  TMaskSitting S(new TLumidraForm);
  const TBitmap Mask = HalfMask(40, 20);
  TPictureFile Remembered(Solid(8, 8, clBlack), "remembered");
  TPictureFile Given(Mask, "given");
  TIniFile Ini(S.Values.Path);
  // These values are written before the dialog opens, as a show reads them. The negative and the
  // angle both differ from their neutral settings, so using them by mistake would show.
  Ini.WriteString("LumidraForm", "EdiMasque", Remembered.Name);
  Ini.WriteString("LumidraForm", "$Var0", "90");
  Ini.WriteString("LumidraForm", "$Var1", "1");
  auto& D = S.Lumidra();
  // The file given here counts for the next show only. It comes without a negative and without a
  // turn, though still converted to grey.
  D.UseMaskFile(Given.Name);
  S.Open(9);
  EXPECT_EQ(D.FileName(), Given.Name);
  EXPECT_FALSE(D.Negative);
  EXPECT_EQ(D.Angle, 0);
  TBitmap Want(Mask);
  Grayscale24(Want, TRect(0, 0, 40, 20));
  EXPECT_TRUE(SamePixels(D.Picture, Want));
  // The dialog is closed without OK, so the given file doesn't take the place of the remembered
  // one.
  D.close();
  // The next plain show takes the remembered file again.
  S.Open(9);
  EXPECT_EQ(D.FileName(), Remembered.Name);
  EXPECT_EQ(D.Angle, 90);
}

TEST(MaskDialogs, GreyLevelAtFullOpacityGreysOnlyUnderTheDarkPart) {
  TMaskSitting S(new TLumidraForm, 80, 60);
  // The colour has three different channels, so any greying shows. It must be filled in before the
  // dialog opens and takes its copy.
  Fill(S.Window.Picture(), RGB(200, 40, 90));
  TPictureFile File(HalfMask(80, 60), "grey");
  S.OpenWith(File.Name, 9);
  S.Mode(mmGrey);
  S.Preview();
  // The mask is as large as the layer, so its dark half is columns 0 to 39. The points at 39 and
  // 41 test both sides of the border closely.
  EXPECT_TRUE(IsGrey(S.At(10, 30)));
  EXPECT_TRUE(IsGrey(S.At(39, 59)));
  EXPECT_EQ(S.At(41, 30), RGB(200, 40, 90));
  EXPECT_EQ(S.At(79, 0), RGB(200, 40, 90));
}

TEST(MaskDialogs, EachModeChangesTheLayerOnlyUnderTheDarkPart) {
  struct {
    int Mode;
    const char* Name;
  } Modes[] = {{mmColour, "colour"}, {mmGrey, "grey"}, {mmBlur, "blur"}, {mmTransparency, "transparency"}};
  for (const auto& M : Modes) {
    SCOPED_TRACE(M.Name);
    TMaskSitting S(new TLumidraForm, 80, 60);
    TBitmap& P = S.Window.Picture();
    // The squares are 4 pixels wide, so the blur has edges to work on. On a flat colour it would
    // change nothing and its case would fail.
    for (int Y = 0; Y < 60; ++Y)
      for (int X = 0; X < 80; ++X) P.SetPixel(X, Y, (X / 4 + Y / 4) % 2 ? RGB(220, 30, 30) : RGB(20, 30, 200));
    S.Original = P;
    TPictureFile File(HalfMask(80, 60), M.Name);
    S.OpenWith(File.Name, 9);
    // Green is in neither kind of square, so painting with it changes any pixel.
    S.Lumidra().ColorEdit->SetColor(RGB(0, 255, 0));
    S.Mode(M.Mode);
    S.Preview();
    SaveScreen(S.Dialog.get(), QString("MaskOverlay_") + M.Name);
    // Column 18 lies in the dark half. It is in a red square, as 18 / 4 + 30 / 4 = 4 + 7 = 11 is
    // odd. Column 62 is 22 columns inside the white half, away from the border.
    EXPECT_NE(S.At(18, 30), S.Original.GetPixel(18, 30));
    EXPECT_EQ(S.At(62, 30), S.Original.GetPixel(62, 30));
    // Closing without OK counts as a cancel: the pixels, the transparency and the undo list all
    // have to be as before.
    S.Dialog->close();
    EXPECT_TRUE(SamePixels(P, S.Original));
    EXPECT_FALSE(P.Transparent());
    EXPECT_EQ(S.Window.Items(), 0);
  }
}

TEST(MaskDialogs, TransparencyOnTheOnlyLayerPaintsTheHardKeyColourAndAnotherModeSwitchesItOff) {
  TMaskSitting S(new TLumidraForm, 80, 60);
  TPictureFile File(HalfMask(30, 20), "key");
  S.OpenWith(File.Name, 9);
  auto& D = S.Lumidra();
  S.Mode(mmTransparency);
  // Opacity and the two-colour box have no effect on a pixel that is either kept or made
  // transparent, so both are switched off in this mode.
  EXPECT_FALSE(D.SEOpacite->isEnabled());
  EXPECT_FALSE(D.CBBichromie->isEnabled());
  S.Preview();
  const TBitmap& P = S.Window.Picture();
  EXPECT_TRUE(P.Transparent());
  EXPECT_EQ(P.TransparentColor() & 0xFFFFFF, NeutralKeyColor);
  // Hard edges: every pixel is the key colour or untouched white.
  EXPECT_EQ(Count(P, NeutralKeyColor) + Count(P, clWhite), 80 * 60);
  // The 30 by 20 mask is stretched over the 80 by 60 layer, so column 70 is white. Tiled, column
  // 70 would be column 10 of the third tile, and dark.
  EXPECT_EQ(S.At(10, 30), NeutralKeyColor);
  EXPECT_EQ(S.At(70, 30), clWhite);
  // A change of mode must also take back the transparent flag that the earlier preview set, not
  // just its pixels.
  S.Mode(mmColour);
  S.Preview();
  EXPECT_FALSE(P.Transparent());
  S.Mode(mmTransparency);
  S.Preview();
  ASSERT_TRUE(P.Transparent());
  S.Dialog->close();  // cancelled: pixels and key as before
  EXPECT_FALSE(P.Transparent());
  EXPECT_TRUE(SamePixels(P, S.Original));
}

TEST(MaskDialogs, TransparencyIsOfferedOnlyWhereItCanBeUndone) {
  TMaskSitting S(new TLumidraForm, 80, 60);
  // The new layer's index is kept, because the test switches between it and the background at 0.
  const int Upper = S.Window.Navigator.AddBitmapLayer(Solid(40, 30, clRed), nullptr, "#1", 100, TPoint(5, 5));
  S.Window.Doc.ActiveIndex = Upper;
  S.Window.WorkRect = TRect(0, 0, 40, 30);
  // An upper layer without a mask has nowhere to hold the transparency, so the mode isn't offered.
  // With the mask added further down it is.
  S.Window.Layer().Mask = TBitmap();
  EXPECT_FALSE(TransparencyOffered(S.Window.Ctx));
  S.Window.Doc.ActiveIndex = 0;
  EXPECT_FALSE(TransparencyOffered(S.Window.Ctx));  // the background of two layers
  S.Window.Doc.ActiveIndex = Upper;
  S.Window.Layer().Mask = Solid(40, 30, clBlack);
  EXPECT_TRUE(TransparencyOffered(S.Window.Ctx));
  // The mask is removed again before the dialog opens, so the menu must show the refused case.
  S.Window.Layer().Mask = TBitmap();
  TPictureFile File(HalfMask(30, 20), "upper");
  S.OpenWith(File.Name, 9);
  const QList<QAction*> Items = S.Lumidra().PopMode->actions();
  // The size is asserted because the lines below index the list up to 5. The separator takes place
  // 4, so "Transparence" is action 5.
  ASSERT_EQ(Items.size(), 6);  // four modes, a separator, "Transparence"
  EXPECT_TRUE(Items[4]->isSeparator());
  EXPECT_EQ(Items[5]->text(), "Transparence");
  // The item stays in the menu but disabled, so the numbers of the modes don't depend on the
  // layer.
  EXPECT_FALSE(Items[5]->isEnabled());
  EXPECT_TRUE(Items[mmPattern]->isEnabled());
}

TEST(MaskDialogs, AFileThatCannotBeReadKeepsThePictureAndShowsTheHubsMessage) {
  TMaskSitting S(new TLumidraForm);
  TPictureFile Good(HalfMask(20, 10), "good");
  const std::string Bad = std::filesystem::temp_directory_path() / ("qd-mask-bad-" + std::to_string(getpid()) + ".png");
  {
    std::ofstream Out(Bad, std::ios::binary);
    // The file starts with the PNG signature and goes on with 40 meaningless bytes, so it looks
    // like a picture but can't be decoded. The block around it closes the stream, which puts the
    // bytes on disk before the file is read.
    Out << "\x89PNG\r\n\x1a\n" << std::string(40, '\x7f');
  }
  S.OpenWith(Good.Name, 9);
  // This must be a copy. A reference would follow the dialog's picture and match it whatever
  // happened.
  const TBitmap Before(S.Form().Picture);
  EXPECT_FALSE(S.Form().LoadPictureFile(Bad, false));
  ASSERT_EQ(S.Hub.Ui.Messages.size(), 1u);
  EXPECT_NE(S.Hub.Ui.Messages[0].find("Impossible d'ouvrir l'image"), std::string::npos);
  EXPECT_TRUE(SamePixels(S.Form().Picture, Before));
  EXPECT_EQ(S.Form().FileName(), Good.Name);
  // No TPictureFile owns this path, so the test removes it by hand.
  std::filesystem::remove(Bad);
}

TEST(MaskDialogs, RepeatAfterTheFileWasDeletedShowsTheMessageAndChangesNothing) {
  TMaskSitting S(new TLumidraForm);
  // The file is held by a pointer so that it can be deleted halfway, between two repeats.
  auto File = std::make_unique<TPictureFile>(HalfMask(20, 10), "repeat");
  S.OpenWith(File->Name, 9);
  S.Lumidra().ColorEdit->SetColor(clBlack);
  // At half opacity a second pass still darkens the layer, white going to about half and then a
  // quarter. At full opacity the dark part would be black after the first pass and Repeat would
  // change nothing.
  S.Lumidra().SEOpacite->SetValueQuiet(50);
  S.Ok();
  ASSERT_EQ(S.Window.Items(), 1);
  ASSERT_TRUE(LastFilter().Handler);
  // Repeat reads the file again and applies once more.
  const TBitmap Once(S.Window.Picture());
  // Repeat works without the dialog and adds its own undo item, hence the count of 2.
  MenuEditionRepeterClick(S.Window.Ctx);
  EXPECT_EQ(S.Window.Items(), 2);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), Once));
  File.reset();
  const TBitmap Twice(S.Window.Picture());
  MenuEditionRepeterClick(S.Window.Ctx);
  // The failed repeat adds no undo item and leaves the pixels alone. It also forgets the command,
  // so another Repeat has nothing to run.
  EXPECT_EQ(S.Window.Items(), 2);
  ASSERT_EQ(S.Hub.Ui.Messages.size(), 1u);
  EXPECT_NE(S.Hub.Ui.Messages[0].find("Impossible d'ouvrir l'image"), std::string::npos);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Twice));
  EXPECT_FALSE(LastFilter().Handler);
}

TEST(TextureDialog, ReliefZeroAppliesNoKernelAndOpacityBoundsTheChange) {
  TMaskSitting S(new TTextureForm, 60, 40);
  TBitmap& P = S.Window.Picture();
  // The values stay in range: red ends at 59 * 4 = 236 and blue at 255 - 39 * 5 = 60. The many
  // levels give the opacity bound below a wide range to be tested on.
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 60; ++X) P.SetPixel(X, Y, RGB(X * 4, 128, 255 - Y * 5));
  S.Original = P;
  TBitmap Tex(16, 16);
  for (int Y = 0; Y < 16; ++Y)
    for (int X = 0; X < 16; ++X) Tex.SetPixel(X, Y, (X + Y) % 3 ? clBlack : clWhite);
  TPictureFile File(Tex, "texture");
  S.OpenWith(File.Name, 7);
  auto& D = S.Texture();
  SaveScreen(S.Dialog.get(), "TextureDialog");
  EXPECT_EQ(D.LblOpacite->Caption(), "Opacité : 50%");
  D.TBOpacite->SetPosition(10);
  EXPECT_EQ(D.LblOpacite->Caption(), "Opacité : 10%");
  S.Preview();
  // The expected result starts from the untouched picture and uses the dialog's own loaded
  // texture, at scale 1.0 and opacity 10.
  TBitmap Direct(S.Original);
  ApplyTextureReliefScaled24(D.Picture, Direct, TRect(0, 0, 60, 40), 1.0, 10);
  EXPECT_TRUE(SamePixels(P, Direct));
  EXPECT_FALSE(SamePixels(P, S.Original));
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 60; ++X)
      for (int Shift : {0, 8, 16}) {
        const int Was = int(S.Original.GetPixel(X, Y) >> Shift) & 255, Now = int(P.GetPixel(X, Y) >> Shift) & 255;
        // Opacity 10 lets a channel cover at most a tenth of the way to the end of its range, plus
        // one for rounding. A channel at 128 that rises has 127 left, so it may move by 127 / 10 +
        // 1 = 13.
        const int Room = Now >= Was ? 255 - Was : Was;
        ASSERT_LE(std::abs(Now - Was), Room / 10 + 1) << X << "," << Y;
      }
  // Only the relief changes here, so a result that differs from Direct shows that the kernel now
  // takes part.
  D.TBRelief->SetPosition(40);
  S.Preview();
  EXPECT_FALSE(SamePixels(P, Direct));
}

TEST(TextureDialog, TheScaleRepeatsTheTextureAtThatSize) {
  // A texture with one light column in 8: its period on the layer follows the scale.
  TBitmap Tex = Solid(8, 8, RGB(128, 128, 128));
  for (int Y = 0; Y < 8; ++Y) Tex.SetPixel(0, Y, clWhite);
  // The period is the texture's width of 8 times the scale: 8 * 50 / 100 = 4 and 8 * 300 / 100 =
  // 24. The layer is 96 wide, so even the largest scale repeats four times.
  struct {
    int Scale;
    int Period;
  } Cases[] = {{50, 4}, {100, 8}, {300, 24}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Scale);
    TMaskSitting S(new TTextureForm, 96, 8);
    Fill(S.Window.Picture(), RGB(100, 100, 100));
    TPictureFile File(Tex, "scale");
    S.OpenWith(File.Name, 7);
    S.Texture().TBEchelle->SetPosition(C.Scale);
    S.Texture().TBOpacite->SetPosition(100);
    S.Preview();
    std::vector<int> Light;
    // The middle grey of the texture is expected to leave the layer's colour alone, so the columns
    // that differ are those under the light column.
    for (int X = 0; X < 96; ++X)
      if (S.At(X, 4) != RGB(100, 100, 100)) Light.push_back(X);
    ASSERT_GE(Light.size(), 2u);
    std::vector<int> Starts;
    // A wide light column covers several neighbours, so only the first of each run is kept: 24,
    // 25, 26 and 48 would give the starts 24 and 48.
    for (size_t I = 0; I < Light.size(); ++I)
      if (I == 0 || Light[I] != Light[I - 1] + 1) Starts.push_back(Light[I]);
    // The first run may be cut short by the rounding at the corner.
    ASSERT_GE(Starts.size(), 3u);
    EXPECT_EQ(Starts[2] - Starts[1], C.Period);
  }
}

TEST(MaskDialogs, TheModeFieldDropsItsMenuAndCountsModesWithoutTheSeparator) {
  TMaskSitting S(new TLumidraForm, 80, 60);
  TPictureFile File(HalfMask(30, 20), "modes");
  S.OpenWith(File.Name, 9);
  auto& D = S.Lumidra();
  // The field refuses to reopen within 0.3 s of its menu closing: time moves by hand.
  struct : TClock {
    uint64_t Now = 1000000;
    uint64_t Milliseconds() override { return Now; }
  } Clock;
  // The dialog's time now comes from this clock. It is declared before the scope object and so
  // outlives its use.
  TScopedClock UseClock(&Clock);
  const auto Pick = [&](const QString& Item) {
    // The pick is queued before the click that drops the menu, so that it runs while the menu is
    // open. If no entry has the wanted text the menu is closed, so the test doesn't hang on it.
    QTimer::singleShot(0, [Item] {
      auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!Menu) return;
      for (QAction* A : Menu->actions())
        if (A->text() == Item) {
          QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(A).center());
          return;
        }
      Menu->close();
    });
    QTest::mouseClick(D.LstFormat, Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    // One second on the hand-moved clock is well past the 0.3 s in which the field would refuse
    // the next click.
    Clock.Now += 1000;
  };
  // Tab goes from the file to the first parameter.
  D.EdiFile->setFocus();
  QTest::keyClick(D.EdiFile, Qt::Key_Tab);
  QWidget* Focus = D.focusWidget();
  // A spin field may pass the focus to an inner widget, so a child of it is accepted too.
  EXPECT_TRUE(Focus == D.SEOpacite || (Focus && D.SEOpacite->isAncestorOf(Focus)))
      << (Focus ? Focus->objectName().toStdString() : "none");
  Pick("Flou gaussien");
  EXPECT_EQ(D.Mode(), mmBlur);
  EXPECT_EQ(D.LstFormat->Text(), "Flou gaussien");
  Pick("Transparence");
  EXPECT_EQ(D.Mode(), mmTransparency);
  // The remembered text is the mode's number, 4, although the item is the sixth in the menu: the
  // separator before it isn't counted.
  EXPECT_EQ(D.LstFormat->RememberedText(), "4");
  EXPECT_FALSE(D.SEOpacite->isEnabled());
  // The file fields show the name and keep it only while the file exists.
  EXPECT_EQ(D.EdiFile->Text(), File.Name);
  EXPECT_EQ(Tag(D.EdiFile), tagRememberedFile);
  EXPECT_EQ(Tag(D.EdiMotif), tagRememberedFile);
}
