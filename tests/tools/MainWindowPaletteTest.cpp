// The tool palette in the real main window: shown at the first paint,
// toggled by Ctrl+L and the View item, placed at the top right when it
// floats, docked at either edge, and a stroke through a real image window.
#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTemporaryDir>
#include <QWindow>
#include <fstream>

#include "../shell/MainFormFixture.h"
#include "shell/ActiveEditContext.h"
#include "QtTestSupport.h"
#include "../shell/TextTableGuard.h"
#include "ToolFixtures.h"
#include "document/ActiveDocumentHost.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/IniFile.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtCursors.h"
#include "shell/ToolCursors.h"
#include "shell/PrefForm.h"
#include "shell/widgets/ToolPanel.h"
#include "shell/ToolPaletteWindow.h"
#include "tools/Swatches.h"
#include "tools/ToolPalette.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/MyBevel.h"
#include "widgets/SpecialEdit.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/ColorEdit.h"
#include "widgets/ColorPicker.h"
#include "widgets/DlgEx.h"
#include "widgets/DlgMain.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

struct PaletteInMainWindow : TMainFormFixture {
  void WriteSettings(const std::string& Text) { std::ofstream(ini) << Text; }
  // The row that the image windows' area shares with a docked palette.
  static QWidget* Row(TMainForm& F) { return F.findChild<QWidget*>("ClientRow"); }
  static QRect InWindow(TMainForm& F, QWidget* W) { return {W->mapTo(&F, QPoint(0, 0)), W->size()}; }
};

}  // namespace

TEST_F(PaletteInMainWindow, ShownAtTheFirstPaintAndToggledByCtrlLAndTheViewItem) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  EXPECT_EQ(CurrentToolPaletteWindow(), &P);
  EXPECT_FALSE(P.isVisible());  // created hidden
  WaitFirstPaint(F);
  ASSERT_TRUE(P.isVisible());
  // The remembered alignment by default: docked right.
  EXPECT_EQ(P.GetDockState(), 2);
  ASSERT_NE(Row(F), nullptr);
  EXPECT_EQ(P.parentWidget(), Row(F));
  EXPECT_EQ(InWindow(F, &P).left(), InWindow(F, F.MdiArea()).right() + 1);
  SaveScreen(&F, "ToolPalette_MainWindowDockedRight");

  QAction* Item = F.MenuItem("MenuAffichageOutils");
  ASSERT_NE(Item, nullptr);
  EXPECT_EQ(Item->shortcut(), QKeySequence("Ctrl+L"));
  F.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
  struct TStep {
    bool ByKey;
    bool Visible;
  };
  const TStep Steps[] = {{true, false}, {true, true}, {false, false}, {false, true}, {true, false}};
  for (const TStep& S : Steps) {
    if (S.ByKey)
      QTest::keyClick(&F, Qt::Key_L, Qt::ControlModifier);
    else
      Item->trigger();
    EXPECT_EQ(P.isVisible(), S.Visible) << S.ByKey;
    // Hidden, it leaves no empty strip at the edge.
    QApplication::processEvents();
    EXPECT_EQ(F.MdiArea()->width() == Row(F)->width(), !S.Visible);
    EXPECT_EQ(Item->isChecked(), S.Visible);
    EXPECT_EQ(F.MainSettings().ToolsPalette, S.Visible);
  }
  // Hidden by the user's own close: the item shows it again.
  Item->trigger();
  ASSERT_TRUE(P.isVisible());
  P.close();
  Item->trigger();
  EXPECT_TRUE(P.isVisible());
  EXPECT_TRUE(Item->isChecked());
}

TEST_F(PaletteInMainWindow, TheHiddenPaletteStaysHiddenAtTheNextStart) {
  {
    TMainForm F(Env());
    InstallToolPalette(F);
    WaitFirstPaint(F);
    F.MenuItem("MenuAffichageOutils")->trigger();
  }
  EXPECT_EQ(TIniFile(ini).ReadString("Tools", "ToolsPalette", "?"), "0");
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  EXPECT_FALSE(P.isVisible());
  EXPECT_FALSE(F.MenuItem("MenuAffichageOutils")->isChecked());
}

