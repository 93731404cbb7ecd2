/*
 * Runs the layer helpers on a small in-memory window and compares names, positions, pixels and
 * masks with values worked out by hand. The clipboard, new image windows, palette colours and the
 * lossy-step question are replaced by fakes that install themselves through a scoped member, so a
 * fake has to be alive before the helper that needs it is called. In a layer mask 0 means opaque
 * and 255 transparent, and most expectations rest on that. Where undo is tested, the undoable
 * action is opened first, then the helper changes the layers, then the steps are replayed.
 */
#include "document/Calque.h"

#include <gtest/gtest.h>

#include "CalqueFixtures.h"
#include "document/ClipboardPaste.h"
#include "document/LossyStepQuestion.h"
#include "document/NewImageWindow.h"
#include "document/PaletteColors.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "document/UndoRoad.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"

using namespace undo_test;

namespace {

// The clipboard as the companion would give it.
struct TFakeClipboard : TClipboardPasteSource {
  // An empty Mask stands for a copy that carried none. Tests change both bitmaps between pastes,
  // and the next paste sees the new content.
  TBitmap Picture, Mask;
  double Resolution = 0;
  void PasteWithMask(TBitmap& B, TBitmap& M) override {
    B = Picture;
    M = Mask;
  }
  // The left half is the picture and the right half its mask: a 40 x 10 Picture gives two 20 x 10
  // bitmaps. With an odd width the last column goes to neither.
  void PasteImageAndMask(TBitmap& B, TBitmap& M) override {
    const int W = Picture.Width() / 2;
    CropBitmap(Picture, B, TRect(0, 0, W, Picture.Height()));
    CropBitmap(Picture, M, TRect(W, 0, 2 * W, Picture.Height()));
  }
  // The copied picture serves as the mask, over a plane of the palette's foreground colour, so a
  // test that checks this colour must install its palette source before pasting.
  void PasteAsMask(TBitmap& B, TBitmap& M) override {
    M = Picture;
    NewBitmap24(B, Picture.Width(), Picture.Height(), GetPaletteColor(false));
  }
  double CopyResolution() override { return Resolution; }
  // The paste helpers take no clipboard argument; this member is what leads them to the fake.
  TScopedClipboardPasteSource Install{this};
};

// New image windows: documents kept here, the last one answered.
struct TFakeWindows : TNewImageWindowHost {
  // Held by pointer, so a document a test refers to stays where it is when a later one makes the
  // vector grow.
  std::vector<std::unique_ptr<TMyImageLayered>> Docs;
  std::vector<std::string> Names;
  std::vector<int> Unsaved;
  // The document starts without a mask. A caller that wants one, or a resolution, has to set it on
  // the returned document, which stays owned by Docs.
  TMyImageLayered* NewImageWindow(const TBitmap& Bitmap, int ColorCount, uint8_t State,
                                  const std::string& Name) override {
    auto Doc = std::make_unique<TMyImageLayered>();
    Doc->NewFromBitmap(Bitmap, nullptr, "#0");
    Doc->ColorCount = ColorCount;
    Names.push_back(Name);
    Unsaved.push_back(State);
    Docs.push_back(std::move(Doc));
    return Docs.back().get();
  }
  TScopedNewImageWindowHost Install{this};
};

}  // namespace

// --- names, queries, selection ---

TEST(Calque, NewLayerName) {
  // The new name is one above the highest number in use, not the layer count: two layers "#0" and
  // "#12" give "#13". Names without a number after the # are passed over, and with no number at
  // all the result is "#1".
  struct TCase {
    std::vector<std::string> Names;
    std::string Expected;
  };
  const TCase Cases[] = {
      {{"#0", "#1", "Texte", "#7"}, "#8"},
      {{"Fond", "Texte"}, "#1"},
      // The whole number counts: numbering goes on past #999.
      {{"#0", "#999", "#1000"}, "#1001"},
      {{"#0", "#abc"}, "#1"},
      {{"#abc"}, "#1"},
      {{"#0", "#12"}, "#13"},
      {{"Fond", "#"}, "#1"},
  };
  for (const TCase& C : Cases) {
    TCalqueWindow W;
    // The window already has its background, so the first name replaces that layer's name and only
    // the rest are added.
    W.Layer(0).Name = C.Names[0];
    for (size_t i = 1; i < C.Names.size(); ++i) W.AddLayer(C.Names[i], TPoint());
    EXPECT_EQ(NewLayerName(W.Ctx), C.Expected) << C.Names.back();
  }
}

TEST(Calque, SelectNextAndPreviousWrap) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint());
  W.AddLayer("#2", TPoint());
  // The layer added last is the active one, so the next step starts from the top of the stack and
  // has to wrap.
  ASSERT_EQ(W.Doc.ActiveIndex, 2);
  SelectNextLayer(W.Ctx);
  EXPECT_EQ(W.Doc.ActiveIndex, 0);
  // The document and the navigator each hold an active index, and the two must agree after a move.
  EXPECT_EQ(W.Navigator.ActiveIndex, 0);
  SelectPreviousLayer(W.Ctx);
  EXPECT_EQ(W.Doc.ActiveIndex, 2);
  SelectPreviousLayer(W.Ctx);
  EXPECT_EQ(W.Doc.ActiveIndex, 1);
}

