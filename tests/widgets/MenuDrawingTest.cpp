/*
 * Checks how popup menus and menu bars are measured, marked and painted, and how shortcuts turn
 * into French text. The text and height tests call the functions directly and compare values. The
 * MenuDrawingShown tests pop up a real menu, grab it as an image and read single pixels at
 * positions taken from the geometry of its items. The drawing reads program-wide variables
 * (MenuDrawing, IsVistaOrLater, ThemesActive, SystemMenuHeight), so the tests that set these hold
 * a TMenuStateKeeper. Drawing has to be installed after the sub-menus are added, since that call
 * marks only those already there.
 */
#include "widgets/MenuDrawing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QTest>

#include "QtTestSupport.h"
#include "platform/qt/QtKeys.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/LibLang.h"
#include "widgets/ThemeFlags.h"

namespace {

// Turns a named colour such as clMenu into a plain RGB value, the form in which At returns a
// pixel, so that the two can be compared with EXPECT_EQ.
TColor Rgb(TColor c) { return ColorToRGB(c); }
TColor At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

// Restores the program-wide menu state a test changes.
struct TMenuStateKeeper {
  // The values are saved when the keeper is constructed, so it has to be declared before the first
  // change in a test. The destructor also runs when an ASSERT leaves the test early.
  TMenuDrawingState Saved = MenuDrawing;
  bool Vista = IsVistaOrLater, Themes = ThemesActive;
  int MenuHeight = SystemMenuHeight;
  ~TMenuStateKeeper() {
    MenuDrawing = Saved;
    IsVistaOrLater = Vista;
    ThemesActive = Themes;
    SystemMenuHeight = MenuHeight;
  }
};

QIcon SquareIcon() {
  // A black square in a white frame: the frame must leave the background.
  QPixmap pm(16, 16);
  pm.fill(Qt::white);
  QPainter p(&pm);
  // Black covers 4 to 11 in both directions. Icon pixel (8, 8) is therefore black and (1, 1)
  // white, the two positions the icon tests read.
  p.fillRect(4, 4, 8, 8, Qt::black);
  return QIcon(pm);
}

}  // namespace

// A shortcut is a key code with modifier flags joined by OR. The text puts Maj before Ctrl and
// Ctrl before Alt, whatever the order in the expression. The function keys start at 112, so 123 is
// F12 and 112 + 23 = 135 is F24.
TEST(ShortCutToText, FrenchKeyNamesAndModifierOrder) {
  struct {
    TShortCut ShortCut;
    const char* Text;
  } cases[] = {
      {TShortCut('S' | scCtrl | scShift), "Maj+Ctrl+S"},
      {TShortCut(VK_DELETE | scCtrl | scAlt), "Ctrl+Alt+Suppr"},
      {123, "F12"},
      {112 + 23, "F24"},
      {101, "5"},  // keypad 5
      {'7', "7"},
      {TShortCut('N' | scCtrl), "Ctrl+N"},
      {TShortCut(8 | scAlt), "Alt+RetArr"},
      {13, "Entrée"},
      {27, "Echap"},
      {32, "Espace"},
      {33, "PagePréc"},
      {34, "PageSuiv"},
      {35, "Fin"},
      {36, "Origine"},
      {37, "Gauche"},
      {38, "Haut"},
      {39, "Droite"},
      {40, "Bas"},
      {45, "Ins"},
      {9, "Tab"},
      {0xBC, ","},
      {0x6B, "Num +"},
      {0x07, ""},                  // no table entry, no platform name
      {TShortCut(0x07 | scCtrl), ""},  // modifiers alone give nothing
  };
  // A failure prints the shortcut in hexadecimal, where the modifier bits can be told from the key
  // code.
  for (const auto& c : cases) EXPECT_EQ(ShortCutToText(c.ShortCut), c.Text) << std::hex << c.ShortCut;
}