TEST_F(PaletteInMainWindow, AFloatingPaletteOpensAtTheTopRightOfTheClientArea) {
  WriteSettings("[Tools]\nToolsAlignment=0\n");
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(P.isVisible());
  EXPECT_EQ(P.GetDockState(), 0);
  EXPECT_TRUE(P.isWindow());
  EXPECT_EQ(P.parentWidget(), &F);  // owned by the main window, above it
  EXPECT_TRUE(P.windowFlags() & Qt::Tool);
  // Right edge 6 pixels in from the client's; top 6 pixels below the tool panel.
  const QPoint Origin = F.mapToGlobal(QPoint(0, 0));
  QWidget* Panel = F.findChild<QWidget*>("PnlOutils");
  ASSERT_NE(Panel, nullptr);
  const int PanelBottom = Panel->mapTo(&F, QPoint(0, Panel->height())).y();
  EXPECT_EQ(P.pos(), QPoint(Origin.x() + F.width() - P.width() - Scaled(&P, 6), Origin.y() + PanelBottom + Scaled(&P, 6)));
  EXPECT_EQ(P.pos(), P.FloatingPlace());
  // Translucent as the dialogs are.
  EXPECT_DOUBLE_EQ(P.windowOpacity(), DialogAlphaBlend ? DialogAlphaValue / 255.0 : 1.0);
  SaveScreen(&P, "ToolPalette_Floating");
  // The remembered position wins at the next show.
  P.hide();
  P.show();
  const QPoint Remembered(Origin.x() + 20, Origin.y() + 30);
  P.move(Remembered);
  P.hide();
  P.show();
  EXPECT_EQ(P.pos(), Remembered);
}

TEST_F(PaletteInMainWindow, DockingWidthsAndSidesInTheRealWindow) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  // An image window stays open to the end: it goes before the menu that lists it.
  const QString File = root.path() + "/picture.png";
  QImage Picture(64, 48, QImage::Format_RGB888);
  Picture.fill(Qt::darkCyan);
  ASSERT_TRUE(Picture.save(File));
  ASSERT_TRUE(F.OpenImage(File.toStdString(), true, true));
  struct TCase {
    int State;
    int ClientWidth;
  };
  // Floating last, after left: 97 minus the bevel again.
  const TCase Cases[] = {{1, 99}, {2, 95}, {1, 99}, {0, 95}};
  for (const TCase& C : Cases) {
    P.DockPalette(C.State);
    QApplication::processEvents();
    EXPECT_TRUE(P.isVisible()) << C.State;
    EXPECT_EQ(P.width(), Scaled(&P, C.ClientWidth)) << C.State;
    EXPECT_EQ(P.BvlOutils->isVisible(), C.State != 0);
    if (C.State == 0) {
      EXPECT_TRUE(P.isWindow());
      EXPECT_EQ(F.MdiArea()->width(), Row(F)->width());
      EXPECT_DOUBLE_EQ(P.windowOpacity(), DialogAlphaBlend ? DialogAlphaValue / 255.0 : 1.0);
      continue;
    }
    EXPECT_FALSE(P.isWindow());
    EXPECT_EQ(P.parentWidget(), Row(F));
    EXPECT_DOUBLE_EQ(P.windowOpacity(), 1.0);
    // The palette stands right beside the image windows' area, on its side,
    // from its top to its bottom.
    const QRect Client = InWindow(F, F.MdiArea()), Palette = InWindow(F, &P);
    if (C.State == 1)
      EXPECT_EQ(Palette.right() + 1, Client.left());
    else
      EXPECT_EQ(Palette.left(), Client.right() + 1);
    EXPECT_EQ(Palette.top(), Client.top());
    EXPECT_EQ(Palette.height(), Client.height());
    SaveScreen(&F, C.State == 1 ? "ToolPalette_DockedLeft" : "ToolPalette_DockedRight");
  }
}

