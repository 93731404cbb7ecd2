/*
 * Drives the modal message box and input box from inside their own event loop. The show functions
 * return only when the box closes, so each test first queues an action with WhenShown. That action
 * runs once the loop spins, finds the box through CurrentMessageBox, copies out what it wants to
 * check and closes the box with a button or key. The test then compares the returned answer and
 * the copied values. Button captions and the accent flag are program-wide, so the tests that
 * change them also put them back.
 */
#include "widgets/MyMsgDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"
#include "widgets/MyBevel.h"

namespace {
// Runs the action on the box once it is shown (from inside its modal loop),
// after saving its grab when a name is given.
void WhenShown(std::function<void(TMsgDlgForm*)> action, QString grabName = QString()) {
  // The zero timer fires only when an event loop runs, here the box's own, so WhenShown has to be
  // called before the box is opened. The action and the name are captured by value because
  // WhenShown has returned by then. Locals that the action refers to live on, as the test is still
  // waiting in the show call.
  QTimer::singleShot(0, [action, grabName] {
    TMsgDlgForm* box = CurrentMessageBox();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isVisible());
    if (!grabName.isEmpty()) SaveScreen(box, grabName);
    action(box);
  });
}

// Sends the key where a real key press would go, to the focused widget, and to the box when
// nothing has the focus. Tab and Enter depend on this; the letter tests send their key to the box
// directly.
void Key(TMsgDlgForm* box, Qt::Key key) {
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
  QTest::keyClick(target, key);
}

// Turns the accent style off for one test. The destructor sets it to true rather than to an
// earlier value, so true counts as the normal state, which AccentStyleHeading relies on.
struct TAccentOff {
  TAccentOff() { MsgDlgAccentStyle = false; }
  ~TAccentOff() { MsgDlgAccentStyle = true; }
};
}  // namespace

// Pins the plain layout of the smallest case, one short line and one button. The values are copied
// into locals because CurrentMessageBox is null again once the call returns.
TEST(MessageBox, OneLineErrorLayout) {
  TAccentOff plain;
  QSize client;
  int okRightGap = -1;
  bool okVisible = false, othersHidden = false, bold = false;
  std::string heading;
  int sepHeight = 0;
  WhenShown(
      [&](TMsgDlgForm* box) {
        client = box->size();
        heading = box->LblCaption->Caption();
        okVisible = box->BtnOk->isVisible();
        othersHidden = !box->BtnYes->isVisible() && !box->BtnNo->isVisible() && !box->BtnCancel->isVisible();
        // Distance from the button's right edge to that of the box. The buttons are laid out from
        // the right, so this gap stays 15 for other button sets and widths too.
        okRightGap = box->width() - (box->BtnOk->x() + box->BtnOk->width());
        bold = box->LblCaption->font().bold();
        sepHeight = box->CaptionSep->height();
        EXPECT_EQ(box->CaptionSep->Color(), clBlack);
        EXPECT_EQ(box->BtnOk->Caption(), "Ok");
        EXPECT_FALSE(box->ResIcon->pixmap().isNull());
        EXPECT_TRUE(IsMessageBoxShowing());
        box->BtnOk->click();
      },
      "msgbox_error_one_line");
  // An empty heading selects the word for the kind, here "Erreur".
  EXPECT_EQ(ShowMessageBox("Fichier introuvable.", mtError, mbOK, ""), mrOk);
  EXPECT_EQ(client, QSize(377, 164));
  EXPECT_EQ(heading, "Erreur");
  EXPECT_TRUE(okVisible);
  EXPECT_TRUE(othersHidden);
  EXPECT_EQ(okRightGap, 15);
  EXPECT_TRUE(bold);
  EXPECT_EQ(sepHeight, 2);
  EXPECT_FALSE(IsMessageBoxShowing());
  EXPECT_EQ(CurrentMessageBox(), nullptr);
}

// Without a heading argument the kind decides the word; a heading that is given wins over it, as
// the last box shows with mtConfirmation.
TEST(MessageBox, HeadingsOfTheKinds) {
  const struct {
    int Kind;
    const char* Heading;
  } kinds[] = {{mtWarning, "Avertissement"}, {mtError, "Erreur"}, {mtInformation, "Information"},
               {mtConfirmation, "Confirmation"}};
  for (const auto& k : kinds) {
    std::string heading;
    WhenShown([&](TMsgDlgForm* box) {
      heading = box->LblCaption->Caption();
      box->BtnOk->click();
    });
    ShowMessageBox("Texte", k.Kind, mbOK);
    EXPECT_EQ(heading, k.Heading);
  }
  std::string heading;
  WhenShown([&](TMsgDlgForm* box) {
    heading = box->LblCaption->Caption();
    box->BtnOk->click();
  });
  ShowMessageBox("Texte", mtConfirmation, mbOK, "Réinitialiser");
  EXPECT_EQ(heading, "Réinitialiser");
}

