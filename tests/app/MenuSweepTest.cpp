// Every item of every menu of the bar, clicked as a person would, in the
// whole program started in-process (every library's rows and windows): once
// without an image and once over a photograph. An enabled item must run: a
// dialog it opens is grabbed as build/test/screens/sweep_<item>.png and
// cancelled, which leaves the picture byte-equal and the history as it was;
// a message box is answered with its safest button and its text recorded.
// Each window met must show every caption whole, on each page its tabs reach.
// The desktop's programs and the web browser are recorded, never started.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "app/Program.h"
#include "document/NewImageWindow.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "platform/qt/DesktopWallpaper.h"
#include "shell/MainForm.h"
#include "tools/PathMenu.h"
#include "widgets/DialogHost.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Items the sweep does not click: they end the session it runs in.
const std::set<std::string> kNotClicked = {"MenuFichierQuiter"};

struct TRecordingRunner : TProgramRunner {
  std::vector<TProgramCall> Calls;
  bool Run(const TProgramCall& Call, std::string* Output) override {
    Calls.push_back(Call);
    if (Output) Output->clear();
    return true;
  }
};

// The texts of the message boxes, each answered Cancel, else No, else OK.
struct TBoxes : TMessageBoxObserver {
  std::vector<std::string> Texts;
  void BeforeMessageBox(QWidget* Box) override {
    auto* B = static_cast<TMsgDlgForm*>(Box);
    Texts.push_back(B->LblMsg->Caption());
    QTimer::singleShot(0, B, [B] {
      const int Answer = !B->BtnCancel->isHidden() ? mrCancel : !B->BtnNo->isHidden() ? mrNo : mrOk;
      B->SetModalResult(Answer);
    });
  }
  void AfterMessageBox(QWidget*) override {}
};

// A caption path "Image > Taille > Taille de l'image..." without the accelerators.
std::string CaptionPath(const QAction* Item) {
  QString Path = Item->text();
  for (auto* M = qobject_cast<const QMenu*>(Item->parent()); M; M = qobject_cast<const QMenu*>(M->parent()))
    Path = M->title() + " > " + Path;
  return Path.remove('&').toStdString();
}

// A picture of every layer: its place, pixels and mask, byte for byte.
std::string DocumentBytes(TNewImgForm& Window) {
  std::string Bytes;
  TMyImageLayered& Doc = Window.Image();
  for (int I = 0; I < Doc.Layers.GetCount(); ++I) {
    TLayerItem& L = Doc.Layers.GetItem(I);
    for (const TBitmap* B : {&L.Image, &L.Mask}) {
      Bytes += std::to_string(B->Width()) + "x" + std::to_string(B->Height()) + ";";
      for (int Y = 0; Y < B->Height(); ++Y)
        Bytes.append(reinterpret_cast<const char*>(B->ScanLine(Y)), B->RowBytes());
    }
  }
  return Bytes;
}

// Every image window closes without asking to save; false when one stays.
bool CloseAllWithoutSaving(TMainForm& Main) {
  while (TNewImgForm* W = Main.GetActiveImageWindow()) {
    W->KeptModified = W->FadeModified = false;
    W->SetSavedState();
    W->UndoList().ChangedInPlace = false;
    W->close();
    QApplication::processEvents();
    if (Main.GetActiveImageWindow() == W) return false;
  }
  return true;
}

// What one click did.
struct TClick {
  std::vector<std::string> Dialogs;  // class names of the modal windows met, in order
  std::vector<std::string> Windows;  // top-level windows it left open, then closed
  size_t Boxes = 0;                  // message boxes shown
  std::vector<std::string> Clipped;  // captions its windows cut short
};