TEST_F(PaletteInMainWindow, ThePreferencesDockThePaletteAndRecolourTheWindowsAtOnce) {
  WriteSettings("[Params]\nBkgTexture=0\n");
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.MainSettings().VistaSkin);
  ASSERT_EQ(P.GetDockState(), 2);
  bool Seen = false;
  QTimer::singleShot(0, &F, [&] {
    auto* Form = F.findChild<TPrefForm*>();
    ASSERT_NE(Form, nullptr);
    Seen = true;
    Form->CmbPrefs->SetItemIndex(4);
    QTest::mouseClick(Form->RGPosOutils->Button(1), Qt::LeftButton, {}, QPoint(5, 5));
    Form->CmbPrefs->SetItemIndex(Form->CmbPrefs->count() - 1);
    QTest::mouseClick(Form->BtnSystemColors, Qt::LeftButton);
    SaveScreen(Form, "Preferences_SystemColoursAndPaletteLeft");
    QTest::mouseClick(Form->BOk, Qt::LeftButton);
  });
  F.MenuItem("MenuParams")->trigger();
  ASSERT_TRUE(Seen);
  QApplication::processEvents();
  // The palette moved to the left edge at once, still shown.
  EXPECT_EQ(P.GetDockState(), 1);
  EXPECT_TRUE(P.isVisible());
  EXPECT_EQ(InWindow(F, &P).right() + 1, InWindow(F, F.MdiArea()).left());
  // The system colours on every window the skin paints.
  const TColor Face = ColorToRGB(clBtnFace), Dark = MixColors(Face, clBlack, 37);
  EXPECT_EQ(P.palette().color(QPalette::Window), ToQColor(Face));
  EXPECT_EQ(P.BvlOutils->DrawColor(), Dark);
  EXPECT_EQ(ColorToRGB(F.ToolPanel()->Look().PanelColor), Face);
  EXPECT_EQ(F.ToolPanel()->Look().LineColor, Dark);
  EXPECT_EQ(F.PluginPanel()->palette().color(QPalette::Window), ToQColor(Face));
  auto* Zoom = F.findChild<TSpecialEdit*>("EdiZoom");
  ASSERT_NE(Zoom, nullptr);
  EXPECT_EQ(Zoom->Color, MixColors(ColorToRGB(clWindow), Face, 12));
  EXPECT_EQ(F.MdiArea()->background().color(), ToQColor(ColorToRGB(clAppWorkSpace)));
  SaveScreen(&F, "Preferences_AppliedToTheMainWindow");
}

TEST_F(PaletteInMainWindow, TextsCursorsAndShapeButtonsOfThePaletteInTheProgram) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  // Hints with their key letters once, and the pipette over both swatches.
  EXPECT_EQ(P.BtnPipette->toolTip(), QString::fromUtf8("Outil Pipette [K]"));
  EXPECT_EQ(P.BtnSel->toolTip(), QString::fromUtf8("Outil Sélection [A..J]"));
  EXPECT_EQ(P.TB5->toolTip(), QString::fromUtf8("Lasso [I]"));
  const QCursor Pipette = ToQCursor(FirstToolCursor);
  for (QWidget* W : {static_cast<QWidget*>(P.ImgGrad), static_cast<QWidget*>(P.ImgGrad2)}) {
    EXPECT_EQ(W->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(W->cursor().hotSpot(), Pipette.hotSpot());
    EXPECT_EQ(W->cursor().pixmap().toImage(), Pipette.pixmap().toImage());
  }
  // "Charger une forme..." runs the menu item of that name, and only once it has its command.
  QAction* Load = F.MenuItem("MenuSelCharger");
  ASSERT_NE(Load, nullptr);
  EXPECT_EQ(P.TB7->toolTip(), QString::fromUtf8("Charger une forme"));
  ASSERT_FALSE(Load->isEnabled());
  int Runs = 0;
  P.TB7->trigger();
  EXPECT_EQ(Runs, 0);
  ASSERT_TRUE(F.SetCommand("MenuSelCharger", [&] { ++Runs; }));
  P.TB7->trigger();
  EXPECT_EQ(Runs, 1);
}

