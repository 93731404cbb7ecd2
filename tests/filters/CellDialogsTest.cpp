// The cell, tile, frame, ripple and radial mask dialogs: their sections and
// keys, OK at their defaults against the routines called directly, and what
// each one does that its neighbours do not.
#include "filters/dialogs/CellDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalBlocker>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include "document/LastFilter.h"
#include "platform/Canvas.h"
#include "platform/IniFile.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Gradients24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

using TDirect = std::function<void(TBitmap& P, const TBitmap& Before, TRect R)>;

// The sitting window's context while a TDirect runs (the relief puzzle
// outlines its selection).
const TEditContext* DirectContext = nullptr;

// One row for each dialog. Make builds a new form that a TSitting then owns, and Direct paints the
// picture which OK at the defaults must match pixel for pixel.
struct TCase {
  const char* Section;
  std::function<TFilterNForm*()> Make;
  // The kind the filter declares, compared with RepeatUndoKind. The item actually opened can have
  // another: 10 becomes 7 when alpha-draw is off.
  int UndoKind;
  std::vector<std::string> Keys;  // besides "$Left" and "$Top"
  TDirect Direct;                 // the routines at the dialog's defaults, no selection shown
};

template <class TForm>
std::function<TFilterNForm*()> Maker() {
  // The form is built when the function is called, not when the table is. The static table
  // therefore holds no widgets, and each call gives a new form for the caller to own.
  return [] { return new TForm; };
}

// With no selection shown the outline is a frame just inside the layer.
void LayerFrame(TBitmap& P, TColor C, int Width) { FillRectFrame(P.Canvas(), TRect(0, 0, P.Width(), P.Height()), C, Width); }

// Built at the first call and shared by the tests after that; rows are read-only.
const std::vector<TCase>& Cases() {
  static const std::vector<TCase> C = {
      {"TilesForm", Maker<TTilesForm>(), 7, {"TBN", "CBRealTime", "ColorEdit1"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // The routine reads one bitmap while it writes the other, so it needs a copy that its own
         // output does not alter.
         TBitmap Source(B);
         // Tiles of 50 pixels with a maximum offset of 7, which is TileMaxOffset(50). The outline
         // comes afterwards so that no tile covers it.
         DrawTiles(Source, P, 50, 7, clBlack, true, R);
         LayerFrame(P, clBlack, 1);
       }},
      {"MosaicForm", Maker<TMosaicForm>(), 7, {"TBN", "CBRealTime", "CheckBox1", "ColorEdit2"},
       [](TBitmap& P, const TBitmap&, TRect R) {
         Mosaic24(P, 10, R);
         // The lines use the same step of 10 as the blocks, and are drawn after them so the mosaic
         // does not average them in.
         DrawGridLines(P, 10, clBlack, 1, false, true, true, false, R);
         LayerFrame(P, clBlack, 1);
       }},
      {"PuzzleForm", Maker<TPuzzleForm>(), 7,
       {"TBN", "CBRealTime", "SpinEdit1", "SpinEdit2", "ColorEdit3", "CheckBox4"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         // T = 2: Q = 0, margin 2, blur 1.
         TBitmap S(R.Width() + 4, R.Height() + 4);
         // The map is 4 pixels larger than R each way, a margin of 2 on each side. It is applied
         // from (-2, -2), so the margin falls outside the layer.
         BuildPuzzleReliefMap(DirectContext, S, 100, 2, 1, 2);
         ApplyTextureRelief24(S, P, -2, -2, R, 100);
         LayerFrame(P, clBlack, 1);
         // The old pixels are laid back over the result at 30 %, which leaves the puzzle at its
         // default opacity of 70 %. This comes after the outline, so the outline is mixed as well.
         PasteRegionOpacity24(B, R, P, R.Left, R.Top, R, 30);
       }},
      {"GridForm", Maker<TGridForm>(), 10,
       {"TBN", "CBRealTime", "ColorEdit1", "SpinEdit2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6",
        "CheckBox7"},
       [](TBitmap& P, const TBitmap&, TRect R) {
         DrawGridLines(P, 50, clBlack, 1, false, true, true, false, R);
         LayerFrame(P, clBlack, 1);
       }},
      {"CrossPointForm", Maker<TCrossPointForm>(), 7,
       {"TBN", "CBRealTime", "ColorEdit1", "ComboBox2", "SpinEdit3", "CheckBox4"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         TBitmap Source(B);
         DrawCrossStitch(Source, P, clWhite, 11, 2, true, true, R);
         // The grid has the stitches' cell size of 11 and must follow them, or the stitches would
         // paint over it.
         DrawGridLines(P, 11, clBlack, 1, false, true, true, false, R);
         LayerFrame(P, clBlack, 1);
       }},
      {"FrameForm", Maker<TFrameForm>(), 10, {"TBN", "CBRealTime", "ColorEdit1", "SpinEdit2"},
       [](TBitmap& P, const TBitmap&, TRect R) { FillFrameBands(P, nullptr, clWhite, 60, 20, R); }},
      {"SlideForm", Maker<TSlideForm>(), 10,
       {"TBN", "CBRealTime", "ColorEdit1", "SpinEdit2", "RadioGroup3", "RadioGroup4"},
       [](TBitmap& P, const TBitmap&, TRect R) {
         // In this mask black lets the fill colour through and white keeps the picture. The white
         // rounded window starts 10 pixels in, with the corner of SlideCorner(0) = 20.
         TBitmap M(P.Width(), P.Height());
         M.Canvas().Brush.Color = clBlack;
         M.Canvas().FillRect(R);
         M.Canvas().Brush.Color = clWhite;
         M.Canvas().Pen.Color = clWhite;
         M.Canvas().RoundRect(R.Left + 10, R.Top + 10, R.Right - 10, R.Bottom - 10, 20, 20);
         // The mask is blurred before the fill, so the black border fades into the picture while
         // the picture itself stays sharp.
         GaussianBlurMask(M, 1, R);
         FillThroughMask24(M, R, P, 0, 0, R, clBlack, 100);
       }},
      {"Button3DForm", Maker<TButton3DForm>(), 7, {"TBN", "CBRealTime", "SpinEdit1", "RadioButton2", "RadioButton3"},
       [](TBitmap& P, const TBitmap&, TRect R) {
         // The bevel is drawn outside the rectangle it is given. A rectangle 10 pixels in with a
         // width of 10 fills the border from 0 to 9.
         DrawBevel3D(P, TRect(R.Left + 10, R.Top + 10, R.Right - 10, R.Bottom - 10), 10, 70, false);
       }},
      {"Frame3DForm", Maker<TFrame3DForm>(), 7, {"TBN", "CBRealTime", "CheckBox1"},
       [](TBitmap& P, const TBitmap& B, TRect R) {
         DrawBevel3D(P, TRect(R.Left + 4, R.Top + 4, R.Right - 4, R.Bottom - 4), 4, 60, false);
         // Each bevel is 4 wide and lies outside its rectangle: the first covers pixels 0 to 3 and
         // this one 8 to 11, with a flat band from 4 to 7. The last argument is reversed, so one
         // is raised and the other pressed.
         DrawBevel3D(P, TRect(R.Left + 12, R.Top + 12, R.Right - 12, R.Bottom - 12), 4, 60, true);
         GaussianBlur24(P, 1, R);
         const TRect In(R.Left + 12, R.Top + 12, R.Right - 12, R.Bottom - 12);
         // The blur ran over the whole area, so the interior is taken back from the unblurred
         // original.
         PasteRegion24(B, In, P, In.Left, In.Top, In);
       }},
      {"RippleForm", Maker<TRippleForm>(), 7, {"TBN", "CBRealTime", "TrackBar1", "RadioButton2", "RadioButton3"},
       [](TBitmap& P, const TBitmap& B, TRect R) { TransformRippleTo(B, P, 20, 20, true, R); }},
      {"RadialMaskForm", Maker<TRadialMaskForm>(), 7, {"TBN", "CBRealTime", "ColorEdit1", "ColorEdit2"},
       [](TBitmap& P, const TBitmap&, TRect R) {
         // The picture is first tinted fully to white, so nothing of it shows through. The black
         // gradient then starts at the centre (150, 100) with radius 100, and the blur comes last.
         TintToColor24(P, clWhite, 100, R);
         FillRadialGradient(P, clBlack, 150, 100, 100, 30, R);
         GaussianBlur24(P, 2, R);
       }},
  };
  return C;
}

