/*
 * Tests a base form that remembers its control values between uses. A confirmed close writes
 * position, controls and extra values to an ini section named after the form, and the next show
 * reads them back; cancelling writes nothing. Further tests cover what the form reports to its
 * host window, its Enter and Escape handling, focus and small helpers. TTestDlgForm supplies
 * controls and counters, TValuesFile a private file, TFakeHost the main window's side. TValuesFile
 * is declared before the forms, so they are destroyed first and its settings hold for their whole
 * life.
 */
#include "widgets/DlgMain.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QtTestSupport.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "widgets/DialogHost.h"
#include "widgets/RememberedControl.h"

namespace fs = std::filesystem;

namespace {
// Stands in for the program's spin edit: an integer in a line edit.
class TFakeSpin : public QLineEdit, public TSpinEditControl {
 public:
  TFakeSpin(QWidget* parent, const char* name) : QLineEdit(parent) {
    setObjectName(name);
    OwnerForm(parent)->RegisterComponent(this);
    connect(this, &QLineEdit::textChanged, [this] { ++Changes; });
  }
  std::string RememberedText() const override { return IntToStr(int(SpinValue())); }
  void RestoreRememberedText(const std::string& text, bool quiet) override {
    SetSpinValue(StrToIntDef(text, 0), quiet);
  }
  // Reading clamps without touching the text: a typed 250 counts as 100 while the edit still shows
  // 250, and text that is no number counts as 0. The text itself is corrected when a value is set.
  double SpinValue() const override { return std::clamp(StrToIntDef(text().toStdString(), 0), 0, 100); }
  bool IsTextEmpty() const override { return text().isEmpty(); }
  void SetSpinValue(double value, bool quiet) override {
    // A quiet set blocks the edit's signals, so Changes does not move; a blocker on a null pointer
    // does nothing.
    QSignalBlocker b(quiet ? this : nullptr);
    setText(QString::number(std::clamp(int(value), 0, 100)));
  }
  int Changes = 0;
};

// A form with several sorts of control whose values can be remembered, plus some that must be left
// out: _EdiSkip, and _PnlSkip with the box inside it. Creation order matters, because the values
// are written in that order.
class TTestDlgForm : public TMainDialogForm {
 public:
  explicit TTestDlgForm(QWidget* parent = nullptr) : TMainDialogForm(parent) {
    setObjectName("TestDlgForm");
    SetClientSize(300, 220);
    EdiName = new TEdit(this, "EdiName");
    SetBounds(EdiName, 8, 8, 150, 21);
    CBFlag = new TCheckBox(this, "CBFlag");
    CBFlag->setText("Option");
    SetBounds(CBFlag, 8, 34, 150, 17);
    RGMode = new TRadioGroup(this, "RGMode");
    RGMode->setTitle("Mode");
    SetBounds(RGMode, 170, 8, 120, 80);
    RGMode->SetItems({"Un", "Deux", "Trois"});
    RGMode->SetItemIndex(0);
    CBList = new TComboBox(this, "CBList");
    CBList->SetItems({"Rouge", "Vert", "Bleu"});
    CBList->SetItemIndex(0);
    SetBounds(CBList, 8, 56, 150, 21);
    CBText = new TComboBox(this, "CBText");
    CBText->SetStyle(csDropDown);
    SetBounds(CBText, 8, 82, 150, 21);
    CBByText = new TComboBox(this, "CBByText");
    SetTag(CBByText, -771);
    CBByText->SetItems({"A4", "A5", "Lettre"});
    CBByText->SetItemIndex(0);
    SetBounds(CBByText, 170, 92, 120, 21);
    TBAmount = new TTrackBar(this, "TBAmount");
    TBAmount->setRange(0, 100);
    SetBounds(TBAmount, 8, 108, 150, 24);
    SpinSize = new TFakeSpin(this, "SpinSize");
    SpinSize->setText("10");
    SetBounds(SpinSize, 170, 118, 60, 21);
    Notes = new TMemo(this, "Notes");
    SetBounds(Notes, 8, 136, 150, 40);
    EdiSkip = new TEdit(this, "_EdiSkip");
    SetBounds(EdiSkip, 170, 144, 120, 21);
    PnlSkip = new TPanel(this, "_PnlSkip");
    SetBounds(PnlSkip, 170, 168, 120, 20);
    CBInside = new TCheckBox(PnlSkip, "CBInside");
    SetBounds(CBInside, 0, 0, 120, 17);
    BtnOk = new TButton(this, "BtnOk");
    BtnOk->SetCaption("Ok");
    SetBounds(BtnOk, 130, 190, 75, 25);
    BtnCancel = new TButton(this, "BtnCancel");
    BtnCancel->SetCaption("Annuler");
    SetBounds(BtnCancel, 215, 190, 75, 25);
    BtnOk->OnClick = [this] { CloseOk(); };
    OkButton = BtnOk;
    CancelButton = BtnCancel;
    // Has to match the size of Extra: the indexes passed to GetExtraParam and SetExtraParam go
    // straight into that array, and the values are stored as $Var0 and $Var1.
    ExtraParamCount = 2;
    TBAmount->OnChange = [this] { ++TrackChanges; };
    CBFlag->OnClick = [this] { ++FlagClicks; };
  }
  // Overrides the form's choice for Notes alone; for other controls include keeps the value it
  // came in with.
  void IncludeControl(QWidget* control, bool& include) override {
    if (control == Notes) include = IncludeNotes;
  }
  void GetExtraParam(int index, std::string& value) override { value = Extra[index]; }
  void SetExtraParam(int index, const std::string& value) override { Extra[index] = value; }
  void AfterShow() override { ++AfterShows; }