TEST_F(PaletteInMainWindow, TheToolButtonsTakeTheLookTheSettingsAsk) {
  // Pixel of a button's grab, as 0x00BBGGRR.
  auto At = [](QWidget* B, int X, int Y) {
    const QColor C = B->grab().toImage().pixelColor(X, Y);
    return TColor(RGB(C.red(), C.green(), C.blue()));
  };
  auto ButtonOf = [](TOutilsForm& P, QAction* A) { return P.findChild<QWidget*>(A->objectName() + "Button"); };
  struct TCase {
    const char* Settings;
    bool Advanced;
  };
  const TCase Cases[] = {{"", true}, {"[Params]\nAdvancedDisplay=0\n", false}};
  for (const TCase& C : Cases) {
    WriteSettings(C.Settings);
    TMainForm F(Env());
    TOutilsForm& P = InstallToolPalette(F);
    WaitFirstPaint(F);
    ASSERT_EQ(F.MainSettings().AdvancedDisplay, C.Advanced);
    QWidget* Sel = ButtonOf(P, P.BtnSel);
    QWidget* Layer = ButtonOf(P, P.BtnLayer);
    ASSERT_NE(Sel, nullptr);
    ASSERT_NE(Layer, nullptr);
    // The pressed tool: framed in 0x474747 over the highlight colour.
    EXPECT_EQ(At(Sel, 0, 0) == TColor(0x474747), C.Advanced) << C.Settings;
    if (C.Advanced) {
      EXPECT_EQ(At(Sel, 2, 2), ColorToRGB(clBtnHighlight));
      // The others on the palette's own colour.
      const QColor Window = P.palette().color(QPalette::Window);
      EXPECT_EQ(At(Layer, 1, 1), TColor(RGB(Window.red(), Window.green(), Window.blue())));
    }
    // The brush tips are the palette's own drawing either way: the pressed
    // tip framed in orange inside black, the others white.
    P.SelectTool(ToolSelection);
    P.NbkOptions->setCurrentIndex(4);
    QWidget* Tip = ButtonOf(P, P.TlbDessin->actions()[0]);
    QWidget* Other = ButtonOf(P, P.TlbDessin->actions()[1]);
    ASSERT_TRUE(P.TlbDessin->actions()[0]->isChecked());
    EXPECT_EQ(At(Tip, 0, 0), clBlack);
    EXPECT_EQ(At(Tip, 1, 1), TColor(0x0099FF));
    EXPECT_EQ(At(Other, 1, 1), clWhite);
    if (C.Advanced) SaveScreen(&P, "ToolPalette_AdvancedLook");
  }
}

TEST_F(PaletteInMainWindow, TheFloatingPaletteHandsOnTheFocusAndAppliesItsEditsWhenLeft) {
  WriteSettings("[Tools]\nToolsAlignment=0\n");
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  // A tool window counts as active with its owner: wait for the palette itself.
  P.windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &P; }));
  // Activated: the foreground swatch holds the focus, no edit.
  EXPECT_EQ(QApplication::focusWidget(), P.PnlCouleur);
  P.SelectTool(ToolSelection);
  P.NbkOptions->setCurrentIndex(2);
  P.SELineWidth->setFocus();
  P.SELineWidth->SetText("");
  P.SELineOpacite->SetText("5");
  F.windowHandle()->requestActivate();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &F; }));
  EXPECT_EQ(P.SELineWidth->Value(), 2);
  EXPECT_EQ(P.SELineOpacite->Value(), 10);
}

TEST_F(PaletteInMainWindow, ThePaletteTakesItsHintsFromTheLanguageLibrary) {
  TTextTableGuard Texts;
  TStartEnvironment E = Env();
  E.ProgramFolder = std::string(QD_TQX_DIR) + "/names/";
  TMainForm F(E);
  ASSERT_TRUE(LanguageLoaded);
  TOutilsForm& P = InstallToolPalette(F);
  // The tool hints are the library's, each with its key letter once.
  struct TCase {
    QAction* Button;
    const char* Hint;
  };
  const TCase Cases[] = {{P.BtnPipette, "GetTrHntPipetteTool [K]"},
                         {P.BtnSel, "GetTrHntSelTool [A..J]"},
                         {P.BtnArt, "GetTrHntArtTool [Z]"},
                         {P.TB5, "GetTrMnuSelLasso [I]"}};
  for (const TCase& C : Cases) EXPECT_EQ(C.Button->toolTip().toStdString(), C.Hint);
}

TEST_F(PaletteInMainWindow, ThePaletteWritesItsValuesAtExitAndKeepsItsToolMeanwhile) {
  {
    TMainForm F(Env());
    TOutilsForm& P = InstallToolPalette(F);
    WaitFirstPaint(F);
    P.SetPaletteColor(0x2040C0, false);
    P.SetSwatchIndex(7);
    P.SELineWidth->SetValue(17);
  }
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x2040C0));
  EXPECT_EQ(P.SwatchIndex(), 7);
  EXPECT_EQ(P.SELineWidth->Value(), 17);
}

