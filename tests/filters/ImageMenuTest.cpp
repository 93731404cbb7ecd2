// The Image menu on the real main window: its items' availability and check
// marks, and what each command does to the document, undo included.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "ImageFixture.h"
#include "QtTestSupport.h"
#include "ReferenceTools.h"
#include "document/LastFilter.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "filters/dialogs/AlphaDialogs.h"
#include "filters/dialogs/ToneDialogs.h"
#include "filters/dialogs/TransformDialogs.h"
#include "filters/size/FrameDialogs.h"
#include "filters/size/SizeDialogs.h"
#include "filters/image/ImageCommands.h"
#include "filters/image/ImageWork.h"
#include "widgets/DialogHost.h"

using namespace image_test;
using filter_test::SamePixels;

namespace {

// Adds selection handling to the main window fixture. The tests set up a document, click an item
// by its object name, then compare pixels, undo items and recorded message texts with values
// worked out by hand.
struct ImageMenuTest : TImageMenuFixture {
  // Sets shape, rectangle and inversion on the active window's selection before the main window is
  // asked to show it, so the shown selection already has its final form. The rectangle is given by
  // its edges, not by a size: TRect(20, 15, 40, 35) covers 20 x 20 pixels.
  void Select(TMyShape Shape, TRect R, bool Inverted = false) {
    TSelectionControl& S = Window().Selection();
    S.SetShape(Shape);
    S.SetSelectionRect(R);
    S.SetInverted(Inverted);
    Main->ShowSelection();
  }
};

// A picture whose pixels all differ, so that a flip or a turn shows where each went.
TBitmap Numbered(int W, int H) {
  // Red grows by 7 per column and green by 11 per row, so (5, 3) is RGB(35, 33, 100). The products
  // fit in a byte up to x = 36 and y = 23, well beyond the 6 x 4 picture of the flip test. Blue
  // stays at 100, so no pixel can be mistaken for white.
  TBitmap B;
  B.SetSize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixel(x, y, RGB(x * 7, y * 11, 100));
  return B;
}

// The items whose state the availability test compares. The full set of expected names is built
// from this table and the checking loop walks it, so a name that appears in an expectation but not
// here would go unchecked.
const char* const Watched[] = {"MenuModeRGB",          "MenuModeIndex",         "MenuModeRGBA",
                               "MenuDupliquer",        "MenuImageRedim",        "MenuImageZone",
                               "MenuImageAdapter",     "MenuImageSymHoriz1",    "MenuImageSymHoriz2",
                               "MenuImageRot90_1",     "MenuImageRot90_2",      "MenuImageRotLibre",
                               "MenuImageIncliner",    "MenuImageDecaler",      "MenuImageRecadrer",
                               "MenuImageRecadrerAuto", "MenuImageEncadrerExt", "MenuImageOmbrageExt",
                               "MenuImageCouleurTrans", "MenuImageTransAutoExt", "MenuImageMaskTransp",
                               "MenuImageCopyright"};

}  // namespace

