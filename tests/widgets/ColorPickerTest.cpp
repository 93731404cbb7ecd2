/*
 * Drives a colour picker, its popup palette and the colour edit with simulated mouse and key
 * events, and checks hit areas, selection, hints and callbacks. A picker is a child of a shown
 * host window and its popup is reached through Popup(). Opening works out SelectedIndex from the
 * selection colour; a click or key closes the popup and hands a colour back. Default colour,
 * shared texts, frame colour and theme flag are global, so tests that change them also reset them.
 */
#include "widgets/ColorPicker.h"

#include <gtest/gtest.h>

#include <QColorDialog>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"
#include "platform/qt/Controls.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/ColorEdit.h"
#include "widgets/PrevNextButton.h"

using namespace controls_test;

namespace {
// Sets the global default colour for one scope. The destructor goes to clNone, not to the earlier
// value, so the end of a nested scope would also end the outer one's colour.
struct TDefaultColour {
  explicit TDefaultColour(TColor c) { SetColorEditDefaultColor(c); }
  ~TDefaultColour() { SetColorEditDefaultColor(clNone); }
};

// The click goes straight to w in its own coordinates, so p may lie outside the widget, as in the
// press at (-20, -20) beside the open popup.
void Press(QWidget* w, QPoint p) { QTest::mouseClick(w, Qt::LeftButton, {}, p); }
QPoint Centre(const QRect& r) { return r.center(); }
}  // namespace

// The popup has 8 columns of 18-pixel cells: cell 9 is row 1, column 1, so its corner is (10 + 18,
// 4 + 18) = (28, 22). Five rows make the window 10 + 8 * 18 + 10 = 164 wide and 4 + 5 * 18 + 4 =
// 98 high.
TEST(ColorPalette, LayoutAndHitOffsets) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  EXPECT_EQ(picker->size(), QSize(45, 22));
  TColorPopup* pop = picker->Popup();
  EXPECT_EQ(pop->Radius, 63);
  EXPECT_EQ(pop->CombSize, 11);
  EXPECT_EQ(pop->WindowRect, QRect(0, 0, 164, 98));
  EXPECT_EQ(pop->CellRect(0), QRect(10, 4, 18, 18));
  EXPECT_EQ(pop->CellRect(9), QRect(28, 22, 18, 18));
  // The hit areas sit E pixels left of and E/2 pixels below the drawn cells.
  const struct {
    // The points straddle the borders. Along y = 22 the column changes between x = 25 and 26,
    // along x = 25 the row changes between y = 22 and 23, and (151, 94) is the last point of cell
    // 39, row 4, column 7.
    int X, Y, Cell;
  } hits[] = {{8, 10, cellNone}, {9, 5, 0}, {9, 4, cellNone}, {27, 10, 1}, {25, 22, 0}, {25, 23, 8}, {26, 22, 1},
              {151, 94, 39}, {151, 95, cellNone}, {152, 94, cellNone}, {154, 30, cellNone}};
  for (const auto& h : hits) EXPECT_EQ(pop->HitTest(h.X, h.Y), h.Cell) << h.X << "," << h.Y;

  picker->SetShowSystemColors(true);
  // The plain cells end at 4 + 5 * 18 = 94 and the system colours start 6 pixels later. Their 25
  // entries, 40 to 64, fill three rows and one cell of a fourth, so the next column there gives
  // cellNone.
  EXPECT_EQ(pop->CellRect(40).top(), 5 * 18 + 4 + 6);
  EXPECT_EQ(pop->HitTest(9, 95), cellNone);       // the gap before the system colours
  EXPECT_EQ(pop->HitTest(9, 101), 40);
  EXPECT_EQ(pop->HitTest(9, 101 + 3 * 18), 64);  // the last system colour
  EXPECT_EQ(pop->HitTest(9 + 18, 101 + 3 * 18), cellNone);

  picker->SetDefaultText("Automatique");
  picker->SetCustomText("Autres couleurs...");
  EXPECT_EQ(pop->HitTest(pop->DefaultRect.center().x(), pop->DefaultRect.center().y()), cellDefault);
  EXPECT_EQ(pop->HitTest(pop->CustomRect.center().x(), pop->CustomRect.center().y()), cellCustom);
  EXPECT_EQ(pop->CellRect(0).top(), 4 + pop->DefaultRect.bottom() + 1 - 4);
}