struct MenuSweepTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  TRecordingRunner Runner;
  std::unique_ptr<TScopedProgramRunner> RunnerScope;
  TBoxes Boxes;
  std::unique_ptr<TScopedMessageBoxObserver> BoxesScope;
  std::vector<QString> Opened;  // what the desktop was asked to open
  std::string PicturePath;

  // The main window names the application; the tests after this suite run
  // under the test program's own name again.
  static inline QString AppName, OrgName;
  static void SetUpTestSuite() {
    AppName = QCoreApplication::applicationName();
    OrgName = QCoreApplication::organizationName();
    InstallProgramServices();
  }
  static void TearDownTestSuite() {
    QCoreApplication::setApplicationName(AppName);
    QCoreApplication::setOrganizationName(OrgName);
  }
  void SetUp() override {
    TMainFormFixture::SetUp();
    RunnerScope = std::make_unique<TScopedProgramRunner>(&Runner);
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallProgramWindows(*Main);
    Main->OpenWithDesktop = [this](const QString& Target) {
      Opened.push_back(Target);
      return true;
    };
    Main->resize(1000, 720);
    WaitFirstPaint(*Main);
    // After the main window, which installs its own observer.
    BoxesScope = std::make_unique<TScopedMessageBoxObserver>(&Boxes);
    PicturePath = MakePicture(root.path() + "/picture.png");
    // The help page the program ships beside itself.
    QFile Help(QString::fromStdString(program) + "Quadrivelle.html");
    ASSERT_TRUE(Help.open(QIODevice::WriteOnly));
    Help.write("<html></html>");
  }
  void TearDown() override {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W != Main.get() && W->isVisible()) W->close();
    BoxesScope.reset();
    Main.reset();
    RunnerScope.reset();
  }

  // Every visible leaf item under the menu, in the order shown.
  static void Leaves(QMenu* M, std::vector<QAction*>& Into) {
    for (QAction* A : M->actions()) {
      if (A->isSeparator() || !A->isVisible()) continue;
      if (A->menu())
        Leaves(A->menu(), Into);
      else
        Into.push_back(A);
    }
  }
  // Every leaf item of the bar's menus, in the order shown.
  std::vector<QAction*> Items() const {
    std::vector<QAction*> All;
    for (QAction* Top : Main->menuBar()->actions())
      if (Top->menu() && Top->isVisible()) Leaves(Top->menu(), All);
    return All;
  }

  // The item's menus opened from the bar down, as a person reaches it: true
  // when it and each menu on the way are enabled.
  bool Reachable(QAction* Item) {
    std::vector<QMenu*> Way;
    for (auto* M = qobject_cast<QMenu*>(Item->parent()); M; M = qobject_cast<QMenu*>(M->parent())) Way.push_back(M);
    for (auto It = Way.rbegin(); It != Way.rend(); ++It) {
      if (!(*It)->menuAction()->isEnabled() && It != Way.rbegin()) return false;
      emit (*It)->aboutToShow();
      QApplication::processEvents();
    }
    for (QMenu* M : Way) emit M->aboutToHide();
    return Item->isEnabled() && Item->isVisible();
  }

  // The dialog attached to the main window, if any (not the main window's own modes).
  QWidget* AttachedDialog() const {
    QWidget* D = CurrentDialogHost()->ActiveToolDialog();
    return D == Main.get() ? nullptr : D;
  }

  // Clicks the item; every modal window it opens is grabbed and cancelled,
  // and every new top-level window closed.
  TClick Click(QAction* Item) {
    TClick Result;
    std::set<QWidget*> Before;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (W->isVisible()) Before.insert(W);
    const size_t BoxesBefore = Boxes.Texts.size();
    // A pop-up's copy of a bar item is named after the command it runs.
    const std::string Name = !Item->objectName().isEmpty() ? Item->objectName().toStdString()
                                                           : "pop_" + Item->property("CommandOf").toString().toStdString();
    QTimer Watch;
    Watch.setInterval(30);
    std::set<QWidget*> Handled;
    std::map<QWidget*, int> Seen;
    // A window is dismissed as a person would: "Annuler" (or "Fermer"), else
    // the window's own reject or close.
    auto Dismiss = [&](QWidget* W, std::vector<std::string>& Into, const char* Suffix) {
      Handled.insert(W);
      Into.push_back(W->metaObject()->className());
      for (const QString& Cut : ClippedCaptions(W))
        Result.Clipped.push_back(std::string(W->metaObject()->className()) + ": " + Cut.toStdString());
      SaveScreen(W, QString::fromStdString("sweep_" + Name + Suffix + (Into.size() > 1 ? "_" + std::to_string(Into.size()) : "")));
      QPointer<QWidget> Guard(W);
      QTimer::singleShot(0, W, [Guard] {
        if (!Guard) return;
        for (auto* B : Guard->findChildren<QAbstractButton*>()) {
          const QString T = B->text().remove('&');
          if (B->isVisible() && B->isEnabled() && (T == "Annuler" || T == "Cancel" || T == "Fermer")) {
            B->click();
            return;
          }
        }
        if (auto* D = qobject_cast<QDialog*>(Guard.data()))
          D->reject();
        else
          Guard->close();
      });
    };
    QObject::connect(&Watch, &QTimer::timeout, [&] {
      QWidget* M = QApplication::activeModalWidget();
      // A dialog attached to the main window runs without being modal (the
      // main window itself holds the mouse during a layer's transformation).
      if (!M && CurrentDialogHost()) M = AttachedDialog();
      if (M && !qobject_cast<TMsgDlgForm*>(M) && !Handled.count(M)) {
        Dismiss(M, Result.Dialogs, "");
        return;
      }
      // A window that runs until it is hidden, without being modal.
      for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && !Before.count(W) && !Handled.count(W) && !qobject_cast<QMenu*>(W) &&
            !qobject_cast<TMsgDlgForm*>(W) && ++Seen[W] > 3)
          Dismiss(W, Result.Windows, "_window");
    });
    Watch.start();
    Item->trigger();
    // Until nothing the click opened is left: no modal or attached dialog, no
    // new window (a dialog may open a moment after the click returns).
    auto Quiet = [&] {
      if (QApplication::activeModalWidget() || (CurrentDialogHost() && AttachedDialog())) return false;
      for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && !Before.count(W) && !qobject_cast<QMenu*>(W)) return false;
      return true;
    };
    QTest::qWait(100);
    const bool Closed = QTest::qWaitFor(Quiet, 5000);
    Watch.stop();
    QApplication::processEvents();
    EXPECT_TRUE(Closed) << CaptionPath(Item) << " left a window that does not close";
    Result.Boxes = Boxes.Texts.size() - BoxesBefore;
    for (const std::string& Cut : Result.Clipped)
      ADD_FAILURE() << CaptionPath(Item) << ": a caption does not show whole: " << Cut;
    std::string Line = "  " + CaptionPath(Item);
    for (const std::string& D : Result.Dialogs) Line += " [" + D + "]";
    for (const std::string& W : Result.Windows) Line += " {" + W + "}";
    for (size_t I = BoxesBefore; I < Boxes.Texts.size(); ++I) Line += " \"" + Boxes.Texts[I] + "\"";
    std::printf("%s\n", Line.c_str());
    std::fflush(stdout);
    return Result;
  }

  // The right button's click where a person makes it: the pop-up that
  // shows, or null.
  QMenu* RightClick(QWidget* Target, QPoint Pos) {
    QContextMenuEvent E(QContextMenuEvent::Mouse, Pos, Target->mapToGlobal(Pos));
    QApplication::sendEvent(Target, &E);
    QApplication::processEvents();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  QMenu* RightClickOnPicture(TNewImgForm& W) {
    const TBitmap& B = W.Image().Layers.GetItem(0).Image;
    const TPoint P = W.Image().ImageToScreenPoint(TPoint(B.Width() / 2, B.Height() / 2));
    return RightClick(W.ViewWidget().viewport(), QPoint(P.X, P.Y));
  }
  // The free area around the image windows takes the right button's press.
  QMenu* RightClickOnFreeArea() {
    QWidget* Area = Main->MdiArea()->viewport();
    QTest::mousePress(Area, Qt::RightButton, {}, QPoint(Area->width() - 5, Area->height() - 5));
    QApplication::processEvents();
    QTest::mouseRelease(Area, Qt::RightButton, {}, QPoint(Area->width() - 5, Area->height() - 5));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
  }
  // The item's sub-menus opened down from the shown pop-up: true when it and
  // each sub-menu on the way are enabled.
  static bool ReachableInPopup(QAction* Item, QMenu* Popup) {
    std::vector<QMenu*> Way;
    for (auto* M = qobject_cast<QMenu*>(Item->parent()); M && M != Popup; M = qobject_cast<QMenu*>(M->parent()))
      Way.push_back(M);
    for (auto It = Way.rbegin(); It != Way.rend(); ++It) {
      if (!(*It)->menuAction()->isEnabled()) return false;
      emit (*It)->aboutToShow();
      QApplication::processEvents();
    }
    for (QMenu* M : Way) emit M->aboutToHide();
    return Item->isEnabled() && Item->isVisible();
  }
  // The main-menu item whose command a pop-up item runs, if any.
  QAction* BarTwin(const QAction* Item) const {
    const QString Of = Item->property("CommandOf").toString();
    if (Of.isEmpty()) return nullptr;
    QAction* Twin = Main->MenuItem(Of.toStdString());
    for (auto* M = Twin ? qobject_cast<QMenu*>(Twin->parent()) : nullptr; M; M = qobject_cast<QMenu*>(M->parent()))
      if (M->parent() == Main->menuBar() || M->menuAction()->parent() == Main->menuBar()) return Twin;
    return nullptr;
  }
  // Whatever modal editing an item left (a distortion, the path editor) ends.
  void EndEditingModes() {
    if (Main->GetOverlayEditMode() != 0)
      if (QAction* Cancel = Main->MenuItem("PopDistorsionAnnuler")) Cancel->trigger();
    if (PathEditor()) ClosePathEditing();
    QApplication::processEvents();
  }

  // The photograph opened alone, its window active.
  TNewImgForm* Picture() {
    TNewImgForm* W = Main->GetActiveImageWindow();
    if (W && W->UndoList().GetCount() == 0 && W->Image().Layers.GetCount() == 1) return W;
    // Anything an earlier item left (a new window, a change) goes without a question.
    if (!CloseAllWithoutSaving(*Main) || !Main->OpenImage(PicturePath, true, false)) return nullptr;
    QApplication::processEvents();
    return Main->GetActiveImageWindow();
  }
  // The photograph opened afresh: no selection, mode or history left.
  TNewImgForm* FreshPicture() {
    EndEditingModes();
    if (!CloseAllWithoutSaving(*Main) || !Main->OpenImage(PicturePath, true, false)) return nullptr;
    QApplication::processEvents();
    return Main->GetActiveImageWindow();
  }
};