// Runs a table of document states. Each case opens a new window, changes it, then compares the
// enabled items and the checked mode with two sets of names. An item absent from the set must be
// disabled, so a new entry in the table has to be weighed for each case.
TEST_F(ImageMenuTest, AvailabilityAndCheckMarksFollowTheImage) {
  // The items of other libraries get a stand-in command: their rule is the menu's.
  for (const char* Name : {"MenuImageMaskTransp", "MenuImageCopyright"}) Main->SetCommand(Name, [] {});
  // What remains usable when the sole layer is hidden: duplicating and the three size commands.
  const std::set<std::string> Geometry = {"MenuDupliquer", "MenuImageRedim", "MenuImageZone", "MenuImageAdapter"};
  std::set<std::string> Full(std::begin(Watched), std::end(Watched));
  // Three items are off for a single true-colour layer: the RGB mode it is already in, and the two
  // items that act on all layers, which come back in the case with two layers.
  for (const char* Off : {"MenuModeRGB", "MenuImageSymHoriz2", "MenuImageRot90_2"}) Full.erase(Off);
  // The set is taken by value, so Full and Faded stay unchanged and the calls can be nested to
  // derive one expectation from another.
  auto Without = [](std::set<std::string> S, std::initializer_list<const char*> Off) {
    for (const char* N : Off) S.erase(N);
    return S;
  };
  auto With = [](std::set<std::string> S, std::initializer_list<const char*> On) {
    for (const char* N : On) S.insert(N);
    return S;
  };
  QWidget ToolDialog;
  struct Case {
    const char* What;
    std::function<void()> Setup;
    std::set<std::string> On;
    std::set<std::string> Marked;  // of the three modes
  };
  // Shared by the masked and the half-opaque background, which must give the same menu. RGB
  // becomes available, as it can remove the mask and the opacity, while RGBA goes off because the
  // picture already counts as being in that mode.
  const std::set<std::string> Faded = Without(
      With(Full, {"MenuModeRGB"}), {"MenuModeIndex", "MenuModeRGBA", "MenuImageTransAutoExt", "MenuImageMaskTransp",
                                    "MenuImageEncadrerExt", "MenuImageOmbrageExt", "MenuImageCopyright"});
  // The setups run after the case's window is opened, so Layer(0) and Doc() inside them mean that
  // new window. An empty first set means that all the watched items are off. The check mark is
  // independent of this: a tool dialog disables the RGB item but leaves it marked.
  const Case Cases[] = {
      {"one true-colour layer", [] {}, Full, {"MenuModeRGB"}},
      {"a tool dialog", [&] { CurrentDialogHost()->SetActiveToolDialog(&ToolDialog); }, {}, {"MenuModeRGB"}},
      {"locked background", [&] { Layer(0).Locked = true; }, {"MenuDupliquer"}, {"MenuModeRGB"}},
      {"no visible layer", [&] { Layer(0).Visible = false; }, With(Geometry, {"MenuModeRGB"}), {"MenuModeRGBA"}},
      {"masked background", [&] { Layer(0).EnsureMask(false); }, Faded, {"MenuModeRGBA"}},
      {"faded background", [&] { Layer(0).Opacity = 50; }, Faded, {"MenuModeRGBA"}},
      {"hidden background under a layer",
       [&] {
         // The added layer becomes the active one, and then the background is hidden. The items
         // for the background alone go off and their counterparts for all layers come on.
         AddLayer(Plain(10, 10, clRed), TPoint(5, 5));
         Layer(0).Visible = false;
       },
       Without(With(Faded, {"MenuImageSymHoriz2", "MenuImageRot90_2"}),
               {"MenuImageSymHoriz1", "MenuImageRot90_1", "MenuImageRecadrerAuto", "MenuImageCouleurTrans"}),
       {"MenuModeRGBA"}},
      {"key colour",
       [&] {
         Layer(0).Image.SetTransparentColor(clWhite);
         Layer(0).Image.SetTransparent(true);
       },
       Without(Full, {"MenuImageEncadrerExt", "MenuImageOmbrageExt", "MenuImageCopyright"}), {"MenuModeRGB"}},
      {"two layers", [&] { AddLayer(Plain(10, 10, clRed), TPoint(5, 5)); },
       Without(With(Full, {"MenuImageSymHoriz2", "MenuImageRot90_2"}), {"MenuImageCouleurTrans"}),
       {"MenuModeRGB"}},
      {"256 colours", [&] { Doc().ColorCount = 256; },
       Without(With(Full, {"MenuModeRGB"}), {"MenuImageOmbrageExt", "MenuImageCopyright"}), {"MenuModeIndex"}},
      {"an ellipse shown", [&] { Select(ssEllipse, TRect(4, 4, 30, 20)); }, Full, {"MenuModeRGB"}},
      {"an inverted rectangle shown", [&] { Select(ssRect, TRect(4, 4, 30, 20), true); },
       Without(Full, {"MenuImageRecadrer"}), {"MenuModeRGB"}},
      {"an ellipse in 256 colours",
       [&] {
         // Neither condition is enough to disable the crop: an ellipse in true colour and a
         // rectangle in 256 colours both keep it. The combination of the two turns it off.
         Doc().ColorCount = 256;
         Select(ssEllipse, TRect(4, 4, 30, 20));
       },
       Without(With(Full, {"MenuModeRGB"}), {"MenuImageOmbrageExt", "MenuImageCopyright", "MenuImageRecadrer"}),
       {"MenuModeIndex"}},
      {"a rectangle in 256 colours",
       [&] {
         Doc().ColorCount = 256;
         Select(ssRect, TRect(4, 4, 30, 20));
       },
       Without(With(Full, {"MenuModeRGB"}), {"MenuImageOmbrageExt", "MenuImageCopyright"}), {"MenuModeIndex"}},
  };
  // Has to come before the loop, since it needs a main window in which no image has been opened
  // yet.
  for (const char* Name : Watched) EXPECT_FALSE(Enabled(Name)) << "no image: " << Name;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    Open(filter_test::Gradient(60, 40, 1));
    C.Setup();
    // Enabled() announces the menu's opening again for each name, so the states are worked out
    // afresh from the current document rather than left over from the previous case.
    for (const char* Name : Watched) EXPECT_EQ(Enabled(Name), C.On.count(Name) == 1) << Name;
    for (const char* Mode : {"MenuModeRGB", "MenuModeIndex", "MenuModeRGBA"})
      EXPECT_EQ(Checked(Mode), C.Marked.count(Mode) == 1) << Mode;
    // The tool dialog is registered with the dialog host, not with the image window. Left there,
    // it would disable the items in the cases that follow, and the host would keep a pointer to a
    // local widget after the test ends.
    CurrentDialogHost()->SetActiveToolDialog(nullptr);
    Window().Selection().SetVisible(false);
  }
}