// The words are globals that the other tests read in French, so they are put back by hand. EXPECT
// does not leave the test, so the two restoring lines are reached even on a mismatch. The modifier
// word carries its own plus sign, the key word does not.
TEST(ShortCutToText, LanguageWordsReplaceTheKeyNames) {
  const std::string shift = GetMnuShift, del = GetMnuDel;
  GetMnuShift = "Shift+";
  GetMnuDel = "Del";
  EXPECT_EQ(ShortCutToText(TShortCut(VK_DELETE | scShift)), "Shift+Del");
  GetMnuShift = shift;
  GetMnuDel = del;
}

// Qt sequences give the same French text as the numeric shortcuts. The keypad modifier leaves no
// trace in the text, and an empty sequence gives an empty string. F4 is 112 + 3 = 115 in the
// numeric form.
TEST(ShortCutToText, QtKeySequences) {
  EXPECT_EQ(ShortCutToText(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)), "Maj+Ctrl+S");
  EXPECT_EQ(ShortCutToText(QKeySequence(Qt::KeypadModifier | Qt::Key_5)), "5");
  EXPECT_EQ(ShortCutToText(QKeySequence(Qt::SHIFT | Qt::Key_H)), "Maj+H");
  EXPECT_EQ(ShortCutToText(QKeySequence(Qt::Key_PageDown)), "PageSuiv");
  EXPECT_EQ(ShortCutToText(QKeySequence()), "");
  EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::ALT | Qt::Key_F4)), TShortCut(115 | scAlt));
}

// The menu has five visible items and one separator; the hidden action must add nothing. Each
// expected height is five item heights, one separator and 6 more for the whole menu, for example 5
// * 18 + 8 + 6 = 104.
TEST(MenuDrawing, PopupHeightFollowsThePlatformMetrics) {
  TMenuStateKeeper keep;
  QMenu menu;
  for (int i = 0; i < 3; ++i) menu.addAction(QString::number(i));
  menu.addSeparator();
  menu.addAction("3");
  menu.addAction("4");
  QAction* hidden = menu.addAction("hidden");
  hidden->setVisible(false);
  // An empty size stands for no image list, so the item height comes from the platform flags and
  // SystemMenuHeight.
  MenuDrawing.ImageSize = QSize();
  SystemMenuHeight = 19;
  IsVistaOrLater = false;
  ThemesActive = true;
  EXPECT_EQ(GetPopupMenuHeight(&menu), 5 * 18 + 8 + 6);
  ThemesActive = false;
  EXPECT_EQ(GetPopupMenuHeight(&menu), 5 * 17 + 9 + 6);
  IsVistaOrLater = true;
  EXPECT_EQ(GetPopupMenuHeight(&menu), 5 * 22 + 8 + 6);
  // With an image list the item height is that of the images plus 2.
  MenuDrawing.ImageSize = QSize(24, 24);
  EXPECT_EQ(GetPopupMenuHeight(&menu), 5 * 26 + 8 + 6);
  // The 18 here is less than the 22 of the same platform without images. The image height thus
  // replaces the platform's item height and does not merely raise it.
  MenuDrawing.ImageSize = QSize(16, 16);
  EXPECT_EQ(GetPopupMenuHeight(&menu), 5 * 18 + 8 + 6);
}