TEST_F(MenuSweepTest, WithoutAnImageEveryEnabledItemRuns) {
  int Clicked = 0;
  for (QAction* Item : Items()) {
    const std::string Name = Item->objectName().toStdString();
    if (kNotClicked.count(Name)) continue;
    // Close what an earlier item opened (a new image, a pasted window).
    CloseAllWithoutSaving(*Main);
    if (!Reachable(Item)) continue;
    ++Clicked;
    const TClick C = Click(Item);
    SCOPED_TRACE(CaptionPath(Item) + " (" + Name + ")");
    for (size_t I = Boxes.Texts.size() - C.Boxes; I < Boxes.Texts.size(); ++I)
      ADD_FAILURE() << "an item enabled without an image showed: " << Boxes.Texts[I];
  }
  EXPECT_GT(Clicked, 12);
}

TEST_F(MenuSweepTest, OverAPhotographEachDialogCancelsToTheSamePicture) {
  int Clicked = 0, Dialogs = 0;
  for (QAction* Item : Items()) {
    const std::string Name = Item->objectName().toStdString();
    if (kNotClicked.count(Name)) continue;
    TNewImgForm* W = Picture();
    ASSERT_NE(W, nullptr);
    if (!Reachable(Item)) continue;
    const std::string Bytes = DocumentBytes(*W);
    const int History = W->UndoList().GetCount();
    ++Clicked;
    const TClick C = Click(Item);
    SCOPED_TRACE(CaptionPath(Item) + " (" + Name + ")");
    if (C.Dialogs.empty()) continue;
    ++Dialogs;
    // A dialog cancelled changes nothing (its window may have gone with a close item).
    if (Main->GetActiveImageWindow() != W) continue;
    EXPECT_EQ(W->UndoList().GetCount(), History) << "after " << C.Dialogs.front();
    EXPECT_TRUE(DocumentBytes(*W) == Bytes) << "after " << C.Dialogs.front();
  }
  EXPECT_GT(Clicked, 100);
  EXPECT_GT(Dialogs, 30);
}