// Runs with the accent style in its normal state, on. Compared with the plain layout, the heading
// is coloured and the separator is a gradient one pixel high instead of a black bar of two.
TEST(MessageBox, AccentStyleHeading) {
  QColor colour;
  int sepHeight = 0, sepTop = 0;
  TMyBevelStyle style = bsFill;
  WhenShown(
      [&](TMsgDlgForm* box) {
        colour = box->LblCaption->palette().color(QPalette::WindowText);
        sepHeight = box->CaptionSep->height();
        sepTop = box->CaptionSep->y();
        style = box->CaptionSep->Style();
        box->BtnOk->click();
      },
      "msgbox_accent_heading");
  ShowMessageBox("Les réglages ont été enregistrés.", mtInformation, mbOK);
  EXPECT_EQ(colour, QColor(0x12, 0x3C, 0xDE));
  EXPECT_EQ(sepHeight, 1);
  EXPECT_EQ(sepTop, 39);
  EXPECT_EQ(style, bsGradient);
}

TEST(MessageBox, LongLineWidensTheBox) {
  const std::string text(120, 'W');
  int width = 0, lblRight = 0, cancelRightGap = 0, okToCancel = 0;
  WhenShown(
      [&](TMsgDlgForm* box) {
        width = box->width();
        lblRight = box->LblMsg->x() + box->LblMsg->width();
        cancelRightGap = box->width() - (box->BtnCancel->x() + box->BtnCancel->width());
        okToCancel = box->BtnCancel->x() - box->BtnOk->x();
        box->BtnCancel->click();
      },
      "msgbox_long_line");
  EXPECT_EQ(ShowMessageBox(text, mtWarning, mbOK | mbCancel), mrCancel);
  // A label that starts at 60, is 301 wide and has 16 to its right gives the 377 of the one-line
  // box. Text wider than 301 therefore has to widen the box, and the next check shows the margin
  // of 16 is kept.
  EXPECT_GT(lblRight - 60, 301);
  EXPECT_EQ(width, lblRight + 16);
  EXPECT_EQ(cancelRightGap, 15);
  // Neighbouring buttons start 80 pixels apart, and the last one stays 15 from the right edge
  // although the box has grown.
  EXPECT_EQ(okToCancel, 80);
}

TEST(MessageBox, MultiLineTextGrowsDown) {
  int height = 0;
  WhenShown([&](TMsgDlgForm* box) {
    height = box->height();
    // The box ends 76 pixels below the label, 20 + 56, so its height follows the text. Five lines
    // push it past the 164 of a one-line box.
    EXPECT_EQ(height, box->LblMsg->y() + box->LblMsg->height() + 20 + 56);
    box->BtnOk->click();
  }, "msgbox_multi_line");
  ShowMessageBox("Ligne 1\nLigne 2\nLigne 3\nLigne 4\nLigne 5", mtInformation, mbOK);
  EXPECT_GT(height, 164);
}

// The built-in texts break their lines with "\r"; "\r\n" and "\n" break too.
TEST(MessageBox, BuiltInTextBreaksItsLinesAtCarriageReturns) {
  // Shows a box with the text and returns the size of its label. Equal sizes are taken as equal
  // line breaks.
  auto labelSize = [](const std::string& text, const QString& grab = QString()) {
    QSize size;
    WhenShown(
        [&](TMsgDlgForm* box) {
          size = box->LblMsg->size();
          box->BtnYes->click();
        },
        grab);
    ShowMessageBox(text, mtConfirmation, mbYes | mbNo);
    return size;
  };
  const std::string& builtIn = UiTextTable.GetTrDlgMain6;
  // Two carriage returns mean three lines, which the factor 3 below depends on. A changed built-in
  // text stops the test here.
  ASSERT_EQ(std::count(builtIn.begin(), builtIn.end(), '\r'), 2);
  std::string lf = builtIn;
  std::replace(lf.begin(), lf.end(), '\r', '\n');
  const QSize want = labelSize(lf);
  const QSize oneLine = labelSize("Une réduction du nombre de couleurs sera effectuée en fin de traitement !");
  // Allows 2 pixels of slack, as the height of three lines need not be exactly three times that of
  // one.
  EXPECT_GE(want.height(), 3 * oneLine.height() - 2);
  EXPECT_EQ(labelSize(builtIn, "msgbox_builtin_multi_line"), want);
  std::string crlf;
  // Doubles each break into a pair. If the pair counted as two breaks, the label would become
  // taller than want.
  for (char c : builtIn) crlf += c == '\r' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(labelSize(crlf), want);
  // As wide as the longest line, not as the three lines end to end.
  EXPECT_LT(want.width(), oneLine.width() + 40);
}

