// The batch dialog headless: page locks, the folder warning, the filters,
// the size unit, the custom selection, its memory, the summary and its pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>

#include "../support/QtTestSupport.h"
#include "BoxAnswerer.h"
#include "extras/batch/AutoForm.h"
#include "platform/qt/Controls.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgMain.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

namespace fs = std::filesystem;

namespace {

// Drives a shown batch dialog over a temporary source folder holding three pictures and a text
// file, and checks what its pages, lists and summary then say. SetUp builds the folders and the
// form, tests act by clicking tabs and setting controls, and Boxes collects the message texts in
// order. A test that counts messages clears Boxes.Texts between its stages. The later pages open
// once a source with files and an export folder are chosen, so most longer tests begin with those
// two calls.
struct AutoFormTest : testing::Test {
  QTemporaryDir Dir;
  std::string Src, Out;
  std::unique_ptr<TAutoForm> Form;
  TBoxAnswerer Boxes;
  // Read when the fixture is constructed, before SetUp switches the flag off, so it holds the
  // value to put back.
  bool ParamsWere = DialogParamsOn;

  void SetUp() override {
    // Has to precede the construction and first show of the form, which would otherwise run with
    // the flag as the previous code left it.
    DialogParamsOn = false;
    Src = Dir.path().toStdString() + "/src";
    Out = Dir.path().toStdString() + "/out";
    fs::create_directories(Src);
    fs::create_directories(Out);
    // Each stream is a temporary that closes at the end of its statement, so the files are on disk
    // before the form looks. The names are created out of order, while the list is expected
    // sorted.
    for (const char* N : {"b.png", "a.jpg", "c.gif", "notes.txt"}) std::ofstream(Src + "/" + N) << "x";
    Form = std::make_unique<TAutoForm>();
    Form->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form is destroyed while the flag still has the test's value. The flag is global and
    // outlives the fixture, so it is restored last.
    Form.reset();
    DialogParamsOn = ParamsWere;
  }
  // A click on the tab of that page, as the user makes it.
  void ClickTab(int Page) {
    // tabRect is empty for a hidden tab, so Page must be a visible one.
    QTabBar* Bar = Form->PageControl->tabBar();
    QTest::mouseClick(Bar, Qt::LeftButton, {}, Bar->tabRect(Page).center());
    QApplication::processEvents();
  }
  std::vector<std::string> Files() {
    std::vector<std::string> R;
    for (int I = 0; I < Form->FileListBox->count(); ++I) R.push_back(Form->FileListBox->item(I)->text().toStdString());
    return R;
  }
};

// Compared as whole strings, so a changed accent or space in the dialog's text fails the tests.
const char* NoFiles = "Aucun fichier à traiter !";
const char* NoExport = "Le dossier d'export n'est pas défini !";

}  // namespace

TEST_F(AutoFormTest, PagesStayLockedWithTheSameMessageAtEveryAttempt) {
  // Three attempts give three messages: the lock reports again each time, even for the page tried
  // first.
  for (int Page : {TAutoForm::pgImage, TAutoForm::pgActions, TAutoForm::pgImage}) ClickTab(Page);
  EXPECT_EQ(Boxes.Texts, (std::vector<std::string>{NoFiles, NoFiles, NoFiles}));
  EXPECT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgFichiers);

  Form->ChooseSourceFolder(Src);
  // Cleared so that the next comparison counts just the messages of the second stage, where the
  // source is set and the export folder is what is missing.
  Boxes.Texts.clear();
  ClickTab(TAutoForm::pgFiltres);
  ClickTab(TAutoForm::pgFiltres);
  EXPECT_EQ(Boxes.Texts, (std::vector<std::string>{NoExport, NoExport}));
  EXPECT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgFichiers);

  Form->ChooseExportFolder(Out);
  Boxes.Texts.clear();
  ClickTab(TAutoForm::pgActions);
  EXPECT_TRUE(Boxes.Texts.empty());
  EXPECT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgActions);
  EXPECT_TRUE(Form->BtnAction->isEnabled());
  // From any page: with the selection on and nothing selected there is nothing to process.
  Form->CBSelPerso->click();
  EXPECT_EQ(Form->CountBatchFiles(), 0);
  // The refusal leaves the user on the page he was on, here pgActions, and does not send him back
  // to the first page.
  ClickTab(TAutoForm::pgImage);
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>{NoFiles});
  EXPECT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgActions);
}

