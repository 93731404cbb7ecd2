// The About box and the splash it also is: the two layouts, the status line,
// the banner at other densities, the link, dragging, and the Help menu's row.
#include "shell/AProposForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>

#include "MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/qt/Controls.h"
#include "widgets/MyBevel.h"

namespace {

// Takes the place of the desktop's opener and keeps the addresses instead of opening them. Qt
// calls the slot by its name, hence Q_OBJECT and the moc file included at the end.
class TUrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  void Open(const QUrl& Url) { Opened << Url; }
};

// Delivers the event at once without moving the real pointer. The global position is worked out
// from where the widget is now, so the same local point gives another global one after the window
// has moved.
void Send(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButtons Buttons) {
  QMouseEvent E(Type, At, W->mapToGlobal(At), Qt::LeftButton, Buttons, Qt::NoModifier);
  QApplication::sendEvent(W, &E);
}

}  // namespace

TEST(AProposForm, TheSplashEndsBelowItsStatusLine) {
  TAProposForm F;
  F.SetDisplayMode(0);
  // The status line drops the ampersand and gains three dots.
  F.ShowStartupStatus("&Module externe : name.qdl");
  EXPECT_EQ(F.LblCaption->text().toStdString(), "Module externe : name.qdl...");
  // The margin below the caption equals the one on its left.
  EXPECT_EQ(F.height(), F.LblCaption->y() + F.LblCaption->height() + F.LblCaption->x());
  // isHidden is used because the form is not shown yet: isVisible would be false for every child,
  // hidden on purpose or not.
  for (QWidget* W : std::initializer_list<QWidget*>{F.BOk, F.Separator, F.LblSite, F.LblAuthor, F.LblDate})
    EXPECT_TRUE(W->isHidden()) << W->objectName().toStdString();
  F.ShowNow();
  EXPECT_TRUE(F.Image->isVisible());
  SaveScreen(&F, QString("AProposForm_splash_dpi%1").arg(F.logicalDpiX()));
}