// Shows one menu holding an item of each kind the drawing treats apart: with icon, with shortcut
// only, separator, disabled, checked and sub-menu. Each test gets a freshly built menu.
class MenuDrawingShown : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallMenuStyle();
    MenuDrawing.ImageSize = QSize(16, 16);
    MenuDrawing.DisabledList = false;
    New = Menu.addAction("Nouveau...");
    New->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    New->setIcon(SquareIcon());
    Save = Menu.addAction("Enregistrer sous...");
    Save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    Separator = Menu.addSeparator();
    Disabled = Menu.addAction("Imprimer...");
    Disabled->setIcon(SquareIcon());
    Disabled->setEnabled(false);
    Checked = Menu.addAction("Grille");
    Checked->setCheckable(true);
    Checked->setChecked(true);
    Sub = Menu.addMenu("Récents")->menuAction();
    Sub->menu()->addAction("a.png");
    // Comes after the sub-menu is added, because a sub-menu added later stays unmarked until
    // InstallMenuItemDrawing is called for it.
    InstallPopupMenuDrawing(&Menu);
    Menu.popup(QPoint(20, 20));
    (void)QTest::qWaitForWindowExposed(&Menu);
  }
  // The image starts at the menu's own top left corner, so positions from Geo index it directly.
  QImage Grab() { return Menu.grab().toImage(); }
  QRect Geo(QAction* a) { return Menu.actionGeometry(a); }

  // Declared before Menu on purpose: it saves the state before SetUp changes it, and as members
  // are destroyed in reverse order, it restores the state only after the menu is gone.
  TMenuStateKeeper Keep;
  QMenu Menu;
  QAction *New = nullptr, *Save = nullptr, *Separator = nullptr, *Disabled = nullptr, *Checked = nullptr,
          *Sub = nullptr;
};

TEST_F(MenuDrawingShown, ShownHeightIsThePredictedOne) {
  EXPECT_EQ(Menu.height(), GetPopupMenuHeight(&Menu));
  EXPECT_EQ(Geo(New).height(), 18);  // the image list's 16 + 2 beats the platform's 17
  // The flags are changed before the second menu is built and shown, so that its real height and
  // the predicted one follow the same metrics: 5 * 17 + 9 + 6 = 100.
  IsVistaOrLater = false;
  ThemesActive = false;
  MenuDrawing.ImageSize = QSize();
  QMenu other;
  for (int i = 0; i < 5; ++i) {
    other.addAction(QString::number(i));
    if (i == 2) other.addSeparator();
  }
  InstallPopupMenuDrawing(&other);
  other.popup(QPoint(0, 0));
  (void)QTest::qWaitForWindowExposed(&other);
  EXPECT_EQ(other.height(), 5 * 17 + 9 + 6);
  EXPECT_EQ(other.height(), GetPopupMenuHeight(&other));
}

TEST_F(MenuDrawingShown, SubMenusAreMarkedToo) {
  EXPECT_TRUE(IsMenuOwnerDrawn(&Menu));
  EXPECT_TRUE(IsMenuOwnerDrawn(Sub->menu()));
  QMenu other;
  EXPECT_FALSE(IsMenuOwnerDrawn(&other));
  // Added after SetUp installed the drawing, so it starts unmarked; marking its action afterwards
  // marks the menu it opens.
  QAction* later = Menu.addMenu("Plus tard")->menuAction();
  EXPECT_FALSE(IsMenuOwnerDrawn(later->menu()));
  InstallMenuItemDrawing(later);
  EXPECT_TRUE(IsMenuOwnerDrawn(later->menu()));
}

TEST_F(MenuDrawingShown, SeparatorIsOneFadingLineFourPixelsDown) {
  const QImage image = Grab();
  SaveScreen(&Menu, "MenuDrawing_popup");
  const QRect r = Geo(Separator);
  const int y = r.top() + 4;
  EXPECT_EQ(r.height(), 8);
  EXPECT_EQ(At(image, r.left(), y), Rgb(clBtnShadow));
  // The line fades toward the menu colour at the right.
  const TColor right = At(image, r.right(), y);
  // Compares the low byte only, which is red in a TColor, and allows a difference of up to 3
  // because the end of a fade need not hit the menu colour exactly.
  EXPECT_LT(std::abs(int(right & 0xFF) - int(Rgb(clMenu) & 0xFF)), 4);
  // Above and below the line, the fade band at the left and plain menu colour beyond it.
  EXPECT_EQ(At(image, r.left(), y - 1), MenuDrawing.FadeColor);
  EXPECT_EQ(At(image, r.left(), y + 1), MenuDrawing.FadeColor);
  if (r.width() > MenuFadeBandWidth + 2) {
    EXPECT_EQ(At(image, r.left() + MenuFadeBandWidth + 1, y - 1), Rgb(clMenu));
  }
  // The checks above compare pixels with FadeColor itself and would pass for whatever value it
  // held, so its derivation from the menu colour is checked separately.
  EXPECT_EQ(MenuDrawing.FadeColor, MixColors(Rgb(clMenu), RGB(51, 17, 18), 19));
}