// Opening the Image menu recomputes its own items, and this must not spill over to the text stamp
// item, even in a 256-colour picture.
TEST_F(ImageMenuTest, TheTextStampItemKeepsItsOwnState) {
  Open(filter_test::Gradient(60, 40, 1), 256);
  Main->SetCommand("MenuTexte", [] {});
  Item("MenuTexte")->setEnabled(true);
  // Called for its side effect of announcing the menu's opening; the result does not matter here.
  Enabled("MenuImageRedim");
  EXPECT_TRUE(Item("MenuTexte")->isEnabled());
}

// Starts from 256 colours, a mask and 60 % opacity together, so that one click has three things to
// bring back to plain RGB and yet must record a single undo item.
TEST_F(ImageMenuTest, RGBOnAMaskedBackgroundRemovesTheMaskAndUndoBringsItBack) {
  Open(filter_test::Gradient(60, 40, 1), 256);
  Layer(0).EnsureMask(false);
  // A marked pixel gives the comparison after the undo something that a blank mask would lack.
  Layer(0).Mask.SetPixel(3, 3, 0xFFFFFF);
  Layer(0).Opacity = 60;
  // A copy, since the click empties the layer's own mask.
  const TBitmap Mask(Layer(0).Mask);
  ASSERT_TRUE(Enabled("MenuModeRGB"));
  Click("MenuModeRGB");
  EXPECT_TRUE(Layer(0).Mask.Empty());
  EXPECT_EQ(Layer(0).Opacity, 100);
  EXPECT_EQ(Doc().ColorCount, TrueColorCount);
  ASSERT_EQ(Window().UndoList().GetCount(), 1);
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Couleurs RVB");
  EXPECT_TRUE(Checked("MenuModeRGB"));
  Undo();
  ASSERT_FALSE(Layer(0).Mask.Empty());
  EXPECT_TRUE(SamePixels(Layer(0).Mask, Mask));
  EXPECT_EQ(Doc().ColorCount, 256);
  // The colour count is 256 again, but the restored mask decides the mark: RGBA takes precedence
  // over the indexed mode.
  EXPECT_TRUE(Checked("MenuModeRGBA"));
}