constexpr int Width = 300, Height = 200;

// A ticking clock: every reseed of the random generator takes a new value.
struct TTickingClock : TClock {
  uint64_t Now = 1000;
  // Each reading is 7 later than the one before, starting at 1007. A test can write Now back to an
  // earlier value to get the same readings again.
  uint64_t Milliseconds() override { return Now += 7; }
};

// Holds all that one dialog needs: the fake window, the values file, the recorder for message
// boxes and a copy of the picture. A test builds it, calls Open, changes controls, calls Ok and
// compares the window's picture with Original or Direct.
struct TSitting {
  TFilterWindow Window;
  TValuesFile Values;
  TBoxRecorder Boxes;
  TBitmap Original;
  // Owned here and declared last, so the dialog is destroyed while the window, values and recorder
  // still exist.
  std::unique_ptr<TFilterNForm> Dialog;
  TSitting(TFilterNForm* D, int W = Width, int H = Height)
      : Window(W, H), Original(Window.Picture()), Dialog(D) {
    ForgetLastCommand();
  }
  ~TSitting() {
    // A dialog still open at the end of a test is closed before the members it works on are
    // destroyed.
    if (Dialog && Dialog->isVisible()) Dialog->close();
  }
  // As the menu command opens it.
  void Open(int UndoKind = -1) {
    if (UndoKind < 0) {
      // With no kind given, the one declared for the dialog's filter is used; 7 serves a form that
      // declares none.
      auto* Declared = dynamic_cast<TDeclaredFilterForm*>(Dialog.get());
      UndoKind = Declared ? CellDialogUndoKind(Declared->Filter()) : 7;
    }
    // Taken again at each opening, so a test may repaint the picture after the constructor and
    // still compare with the right start.
    Original = Window.Picture();
    ASSERT_TRUE(OpenFilterDialog(Dialog.get(), UndoKind, StdStr(Dialog->windowTitle()), false));
    ASSERT_TRUE(Dialog->isVisible());
  }
  void Ok() { QTest::mouseClick(Dialog->BOk, Qt::LeftButton); }
  template <class T>
  T* Control(const char* Name) const {
    return Dialog->findChild<T*>(Name);
  }
  // The signals are blocked and ParamsChanged is called once instead. Handlers tied to the box,
  // such as greying out a colour, do not run this way; tests of those click with the mouse.
  void Check(const char* Name, bool On) {
    auto* Box = Control<TCheckBox>(Name);
    ASSERT_NE(Box, nullptr) << Name;
    QSignalBlocker Quiet(Box);
    Box->SetChecked(On);
    Dialog->ParamsChanged(false);
  }
  void Position(int P) {
    // As in Check, the bar's own signal stays quiet and the change is announced by the single call
    // below.
    QSignalBlocker Quiet(Dialog->TBN);
    Dialog->TBN->SetPosition(P);
    Dialog->ParamsChanged(false);
  }
  // Runs a routine on a copy of Original and returns that copy, leaving the window's picture
  // alone.
  TBitmap Direct(const TDirect& Work, TRect R) const {
    TBitmap P(Original);
    // Set for the length of this call only. The relief puzzle reads the selection through it, and
    // clearing it afterwards keeps the pointer from outliving this sitting.
    DirectContext = &Window.Ctx;
    Work(P, Original, R);
    DirectContext = nullptr;
    return P;
  }
  TColor At(int X, int Y) { return Window.Picture().GetPixel(X, Y); }
  // A new selection while the dialog is open: its context took the window's
  // work rectangle when it opened, and takes the new one too.
  void Reselect(TMyShape Shape, TRect R) {
    Window.Select(Shape, R);
    if (TEditContext* Ctx = Dialog->Context()) Ctx->Work = Window.Ctx.Work;
  }
};

