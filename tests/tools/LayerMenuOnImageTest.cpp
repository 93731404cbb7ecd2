// The Layer menu and the layers palette pop-up on real image windows of the
// main window: which items each document leaves on when the menu opens, what
// each command does to the document, the undo item it leaves, and Undo and
// Redo giving the document back byte for byte.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../document/UndoFixtures.h"
#include "../document/ui/ImageWindowFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/LayerNavigator.h"
#include "document/NewImageWindow.h"
#include "document/TextData.h"
#include "document/ToolPaletteHost.h"
#include "formats/hub/LoadSaveUi.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtClipboard.h"
#include "raster/composite/LayerGeometry24.h"
#include "shell/MainForm.h"
#include "tools/LayerMenu.h"
#include "tools/NewBkgForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DialogHost.h"
#include "widgets/MenuDrawing.h"
#include "widgets/MyMsgDlg.h"

using layered_test::Gradient;
using layered_test::Solid;
using undo_test::DumpDocument;
using undo_test::BitmapBytes;
using undo_test::FirstDifference;
using undo_test::TDocumentDump;

namespace {

// The items of this library's rows, as the Layer menu shows them.
const char* const MenuItems[] = {
    "MenuCalqueOuvrir",     "MenuCalqueDupliquer",     "MenuCalqueSupprimer",        "MenuCalqueTxtToCalque",
    "MenuCalqueFond1",      "MenuCalqueFond2",         "MenuCalqueSymHoriz",         "MenuCalqueSymVert",
    "MenuCalque90h",        "MenuCalque90a",           "MenuCalque180",              "MenuCalqueCropTrans",
    "MenuCalqueDelTrans",   "MenuCalqueEditAlpha",     "MenuEditionCollageAlpha",    "MenuCalqueRenommer",
    "MenuCalqueCentre1",    "MenuCalqueCentre2",       "MenuCalqueCentre3",          "MenuCalqueOrdre1",
    "MenuCalqueOrdre2",     "MenuCalqueOrdre3",        "MenuCalqueOrdre4",           "MenuCalqueMasquerTout",
    "MenuCalqueAfficherTout", "MenuCalqueFusionOmbre", "MenuCalqueFusionPrev",       "MenuCalqueFusionAllVisible",
    "MenuCalqueFusionAll"};

// The pop-up has its own list because its rows follow their own rules. A merge down, for example,
// is offered in both, but the checks on the two lists are separate.
const char* const PopupItems[] = {"PopCalqueVisible",     "PopCalqueVerrou",       "PopCalqueRenommer",
                                  "PopCalqueEditAlpha",   "PopEditionCollageAlpha", "PopCalqueTxtToCalque",
                                  "PopCalqueFusionOmbre", "PopCalqueFusionPrev",    "PopCalqueOrdre",
                                  "PopCalqueDupliquer",   "PopCalqueSupprimer"};

// Each test starts with a main window and no image; Open adds one. The helpers ask for the active
// image window on each call, so after a command opens another window they speak of that one.
struct LayerMenuOnImageTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // Read when the fixture is built, before SetUp installs the Qt clipboard, so that TearDown can
  // put back what was there.
  TClipboard* PreviousClipboard = CurrentClipboard();
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallLayerCommands();
    InstallQtClipboard();
    // A picture left on the clipboard would turn the "paste as alpha" rows on and upset the tables
    // of expected items.
    QApplication::clipboard()->clear();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    // The main window goes first, while the clipboard it ran with is still installed.
    Main.reset();
    QApplication::clipboard()->clear();
    InstallClipboard(PreviousClipboard);
  }

  // A 60 by 40 image; the positions expected in the tests are worked out from this size. A count
  // of 256 gives the case where layers are not available.
  TNewImgForm& Open(int ColorCount = 1 << 24) {
    CurrentNewImageWindowHost()->NewImageWindow(Gradient(60, 40, 1), ColorCount, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    return *W;
  }
  std::unique_ptr<TEditContext> Ctx() { return Main->ActiveEditContext(); }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  // A picture layer above the active one, which it becomes.
  void AddPicture(TColor C, TPoint At = TPoint(5, 5), int W = 20, int H = 10) {
    // The layer is put in by the function and not by a menu command, so it leaves no undo item and
    // a test can count the steps of the command it checks.
    auto X = Ctx();
    AddLayerFromBitmap(*X, NewLayerName(*X), Solid(W, H, C), nullptr, At.X, At.Y);
  }

  // Opens the menu as a click would, then closes it.
  void OpenAndClose(QMenu* Menu) {
    // Opening is what brings the rows up to date with the document. Their state stays as it was
    // set after the menu is hidden, so it can be read afterwards.
    Menu->popup(Main->mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    Menu->hide();
    QApplication::processEvents();
  }
  // The item and every sub-menu on the way to it are enabled.
  static bool On(const QAction* A) {
    // A row inside a disabled sub-menu cannot be reached even if its own flag is on. The walk goes
    // up through the parents as long as they are menus and stops at the first parent of another
    // type.
    bool Enabled = A->isEnabled();
    for (auto* M = qobject_cast<const QMenu*>(A->parent()); M; M = qobject_cast<const QMenu*>(M->parent()))
      Enabled = Enabled && M->menuAction()->isEnabled();
    return Enabled;
  }
  // Gives the names of the rows that can be reached, as a set, so that a comparison shows both a
  // row wrongly on and one wrongly off.
  std::set<std::string> MenuOn() {
    OpenAndClose(Main->findChild<QMenu*>("MenuCalqueMenu"));
    std::set<std::string> S;
    for (const char* N : MenuItems)
      if (On(Main->MenuItem(N))) S.insert(N);
    return S;
  }
  // Looks at each row's own flag only, without the walk through the parents that the Layer menu
  // needs.
  std::set<std::string> PopupOn() {
    OpenAndClose(Main->PopupMenu("PopCalque"));
    std::set<std::string> S;
    for (const char* N : PopupItems)
      if (Main->MenuItem(N)->isEnabled()) S.insert(N);
    return S;
  }
  void Click(const char* Name) {
    QAction* A = Main->MenuItem(Name);
    // A failure here ends the helper and not the test, so the checks after the call still run.
    ASSERT_NE(A, nullptr) << Name;
    A->trigger();
    QApplication::processEvents();
  }
  // Null when nothing is left to undo. UndoCount differs from it: steps already undone are still
  // counted until the list changes.
  const TUndoBmpItem* Last() { return Main->GetActiveImageWindow()->UndoList().GetCurrentItem(); }
  int UndoCount() { return Main->GetActiveImageWindow()->UndoList().GetCount(); }
};

using TNames = std::set<std::string>;

// --- the documents of the availability tables ---

struct TMenuCase {
  // One document and the rows expected on it. Make runs on a newly opened image with ColorCount
  // colours, and both sets have to match exactly.
  const char* Name;
  int ColorCount;
  std::function<void(LayerMenuOnImageTest&)> Make;
  TNames Menu, Popup;
};

// What a plain background allows. The cases below start from this set, apart from the two whose
// Layer menu is wholly off.
const TNames MenuBase = {"MenuCalqueOuvrir", "MenuCalqueDupliquer", "MenuCalqueFond1", "MenuCalqueFond2"};
const char* const Flips[] = {"MenuCalqueSymHoriz", "MenuCalqueSymVert", "MenuCalque90h", "MenuCalque90a",
                             "MenuCalque180"};
// The set is taken by value, so the shared MenuBase stays as it is.
TNames WithFlips(TNames S) {
  for (const char* N : Flips) S.insert(N);
  return S;
}

std::vector<TMenuCase> MenuCases() {
  // These rows need a picture with a mask to work on, so the sets for text, adjustment and colour
  // layers leave them out.
  const TNames Mask = {"MenuCalqueCropTrans", "MenuCalqueDelTrans", "MenuCalqueEditAlpha"};
  // Rows for a layer above the background. Hidden and locked layers get only some of them and list
  // those by name.
  const TNames Layer = {"MenuCalqueSupprimer", "MenuCalqueRenommer", "MenuCalqueCentre1", "MenuCalqueCentre2",
                        "MenuCalqueCentre3", "MenuCalqueMasquerTout", "MenuCalqueAfficherTout",
                        "MenuCalqueFusionAll"};
  auto Join = [](TNames A, const TNames& B) {
    A.insert(B.begin(), B.end());
    return A;
  };
  // The fullest of the two-layer sets: the base, the mask rows, the layer rows, the merge down and
  // the flips. Other cases are this set with a row or two more.
  const TNames PictureOnTop = WithFlips(Join(Join(Join(MenuBase, Mask), Layer), {"MenuCalqueFusionPrev"}));
  const TNames PopupLayer = {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueRenommer", "PopCalqueDupliquer",
                             "PopCalqueSupprimer"};
  // Layers without pixels of their own lose the flips and the mask rows but can still be merged
  // down. Extra is for the one row that belongs to text alone.
  auto NonPicture = [&](TNames Extra) {
    return Join(Join(Join(MenuBase, Layer), {"MenuCalqueFusionPrev"}), Extra);
  };
  return {
      {"background only", 1 << 24, [](LayerMenuOnImageTest&) {}, MenuBase,
       {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueDupliquer"}},
      {"background with a mask", 1 << 24, [](LayerMenuOnImageTest& T) { T.Doc().Layers.GetItem(0).EnsureMask(false); },
       Join(MenuBase, Mask), {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueDupliquer", "PopCalqueEditAlpha"}},
      {"a picture layer on top", 1 << 24, [](LayerMenuOnImageTest& T) { T.AddPicture(clRed); }, PictureOnTop,
       Join(PopupLayer, {"PopCalqueEditAlpha", "PopCalqueFusionPrev"})},
      {"its drop shadow on", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         // A shadow that is on adds one row to each menu, the one that merges it into the picture,
         // and changes nothing else.
         T.Doc().GetActiveLayer()->ShadowParams.Enabled = 1;
       },
       Join(PictureOnTop, {"MenuCalqueFusionOmbre"}),
       Join(PopupLayer, {"PopCalqueEditAlpha", "PopCalqueFusionPrev", "PopCalqueFusionOmbre"})},
      {"a text layer", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         auto Data = std::make_unique<TTextData>();
         // Default text data is enough, since the rows depend on the kind of layer and not on its
         // words.
         T.Ctx()->Navigator.AddTextLayer(std::move(Data), "#1");
       },
       NonPicture({"MenuCalqueTxtToCalque"}), Join(PopupLayer, {"PopCalqueTxtToCalque", "PopCalqueFusionPrev"})},
      {"an adjustment layer", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         auto X = T.Ctx();
         AddAdjustmentLayer(*X, "#1", TAdjustParams(), 100);
       },
       NonPicture({}), Join(PopupLayer, {"PopCalqueFusionPrev"})},
      {"a colour layer", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         auto X = T.Ctx();
         AddColorFillLayer(*X, "#1", clBlue, 50, false);
       },
       NonPicture({}), Join(PopupLayer, {"PopCalqueFusionPrev"})},
      {"a hidden layer", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         // Hiding takes away the work on the pixels and the centring but leaves delete and rename.
         // It also brings on "merge all visible", which in this table is on just where a layer is
         // hidden.
         T.Doc().GetActiveLayer()->Visible = false;
       },
       Join(MenuBase, {"MenuCalqueSupprimer", "MenuCalqueRenommer", "MenuCalqueMasquerTout",
                       "MenuCalqueAfficherTout", "MenuCalqueFusionAll", "MenuCalqueFusionAllVisible"}),
       {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueRenommer", "PopCalqueDupliquer", "PopCalqueSupprimer"}},
      {"a locked layer", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         // Locking takes delete away, which hiding does not. Renaming and duplicating remain, and
         // so does the merge of all layers.
         T.Doc().GetActiveLayer()->Locked = true;
       },
       Join(MenuBase, {"MenuCalqueRenommer", "MenuCalqueMasquerTout", "MenuCalqueAfficherTout",
                       "MenuCalqueFusionAll"}),
       {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueRenommer", "PopCalqueDupliquer"}},
      {"three layers, the middle one hidden, the top one active", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         // With the top layer active there is nothing above it, so only the two rows that move it
         // down are on. The hidden layer below bars the merge down but not the move.
         T.Doc().GetActiveLayer()->Visible = false;
         T.AddPicture(clBlue);
       },
       // The layer below is hidden: no merge down.
       Join(Join(Join(WithFlips(MenuBase), Mask), Layer),
            {"MenuCalqueOrdre3", "MenuCalqueOrdre4", "MenuCalqueFusionAllVisible"}),
       Join(PopupLayer, {"PopCalqueEditAlpha", "PopCalqueOrdre"})},
      {"three layers, the middle one active", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         T.AddPicture(clBlue);
         // Index 1 is the lowest place above the background. The layer can go up but not down, so
         // the pair of order rows is the opposite of the case before.
         SelectLayer(*T.Ctx(), 1);
       },
       Join(PictureOnTop, {"MenuCalqueOrdre1", "MenuCalqueOrdre2"}),
       Join(PopupLayer, {"PopCalqueEditAlpha", "PopCalqueFusionPrev", "PopCalqueOrdre"})},
      // The whole menu is off; the pop-up keeps its own rules, but no copy.
      {"a keyed background", 1 << 24,
       [](LayerMenuOnImageTest& T) {
         T.AddPicture(clRed);
         // The picture on top is like the one in the earlier cases. The flag on the background
         // alone is enough to empty the Layer menu.
         T.Doc().Layers.GetItem(0).Image.SetTransparent(true);
       },
       {}, {"PopCalqueVisible", "PopCalqueVerrou", "PopCalqueRenommer", "PopCalqueSupprimer", "PopCalqueEditAlpha",
            "PopCalqueFusionPrev"}},
      {"256 colours", 256, [](LayerMenuOnImageTest&) {}, {}, {"PopCalqueVisible", "PopCalqueVerrou"}},
  };
}

}  // namespace