TEST_F(ImageMenuTest, RGBAOnAGifWithAKeyColourMakesExactlyThosePixelsTransparent) {
  const std::string Gif = std::string(QD_SHARED_DIR) + "/corpora/pillow/different_transparency.gif";
  // Opened in its colours, the key colour kept.
  Main->MainSettings().Force16M = false;
  ASSERT_TRUE(Main->OpenImage(Gif, true, false));
  QApplication::processEvents();
  // A reference to the layer's live bitmap, so the checks after the click see the converted state.
  // Before, a few lines down, is the copy that keeps the original pixels.
  const TBitmap& Picture = Layer(0).Image;
  ASSERT_TRUE(Picture.Transparent());
  ASSERT_TRUE(Layer(0).Mask.Empty());
  // Colours are compared on their low 24 bits, here and in the loop below, so that anything in the
  // high byte cannot make equal colours differ.
  const TColor Key = Picture.TransparentColor() & 0xFFFFFF;
  const TBitmap Before(Picture);
  ASSERT_TRUE(Enabled("MenuModeRGBA"));
  Click("MenuModeRGBA");
  ASSERT_FALSE(Layer(0).Mask.Empty());
  EXPECT_FALSE(Picture.Transparent());
  int Keyed = 0;
  for (int y = 0; y < Before.Height(); ++y)
    for (int x = 0; x < Before.Width(); ++x) {
      const bool IsKey = (Before.GetPixel(x, y) & 0xFFFFFF) == Key;
      Keyed += IsKey;
      // The mask holds transparency, not opacity: 255 where the key colour was, 0 elsewhere.
      ASSERT_EQ(Layer(0).Mask.GetPixel(x, y) & 0xFF, IsKey ? 255u : 0u) << x << "," << y;
    }
  // Without a keyed pixel the loop above would pass on an all-zero mask and prove little.
  EXPECT_GT(Keyed, 0);
  // ImageMagick's own reading of the file's transparency, pixel by pixel.
  REQUIRE_REFERENCE_TOOL("convert");
  // "[0]" takes the first frame. The output is raw grey, one byte per pixel, row by row and
  // without a header, which is why pixel (x, y) is found at y * width + x.
  std::FILE* Pipe = popen(("convert '" + Gif + "[0]' -alpha extract -depth 8 gray:-").c_str(), "r");
  ASSERT_NE(Pipe, nullptr);
  std::vector<uint8_t> Alpha(size_t(Before.Width() * Before.Height()));
  const size_t Read = std::fread(Alpha.data(), 1, Alpha.size(), Pipe);
  pclose(Pipe);
  // A shorter read means that the tool failed or saw another size, and the comparison would then
  // run on zeros from the vector's initialisation.
  ASSERT_EQ(Read, Alpha.size());
  for (int y = 0; y < Before.Height(); ++y)
    for (int x = 0; x < Before.Width(); ++x)
      ASSERT_EQ(Layer(0).Mask.GetPixel(x, y) & 0xFF, Alpha[size_t(y * Before.Width() + x)] == 0 ? 255u : 0u)
          << x << "," << y;
  // The conversion moves the transparency into the mask and leaves the colours themselves alone.
  EXPECT_TRUE(SamePixels(Picture, Before));
  EXPECT_EQ(Doc().ColorCount, TrueColorCount);
  EXPECT_TRUE(Checked("MenuModeRGBA"));
}

