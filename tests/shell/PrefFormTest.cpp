// The preferences dialog on a real main window: its pages and selector, what
// it shows from the running state and the settings file, what OK writes and
// changes, what Cancel leaves alone, and the dialogs it throws away.
#include "shell/PrefForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FileText.h"
#include "FolderBrowserAnswer.h"
#include "QtTestSupport.h"
#include "StartFolders.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/ColorUtils.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "document/ui/NewImgForm.h"
#include "shell/MainForm.h"
#include "shell/PreferencesTargets.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgMain.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/PrevNextButton.h"
#include "widgets/SpinEdits.h"
#include "widgets/ThemeFlags.h"

namespace {

// Gives UTF-8, the encoding the accented literals in the comparisons rely on.
std::string Std(const QString& s) { return s.toStdString(); }

// Takes the place of the parts of the program the dialog acts on. Calls are recorded instead of
// carried out, while List and EightBf are answers that a test fills in before it builds the form.
struct TRecordingTargets : TPreferencesTargets {
  std::vector<int> Alignments;
  int ImageUnitFrees = 0, PrintFrees = 0, SkinCalls = 0;
  std::vector<TPluginEntry> List;
  bool EightBf = false;
  void SetToolsAlignment(int a) override { Alignments.push_back(a); }
  void FreeImageUnitDialogs() override { ++ImageUnitFrees; }
  void FreePrintDialog() override { ++PrintFrees; }
  std::vector<TPluginEntry> Plugins() override { return List; }
  bool HasEightBfHost() override { return EightBf; }
  // Just the call is counted; the colours themselves are checked in the main settings.
  void ApplySkinColours(TColor, TColor, TColor, TColor) override { ++SkinCalls; }
};

// Pressing OK can change the global DialogParamsOn. Its value is saved when the fixture is built,
// before a test body runs, and put back in TearDown.
struct PrefFormTest : ::testing::Test, TStartFolders {
  TRecordingTargets targets;
  // Tests that watch the targets put them in after the main window, which installs its own.
  bool savedDialogParams = DialogParamsOn;