TEST_F(LayerMenuOnImageTest, WithoutAnImageEveryItemIsOff) {
  EXPECT_EQ(MenuOn(), TNames());
}

TEST_F(LayerMenuOnImageTest, MenuAndPopupFollowTheActiveLayer) {
  for (const TMenuCase& C : MenuCases()) {
    SCOPED_TRACE(C.Name);
    // Each case has a fresh image, which is closed again at the end of the round so that it cannot
    // be the active one for the next.
    Open(C.ColorCount);
    C.Make(*this);
    // Make changes layers directly, behind the palette's back. The refresh brings the palette up
    // to date before the menus are opened.
    Main->GetActiveImageWindow()->Navigator().RefreshLayers(true);
    EXPECT_EQ(MenuOn(), C.Menu);
    // Their dialogs are not reachable: never shown.
    EXPECT_FALSE(Main->MenuItem("MenuCalqueEffetBord")->isVisible());
    EXPECT_FALSE(Main->MenuItem("MenuCalqueDegrade")->isVisible());
    EXPECT_EQ(PopupOn(), C.Popup);
    const TLayerItem& L = *Doc().GetActiveLayer();
    // The two ticks are read after the pop-up has been opened, as that is when they are set from
    // the layer.
    EXPECT_EQ(Main->MenuItem("PopCalqueVisible")->isChecked(), L.Visible);
    EXPECT_EQ(Main->MenuItem("PopCalqueVerrou")->isChecked(), L.Locked);
    Main->CloseImageWindow(*Main->GetActiveImageWindow(), true);
    // processEvents does not carry out deleteLater from here, as no event loop is running. The
    // deletions are sent by hand so that closed windows do not pile up from case to case.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LayerMenuOnImageTest, PastingAsAlphaLayerNeedsAPictureOnTheClipboard) {
  Open();
  AddPicture(clRed);
  EXPECT_FALSE(MenuOn().count("MenuEditionCollageAlpha"));
  // The same size as the layer. The left half, x from 0 to 9, becomes black and the right half
  // stays white, so one pixel from each half shows which way the mask goes.
  QImage Grey(20, 10, QImage::Format_RGB32);
  Grey.fill(QColor(255, 255, 255));
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 10; ++y) Grey.setPixelColor(x, y, Qt::black);
  QApplication::clipboard()->setImage(Grey);
  // Lets the news of the clipboard change arrive before the menu is asked about it.
  QApplication::processEvents();
  EXPECT_TRUE(MenuOn().count("MenuEditionCollageAlpha"));
  EXPECT_TRUE(PopupOn().count("PopEditionCollageAlpha"));
  // The background has no mask: the pop-up's copy needs one, the menu's does not.
  SelectLayer(*Ctx(), 0);
  EXPECT_TRUE(MenuOn().count("MenuEditionCollageAlpha"));
  EXPECT_FALSE(PopupOn().count("PopEditionCollageAlpha"));

  SelectLayer(*Ctx(), 1);
  // The mask does not have to exist yet at this point. Undo has to bring back the layer as it was
  // before the paste, which the dump compares.
  const TDocumentDump Before = DumpDocument(Doc());
  Click("MenuEditionCollageAlpha");
  ASSERT_NE(Last(), nullptr);
  EXPECT_EQ(Last()->Name, "Coller en tant que couche Alpha");
  EXPECT_EQ(Last()->GetParam(uvKind), ukLayerWhole);
  // White pastes as opaque, black as transparent.
  const TBitmap& M = Doc().GetActiveLayer()->Mask;
  // In a layer mask 255 is transparent and 0 opaque. (2, 2) lies in the black half and gives 255;
  // (15, 2) lies in the white half and gives 0.
  EXPECT_EQ(M.GetPixel(2, 2) & 0xFF, 255u);
  EXPECT_EQ(M.GetPixel(15, 2) & 0xFF, 0u);
  const TDocumentDump After = DumpDocument(Doc());
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Before), "");
  Main->MenuItem("MenuEditionRedo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), After), "");
}

