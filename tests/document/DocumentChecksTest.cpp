/*
 * Checks the questions asked of a document or the clipboard before a command runs, and the figures
 * collected for an image information display. Each check gives its answer as a bool and sends its
 * warning to whichever message box is installed, so the tests install a recording box and compare
 * both. Documents are built first and the box is created after them, which leaves only the
 * messages of the checks in its lists. The warning texts are compared word for word, accents and
 * line break included.
 */
#include "document/DocumentChecks.h"

#include <gtest/gtest.h>

#include "ClipboardFixtures.h"
#include "LayeredFixtures.h"
#include "document/InvalidData.h"

using namespace layered_test;

namespace {

// The message box: each text with its kind.
struct TRecordingBox : TErrorMessageBox {
  std::vector<std::string> Warnings, Errors;
  void ShowErrorMessage(const std::string& Text) override { Errors.push_back(Text); }
  void ShowWarningMessage(const std::string& Text) override { Warnings.push_back(Text); }
  // Registers the box for as long as it lives. Declared last, it is set up after the lists and
  // withdrawn before they are destroyed.
  TScopedErrorMessageBox Install{this};
};

// A 20 x 10 background and Extra more picture layers; TextAt makes that one a text layer.
void Build(TMyImageLayered& Doc, int Extra, int TextAt = -1) {
  Doc.NewFromImage(Solid(20, 10, clWhite), "fond");
  for (int i = 0; i < Extra; ++i) Doc.AddBitmapLayer(Solid(4, 4, clRed), nullptr, "c", 100, TPoint(1, 1));
  // Only the kind changes and no text data is attached, so the check has to go by Kind alone.
  if (TextAt >= 0) Doc.Layers.GetItem(TextAt).Kind = lkText;
}

const std::string MergeFirst = "Vous devez fusionner tous les calques avant de continuer !";
const std::string SeveralNeeded = "Cette fonction nécessite plusieurs calques !";
const std::string ConvertTexts =
    "Vous devez convertir les textes en calque image avant d'appliquer\rune transformation globale !";
const std::string ClipboardEmpty = "Le presse-papiers est vide ou non reconnu !";

}  // namespace

TEST(DocumentChecks, LayerCountChecksAnswerAndWarnWordForWord) {
  struct TCase {
    int Layers;
    bool Single, Several;
  };
  const TCase Cases[] = {{1, true, false}, {2, false, true}, {3, false, true}};
  for (const TCase& c : Cases) {
    TMyImageLayered Doc;
    // The background is a layer too, so three layers means two extra ones.
    Build(Doc, c.Layers - 1);
    TRecordingBox Box;
    EXPECT_EQ(CheckSingleLayer(Doc), c.Single) << c.Layers;
    EXPECT_EQ(CheckSeveralLayers(Doc), c.Several) << c.Layers;
    // Whatever the layer count, one of the two checks passes and the other warns, so exactly one
    // message is expected: with one layer from CheckSeveralLayers, with more from
    // CheckSingleLayer.
    const std::vector<std::string> Expected{c.Single ? SeveralNeeded : MergeFirst};
    EXPECT_EQ(Box.Warnings, Expected) << c.Layers;
    EXPECT_TRUE(Box.Errors.empty());
  }
}

TEST(DocumentChecks, TextLayersStopTheCallerAfterTheWarning) {
  struct TCase {
    int Extra, TextAt;
    bool Stop;
  };
  // A text layer counts at any index: the rows try the top layer, the background under other
  // layers, and a background that is the only layer.
  const TCase Cases[] = {{0, -1, false}, {2, -1, false}, {2, 2, true}, {2, 0, true}, {0, 0, true}};
  for (const TCase& c : Cases) {
    TMyImageLayered Doc;
    Build(Doc, c.Extra, c.TextAt);
    TRecordingBox Box;
    EXPECT_EQ(WarnIfTextLayers(Doc), c.Stop) << c.Extra << " " << c.TextAt;
    EXPECT_EQ(Box.Warnings, c.Stop ? std::vector<std::string>{ConvertTexts} : std::vector<std::string>{});
  }
}