  TEdit* EdiName;
  TCheckBox* CBFlag;
  TRadioGroup* RGMode;
  TComboBox* CBList;
  TComboBox* CBText;
  TComboBox* CBByText;
  TTrackBar* TBAmount;
  TFakeSpin* SpinSize;
  TMemo* Notes;
  TEdit* EdiSkip;
  TPanel* PnlSkip;
  TCheckBox* CBInside;
  TButton* BtnOk;
  TButton* BtnCancel;
  bool IncludeNotes = false;
  std::string Extra[2];
  int TrackChanges = 0, FlagClicks = 0, AfterShows = 0;
};

// Keys go to the focus widget of the active window, as on a desktop.
void Activate(QWidget* w) {
  QApplication::setActiveWindow(w);
  // A failed ASSERT in a helper ends the helper, not the calling test, which runs on.
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A private dialog-values file per test; the settings are put back afterwards.
struct TValuesFile {
  std::string Path;
  TValuesFile() {
    // The folder carries the test's name, so tests do not see each other's values, and it is
    // removed first in case an aborted run left something behind.
    const fs::path dir = fs::path(TempFolder()) /
                         ("dlg-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    Path = (dir / "QuadrivelleDialogs.ini").string();
    SetDialogValuesFile(Path);
  }
  ~TValuesFile() {
    SetDialogValuesFile("");
    DialogParamsOn = true;
    fs::remove_all(fs::path(Path).parent_path());
  }
};

// The main window's side of the dialogs; picking an attached dialog makes it the tool dialog too.
struct TFakeHost : TDialogHost {
  QWidget* Main = nullptr;
  QWidget* Tool = nullptr;
  QWidget* Attached = nullptr;
  QWidget* ModalLike = nullptr;
  QWidget* MainWindow() override { return Main; }
  QWidget* ActiveToolDialog() override { return Tool; }
  QWidget* AttachedDialog() override { return Attached; }
  void SetActiveToolDialog(QWidget* w) override { Tool = w; }
  void SetAttachedDialog(QWidget* w) override {
    // Setting the same dialog again leaves Tool alone; a real change moves Tool along with it,
    // also to null when the attached dialog is cleared.
    if (w != Attached) {
      Attached = w;
      Tool = w;
    }
  }
  void SetModalLikeDialog(QWidget* w) override { ModalLike = w; }
  void UpdateActiveImageNow() override {}
  // Declared last, so the host is installed once the pointers are set and withdrawn before they
  // go.
  TScopedDialogHost Install{this};
};

// Gives the controls values that differ from the constructor's, so a restored value cannot be
// mistaken for a default. The outer spaces, the line break and the backslash exercise quoting and
// escaping in the file.
void Fill(TTestDlgForm& d) {
  d.EdiName->SetText("  Mon image  ");
  d.CBFlag->SetChecked(true);
  d.RGMode->SetItemIndex(2);
  d.CBList->SetItemIndex(1);
  d.CBText->SetText("texte libre");
  d.CBByText->SetItemIndex(2);
  d.TBAmount->SetPosition(42);
  d.SpinSize->setText("77");
  d.Extra[0] = "première\nligne \\ deux";
  d.Extra[1] = "x";
}
}  // namespace

TEST(DialogParams, OkThenReopenRestoresValuesAndPosition) {
  TValuesFile file;
  QPoint closedAt;
  {
    // This form is gone before the second one is created, so what the second one shows must have
    // come through the file.
    TTestDlgForm d;
    d.show();
    Fill(d);
    d.move(123, 87);
    closedAt = d.pos();
    SaveScreen(&d, "dialog_base_filled");
    QTest::mouseClick(d.BtnOk, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(d.Confirmed);
  }
  const std::string text = ReadAll(file.Path);
  EXPECT_NE(text.find("[TestDlgForm]"), std::string::npos);
  EXPECT_EQ(text.find("_EdiSkip"), std::string::npos);
  // CBInside has an ordinary name; it is left out because its parent _PnlSkip is.
  EXPECT_EQ(text.find("CBInside"), std::string::npos);
  EXPECT_EQ(text.find("Notes"), std::string::npos);
  // Order: position, controls in creation order, then extra values.
  EXPECT_LT(text.find("$Left"), text.find("$Top"));
  EXPECT_LT(text.find("$Top"), text.find("EdiName"));
  EXPECT_LT(text.find("EdiName"), text.find("CBFlag"));
  EXPECT_LT(text.find("SpinSize"), text.find("$Var0"));
  // The quotes mark where the value begins and ends, so its outer spaces survive.
  EXPECT_NE(text.find("EdiName=\"  Mon image  \""), std::string::npos);

  TTestDlgForm d;
  d.show();
  EXPECT_EQ(d.EdiName->Text(), "  Mon image  ");
  EXPECT_TRUE(d.CBFlag->Checked());
  EXPECT_EQ(d.RGMode->ItemIndex(), 2);
  EXPECT_EQ(d.CBList->ItemIndex(), 1);
  EXPECT_EQ(d.CBText->Text(), "texte libre");
  EXPECT_EQ(d.CBByText->Text(), "Lettre");
  EXPECT_EQ(d.TBAmount->Position(), 42);
  EXPECT_EQ(d.SpinSize->text(), "77");
  EXPECT_EQ(d.Extra[0], "première\nligne \\ deux");
  EXPECT_EQ(d.Extra[1], "x");
  EXPECT_EQ(d.pos(), closedAt);
  EXPECT_EQ(d.AfterShows, 1);
  // Values come back quietly (flag 32), except for track bars without flag 64.
  EXPECT_EQ(d.FlagClicks, 0);
  EXPECT_EQ(d.TrackChanges, 1);
  SaveScreen(&d, "dialog_base_restored");
}

TEST(DialogParams, CancelWritesNothingAndKeepsLastConfirmedValues) {
  TValuesFile file;
  TTestDlgForm d;
  d.show();
  Fill(d);
  d.BtnOk->click();
  const std::string before = ReadAll(file.Path);

  // Three ways to cancel: the button, the Escape key and closing the window. The unary plus turns
  // the lambdas, which have different types, into one function pointer type so that they fit one
  // list.
  for (auto cancel : {+[](TTestDlgForm& f) { f.BtnCancel->click(); },
                      +[](TTestDlgForm& f) {
                        Activate(&f);
                        f.EdiName->setFocus();
                        QTest::keyClick(f.EdiName, Qt::Key_Escape);
                      },
                      +[](TTestDlgForm& f) { f.close(); }}) {
    d.show();
    d.EdiName->SetText("changé");
    d.TBAmount->SetPosition(5);
    cancel(d);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Confirmed);
    EXPECT_EQ(ReadAll(file.Path), before);
    // Showing again must bring back the last confirmed values, not the ones entered before the
    // cancel; the plain hide afterwards confirms nothing either.
    d.show();
    EXPECT_EQ(d.EdiName->Text(), "  Mon image  ");
    EXPECT_EQ(d.TBAmount->Position(), 42);
    d.hide();
  }
}

TEST(DialogParams, MemoryOffReadsAndWritesNothing) {
  TValuesFile file;
  DialogParamsOn = false;
  TTestDlgForm d;
  d.show();
  Fill(d);
  d.BtnOk->click();
  EXPECT_FALSE(FileExists(file.Path));
  d.show();  // keeps the values of its previous use
  EXPECT_EQ(d.TBAmount->Position(), 42);
  d.hide();
}

TEST(DialogParams, AbsentMarkersBadIndexesAndEscapes) {
  TValuesFile file;
  {
    TIniFile ini(file.Path);
    // Unusable values and what they lead to: ERR!, index 7 among three items, index -5 and an
    // empty flag leave the control as it was, abc sets the track bar to 0, and an unknown text for
    // CBByText leaves no item selected.
    ini.WriteString("TestDlgForm", "EdiName", "ERR!");
    ini.WriteString("TestDlgForm", "RGMode", "7");
    ini.WriteString("TestDlgForm", "CBList", "-5");
    ini.WriteString("TestDlgForm", "CBFlag", "");
    ini.WriteString("TestDlgForm", "TBAmount", "abc");
    ini.WriteString("TestDlgForm", "CBByText", "Absent");
    ini.WriteString("TestDlgForm", "Notes", "\"ligne 1\\nligne 2\"");
    ini.WriteString("TestDlgForm", "$Left", "gauche");
  }
  TTestDlgForm d;
  d.IncludeNotes = true;
  d.EdiName->SetText("garde");
  d.CBFlag->SetChecked(true);
  d.TBAmount->SetPosition(9);
  d.show();
  // Hidden without OK, so this position is not saved; it is the current one that the unreadable
  // $Left must leave alone.
  d.move(40, 50);
  d.hide();
  const QPoint before = d.pos();
  d.show();
  EXPECT_EQ(d.EdiName->Text(), "garde");
  EXPECT_EQ(d.RGMode->ItemIndex(), 0);
  EXPECT_EQ(d.CBList->ItemIndex(), 0);
  EXPECT_TRUE(d.CBFlag->Checked());
  EXPECT_EQ(d.TBAmount->Position(), 0);
  EXPECT_EQ(d.CBByText->ItemIndex(), -1);
  EXPECT_EQ(d.Notes->Text(), "ligne 1\nligne 2");
  EXPECT_EQ(d.pos(), before);  // a position that is not a number keeps the current one

  // A memo's line breaks cannot split the file.
  d.Notes->SetText("a\nb\nc");
  d.CBByText->SetItemIndex(1);
  d.BtnOk->click();
  TTestDlgForm again;
  again.IncludeNotes = true;
  again.show();
  EXPECT_EQ(again.Notes->Text(), "a\nb\nc");
  EXPECT_EQ(again.CBByText->Text(), "A5");
  const TIniFile ini(file.Path);
  // Two position values, nine controls with Notes included, and two extra values make 13; a line
  // break written raw could have changed that count.
  EXPECT_EQ(ini.ReadSection("TestDlgForm").size(), 13u);
}

TEST(DialogParams, FileThatCannotBeWrittenIsSwallowed) {
  TValuesFile file;
  fs::create_directories(file.Path);  // a folder where the file should be
  TTestDlgForm d;
  d.show();
  Fill(d);
  EXPECT_NO_THROW(d.BtnOk->click());
  EXPECT_FALSE(d.isVisible());
  d.show();
  EXPECT_EQ(d.TBAmount->Position(), 42);
  d.hide();
}

TEST(DialogParams, ParamsFileNameInTheValuesFolder) {
  TValuesFile file;
  TTestDlgForm d;
  // A bare name takes the place of the common file but stays in its folder, as the two checks at
  // the end show.
  d.ParamsFileName = "Preset1.ini";
  d.show();
  Fill(d);
  d.BtnOk->click();
  EXPECT_FALSE(FileExists(file.Path));
  EXPECT_TRUE(FileExists(ExtractFilePath(file.Path) + "Preset1.ini"));
}

TEST(DialogParams, PositionBeyondTheScreenIsKeptOnIt) {
  TValuesFile file;
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  {
    TIniFile ini(file.Path);
    ini.WriteString("TestDlgForm", "$Left", IntToStr(screen.width() + 500));
    ini.WriteString("TestDlgForm", "$Top", "-30");
  }
  TTestDlgForm d;
  d.show();
  // Saved coordinates are pulled back to leave 4 pixels at the screen edge: the form's right side
  // ends at width - 4, and a top of -30 becomes 4.
  EXPECT_EQ(d.x() + d.width(), screen.width() - 4);
  EXPECT_EQ(d.y(), 4);
  d.hide();
}

TEST(DialogBase, CentredOverTheMainWindowAtFirstShow) {
  TValuesFile file;
  QWidget main;
  main.setGeometry(100, 80, 600, 400);
  TFakeHost host;
  host.Main = &main;
  TTestDlgForm d;
  d.show();
  // No position has been saved yet, so the form is centred: without frames, 300 by 220 over 600 by
  // 400 at (100, 80) lands at x = 100 + 150 = 250 and y = 80 + 90 = 170.
  const QRect m = main.frameGeometry();
  EXPECT_EQ(d.x(), m.left() + (m.width() - d.width()) / 2);
  EXPECT_EQ(d.y(), m.top() + (m.height() - d.height()) / 2);
  d.hide();
}

TEST(DialogBase, RegistersWithTheMainWindowWhileShown) {
  TValuesFile file;
  TFakeHost host;
  QWidget*& tool = host.Tool;
  QWidget*& attached = host.Attached;
  QWidget*& modalLike = host.ModalLike;

  QWidget earlier;
  attached = tool = &earlier;
  TTestDlgForm d;
  // Mode 2 takes the tool slot and clears the attached one while shown, mode 1 uses the modal-like
  // slot, and mode 3 becomes the attached dialog. Hiding puts the earlier holders back.
  d.DialogMode = 2;
  d.show();
  EXPECT_EQ(tool, &d);
  EXPECT_EQ(attached, nullptr);
  d.hide();
  EXPECT_EQ(attached, &earlier);  // what was there before comes back as what it was
  EXPECT_EQ(tool, &earlier);

  d.DialogMode = 1;
  d.show();
  EXPECT_EQ(modalLike, &d);
  d.hide();
  EXPECT_EQ(modalLike, nullptr);
  EXPECT_EQ(attached, &earlier);

  attached = nullptr;
  tool = nullptr;
  d.DialogMode = 3;
  d.show();
  EXPECT_EQ(attached, &d);
  d.hide();
  EXPECT_EQ(attached, nullptr);
  EXPECT_EQ(tool, nullptr);
}

TEST(DialogBase, EnterAndEscapeKeys) {
  TValuesFile file;
  TTestDlgForm d;
  d.show();
  Activate(&d);
  EXPECT_TRUE(d.HandleKeys);
  // Enter in a spin edit settles it and moves to the OK button without pressing it.
  d.SpinSize->setFocus();
  d.SpinSize->setText("250");
  // Taken after setText, so the later comparison counts just the correction from 250 to 100 that
  // Enter makes.
  const int changes = d.SpinSize->Changes;
  QTest::keyClick(d.SpinSize, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.SpinSize->text(), "100");
  EXPECT_GT(d.SpinSize->Changes, changes);  // through the ordinary setter
  EXPECT_EQ(QApplication::focusWidget(), d.BtnOk);
  // Enter in a memo breaks the line.
  d.IncludeNotes = true;
  d.Notes->setFocus();
  QTest::keyClicks(d.Notes, "a");
  QTest::keyClick(d.Notes, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.Notes->Text(), "a\n");
  // Elsewhere Enter presses OK.
  d.EdiName->setFocus();
  QTest::keyClick(d.EdiName, Qt::Key_Return);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.Confirmed);
  // Escape presses Cancel, whose default handler closes.
  d.show();
  Activate(&d);
  d.EdiName->setFocus();
  QTest::keyClick(d.EdiName, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_FALSE(d.Confirmed);
}

TEST(DialogBase, EmptySpinEditFallsBackToItsFirstValue) {
  TValuesFile file;
  DialogParamsOn = false;
  TTestDlgForm d;
  d.show();
  // At show the form keeps the edit's first value in its tag; an edit left empty gets that value
  // back at hide. The memory is off, so the file plays no part.
  EXPECT_EQ(Tag(d.SpinSize), 10);
  d.SpinSize->setText("");
  EXPECT_TRUE(d.HasEmptySpinEdit());
  d.hide();
  EXPECT_EQ(d.SpinSize->text(), "10");
  EXPECT_FALSE(d.HasEmptySpinEdit());
}

TEST(DialogBase, ShowAndWaitReturnsWhenHidden) {
  TValuesFile file;
  TTestDlgForm d;
  bool shownInLoop = false;
  // Queued beforehand because ShowAndWait does not return until the form is hidden; the timer runs
  // in its loop and presses OK, without which the wait would not end.
  QTimer::singleShot(0, [&] {
    shownInLoop = d.isVisible() && !d.isModal();
    SaveScreen(&d, "dialog_base_show_and_wait");
    d.BtnOk->click();
  });
  d.ShowAndWait();
  EXPECT_TRUE(shownInLoop);
  EXPECT_TRUE(d.Confirmed);
  EXPECT_FALSE(QGuiApplication::overrideCursor());
}

TEST(DialogBase, SuspendShowHideSkipsEverything) {
  TValuesFile file;
  TTestDlgForm d;
  d.SuspendShowHide = true;
  d.show();
  EXPECT_EQ(d.AfterShows, 0);
  Fill(d);
  // Set by hand so that the hide looks confirmed; with the suspension on it must still save
  // nothing.
  d.Confirmed = true;
  d.hide();
  EXPECT_FALSE(FileExists(file.Path));
}

TEST(DialogBase, CreateDialogOnce) {
  TTestDlgForm* ref = nullptr;
  TTestDlgForm* first = CreateDialogOnce(ref);
  EXPECT_EQ(first, ref);
  EXPECT_EQ(CreateDialogOnce(ref), first);
  FreeKeptDialogs();
}

TEST(DialogBase, DialogFontFromText) {
  const std::string name = DialogFontName;
  const int size = DialogFontSize;
  const QString installed = QFontDatabase::families().value(0);
  ASSERT_FALSE(installed.isEmpty());
  // An unknown font changes neither name nor size. A known one is taken without the spaces around
  // it, a size of 30 is cut to 12, and a size that is no number becomes 8.
  SetDialogFontFromText("Police Inexistante, 11");
  EXPECT_EQ(DialogFontName, name);
  EXPECT_EQ(DialogFontSize, size);
  SetDialogFontFromText(" " + installed.toStdString() + " , 30");
  EXPECT_EQ(DialogFontName, installed.toStdString());
  EXPECT_EQ(DialogFontSize, 12);
  SetDialogFontFromText(installed.toStdString() + ",x");
  EXPECT_EQ(DialogFontSize, 8);
  DialogFontName = name;
  DialogFontSize = size;
}

TEST(DialogBase, QuietRadioGroupAndToolButtons) {
  TTestDlgForm d;
  int clicks = 0;
  d.RGMode->OnClick = [&] { ++clicks; };
  SetRadioGroupIndexQuiet(d.RGMode, 1);
  EXPECT_EQ(d.RGMode->ItemIndex(), 1);
  EXPECT_EQ(clicks, 0);
  d.RGMode->SetItemIndex(2);
  EXPECT_EQ(clicks, 1);

  QToolBar bar;
  QAction* a = bar.addAction("a");
  QAction* b = bar.addAction("b");
  QAction* c = bar.addAction("c");
  SetTag(a, 5);
  SetTag(c, 5);
  b->setProperty("ImageIndex", 3);
  a->setCheckable(true);
  a->setChecked(true);
  EXPECT_EQ(FindDownToolButton(&bar, nullptr), a);
  // Both a and c carry tag 5 and the later one is returned; when nothing matches, the last
  // argument is the answer.
  EXPECT_EQ(FindToolButtonByTag(&bar, 5, nullptr), c);
  EXPECT_EQ(FindToolButtonByTag(&bar, 6, b), b);
  EXPECT_EQ(FindToolButtonByImage(&bar, 3, nullptr), b);
}

// A dialog takes the keyboard when it shows: on the control its show picks
// (OK by default), else on its first control in tab order, text selected as
// Tab selects it; Enter on a focused push button presses that button.
TEST(DialogBase, ShowsWithTheKeyboardOnItsControl) {
  TValuesFile file;
  DialogParamsOn = false;
  QWidget main;
  main.show();
  // Window activation arrives through the event queue, so the queue is run before the active
  // window or the focus is checked; the same holds after the shows below.
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);

  TTestDlgForm withOk;
  withOk.show();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &withOk);
  EXPECT_EQ(QApplication::focusWidget(), withOk.BtnOk);
  withOk.hide();