namespace {

// Runs Action on the message or input box once it shows, keeping its text.
void AnswerBox(std::function<void(TMsgDlgForm*)> Action, std::string* Text = nullptr) {
  // Must be called before the click that opens the box, since that click does not return until the
  // box is answered. The timer fires in the box's event loop. Text is kept as a pointer, so the
  // string has to live until then.
  QTimer::singleShot(0, [Action, Text] {
    TMsgDlgForm* Box = CurrentMessageBox();
    ASSERT_NE(Box, nullptr);
    // Read before Action, which usually closes the box.
    if (Text) *Text = StdStr(Box->LblMsg->text());
    Action(Box);
  });
}

// A layer mask transparent (255) outside Inner.
void MaskOutside(TLayerItem& L, TRect Inner) {
  // Makes sure there is a mask to write in, then marks the outside. Right and Bottom are not part
  // of Inner: TRect(3, 2, 15, 8) keeps columns 3 to 14 and rows 2 to 7 opaque, and an empty
  // rectangle makes the whole layer transparent.
  L.EnsureMask(false);
  for (int y = 0; y < L.Mask.Height(); ++y)
    for (int x = 0; x < L.Mask.Width(); ++x)
      if (x < Inner.Left || x >= Inner.Right || y < Inner.Top || y >= Inner.Bottom) L.Mask.SetPixel(x, y, clWhite);
}

// One command, the document it runs on and what it has to leave behind. Kind is a plain number
// compared with the undo item's own, so a change to the numbering of the kinds makes these rows
// fail.
struct TRowCase {
  const char* Item;
  std::function<void(LayerMenuOnImageTest&)> Make;
  int Kind;
  const char* UndoName;
  // What the command did, checked before Undo.
  std::function<void(TMyImageLayered&)> Check;
};

// A gradient and not one flat colour, since a flat layer would look the same after a flip or a
// turn. Its corner is at (5, 5).
void Picture(LayerMenuOnImageTest& T) {
  auto X = T.Ctx();
  AddLayerFromBitmap(*X, "#1", Gradient(20, 10, 7), nullptr, 5, 5);
}
// Gives indexes 1 to 3 above the background: the gradient, red at (1, 2) and blue at (3, 4), with
// blue active. The layers overlap, so a merge shows which one ended on top.
void Three(LayerMenuOnImageTest& T) {
  Picture(T);
  T.AddPicture(clRed, TPoint(1, 2));
  T.AddPicture(clBlue, TPoint(3, 4));
}

std::vector<TRowCase> RowCases() {
  // Makes a check that one pixel of the active layer has a given colour. The values are copied in,
  // as the check runs long after this function has returned.
  auto Pixel = [](int X, int Y, TColor C) {
    return [=](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Image.GetPixel(X, Y), C); };
  };
  // The top left pixel is followed through each turn of the 20 by 10 layer. Flipped top to bottom
  // it lands at (0, 9), left to right at (19, 0), and after a half turn at (19, 9). A quarter turn
  // makes the layer 10 by 20, so clockwise gives (9, 0) and anticlockwise (0, 19).
  const TColor TopLeft = Gradient(20, 10, 7).GetPixel(0, 0);
  const TBitmap G = Gradient(20, 10, 7);
  return {
      {"MenuCalqueDupliquer", Picture, 17, "Dupliquer", [](TMyImageLayered& D) { EXPECT_EQ(D.Layers.GetCount(), 3); }},
      {"MenuCalqueSupprimer", Picture, 18, "Supprimer", [](TMyImageLayered& D) { EXPECT_EQ(D.Layers.GetCount(), 1); }},
      {"MenuCalqueTxtToCalque",
       [](LayerMenuOnImageTest& T) { T.Ctx()->Navigator.AddTextLayer(std::make_unique<TTextData>(), "#1"); }, 14,
       "Convertir le texte en calque image",
       [](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Kind, lkBitmap); }},
      {"MenuCalqueFond2", [](LayerMenuOnImageTest&) {}, 19, "Insérer un nouveau fond",
       [](TMyImageLayered& D) {
         // The former background moves up to index 1 with its pixels unchanged and takes the name
         // "#1". The new one below it is transparent through its mask, 255 at the middle, and not
         // through a key colour.
         ASSERT_EQ(D.Layers.GetCount(), 2);
         EXPECT_EQ(D.Layers.GetItem(0).Name, "#0");
         EXPECT_EQ(D.Layers.GetItem(1).Name, "#1");
         EXPECT_EQ(D.Layers.GetItem(0).Mask.GetPixel(30, 20) & 0xFF, 255u);
         EXPECT_FALSE(D.Layers.GetItem(0).Image.Transparent());
         EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(3, 4), Gradient(60, 40, 1).GetPixel(3, 4));
       }},
      // The crossed-looking names are the items' own: "SymHoriz" flips top to bottom.
      {"MenuCalqueSymHoriz", Picture, 2, "Symétrie verticale", Pixel(0, 9, G.GetPixel(0, 0))},
      {"MenuCalqueSymVert", Picture, 2, "Symétrie horizontale", Pixel(19, 0, G.GetPixel(0, 0))},
      {"MenuCalque90h", Picture, 2, "Rotation 90° horaire", Pixel(9, 0, TopLeft)},
      {"MenuCalque90a", Picture, 2, "Rotation 90° antihoraire", Pixel(0, 19, TopLeft)},
      {"MenuCalque180", Picture, 2, "Rotation 180°", Pixel(19, 9, TopLeft)},
      {"MenuCalqueCropTrans",
       [](LayerMenuOnImageTest& T) {
         Picture(T);
         // The layer stands at (5, 5), so the opaque part from (3, 2) to (15, 8) becomes the
         // bounds (8, 7) to (20, 13) in the image. The crop must not shift what stays.
         MaskOutside(*T.Doc().GetActiveLayer(), TRect(3, 2, 15, 8));
       },
       2, "Rogner les bords transparents",
       [](TMyImageLayered& D) {
         const TLayerItem& L = *D.GetActiveLayer();
         EXPECT_EQ(L.GetBounds(), TRect(8, 7, 20, 13));
       }},
      {"MenuCalqueDelTrans",
       [](LayerMenuOnImageTest& T) {
         Picture(T);
         // The corner (0, 0) is outside the opaque part and starts at 255. After the command it
         // has to read 0.
         MaskOutside(*T.Doc().GetActiveLayer(), TRect(3, 2, 15, 8));
       },
       3, "Désactiver la transparence Alpha",
       [](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Mask.GetPixel(0, 0) & 0xFF, 0u); }},
      {"MenuCalqueCentre1", Picture, 11, "Déplacer calque",
       [](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Position, TPoint(20, 15)); }},
      {"MenuCalqueCentre2", Picture, 11, "Déplacer calque",
       [](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Position, TPoint(20, 5)); }},
      {"MenuCalqueCentre3", Picture, 11, "Déplacer calque",
       [](TMyImageLayered& D) { EXPECT_EQ(D.GetActiveLayer()->Position, TPoint(5, 15)); }},
      {"MenuCalqueOrdre1",
       [](LayerMenuOnImageTest& T) {
         Three(T);
         // The gradient is chosen, at index 1. To the front takes it past both others to index 3;
         // the next case moves it one place, to index 2.
         SelectLayer(*T.Ctx(), 1);
       },
       12, "Déplacer calque", [](TMyImageLayered& D) { EXPECT_EQ(D.ActiveIndex, 3); }},
      {"MenuCalqueOrdre2",
       [](LayerMenuOnImageTest& T) {
         Three(T);
         SelectLayer(*T.Ctx(), 1);
       },
       12, "Déplacer calque", [](TMyImageLayered& D) { EXPECT_EQ(D.ActiveIndex, 2); }},
      {"MenuCalqueOrdre3", Three, 12, "Déplacer calque", [](TMyImageLayered& D) { EXPECT_EQ(D.ActiveIndex, 2); }},
      {"MenuCalqueOrdre4", Three, 12, "Déplacer calque",
       [](TMyImageLayered& D) {
         // The active index alone could change without the layer moving, so the colour at index 1
         // is checked too. Index 1 is as low as a layer can go.
         EXPECT_EQ(D.ActiveIndex, 1);
         EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(0, 0), clBlue);
       }},
      {"MenuCalqueMasquerTout", Three, 22, "Masquer tous les calques",
       [](TMyImageLayered& D) {
         // The background is left visible, so only the layers above it, 1 to 3, are hidden.
         EXPECT_TRUE(D.Layers.GetItem(0).Visible);
         for (int i = 1; i < 4; ++i) EXPECT_FALSE(D.Layers.GetItem(i).Visible);
       }},
      {"MenuCalqueAfficherTout",
       [](LayerMenuOnImageTest& T) {
         Three(T);
         // The background is hidden as well here, because showing all has to bring it back
         // although hiding all never touches it.
         T.Doc().Layers.GetItem(0).Visible = false;
         T.Doc().Layers.GetItem(2).Visible = false;
       },
       22, "Afficher tous les calques",
       [](TMyImageLayered& D) {
         for (int i = 0; i < 4; ++i) EXPECT_TRUE(D.Layers.GetItem(i).Visible);
       }},
      {"MenuCalqueFusionOmbre",
       [](LayerMenuOnImageTest& T) {
         Picture(T);
         TShadowParams& S = T.Doc().GetActiveLayer()->ShadowParams;
         // A sharp shadow, three pixels right and down. Merging draws it into the layer's picture,
         // so the setting has to be off afterwards or it would be drawn twice.
         S.Enabled = 1;
         S.DX = 3;
         S.DY = 3;
         S.Blur = 0;
       },
       2, "Fusionner l'ombre", [](TMyImageLayered& D) { EXPECT_FALSE(D.GetActiveLayer()->ShadowParams.Enabled); }},
      {"MenuCalqueFusionPrev", Picture, 20, "Fusionner avec le calque inférieur",
       [](TMyImageLayered& D) {
         // The layer's own (0, 0) lies at (5, 5) in the image, so that is where its colour has to
         // turn up in the background.
         ASSERT_EQ(D.Layers.GetCount(), 1);
         EXPECT_EQ(D.Layers.GetItem(0).Image.GetPixel(5, 5), Gradient(20, 10, 7).GetPixel(0, 0));
       }},
      {"MenuCalqueFusionAllVisible",
       [](LayerMenuOnImageTest& T) {
         Three(T);
         // Red, between the gradient and blue, is hidden. The merge skips it, and it keeps a place
         // of its own above the result.
         T.Doc().Layers.GetItem(2).Visible = false;
       },
       21, "Fusionner tous les calques",
       [](TMyImageLayered& D) {
         // The hidden red layer stays above the merged background.
         ASSERT_EQ(D.Layers.GetCount(), 2);
         EXPECT_EQ(D.Layers.GetItem(1).Image.GetPixel(0, 0), clRed);
         EXPECT_FALSE(D.Layers.GetItem(1).Visible);
         EXPECT_EQ(D.Layers.GetItem(0).Image.GetPixel(3, 4), clBlue);
         EXPECT_EQ(D.ActiveIndex, 0);
       }},
      {"MenuCalqueFusionAll",
       [](LayerMenuOnImageTest& T) {
         // Here the hidden red layer is lost with the others. Its corner (1, 2) lies outside both
         // the gradient and blue, so a red pixel there would mean that it had been drawn in.
         Three(T);
         T.Doc().Layers.GetItem(2).Visible = false;
       },
       21, "Fusionner tous les calques",
       [](TMyImageLayered& D) {
         ASSERT_EQ(D.Layers.GetCount(), 1);
         EXPECT_EQ(D.Layers.GetItem(0).Image.GetPixel(3, 4), clBlue);
         EXPECT_NE(D.Layers.GetItem(0).Image.GetPixel(1, 2), clRed);
       }},
      {"PopCalqueVisible", Picture, 13, "Visible", [](TMyImageLayered& D) { EXPECT_FALSE(D.GetActiveLayer()->Visible); }},
      {"PopCalqueVerrou", Picture, 13, "Verrou", [](TMyImageLayered& D) { EXPECT_TRUE(D.GetActiveLayer()->Locked); }},
  };
}

}  // namespace