TEST(AProposForm, TheAboutBoxShowsTheReleaseAndIsDraggedByAnySurface) {
  const std::string Kept = ExifDateFormat;
  ExifDateFormat = "%d/%m/%Y %H:%M";
  TAProposForm F;
  // The constructor has read the format by now, so the global is put back at once for the other
  // tests. The label shows only the date part, without the hours and minutes.
  ExifDateFormat = Kept;
  F.SetDisplayMode(1);
  EXPECT_EQ(F.height(), Scaled(&F, 320));
  EXPECT_EQ(F.LblCaption->text().toStdString(), "Quadrivelle 7");
  EXPECT_EQ(F.LblDate->text().toStdString(), "01/01/2012 - Version 7.0.0");
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  for (QWidget* W : std::initializer_list<QWidget*>{F.BOk, F.Separator, F.LblSite, F.LblAuthor, F.LblDate})
    EXPECT_TRUE(W->isVisible()) << W->objectName().toStdString();
  EXPECT_TRUE(F.LblCaption->font().bold());
  EXPECT_TRUE(F.LblSite->font().underline());
  EXPECT_EQ(F.LblSite->cursor().shape(), Qt::PointingHandCursor);
  // hasFocus needs an active window, which a test run may not get; focusWidget also answers
  // without one.
  EXPECT_TRUE(F.BOk->hasFocus() || F.focusWidget() == F.BOk);
  SaveScreen(&F, QString("AProposForm_about_dpi%1").arg(F.logicalDpiX()));

  // The link goes to the desktop's opener.
  TUrlCatcher Catcher;
  QDesktopServices::setUrlHandler("https", &Catcher, "Open");
  QTest::mouseClick(F.LblSite, Qt::LeftButton, {}, QPoint(4, 4));
  // Removed before the assertions, since a failing ASSERT leaves the test and would keep a handler
  // pointing to the destroyed Catcher.
  QDesktopServices::unsetUrlHandler("https");
  ASSERT_EQ(Catcher.Opened.size(), 1);
  EXPECT_EQ(Catcher.Opened[0].toString().toStdString(), TAProposForm::SiteAddress);

  // Dragged by the background panel and by the banner.
  for (QWidget* Surface : std::initializer_list<QWidget*>{F.PnlFond, F.Image}) {
    const QPoint Start = F.pos();
    Send(Surface, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
    Send(Surface, QEvent::MouseMove, QPoint(35, 25), Qt::LeftButton);
    // The box has already moved by (30, 20), so this point is further along on the screen; the
    // release must not shift the box again.
    Send(Surface, QEvent::MouseButtonRelease, QPoint(35, 25), Qt::NoButton);
    EXPECT_EQ(F.pos(), Start + QPoint(30, 20)) << Surface->objectName().toStdString();
  }
  // The splash stays where it is.
  F.SetDisplayMode(0);
  const QPoint Start = F.pos();
  Send(F.PnlFond, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
  Send(F.PnlFond, QEvent::MouseMove, QPoint(35, 25), Qt::LeftButton);
  Send(F.PnlFond, QEvent::MouseButtonRelease, QPoint(35, 25), Qt::NoButton);
  EXPECT_EQ(F.pos(), Start);
}

TEST(AProposForm, OtherDensitiesWidenTheBannerPanelAndResampleTheBanner) {
  TAProposForm F;
  const QPixmap Banner = F.Image->pixmap();
  // The screen's density decides which half runs. At 96 dpi the layout is fixed, with the banner
  // one pixel inside its panel on each side; elsewhere the panel keeps equal margins left and
  // right.
  if (F.logicalDpiX() == 96) {
    EXPECT_EQ(F.PnlImg->geometry(), QRect(16, 16, 352, 113));
    EXPECT_EQ(Banner.size(), QSize(350, 111));
    return;
  }
  EXPECT_EQ(F.PnlImg->width(), F.width() - 2 * F.PnlImg->x());
  EXPECT_EQ(F.Image->size(), F.PnlImg->size() - QSize(2, 2));
  EXPECT_EQ(Banner.size(), F.Image->size());
}

struct AProposMenuTest : TMainFormFixture {};

TEST_F(AProposMenuTest, TheHelpItemShowsTheAboutBoxModally) {
  InstallShellCommands();
  TMainForm Main(Env({"-noplugins"}));
  Main.WireCommands();
  WaitFirstPaint(Main);
  QAction* Item = Main.MenuItem("MenuAproposQuadrivelle");
  ASSERT_NE(Item, nullptr);
  ASSERT_TRUE(TMainForm::HasCommand(Item));
  // The menu is never really opened, so its opening handler is called by hand before the item's
  // state is read.
  Main.MenuOpening(qobject_cast<QMenu*>(Item->parent()));
  EXPECT_TRUE(Item->isEnabled());
  TAProposForm* Shown = nullptr;
  bool WasModal = false;
  // The box runs its own loop: it is answered from a timer once it shows.
  QTimer Poll;
  QObject::connect(&Poll, &QTimer::timeout, [&] {
    TAProposForm* F = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* A = qobject_cast<TAProposForm*>(W); A && A->isVisible()) F = A;
    if (!F) return;
    // Stopped first, so that no further tick handles the box again while the picture is saved or
    // the key is sent. Modality is noted here, while the box is still up.
    Poll.stop();
    Shown = F;
    WasModal = F->isModal();
    SaveScreen(F, "AProposForm_from_help_menu");
    QTest::keyClick(F, Qt::Key_Return);
  });
  Poll.start(10);
  Item->trigger();
  // Shown is still read after the box has closed, so closing must hide the form and not delete it.
  // If the box never appeared, the wait ends after five seconds and the next assertion fails.
  QTest::qWaitFor([&] { return Shown && !Shown->isVisible(); }, 5000);
  ASSERT_NE(Shown, nullptr);
  EXPECT_TRUE(WasModal);
  EXPECT_EQ(Shown->parentWidget(), &Main);
  EXPECT_EQ(Shown->DisplayMode(), 1);
  EXPECT_FALSE(Shown->isVisible());
}

#include "AProposFormTest.moc"