TEST(DocumentChecks, ClipboardImageWantsARasterOrVectorPictureOfAnyDepth) {
  using clip_test::TFakeMetafile;
  using clip_test::TMemoryClipboard;
  TBitmap Indexed(3, 3, pf8bit);  // not true colour: still a picture
  struct TCase {
    const char* Name;
    bool Picture, Metafile, Go;
  };
  const TCase Cases[] = {{"empty", false, false, false},
                         {"raster", true, false, true},
                         {"vector", false, true, true},
                         {"both", true, true, true}};
  for (const TCase& c : Cases) {
    // CheckClipboardImage takes no argument and finds the clipboard by itself. This one ends with
    // its case, which the check after the loop depends on.
    TMemoryClipboard Clipboard;
    if (c.Picture) Clipboard.Picture = Indexed;
    if (c.Metafile) Clipboard.Metafile.emplace(100, 100, false, TRect(0, 0, 100, 100), clRed);
    TRecordingBox Box;
    EXPECT_EQ(CheckClipboardImage(), c.Go) << c.Name;
    EXPECT_EQ(Box.Warnings, c.Go ? std::vector<std::string>{} : std::vector<std::string>{ClipboardEmpty}) << c.Name;
  }
  TRecordingBox Box;
  EXPECT_FALSE(CheckClipboardImage());  // no clipboard at all
  EXPECT_EQ(Box.Warnings, std::vector<std::string>{ClipboardEmpty});
}

TEST(DocumentChecks, AChecksAnswerStandsWithoutAMessageBox) {
  TMyImageLayered Doc;
  Build(Doc, 1, 1);
  // With no box installed the warning has nowhere to go, yet the caller must still get the answer
  // that stops it.
  EXPECT_FALSE(CheckSingleLayer(Doc));
  EXPECT_TRUE(WarnIfTextLayers(Doc));
}

TEST(DocumentChecks, ABoxThatKnowsOnlyErrorsShowsTheWarningsToo) {
  // ShowWarningMessage is not overridden here, so the inherited version runs and has to pass the
  // text on to ShowErrorMessage.
  struct TErrorsOnly : TErrorMessageBox {
    std::vector<std::string> Shown;
    void ShowErrorMessage(const std::string& Text) override { Shown.push_back(Text); }
    TScopedErrorMessageBox Install{this};
  } Box;
  TMyImageLayered Doc;
  Build(Doc, 0);
  EXPECT_FALSE(CheckSeveralLayers(Doc));
  EXPECT_EQ(Box.Shown, std::vector<std::string>{SeveralNeeded});
}

TEST(DocumentChecks, ImageInfoReadsTheCanvasTheLayersMemoryAndTheVisibleColours) {
  TMyImageLayered Doc;
  TBitmap Back = Solid(40, 30, RGB(200, 0, 0));
  // The right half turns blue, which gives the background two colours.
  for (int y = 0; y < 30; ++y)
    for (int x = 20; x < 40; ++x) Back.SetPixel(x, y, RGB(0, 0, 200));
  Doc.NewFromImage(Back, "fond");
  const TBitmap Mask = Solid(10, 5, clBlack);  // opaque
  Doc.AddBitmapLayer(Solid(10, 5, RGB(0, 200, 0)), &Mask, "vert", 100, TPoint(2, 2));
  const int Hidden = Doc.AddBitmapLayer(Solid(6, 6, RGB(7, 7, 7)), nullptr, "caché", 100, TPoint(30, 20));
  Doc.Layers.GetItem(Hidden).Visible = false;
  // Beyond the canvas: counted in memory, not on the canvas.
  Doc.AddBitmapLayer(Solid(50, 2, RGB(9, 9, 9)), nullptr, "large", 100, TPoint(100, 100));
  Doc.ResolutionX = 150;

  const TImageInfoFacts Info = ImageInfoFacts(Doc);
  EXPECT_EQ(Info.Width, 40);
  EXPECT_EQ(Info.Height, 30);
  // Three bytes per pixel. The green layer counts twice because its mask takes as much as its
  // picture: 3600 + 300 + 108 + 300 = 4308.
  EXPECT_EQ(Info.MemorySize, 40 * 30 * 3 + 2 * (10 * 5 * 3) + 6 * 6 * 3 + 50 * 2 * 3);
  // The layer at (100, 100) adds no colour either, since none of it lies on the 40 x 30 canvas.
  EXPECT_EQ(Info.ColorCount, 3);  // red, blue and the green layer; not the hidden grey
  EXPECT_EQ(Info.Resolution, 150);
}

TEST(DocumentChecks, ImageInfoOfAnEmptyDocumentIsZero) {
  TMyImageLayered Doc;
  // There is no layer at all here, so the figures must be worked out without reaching for a
  // background.
  const TImageInfoFacts Info = ImageInfoFacts(Doc);
  EXPECT_EQ(Info.Width, 0);
  EXPECT_EQ(Info.MemorySize, 0);
  EXPECT_EQ(Info.ColorCount, 0);
}