TEST_F(LayerMenuOnImageTest, EveryRowLeavesItsUndoItemAndUndoRedoGiveTheDocumentBack) {
  for (const TRowCase& C : RowCases()) {
    SCOPED_TRACE(C.Item);
    TNewImgForm& W = Open();
    C.Make(*this);
    // The count has to start at zero, whatever Make did, for the single step of the command to
    // stand out.
    W.UndoList().Clear();
    const TDocumentDump Before = DumpDocument(Doc());
    // Through the menu's opening, as a person would reach the item.
    if (std::string(C.Item).rfind("Pop", 0) == 0) {
      // The result is not used. Opening the pop-up is enough to set its rows and ticks for the
      // active layer.
      PopupOn();
    } else {
      ASSERT_TRUE(MenuOn().count(C.Item));
    }
    Click(C.Item);
    // The step is read through a pointer just below, so a wrong count ends the test here.
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(Last()->GetParam(uvKind), C.Kind);
    EXPECT_EQ(Last()->Name, C.UndoName);
    C.Check(Doc());
    // The state after the command is kept as the goal of Redo, which has to reproduce it without
    // running the check a second time.
    const TDocumentDump After = DumpDocument(Doc());
    Main->MenuItem("MenuEditionUndo")->trigger();
    EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Before), "");
    Main->MenuItem("MenuEditionRedo")->trigger();
    EXPECT_EQ(FirstDifference(DumpDocument(Doc()), After), "");
    Main->CloseImageWindow(W, true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LayerMenuOnImageTest, ToTheBackStopsAboveTheBackground) {
  Open();
  Three(*this);
  // Blue goes from index 3 to 1 in one step. The background keeps index 0 and its name.
  Click("MenuCalqueOrdre4");
  EXPECT_EQ(Doc().ActiveIndex, 1);
  EXPECT_EQ(Doc().Layers.GetItem(0).Name, "#0");
  EXPECT_FALSE(MenuOn().count("MenuCalqueOrdre4"));
  // A shortcut or a copy is refused too.
  Click("MenuCalqueOrdre4");
  // Triggering the item directly goes round the greyed row, so the command has to refuse by
  // itself. The count below is still 1: neither call moved the layer or added a step.
  Click("MenuCalqueOrdre3");
  EXPECT_EQ(Doc().ActiveIndex, 1);
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(LayerMenuOnImageTest, TwoCentringsOfOneLayerMakeOneUndoStep) {
  Open();
  Picture(*this);
  // On the 60 by 40 image a 20 by 10 layer is centred at (60 - 20) / 2 = 20 and (40 - 10) / 2 =
  // 15. The first command sets the left side only, giving (20, 5), and the second the top, giving
  // (20, 15).
  Click("MenuCalqueCentre2");
  Click("MenuCalqueCentre3");
  EXPECT_EQ(Doc().GetActiveLayer()->Position, TPoint(20, 15));
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(Last()->Name, "Déplacer calque");
  // One Undo goes back past both moves to (5, 5), and not to the halfway place (20, 5).
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(Doc().GetActiveLayer()->Position, TPoint(5, 5));
}

TEST_F(LayerMenuOnImageTest, BordersThatCannotBeFoundChangeNothing) {
  // The two ends of the same failure: nothing to cut away, and nothing that would be left.
  struct TCase {
    const char* Name;
    TRect Inner;  // the opaque part; an empty one: all transparent
  } Cases[] = {{"no transparent border", TRect(0, 0, 20, 10)}, {"all transparent", TRect()}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TNewImgForm& W = Open();
    Picture(*this);
    MaskOutside(*Doc().GetActiveLayer(), C.Inner);
    W.UndoList().Clear();
    const TDocumentDump Before = DumpDocument(Doc());
    std::string Text;
    // Set up before the click, as the command waits in the box. The text is collected for the
    // check that follows.
    AnswerBox([](TMsgDlgForm* Box) { Box->BtnOk->click(); }, &Text);
    Click("MenuCalqueCropTrans");
    EXPECT_EQ(Text, "Détection des bords impossible !");
    // A refused crop must not leave an empty step that the user would have to undo.
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Before), "");
    Main->CloseImageWindow(W, true);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(LayerMenuOnImageTest, RenameTakesTheTypedNameAsIs) {
  TNewImgForm& W = Open();
  Picture(*this);
  W.UndoList().Clear();
  // The empty name comes second and is accepted like any other. A cancel is told from it by the
  // button and not by the text.
  for (const char* Typed : {"Ciel", ""}) {
    std::string Prompt;
    AnswerBox(
        [Typed](TMsgDlgForm* Box) {
          Box->EdiInput->SetText(Typed);
          Box->BtnOk->click();
        },
        &Prompt);
    // Opens the input box and comes back once the timer has typed the name and pressed OK.
    Click("MenuCalqueRenommer");
    EXPECT_EQ(Prompt, "Entrez un nouveau nom :");
    EXPECT_EQ(Doc().GetActiveLayer()->Name, Typed);
  }
  // The second rename of the same layer joins the first step.
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(Last()->GetParam(uvKind), ukLayerRename);
  EXPECT_EQ(Last()->Name, "Renommer le calque");
  // The joined step holds the name from before the first rename, so Undo passes over "Ciel" and
  // gives "#1" at once.
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(Doc().GetActiveLayer()->Name, "#1");
  // Cancelled: nothing changes.
  AnswerBox([](TMsgDlgForm* Box) { Box->BtnCancel->click(); });
  Click("MenuCalqueRenommer");
  EXPECT_EQ(Doc().GetActiveLayer()->Name, "#1");
}

namespace {

// The hub's open dialog answers Chosen (cancel when empty); its message boxes are recorded.
struct TOpenAnswers : TLoadSaveUi {
  std::string Chosen;
  std::vector<std::string> Folders, Messages;
  // Returns at once with a fixed answer of 1, so the code that reports a failure goes on.
  int ShowMessageBox(const std::string& Text, int, int) override {
    Messages.push_back(Text);
    return 1;
  }
  bool ExecuteOpenDialog(TFileDialogRequest& R) override {
    Folders.push_back(R.InitialDir);
    if (Chosen.empty()) return false;
    // The path is given both as the list and as the single name, so it does not matter which of
    // them the caller reads.
    R.Files = {Chosen};
    R.FileName = Chosen;
    return true;
  }
  bool ExecuteSaveDialog(TFileDialogRequest&) override { return false; }
  void ProcessMessages() override {}
};

}  // namespace

TEST_F(LayerMenuOnImageTest, OpenAsLayerAddsThePictureInOneStepAndAFailureLeavesNothing) {
  TOpenAnswers Answers;
  // Installed for the life of the test only. Answers is declared first and so is destroyed last,
  // after the guard has let go of it.
  TScopedLoadSaveUi Install(&Answers);
  TNewImgForm& W = Open();
  const std::string Folder = root.path().toStdString();
  Main->MainSettings().OpenDir = Folder;
  const std::string Bad = Folder + "/bad.png";
  {
    QFile F(QString::fromStdString(Bad));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // Begins with a real PNG signature and then breaks off into text, so it is recognised by its
    // first bytes and fails in the decoding. The missing file fails earlier, at opening.
    F.write("\x89PNG\r\n\x1a\nnot a picture");
  }
  const TDocumentDump Start = DumpDocument(Doc());
  // An empty name is the cancelled dialog. None of the three may leave a layer or an undo item.
  for (const std::string& Chosen : {std::string(), Bad, Folder + "/missing.png"}) {
    SCOPED_TRACE(Chosen);
    Answers.Chosen = Chosen;
    Click("MenuCalqueOuvrir");
    EXPECT_EQ(UndoCount(), 0);
    EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  }
  EXPECT_EQ(Answers.Messages.size(), 2u);  // the two failures, none for the cancel
  // Each asked for the file from the last open folder.
  EXPECT_EQ(Answers.Folders, std::vector<std::string>(3, Folder));

  // A picture smaller than the view lands in its middle.
  QImage Small(20, 10, QImage::Format_RGB888);
  // Qt's green is full green, which is clLime here; clGreen is a darker colour.
  Small.fill(Qt::green);
  const std::string Good = Folder + "/small.png";
  ASSERT_TRUE(Small.save(QString::fromStdString(Good)));
  Answers.Chosen = Good;
  // The 20 by 10 picture in the 60 by 40 image starts at (20, 15) and so ends at (40, 25).
  Click("MenuCalqueOuvrir");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  const TLayerItem& L = *Doc().GetActiveLayer();
  EXPECT_EQ(L.Name, "#1");
  EXPECT_EQ(L.Image.GetPixel(0, 0), clLime);
  EXPECT_EQ(L.GetBounds(), TRect(20, 15, 40, 25));
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(Last()->GetParam(uvKind), ukCreateLayer);
  EXPECT_EQ(Last()->Name, "Ouvrir en tant que calque");
  const TDocumentDump After = DumpDocument(Doc());
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  Main->MenuItem("MenuEditionRedo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), After), "");
  (void)W;
}

TEST_F(LayerMenuOnImageTest, NewBackgroundGoesUnderTheLayersInOneStep) {
  TNewImgForm& W = Open();
  // A copy of the pixels, taken while they are still at index 0. Later they are looked for at
  // index 1.
  const TBitmap Former(Doc().Layers.GetItem(0).Image);
  const TDocumentDump Start = DumpDocument(Doc());
  Click("MenuCalqueFond1");
  TNewBkgForm* Form = NewBkgForm();
  // The dialog does not block: the click has returned with it open, and nothing has been added to
  // the document yet.
  ASSERT_NE(Form, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
  EXPECT_EQ(Form->windowTitle(), "Insérer un nouveau fond");
  EXPECT_EQ(Form->ColorEdit->Color(), clWhite);
  EXPECT_EQ(UndoCount(), 0);

  // A click on the image picks the composed picture's colour into the dialog.
  QWidget* View = W.ViewWidget().viewport();
  const TPoint S = Doc().ImageToScreenPoint(TPoint(30, 20));
  const QPoint At(S.X, S.Y);
  // The point is turned to the screen and back, so that the colour is read at the very pixel the
  // click will hit even if the view's scale makes the way there and back inexact.
  const TPoint P = Doc().ScreenToImagePoint(S);
  const TColor Under = Doc().GetColorAt(P.X, P.Y, true);
  // clNone would mean that there is no picture under the point, and the comparison after the click
  // would prove nothing.
  ASSERT_NE(Under, clNone);
  QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, At);
  EXPECT_EQ(Form->ColorEdit->Color(), Under);

  Form->ColorEdit->SetColor(clRed);
  SaveScreen(Form, "NewBkgForm");
  QTest::mouseClick(Form->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(Form->isVisible());
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Doc().Layers.GetItem(0).Name, "#0");
  EXPECT_EQ(Doc().Layers.GetItem(1).Name, "#1");
  EXPECT_EQ(BitmapBytes(Doc().Layers.GetItem(0).Image), BitmapBytes(Solid(60, 40, clRed)));
  // A one-colour background is opaque and needs no mask, unlike the transparent one that
  // MenuCalqueFond2 inserts.
  EXPECT_TRUE(Doc().Layers.GetItem(0).Mask.Empty());
  EXPECT_EQ(BitmapBytes(Doc().Layers.GetItem(1).Image), BitmapBytes(Former));
  ASSERT_EQ(UndoCount(), 1);
  EXPECT_EQ(Last()->GetParam(uvKind), ukInsertBackground);
  EXPECT_EQ(Last()->Name, "Insérer un nouveau fond");
  const TDocumentDump After = DumpDocument(Doc());
  Main->MenuItem("MenuEditionUndo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
  Main->MenuItem("MenuEditionRedo")->trigger();
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), After), "");

  // Opened again it shows the last confirmed colour; a cancelled choice is not kept.
  Click("MenuCalqueFond1");
  // Red was confirmed and is offered again. The blue set next is cancelled, so a third opening
  // still has to show red.
  EXPECT_EQ(Form->ColorEdit->Color(), clRed);
  Form->ColorEdit->SetColor(clBlue);
  QTest::mouseClick(Form->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(UndoCount(), 1);
  Click("MenuCalqueFond1");
  EXPECT_EQ(Form->ColorEdit->Color(), clRed);
  Form->close();
}

// The road's guard reached through a Layer item. The text command is the
// Layer menu's guarded item; its row comes with the text dialog, so a
// stand-in row takes its place here.
TEST_F(LayerMenuOnImageTest, TheGuardThroughALayerItemWarnsWordForWord) {
  // Static so that the lambda can count without capturing anything, and so that the row table
  // outlives the call that registers it.
  static int Runs = 0;
  static const TCommand StandIn[] = {{"MenuTexte", "Texte...", nullptr, TCommandNaming::Item, nullptr, true,
                                      ukCreateLayer, [](TCommandWork&) { ++Runs; }, nullptr, TCommandRoad::Dialog}};
  AddCommands(StandIn);
  // The window was already wired in SetUp, before this row existed. Wiring it a second time must
  // not connect things twice: one click gives one run.
  Main->WireCommands();
  Open();
  Click("MenuTexte");
  EXPECT_EQ(Runs, 1);

  QWidget Holder;  // a tool dialog holds the main window
  TDialogHost* Dialogs = CurrentDialogHost();
  ASSERT_NE(Dialogs, nullptr);
  // With a tool dialog active the guard has to stop the command. The open overlay then decides
  // which warning is shown.
  Dialogs->SetActiveToolDialog(&Holder);
  struct TCase {
    int Overlay;
    const char* Warning;  // none: a beep
  } Cases[] = {
      {1, "Vous devez terminer la transformation en cours avant de continuer.\n"
          "(Menu contextuel, touche Entrée ou touche Echap)"},
      {2, "Vous devez fermer l'outil Tracé vectoriel avant de continuer"},
      {0, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Overlay);
    Main->SetOverlayEditMode(C.Overlay);
    // "none" stays in place when no box appears, which is the expected outcome for overlay 0. No
    // answer is set up for that case, since the timer would fail without a box.
    std::string Text = "none";
    if (C.Warning) AnswerBox([](TMsgDlgForm* Box) { Box->BtnOk->click(); }, &Text);
    Click("MenuTexte");
    QApplication::processEvents();
    // Line ends are made alike first, so that the comparison is about the words and the place of
    // the break.
    for (char& Ch : Text)
      if (Ch == '\r') Ch = '\n';
    EXPECT_EQ(Text, C.Warning ? C.Warning : "none");
    // Still the one run from before the dialog was active. A warning or a beep has to replace the
    // command, not come on top of it.
    EXPECT_EQ(Runs, 1);
  }
  Main->SetOverlayEditMode(0);
  // Holder is a local widget, so the host has to forget it before it is destroyed at the end of
  // the test.
  Dialogs->SetActiveToolDialog(nullptr);
}

// As a new user would: a photograph, layers added, copied, reordered, hidden,
// merged and deleted from the menu and from the palette's pop-up, then every
// step undone.
TEST_F(LayerMenuOnImageTest, ANewUserWorksTheLayersOfAPhotographAndUndoesEverything) {
  TOpenAnswers Answers;
  TScopedLoadSaveUi Install(&Answers);
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  TNewImgForm& W = *Main->GetActiveImageWindow();
  const TDocumentDump Start = DumpDocument(Doc());
  QMenu* Popup = Main->PopupMenu("PopCalque");
  // The row is triggered while the pop-up is still open, as a real choice would be, and the events
  // are run after it closes.
  auto FromPopup = [&](const char* Name) {
    Popup->popup(Main->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    QAction* A = Main->MenuItem(Name);
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
    Popup->hide();
    QApplication::processEvents();
  };
  // Opens the menu first and insists that the row can be reached, sub-menus included, before using
  // it.
  auto FromMenu = [&](const char* Name) {
    ASSERT_TRUE(MenuOn().count(Name)) << Name;
    Click(Name);
  };

  Answers.Chosen = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Samsung_Digimax_i50_MP3.jpg";
  FromMenu("MenuCalqueOuvrir");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  FromPopup("PopCalqueDupliquer");
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Doc().GetActiveLayer()->Name, "#2");
  // Set directly, so it makes no undo step. It only moves the copy away from the layer it covers,
  // so that the merge below has something to show.
  Doc().GetActiveLayer()->Position = TPoint(300, 200);
  FromMenu("MenuCalqueOrdre3");
  // The copy goes from index 2 to 1. The name shows that it is still the copy that is active and
  // not the layer it changed places with.
  EXPECT_EQ(Doc().ActiveIndex, 1);
  EXPECT_EQ(Doc().GetActiveLayer()->Name, "#2");
  FromPopup("PopCalqueVisible");
  EXPECT_FALSE(Doc().GetActiveLayer()->Visible);

  // The menu and the pop-up open, and the palette's own layer menu, owner-drawn.
  QMenu* Layer = Main->findChild<QMenu*>("MenuCalqueMenu");
  Layer->popup(Main->mapToGlobal(QPoint(60, 20)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Layer));
  SaveScreen(Layer, "LayerMenu_Open");
  Layer->hide();
  Popup->popup(Main->mapToGlobal(QPoint(40, 40)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup));
  EXPECT_TRUE(Main->MenuItem("PopCalqueVerrou")->isEnabled());
  EXPECT_FALSE(Main->MenuItem("PopCalqueVisible")->isChecked());
  SaveScreen(Popup, "LayerMenu_Popup");
  Popup->hide();
  // The palette's own menu is expected to be drawn by the program because this setting is on, so
  // the setting is checked before the menu.
  EXPECT_TRUE(Main->MainSettings().XPMenu);
  TLayerNavigatorWidget* Palette = &W.NavigatorWidget();
  Palette->ShowLayerMenu();
  QMenu* Names = Palette->LayerMenu();
  ASSERT_NE(Names, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Names));
  EXPECT_TRUE(IsMenuOwnerDrawn(Names));
  SaveScreen(Names, "LayerMenu_PaletteMenu");
  Names->hide();
  QApplication::processEvents();

  // The layer is shown again before the merge, as a hidden layer below would bar the merge down.
  // Index 2 is then chosen so that it goes into index 1.
  FromPopup("PopCalqueVisible");
  SelectLayer(*Ctx(), 2);
  FromPopup("PopCalqueFusionPrev");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  FromPopup("PopCalqueDupliquer");
  // The copy just made is the active layer, so deleting it brings the count back to two.
  FromPopup("PopCalqueSupprimer");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  FromMenu("MenuCalqueFusionAll");
  ASSERT_EQ(Doc().Layers.GetCount(), 1);
  SaveScreen(Main.get(), "LayerMenu_Merged");

  while (W.UndoList().GetCurrentItem()) Main->MenuItem("MenuEditionUndo")->trigger();
  // Eight steps: showing the layer again joined the step that hid it.
  EXPECT_EQ(W.UndoList().GetCount(), 8);
  // The eight are open, duplicate, reorder, hide with show, merge down, duplicate, delete and
  // merge all. Undone steps stay in the count. The position set by hand needs no step of its own,
  // because it disappears with the layer that carried it.
  EXPECT_EQ(FirstDifference(DumpDocument(Doc()), Start), "");
}