  // Without OK or a default control: the first control in tab order.
  TTestDlgForm plain;
  plain.OkButton = nullptr;
  plain.CancelButton = nullptr;
  plain.EdiName->SetText("Sans titre");
  plain.show();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &plain);
  EXPECT_EQ(QApplication::focusWidget(), plain.EdiName);
  EXPECT_EQ(plain.EdiName->selectedText(), "Sans titre");
  SaveScreen(&plain, "dialog_base_first_control_focused");
  // Shown again after another window had the keyboard: still its control.
  plain.hide();
  main.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &main);
  plain.show();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), plain.EdiName);
}

TEST(DialogBase, EnterPressesTheFocusedButtonElseOk) {
  TValuesFile file;
  DialogParamsOn = false;
  const struct {
    const char* Focus;
    int Key;
    bool Closed, Confirmed;
  } cases[] = {
      {"BtnOk", Qt::Key_Return, true, true},      {"BtnCancel", Qt::Key_Return, true, false},
      {"BtnCancel", Qt::Key_Enter, true, false},  {"CBFlag", Qt::Key_Return, true, true},
      {"BtnCancel", Qt::Key_Space, true, false},  {"BtnOk", Qt::Key_Escape, true, false},
  };
  // One form serves the cases in turn, so Confirmed, true after the first, has to be false again
  // after the second.
  TTestDlgForm d;
  for (const auto& c : cases) {
    d.show();
    Activate(&d);
    d.findChild<QWidget*>(c.Focus)->setFocus(Qt::TabFocusReason);
    // Key_Enter is the keypad key and Qt reports it with the keypad modifier, so the simulated
    // press carries it too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(c.Key),
                    c.Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(!d.isVisible(), c.Closed) << c.Focus << " " << c.Key;
    EXPECT_EQ(d.Confirmed, c.Confirmed) << c.Focus << " " << c.Key;
    // Keeps a failed case from spoiling the next one, which has to start from a hidden form.
    d.hide();
  }
}