TEST(Calque, Queries) {
  // The steps share one window and build on each other: a flag or a layer set here still counts in
  // the queries further down.
  TCalqueWindow W;
  EXPECT_TRUE(IsBackgroundActive(W.Ctx));
  EXPECT_FALSE(IsActiveLayerMovable(W.Ctx));
  EXPECT_FALSE(HasTextLayer(W.Ctx));
  EXPECT_TRUE(HasOnlyPixelLayers(W.Ctx));
  EXPECT_FALSE(IsLayerVisibilityMixed(W.Ctx));
  W.AddLayer("#1", TPoint());
  EXPECT_TRUE(IsActiveLayerMovable(W.Ctx));
  W.Layer(1).Locked = true;
  EXPECT_TRUE(IsActiveLayerHiddenOrLocked(W.Ctx));
  EXPECT_TRUE(IsActiveLayerLocked(W.Ctx));
  EXPECT_FALSE(IsActiveLayerMovable(W.Ctx));
  W.Layer(1).Locked = false;
  W.Layer(1).Visible = false;
  EXPECT_TRUE(IsActiveLayerHiddenOrLocked(W.Ctx));
  EXPECT_FALSE(IsActiveLayerVisible(W.Ctx));
  // Mixed means that some layers show and others don't: here the background is visible and layer 1
  // hidden.
  EXPECT_TRUE(IsLayerVisibilityMixed(W.Ctx));
  EXPECT_TRUE(AnyLayerVisible(W.Ctx));
  W.Layer(0).Visible = false;
  EXPECT_FALSE(AnyLayerVisible(W.Ctx));
  // A text layer without its data is no text layer for the dialog.
  W.Navigator.AddTextLayer(nullptr, "#2");
  EXPECT_TRUE(HasTextLayer(W.Ctx));
  EXPECT_TRUE(IsActiveLayerNonBitmap(W.Ctx));
  EXPECT_FALSE(IsTextLayerActive(W.Ctx));
  W.Navigator.AddTextLayer(std::make_unique<TTextData>(), "#3");
  EXPECT_TRUE(IsTextLayerActive(W.Ctx));
  // Text layers pass as pixel layers; the adjustment layer added next does not.
  EXPECT_TRUE(HasOnlyPixelLayers(W.Ctx));
  W.Navigator.AddAdjustLayer(TAdjustParams{}, 100, "#4");
  EXPECT_FALSE(IsActiveLayerMovable(W.Ctx));
  EXPECT_FALSE(HasOnlyPixelLayers(W.Ctx));
  W.Navigator.AddColorLayer(clRed, 50, "#5", false);
  // A colour layer can be moved although it has no picture of its own, unlike the adjustment layer
  // before it.
  EXPECT_TRUE(IsActiveLayerMovable(W.Ctx));
  EXPECT_FALSE(HasOnlyPixelLayers(W.Ctx));
}

TEST(Calque, QueriesWithoutWindow) {
  TUndoWindow W;  // a document without layers
  EXPECT_FALSE(IsBackgroundActive(W.Ctx));
  EXPECT_FALSE(AnyLayerVisible(W.Ctx));
  EXPECT_EQ(NewLayerName(W.Ctx), "#1");
  // The remaining calls have no result to compare: with no layer to work on they must simply
  // return.
  PasteAsNewLayer(W.Ctx, "#1");
  NewLayerFromSelection(W.Ctx, "#1", 0);
  CropToSelection(W.Ctx);
}

TEST(Calque, CenterAndPlaceRects) {
  // On the 100 x 80 canvas a 20 x 10 rectangle gets (100 - 20) / 2 = 40 and (80 - 10) / 2 = 35 as
  // its corner. With a width of 120 the left would be -10, which is raised to 0.
  TCalqueWindow W;
  // Everything visible: centred on the canvas.
  EXPECT_EQ(CenterRectInVisibleArea(W.Ctx, TRect(0, 0, 20, 10)), TRect(40, 35, 60, 45));
  // Larger than the canvas: the left and top edges win.
  EXPECT_EQ(CenterRectInVisibleArea(W.Ctx, TRect(0, 0, 120, 10)), TRect(0, 35, 120, 45));
  // Zoomed in and scrolled to the bottom right: centred in what shows.
  W.Doc.SetClientSize(100, 80);
  W.Doc.SetZoom(2);
  // At zoom 2 the client area shows only about half the canvas each way, so scrolling to the
  // maximum moves the visible part off the origin. The assertion below makes sure of it; otherwise
  // the centring could not be told from that on the whole canvas.
  W.Doc.UserScroll(W.Doc.HorzMax(), W.Doc.VertMax());
  const TRect V = W.Doc.ScreenToImageRect(W.Doc.GetVisibleImageRect());
  ASSERT_GT(V.Left, 0);
  const TRect C = CenterRectInVisibleArea(W.Ctx, TRect(0, 0, 10, 10));
  EXPECT_EQ(C.Left, V.Left + (V.Width() - 10) / 2);
  // A big rectangle centred there is pushed back inside the canvas.
  EXPECT_EQ(CenterRectInVisibleArea(W.Ctx, TRect(0, 0, 80, 60)), TRect(20, 20, 100, 80));

  // The last argument keeps the rectangle on the canvas. Placed at (90, 70), a 20 x 20 rectangle
  // would end at (110, 90), so with true it moves back by 10 each way to (80, 60).
  W.Select(ssRect, TRect(90, 70, 99, 79));
  EXPECT_EQ(PlaceRectAtSelection(W.Ctx, TRect(0, 0, 20, 20), false), TRect(90, 70, 110, 90));
  EXPECT_EQ(PlaceRectAtSelection(W.Ctx, TRect(0, 0, 20, 20), true), TRect(80, 60, 100, 80));
}

// --- creation ---