namespace {

// A picture file of that size under the test's folder, in more than 256
// colours (the painting tools need them), with no pure red in it.
std::string ColourPicture(const QTemporaryDir& Root, int W, int H) {
  const QString File = Root.path() + "/colours.png";
  QImage Image(W, H, QImage::Format_RGB888);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) Image.setPixelColor(X, Y, QColor(X * 2 % 250, Y * 3 % 250, 128));
  Image.save(File);
  return File.toStdString();
}

TNewImgForm* ActiveWindow(TMainForm& F) {
  QMdiSubWindow* S = F.MdiArea()->activeSubWindow();
  return S ? qobject_cast<TNewImgForm*>(S->widget()) : nullptr;
}

}  // namespace

TEST_F(PaletteInMainWindow, AKeyLetterInAnImageWindowPicksItsTool) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.OpenImage(ColourPicture(root, 120, 80), true, true));
  TNewImgForm* W = ActiveWindow(F);
  ASSERT_NE(W, nullptr);
  QWidget* View = &W->ViewWidget();
  struct TCase {
    char Key;
    QAction* Button;
    int Shape;  // -1: the shape stays
  };
  const TCase Cases[] = {{'k', P.BtnPipette, -1}, {'u', P.BtnScroll, -1}, {'w', P.BtnLayer, -1},
                         {'p', P.BtnPinceau1, -1}, {'x', P.BtnSel, -1},   {'v', P.BtnGomme, -1},
                         {'z', P.BtnArt, -1},      {'0', P.BtnSel, -1},   {'q', P.BtnPinceau2, -1},
                         {'B', P.BtnPinceau2, -1}, {'b', P.BtnSel, ssEllipse}, {'l', P.BtnMagic, -1},
                         {'d', P.BtnSel, ssLosange}};
  for (const TCase& C : Cases) {
    const bool Upper = C.Key >= 'A' && C.Key <= 'Z';
    QTest::keyClick(View, C.Key, Upper ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(P.DownButton(), C.Button) << C.Key;
    if (C.Shape >= 0) EXPECT_EQ(W->Image().SelShape(), TMyShape(C.Shape)) << C.Key;
  }
}

// The tool the palette holds gives the image its cursor: the palette's mouse
// tools and the main window's cursor rule go by the same tool numbers.
TEST_F(PaletteInMainWindow, EachToolGivesTheImageItsCursor) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.OpenImage(ColourPicture(root, 120, 80), true, true));
  F.MainSettings().CursorEx = false;
  struct TCase {
    TToolNumber Tool;
    std::pair<int, int> Cursors;
  } const Cases[] = {
      {ToolSelection, {0, 0}},  {ToolPipette, {5, 0}},    {ToolMagic, {16, 0}},     {ToolLigne, {7, 7}},
      {ToolRemplir, {8, 0}},    {ToolAero, {10, 10}},     {ToolPinceau1, {-3, -3}}, {ToolPinceau2, {-3, -3}},
      {ToolGomme, {-3, -3}},    {ToolGoutte, {9, 9}},     {ToolDoigt, {17, 17}},    {ToolTampon, {-3, -3}},
      {ToolScroll, {21, 0}},    {ToolLayer, {0, 0}},      {ToolArt, {19, 19}},
  };
  for (const TCase& C : Cases) {
    P.SelectTool(ToolSelection);
    P.SelectTool(C.Tool);
    EXPECT_EQ(P.DownButton()->property("ToolNumber").toInt(), C.Tool);
    EXPECT_EQ(F.ToolCursors(), C.Cursors) << C.Tool;
  }
}