bool Near(TColor A, TColor B, int Tolerance) {
  for (int Shift : {0, 8, 16})
    if (std::abs(((A >> Shift) & 255) - ((B >> Shift) & 255)) > Tolerance) return false;
  return true;
}

// Reads the lowest byte only, which stands for the whole colour where the three channels are
// equal.
int Grey(TColor C) { return C & 255; }

// Serves masks as well as pictures; in a mask this means fully transparent.
void FillWhite(TBitmap& P) {
  P.Canvas().Brush.Color = clWhite;
  P.Canvas().FillRect(TRect(0, 0, P.Width(), P.Height()));
}

}  // namespace

TEST(CellDialogs, EveryDialogWritesItsKeysAndGivesTheRoutinesBytes) {
  // Both lists must hold eleven entries, so a dialog added to the filters also needs a row in the
  // table.
  ASSERT_EQ(Cases().size(), 11u);
  ASSERT_EQ(CellFilters().size(), 11u);
  const TRect Whole(0, 0, Width, Height);
  for (const TCase& C : Cases()) {
    SCOPED_TRACE(C.Section);
    TSitting S(C.Make());
    EXPECT_EQ(S.Dialog->objectName(), C.Section);
    S.Open();
    SaveScreen(S.Dialog.get(), QString("CellDialog_") + C.Section);
    S.Ok();
    ASSERT_FALSE(S.Dialog->isVisible());
    EXPECT_TRUE(S.Boxes.Texts.empty());
    std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection(C.Section);
    std::vector<std::string> Want = C.Keys;
    Want.insert(Want.end(), {"$Left", "$Top"});
    // Both lists are sorted because the order of keys in the section does not matter. As they are
    // vectors and not sets, a key written twice would still be noticed.
    std::sort(Keys.begin(), Keys.end());
    std::sort(Want.begin(), Want.end());
    EXPECT_EQ(Keys, Want);
    ASSERT_EQ(S.Window.Items(), 1);
    // Kind 10 takes the mask along only under alpha-draw: 7 here.
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImage);
    // Repeating keeps the declared kind, 10 for the grid, frame and slide, so a later use under
    // alpha-draw can still take the mask along.
    EXPECT_EQ(S.Dialog->RepeatUndoKind, C.UndoKind);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Direct(C.Direct, Whole)));
    // Guards the comparison above: without this, a dialog and a routine that both did nothing
    // would agree.
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(CellDialogs, RecordsKeyTheControlsTheDialogsName) {
  for (const TDialogFilter* F : CellFilters()) {
    SCOPED_TRACE(F->FormName);
    const TCase* C = nullptr;
    for (const TCase& K : Cases())
      if (std::string(K.Section) == F->FormName) C = &K;
    ASSERT_NE(C, nullptr);
    std::set<std::string> FromRecord;
    for (const std::string& K : F->Params().Keys())
      if (!K.empty()) FromRecord.insert(K);
    std::set<std::string> Written(C->Keys.begin(), C->Keys.end());
    // The real-time box is stored by the dialog but is not a parameter of the filter's record.
    Written.erase("CBRealTime");
    EXPECT_EQ(FromRecord, Written);
    std::unique_ptr<TFilterNForm> D(C->Make());
    // A key is also the object name of its control, so each one must lead to a widget in a newly
    // built form.
    for (const std::string& K : FromRecord) EXPECT_NE(D->findChild<QWidget*>(QString::fromStdString(K)), nullptr) << K;
  }
}