TEST(Calque, CreationThroughThePalette) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint(3, 4));
  SelectLayer(W.Ctx, 0);
  // One pixel has the key colour, so the mask derived from it must be 255 at (0, 0) and 0 beside
  // it.
  TBitmap Keyed = Solid(6, 5, clRed);
  Keyed.SetPixel(0, 0, clLime);
  Keyed.SetTransparentColor(clLime);
  Keyed.SetTransparent(true);
  // Above the active one, active, at opacity 100; the key colour gives the mask.
  AddLayerFromBitmap(W.Ctx, "#2", Keyed, nullptr, 7, 8);
  // The background was active, so the new layer takes index 1 and pushes "#1" up to index 2.
  ASSERT_EQ(W.Count(), 3);
  EXPECT_EQ(W.Doc.ActiveIndex, 1);
  EXPECT_EQ(W.Layer(1).Name, "#2");
  EXPECT_EQ(W.Layer(1).Position, TPoint(7, 8));
  EXPECT_EQ(W.Layer(1).Opacity, 100);
  EXPECT_EQ(At(W.Layer(1).Mask, 0, 0), 255);
  EXPECT_EQ(At(W.Layer(1).Mask, 1, 0), 0);
  // A mask passed in is taken as it is. The layer lands at index 2 because the one added before
  // it, at index 1, was active.
  const TBitmap Mask = RampMask(6, 5);
  AddLayerFromBitmap(W.Ctx, "#3", Solid(6, 5, clBlue), &Mask, 0, 0);
  EXPECT_EQ(PixelsOf(W.Layer(2).Mask), PixelsOf(Mask));

  DuplicateActiveLayer(W.Ctx);
  // The copy goes right above its source, from index 2 to 3, and is named after the highest number
  // so far, 3. Deleting it brings the stack back to four layers.
  EXPECT_EQ(W.Layer(3).Name, "#4");
  DeleteActiveLayer(W.Ctx);
  EXPECT_EQ(W.Count(), 4);
  AddColorFillLayer(W.Ctx, "#5", clRed, 40, true);
  EXPECT_EQ(W.Doc.GetActiveLayer()->Kind, lkColorFill);
  EXPECT_EQ(W.Doc.GetActiveLayer()->Opacity, 40);

  // The old background is renamed and the new one goes under it.
  InsertNewBackground(W.Ctx, Solid(100, 80, clWhite), true);
  // The colour layer "#5" holds the highest number, so the old background becomes "#6" and the new
  // one takes "#0". Called with true, the helper gives the new background a mask of 255 at the
  // corner, although the white bitmap has no key.
  EXPECT_EQ(W.Layer(0).Name, "#0");
  EXPECT_EQ(W.Layer(1).Name, "#6");
  EXPECT_EQ(At(W.Layer(0).Mask, 0, 0), 255);
}

TEST(Calque, InitBackgroundLayer) {
  TMyImageLayered Doc;
  TLayerNavigator Navigator(Doc);
  // Byte 3 of each 32-bit pixel is its alpha. The mask runs the other way: alpha 0 in column 0
  // becomes 255, alpha 255 becomes 0.
  TBitmap RGBA(4, 3, pf32bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) RGBA.ScanLine(y)[4 * x + 3] = x == 0 ? 0 : 255;
  InitBackgroundLayer(Navigator, RGBA);
  ASSERT_EQ(Doc.Layers.GetCount(), 1);
  EXPECT_EQ(Doc.Layers.GetItem(0).Name, "#0");
  EXPECT_EQ(At(Doc.Layers.GetItem(0).Mask, 0, 0), 255);
  EXPECT_EQ(At(Doc.Layers.GetItem(0).Mask, 1, 0), 0);
  // A second call replaces the whole document instead of adding a layer. A bitmap without alpha
  // leaves the mask empty, and the document takes the new size.
  InitBackgroundLayer(Navigator, Solid(5, 5, clRed));
  ASSERT_EQ(Doc.Layers.GetCount(), 1);
  EXPECT_TRUE(Doc.Layers.GetItem(0).Mask.Empty());
  EXPECT_EQ(Doc.Picture.Width(), 5);
}

// --- paste and copy ---

TEST(Calque, PasteAsNewLayerTwiceAfterOneCopy) {
  TCalqueWindow W;
  TFakeClipboard Clip;
  Clip.Picture = Gradient(20, 10, 3);
  Clip.Mask = RampMask(20, 10);
  // The remembered place serves one paste. The second paste falls back to the centre of the
  // visible area: (100 - 20) / 2 = 40 and (80 - 10) / 2 = 35.
  RememberPasteBack(W.Ctx, TPoint(5, 6));
  PasteAsNewLayer(W.Ctx, "#1");
  ASSERT_EQ(W.Count(), 2);
  EXPECT_EQ(W.Layer(1).Position, TPoint(5, 6));
  EXPECT_EQ(PixelsOf(W.Layer(1).Mask), PixelsOf(Clip.Mask));
  PasteAsNewLayer(W.Ctx, "#2");
  ASSERT_EQ(W.Count(), 3);
  EXPECT_EQ(W.Layer(2).Position, TPoint(40, 35));
}