// Each case closes the same box in another way. Escape answers No because there is no Cancel
// button, while closing the window gives mrCancel even so. O and N act as the accelerators of the
// French captions, in either letter case.
TEST(MessageBox, YesNoAnswers) {
  const struct {
    std::function<void(TMsgDlgForm*)> Act;
    int Expected;
    const char* What;
  } cases[] = {
      {[](TMsgDlgForm* b) { Key(b, Qt::Key_Return); }, mrYes, "Enter"},
      {[](TMsgDlgForm* b) { QTest::keyClick(b, Qt::Key_O); }, mrYes, "O"},
      {[](TMsgDlgForm* b) { QTest::keyClicks(b, "o"); }, mrYes, "o"},
      {[](TMsgDlgForm* b) { Key(b, Qt::Key_Escape); }, mrNo, "Escape"},
      {[](TMsgDlgForm* b) { QTest::keyClick(b, Qt::Key_N); }, mrNo, "N"},
      {[](TMsgDlgForm* b) { QTest::mouseClick(b->BtnNo, Qt::LeftButton); }, mrNo, "click No"},
      {[](TMsgDlgForm* b) { b->close(); }, mrCancel, "title-bar close"},
  };
  for (const auto& c : cases) {
    bool layoutOk = false;
    WhenShown([&](TMsgDlgForm* box) {
      // Read before the action runs, since the action closes the box and the buttons are then no
      // longer visible.
      layoutOk = box->BtnYes->isVisible() && box->BtnNo->isVisible() && !box->BtnOk->isVisible() &&
                 box->BtnNo->x() - box->BtnYes->x() == 80 &&
                 box->width() - (box->BtnNo->x() + box->BtnNo->width()) == 15;
      c.Act(box);
    }, c.Expected == mrYes && std::string(c.What) == "Enter" ? "msgbox_yes_no" : QString());
    EXPECT_EQ(ShowMessageBox("Voulez-vous enregistrer les modifications ?", mtConfirmation, mbYes | mbNo), c.Expected)
        << c.What;
    EXPECT_TRUE(layoutOk) << c.What;
  }
}

// With a Cancel button present, Escape gives mrCancel instead of the mrNo of a Yes/No box.
TEST(MessageBox, YesNoCancelAnswers) {
  const struct {
    std::function<void(TMsgDlgForm*)> Act;
    int Expected;
    const char* What;
  } cases[] = {
      {[](TMsgDlgForm* b) { Key(b, Qt::Key_Escape); }, mrCancel, "Escape"},
      {[](TMsgDlgForm* b) { Key(b, Qt::Key_Return); }, mrYes, "Enter"},
      {[](TMsgDlgForm* b) { QTest::keyClick(b, Qt::Key_N); }, mrNo, "N"},
      {[](TMsgDlgForm* b) { QTest::keyClick(b, Qt::Key_X); b->BtnCancel->click(); }, mrCancel, "other letter"},
  };
  for (const auto& c : cases) {
    WhenShown(c.Act, std::string(c.What) == "Escape" ? "msgbox_yes_no_cancel" : QString());
    EXPECT_EQ(ShowMessageBox("Enregistrer l'image avant de fermer ?", mtConfirmation, mbYes | mbNo | mbCancel),
              c.Expected)
        << c.What;
  }
}

TEST(MessageBox, EscapeDoesNothingWithOkAlone) {
  bool stillShown = false;
  WhenShown([&](TMsgDlgForm* box) {
    Key(box, Qt::Key_Escape);
    // Handles whatever the Escape may have queued, so that a delayed close would be noticed before
    // the state is read.
    QApplication::processEvents();
    stillShown = box->isVisible() && box->ModalResult() == mrNone;
    // Key_Enter is the Enter key of the keypad, Key_Return the main one; both press the default
    // button.
    Key(box, Qt::Key_Enter);
  });
  EXPECT_EQ(ShowMessageBox("Terminé.", mtInformation, mbOK), mrOk);
  EXPECT_TRUE(stillShown);
}