TEST_F(ImageMenuTest, DuplicatesAreNamedAfterTheWindowAndKeepItsLayers) {
  QTemporaryDir Dir;
  const std::string Photo = Dir.path().toStdString() + "/photo.jpg";
  // Copied under a fixed name because the titles of the duplicates are built from the file name.
  std::filesystem::copy_file(std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg", Photo);
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  TNewImgForm* Source = &Window();
  AddLayer(Plain(20, 10, clRed), TPoint(30, 40));
  AddLayer(Plain(8, 8, clBlue), TPoint(3, 4));
  // The last added layer is the active one by now. Choosing the middle one shows that the index is
  // carried over, as neither the first nor the last layer would be right by default.
  Source->Image().SetActiveIndex(1);
  const int Count = Source->Image().ColorCount;
  for (int n : {2, 3}) {
    // From the source window each time.
    Main->MdiArea()->setActiveSubWindow(Source->SubWindow());
    QApplication::processEvents();
    ASSERT_EQ(Main->GetActiveImageWindow(), Source);
    ASSERT_TRUE(Enabled("MenuDupliquer"));
    Click("MenuDupliquer");
    TNewImgForm& Copy = Window();
    ASSERT_NE(&Copy, Source);
    EXPECT_EQ(StdStr(Copy.SubWindow()->windowTitle()), "photo.jpg (" + std::to_string(n) + ")");
    // A duplicate counts as modified from the start although its undo list is empty, so the
    // modified state cannot be derived from the undo list alone.
    EXPECT_TRUE(Copy.IsImageModified());
    ASSERT_EQ(Copy.Image().Layers.GetCount(), 3);
    EXPECT_EQ(Copy.Image().ActiveIndex, 1);
    EXPECT_EQ(Copy.Image().ColorCount, Count);
    EXPECT_EQ(Copy.Image().Layers.GetItem(1).Position, TPoint(30, 40));
    EXPECT_TRUE(SamePixels(Copy.Image().Layers.GetItem(0).Image, Source->Image().Layers.GetItem(0).Image));
    EXPECT_EQ(Copy.UndoList().GetCount(), 0);
  }
  EXPECT_EQ(Source->UndoList().GetCount(), 0);
}

// Checks each command against a coordinate formula. Every source pixel is looked up at its
// destination, and as the formulas send no two pixels to the same place, the whole result is
// covered.
TEST_F(ImageMenuTest, EachFlipAndTurnDoesWhatItsCaptionSays) {
  struct Case {
    const char* Item;
    const char* Name;
    int W, H;
    // Where the source pixel (x, y) of a 6 x 4 picture lands.
    TPoint (*To)(int x, int y);
  };
  // The sizes are those after the command, so the quarter turns swap them. Clockwise, (0, 0) lands
  // on (3, 0), the top-right corner of the 4 x 6 result; anticlockwise it lands on (0, 5), the
  // bottom-left one.
  const Case Cases[] = {
      {"MenuImageSymHoriz1", "Symétrie verticale", 6, 4, [](int x, int y) { return TPoint(x, 3 - y); }},
      {"MenuImageSymVerti1", "Symétrie horizontale", 6, 4, [](int x, int y) { return TPoint(5 - x, y); }},
      {"MenuImageRot90_1", "Rotation 90° horaire", 4, 6, [](int x, int y) { return TPoint(3 - y, x); }},
      {"MenuImageRot270_1", "Rotation 90° antihoraire", 4, 6, [](int x, int y) { return TPoint(y, 5 - x); }},
      {"MenuImageRot180_1", "Rotation 180°", 6, 4, [](int x, int y) { return TPoint(5 - x, 3 - y); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Item);
    const TBitmap Source = Numbered(6, 4);
    Open(Source);
    ASSERT_TRUE(Enabled(C.Item));
    Click(C.Item);
    const TBitmap& B = Layer(0).Image;
    ASSERT_EQ(B.Width(), C.W);
    ASSERT_EQ(B.Height(), C.H);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        const TPoint P = C.To(x, y);
        EXPECT_EQ(B.GetPixel(P.X, P.Y), Source.GetPixel(x, y)) << x << "," << y;
      }
    ASSERT_EQ(Window().UndoList().GetCount(), 1);
    EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, C.Name);
    Undo();
    EXPECT_TRUE(SamePixels(Layer(0).Image, Source));
  }
}

// Compares the two quarter-turn items on the same document: first the one for all layers, then,
// once that is undone, the one for the background.
TEST_F(ImageMenuTest, AQuarterTurnOfAllLayersTurnsThemOnTheCanvasTheBackgroundItemOnlyItself) {
  Open(Numbered(60, 40));
  const TBitmap Upper = Numbered(10, 6);
  AddLayer(Upper, TPoint(5, 8));
  ASSERT_TRUE(Enabled("MenuImageRot90_2"));
  Click("MenuImageRot90_2");
  EXPECT_EQ(Layer(0).Image.Width(), 40);
  EXPECT_EQ(Layer(0).Image.Height(), 60);
  ASSERT_EQ(Layer(1).Image.Width(), 6);
  EXPECT_EQ(Layer(1).Image.Height(), 10);
  // The upper layer's top-left corner went to the top-right of its place on the turned canvas.
  EXPECT_EQ(Layer(1).Position, TPoint(40 - 8 - 6, 5));
  // Within the layer, now 6 wide, the first pixel of the top row moves to the last column: x = 6 -
  // 1 - 0 = 5.
  EXPECT_EQ(Layer(1).Image.GetPixel(5, 0), Upper.GetPixel(0, 0));
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->GetParam(uvFlipRotate), 3);
  Undo();
  EXPECT_EQ(Layer(1).Position, TPoint(5, 8));
  EXPECT_TRUE(SamePixels(Layer(1).Image, Upper));
  EXPECT_EQ(Layer(0).Image.Width(), 60);

  // The background becomes 40 wide while the upper layer keeps both its position and its pixels.
  Click("MenuImageRot90_1");
  EXPECT_EQ(Layer(0).Image.Width(), 40);
  EXPECT_EQ(Layer(1).Position, TPoint(5, 8));
  EXPECT_TRUE(SamePixels(Layer(1).Image, Upper));
}