TEST(Calque, PasteBackOnlyIntoTheSameUnchangedDocument) {
  TFakeClipboard Clip;
  Clip.Picture = Gradient(20, 10, 3);
  {
    // The inner scope destroys the source window before the next one is built, while the
    // remembered place outlives it.
    TCalqueWindow Source;
    RememberPasteBack(Source.Ctx, TPoint(5, 6));
  }
  // Another document, even one that may take the old one's memory, is not the source.
  {
    TCalqueWindow Other;
    PasteAsNewLayer(Other.Ctx, "#1");
    EXPECT_EQ(Other.Layer(1).Position, TPoint(40, 35));
    // No mask with the picture: the layer is opaque.
    EXPECT_EQ(At(Other.Layer(1).Mask, 0, 0), 0);
  }
  TCalqueWindow W;
  RememberPasteBack(W.Ctx, TPoint(5, 6));
  // The canvas changed size since the copy.
  CropBitmapInPlace(W.Layer(0).Image, TRect(0, 0, 90, 80));
  // The background was cut directly, so the document has to take over its new size. On a canvas 90
  // wide the centred left edge is (90 - 20) / 2 = 35, not the remembered 5.
  W.Doc.SyncPictureSize();
  PasteAsNewLayer(W.Ctx, "#1");
  EXPECT_EQ(W.Layer(1).Position, TPoint(35, 35));
  // An empty clipboard adds nothing.
  Clip.Picture.Clear();
  PasteAsNewLayer(W.Ctx, "#2");
  EXPECT_EQ(W.Count(), 2);
}

TEST(Calque, PasteImageAndMaskAndMaskLayer) {
  TCalqueWindow W;
  TFakeClipboard Clip;
  // The right half is the mask, black in its first ten columns and white in the rest. It is used
  // without inversion: mask column 0 is 0 and column 15, from picture column 35, is 255.
  TBitmap Both = Solid(40, 10, clRed);
  for (int y = 0; y < 10; ++y)
    for (int x = 20; x < 40; ++x) Both.SetPixel(x, y, x < 30 ? clBlack : clWhite);
  Clip.Picture = Both;
  PasteImageAndMaskAsNewLayer(W.Ctx, "#1");
  ASSERT_EQ(W.Count(), 2);
  EXPECT_EQ(W.Layer(1).Image.Width(), 20);
  EXPECT_EQ(W.Layer(1).Image.GetPixel(0, 0), clRed);
  EXPECT_EQ(At(W.Layer(1).Mask, 0, 0), 0);
  EXPECT_EQ(At(W.Layer(1).Mask, 15, 0), 255);
  EXPECT_EQ(W.Layer(1).Position, TPoint(40, 35));

  // Fuchsia occurs nowhere in the clipboard picture, so finding it in the layer shows that the
  // plane was filled with the foreground colour.
  struct TColours : TPaletteColorSource {
    TColor GetPaletteColor(bool Background) override { return Background ? clYellow : clFuchsia; }
    TScopedPaletteColorSource Install{this};
  } Colours;
  PasteAsMaskLayer(W.Ctx, "#2");
  ASSERT_EQ(W.Count(), 3);
  EXPECT_EQ(W.Layer(2).Image.GetPixel(0, 0), clFuchsia);
  // At reads only the low byte of a colour, so the expected value is cut from clRed in the same
  // way.
  EXPECT_EQ(At(W.Layer(2).Mask, 0, 0), int(clRed & 0xFF));
  EXPECT_EQ(At(W.Layer(2).Mask, 35, 0), 255);
}

TEST(Calque, PasteAsNewImage) {
  TCalqueWindow W;
  TFakeClipboard Clip;
  TFakeWindows Windows;
  Clip.Picture = Solid(10, 4, clBlue);
  Clip.Mask = Solid(10, 4, clBlack);
  // The first mask row climbs by 3 per pixel, from 0 to 27, so that it crosses the limit of 12
  // between x = 3 and x = 4. The other rows stay at 0.
  for (int x = 0; x < 10; ++x) Clip.Mask.SetPixel(x, 0, RGB(x * 3, x * 3, x * 3));
  Clip.Resolution = 300;
  // Not keyed: the mask becomes the new background's mask.
  PasteAsNewImage();
  ASSERT_EQ(Windows.Docs.size(), 1u);
  TMyImageLayered& A = *Windows.Docs[0];
  EXPECT_EQ(A.ColorCount, 16777216);
  EXPECT_EQ(Windows.Unsaved[0], 3);
  EXPECT_EQ(Windows.Names[0], "");
  EXPECT_EQ(PixelsOf(A.Layers.GetItem(0).Mask), PixelsOf(Clip.Mask));
  EXPECT_EQ(A.ResolutionX, 300);
  EXPECT_EQ(A.ResolutionY, 300);
  // PasteAsNewImage gets no context, yet the status of the active window must be updated once.
  EXPECT_EQ(W.Calls["UpdateStatusInfo"], 1);
  // Keyed: what the mask hides from 12 up takes the key, and the mask goes.
  Clip.Picture.SetTransparentColor(clLime);
  Clip.Picture.SetTransparent(true);
  Clip.Resolution = 0;
  PasteAsNewImage();
  ASSERT_EQ(Windows.Docs.size(), 2u);
  TMyImageLayered& B = *Windows.Docs[1];
  // A keyed image shows its holes by colour alone, so no mask may remain beside the key.
  EXPECT_TRUE(B.Layers.GetItem(0).Mask.Empty());
  EXPECT_EQ(B.Layers.GetItem(0).Image.GetPixel(3, 0), clBlue);   // 9
  EXPECT_EQ(B.Layers.GetItem(0).Image.GetPixel(4, 0), clLime);   // 12
  EXPECT_EQ(B.Layers.GetItem(0).Image.GetPixel(4, 1), clBlue);   // 0
  // With a clipboard resolution of 0 the document ends at 72, not at 0.
  EXPECT_EQ(B.ResolutionX, 72);
}