TEST(ColorPalette, CombsGeometryAndColours) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  TColorPopup* pop = picker->Popup();
  pop->BuildCombs();
  // One centre cell plus six sextants of 1 + 2 + 3 + 4 + 5 + 6 = 21 cells make 1 + 6 * 21 = 127.
  ASSERT_EQ(pop->ColorComb.size(), 127u);
  EXPECT_EQ(pop->ColorComb[0].Color, clWhite);
  ASSERT_EQ(pop->GreyComb.size(), 17u);
  // Between the white and black ends the greys follow 255 - 15 * (Index + 1): index 1 gives 225,
  // index 15 gives 15. X grows by 5 per cell from 33, so index 15 sits at 33 + 14 * 5 = 103.
  const struct {
    int Index, X, Y;
    TColor Color;
  } grey[] = {{0, 11, 11, clWhite}, {1, 33, 6, RGB(225, 225, 225)}, {2, 38, 14, RGB(210, 210, 210)},
              {15, 103, 6, RGB(15, 15, 15)}, {16, 124, 11, clBlack}};
  for (const auto& g : grey) {
    EXPECT_EQ(pop->GreyComb[size_t(g.Index)].X, g.X) << g.Index;
    EXPECT_EQ(pop->GreyComb[size_t(g.Index)].Y, g.Y) << g.Index;
    EXPECT_EQ(pop->GreyComb[size_t(g.Index)].Color, g.Color) << g.Index;
  }
  // The outer ring holds the pure sextant colours; the first level points right.
  const TCombEntry& first = pop->ColorComb[1];
  EXPECT_EQ(first.Y, 0);
  EXPECT_GT(first.X, 0);
  bool red = false, cyan = false;
  for (const TCombEntry& e : pop->ColorComb) {
    red |= e.Color == clRed;
    cyan |= e.Color == clAqua;
  }
  EXPECT_TRUE(red && cyan);
}

TEST(ColorPalette, OpensOnTheCellOfTheColour) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->SetCustomText("Autres couleurs...");
  picker->show();
  TColorPopup* pop = picker->Popup();
  picker->SetSelectionColor(RGB(255, 0, 0));
  picker->SetDroppedDown(true);
  EXPECT_TRUE(pop->isVisible());
  EXPECT_EQ(pop->SelectedIndex, 16);  // row 2, column 0
  EXPECT_EQ(pop->height(), pop->WindowRect.height());
  picker->SetDroppedDown(false);
  EXPECT_FALSE(pop->isVisible());

  // Built by hand because a comb colour is needed before the popup has opened on one. That colour
  // is not among the plain cells, so the popup opens expanded. CustomIndex counts from 1: comb
  // entry 5 gives 6.
  pop->BuildCombs();
  const TColor combOnly = pop->ColorComb[5].Color;
  picker->SetSelectionColor(combOnly);
  picker->SetDroppedDown(true);
  EXPECT_EQ(pop->SelectedIndex, cellCustom);
  EXPECT_EQ(pop->CustomIndex, 6);
  EXPECT_GT(pop->height(), pop->WindowRect.height());  // expanded
  SaveScreen(pop, "controls_colour_palette_expanded");
  picker->SetDroppedDown(false);

  picker->SetSelectionColor(RGB(1, 2, 3));
  picker->SetDroppedDown(true);
  EXPECT_EQ(pop->SelectedIndex, cellNone);
  picker->SetDroppedDown(false);
}

TEST(ColorPalette, MouseChoosesCloses) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->SetCustomText("Autres couleurs...");
  picker->show();
  TColorPopup* pop = picker->Popup();
  int changes = 0, drops = 0;
  picker->OnChange = [&] { ++changes; };
  picker->OnDropChanged = [&] { ++drops; };
  picker->SetDroppedDown(true);
  SaveScreen(pop, "controls_colour_palette");
  Press(pop, QPoint(9 + 5, 5 + 18 * 2 + 5));  // cell 16
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(picker->SelectionColor(), clRed);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(drops, 2);

  // Outside: closes without change.
  picker->SetDroppedDown(true);
  Press(pop, QPoint(-20, -20));
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(picker->SelectionColor(), clRed);

  // The custom entry expands; a press in the grey comb applies its colour.
  picker->SetDroppedDown(true);
  Press(pop, Centre(pop->CustomRect));
  EXPECT_TRUE(picker->DroppedDown());
  EXPECT_EQ(pop->SelectedIndex, cellCustom);
  const QPoint black = pop->GreyCombRect.topLeft() + QPoint(pop->GreyComb[16].X, pop->GreyComb[16].Y);
  Press(pop, black);
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(picker->SelectionColor(), clBlack);
}