  void TearDown() override { DialogParamsOn = savedDialogParams; }
  // Returns void because ASSERT_TRUE needs that. A failure here leaves this helper but not the
  // test that called it.
  static void Show(TPrefForm& form) {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }
  static std::vector<std::string> Entries(const TPrefForm& form) {
    std::vector<std::string> out;
    for (int i = 0; i < form.CmbPrefs->count(); ++i) out.push_back(Std(form.CmbPrefs->itemText(i)));
    return out;
  }
};

TEST_F(PrefFormTest, SelectorSkipsThe8bfPageAndArrowsWrapAround) {
  TMainForm main(Env());
  // Declared after its parent, so it is destroyed first. The other way round, the main window
  // would try to delete an object that lives on the stack.
  TPrefForm form(main, &main);
  Show(form);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Préférences"));
  EXPECT_EQ(form.PageControl->count(), PrefPageCount);
  // With the tab bar hidden, pages are changed through the selector and the two arrows, so a page
  // without an entry can't be reached.
  EXPECT_FALSE(form.PageControl->tabBar()->isVisible());
  const std::vector<std::string> expected = {
      "Dossiers", "Ouverture", "Enregistrement", "Historiques", "Palette d'outils et grille", "Valeurs par défaut",
      "Barre de modules externes", "Compression JPEG", "Démarrage", "Divers", "Vista & Windows 7"};
  EXPECT_EQ(Entries(form), expected);
  EXPECT_EQ(form.PageControl->ActivePageIndex(), 0);
  // Selector entry -> page shown.
  const struct {
    int entry, page;
    const char* name;
  } cases[] = {{0, 0, "TshDir"},     {1, 1, "TshOuvrir"},  {2, 2, "TshEnreg"},      {3, 3, "TshHisto"},
               {4, 4, "TshOutils"},  {5, 5, "TshDefaut"},  {6, 6, "TshPlugins"},    {7, 8, "TshJpeg"},
               {8, 9, "TshDemarrage"}, {9, 10, "tshOther"}, {10, 11, "TshVista"}};
  for (const auto& c : cases) {
    form.CmbPrefs->SetItemIndex(c.entry);
    EXPECT_EQ(form.PageControl->ActivePageIndex(), c.page) << c.name;
    // The object name catches pages that were put in another order, which the index alone would
    // not.
    EXPECT_EQ(form.PageControl->currentWidget()->objectName(), c.name);
    SaveScreen(&form, QString("PrefForm_%1").arg(c.name));
  }
  // The 8BF page exists, never chosen; grabbed on its own.
  form.PageControl->SetActivePageIndex(PrefPage8bf);
  SaveScreen(&form, "PrefForm_Tsh8bf");
  EXPECT_FALSE(form.RB8bfRGB->isEnabled()) << "no external 8BF host";
  // Next on the last entry shows the first; previous on the first the last.
  form.CmbPrefs->SetItemIndex(10);
  // The click goes to the inner button of the arrow control.
  QTest::mouseClick(form.BtnNext->UpDown(), Qt::LeftButton);
  EXPECT_EQ(form.CmbPrefs->ItemIndex(), 0);
  EXPECT_EQ(form.PageControl->ActivePageIndex(), 0);
  QTest::mouseClick(form.BtnPrev->UpDown(), Qt::LeftButton);
  EXPECT_EQ(form.CmbPrefs->ItemIndex(), 10);
  EXPECT_EQ(form.PageControl->ActivePageIndex(), 11);
  // From entry 10 the first click wraps to 0 and the second goes to 1.
  QTest::mouseClick(form.BtnNext->UpDown(), Qt::LeftButton);
  QTest::mouseClick(form.BtnNext->UpDown(), Qt::LeftButton);
  EXPECT_EQ(form.CmbPrefs->ItemIndex(), 1);
  // isVisibleTo asks whether the box would show if its page did, so the answer doesn't depend on
  // the page now in front.
  EXPECT_FALSE(form.CBCameraWB->isVisibleTo(form.Page(1)));
}

TEST_F(PrefFormTest, WithoutVisualStylesOrVistaTheSkinPageIsNotOffered) {
  // Both flags are globals that outlive this test, so they are saved here and put back below.
  const bool themes = ThemesActive, vista = IsVistaOrLater;
  ThemesActive = false;
  {
    // Window and dialog are built after the flag is changed, because the number of entries is
    // settled during construction.
    TMainForm main(Env());
    TPrefForm form(main, &main);
    Show(form);
    EXPECT_EQ(form.CmbPrefs->count(), 10);
    EXPECT_EQ(Std(form.CmbPrefs->itemText(9)), "Divers");
    EXPECT_FALSE(form.CBAffichageAvance->isEnabled());
    EXPECT_FALSE(form.CBMenuXP->isEnabled());
    QTest::mouseClick(form.BOk, Qt::LeftButton);
    // Opened after the click, to read what OK has just written.
    const TIniFile file(Ini);
    // Options the dialog can't offer in this state must not be written at all, not even with a
    // default value.
    for (const char* key : {"AdvancedDisplay", "XPMenu", "DialogXP", "VistaSkin", "VistaColor1"})
      EXPECT_FALSE(file.ValueExists("Params", key)) << key;
  }
  // Put back before the second block, so that there the Vista flag alone removes the entry.
  ThemesActive = themes;
  IsVistaOrLater = false;
  {
    TMainForm main(Env());
    TPrefForm form(main, &main);
    EXPECT_EQ(form.CmbPrefs->count(), 10);
  }
  IsVistaOrLater = vista;
}

TEST_F(PrefFormTest, ShowsTheRunningStateAndTheStoredNextStartOptions) {
  // Several boxes mean the opposite of their key. SplashScreen, AdvancedDisplay and BkgTexture are
  // 0 here and their boxes are ticked further down, while XPMenu=1 leaves its box clear. The gaps
  // in the Plugin numbers are deliberate too: one is empty and number 3 is absent.
  WriteAll(Ini,
           "[Params]\nRunMulti=1\nSplashScreen=0\nAdvancedDisplay=0\nBkgTexture=0\nXPMenu=1\nHistory=7\n"
           "[Plugins]\nLoadPlugins=0\nPlugin1=b.qdl\nPlugin2=\nPlugin4=zz.qdl\n");
  // The text before "|" is the group, which the list shows. With an empty group the part after it
  // is shown instead, as for "Flou".
  targets.List = {{"Effets|Flou magique", "/p/a.qdl"}, {"|Flou", "/p/b.qdl"}, {"Un nom de groupe bien plus long que trente-deux|x", "/p/c.qdl"}};
  TMainForm main(Env());
  TScopedPreferencesTargets recording{&targets};
  // A reference to the running settings, so the lines below change what the dialog will find when
  // it is built.
  TMainSettings& s = main.MainSettings();
  s.UniqueDir = true;
  s.OpenDir = "/open/here";
  s.SaveDir = "/save/there";
  // For the compression -1 stands for asking at each save, and for the format below for having no
  // default.
  s.JpgCompression = -1;
  s.DefaultFormat = -1;
  s.TrackBallZoom = false;
  TPrefForm form(main, &main);
  Show(form);
  // One folder: the save field shows the open folder and is disabled.
  EXPECT_EQ(form.EdiDirOuvrir->Text(), "/open/here");
  EXPECT_EQ(form.EdiDirEnregistrer->Text(), "/open/here");
  EXPECT_FALSE(form.EdiDirEnregistrer->isEnabled());
  EXPECT_FALSE(form.SBEnregistrer->isEnabled());
  // JPEG asked: question chosen, slider at 90, disabled.
  EXPECT_TRUE(form.RBDialogJpeg->Checked());
  // As -1 is no slider position, 90 is shown in its place.
  EXPECT_EQ(form.TBCompress->Position(), 90);
  EXPECT_FALSE(form.TBCompress->isEnabled());
  EXPECT_EQ(form.LblTaux->Caption(), "Compression : 90");
  EXPECT_FALSE(form.CBFormatDefaut->Checked());
  EXPECT_FALSE(form.LstFormatDefaut->isEnabled());
  EXPECT_EQ(form.LstFormatDefaut->ItemIndex(), 0);
  // The history slider is the running value (7), the label twice it.
  EXPECT_EQ(form.TBHisto->Position(), 7);
  EXPECT_EQ(form.LblHisto->Caption(), "Historiques par image : 14");
  // The box is the reverse of TrackBallZoom, which was set to false above.
  EXPECT_TRUE(form.CBZoomMolette->Checked());
  // Next-start options from the file.
  EXPECT_TRUE(form.CBRunMulti->Checked());
  EXPECT_TRUE(form.CBSplashScreen->Checked());
  EXPECT_TRUE(form.CBAffichageAvance->Checked());
  EXPECT_TRUE(form.CBAffichageFond->Checked());
  EXPECT_FALSE(form.CBMenuXP->Checked());
  EXPECT_FALSE(form.CBPlugins->Checked());
  // The file has no AlphaBlendForm key, so the box falls back to the global.
  EXPECT_EQ(form.CBAlphaBlend->Checked(), DialogAlphaBlend) << "absent: the running translucency";
  // Plug-ins by group name; the stored button names tick theirs.
  ASSERT_EQ(form.LstPlgPerso->count(), 3);
  EXPECT_EQ(Std(form.LstPlgPerso->item(0)->text()), "Effets");
  EXPECT_EQ(Std(form.LstPlgPerso->item(1)->text()), "Flou");
  EXPECT_EQ(Std(form.LstPlgPerso->item(2)->text()), "Un nom de groupe bien plus long");  // 32 characters, trimmed
  // The empty Plugin2 and the absent Plugin3 are skipped without ending the list, so Plugin4 is
  // still read. It stays in the list although no plug-in has that file name.
  EXPECT_EQ(main.MainSettings().PluginButtons, (std::vector<std::string>{"b.qdl", "zz.qdl"}));
  EXPECT_EQ(form.LstPlgPerso->item(0)->checkState(), Qt::Unchecked);
  // Ticked because the stored "b.qdl" equals the file name in "/p/b.qdl"; the folder plays no
  // part.
  EXPECT_EQ(form.LstPlgPerso->item(1)->checkState(), Qt::Checked);
  // Restart notices without the edition word, in dark red.
  for (TLabel* l : {form.Label9, form.Label11, form.Label13, form.Label16})
    EXPECT_EQ(l->Caption(), "Nécessite un redémarrage de Quadrivelle ") << Std(l->objectName());
  EXPECT_EQ(form.Label9->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(form.Label10->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  // The stored advanced display is off, so the running skin is off: the box
  // is ticked, the colours are disabled, and unticking it asks for a restart.
  EXPECT_FALSE(s.VistaSkin);
  EXPECT_TRUE(form.CBOldSkin->Checked());
  EXPECT_FALSE(form.VistaColorEdit1->isEnabled());
  EXPECT_FALSE(form.BtnVistaColors->isEnabled());
  // The restart label appears when the box differs from the running state and goes away when it is
  // set back.
  EXPECT_FALSE(form.Label16->isVisibleTo(form.Page(11)));
  form.CBOldSkin->SetChecked(false);
  EXPECT_TRUE(form.Label16->isVisibleTo(form.Page(11)));
  form.CBOldSkin->SetChecked(true);
  EXPECT_FALSE(form.Label16->isVisibleTo(form.Page(11)));
  // Grid unit other than pixels disables the cell size.
  form.LstUnitGrid->SetItemIndex(2);
  EXPECT_FALSE(form.SETailleGrille->isEnabled());
  form.LstUnitGrid->SetItemIndex(0);
  EXPECT_TRUE(form.SETailleGrille->isEnabled());
  form.CmbPrefs->SetItemIndex(3);
  SaveScreen(&form, "PrefForm_History_Stored");
}

TEST_F(PrefFormTest, OkWritesEveryKeyAndChangesTheRunningState) {
  // The two old button keys must disappear, even though number 7 lies well past the last one
  // written. The [Files] entry is there to show that unrelated keys survive.
  WriteAll(Ini, "[Plugins]\nPlugin3=old.qdl\nPlugin7=old7.qdl\n[Files]\nFile1=/x.png\n");
  // The second plug-in lies in a subfolder; the file still gets just "b.qdl", without the path.
  targets.List = {{"A|a", "/plugins/a.qdl"}, {"B|b", "/plugins/sub/b.qdl"}, {"C|c", "/plugins/c.qdl"}};
  const std::string open = Folder("open"), save = Folder("save"), dir8bf = Folder("8bf");
  TMainForm main(Env());
  // Has to come after the main window, which would otherwise replace these targets with its own.
  TScopedPreferencesTargets recording{&targets};
  TPrefForm form(main, &main);
  Show(form);
  form.EdiDirOuvrir->SetText(open);
  form.EdiDirEnregistrer->SetText(save);
  form.CBVerrouiller->SetChecked(true);
  form.CBUnDossier->SetChecked(false);
  form.CBRotExif->SetChecked(false);
  form.CB16M->SetChecked(false);
  form.RGPosOutils->SetItemIndex(0);
  // Clicks near the left edge, because a Qt radio button reacts just on its mark and text, and the
  // middle of a wide one can lie beyond them.
  QTest::mouseClick(form.RBForcer, Qt::LeftButton, {}, QPoint(5, 5));
  form.TBCompress->SetPosition(55);
  form.CBFormatDefaut->SetChecked(true);
  form.LstFormatDefaut->SetItemIndex(3);
  form.CBDateFichier->SetChecked(true);
  form.LstUnit->SetItemIndex(2);
  form.LstUnitPrn->SetItemIndex(1);
  // Switching off the remembered dialog values disables the reset button at once, before OK.
  form.CBMemDialogParams->SetChecked(false);
  EXPECT_FALSE(form.BResetDialog->isEnabled());
  // Larger than the 100 that LoadSettings allows. The end of the test shows both sides of this.
  form.SETailleGrille->SetValue(150);
  form.ColorEditGrid->SetColor(RGB(0x12, 0x34, 0x56));
  form.LstUnitGrid->SetItemIndex(1);
  form.TBHisto->SetPosition(5);
  form.LstPlgPerso->item(0)->setCheckState(Qt::Checked);
  form.LstPlgPerso->item(1)->setCheckState(Qt::Checked);
  form.CBPlugins->SetChecked(false);
  // This box and the next two, like CBSplashScreen, CBZoomMolette and CBOldSkin, are stored
  // reversed: ticked here, "0" in the file.
  form.CBAffichageAvance->SetChecked(true);
  form.CBAffichageFond->SetChecked(true);
  form.CBMenuXP->SetChecked(true);
  form.CBAlphaBlend->SetChecked(false);
  form.CBViderListe->SetChecked(true);
  form.CBExif->SetChecked(false);
  form.CBRunMulti->SetChecked(true);
  form.CBSplashScreen->SetChecked(true);
  form.Edi8bfDir->SetText(dir8bf);
  form.RB8bfRGB->SetChecked(true);
  form.CBLayerBounds->SetChecked(false);
  form.CBCursorBig->SetChecked(false);
  form.CBDessinAlpha->SetChecked(false);
  form.CBZoomMolette->SetChecked(true);
  form.CBAutoSelLayer->SetChecked(false);
  form.CBNumCalque->SetChecked(true);
  form.CBExpandLayer->SetChecked(false);
  form.CBOldOpenDialog->SetChecked(false);
  form.CBOldSkin->SetChecked(true);
  form.VistaColorEdit1->SetColor(RGB(1, 2, 3));
  form.VistaColorEdit2->SetColor(RGB(4, 5, 6));
  form.VistaColorEdit3->SetColor(RGB(7, 8, 9));
  QTest::mouseClick(form.BOk, Qt::LeftButton);
  EXPECT_EQ(form.ModalResult(), mrOk);

  const TIniFile file(Ini);
  // Values are compared as text, the way they stand in the file. The c_str pointers stay valid
  // because their strings live until the end of the test.
  const struct {
    const char *section, *key, *value;
  } keys[] = {
      {"Params", "Open", open.c_str()}, {"Params", "Save", save.c_str()}, {"Params", "UniqueDir", "0"},
      {"Params", "LockDir", "1"}, {"Params", "ExifRotation", "0"}, {"Params", "Force16M", "0"},
      {"Tools", "ToolsAlignment", "0"}, {"Params", "JpgCompression", "55"}, {"Params", "DefaultFormat2", "3"},
      {"Params", "PreserveFileDate", "1"}, {"Params", "ImageUnit", "2"}, {"Params", "PrintUnit", "1"},
      {"Params", "DialogParams", "0"}, {"Params", "GridCellSize", "150"}, {"Params", "ColorGrid", "#123456"},
      {"Params", "GridUnit", "1"}, {"Params", "History", "5"}, {"Plugins", "LoadPlugins", "0"},
      {"Plugins", "Plugin1", "a.qdl"}, {"Plugins", "Plugin2", "b.qdl"}, {"Params", "AdvancedDisplay", "0"},
      {"Params", "BkgTexture", "0"}, {"Params", "XPMenu", "0"}, {"Params", "AlphaBlendForm", "0"},
      {"Files", "ClearFileListe", "1"}, {"Params", "PreserveExif", "0"}, {"Params", "RunMulti", "1"},
      {"Params", "SplashScreen", "0"}, {"Plugins", "8bfDir", dir8bf.c_str()}, {"Plugins", "8bfMode", "0"},
      {"Params", "LayerBounds", "0"}, {"Params", "CursorEx", "0"}, {"Params", "AlphaDraw", "0"},
      {"Params", "TrackBallZoom", "0"}, {"Params", "AutoSelectLayer", "0"}, {"Params", "LayerNumber", "1"},
      {"Params", "AutoExpandLayer", "0"}, {"Params", "DialogXP", "0"}, {"Params", "VistaSkin", "0"},
      {"Params", "VistaColor1", "#010203"}, {"Params", "VistaColor2", "#040506"},
      {"Params", "VistaColor3", "#070809"}, {"Files", "File1", "/x.png"},
  };
  // The default "<absent>" keeps a missing key apart from one that is stored empty.
  for (const auto& k : keys) EXPECT_EQ(file.ReadString(k.section, k.key, "<absent>"), k.value) << k.key;
  // The numbered button keys after the last one written are gone.
  for (int i = 3; i <= 20; ++i) EXPECT_FALSE(file.ValueExists("Plugins", "Plugin" + std::to_string(i))) << i;
  // Written in the dialog's order.
  const std::vector<std::string> params = {
      "Open", "Save", "UniqueDir", "LockDir", "ExifRotation", "Force16M", "JpgCompression", "DefaultFormat2",
      "PreserveFileDate", "ImageUnit", "PrintUnit", "DialogParams", "GridCellSize", "ColorGrid", "GridUnit",
      "History", "AdvancedDisplay", "BkgTexture", "XPMenu", "AlphaBlendForm", "PreserveExif", "RunMulti",
      "SplashScreen", "LayerBounds", "CursorEx", "AlphaDraw", "TrackBallZoom", "AutoSelectLayer", "LayerNumber",
      "AutoExpandLayer", "DialogXP", "VistaSkin", "VistaColor1", "VistaColor2", "VistaColor3"};
  // The file began without a [Params] section, so the order read back is the order of writing. The
  // comparison also fails on an extra key. ToolsAlignment is not listed because it is stored under
  // [Tools].
  EXPECT_EQ(file.ReadSection("Params"), params);

  // The running state, at once.
  const TMainSettings& s = main.MainSettings();
  EXPECT_EQ(s.OpenDir, open);
  EXPECT_EQ(s.SaveDir, save);
  EXPECT_TRUE(s.LockDir);
  EXPECT_FALSE(s.ExifRotation);
  EXPECT_EQ(s.ToolsAlignment, 0);
  // One call, with the chosen value.
  EXPECT_EQ(targets.Alignments, std::vector<int>{0});
  EXPECT_EQ(s.JpgCompression, 55);
  EXPECT_EQ(s.DefaultFormat, 3);
  EXPECT_EQ(s.GridCellSize, 150) << "used at once beyond the reader's range";
  EXPECT_EQ(s.ColorGrid, RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(s.History, 5);
  EXPECT_FALSE(s.DialogParams);
  // The global is switched along with the setting, which is why the fixture saves it.
  EXPECT_FALSE(DialogParamsOn);
  EXPECT_FALSE(s.TrackBallZoom);
  EXPECT_TRUE(s.LayerNumber);
  EXPECT_FALSE(s.Mode8bf);
  EXPECT_EQ(s.Dir8bf, dir8bf);
  // Only the skin in use takes the colours; the skin switch waits for the next start.
  EXPECT_TRUE(s.VistaSkin);
  EXPECT_EQ(s.VistaColor1, RGB(1, 2, 3));
  EXPECT_EQ(targets.SkinCalls, 1);
  EXPECT_EQ(targets.ImageUnitFrees, 1);
  EXPECT_EQ(targets.PrintFrees, 1);
  // The next start reads the cell size as 100.
  TMainSettings next;
  // Reads the same file into fresh settings, as a new start would. The stored 150 then comes back
  // as 100, while this run goes on with 150.
  LoadSettings(file, TRect{0, 0, 1920, 1080}, next);
  EXPECT_EQ(next.GridCellSize, 100);
}

TEST_F(PrefFormTest, SkinColourButtonsGiveTheStartAndTheSystemColours) {
  TMainForm main(Env());
  // The colour buttons are enabled just while the skin is running, so the clicks below need this.
  ASSERT_TRUE(main.MainSettings().VistaSkin);
  TPrefForm form(main, &main);
  Show(form);
  form.CmbPrefs->SetItemIndex(10);
  ASSERT_TRUE(form.BtnVistaColors->isEnabled());
  // The system row comes first, so that the second click has three colours to replace. In that
  // second row the last colour is a mix, and clBtnFace goes through ColorToRGB first because it is
  // a system colour constant, not a red, green and blue value.
  const struct {
    TButton* button;
    TColor c1, c2, c3;
  } cases[] = {
      {form.BtnSystemColors, clAppWorkSpace, clBtnFace, clBtnFace},
      {form.BtnVistaColors, RGB(0x47, 0x47, 0x47), RGB(0x73, 0xAC, 0xC3),
       MixColors(ColorToRGB(clBtnFace), RGB(0x73, 0xAC, 0xC3), 12)},
  };
  for (const auto& c : cases) {
    QTest::mouseClick(c.button, Qt::LeftButton);
    // After the system button the fields hold the constants themselves, such as clBtnFace, and not
    // the shades they stand for at the moment.
    EXPECT_EQ(form.VistaColorEdit1->Color(), c.c1) << Std(c.button->objectName());
    EXPECT_EQ(form.VistaColorEdit2->Color(), c.c2);
    EXPECT_EQ(form.VistaColorEdit3->Color(), c.c3);
  }
  SaveScreen(&form, "PrefForm_TshVista_Reset");
}

TEST_F(PrefFormTest, OkPassesGridAndLayerOptionsToTheOpenImageWindows) {
  const std::string picture = Root.path().toStdString() + "/small.png";
  // The image window needs a real file to open; the test doesn't look at its pixels.
  QImage(24, 16, QImage::Format_RGB888).save(QString::fromStdString(picture));
  // Set before the form is built, which then enables the RGB choice on the 8BF page.
  targets.EightBf = true;
  TMainForm main(Env());
  TScopedPreferencesTargets recording{&targets};
  ASSERT_TRUE(main.OpenImage(picture, true, false));
  ASSERT_EQ(ImageWindows().size(), 1u);
  // Belongs to the main window and was open before the dialog, so what it shows later must have
  // been passed on by OK.
  TNewImgForm& window = *ImageWindows()[0];
  TPrefForm form(main, &main);
  Show(form);
  EXPECT_TRUE(form.RB8bfRGB->isEnabled()) << "the external 8BF host exists";
  form.SETailleGrille->SetValue(150);
  form.ColorEditGrid->SetColor(RGB(0xAA, 0x10, 0x20));
  form.LstUnitGrid->SetItemIndex(2);
  // Turned round rather than set to a fixed value, so there is a change whatever the start
  // settings are.
  form.CBAutoSelLayer->SetChecked(!main.MainSettings().AutoSelectLayer);
  form.CBNumCalque->SetChecked(!main.MainSettings().LayerNumber);
  // Read before the click, so the checks compare with what was chosen and not with the state after
  // OK.
  const bool autoSelect = form.CBAutoSelLayer->Checked(), numbers = form.CBNumCalque->Checked();
  QTest::mouseClick(form.BOk, Qt::LeftButton);
  // The open window gets the full 150, without the limit of 100 that the next start applies.
  EXPECT_EQ(window.Image().GridWidth, 150);
  EXPECT_EQ(window.Image().GridColor, RGB(0xAA, 0x10, 0x20));
  EXPECT_EQ(window.Image().GridUnit, 2);
  EXPECT_EQ(window.Image().AutoSelectLayer, autoSelect);
  EXPECT_EQ(window.NavigatorWidget().ShowNumbers(), numbers);
}

TEST_F(PrefFormTest, FixedCompressionFromTheQuestionStores90AndUniqueFolderEmptiesSave) {
  TMainForm main(Env());
  // Starts from asking for the quality, so there is no stored number the slider could take over.
  main.MainSettings().JpgCompression = -1;
  main.MainSettings().SaveDir = "/somewhere";
  TPrefForm form(main, &main);
  Show(form);
  QTest::mouseClick(form.RBForcer, Qt::LeftButton, {}, QPoint(5, 5));
  // The slider isn't moved in this test. The 90 it shows in place of -1 is what OK stores.
  EXPECT_TRUE(form.TBCompress->isEnabled());
  form.CBUnDossier->SetChecked(true);
  QTest::mouseClick(form.BOk, Qt::LeftButton);
  const TIniFile file(Ini);
  EXPECT_EQ(file.ReadString("Params", "JpgCompression", ""), "90");
  // Here the empty string is the expected value, so the default has to be something else to tell
  // it from a missing key.
  EXPECT_EQ(file.ReadString("Params", "Save", "<absent>"), "");
  EXPECT_EQ(file.ReadString("Params", "UniqueDir", ""), "1");
  EXPECT_EQ(main.MainSettings().SaveDir, "");
  // No default format was ticked, and this is written as -1 rather than left out.
  EXPECT_EQ(file.ReadString("Params", "DefaultFormat2", ""), "-1");
}

TEST_F(PrefFormTest, UnitChangesDiscardOnlyTheirDialogs) {
  // All four combinations, so that one unit is seen to leave the dialogs of the other alone.
  const struct {
    bool image, print;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  TMainForm main(Env());
  TScopedPreferencesTargets recording{&targets};
  TPrefForm form(main, &main);
  for (const auto& c : cases) {
    // Targets and form are shared by the rounds, so the counters start again at 0.
    targets.ImageUnitFrees = targets.PrintFrees = 0;
    Show(form);
    // The unit chosen in the round before must now count as the starting point. If the flags
    // stayed set, a later round would discard dialogs without a reason.
    EXPECT_FALSE(form.ImageUnitChanged());
    EXPECT_FALSE(form.PrintUnitChanged());
    // One step on, with wrap-around, gives a different unit from any start: of three units, 2 goes
    // to 0.
    if (c.image) form.LstUnit->SetItemIndex((form.LstUnit->ItemIndex() + 1) % 3);
    if (c.print) form.LstUnitPrn->SetItemIndex((form.LstUnitPrn->ItemIndex() + 1) % 2);
    EXPECT_EQ(form.ImageUnitChanged(), c.image);
    EXPECT_EQ(form.PrintUnitChanged(), c.print);
    QTest::mouseClick(form.BOk, Qt::LeftButton);
    EXPECT_EQ(targets.ImageUnitFrees, c.image ? 1 : 0);
    EXPECT_EQ(targets.PrintFrees, c.print ? 1 : 0);
    // Hidden so that the next round shows it anew.
    form.hide();
  }
}

TEST_F(PrefFormTest, CancelThroughTheMenuLeavesStateAndFileUntouched) {
  WriteAll(Ini, "[Params]\nHistory=9\nRunMulti=0\n[Plugins]\nPlugin1=a.qdl\n");
  // Taken before the main window exists, so the later comparison also covers what starting up
  // might write.
  const std::string before = ReadAll(Ini);
  targets.List = {{"A|a", "/p/a.qdl"}};
  TMainForm main(Env());
  TScopedPreferencesTargets recording{&targets};
  // A copy, not a reference; otherwise the checks below would compare the settings with
  // themselves.
  const TMainSettings start = main.MainSettings();
  QAction* item = main.MenuItem("MenuParams");
  ASSERT_TRUE(item->isEnabled());
  bool seen = false;
  // Triggering the item runs the dialog and doesn't return until it closes. The timer is therefore
  // set first, and its function runs inside the dialog's own event loop.
  QTimer::singleShot(0, &main, [&] {
    auto* form = main.findChild<TPrefForm*>();
    // A failed ASSERT in here leaves just this function, not the test, which is why the flag is
    // checked again after the trigger.
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    seen = true;
    SaveScreen(form, "PrefForm_FromMenu");
    form->TBHisto->SetPosition(20);
    form->CBRunMulti->SetChecked(true);
    // Turned round, so it differs from the start state whichever that is.
    form->CBUnDossier->SetChecked(!form->CBUnDossier->Checked());
    form->LstUnit->SetItemIndex(2);
    form->SETailleGrille->SetValue(77);
    form->LstPlgPerso->item(0)->setCheckState(Qt::Unchecked);
    form->CBOldSkin->SetChecked(true);
    form->VistaColorEdit1->SetColor(RGB(9, 9, 9));
    // Closes the dialog and so lets the trigger call return.
    QTest::mouseClick(form->BAnnuler, Qt::LeftButton);
  });
  item->trigger();
  ASSERT_TRUE(seen);
  EXPECT_EQ(ReadAll(Ini), before);
  const TMainSettings& s = main.MainSettings();
  EXPECT_EQ(s.History, start.History);
  EXPECT_EQ(s.GridCellSize, start.GridCellSize);
  EXPECT_EQ(s.ImageUnit, start.ImageUnit);
  EXPECT_EQ(s.UniqueDir, start.UniqueDir);
  EXPECT_EQ(s.VistaColor1, start.VistaColor1);
  EXPECT_EQ(targets.ImageUnitFrees, 0);
  EXPECT_TRUE(targets.Alignments.empty());
  // Shown again, the dialog starts from the running state.
  auto* form = main.findChild<TPrefForm*>();
  Show(*form);
  // 9 from the file, not the 20 that was set before Cancel. The plug-in is ticked again because
  // Plugin1 names it.
  EXPECT_EQ(form->TBHisto->Position(), 9);
  EXPECT_FALSE(form->CBRunMulti->Checked());
  EXPECT_EQ(form->LstPlgPerso->item(0)->checkState(), Qt::Checked);
  form->hide();
}

TEST_F(PrefFormTest, ResetAsksThenDeletesTheDialogValuesFile) {
  TMainForm main(Env());
  const std::string values = DialogValuesFile();
  TPrefForm form(main, &main);
  Show(form);
  const struct {
    int answer;
    bool kept;
  } cases[] = {{mrNo, true}, {mrYes, false}};
  for (const auto& c : cases) {
    // Written again for each answer, so that both begin with an existing file.
    WriteAll(values, "[SomeForm]\nEdit1=3\n");
    // Has to be in place before the click, since the message box opens during it and waits for an
    // answer.
    TBoxAnswer box(c.answer);
    QTest::mouseClick(form.BResetDialog, Qt::LeftButton);
    // The size is checked with ASSERT because the next line reads the first text.
    ASSERT_EQ(box.Texts.size(), 1u);
    EXPECT_EQ(box.Texts[0],
              "Voulez-vous supprimer le fichier de sauvegarde des paramètres ?\n(Nécessite un redémarrage de "
              "Quadrivelle )");
    EXPECT_EQ(FileExists(values), c.kept);
  }
  // A missing file: Yes does nothing.
  TBoxAnswer box(mrYes);
  QTest::mouseClick(form.BResetDialog, Qt::LeftButton);
  EXPECT_FALSE(FileExists(values));
}

TEST_F(PrefFormTest, FolderButtonsBrowseFromTheFieldAndLockTheFolders) {
  const std::string start = Folder("start"), chosen = Folder("chosen"), plugins = Folder("8bf");
  TMainForm main(Env());
  // Set before the form is built, as the dialog fills its fields from these settings.
  main.MainSettings().OpenDir = start;
  main.MainSettings().LockDir = false;
  main.MainSettings().UniqueDir = false;
  main.MainSettings().Dir8bf = plugins;
  TPrefForm form(main, &main);
  Show(form);
  {
    TFolderBrowserAnswer answer("");  // cancelled: nothing changes
    QTest::mouseClick(form.SBOuvrir, Qt::LeftButton);
    EXPECT_TRUE(answer.Seen);
    // Browsing starts in the folder the field shows.
    EXPECT_EQ(Std(answer.StartFolder), start);
    EXPECT_EQ(Std(answer.Title), "Dossier d'ouverture :");
    EXPECT_EQ(form.EdiDirOuvrir->Text(), start);
    EXPECT_FALSE(form.CBVerrouiller->Checked());
  }
  {
    TFolderBrowserAnswer answer(QString::fromStdString(chosen));
    QTest::mouseClick(form.EdiDirOuvrir, Qt::LeftButton);  // a click in the field browses too
    EXPECT_TRUE(answer.Seen);
    EXPECT_EQ(form.EdiDirOuvrir->Text(), chosen);
    // Choosing a folder ticks the lock box by itself; after the cancelled browse above it stayed
    // clear.
    EXPECT_TRUE(form.CBVerrouiller->Checked());
  }
  // Cleared again, so that a tick in the next block can come just from the other button.
  form.CBVerrouiller->SetChecked(false);
  {
    TFolderBrowserAnswer answer(QString::fromStdString(chosen));
    form.CmbPrefs->SetItemIndex(0);
    QTest::mouseClick(form.SBEnregistrer, Qt::LeftButton);
    EXPECT_EQ(Std(answer.Title), "Dossier d'enregistrement :");
    EXPECT_EQ(form.EdiDirEnregistrer->Text(), chosen);
    EXPECT_TRUE(form.CBVerrouiller->Checked());
  }
  form.CBVerrouiller->SetChecked(false);
  {
    TFolderBrowserAnswer answer(QString::fromStdString(chosen));
    // Called directly because its page has no entry in the selector, so its button isn't there to
    // be clicked.
    form.SB8bfDirClick();
    EXPECT_EQ(Std(answer.StartFolder), plugins);
    EXPECT_EQ(form.Edi8bfDir->Text(), chosen);
    EXPECT_FALSE(form.CBVerrouiller->Checked()) << "the 8BF folder does not lock";
  }
}

TEST_F(PrefFormTest, ALanguageLibraryTranslatesTheDialog) {
  // This fixture saves neither the text table nor the language flag, so the test keeps copies and
  // restores them at its end.
  const TUiTextTable table = UiTextTable;
  const bool loaded = LanguageLoaded;
  TMainForm main(Env());
  UiTextTable.GetTrLblFolders = "Folders";
  // The label drops the mark and the dots, raises the first letter and adds " :", which gives
  // "Opening folder :".
  UiTextTable.GetTrMnuExpOpeningDir = "&opening folder...";
  UiTextTable.GetTrLblToolsAlign = "tools alignment";
  UiTextTable.GetTrLblRequiredMemory = "Required memory";
  UiTextTable.GetTrLblNeedRestart = "Restart needed";
  UiTextTable.GetTrLblVistaW7 = "Skin";
  UiTextTable.GetTrLblCm = "cm!";
  UiTextTable.GetTrBtnOk = "OK!";
  // Set once the start has loaded (no) language library.
  LanguageLoaded = true;
  {
    TPrefForm form(main, &main);
    EXPECT_EQ(Std(form.CmbPrefs->itemText(0)), "Folders");
    EXPECT_EQ(Std(form.CmbPrefs->itemText(10)), "Skin");
    // The entry to be left out of the selector must be found in a translated list as well, where
    // the names around it have changed.
    EXPECT_EQ(form.CmbPrefs->count(), 11) << "the literal 8BF entry is removed";
    EXPECT_EQ(form.LblOuvrir->Caption(), "Opening folder :");
    // The group title is raised too, and gets a space on either side.
    EXPECT_EQ(Std(form.RGPosOutils->title()), " Tools alignment ");
    EXPECT_EQ(form.BOk->Caption(), "OK!");
    EXPECT_EQ(Std(form.LstUnitPrn->itemText(0)), "cm!");
    EXPECT_EQ(Std(form.LstUnitGrid->itemText(1)), "cm!");
    // The library text replaces the whole notice, with no program name added.
    for (TLabel* l : {form.Label9, form.Label11, form.Label13, form.Label16}) EXPECT_EQ(l->Caption(), "Restart needed");
    // (58 - 15) div 2 = 21 hyphens on each side.
    EXPECT_EQ(form.Label8->Caption(), "<" + std::string(21, '-') + " Required memory " + std::string(21, '-') + ">");
    Show(form);
    form.CmbPrefs->SetItemIndex(3);
    SaveScreen(&form, "PrefForm_Translated_History");
  }
  // At 60 characters the text is longer than the 58 available, so the hyphen count would be
  // negative. No hyphens are drawn then, and the text is not cut.
  EXPECT_EQ(TPrefForm::MemoryRuleText(std::string(60, 'x')), "< " + std::string(60, 'x') + " >");
  // Restored after the block has destroyed the form, so the dialog lives with one set of texts
  // from start to end.
  UiTextTable = table;
  LanguageLoaded = loaded;
}

}  // namespace