TEST(CellDialogs, TilesAreShuffledAnewAtEachApplication) {
  EXPECT_EQ(TileMaxOffset(50), 7);  // each tile moves by -3 .. +3
  // The result is the number of possible shifts, centred on 0: 3 gives -1 to +1, and 19 gives -9
  // to +9.
  EXPECT_EQ(TileMaxOffset(10), 3);
  EXPECT_EQ(TileMaxOffset(200), 19);
  TSitting S(new TTilesForm);
  TTickingClock Ticking;
  TScopedClock Install(&Ticking);
  S.Open();
  QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
  const TBitmap First(S.Window.Picture());
  // Announces a change although no control moved, so the next preview draws the tiles again with a
  // new seed.
  S.Dialog->ParamsChanged(false);
  QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), First));
  // The same seed gives the same picture.
  const uint64_t At = Ticking.Now;
  S.Dialog->ParamsChanged(false);
  QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
  const TBitmap Third(S.Window.Picture());
  // The clock goes back to where it stood before the third preview, so the fourth reads the same
  // times and gets the same seed.
  Ticking.Now = At;
  S.Dialog->ParamsChanged(false);
  QTest::mouseClick(S.Dialog->BApercu, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Third));
}

TEST(CellDialogs, MosaicBlocksFollowTheLayerAndItsLinesTheSelection) {
  TSitting S(new TMosaicForm);
  const TRect R(13, 10, 113, 90);
  S.Window.Select(ssRect, R);
  S.Open();
  S.Ok();
  // Lines every 10 pixels from x = 13.
  for (int X : {13, 23, 33, 103}) EXPECT_EQ(S.At(X, 45), clBlack) << X;
  // Columns 20 and 30 start blocks on the layer's raster but carry no line, since the lines are
  // counted from the selection's left edge at 13. Row 45 lies between the horizontal lines at 40
  // and 50.
  for (int X : {14, 20, 30}) EXPECT_NE(S.At(X, 45), clBlack) << X;
  // Blocks on the layer's 10-pixel raster: (15, 15) takes (10, 10), (25, 35) takes (20, 30).
  EXPECT_EQ(S.At(15, 15), S.Original.GetPixel(10, 10));
  // (29, 39) is the last pixel of the block that starts at (20, 30), so the whole block has that
  // one colour.
  EXPECT_EQ(S.At(29, 39), S.Original.GetPixel(20, 30));
  // Outside the selection nothing moved.
  EXPECT_EQ(S.At(12, 45), S.Original.GetPixel(12, 45));
  EXPECT_EQ(S.At(150, 45), S.Original.GetPixel(150, 45));
}

TEST(CellDialogs, MosaicColourFollowsTheContoursBox) {
  TSitting S(new TMosaicForm);
  S.Open();
  auto* Box = S.Control<TCheckBox>("CheckBox1");
  QWidget* Colour = S.Control<QWidget>("ColorEdit2");
  // A real click near the left edge hits the tick square and lets the box's own handler run, which
  // Check would suppress.
  QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2));
  EXPECT_FALSE(Colour->isEnabled());
  QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2));
  EXPECT_TRUE(Colour->isEnabled());
}

TEST(CellDialogs, PuzzleOpacityLetsTheOldPixelsThroughOutlineIncluded) {
  for (bool Relief : {true, false}) {
    SCOPED_TRACE(Relief);
    // Holds the result at 100 % opacity. The second sitting runs at the default 70 %, and must
    // equal this picture with 30 % of the original laid over it.
    TBitmap Full;
    {
      TSitting S(new TPuzzleForm);
      S.Open();
      S.Check("CheckBox4", Relief);
      S.Control<TSpinEdit2>("SpinEdit1")->SetValue(100);
      S.Dialog->ParamsChanged(false);
      S.Ok();
      Full = S.Window.Picture();
    }
    TSitting S(new TPuzzleForm);
    S.Open();
    S.Check("CheckBox4", Relief);
    S.Ok();
    TBitmap Want(Full);
    const TRect Whole(0, 0, Width, Height);
    PasteRegionOpacity24(S.Original, Whole, Want, 0, 0, Whole, 30);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
    // The outline (the frame around the layer) is mixed back too.
    EXPECT_EQ(Full.GetPixel(0, 50), clBlack);
    // The frame is pure black in the full result, so a lighter pixel here shows that the mixing
    // came after the outline.
    EXPECT_NE(S.At(0, 50), clBlack);
  }
}

TEST(CellDialogs, PuzzleColourIsForDrawnPiecesOnly) {
  TSitting S(new TPuzzleForm);
  S.Open();
  QWidget* Colour = S.Control<QWidget>("ColorEdit3");
  EXPECT_FALSE(Colour->isEnabled());
  // Only the colour's label goes grey with it.
  int Disabled = 0;
  for (TLabel* L : S.Dialog->findChildren<TLabel*>())
    if (!L->isEnabled()) {
      ++Disabled;
      EXPECT_EQ(L->x(), Colour->x());
    }
  EXPECT_EQ(Disabled, 1);
  auto* Box = S.Control<TCheckBox>("CheckBox4");
  // The relief box is ticked at the start. This click unticks it, the pieces are then drawn with a
  // coloured line, and the colour becomes usable.
  QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(7, Box->height() / 2));
  EXPECT_TRUE(Colour->isEnabled());
  // Beside each other: opacity, thickness, colour.
  QWidget* Opacity = S.Control<QWidget>("SpinEdit1");
  QWidget* Thickness = S.Control<QWidget>("SpinEdit2");
  EXPECT_EQ(Thickness->y(), Opacity->y());
  EXPECT_EQ(Colour->y(), Opacity->y());
  EXPECT_LT(Opacity->x(), Thickness->x());
  EXPECT_LT(Thickness->x(), Colour->x());
  EXPECT_GT(Box->y(), Opacity->y() + Opacity->height());
  // With no selection shown the shape stays as it was.
  S.Window.Sel.SetShape(ssEllipse);
  S.Ok();
  EXPECT_EQ(S.Window.Sel.Shape(), ssEllipse);
}