TEST_F(LayerMenuOnImageTest, TheThumbnailSizeChosenInTheViewMenuReachesThePalette) {
  TNewImgForm& W = Open();
  TLayerNavigatorWidget& Palette = W.NavigatorWidget();
  // Item is the row in the view menu; Shown says whether the palette is there at all, and
  // Thumbnails whether it draws small pictures.
  struct TCase {
    const char* Item;
    bool Shown, Thumbnails;
  } Cases[] = {{"MenuAffichageMiniature1", false, false},
               {"MenuAffichageMiniature2", true, true},
               {"MenuAffichageMiniature3", true, true},
               {"MenuAffichageMiniature4", true, false}};
  // The width under the second size is the measure for the third, so the rows have to be tried in
  // the order of the table.
  int Standard = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    Click(C.Item);
    // The rows act as one choice: the one just clicked is ticked and the other three are not. The
    // addresses are compared, as both loops run over the same array.
    for (const TCase& Other : Cases) EXPECT_EQ(Main->MenuItem(Other.Item)->isChecked(), &Other == &C);
    // isHidden asks about the palette's own state, so a window that is not on screen does not
    // change the answer.
    EXPECT_EQ(!Palette.isHidden(), C.Shown);
    if (C.Shown) {
      EXPECT_EQ(Palette.ShowThumb(), C.Thumbnails);
    }
    if (std::string(C.Item) == "MenuAffichageMiniature2") Standard = Palette.width();
    if (std::string(C.Item) == "MenuAffichageMiniature3") {
      // The larger thumbnails make the palette 40 pixels wider than the standard ones.
      EXPECT_EQ(Palette.width(), Standard + 40);
    }
  }
}