TEST(Calque, PasteAsLayerMask) {
  TCalqueWindow W;
  TFakeClipboard Clip;
  // The layer has the size of the first clipboard picture, so the first paste needs no resampling
  // and its values can be checked exactly.
  W.AddLayer("#1", TPoint(), 20, 10);
  // A layer without a mask gets one first.
  W.Layer(1).Mask.Clear();
  TBitmap Picture = Solid(20, 10, clWhite);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y) Picture.SetPixel(x, y, clBlack);
  Clip.Picture = Picture;
  Clip.Mask = Solid(20, 10, clBlack);
  // The picture is inverted into a mask and then joined with the copy's own mask. At this pixel
  // white gives 0 and the copy has 200, so the larger value, 200, is kept.
  Clip.Mask.SetPixel(19, 9, RGB(200, 200, 200));
  PasteAsLayerMask(W.Ctx);
  ASSERT_FALSE(W.Layer(1).Mask.Empty());
  EXPECT_EQ(At(W.Layer(1).Mask, 0, 0), 255);    // black: transparent
  EXPECT_EQ(At(W.Layer(1).Mask, 15, 0), 0);     // white: opaque
  EXPECT_EQ(At(W.Layer(1).Mask, 19, 9), 200);   // the copy's own mask, by the larger value
  // Another size: resampled to the mask's.
  Clip.Picture = Solid(40, 20, clWhite);
  Clip.Mask.Clear();
  // The 40 x 20 picture is brought to the mask's 20 x 10. White inverts to 0, and with no mask
  // from the copy the whole layer becomes opaque.
  PasteAsLayerMask(W.Ctx);
  EXPECT_EQ(W.Layer(1).Mask.Width(), 20);
  EXPECT_EQ(PixelsOf(W.Layer(1).Mask), PixelsOf(Solid(20, 10, clBlack)));
}

TEST(Calque, OpenLayerMaskAsImage) {
  TCalqueWindow W;
  TFakeWindows Windows;
  const TBitmap Mask = RampMask(8, 4);
  W.Navigator.AddBitmapLayer(Gradient(8, 4, 2), &Mask, "#3", 100, TPoint());
  OpenLayerMaskAsImage(W.Ctx);
  ASSERT_EQ(Windows.Docs.size(), 1u);
  EXPECT_EQ(Windows.Names[0], "#3 (Masque)");
  EXPECT_EQ(Windows.Unsaved[0], 1);
  const TBitmap& Image = Windows.Docs[0]->Layers.GetItem(0).Image;
  // The mask is shown inverted, opaque parts white: 0 becomes 255. PasteAsLayerMask inverts as
  // well, so a mask opened as an image and pasted back keeps its meaning.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(At(Image, x, 2), 255 - At(Mask, x, 2)) << x;
  // The background has no mask: opaque everywhere, white.
  SelectLayer(W.Ctx, 0);
  OpenLayerMaskAsImage(W.Ctx);
  ASSERT_EQ(Windows.Docs.size(), 2u);
  EXPECT_EQ(PixelsOf(Windows.Docs[1]->Layers.GetItem(0).Image), PixelsOf(Solid(100, 80, clWhite)));
}

TEST(Calque, NewLayerFromSelection) {
  struct TCase {
    TMyShape Shape;
    bool LayerMask;
    int Code;
  };
  const TCase Cases[] = {{ssRect, false, 0}, {ssEllipse, false, 0}, {ssRect, true, 0}, {ssEllipse, true, 3},
                         {ssEllipse, true, 2}};
  for (const TCase& C : Cases) {
    TCalqueWindow W;
    const TBitmap Mask = RampMask(60, 40);
    W.Navigator.AddBitmapLayer(Gradient(60, 40, 4), &Mask, "#1", 100, TPoint(10, 20));
    if (!C.LayerMask) W.Layer(1).Mask.Clear();
    W.Select(C.Shape, TRect(20, 30, 50, 50));
    // The selection starts at (20, 30) and the layer at (10, 20), so the work rectangle starts at
    // (10, 10). The new layer's position is the sum of the last two, (20, 30) again.
    W.WorkRect = TRect(10, 10, 40, 30);  // the selection in layer coordinates
    NewLayerFromSelection(W.Ctx, "#2", C.Code);
    ASSERT_EQ(W.Count(), 3);
    EXPECT_EQ(W.Calls["HideSelection"], 1);
    TLayerItem& L = W.Layer(2);
    EXPECT_EQ(L.Position, TPoint(20, 30));
    EXPECT_EQ(L.Name, "#2");
    // Back to the layer's orientation for the checks.
    TBitmap Image = L.Image, M = L.Mask;
    // Code turns or flips the new layer. Code 3 is its own inverse, whereas code 2 is undone by 1;
    // without this step the size and pixel checks would compare different orientations.
    if (C.Code == 3) {
      FlipRotateBitmap(&Image, 3);
      FlipRotateBitmap(&M, 3);
    } else if (C.Code == 2) {
      FlipRotateBitmap(&Image, 1);
      FlipRotateBitmap(&M, 1);
    }
    ASSERT_EQ(Image.Width(), 30);
    ASSERT_EQ(Image.Height(), 20);
    TBitmap Expected;
    CropBitmap(W.Layer(1).Image, Expected, TRect(10, 10, 40, 30));
    EXPECT_EQ(PixelsOf(Image), PixelsOf(Expected));
    // These two points lie at (10, 10) and (25, 20) in the source layer. The corner of the
    // rectangle is outside the ellipse and must be transparent, while the centre keeps the source
    // mask, or 0 if there was none.
    const int Corner = At(M, 0, 0), Centre = At(M, 15, 10);
    if (C.Shape == ssEllipse) EXPECT_EQ(Corner, 255);
    else if (C.LayerMask) EXPECT_EQ(Corner, At(Mask, 10, 10));
    else EXPECT_EQ(Corner, 0);
    EXPECT_EQ(Centre, C.LayerMask ? At(Mask, 25, 20) : 0);
  }
}