// One text layer is enough to refuse the command for the whole document: a message appears, and
// neither the pixels nor the undo list change.
TEST_F(ImageMenuTest, AllLayersAreNotTurnedWhileATextLayerIsThere) {
  Open(Numbered(60, 40));
  AddLayer(Plain(10, 6, clRed), TPoint(5, 8));
  Layer(1).Kind = lkText;
  const TBitmap Before(Layer(0).Image);
  // Returns although a message box opens, because the fixture's observer answers the box from a
  // timer as soon as it runs.
  Click("MenuImageRot180_2");
  ASSERT_EQ(Boxes().Texts.size(), 1u);
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
  EXPECT_TRUE(SamePixels(Layer(0).Image, Before));
}

TEST_F(ImageMenuTest, CropWithoutASelectionOnlyProposesTheInsetOne) {
  Open(Numbered(100, 60));
  ASSERT_FALSE(Window().Selection().Visible());
  // Read before the click, to be compared with the selection that the click then shows.
  const TRect Proposed = Main->GetDefaultSelectionRect();
  ASSERT_TRUE(Enabled("MenuImageRecadrer"));
  Click("MenuImageRecadrer");
  EXPECT_TRUE(Window().Selection().Visible());
  EXPECT_EQ(Window().Selection().SelectionRect(), Proposed);
  // The proposal is inset by 6 pixels on the left and right, so 88 of the 100 columns remain.
  EXPECT_EQ(Proposed.Width(), 100 - 2 * 6);
  EXPECT_EQ(Layer(0).Image.Width(), 100);
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
  // The second click crops to it.
  Click("MenuImageRecadrer");
  EXPECT_EQ(Layer(0).Image.Width(), Proposed.Width());
  EXPECT_EQ(Layer(0).Image.Height(), Proposed.Height());
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Recadrer l'image");
}

// Both entries for the layer crop must behave alike, so the same sequence runs for each in a new
// window.
TEST_F(ImageMenuTest, TheLayerCropCutsTheActiveLayerAloneAndTheImageCropEverything) {
  for (const char* Sender : {"MenuCalqueRecadrer", "PopSelRecadrer"}) {
    SCOPED_TRACE(Sender);
    Open(Numbered(100, 60));
    AddLayer(Numbered(40, 30), TPoint(10, 10));
    // The layer covers (10, 10) to (50, 40), so the selection lies wholly inside it. What remains
    // is the selection itself, 20 x 20 at (20, 15).
    Select(ssRect, TRect(20, 15, 40, 35));
    Click(Sender);
    EXPECT_EQ(Layer(0).Image.Width(), 100);
    EXPECT_EQ(Layer(1).Image.Width(), 20);
    EXPECT_EQ(Layer(1).Image.Height(), 20);
    EXPECT_EQ(Layer(1).Position, TPoint(20, 15));
    EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Recadrer le calque");
    EXPECT_FALSE(Window().Selection().Visible());
    // A selection beside the layer leaves nothing of it.
    Select(ssRect, TRect(60, 40, 90, 55));
    Click(Sender);
    // The last text is read, since the recorder keeps the texts from both rounds of the loop.
    EXPECT_EQ(Boxes().Texts.back(), "Aucun pixel à traiter !");
    EXPECT_EQ(Layer(1).Image.Width(), 20);
    // The Image menu's item crops the image whichever layer is active.
    Click("MenuImageRecadrer");
    // The refused layer crop left the selection from 60 to 90 in place, and the image crop uses
    // it: 30 columns.
    EXPECT_EQ(Layer(0).Image.Width(), 30);
    EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Recadrer l'image");
  }
}