TEST_F(AutoFormTest, IdenticalFoldersWarnOncePerFolderChoice) {
  Form->ChooseSourceFolder(Src);
  // The same folder written another way: a trailing "/" and a "..".
  Form->ChooseExportFolder(Src + "/../src/");
  ClickTab(TAutoForm::pgImage);
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_NE(Boxes.Texts[0].find("Les dossiers source et destination sont identiques."), std::string::npos);
  EXPECT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgImage);  // it does not block
  // Going back and forth without a new folder choice adds no second warning.
  ClickTab(TAutoForm::pgFichiers);
  ClickTab(TAutoForm::pgImage);
  EXPECT_EQ(Boxes.Texts.size(), 1u);
  ClickTab(TAutoForm::pgFichiers);
  // Choosing a folder arms the warning again, although it is the same folder as before in a
  // plainer spelling. The count goes from 1 to 2.
  Form->ChooseExportFolder(Src);
  ClickTab(TAutoForm::pgImage);
  EXPECT_EQ(Boxes.Texts.size(), 2u);
  // Case counts on Linux: another case is another folder.
  ClickTab(TAutoForm::pgFichiers);
  // Needs a file system that tells "src" from "SRC"; on another one both names would be a single
  // folder and the warning would return.
  const std::string Upper = Dir.path().toStdString() + "/SRC";
  fs::create_directories(Upper);
  Form->ChooseExportFolder(Upper);
  ClickTab(TAutoForm::pgImage);
  EXPECT_EQ(Boxes.Texts.size(), 2u);
}

TEST_F(AutoFormTest, TheFileListFollowsTheFilter) {
  Form->ChooseSourceFolder(Src);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.jpg", "b.png", "c.gif"}));
  // Kept to check at the end that the standard entries come back in full.
  const int Standard = Form->CmbFilter->count();
  EXPECT_GT(Standard, 2);
  Boxes.Answers.clear();
  // The custom mask is typed into the input box.
  QTimer::singleShot(20, [] {
    // Runs inside the event loop of the modal input box, so the timer has to be armed before
    // SetSourceFilter, which returns after the box closes. With no box open the lambda does
    // nothing.
    if (TMsgDlgForm* Box = CurrentMessageBox()) {
      Box->EdiInput->setText("*.gif;*.txt");
      Box->BtnOk->click();
    }
  });
  Form->SetSourceFilter(true);
  // A custom mask replaces the standard entries by a single one; it is not appended to them.
  EXPECT_EQ(Form->CmbFilter->count(), 1);
  EXPECT_EQ(Form->CmbFilter->Text(), "Filtre personnalisé (*.gif;*.txt)");
  EXPECT_EQ(Files(), (std::vector<std::string>{"c.gif", "notes.txt"}));
  QTimer::singleShot(20, [] {
    if (TMsgDlgForm* Box = CurrentMessageBox()) {
      Box->EdiInput->setText("");
      Box->BtnOk->click();
    }
  });
  // An empty mask drops the custom filter and brings the standard list back.
  Form->SetSourceFilter(true);
  EXPECT_EQ(Form->CmbFilter->count(), Standard);
  EXPECT_EQ(Form->CustomMask(), "");
}

TEST_F(AutoFormTest, PercentAndBackGivesTheRememberedSize) {
  Form->ChkRedim->click();
  Form->SELargeurImage->SetValue(1234);
  Form->SEHauteurImage->SetValue(77);
  // Index 1 is percent and index 0 is pixels. Changing to percent starts both values at 100
  // whatever the pixel size was.
  Form->CmbUnite->setCurrentIndex(1);
  EXPECT_EQ(Form->SELargeurImage->Value(), 100);
  EXPECT_EQ(Form->SEHauteurImage->Value(), 100);
  // In percent with the proportions kept, one value follows the other.
  Form->SELargeurImage->SetValue(40);
  EXPECT_EQ(Form->SEHauteurImage->Value(), 40);
  Form->CmbUnite->setCurrentIndex(0);
  // The remembered size is 800 x 600, not the 1234 x 77 typed before the change to percent.
  EXPECT_EQ(Form->SELargeurImage->Value(), 800);
  EXPECT_EQ(Form->SEHauteurImage->Value(), 600);
}