TEST(Calque, NewLayerFromSelectionInvertedAndEmpty) {
  TCalqueWindow W;
  // Inverted, the ellipse around (40, 40) is the part left out: its centre becomes transparent and
  // the canvas corner stays opaque.
  W.Select(ssEllipse, TRect(20, 20, 60, 60), true);
  W.WorkRect = TRect(0, 0, 100, 80);
  NewLayerFromSelection(W.Ctx, "#1", 0);
  ASSERT_EQ(W.Count(), 2);
  EXPECT_EQ(At(W.Layer(1).Mask, 40, 40), 255);
  EXPECT_EQ(At(W.Layer(1).Mask, 2, 2), 0);
  // A work rectangle that misses the layer adds nothing.
  SelectLayer(W.Ctx, 0);
  W.WorkRect = TRect(200, 200, 220, 220);
  NewLayerFromSelection(W.Ctx, "#2", 0);
  EXPECT_EQ(W.Count(), 2);
}

// --- whole-image helpers ---

TEST(Calque, ScaleAllLayers) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint(40, 20), 100, 60);
  W.Navigator.AddColorLayer(clRed, 50, "#2", false);
  W.Layer(2).Position = TPoint(8, 8);
  const auto Before = PixelsOf(W.Layer(1).Image);
  // Factors of 1 must leave the pixels exactly as they were, with no resampling.
  ScaleAllLayers(W.Ctx, 1, 1);
  EXPECT_EQ(PixelsOf(W.Layer(1).Image), Before);
  EXPECT_EQ(W.Layer(1).Position, TPoint(40, 20));
  ScaleAllLayers(W.Ctx, 0.5, 0.5);
  EXPECT_EQ(W.Layer(1).Image.Width(), 50);
  EXPECT_EQ(W.Layer(1).Image.Height(), 30);
  EXPECT_EQ(W.Layer(1).Mask.Width(), 50);
  EXPECT_EQ(W.Layer(1).Position, TPoint(20, 10));
  // Other kinds keep their place.
  EXPECT_EQ(W.Layer(2).Position, TPoint(8, 8));
  // The helper scales only the layers above the background, which still has its full width here;
  // resizing the background is up to the caller.
  EXPECT_EQ(W.Layer(0).Image.Width(), 100);
}

// Scaled into an every-layer item, each picture layer's old picture moves
// into the item as it was (rows padded: 61 pixels take 184 bytes), the other
// layers are copied; the bytes are those of the plain scaling, and undo and
// redo give every layer back, twice.
TEST(Calque, ScaleAllLayersIntoAnEveryLayerItemKeepsTheOldPictures) {
  auto Build = [](TCalqueWindow& W) {
    W.AddLayer("#1", TPoint(40, 20), 61, 30);
    W.Layer(1).Mask.SetPixel(3, 5, clWhite);  // not all opaque: the mask is resampled
    W.Navigator.AddColorLayer(clRed, 50, "#2", false);
    W.AddLayer("#3", TPoint(6, 4), 1, 1);  // stays 1 x 1: nothing to scale
    W.AddLayer("#4", TPoint(2, 2), 20, 14);
  };
  // Plain is scaled without an undo item and gives the reference: saving the old pictures must not
  // change the result.
  TCalqueWindow Plain, W;
  Build(Plain);
  Build(W);
  ScaleAllLayers(Plain.Ctx, 0.5, 0.5);
  const TDocumentDump Before = DumpDocument(W.Doc);
  const size_t OldRowBytes = W.Layer(1).Image.RowBytes();
  // The row padding tells a moved picture from a packed copy, which would have rows of 183 bytes.
  // If the two lengths were equal, the stride check further down would prove nothing.
  ASSERT_NE(OldRowBytes, size_t(61 * 3));
  // The sizes are noted before scaling, since the layers hold other bitmaps afterwards. The mask
  // of layer 4 must not be empty, or its check would compare zero with zero.
  const size_t OldMaskBytes[] = {W.Layer(1).Mask.RowBytes() * 30, W.Layer(4).Mask.RowBytes() * 14};
  ASSERT_NE(OldMaskBytes[1], 0u);
  BeginUndoableAction(W.Ctx, ukAllLayers, "Taille de l'image");
  auto* Item = dynamic_cast<TUndoAllLayers*>(W.Current());
  ASSERT_NE(Item, nullptr);
  ScaleAllLayers(W.Ctx, 0.5, 0.5, Item);
  const TDocumentDump After = DumpDocument(W.Doc);
  EXPECT_EQ(FirstDifference(After, DumpDocument(Plain.Doc)), "");
  // One nested entry for each of the four layers above the background, in stack order: entry 0
  // belongs to layer 1 and entry 3 to layer 4.
  ASSERT_EQ(Item->Nested.GetCount(), 4);
  EXPECT_EQ(Item->Nested.GetItem(0)->SavedImage.Stride(), OldRowBytes);
  // The masks, resampled or remade opaque, moved into the item whole too.
  EXPECT_EQ(Item->Nested.GetItem(0)->SavedMask.HeldBytes(), OldMaskBytes[0]);
  EXPECT_EQ(Item->Nested.GetItem(3)->SavedMask.HeldBytes(), OldMaskBytes[1]);
  EXPECT_EQ(W.Layer(1).Image.Width(), 30);  // 30.5 rounds to even
  // The second round checks that undo and redo leave the item complete, so that it can be replayed
  // again.
  for (int Round = 0; Round < 2; ++Round) {
    UndoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
    RedoStep(W.Ctx);
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), After), "");
  }
}