// Where each pop-up shows: the state a person sets first, then the right
// click that opens it.
struct TPopupPlace {
  const char* Menu;
  std::function<void(MenuSweepTest&, TNewImgForm&)> Prepare;
  std::function<QMenu*(MenuSweepTest&, TNewImgForm&)> Open;
};

// A bar item reached through its menus (which set its state) and clicked.
void Run(MenuSweepTest& T, const char* Item) {
  QAction* A = T.Main->MenuItem(Item);
  ASSERT_NE(A, nullptr) << Item;
  T.Reachable(A);
  ASSERT_TRUE(A->isEnabled()) << Item;
  A->trigger();
  QApplication::processEvents();
}

const std::vector<TPopupPlace>& PopupPlaces() {
  static const std::vector<TPopupPlace> Places = {
      {"PopImg", [](MenuSweepTest&, TNewImgForm&) {},
       [](MenuSweepTest& T, TNewImgForm& W) { return T.RightClickOnPicture(W); }},
      {"PopSel", [](MenuSweepTest& T, TNewImgForm&) { Run(T, "MenuSelTout"); },
       [](MenuSweepTest& T, TNewImgForm& W) { return T.RightClickOnPicture(W); }},
      {"PopCalque", [](MenuSweepTest& T, TNewImgForm&) { Run(T, "MenuCalqueDupliquer"); },
       [](MenuSweepTest& T, TNewImgForm& W) {
         QWidget& Palette = W.NavigatorWidget();
         return T.RightClick(&Palette, QPoint(Palette.width() / 2, 10));
       }},
      {"PopForm", [](MenuSweepTest&, TNewImgForm& W) { W.showNormal(); W.resize(300, 200); },
       [](MenuSweepTest& T, TNewImgForm&) { return T.RightClickOnFreeArea(); }},
      {"PopTortion",
       [](MenuSweepTest& T, TNewImgForm&) {
         Run(T, "MenuCalqueDupliquer");
         Run(T, "MenuCalqueTransformDistort");
       },
       [](MenuSweepTest& T, TNewImgForm& W) { return T.RightClickOnPicture(W); }},
      {"PopPath", [](MenuSweepTest& T, TNewImgForm&) { Run(T, "MenuOutilsPathNew"); },
       [](MenuSweepTest& T, TNewImgForm& W) { return T.RightClickOnPicture(W); }},
  };
  return Places;
}