TEST_F(AutoFormTest, EnablingRules) {
  EXPECT_FALSE(Form->SELargeurOmbre->isEnabled());
  Form->ChkOmbre->SetChecked(true);
  // The shadow width needs both boxes: the shadow alone is not enough until the work area is
  // switched on too.
  EXPECT_FALSE(Form->SELargeurOmbre->isEnabled());
  Form->ChkZoneTravail->click();
  EXPECT_TRUE(Form->SELargeurOmbre->isEnabled());
  EXPECT_TRUE(Form->ToolBar->isEnabled());
  // isVisibleTo asks whether the control would show together with the form, so it tells a control
  // hidden by the rules from one whose window is merely not shown.
  EXPECT_TRUE(Form->TrbCompress->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->CmbNbCouleurs->isVisibleTo(Form.get()));
  // Index 4 is PNG: the compression slider gives way to the number of colours.
  Form->CmbFormatExport->setCurrentIndex(4);
  EXPECT_FALSE(Form->TrbCompress->isVisibleTo(Form.get()));
  EXPECT_TRUE(Form->CmbNbCouleurs->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->LblExemple->Caption(), "Exemple : Image0001.png");
  // The example follows the text even while the field is disabled, and a "/" becomes "_", so "a/b"
  // gives a_b0001.png.
  Form->EdiSequence->setText("a/b");
  EXPECT_EQ(Form->LblExemple->Caption(), "Exemple : a_b0001.png");
  EXPECT_FALSE(Form->EdiSequence->isEnabled());
  Form->ChkSequence->click();
  EXPECT_TRUE(Form->EdiSequence->isEnabled());
}

TEST_F(AutoFormTest, UnsavedChangesAreGoneAtTheNextShow) {
  DialogParamsOn = true;
  const std::string Ini = Dir.path().toStdString() + "/dialogs.ini";
  SetDialogValuesFile(Ini);
  // SetUp showed the form with the flag off. Hiding and showing it again makes this show the first
  // one that works with the values file.
  Form->hide();
  Form->show();
  QApplication::processEvents();
  Form->ChkFlou->SetChecked(true);
  Form->TrbGamma->SetPosition(17);
  Form->ChkZoneTravail->click();
  Form->ToolBar->Button(2)->click();
  // The answer is queued before BtnParamsClick, which does not return until its box is answered.
  Boxes.Answers = {6};
  Form->BtnParamsClick();
  // From here on nothing is saved; these changes are the ones the next show must throw away.
  Form->ChkFlou->SetChecked(false);
  Form->ChkSepia->SetChecked(true);
  Form->TrbGamma->SetPosition(3);
  Form->ToolBar->Button(8)->click();
  // Proves that the click reached the form, so finding 2 again after the next show means a real
  // reset.
  EXPECT_EQ(Form->AnchorCode, 8);
  Form->hide();
  Form->show();
  QApplication::processEvents();
  EXPECT_TRUE(Form->ChkFlou->Checked());
  EXPECT_FALSE(Form->ChkSepia->Checked());
  EXPECT_EQ(Form->TrbGamma->Position(), 17);
  EXPECT_EQ(Form->AnchorCode, 2);
  EXPECT_EQ(Form->ToolBar->Anchor(), 2);
  std::ifstream F(Ini);
  std::string Text((std::istreambuf_iterator<char>(F)), {});
  EXPECT_NE(Text.find("$Var0=2"), std::string::npos);
  EXPECT_NE(Text.find("$Left"), std::string::npos);
  // TearDown restores the flag but not the file name, so the test resets that itself before the
  // temporary folder goes.
  SetDialogValuesFile("");
}