TEST_F(LayerMenuOnImageTest, EditingTheAlphaLayerOpensItsMaskAsANewImage) {
  TNewImgForm& W = Open();
  Picture(*this);
  MaskOutside(*Doc().GetActiveLayer(), TRect(3, 2, 15, 8));
  W.UndoList().Clear();
  const TDocumentDump Before = DumpDocument(Doc());
  Click("MenuCalqueEditAlpha");
  // The command has opened a second window and made it active. From here on Doc() would give the
  // mask's image, so the layer's own document is reached through W.
  TNewImgForm* Mask = Main->GetActiveImageWindow();
  ASSERT_NE(Mask, &W);
  EXPECT_EQ(Mask->FileName, "Calque 1 (Masque)");
  // Inverted: the opaque part white, the transparent border black.
  const TBitmap& M = Mask->Image().Layers.GetItem(0).Image;
  ASSERT_EQ(M.Width(), 20);
  // (5, 5) lies in the opaque part, columns 3 to 14 and rows 2 to 7, whose mask value is 0, and it
  // comes out white. The corner is 255 in the mask and comes out black.
  EXPECT_EQ(M.GetPixel(5, 5), clWhite);
  EXPECT_EQ(M.GetPixel(0, 0), clBlack);
  // The layer itself is untouched and no undo step is left.
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Image()), Before), "");
}

TEST_F(LayerMenuOnImageTest, ThePopupOpensOnTheLayerTool) {
  imgwin_test::TFakeTools Tools;
  // Installed before the image is opened, so the log holds whatever the window asks of the tools.
  // That opening the image adds nothing to it is part of what the comparison below checks.
  TScopedToolPaletteHost Install(&Tools);
  Open();
  OpenAndClose(Main->PopupMenu("PopCalque"));
  EXPECT_EQ(Tools.Log, std::vector<std::string>{"select 13"});
  // The menu does not.
  OpenAndClose(Main->findChild<QMenu*>("MenuCalqueMenu"));
  // The size is still 1, the entry the pop-up left. Opening the Layer menu has to leave the user's
  // current tool alone.
  EXPECT_EQ(Tools.Log.size(), 1u);
}