namespace {

// The columns of a white picture's grid that are black down the middle row.
std::vector<int> BlackColumns(const TBitmap& P) {
  std::vector<int> X;
  // The first and last columns are left out, as the contour around the layer is black there. The
  // row is 7 below the middle, 117 for a height of 220, clear of the horizontal lines at 100 or
  // 110.
  for (int x = 1; x < P.Width() - 1; ++x)
    if (P.GetPixel(x, P.Height() / 2 + 7) == clBlack) X.push_back(x);
  return X;
}

}  // namespace

TEST(CellDialogs, GridFitSpreadsTheCellsOverTheWidth) {
  // With Fit the width is divided by the nearest whole number of cells: 410 / 100 rounds to 4
  // cells of 102.5, and 480 / 100 to 5 cells of 96. Without it the step stays 100 and 10 pixels
  // remain at the right.
  struct {
    int W;
    bool Fit;
    std::vector<double> Lines;
  } Cases[] = {{410, true, {102.5, 205, 307.5}},
               {480, true, {96, 192, 288, 384}},
               {410, false, {100, 200, 300, 400}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.W);
    SCOPED_TRACE(C.Fit);
    TSitting S(new TGridForm, C.W, 220);
    FillWhite(S.Window.Picture());
    S.Open();
    S.Position(100);
    S.Check("CheckBox6", C.Fit);
    S.Ok();
    const std::vector<int> Got = BlackColumns(S.Window.Picture());
    ASSERT_EQ(Got.size(), C.Lines.size());
    // A line at 102.5 has to land on a whole pixel, so a distance of up to 1 is accepted.
    for (size_t i = 0; i < Got.size(); ++i) EXPECT_LE(std::abs(Got[i] - C.Lines[i]), 1.0) << i;
  }
}

TEST(CellDialogs, GridWithoutLinesDrawsTheContourOnly) {
  TSitting S(new TGridForm);
  S.Open();
  // The two boxes switch off the two directions of lines; the contour does not depend on them.
  S.Check("CheckBox4", false);
  S.Check("CheckBox5", false);
  S.Ok();
  TBitmap Want(S.Original);
  LayerFrame(Want, clBlack, 1);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
}

TEST(CellDialogs, GridLinesMakeTheMaskOpaqueUnderAlphaDraw) {
  TSitting S(new TGridForm);
  S.Window.Layer().Mask = TBitmap(Width, Height);
  // The mask starts fully transparent, so black found in it later can only come from the grid.
  FillWhite(S.Window.Layer().Mask);
  S.Window.AlphaDraw = true;
  S.Open();
  EXPECT_NE(S.Window.Current()->GetParam(uvKind), ukImage);
  S.Ok();
  // (50, 77) is on a vertical line and (77, 50) on a horizontal one; both become opaque. (77, 77)
  // is inside a cell and keeps its transparency.
  EXPECT_EQ(S.Window.Layer().Mask.GetPixel(50, 77), clBlack);
  EXPECT_EQ(S.Window.Layer().Mask.GetPixel(77, 50), clBlack);
  EXPECT_EQ(S.Window.Layer().Mask.GetPixel(77, 77), clWhite);
}

TEST(CellDialogs, CrossStitchTriangleHidesTheThickness) {
  TSitting S(new TCrossPointForm);
  S.Open();
  auto* Style = S.Control<TComboBox>("ComboBox2");
  QWidget* Thickness = S.Control<QWidget>("SpinEdit3");
  ASSERT_TRUE(Style && Thickness);
  EXPECT_TRUE(Thickness->isVisible());
  int LabelsShown = 0;
  for (TLabel* L : S.Dialog->findChildren<TLabel*>())
    if (L->isVisible()) ++LabelsShown;
  // Index 3 is the triangle style, which has no thickness. Signals are left on, since the combo
  // box's handler does the hiding.
  Style->setCurrentIndex(3);
  EXPECT_FALSE(Thickness->isVisible());
  int LabelsNow = 0;
  for (TLabel* L : S.Dialog->findChildren<TLabel*>())
    if (L->isVisible()) ++LabelsNow;
  // Exactly one label must go with the control; the others stay.
  EXPECT_EQ(LabelsNow, LabelsShown - 1);
  SaveScreen(S.Dialog.get(), "CellDialog_CrossPointForm_Triangle");
  Style->setCurrentIndex(0);
  EXPECT_TRUE(Thickness->isVisible());
  // Triangles: the routine's first triangle only.
  Style->setCurrentIndex(3);
  S.Ok();
  TBitmap Want(S.Original), Source(S.Original);
  const TRect Whole(0, 0, Width, Height);
  DrawTriangleCells(Source, Want, clWhite, 11, true, false, Whole);
  DrawGridLines(Want, 11, clBlack, 1, false, true, true, false, Whole);
  LayerFrame(Want, clBlack, 1);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
}

TEST(CellDialogs, CrossStitchWithoutGridIsClippedToAnEllipse) {
  TSitting S(new TCrossPointForm);
  const TRect R(40, 30, 260, 170);
  // The centre is (150, 100) with half axes of 110 and 70. With the grid unticked there is no
  // outline, so the clipping alone decides which pixels change.
  S.Window.Select(ssEllipse, R);
  S.Open();
  S.Check("CheckBox4", false);
  S.Ok();
  // The corners of the rectangle lie outside the ellipse.
  EXPECT_EQ(S.At(42, 32), S.Original.GetPixel(42, 32));
  EXPECT_EQ(S.At(257, 167), S.Original.GetPixel(257, 167));
  int Changed = 0;
  for (int x = 120; x < 180; ++x)
    if (S.At(x, 100) != S.Original.GetPixel(x, 100)) ++Changed;
  // Of the 60 pixels scanned through the middle more than 20 must change, so a result that left
  // everything alone does not pass.
  EXPECT_GT(Changed, 20);
}