// One shared log records the order: the observer is told before the box is visible, and told again
// after the loop but before ShowMessageBox returns.
TEST(MessageBox, HooksRunAroundTheLoop) {
  std::string log;
  struct TObserver : TMessageBoxObserver {
    std::string& Log;
    explicit TObserver(std::string& log) : Log(log) {}
    void BeforeMessageBox(QWidget* box) override {
      Log += "before;";
      EXPECT_FALSE(box->isVisible());
    }
    void AfterMessageBox(QWidget*) override { Log += "after;"; }
  } observer(log);
  // Declared after the observer, so it is destroyed first and never outlasts the object it points
  // to.
  TScopedMessageBoxObserver install(&observer);
  WhenShown([&](TMsgDlgForm* box) {
    log += "shown;";
    box->BtnOk->click();
  });
  ShowMessageBox("Texte", mtInformation, mbOK);
  EXPECT_EQ(log, "before;shown;after;");
}

// The accelerator is the letter after the ampersand in the current caption. With "N&o" the letter
// O answers No, while in the French captions it answers Yes.
TEST(MessageBox, TranslatedButtonCaptionsAndAccelerators) {
  const std::string yes = GetDlgYes, no = GetDlgNo;
  GetDlgYes = "&Yes";
  GetDlgNo = "N&o";
  int byY = 0, byO = 0;
  WhenShown([](TMsgDlgForm* box) { QTest::keyClick(box, Qt::Key_Y); });
  byY = ShowMessageBox("Continue?", mtConfirmation, mbYes | mbNo);
  WhenShown([](TMsgDlgForm* box) { QTest::keyClick(box, Qt::Key_O); });
  byO = ShowMessageBox("Continue?", mtConfirmation, mbYes | mbNo);
  // The captions are restored before the results are checked.
  GetDlgYes = yes;
  GetDlgNo = no;
  EXPECT_EQ(byY, mrYes);
  EXPECT_EQ(byO, mrNo);
}

TEST(MessageBox, NestedBoxFromATimerIsSafe) {
  int inner = -1;
  bool outerShowingDuringInner = false;
  WhenShown([&](TMsgDlgForm* outer) {
    // A second box asked for while the first one waits, as a timer would.
    WhenShown(
        [&](TMsgDlgForm* innerBox) {
          outerShowingDuringInner = outer->isVisible() && innerBox != outer;
          QTest::keyClick(innerBox, Qt::Key_N);
        },
        "msgbox_nested_inner");
    // This call runs a second modal loop inside the outer box's timer callback. While it lasts,
    // CurrentMessageBox returns the inner box; when it ends, the outer one is current again and
    // can still be answered.
    inner = ShowMessageBox("Boîte intérieure", mtConfirmation, mbYes | mbNo);
    EXPECT_EQ(CurrentMessageBox(), outer);
    EXPECT_TRUE(IsMessageBoxShowing());
    outer->BtnOk->click();
  });
  EXPECT_EQ(ShowMessageBox("Boîte extérieure", mtWarning, mbOK), mrOk);
  EXPECT_EQ(inner, mrNo);
  EXPECT_TRUE(outerShowingDuringInner);
  EXPECT_FALSE(IsMessageBoxShowing());
}