// Each pop-up of the image, its layers palette and the free area, opened
// where a person opens it, item by item: an item is on only where the same
// command on the bar is, and every enabled item runs, its dialog cancelled
// to the same picture.
TEST_F(MenuSweepTest, PopupMenusOverAPhotograph) {
  int Clicked = 0;
  for (const TPopupPlace& Place : PopupPlaces()) {
    SCOPED_TRACE(Place.Menu);
    // Copies of bar items have no names: items are told apart by their place.
    size_t Count = 0;
    {
      TNewImgForm* W = FreshPicture();
      ASSERT_NE(W, nullptr);
      Place.Prepare(*this, *W);
      QMenu* Shown = Place.Open(*this, *W);
      ASSERT_NE(Shown, nullptr) << "no pop-up shows";
      ASSERT_EQ(Shown->objectName().toStdString(), Place.Menu);
      std::vector<QAction*> Leaves;
      MenuSweepTest::Leaves(Shown, Leaves);
      Count = Leaves.size();
      Shown->hide();
      EndEditingModes();
    }
    ASSERT_GT(Count, 0u);
    std::printf("%s\n", Place.Menu);
    for (size_t Index = 0; Index < Count; ++Index) {
      TNewImgForm* W = FreshPicture();
      ASSERT_NE(W, nullptr);
      Place.Prepare(*this, *W);
      QMenu* Shown = Place.Open(*this, *W);
      ASSERT_NE(Shown, nullptr) << "no pop-up shows for item " << Index;
      ASSERT_EQ(Shown->objectName().toStdString(), Place.Menu);
      std::vector<QAction*> Leaves;
      MenuSweepTest::Leaves(Shown, Leaves);
      ASSERT_EQ(Leaves.size(), Count);
      QAction* Item = Leaves[Index];
      const std::string Name = Item->objectName().toStdString();
      SCOPED_TRACE(CaptionPath(Item) + " (" + Name + ")");
      const bool On = ReachableInPopup(Item, Shown);
      Shown->hide();
      QApplication::processEvents();
      // A named twin may be stricter than the bar (its own rules), never
      // looser. (The unnamed copies act on other things: the shape of the
      // next selection drawn, a transformation of the selection's copy.)
      if (QAction* Twin = Name.empty() ? nullptr : BarTwin(Item); Twin && On)
        EXPECT_TRUE(Reachable(Twin)) << "on where the bar's " << CaptionPath(Twin) << " is off";
      if (On) {
        const std::string Bytes = DocumentBytes(*W);
        const int History = W->UndoList().GetCount();
        ++Clicked;
        const TClick C = Click(Item);
        if (!C.Dialogs.empty() && Main->GetActiveImageWindow() == W) {
          EXPECT_EQ(W->UndoList().GetCount(), History) << "after " << C.Dialogs.front();
          EXPECT_TRUE(DocumentBytes(*W) == Bytes) << "after " << C.Dialogs.front();
        }
      }
      EndEditingModes();
    }
  }
  EXPECT_GT(Clicked, 30);
}