TEST_F(ImageMenuTest, AutomaticCropRemovesAUniformBorderExactlyAndCanBeRepeated) {
  // A white border of 10 pixels surrounds the numbered picture. No inner pixel is white, so the
  // detection has an exact edge to find.
  TBitmap Framed = Plain(80, 60, clWhite);
  const TBitmap Inner = Numbered(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) Framed.SetPixel(x + 10, y + 10, Inner.GetPixel(x, y));
  Open(Framed);
  AddLayer(Plain(5, 5, clRed), TPoint(30, 30));
  ASSERT_TRUE(Enabled("MenuImageRecadrerAuto"));
  Click("MenuImageRecadrerAuto");
  EXPECT_TRUE(Boxes().Texts.empty());
  EXPECT_TRUE(SamePixels(Layer(0).Image, Inner));
  // The layer was at (30, 30). Cutting 10 pixels from the left and the top moves it by as much, so
  // it stays over the same part of the picture.
  EXPECT_EQ(Layer(1).Position, TPoint(20, 20));
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Recadrage automatique");
  // The repeat command at the end of the test depends on this record, which outlasts the undo.
  EXPECT_EQ(LastFilter().Name, "Recadrage automatique");
  // Nothing left to remove.
  Click("MenuImageRecadrerAuto");
  ASSERT_EQ(Boxes().Texts.size(), 1u);
  EXPECT_EQ(Boxes().Texts[0], "Détection des bords impossible !");
  // The failed attempt adds no undo item, so the undo that follows takes back the first crop.
  EXPECT_EQ(Window().UndoList().GetCount(), 1);
  Undo();
  EXPECT_TRUE(SamePixels(Layer(0).Image, Framed));
  EXPECT_EQ(Layer(1).Position, TPoint(30, 30));
  // Repeat crops again.
  Click("MenuEditionRepeter");
  EXPECT_TRUE(SamePixels(Layer(0).Image, Inner));
}

TEST_F(ImageMenuTest, AutomaticTransparencyNudgesTheKeyColourOutOfTheWay) {
  TBitmap Picture = Numbered(40, 30);
  // Ten pixels inside the later selection and one outside already have the colour that will mark
  // transparency. The inner ones must be shifted to a neighbouring colour, or they would become
  // transparent along with the outside.
  for (int x = 10; x < 20; ++x) Picture.SetPixel(x, 12, DefaultTransparentColor);
  Picture.SetPixel(2, 2, DefaultTransparentColor);
  Open(Picture);
  // Without a selection: nothing, silently.
  Click("MenuImageTransAutoExt");
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
  EXPECT_TRUE(Boxes().Texts.empty());
  Select(ssRect, TRect(5, 5, 30, 25));
  ASSERT_TRUE(Enabled("MenuImageTransAutoExt"));
  Click("MenuImageTransAutoExt");
  // Refers to the live bitmap, so the checks further down, after the undo and the inner command,
  // read its state at that time.
  const TBitmap& B = Layer(0).Image;
  EXPECT_TRUE(B.Transparent());
  EXPECT_EQ(B.TransparentColor() & 0xFFFFFF, DefaultTransparentColor);
  for (int x = 10; x < 20; ++x) EXPECT_EQ(B.GetPixel(x, 12), TColor(0xDCEACE)) << x;
  EXPECT_EQ(B.GetPixel(2, 2), DefaultTransparentColor);
  EXPECT_EQ(B.GetPixel(0, 29), DefaultTransparentColor);
  EXPECT_EQ(B.GetPixel(7, 7), Picture.GetPixel(7, 7));
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Transparence automatique");
  Undo();
  EXPECT_FALSE(Layer(0).Image.Transparent());
  EXPECT_TRUE(SamePixels(Layer(0).Image, Picture));
  // Inside: the key colour the background has already is the one painted.
  Layer(0).Image.SetTransparentColor(clBlack);
  Layer(0).Image.SetTransparent(true);
  Select(ssRect, TRect(5, 5, 30, 25));
  Click("MenuImageTransAutoIn");
  // Here the inside is painted with the layer's own key colour, black. The outside pixel at (2, 2)
  // is untouched, and (12, 12), formerly one of the ten, is painted like the rest.
  EXPECT_EQ(B.GetPixel(7, 7), clBlack);
  EXPECT_EQ(B.GetPixel(2, 2), DefaultTransparentColor);
  EXPECT_EQ(B.GetPixel(12, 12), clBlack);
  // Two layers: the merge message.
  AddLayer(Plain(5, 5, clRed), TPoint(0, 0));
  Window().Image().SetActiveIndex(0);
  // Counted just before the click, as the earlier commands may have left items in the list.
  const int Items = Window().UndoList().GetCount();
  Click("MenuImageTransAutoExt");
  ASSERT_FALSE(Boxes().Texts.empty());
  EXPECT_EQ(Boxes().Texts.back(), "Vous devez fusionner tous les calques avant de continuer !");
  EXPECT_EQ(Window().UndoList().GetCount(), Items);
}