TEST(CellDialogs, CellsLargerThanHalfTheAreaAreRefused) {
  struct {
    std::function<TFilterNForm*()> Make;
    int P;
    // Each side needs two cells. The mosaic's 10 accepts 20 by 20 but refuses 19 by 35, and the
    // stitches' 11 accept 22 by 22 but refuse 22 by 21: one short side is enough.
    TRect Fits, TooSmall;
  } Cases[] = {
      {Maker<TMosaicForm>(), 10, TRect(5, 5, 25, 25), TRect(5, 5, 24, 40)},
      {Maker<TPuzzleForm>(), 100, TRect(0, 0, 200, 200), TRect(0, 0, 200, 199)},
      {Maker<TGridForm>(), 50, TRect(10, 10, 110, 110), TRect(10, 10, 109, 110)},
      {Maker<TCrossPointForm>(), 11, TRect(3, 3, 25, 25), TRect(3, 3, 25, 24)},
  };
  for (const auto& C : Cases) {
    TSitting S(C.Make());
    SCOPED_TRACE(S.Dialog->objectName().toStdString());
    // The rectangles are worked out from this default, so a changed default is reported here
    // first.
    EXPECT_EQ(S.Dialog->TBN->Position(), C.P);
    S.Window.Select(ssRect, C.TooSmall);
    S.Open();
    S.Ok();
    ASSERT_EQ(S.Boxes.Texts.size(), 1u);
    EXPECT_EQ(S.Boxes.Texts[0], "La sélection ou l'image est trop petite par rapport\naux valeurs actuelles !");
    // A refusal shows the message and keeps the dialog open with the picture unchanged, so the
    // user can choose smaller cells.
    EXPECT_TRUE(S.Dialog->isVisible());
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    S.Dialog->close();
    S.Window.Select(ssRect, C.Fits);
    S.Open();
    S.Ok();
    // The list still holds the one message from the refusal, so the second run showed none.
    EXPECT_EQ(S.Boxes.Texts.size(), 1u);
    EXPECT_FALSE(S.Dialog->isVisible());
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(CellDialogs, FramesNeedRoomForTheirBands) {
  // The minimum is the bands on both sides plus one pixel: 2 * 20 + 1 = 41 and 2 * 10 + 1 = 21.
  // The relief has three bands of 4 on each side, so 6 * 4 + 1 = 25. The button's other mode
  // doubles 21 to 42.
  EXPECT_EQ(FrameMinimum(20), 41);
  EXPECT_EQ(Button3DMinimum(10, false), 21);
  EXPECT_EQ(Button3DMinimum(10, true), 42);
  EXPECT_EQ(Frame3DMinimum(4), 25);
  struct {
    std::function<TFilterNForm*()> Make;
    // Runs after the dialog is open. One row uses it to choose the radio button that raises the
    // button's minimum from 21 to 42.
    std::function<void(TSitting&)> Set;
    TRect Fits, TooSmall;
  } Cases[] = {
      {Maker<TFrameForm>(), [](TSitting&) {}, TRect(10, 10, 51, 51), TRect(10, 10, 50, 51)},
      {Maker<TSlideForm>(), [](TSitting&) {}, TRect(10, 10, 31, 31), TRect(10, 10, 31, 30)},
      {Maker<TButton3DForm>(), [](TSitting&) {}, TRect(10, 10, 31, 31), TRect(10, 10, 30, 31)},
      {Maker<TButton3DForm>(),
       [](TSitting& S) {
         QTest::mouseClick(S.Control<QWidget>("RadioButton3"), Qt::LeftButton, {}, QPoint(7, 8));
       },
       TRect(10, 10, 52, 52), TRect(10, 10, 51, 52)},
      {Maker<TFrame3DForm>(), [](TSitting&) {}, TRect(10, 10, 35, 35), TRect(10, 10, 34, 34)},
  };
  for (const auto& C : Cases) {
    TSitting S(C.Make());
    SCOPED_TRACE(S.Dialog->objectName().toStdString());
    S.Window.Select(ssRect, C.TooSmall);
    S.Open();
    C.Set(S);
    S.Ok();
    ASSERT_EQ(S.Boxes.Texts.size(), 1u);
    EXPECT_TRUE(S.Dialog->isVisible());
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
    // The refused dialog is still open with its settings, so the new selection is given to it and
    // OK is clicked again.
    S.Reselect(ssRect, C.Fits);
    S.Ok();
    EXPECT_EQ(S.Boxes.Texts.size(), 1u);
    EXPECT_FALSE(S.Dialog->isVisible());
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(CellDialogs, AnEllipseIsFramedAlongItsBoundingRectangle) {
  TSitting S(new TFrameForm);
  const TRect R(40, 30, 260, 170);
  S.Window.Select(ssEllipse, R);
  S.Open();
  S.Ok();
  TBitmap Want(S.Original);
  FillFrameBands(Want, nullptr, clWhite, 60, 20, R);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
  // The corner would be unchanged if the frame were clipped to the ellipse.
  EXPECT_NE(S.At(42, 32), S.Original.GetPixel(42, 32));  // a corner outside the ellipse
}

TEST(CellDialogs, FramesAreRepeatedOnlyWithoutAShapedSelection) {
  for (auto Make : {Maker<TFrameForm>(), Maker<TSlideForm>(), Maker<TButton3DForm>(), Maker<TFrame3DForm>()}) {
    TSitting S(Make());
    SCOPED_TRACE(S.Dialog->objectName().toStdString());
    EXPECT_EQ(S.Dialog->RepeatKind, rkNoSelectionOrRect);
    S.Open();
    S.Ok();
    EXPECT_EQ(LastFilter().Kind, rkNoSelectionOrRect);
    // The kind is judged against the selection at the time of repeating, so the same remembered
    // filter is allowed or refused as the selection changes below.
    EXPECT_TRUE(RepeatKindAllows(S.Window.Ctx, LastFilter().Kind));
    S.Window.Select(ssRect, TRect(0, 0, 150, 150));
    EXPECT_TRUE(RepeatKindAllows(S.Window.Ctx, LastFilter().Kind));
    // The same rectangle with the third argument set no longer counts as a plain one, and
    // repeating is refused as for the ellipse.
    S.Window.Select(ssRect, TRect(0, 0, 150, 150), true);
    EXPECT_FALSE(RepeatKindAllows(S.Window.Ctx, LastFilter().Kind));
    S.Window.Select(ssEllipse, TRect(0, 0, 150, 150));
    EXPECT_FALSE(RepeatKindAllows(S.Window.Ctx, LastFilter().Kind));
  }
  for (auto Make : {Maker<TRippleForm>(), Maker<TRadialMaskForm>(), Maker<TTilesForm>()}) {
    std::unique_ptr<TFilterNForm> D(Make());
    EXPECT_EQ(D->RepeatKind, rkAlways);
  }
}

TEST(CellDialogs, SlideRoundingAndBlur) {
  // The argument is the index in the radio group: 0 gives a corner of 20 and a blur of 1, 1 gives
  // 60 and 4.
  EXPECT_EQ(SlideCorner(0), 20);
  EXPECT_EQ(SlideCorner(1), 60);
  EXPECT_EQ(SlideBlur(0), 1);
  EXPECT_EQ(SlideBlur(1), 4);
  const TRect R(0, 0, Width, Height);
  for (int High : {0, 1}) {
    SCOPED_TRACE(High);
    TSitting S(new TSlideForm);
    FillWhite(S.Window.Picture());
    S.Open();
    {
      auto* Blur = S.Control<TRadioGroup>("RadioGroup3");
      auto* Round = S.Control<TRadioGroup>("RadioGroup4");
      // Both groups change in silence, so the dialog sees the two new values together in the one
      // ParamsChanged below.
      QSignalBlocker A(Blur), B(Round);
      Blur->SetItemIndex(High);
      Round->SetItemIndex(High);
    }
    S.Dialog->ParamsChanged(false);
    S.Ok();
    // The window starts 10 pixels in; 6 pixels into it along the diagonal
    // lies inside corners of 20, outside corners of 60.
    const int Corner = Grey(S.At(16, 16));
    if (High) EXPECT_LT(Corner, 60);
    else EXPECT_GT(Corner, 200);
    EXPECT_EQ(S.At(150, 100), clWhite);
    EXPECT_LT(Grey(S.At(3, 100)), 16);
    // The blur softens the straight edge over about 2 sigma.
    int Ramp = 0;
    // Counts the pixels of row 100 that are neither dark nor light, which is the width of the soft
    // edge near x = 10. A blur of 4 must give at least 6 of them, a blur of 1 at most 4.
    for (int x = 0; x < 40; ++x) {
      const int G = Grey(S.At(x, 100));
      if (G > 10 && G < 245) ++Ramp;
    }
    if (High) EXPECT_GE(Ramp, 6);
    else EXPECT_LE(Ramp, 4);
  }
}

TEST(CellDialogs, ReliefBordersOfFour) {
  for (bool Smooth : {false, true}) {
    SCOPED_TRACE(Smooth);
    TSitting S(new TFrame3DForm);
    S.Open();
    S.Check("CheckBox1", Smooth);
    S.Ok();
    TBitmap Want(S.Original);
    const TRect R(0, 0, Width, Height);
    // The first bevel fills pixels 0 to 3 and the second 8 to 11, so the pixel at x = 6 checked
    // below lies in the flat band.
    DrawBevel3D(Want, TRect(4, 4, Width - 4, Height - 4), 4, 60, false);
    DrawBevel3D(Want, TRect(12, 12, Width - 12, Height - 12), 4, 60, true);
    // The flat band between them is untouched before smoothing.
    EXPECT_EQ(Want.GetPixel(6, 100), S.Original.GetPixel(6, 100));
    if (Smooth) {
      GaussianBlur24(Want, 1, R);
      // Smoothing also reaches the interior, which is put back from the original. The interior
      // check below therefore holds with and without smoothing.
      PasteRegion24(S.Original, TRect(12, 12, Width - 12, Height - 12), Want, 12, 12,
                    TRect(12, 12, Width - 12, Height - 12));
    }
    EXPECT_TRUE(SamePixels(S.Window.Picture(), Want));
    // The interior is unchanged.
    for (int x = 12; x < Width - 12; x += 7) EXPECT_EQ(S.At(x, 100), S.Original.GetPixel(x, 100)) << x;
    // Raised outside: light top, dark bottom; pressed inside: the reverse.
    EXPECT_GT(Grey(S.At(100, 1)), Grey(S.Original.GetPixel(100, 1)));
    EXPECT_LT(Grey(S.At(100, Height - 2)), Grey(S.Original.GetPixel(100, Height - 2)));
  }
}

TEST(CellDialogs, RippleRepeatsEveryTwoPeriods) {
  // In this picture each pixel's grey value is its own row number. After the ripple, grey minus y
  // tells how far the pixel was fetched from.
  TSitting S(new TRippleForm, 60, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 60; ++x) S.Window.Picture().SetPixel(x, y, TColor(y * 0x010101));
  S.Open();
  // The amplitude's label shows its track bar from the first show.
  TLabel* Label = S.Dialog->ParamLabel("Amplitude");
  ASSERT_NE(Label, nullptr);
  EXPECT_EQ(Label->Caption(), "Amplitude : 20");
  S.Control<TTrackBar>("TrackBar1")->SetPosition(30);
  EXPECT_EQ(Label->Caption(), "Amplitude : 30");
  // Back to the default, because the limits below are those of amplitude 20.
  S.Control<TTrackBar>("TrackBar1")->SetPosition(20);
  S.Ok();
  int Largest = 0;
  for (int y = 0; y + 40 < 200; ++y) {
    const int Here = Grey(S.At(30, y)) - y, Later = Grey(S.At(30, y + 40)) - (y + 40);
    // Within 20 rows of the top or bottom the displaced source can fall outside the picture, so
    // those rows are not compared.
    const bool Inside = y > 20 && y + 40 < 180;  // both sources within the picture
    if (Inside) EXPECT_LE(std::abs(Here - Later), 1) << y;
    // The largest shift over the tested rows must come to the amplitude: at least 19, and never
    // above 20.
    Largest = std::max(Largest, std::abs(Here));
  }
  EXPECT_GE(Largest, 19);
  EXPECT_LE(Largest, 20);
}

TEST(CellDialogs, RadialMaskLevels) {
  for (int Level : {0, 80}) {
    SCOPED_TRACE(Level);
    TSitting S(new TRadialMaskForm);
    EXPECT_FALSE(S.Dialog->HasColorEdit);
    S.Open();
    S.Position(Level);
    S.Ok();
    // r = 100 around (150, 100).
    EXPECT_LT(Grey(S.At(150, 100)), 8);
    const int At70 = Grey(S.At(220, 100));
    // x = 220 is 70 pixels from the centre, or 70 % of the radius. At level 80 it still lies in
    // the black core; at level 0 the fade is 0.7 * 255, about 178.
    if (Level == 80) EXPECT_LT(At70, 8);
    else EXPECT_NEAR(At70, 178, 12);  // faded 70 % of the way from the centre
    // (5, 5) is about 173 pixels from the centre, well outside the radius of 100, so it shows the
    // white background.
    EXPECT_GT(Grey(S.At(5, 5)), 240);
  }
}

// Those that outline the selection clip their result to it first, then stroke
// its outline: nothing changes outside it but the stroke.
TEST(CellDialogs, OutlinedResultsKeepToAnEllipse) {
  const TRect R(40, 30, 260, 170);
  // The centre is (150, 100) and the half axes are 110 and 70, used below to measure how far a
  // pixel is from the ellipse.
  const double Cx = (R.Left + R.Right) / 2.0, Cy = (R.Top + R.Bottom) / 2.0;
  const double A = (R.Right - R.Left) / 2.0, B = (R.Bottom - R.Top) / 2.0;
  for (auto Make : {Maker<TTilesForm>(), Maker<TMosaicForm>(), Maker<TPuzzleForm>(), Maker<TGridForm>(),
                    Maker<TCrossPointForm>()}) {
    TSitting S(Make());
    SCOPED_TRACE(S.Dialog->objectName().toStdString());
    S.Window.Select(ssEllipse, R);
    S.Open();
    // The default of 100 would need 200 pixels each way, and the selection is 220 by 140. At 50 it
    // needs only 100, so the puzzle is accepted.
    if (S.Dialog->objectName() == "PuzzleForm") S.Position(50);
    S.Ok();
    ASSERT_FALSE(S.Dialog->isVisible());
    int Ring = 0, Inside = 0;
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        // The half pixel measures from the pixel's centre. D is 1 on the ellipse, less inside and
        // more outside: the corner (42, 32) gives U = -0.98, V = -0.96 and D of about 1.37.
        const double U = (x + 0.5 - Cx) / A, V = (y + 0.5 - Cy) / B;
        const double D = std::sqrt(U * U + V * V);
        const bool Same = S.At(x, y) == S.Original.GetPixel(x, y);
        // The margin up to 1.08 leaves room for the outline's own width. The first pixel changed
        // beyond it ends the test, so one error does not give thousands of messages.
        if (D > 1.08 && !Same) {
          ADD_FAILURE() << "changed outside the selection at " << x << "," << y;
          return;
        }
        if (D > 0.97 && D < 1.03 && !Same) ++Ring;
        // Pixels between 0.9 and 0.97 count for neither, which keeps the outline from being taken
        // for a change of the interior.
        if (D < 0.9 && !Same) ++Inside;
      }
    EXPECT_GT(Ring, 200);  // the outline
    EXPECT_GT(Inside, 300);
  }
}