// A colour picked from the swatches leaves the keyboard to the image: the
// next tool letter picks its tool.
TEST_F(PaletteInMainWindow, PickingASwatchLeavesTheToolKeysToTheImage) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.OpenImage(ColourPicture(root, 120, 80), true, true));
  TNewImgForm* W = ActiveWindow(F);
  ASSERT_NE(W, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
  W->ViewWidget().setFocus();
  QTest::mouseClick(P.ImgGrad, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(P.GetPaletteColor(false), SwatchGrid[0]);
  ASSERT_EQ(QApplication::focusWidget(), &W->ViewWidget());
  QTest::keyClick(QApplication::focusWidget(), 'n');
  EXPECT_EQ(P.DownButton(), P.BtnRemplir);
}

TEST_F(PaletteInMainWindow, AStrokeThroughAnImageWindowOfTheProgram) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  ASSERT_TRUE(F.OpenImage(ColourPicture(root, 120, 80), true, true));
  TNewImgForm* W = ActiveWindow(F);
  ASSERT_NE(W, nullptr);
  // The main window re-evaluates the tools when its command states change.
  EXPECT_TRUE(P.BtnPinceau1->isEnabled());
  EXPECT_GT(W->Image().ColorCount, 256);
  TSquareTool Disc;
  TScopedToolHandler Register(ToolPinceau1, &Disc);
  P.SelectTool(ToolPinceau1);
  ASSERT_EQ(P.DownButton(), P.BtnPinceau1);
  QWidget* VP = W->ViewWidget().viewport();
  auto At = [&](int X, int Y) {
    const TPoint S = W->Image().ImageToScreenPoint(TPoint(X, Y));
    return QPoint(S.X, S.Y);
  };
  const TBitmap& Layer = W->Image().GetActiveLayer()->Image;
  const TBitmap Before = Layer;
  QTest::mousePress(VP, Qt::LeftButton, {}, At(10, 40));
  QTest::mouseMove(VP, At(60, 40));
  QTest::mouseMove(VP, At(100, 40));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At(100, 40));
  auto Red = [&](int X, int Y) { return Layer.ScanLine(Y)[3 * X + 2] == 0xFF && Layer.ScanLine(Y)[3 * X] == 0; };
  for (int X = 10; X <= 100; X += 10) EXPECT_TRUE(Red(X, 40)) << X;
  EXPECT_FALSE(Red(10, 10));
  SaveScreen(&F, "ToolPalette_StrokeInProgram");
  // One undo step gives the picture back byte for byte.
  ASSERT_EQ(W->UndoList().GetCount(), 1);
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(Layer, Before));
}

// With two images, closing, minimising or leaving one hands the palette (its
// painting tools and its layer page) to the image that stays active.
TEST_F(PaletteInMainWindow, ThePaletteFollowsTheActiveWindowAfterCloseAndMinimise) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  const std::string First = ColourPicture(root, 120, 80);
  const QString Second = root.path() + "/second.png";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(First), Second));
  ASSERT_TRUE(F.OpenImage(First, true, true));
  TNewImgForm* A = ActiveWindow(F);
  ASSERT_TRUE(F.OpenImage(Second.toStdString(), true, true));
  TNewImgForm* B = ActiveWindow(F);
  ASSERT_NE(A, B);
  const auto Follows = [&](TNewImgForm* W) {
    return QTest::qWaitFor([&] { return CurrentImageWindow() == W && P.BtnPinceau1->isEnabled(); }, 3000) &&
           P.BtnLigne->isEnabled() && P.BtnRemplir->isEnabled() &&
           F.GetActiveImage() == &W->Image();
  };
  ASSERT_TRUE(Follows(B));
  // Minimised, the other image takes over; brought back, it is the active one again.
  B->SubWindow()->showMinimized();
  EXPECT_TRUE(Follows(A));
  F.MdiArea()->setActiveSubWindow(B->SubWindow());
  B->SubWindow()->showNormal();
  EXPECT_TRUE(Follows(B));
  // Closed (File > "Fermer"), the other takes the tools; the layer tool shows its page.
  P.SelectTool(ToolLayer);
  ASSERT_EQ(P.DownButton(), P.BtnLayer);
  F.MenuItem("MenuFichierFermer")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ImageWindows().size() == 1; }, 3000));
  EXPECT_TRUE(Follows(A));
  EXPECT_EQ(P.DownButton(), P.BtnLayer);
  EXPECT_TRUE(P.BtnLayer->isEnabled());
  EXPECT_EQ(P.LblNomCalque->Caption(), A->Image().GetActiveLayer()->GetDisplayName());
  EXPECT_FALSE(P.LblNomCalque->Caption().empty());
  SaveScreen(&F, "ToolPalette_AfterClosingOneOfTwo");
}