TEST_F(ImageMenuTest, TheTransparentColourGoesToTheLayerCommandForAMaskedBackground) {
  Open(Numbered(40, 30));
  Click("MenuImageCouleurTrans");
  auto* Own = Main->findChild<TCouleurTransForm*>();
  ASSERT_NE(Own, nullptr);
  EXPECT_TRUE(Own->isVisible());
  // The undo item exists while the dialog is still open. Closing the dialog without confirming
  // withdraws it, as the count of 0 below shows.
  EXPECT_EQ(Window().UndoList().GetCurrentItem()->Name, "Couleur de transparence");
  Own->close();
  QApplication::processEvents();
  EXPECT_EQ(Window().UndoList().GetCount(), 0);
  Layer(0).EnsureMask(false);
  Click("MenuImageCouleurTrans");
  // The pointer is still valid because closing hides this form without destroying it. With a mask
  // present, the click must open the other form instead.
  EXPECT_FALSE(Own->isVisible());
  auto* Handed = Main->findChild<TAlphaColorForm*>();
  ASSERT_NE(Handed, nullptr);
  EXPECT_TRUE(Handed->isVisible());
  Handed->close();
  QApplication::processEvents();
}

TEST_F(ImageMenuTest, TheMenuOpenShowsItsItems) {
  Open(Numbered(100, 60));
  QMenu* Menu = Main->findChild<QMenu*>("MenuImageMenu");
  // popup() returns at once, unlike exec(), so the test can wait for the menu to be exposed and
  // examine it while it is open.
  Menu->popup(Main->mapToGlobal(QPoint(200, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
  EXPECT_FALSE(Item("MenuImagePerspective")->isVisible());
  EXPECT_FALSE(Item("MenuImageHorizon")->isVisible());
  EXPECT_TRUE(Item("MenuImageRecadrer")->isEnabled());
  SaveScreen(Menu, "ImageMenu_Open");
  Menu->hide();
}

// Opens each dialog in turn and closes it without confirming. The selection must be hidden by
// then, and neither the undo list nor the picture may have changed.
TEST_F(ImageMenuTest, TheGeometryItemsOpenTheirDialogsWithTheSelectionHidden) {
  // A kept dialog may come from an earlier suite, made without a main window.
  auto ShownOf = []<class TForm>(TForm*) -> QWidget* {
    // The null pointer passed in merely selects the form type. The search covers all widgets of
    // the application and skips hidden ones, so a kept but closed dialog is not taken for the one
    // just opened.
    for (QWidget* W : QApplication::allWidgets())
      if (auto* D = dynamic_cast<TForm*>(W); D && D->isVisible()) return D;
    return nullptr;
  };
  struct Case {
    const char* Item;
    std::function<QWidget*()> Shown;
  };
  const Case Cases[] = {
      {"MenuImageRedim", [&] { return ShownOf(static_cast<TRedimForm*>(nullptr)); }},
      {"MenuImageZone", [&] { return ShownOf(static_cast<TRecadrerForm*>(nullptr)); }},
      {"MenuImageAdapter", [&] { return ShownOf(static_cast<TAdapterForm*>(nullptr)); }},
      {"MenuImageRotLibre", [&] { return ShownOf(static_cast<TRotForm*>(nullptr)); }},
      {"MenuImageIncliner", [&] { return ShownOf(static_cast<TInclinerForm*>(nullptr)); }},
      {"MenuImageDecaler", [&] { return ShownOf(static_cast<TDecalerForm*>(nullptr)); }},
      {"MenuImageEncadrerExt", [&] { return ShownOf(static_cast<TCadreExtForm*>(nullptr)); }},
      {"MenuImageOmbrageExt", [&] { return ShownOf(static_cast<TOmbreExtForm*>(nullptr)); }},
  };
  Open(Numbered(100, 60));
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Item);
    // Set again for each case, because the previous dialog has hidden it.
    Select(ssRect, TRect(10, 10, 40, 30));
    ASSERT_TRUE(Enabled(C.Item));
    Click(C.Item);
    QWidget* D = C.Shown();
    ASSERT_NE(D, nullptr);
    EXPECT_FALSE(Window().Selection().Visible());
    D->close();
    QApplication::processEvents();
    EXPECT_EQ(Window().UndoList().GetCount(), 0);
    EXPECT_EQ(Layer(0).Image.Width(), 100);
  }
  FreeImageUnitDialogs();
}