TEST(ColorPalette, BrightnessBarDarkensTheCentre) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->SetCustomText("Autres couleurs...");
  picker->show();
  TColorPopup* pop = picker->Popup();
  picker->SetDroppedDown(true);
  Press(pop, Centre(pop->CustomRect));
  const QRect bar = pop->BarRect;
  // Press, move and release are sent separately so that the drag can leave the bar: 30 pixels
  // below its bottom the brightness must stop at 0 rather than go negative.
  QTest::mousePress(pop, Qt::LeftButton, {}, QPoint(bar.left() + 3, bar.top() + 5));
  QTest::mouseMove(pop, QPoint(bar.left() + 3, bar.bottom() + 30));
  QTest::mouseRelease(pop, Qt::LeftButton, {}, QPoint(bar.left() + 3, bar.bottom() + 30));
  EXPECT_TRUE(picker->DroppedDown());  // a drag on the bar keeps it open
  EXPECT_FLOAT_EQ(pop->Brightness, 0);
  EXPECT_EQ(pop->HintAt(QPoint(bar.left() + 2, bar.center().y())), "0%");
  pop->BuildCombs();
  EXPECT_EQ(pop->ColorComb[0].Color, clBlack);
  // Sextant by sextant, level by level: cell 16 starts the outer ring of the first sextant.
  EXPECT_EQ(pop->ColorComb[16].Color, RGB(255, 0, 255));
  // Index 16 is 1 + (1 + 2 + 3 + 4 + 5), the centre and five inner levels of a sextant; 21 cells
  // later the same spot of the next sextant follows. Both keep their full colour at brightness 0,
  // although the centre is black.
  EXPECT_EQ(pop->ColorComb[16 + 21].Color, RGB(255, 0, 0));
  SaveScreen(pop, "controls_colour_palette_dark");
  QTest::keyClick(pop, Qt::Key_Escape);
  EXPECT_FALSE(picker->DroppedDown());
}

TEST(ColorPalette, DefaultEntryAndKeys) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->SetDefaultText("Automatique");
  picker->SetCustomText("Autres couleurs...");
  picker->show();
  TColorPopup* pop = picker->Popup();
  int defaults = 0;
  picker->OnDefaultSelect = [&] { ++defaults; };
  picker->SetSelectionColor(clRed);
  // With DefaultColor clNone only the event.
  picker->SetDroppedDown(true);
  Press(pop, Centre(pop->DefaultRect));
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(picker->SelectionColor(), clRed);
  {
    TDefaultColour green(clGreen);
    picker->SetDroppedDown(true);
    SaveScreen(pop, "controls_colour_palette_default");
    // Enter with nothing hovered runs the default selection, even with a cell selected.
    QTest::keyClick(pop, Qt::Key_Return);
    EXPECT_EQ(defaults, 2);
    EXPECT_EQ(picker->SelectionColor(), clGreen);
  }
  // Arrow walk: from the first cell back to the default entry, then the custom one.
  picker->SetSelectionColor(StandardPaletteColor(0));
  picker->SetDroppedDown(true);
  // The hover starts from the selected cell 0 and the keys walk a ring: cells 0 to 39, custom
  // entry, default entry, back to 0. Left goes through it backwards, and Down from cell 39 leaves
  // the cells for the custom entry.
  QTest::keyClick(pop, Qt::Key_Left);
  EXPECT_EQ(pop->HoverIndex, cellDefault);
  QTest::keyClick(pop, Qt::Key_Left);
  EXPECT_EQ(pop->HoverIndex, cellCustom);
  QTest::keyClick(pop, Qt::Key_Left);
  EXPECT_EQ(pop->HoverIndex, 39);
  QTest::keyClick(pop, Qt::Key_Down);
  EXPECT_EQ(pop->HoverIndex, cellCustom);
  QTest::keyClick(pop, Qt::Key_Right);
  EXPECT_EQ(pop->HoverIndex, cellDefault);
  QTest::keyClick(pop, Qt::Key_Right);
  EXPECT_EQ(pop->HoverIndex, 0);
  QTest::keyClick(pop, Qt::Key_Down);
  QTest::keyClick(pop, Qt::Key_Right);
  EXPECT_EQ(pop->HoverIndex, 9);
  QTest::keyClick(pop, Qt::Key_Space);
  EXPECT_FALSE(picker->DroppedDown());
  EXPECT_EQ(picker->SelectionColor(), StandardPaletteColor(9));
}