// Without an image, the free area's pop-up offers only what can run.
TEST_F(MenuSweepTest, FreeAreaPopupWithoutAnImage) {
  ASSERT_TRUE(CloseAllWithoutSaving(*Main));
  QMenu* Shown = RightClickOnFreeArea();
  ASSERT_NE(Shown, nullptr);
  EXPECT_EQ(Shown->objectName(), "PopForm");
  std::vector<QAction*> Items;
  Leaves(Shown, Items);
  std::vector<std::pair<QAction*, bool>> States;
  for (QAction* A : Items) States.emplace_back(A, ReachableInPopup(A, Shown));
  Shown->hide();
  QApplication::processEvents();
  int Clicked = 0;
  for (auto [Item, On] : States) {
    SCOPED_TRACE(CaptionPath(Item));
    if (QAction* Twin = BarTwin(Item); Twin && On)
      EXPECT_TRUE(Reachable(Twin)) << "on where the bar's " << CaptionPath(Twin) << " is off";
    if (!On) continue;
    CloseAllWithoutSaving(*Main);
    ++Clicked;
    const TClick C = Click(Item);
    for (size_t I = Boxes.Texts.size() - C.Boxes; I < Boxes.Texts.size(); ++I)
      ADD_FAILURE() << "an item enabled without an image showed: " << Boxes.Texts[I];
  }
  EXPECT_GE(Clicked, 2);
}

}  // namespace