// The value goes in as the field's text and comes back changed only when the box returns true.
// After Cancel, Escape or a close it must still be "Calque 1", although "xyz" was typed.
TEST(InputBox, AnswersAndValue) {
  const struct {
    std::function<void(TMsgDlgForm*)> Act;
    bool Expected;
    const char* Value;
    const char* What;
  } cases[] = {
      {[](TMsgDlgForm* b) {
         b->EdiInput->selectAll();
         QTest::keyClicks(b->EdiInput, "Calque 2");
         QTest::keyClick(b->EdiInput, Qt::Key_Return);
       },
       true, "Calque 2", "Enter"},
      {[](TMsgDlgForm* b) {
         QTest::keyClicks(b->EdiInput, "xyz");
         b->BtnOk->click();
       },
       true, "Calque 1xyz", "OK"},
      {[](TMsgDlgForm* b) {
         QTest::keyClicks(b->EdiInput, "xyz");
         b->BtnCancel->click();
       },
       false, "Calque 1", "Cancel"},
      {[](TMsgDlgForm* b) {
         QTest::keyClicks(b->EdiInput, "xyz");
         QTest::keyClick(b->EdiInput, Qt::Key_Escape);
       },
       false, "Calque 1", "Escape"},
      {[](TMsgDlgForm* b) {
         QTest::keyClicks(b->EdiInput, "xyz");
         b->close();
       },
       false, "Calque 1", "title-bar close"},
  };
  for (const auto& c : cases) {
    std::string value = "Calque 1";
    WhenShown(
        [&](TMsgDlgForm* box) {
          EXPECT_EQ(box->LblCaption->Caption(), "Saisie");
          EXPECT_TRUE(box->EdiInput->isVisible());
          EXPECT_TRUE(box->BtnOk->isVisible() && box->BtnCancel->isVisible() && !box->BtnYes->isVisible());
          EXPECT_EQ(box->EdiInput->width(), box->width() - 80);
          EXPECT_EQ(box->EdiInput->y(), box->LblMsg->y() + box->LblMsg->height() + 5);
          box->EdiInput->setFocus();
          // The box opens with the whole text selected, so typing would replace it. Moving to the
          // end without selecting makes the typed "xyz" append, giving "Calque 1xyz".
          box->EdiInput->end(false);
          c.Act(box);
        },
        std::string(c.What) == "Enter" ? "inputbox" : QString());
    EXPECT_EQ(ShowInputBox("", "Nom du calque :", value), c.Expected) << c.What;
    EXPECT_EQ(value, c.Value) << c.What;
  }
}

// The field shows the default rather than the old value, and accepting it unchanged still
// overwrites "ancien".
TEST(InputBox, DefaultValueAndHeading) {
  std::string value = "ancien", heading;
  WhenShown([&](TMsgDlgForm* box) {
    heading = box->LblCaption->Caption();
    EXPECT_EQ(box->EdiInput->Text(), "défaut");
    box->BtnOk->click();
  });
  EXPECT_TRUE(ShowInputBoxDefault("Renommer", "Nouveau nom :", "défaut", value));
  EXPECT_EQ(value, "défaut");
  EXPECT_EQ(heading, "Renommer");
}

// The box opens with the keyboard (the input box on its field); Enter on a
// button reached by Tab presses that button, elsewhere the default one.
TEST(MessageBox, EnterPressesTheFocusedButtonElseTheDefault) {
  // At opening the box itself has the focus, so the first Tab reaches the first button. With Yes
  // and No, no Tab and one Tab both give Yes, by default and by focus, and two give No.
  const struct {
    int Buttons;
    int Tabs;  // presses of Tab before Enter
    int Expected;
  } cases[] = {
      {mbYes | mbNo, 0, mrYes},           {mbYes | mbNo, 1, mrYes},          {mbYes | mbNo, 2, mrNo},
      {mbYes | mbNo | mbCancel, 3, mrCancel}, {mbOK | mbCancel, 2, mrCancel}, {mbOK, 1, mrOk},
  };
  for (const auto& c : cases) {
    bool openedOnTheBox = false;  // no button focused: Enter is the default's
    WhenShown([&](TMsgDlgForm* box) {
      // focusWidget reports a widget only while one of the program's windows is active, so the
      // test waits for that first.
      ASSERT_TRUE(QTest::qWaitForWindowActive(box));
      openedOnTheBox = QApplication::focusWidget() == box;
      for (int i = 0; i < c.Tabs; ++i) Key(box, Qt::Key_Tab);
      Key(box, Qt::Key_Return);
    });
    EXPECT_EQ(ShowMessageBox("Continuer ?", mtConfirmation, c.Buttons), c.Expected) << c.Buttons << " " << c.Tabs;
    EXPECT_TRUE(openedOnTheBox) << c.Buttons;
  }
}

TEST(InputBox, OpensOnItsFieldAndEnterOnCancelCancels) {
  bool openedOnField = false;
  WhenShown([&](TMsgDlgForm* box) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    openedOnField = QApplication::focusWidget() == box->EdiInput && box->EdiInput->selectedText() == "Calque 1";
    // The opening selection covers the old text, so "Fond" replaces it. Two Tabs then lead from
    // the field over Ok to Cancel, and Enter there must discard the edit instead of pressing the
    // default button.
    QTest::keyClicks(box->EdiInput, "Fond");
    Key(box, Qt::Key_Tab);
    Key(box, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), box->BtnCancel);
    Key(box, Qt::Key_Return);
  });
  std::string value = "Calque 1";
  EXPECT_FALSE(ShowInputBox("", "Nom du calque :", value));
  EXPECT_EQ(value, "Calque 1");
  EXPECT_TRUE(openedOnField);
}