TEST(ColorPicker, MarginAndHints) {
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->SetMargin(-4);
  EXPECT_EQ(picker->Margin(), 0);
  picker->SetShowSystemColors(true);
  TColorPopup* pop = picker->Popup();
  EXPECT_EQ(pop->HintAt(QPoint(9 + 5, 5 + 18 * 2 + 5)), "#FF0000");
  EXPECT_EQ(pop->HintAt(QPoint(9 + 5, 101 + 5)), "system color: scroll bar");
  picker->setToolTip("Couleur");
  // The callback gets the hint by reference and may rewrite it. Once it is emptied, HintAt answers
  // with the picker's own tool tip.
  picker->OnHint = [](int cell, std::string& hint) {
    if (cell == cellNone) hint.clear();
  };
  EXPECT_EQ(pop->HintAt(QPoint(3, 3)), "Couleur");
  picker->SetSelectionColor(clSkyBlue);
  picker->SetDroppedDown(true);
  EXPECT_EQ(pop->SelectedIndex, cellNone);
  // The palette is still open, so the change has to move the selection at once, without a
  // reopening. System entries start at 40 and clHighlight is the system colour with index 13.
  picker->SetSelectionColor(clHighlight);  // a system value selects its entry
  EXPECT_EQ(pop->SelectedIndex, 40 + 13);
  picker->SetDroppedDown(false);
}