TEST_F(MenuDrawingShown, DisabledIconIsAGrayTextSilhouette) {
  const QImage image = Grab();
  const QRect r = Geo(Disabled);
  // The icon's black centre becomes gray text; its white frame leaves the fade band.
  EXPECT_EQ(At(image, r.left() + 1 + 8, r.top() + 1 + 8), Rgb(clGrayText));
  const TColor band = At(image, r.left() + 1 + 1, r.top() + 1 + 1);
  EXPECT_NE(band, Rgb(clGrayText));
  EXPECT_NE(band, RGB(255, 255, 255));
  // An enabled item shows its icon as it is.
  const QRect n = Geo(New);
  EXPECT_EQ(At(image, n.left() + 1 + 8, n.top() + 1 + 8), RGB(0, 0, 0));
  EXPECT_EQ(At(image, n.left() + 1 + 1, n.top() + 1 + 1), RGB(255, 255, 255));
}

TEST_F(MenuDrawingShown, ShortcutIsMaroonAndRightAligned) {
  const QImage image = Grab();
  const QRect r = Geo(Save);
  // firstX starts at the right edge and only moves left, so it would pass its check with no maroon
  // pixel at all; the count guards against that.
  int maroon = 0, firstX = r.right();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (At(image, x, y) == RGB(128, 0, 0)) {
        ++maroon;
        firstX = std::min(firstX, x);
      }
  EXPECT_GT(maroon, 10);
  EXPECT_GT(firstX, r.left() + r.width() / 2);
  // The item is wide enough for caption, "X", the French shortcut and "XXX".
  const QFontMetrics fm(Menu.font());
  EXPECT_GE(r.width(), fm.horizontalAdvance("Enregistrer sous...XMaj+Ctrl+SXXX") + 22);
}

TEST_F(MenuDrawingShown, SelectedItemHasHighlightFrameAndGradient) {
  Menu.setActiveAction(Save);
  // Lets the event loop handle the change of active item before the grab.
  QTest::qWait(10);
  const QImage image = Grab();
  SaveScreen(&Menu, "MenuDrawing_popup_selected");
  const QRect r = Geo(Save);
  EXPECT_EQ(At(image, r.left(), r.top()), Rgb(clHighlight));
  EXPECT_EQ(At(image, r.right(), r.bottom()), Rgb(clHighlight));
  // The frame takes the outermost pixel, so the gradient starts one pixel further in.
  EXPECT_EQ(At(image, r.left() + 1, r.top() + 1), MenuDrawing.SelectionStart);
  EXPECT_EQ(MenuDrawing.SelectionStart, MixColors(Rgb(clMenu), Rgb(clHighlight), 47));
  // The shortcut takes the font colour on a selected item.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) ASSERT_NE(At(image, x, y), RGB(128, 0, 0));
}

TEST_F(MenuDrawingShown, CheckedItemGetsABoxInsteadOfItsIcon) {
  const QImage image = Grab();
  const QRect r = Geo(Checked);
  // The box outline in menu text at the image list's size.
  EXPECT_EQ(At(image, r.left() + 1, r.top() + 1), Rgb(clMenuText));
  // A box of 16 pixels that starts at offset 1 ends at offset 16, so this is its opposite corner.
  EXPECT_EQ(At(image, r.left() + 16, r.top() + 16), Rgb(clMenuText));
  EXPECT_EQ(At(image, r.left() + 2, r.top() + 2), Rgb(clMenu));
}