TEST_F(AutoFormTest, SummaryOfAFullSettingsTable) {
  Form->ChooseSourceFolder(Src);
  Form->ChooseExportFolder(Out);
  Form->CmbFormatExport->setCurrentIndex(4);
  Form->CmbNbCouleurs->setCurrentIndex(2);
  Form->ChkSequence->click();
  Form->EdiSequence->setText("Vac");
  Form->ChkRedim->click();
  Form->ChkRedimOptimiser->click();
  Form->ChkCadre->click();
  // The low byte of a colour is red, so 0x0080FF is red FF, green 80, blue 00 and the summary
  // prints #FF8000.
  Form->ColorEditCadre->SetColor(0x0080FF);
  // A width of 1 brings out the singular "1 pixel"; the shadow line shows the plural.
  Form->SELargeurCadre->SetValue(1);
  Form->ChkExterieur->click();
  Form->ChkZoneTravail->click();
  Form->SELargeurZone->SetValue(640);
  Form->SEHauteurZone->SetValue(480);
  Form->ChkOmbre->click();
  Form->ChkDpi->click();
  Form->SEDpi->SetValue(300);
  Form->TrbLuminosite->SetPosition(20);
  Form->CmbCoucheLum->setCurrentIndex(1);
  // The slider counts tenths, so 15 is printed as 1.50.
  Form->TrbGamma->SetPosition(15);
  // Clicked in another order than the summary lists them, which follows its own fixed order and
  // not that of the clicks.
  for (TCheckBox* C : {Form->ChkSepia, Form->ChkAdoucir, Form->ChkBruit}) C->click();
  Form->ChkFiltre->click();
  Form->ChkInverser->click();
  Form->ChkRotation->click();
  Form->RdbRotation3->click();
  Form->ChkSymetrie->click();
  Form->ChkTube->SetChecked(true);
  Form->ChkCopyright->SetChecked(true);
  // The summary is read after this page is opened, so all settings have to be made before the
  // click.
  ClickTab(TAutoForm::pgActions);
  // The sequence runs to Vac0003 because the three pictures count and notes.txt does not. The 800
  // x 600 size, white background, 7 pixel shadow and 30% opacity are not set above: they are the
  // form's own start values. Contrast and saturation stay untouched and therefore have no line.
  const std::string Want = "Dossier source : " + Src + "\n"
                           "- 3 images\n"
                           "\n"
                           "Dossier d'export : " + Out + "\n"
                           "- Format d'export : PNG (*.png)\n"
                           "- 16 couleurs\n"
                           "\n"
                           "Séquence :\n"
                           "- Vac0001.png ==> Vac0003.png\n"
                           "\n"
                           "Taille de l'image :\n"
                           "- 800 x 600 pixels\n"
                           "- Conserver les proportions\n"
                           "\n"
                           "Encadrement :\n"
                           "- Couleur : #FF8000\n"
                           "- Largeur : 1 pixel\n"
                           "- Extérieur\n"
                           "\n"
                           "Taille de la zone de travail :\n"
                           "- 640 x 480 pixels\n"
                           "- Fond : #FFFFFF\n"
                           "- Ombre portée : 7 pixels\n"
                           "\n"
                           "Forcer DPI :\n"
                           "- 300.00\n"
                           "\n"
                           "Réglage :\n"
                           "- Luminosité : 20% (Rouge)\n"
                           "- Correction gamma : 1.50\n"
                           "\n"
                           "Filtre :\n"
                           "- Adoucir\n"
                           "- Ajouter du bruit\n"
                           "- Sépia\n"
                           "\n"
                           "Filtre coloré :\n"
                           "- Couleur : #800000\n"
                           "- Opacité : 30%\n"
                           "- Inverser\n"
                           "\n"
                           "Transformation :\n"
                           "- Rotation 180°\n"
                           "- Symétrie verticale";
  EXPECT_EQ(Form->MemRapport->Text(), Want);
  // The hidden pages' boxes, checked above, add no line; their pages stay hidden.
  EXPECT_FALSE(Form->PageControl->isTabVisible(TAutoForm::pgTube));
  EXPECT_FALSE(Form->PageControl->isTabVisible(TAutoForm::pgCopyright));
}

TEST_F(AutoFormTest, GrabsOfTheEightPages) {
  Form->ChooseSourceFolder(Src);
  Form->ChooseExportFolder(Out);
  for (int P = 0; P < 8; ++P) {
    // Some pages are hidden by default, and a hidden tab has to be made visible before its page
    // can be grabbed.
    Form->PageControl->setTabVisible(P, true);
    Form->PageControl->SetActivePageIndex(P);
    QApplication::processEvents();
    EXPECT_FALSE(SaveScreen(Form.get(), QString("batch-page-%1").arg(P)).isEmpty());
  }
}