TEST(Calque, SkewAllLayers) {
  struct TCase {
    double SX, SY;
    TPoint Expected;
    int Width, Height;
  };
  // Old canvas 100 x 80; a 10 x 10 layer at (10, 20).
  const TCase Cases[] = {
      {0.5, 0, TPoint(20, 20), 15, 10},
      // The canvas shifts so that its far edge stays: the layer's first pixel
      // goes to 10 + 0.5 (80 - 20) and it sticks out 5 to its left.
      {-0.5, 0, TPoint(35, 20), 15, 10},
      {0, 0.5, TPoint(10, 25), 10, 15},
      {0, -0.25, TPoint(10, 20 + 23 - 3), 10, 13},
  };
  for (const TCase& C : Cases) {
    TCalqueWindow W;
    W.AddLayer("#1", TPoint(10, 20));
    // A row or column moves in proportion to its distance from the fixed edge. With SX 0.5 the
    // layer at y = 20 moves by 10 to x = 20 and widens by 0.5 x 10 to 15. With SY -0.25 its left
    // column moves down 0.25 x (100 - 10) = 22.5, the layer sticks out 2.5 above that, and so it
    // ends near y = 40.
    SkewAllLayers(W.Ctx, 100, 80, C.SX, C.SY);
    const TLayerItem& L = W.Layer(1);
    // The tolerance of 1 takes up the rounding of half pixels, such as a height of 12.5.
    EXPECT_NEAR(L.Image.Width(), C.Width, 1) << C.SX << " " << C.SY;
    EXPECT_NEAR(L.Image.Height(), C.Height, 1) << C.SX << " " << C.SY;
    EXPECT_NEAR(L.Position.X, C.Expected.X, 1) << C.SX << " " << C.SY;
    EXPECT_NEAR(L.Position.Y, C.Expected.Y, 1) << C.SX << " " << C.SY;
  }
}

TEST(Calque, RotateAllLayers) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint(5, 7), 20, 10);
  W.Navigator.AddTextLayer(std::make_unique<TTextData>(), "#2");
  W.Layer(2).Position = TPoint(3, 3);
  RotateAllLayers(W.Ctx, 100, 80, 0);
  EXPECT_EQ(W.Layer(1).Position, TPoint(5, 7));
  // A quarter turn clockwise of the canvas: as the exact turn puts it.
  W.Layer(0).Rotate90Clockwise();
  W.Doc.SyncPictureSize();
  // The canvas is already turned, but the helper needs the size it had before. The layer's bottom
  // edge at 7 + 10 = 17 becomes its right edge, so its left is 80 - 17 = 63 and its top is the old
  // left, 5.
  RotateAllLayers(W.Ctx, 100, 80, 90);
  EXPECT_NEAR(W.Layer(1).Image.Width(), 10, 1);
  EXPECT_NEAR(W.Layer(1).Image.Height(), 20, 1);
  EXPECT_NEAR(W.Layer(1).Position.X, 63, 1);
  EXPECT_NEAR(W.Layer(1).Position.Y, 5, 1);
  // The text layer is not turned and keeps its place.
  EXPECT_EQ(W.Layer(2).Position, TPoint(3, 3));
  EXPECT_GE(W.View.Calls["RefreshLayers"], 1);
}

TEST(Calque, SetAllLayersVisible) {
  TCalqueWindow W;
  W.AddLayer("#1", TPoint());
  // Hiding all layers spares the background, while showing all brings back a hidden background
  // too.
  SetAllLayersVisible(W.Ctx, false);
  EXPECT_TRUE(W.Layer(0).Visible);
  EXPECT_FALSE(W.Layer(1).Visible);
  W.Layer(0).Visible = false;
  SetAllLayersVisible(W.Ctx, true);
  EXPECT_TRUE(W.Layer(0).Visible);
  EXPECT_TRUE(W.Layer(1).Visible);
}

// Flipping the whole image makes the text layers pictures first, after asking.
TEST(Calque, ConvertTextLayersToPictures) {
  TDataTextUpdater Updater;
  struct TQuestion : TLossyStepQuestion {
    bool Answer = false;
    int Asked = 0;
    bool ConfirmTextLayersToPictures() override {
      ++Asked;
      return Answer;
    }
    TScopedLossyStepQuestion Install{this};
  } Question;
  TCalqueWindow W;
  // No text layer: nothing to ask.
  EXPECT_TRUE(ConvertTextLayersToPictures(W.Ctx, "Convertir"));
  EXPECT_EQ(Question.Asked, 0);
  auto Data = std::make_unique<TTextData>();
  Data->Lines = {"abc"};
  Data->TextColor = int32_t(clRed);
  W.Navigator.AddTextLayer(std::move(Data), "#1");
  W.AddLayer("#2", TPoint());
  EXPECT_FALSE(ConvertTextLayersToPictures(W.Ctx, "Convertir"));
  EXPECT_EQ(Question.Asked, 1);
  EXPECT_EQ(W.Layer(1).Kind, lkText);
  // A refusal must leave no trace: the layer is still text and no undo item was opened.
  EXPECT_EQ(W.UndoList.GetCount(), 0);

  Question.Answer = true;
  EXPECT_TRUE(ConvertTextLayersToPictures(W.Ctx, "Convertir"));
  EXPECT_EQ(W.Layer(1).Kind, lkBitmap);
  // Drawn before it became a picture.
  EXPECT_FALSE(W.Layer(1).Image.Empty());
  // Layer 1 was converted while layer 2 was active, and the active index must not follow the
  // conversion.
  EXPECT_EQ(W.Doc.ActiveIndex, 2);
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(W.UndoList.GetCurrentItem()->GetParam(uvKind), ukTextToPicture);
  UndoStep(W.Ctx);
  EXPECT_EQ(W.Layer(1).Kind, lkText);
}