TEST(ColorEdit, OpensPaletteAndDialog) {
  // Replaces the clock for the whole test: the edit ignores a drop request shortly after the
  // palette closed, and time moved by hand makes that delay repeatable.
  TManualClock clock;
  auto host = ShownHost();
  auto* edit = new TColorEdit(host.get(), "Couleur");
  edit->move(10, 10);
  edit->show();
  EXPECT_EQ(edit->width(), 80);
  EXPECT_GE(edit->height(), edit->GetPreferredHeight());
  EXPECT_EQ(edit->Picker()->Margin(), 0);
  edit->SetColor(clRed);
  EXPECT_EQ(edit->Picker()->toolTip(), "#FF0000");
  EXPECT_EQ(edit->RememberedText(), "#FF0000");
  int changes = 0;
  edit->OnChange = [&] { ++changes; };
  edit->RestoreRememberedText("#00FF00", true);
  EXPECT_EQ(edit->Color(), clLime);
  EXPECT_EQ(changes, 0);
  edit->RestoreRememberedText("rubbish", false);
  EXPECT_EQ(edit->Color(), clBlack);
  EXPECT_EQ(changes, 1);
  SaveScreen(host.get(), "controls_colour_edit");

  // Down opens the palette below the field.
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Down);
  TColorPopup* pop = edit->Picker()->Popup();
  ASSERT_TRUE(pop->isVisible());
  // mapToGlobal of y = height() is the first row below the field, so the minus 1 makes the popup
  // overlap the field's last row by one pixel.
  EXPECT_EQ(pop->geometry().top(), edit->mapToGlobal(QPoint(0, edit->height())).y() - 1)
      << edit->mapToGlobal(QPoint(0, 0)).y() << " " << edit->height() << " " << pop->height();
  QTest::mouseClick(pop, Qt::LeftButton, {}, QPoint(-30, -30));  // closed from outside
  EXPECT_FALSE(pop->isVisible());
  // Right after, the drop button does not reopen it; later it does.
  clock.Now += 100;
  edit->DropPalette();
  EXPECT_FALSE(pop->isVisible());
  clock.Now += 400;
  edit->DropPalette();
  EXPECT_TRUE(pop->isVisible());
  QTest::keyClick(pop, Qt::Key_Escape);

  // The swatch opens the colour dialog.
  QColorDialog dialog;
  edit->ColorDialog = &dialog;
  // The timer has to be queued before the click, because the click does not return until the
  // dialog is closed; the dialog's event loop runs the lambda, which picks the colour and accepts.
  QTimer::singleShot(0, [&] {
    dialog.setCurrentColor(QColor(10, 20, 30));
    dialog.accept();
  });
  QTest::mouseClick(edit->Picker(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(edit->Color(), RGB(10, 20, 30));

  edit->SetReadOnly(true);
  EXPECT_FALSE(edit->DropButton()->isEnabled());
  // Moves time well past the reopening delay, so that a palette that stays shut is due to
  // read-only and not to the delay.
  clock.Now += 1000;
  QTest::keyClick(edit, Qt::Key_Right);
  edit->DropPalette();
  QTest::mouseClick(edit->Picker(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(pop->isVisible());
  EXPECT_EQ(edit->Color(), RGB(10, 20, 30));
}

// The main window's colour dialog, as the installed service: a swatch click
// shows it on the edit's colour; OK sets the edit, Cancel leaves it.
TEST(ColorEdit, TheSwatchOpensTheInstalledColourDialog) {
  // Records the colour it is shown and answers through the same reference. On refusal Color stays
  // as it came in and false is returned, which the edit must treat as no change.
  struct TFakeDialog : TColorDialogHost {
    std::vector<TColor> Shown;
    bool Accept = true;
    TColor Answer = clBlack;
    bool ExecuteColorDialog(TColor& Color) override {
      Shown.push_back(Color);
      if (Accept) Color = Answer;
      return Accept;
    }
  } Fake;
  auto host = ShownHost();
  auto* edit = new TColorEdit(host.get(), "Couleur");
  edit->move(10, 10);
  edit->show();
  edit->SetColor(clRed);
  int changes = 0;
  edit->OnChange = [&] { ++changes; };
  {
    TScopedColorDialogHost Install(&Fake);
    Fake.Answer = RGB(1, 2, 3);
    Press(edit->Picker(), QPoint(5, 5));
    ASSERT_EQ(Fake.Shown.size(), 1u);
    EXPECT_EQ(Fake.Shown[0], clRed);
    EXPECT_EQ(edit->Color(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(edit->Picker()->DroppedDown());
    Fake.Accept = false;
    Press(edit->Picker(), QPoint(5, 5));
    EXPECT_EQ(Fake.Shown.size(), 2u);
    EXPECT_EQ(edit->Color(), RGB(1, 2, 3));
    EXPECT_EQ(changes, 1);
  }
  // Without it the swatch drops the palette.
  EXPECT_EQ(CurrentColorDialogHost(), nullptr);
  Press(edit->Picker(), QPoint(5, 5));
  EXPECT_EQ(Fake.Shown.size(), 2u);
}

TEST(ColorEdit, SharedTextsWin) {
  auto host = ShownHost();
  auto* before = new TColorEdit(host.get(), "Before");
  // An edit's own text counts while no shared text is set; after SetColorEditTexts the setters of
  // a new edit no longer change what it reports.
  before->SetCustomText("Plus...");
  EXPECT_EQ(before->CustomText(), "Plus...");
  SetColorEditTexts("Autres couleurs...", "Automatique");
  auto* after = new TColorEdit(host.get(), "After");
  after->SetCustomText("Plus...");
  after->SetDefaultText("Défaut");
  EXPECT_EQ(after->CustomText(), "Autres couleurs...");
  EXPECT_EQ(after->DefaultText(), "Automatique");
  SetColorEditTexts("", "");
}

TEST(ColorPalette, WithVisualStylesTheSelectedCellIsFramedInTheFrameColour) {
  // Declared before the changes, so it captures the theme flag as it was and, being destroyed
  // last, restores it after the picker is gone.
  struct Restore {
    bool themes = ThemesActive;
    ~Restore() {
      ThemesActive = themes;
      SetColorPickerFrameColor(clHighlight);
    }
  } restore;
  ThemesActive = true;
  auto host = ShownHost();
  auto* picker = new TColorPicker(host.get(), "Picker");
  picker->show();
  TColorPopup* pop = picker->Popup();
  picker->SetSelectionColor(RGB(255, 0, 0));
  picker->SetDroppedDown(true);
  ASSERT_EQ(pop->SelectedIndex, 16);
  const QPoint corner = pop->CellRect(16).topLeft();
  EXPECT_EQ(pop->grab().toImage().pixelColor(corner), ToQColor(ColorToRGB(clHighlight)));
  SetColorPickerFrameColor(RGB(255, 153, 0));
  pop->repaint();
  const QImage framed = pop->grab().toImage();
  EXPECT_EQ(framed.pixelColor(corner), QColor(255, 153, 0));
  SaveScreen(pop, "ColorPalette_OrangeFrame");
  picker->SetDroppedDown(false);
}