// Draws the same item twice: through the installed style with the native shortcut text, and
// through its base style with the French text. Equal images show that the installed style changes
// nothing but the words after the tab.
TEST(MenuDrawing, MenusNotOwnerDrawnStillShowFrenchShortcuts) {
  InstallMenuStyle();
  QStyle* style = QApplication::style();
  QMenu menu;
  QStyleOptionMenuItem option;
  option.initFrom(&menu);
  option.rect = QRect(0, 0, 220, 22);
  option.menuItemType = QStyleOptionMenuItem::Normal;
  option.state |= QStyle::State_Enabled;
  option.maxIconWidth = 16;
  auto draw = [&](const QString& text, bool viaProxy) {
    QImage image(220, 22, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    option.text = text;
    (viaProxy ? style : qobject_cast<QProxyStyle*>(style)->baseStyle())->drawControl(QStyle::CE_MenuItem, &option, &p, &menu);
    return image;
  };
  const QString native = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S).toString(QKeySequence::NativeText);
  // If the native text were already the French one, the comparison below would hold without any
  // translation.
  ASSERT_NE(native, "Maj+Ctrl+S");
  EXPECT_EQ(draw("Enregistrer\t" + native, true), draw("Enregistrer\tMaj+Ctrl+S", false));
}

namespace {
// Records the menu-loop events it receives.
class TEventLog : public QWidget {
 public:
  // Holds event types as offsets from QEvent::User, in order of arrival.
  std::vector<int> Events;
  bool event(QEvent* e) override {
    if (e->type() == MenuClosedEvent || e->type() == PopupLoopBeginEvent || e->type() == PopupLoopEndEvent)
      Events.push_back(int(e->type()) - int(QEvent::User));
    return QWidget::event(e);
  }
};
}  // namespace

TEST(MenuDrawing, ActiveWindowLearnsOfPopupLoops) {
  InstallMenuStyle();
  TEventLog form;
  form.resize(200, 100);
  form.show();
  form.activateWindow();
  // The events go to the active window, so the form has to be active before the menu opens.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QMenu menu(&form);
  menu.addAction("Un");
  QMenu* sub = menu.addMenu("Sous-menu");
  sub->addAction("Deux");
  menu.popup(form.mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  EXPECT_EQ(form.Events, std::vector<int>({2026}));
  // A sub-menu opening and closing inside the loop says nothing.
  sub->popup(form.mapToGlobal(QPoint(60, 10)));
  (void)QTest::qWaitForWindowExposed(sub);
  sub->hide();
  EXPECT_EQ(form.Events, std::vector<int>({2026}));
  menu.hide();
  // No event loop runs between hide and this check, so the closing events have to be delivered
  // during hide itself, 2025 before 2027.
  EXPECT_EQ(form.Events, std::vector<int>({2026, 2025, 2027}));
}

TEST(MenuDrawing, MenuBarItemsOwnerDrawnUntilRestored) {
  TMenuStateKeeper keep;
  InstallMenuStyle();
  MenuDrawing.ImageSize = QSize();
  QWidget host;
  host.resize(300, 60);
  auto* bar = new QMenuBar(&host);
  bar->setGeometry(0, 0, 300, 24);
  QMenu* file = bar->addMenu("&Fichier");
  file->addAction("Nouveau...");
  bar->addMenu("&Edition")->addAction("Copier");
  InstallMainMenuDrawing(bar, true);
  EXPECT_TRUE(IsMenuOwnerDrawn(file));
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  const QRect r = bar->actionGeometry(file->menuAction());
  QImage image = bar->grab().toImage();
  SaveScreen(bar, "MenuDrawing_menubar");
  EXPECT_EQ(At(image, r.left() + 1, r.top() + 1), Rgb(clMenuBar));
  // Undoes the drawing of the bar's own items only.
  RestoreMenuBarItems(bar);
  EXPECT_TRUE(IsMenuOwnerDrawn(file));  // the drop-downs stay owner-drawn
  EXPECT_FALSE(bar->property("qdOwnerDraw").toBool());
}