TEST_F(AutoFormTest, EveryPageShowsItsWholeCaptionsAndTheFiltersKeepTheirColumns) {
  const QStringList Cut = ClippedCaptions(Form.get());
  EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  // The filters stay three columns of four, in their order, none over another.
  const TCheckBox* Grid[4][3] = {{Form->ChkAdoucir, Form->ChkFlouInt, Form->ChkFlou},
                                 {Form->ChkContoursNet, Form->ChkDurcir, Form->ChkNegatif},
                                 {Form->ChkBruit, Form->ChkRelief, Form->ChkScanlines},
                                 {Form->ChkAutoLevels, Form->ChkAutoCtr, Form->ChkSepia}};
  for (int Row = 0; Row < 4; ++Row)
    for (int Col = 0; Col < 3; ++Col) {
      const TCheckBox* B = Grid[Row][Col];
      SCOPED_TRACE(B->objectName().toStdString());
      // The first row sets the column positions and the other rows must match them exactly.
      EXPECT_EQ(B->x(), Grid[0][Col]->x());
      if (Row > 0) EXPECT_GT(B->y(), Grid[Row - 1][Col]->y());
      // Qt's right() is x + width - 1, so two boxes that touch still pass and an overlap of one
      // pixel fails.
      if (Col > 0) EXPECT_LE(Grid[Row][Col - 1]->geometry().right(), B->x());
      EXPECT_GE(B->width(), B->sizeHint().width());
    }
  Form->ChooseSourceFolder(Src);
  Form->ChooseExportFolder(Out);
  Form->PageControl->SetActivePageIndex(TAutoForm::pgFiltres);
  QApplication::processEvents();
  SaveScreen(Form.get(), "batch-filters-whole-captions");
}

// The dialog opens with the keyboard on the source folder. Enter presses the
// push button that has the focus; the dialog has no default button, so Enter
// elsewhere presses none. Escape closes it from anywhere.
TEST_F(AutoFormTest, EnterPressesTheFocusedButtonAndEscapeCloses) {
  // Qt reports a focus widget for the active window alone, so the focus check has to wait for
  // activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  EXPECT_EQ(QApplication::focusWidget(), Form->EdiDirSrc);
  Form->ChooseSourceFolder(Src);
  Form->ChooseExportFolder(Out);
  int Runs = 0, Saves = 0;
  // Replaces the button's own handler, so Enter counts here and starts no batch. Both counters are
  // captured by reference and must live as long as keys are sent.
  Form->BtnAction->OnClick = [&] { ++Runs; };
  Form->BtnParams->OnClick = [&] { ++Saves; };
  // Focus is an object name for findChild. Runs and Saves are the clicks expected from that one
  // key, and Shown tells whether the dialog is still open after it.
  const struct {
    const char* Focus;
    Qt::Key Key;
    int Runs, Saves;
    bool Shown;
  } Cases[] = {
      {"BtnAction", Qt::Key_Return, 1, 0, true}, {"BtnParams", Qt::Key_Enter, 0, 1, true},
      {"MemRapport", Qt::Key_Return, 0, 0, true}, {"BtnFermer", Qt::Key_Return, 0, 0, false},
      {"BtnAction", Qt::Key_Escape, 0, 0, false}, {"MemRapport", Qt::Key_Escape, 0, 0, false},
  };
  for (const auto& C : Cases) {
    // The previous case may have closed the dialog.
    if (!Form->isVisible()) Form->show();
    ClickTab(TAutoForm::pgActions);
    ASSERT_EQ(Form->PageControl->currentIndex(), TAutoForm::pgActions);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // Reset for each case, after the page change, so that a count covers the one key press that
    // follows.
    Runs = Saves = 0;
    Form->findChild<QWidget*>(C.Focus)->setFocus(Qt::TabFocusReason);
    // The key goes to whatever really holds the focus. Qt::Key_Enter is the keypad's key and so
    // carries KeypadModifier, as a real press does.
    QTest::keyClick(QApplication::focusWidget(), C.Key,
                    C.Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(Runs, C.Runs) << C.Focus << " " << C.Key;
    EXPECT_EQ(Saves, C.Saves) << C.Focus << " " << C.Key;
    EXPECT_EQ(Form->isVisible(), C.Shown) << C.Focus << " " << C.Key;
  }
  EXPECT_TRUE(Boxes.Texts.empty());
}