// --- crops ---

TEST(Calque, CropToSelection) {
  struct TColours : TPaletteColorSource {
    TColor GetPaletteColor(bool Background) override { return Background ? clYellow : clFuchsia; }
    TScopedPaletteColorSource Install{this};
  } Colours;
  // Each mix of background mask and selection shape is tried, because what lies outside an ellipse
  // is handled differently with and without a mask.
  for (const bool Masked : {false, true}) {
    for (const TMyShape Shape : {ssRect, ssEllipse}) {
      TCalqueWindow W;
      if (Masked) W.Layer(0).EnsureMask(false);
      const TBitmap Original = W.Layer(0).Image;
      W.AddLayer("#1", TPoint(30, 25));
      W.Select(Shape, TRect(20, 10, 60, 50));
      // The item has to be current before the crop, which writes its shift into it: the canvas
      // origin moves to (20, 10), so the offsets are -20 and -10. Layer positions shift likewise,
      // (30, 25) to (10, 15).
      BeginUndoableAction(W.Ctx, ukAllLayers, "Recadrer l'image");
      CropToSelection(W.Ctx);
      TLayerItem& B = W.Layer(0);
      ASSERT_EQ(B.Image.Width(), 40);
      ASSERT_EQ(B.Image.Height(), 40);
      EXPECT_EQ(W.Doc.Picture.Width(), 40);
      EXPECT_EQ(W.Layer(1).Position, TPoint(10, 15));
      EXPECT_EQ(W.UndoList.GetCurrentItem()->GetParam(uvOffsetX), -20);
      EXPECT_EQ(W.UndoList.GetCurrentItem()->GetParam(uvOffsetY), -10);
      EXPECT_EQ(B.Image.GetPixel(20, 20), Original.GetPixel(40, 30));
      const bool Outside = Shape == ssEllipse;
      // With a mask, the corners outside the ellipse are hidden there and their pixels survive.
      // Without one, they are painted in the palette's background colour and no mask is created.
      if (Masked) {
        EXPECT_EQ(At(B.Mask, 0, 0), Outside ? 255 : 0);
        EXPECT_EQ(At(B.Mask, 20, 20), 0);
        EXPECT_EQ(B.Image.GetPixel(0, 0), Original.GetPixel(20, 10));
      } else {
        EXPECT_TRUE(B.Mask.Empty());
        EXPECT_EQ(B.Image.GetPixel(0, 0), Outside ? clYellow : Original.GetPixel(20, 10));
      }
      // Undone: the canvas and the layers as they were.
      UndoStep(W.Ctx);
      EXPECT_EQ(W.Layer(0).Image.Width(), 100);
      EXPECT_EQ(W.Layer(1).Position, TPoint(30, 25));
      EXPECT_EQ(PixelsOf(W.Layer(0).Image), PixelsOf(Original));
    }
  }
}

TEST(Calque, CropLayerToSelection) {
  for (const bool Masked : {false, true}) {
    for (const TMyShape Shape : {ssRect, ssEllipse}) {
      TCalqueWindow W;
      const TBitmap Mask = Solid(60, 40, RGB(30, 30, 30));
      W.Navigator.AddBitmapLayer(Gradient(60, 40, 4), &Mask, "#1", 100, TPoint(10, 20));
      if (!Masked) W.Layer(1).Mask.Clear();
      const TBitmap Original = W.Layer(1).Image;
      // Reaches past the layer's right edge: cut to the layer.
      W.Select(Shape, TRect(20, 30, 90, 50));
      BeginUndoableAction(W.Ctx, ukLayerWhole, "Recadrer le calque");
      CropLayerToSelection(W.Ctx);
      TLayerItem& L = W.Layer(1);
      ASSERT_EQ(L.Image.Width(), 50);
      ASSERT_EQ(L.Image.Height(), 20);
      EXPECT_EQ(L.Position, TPoint(20, 30));
      EXPECT_EQ(L.Image.GetPixel(0, 0), Original.GetPixel(10, 10));
      // Unlike the background crop, this one leaves a mask even on a layer that had none. Pixels
      // outside the ellipse are therefore hidden by 255 and not painted over, and inside it the
      // old mask value, 30 or 0, is kept.
      ASSERT_EQ(L.Mask.Width(), 50);
      const int Inside = Masked ? 30 : 0;
      EXPECT_EQ(At(L.Mask, 10, 10), Inside);
      EXPECT_EQ(At(L.Mask, 0, 0), Shape == ssEllipse ? 255 : Inside);
      UndoStep(W.Ctx);
      EXPECT_EQ(W.Layer(1).Image.Width(), 60);
      EXPECT_EQ(W.Layer(1).Position, TPoint(10, 20));
    }
  }
}