// Every button of the toolbars and of the palette shows a picture of its own:
// drawn (no empty or letter-only glyph), and no two alike; the disabled look
// differs from the normal one. The palette and each toolbar are grabbed.
TEST_F(PaletteInMainWindow, EveryButtonHasAnIconOfItsOwn) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  struct TButton {
    std::string Name;
    QImage Normal, Disabled;
  };
  std::vector<TButton> Buttons;
  const auto Add = [&](QAction* A, int Size) {
    if (A->isSeparator() || !A->isVisible()) return;
    Buttons.push_back({A->objectName().toStdString(), A->icon().pixmap(Size, Size, QIcon::Normal).toImage(),
                       A->icon().pixmap(Size, Size, QIcon::Disabled).toImage()});
  };
  for (const char* Bar : {"ToolBar1", "ToolBar2", "ToolBar3"}) {
    auto* B = F.findChild<QToolBar*>(Bar);
    ASSERT_NE(B, nullptr) << Bar;
    for (QAction* A : B->actions()) Add(A, 16);
    SaveScreen(B, QString("Icons_") + Bar);
  }
  for (QToolBar* B : {P.findChild<QToolBar*>("TlbBtn"), P.findChild<QToolBar*>("TlbSel"), P.findChild<QToolBar*>("TlbDessin")}) {
    ASSERT_NE(B, nullptr);
    for (QAction* A : B->actions()) Add(A, 18);
  }
  EXPECT_GE(Buttons.size(), size_t(52 + 15 + 12 + 12));
  for (size_t I = 0; I < Buttons.size(); ++I) {
    const TButton& B = Buttons[I];
    ASSERT_FALSE(B.Normal.isNull()) << B.Name;
    // Drawn: some pixels are neither transparent nor the page's white.
    int Ink = 0;
    const QImage Argb = B.Normal.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Argb.height(); ++Y)
      for (int X = 0; X < Argb.width(); ++X) {
        const QColor C = Argb.pixelColor(X, Y);
        Ink += C.alpha() > 100 && C != QColor(Qt::white);
      }
    EXPECT_GE(Ink, 1) << B.Name;
    if (B.Name.rfind("ToolButton", 0) != 0) {
      EXPECT_GT(Ink, 12) << B.Name;
      EXPECT_NE(B.Normal, B.Disabled) << B.Name;
    }
    for (size_t J = 0; J < I; ++J) EXPECT_NE(B.Normal, Buttons[J].Normal) << B.Name << " and " << Buttons[J].Name;
  }
  SaveScreen(&P, "Icons_ToolPalette");
  P.NbkOptions->setCurrentIndex(4);
  SaveScreen(&P, "Icons_ToolPaletteBrushTips");
}

// The palette's swatches and the dialogs' colour edits open the one colour
// dialog of the main window: OK sets the colour, Cancel leaves it.
TEST_F(PaletteInMainWindow, TheSwatchesOpenTheMainWindowsColourDialog) {
  TMainForm F(Env());
  TOutilsForm& P = InstallToolPalette(F);
  WaitFirstPaint(F);
  auto Answer = [](bool Accept, QColor Colour, QString& Name) {
    QTimer::singleShot(0, [Accept, Colour, &Name] {
      auto* D = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      if (!D) return;
      Name = D->objectName();
      if (Accept) {
        D->setCurrentColor(Colour);
        D->accept();
      } else {
        D->reject();
      }
    });
  };
  QString Name;
  Answer(true, QColor(10, 20, 30), Name);
  QTest::mouseClick(P.PnlCouleur, Qt::LeftButton);
  EXPECT_EQ(Name, "GlobalColorDialog");
  EXPECT_EQ(P.GetPaletteColor(false), RGB(10, 20, 30));
  Name.clear();
  Answer(false, QColor(), Name);
  QTest::mouseClick(P.PnlCouleur, Qt::LeftButton);
  EXPECT_EQ(Name, "GlobalColorDialog");
  EXPECT_EQ(P.GetPaletteColor(false), RGB(10, 20, 30));
  // A dialog's colour edit reaches the same one.
  ASSERT_NE(CurrentColorDialogHost(), nullptr);
  TMainDialogForm Dialog;
  auto* Edit = new TColorEdit(&Dialog, "ColorEdit1");
  Dialog.show();
  Name.clear();
  Answer(true, QColor(40, 50, 60), Name);
  QTest::mouseClick(Edit->Picker(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Name, "GlobalColorDialog");
  EXPECT_EQ(Edit->Color(), RGB(40, 50, 60));
}
