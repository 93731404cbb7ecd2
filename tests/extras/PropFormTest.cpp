// The image properties dialog: its pages for the open image and for an
// explorer file, the comment cleaning, "Valider", the EXIF grid against
// exiftool, and the export text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImageWriter>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "../support/QtTestSupport.h"
#include "ExplorerFixture.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "extras/properties/PropForm.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

// Two tables of inputs check the text functions behind the dialog, then the dialog itself is
// driven in two ways. Some tests fill the fixture's own form with ShowImageProperties and read its
// widgets. The others open it from a menu of the main window or of the explorer: a zero-delay
// timer is queued before trigger(), and its lambda inspects the open dialog and closes it with
// BOk. The checks after trigger() rely on that lambda having run, so what they need is copied into
// locals or written to a file first.
const std::string Corpora = QD_SHARED_DIR "/corpora/exif/jpg/";

// The file is read without the Text flag, so "\r\n" stays as stored and two readings compare byte
// for byte. A file that cannot be opened gives the same empty string as an empty file.
std::string ReadAll(const std::string& File) {
  QFile F(QString::fromStdString(File));
  if (!F.open(QIODevice::ReadOnly)) return "";
  return F.readAll().toStdString();
}

// A carriage return ends a line, with or without a line feed after it, and two in a row keep the
// empty line between them. In the third case the tab and the \x01 become blanks at the edges of
// "second", where trimming removes them.
TEST(CommentCleaning, ControlCharactersBecomeBlanksAndLinesAreTrimmed) {
  const struct {
    const char* Text;
    const char* Shown;
  } Cases[] = {
      {"one\ttwo", "one two"},
      {"one\ntwo", "one two"},  // a line feed alone does not end a line
      {"  first  \r\n\tsecond\x01", "first\nsecond"},
      {"a\rb\r\rc", "a\nb\n\nc"},
      {"", ""},
  };
  for (const auto& C : Cases) EXPECT_EQ(CleanCommentText(C.Text), C.Shown) << C.Text;
}

// One outer pair of quotes is taken off and inner ones stay, so "a"b" gives a"b. A value with
// nothing left between its quotes is shown as "Unknown", not as an empty cell.
TEST(ExifGridValues, SpecialTagsQuotesAndEmptyValues) {
  const struct {
    const char* Tag;
    const char* Display;
    std::string Raw;
    const char* Shown;
  } Cases[] = {
      {"FileSource", "3", std::string(1, '\x03'), "Digital Still Camera"},
      {"FileSource", "1", std::string(1, '\x01'), "Unknown"},
      {"SceneType", "1", std::string(1, '\x01'), "Directly Photographed"},
      {"SceneType", "", "", "Unknown"},
      {"Make", "\"Canon\"", "", "Canon"},
      {"Model", "\"\"", "", "Unknown"},
      {"Artist", "  Jean\tDupont \n", "", "Jean Dupont"},
      {"Software", "\"a\"b\"", "", "a\"b"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ExifGridValue(C.Tag, C.Display, C.Raw), C.Shown) << C.Tag << C.Display;
}

struct PropFormTest : ExplorerFixture {
  std::unique_ptr<TPropForm> Form;
  // Built on first use, so the tests that open the dialog from a menu never create this second
  // form.
  TPropForm& Dialog() {
    if (!Form) Form = std::make_unique<TPropForm>();
    return *Form;
  }
  // The form is destroyed before the base fixture is torn down; left to the member's own
  // destructor, it would outlive that step.
  void TearDown() override {
    Form.reset();
    ExplorerFixture::TearDown();
  }
  // A cell without an item gives an empty string instead of being skipped, so index i is row i in
  // each column read and names can be paired with values.
  std::vector<std::string> Column(QTableWidget* G, int C) {
    std::vector<std::string> V;
    for (int r = 0; r < G->rowCount(); ++r) V.push_back(G->item(r, C) ? StdStr(G->item(r, C)->text()) : "");
    return V;
  }
};

TEST_F(PropFormTest, AJpegWithoutMetadataShowsItsCommentReadOnly) {
  const std::string File = Dir() + "commented.jpg";
  QImage I(32, 32, QImage::Format_RGB888);
  I.fill(Qt::yellow);
  QImageWriter W(QString::fromStdString(File), "jpeg");
  W.setText("Description", "holiday\tphoto");
  ASSERT_TRUE(W.write(I));
  bool Exif = false, Iptc = false;
  std::string Comment;
  // Reading the comment back first proves that the picture really carries one, so a later failure
  // points at the form and not at the file written here.
  GetMetadataPresence(File, Exif, Iptc, Comment);
  ASSERT_FALSE(Comment.empty());
  TPropForm& F = Dialog();
  F.ShowImageProperties("Nom du fichier : commented.jpg\r", File, false, true, false);
  EXPECT_FALSE(F.PageVisible(F.TshExif));
  EXPECT_FALSE(F.PageVisible(F.TshIPTC));
  ASSERT_TRUE(F.PageVisible(F.TshComment));
  EXPECT_TRUE(F.MemComment->isReadOnly());
  EXPECT_FALSE(F.BSave->isVisible());
  // Only a part of the text is searched for, since the stored comment may hold more than the
  // value. The tab must have become a blank.
  EXPECT_NE(F.MemComment->Text().find("holiday photo"), std::string::npos);
  EXPECT_EQ(F.PageControl->currentWidget(), F.TshInfos);
}

// An editable comment: "Valider" stands whole on its page, under the memo.
TEST_F(PropFormTest, TheCommentPageShowsItsButtonWhole) {
  const std::string File = Dir() + "plain.png";
  QImage I(32, 32, QImage::Format_RGB888);
  I.fill(Qt::yellow);
  ASSERT_TRUE(I.save(QString::fromStdString(File)));
  TPropForm& F = Dialog();
  F.ShowImageProperties("Nom du fichier : plain.png\r", File, true, true, false);
  ASSERT_TRUE(F.PageVisible(F.TshComment));
  F.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
  // The page has to be in front and its pending layout events handled before visibility and
  // positions mean anything.
  F.PageControl->setCurrentWidget(F.TshComment);
  QApplication::processEvents();
  EXPECT_TRUE(F.BSave->isVisible());
  // Both positions are relative to the parent widget, so this comparison holds only while the memo
  // and the button share one parent.
  EXPECT_LE(F.MemComment->geometry().bottom(), F.BSave->y());
  const QStringList Cut = ClippedCaptions(&F);
  EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  SaveScreen(&F, "PropForm_Comment");
}

TEST_F(PropFormTest, ExifAndIptcPagesOfACameraFile) {
  TPropForm& F = Dialog();
  F.ShowImageProperties("Nom du fichier : canon_hdr_YES.jpg\r", Corpora + "hdr/canon_hdr_YES.jpg", false, false, true);
  ASSERT_TRUE(F.PageVisible(F.TshExif));
  EXPECT_TRUE(F.PageVisible(F.TshIPTC));
  EXPECT_FALSE(F.PageVisible(F.TshComment));
  // An emptied grid still has one row, so a count above zero would not prove that tags were
  // loaded.
  ASSERT_GT(F.ExifGrid->rowCount(), 10);
  EXPECT_EQ(F.ExifGrid->columnWidth(0), Scaled(F.ExifGrid, 160));
  EXPECT_EQ(F.ExifGrid->columnWidth(1), Scaled(F.ExifGrid, 211));
  // The first IPTC dataset is shown below its grid.
  ASSERT_GE(F.IptcGrid->rowCount(), 1);
  EXPECT_EQ(F.EdtName->Text(), StdStr(F.IptcGrid->item(0, 0)->text()));
  // Hiding empties the grids.
  F.show();
  // The form was shown just before because Qt sends no hide event to a widget that is not visible.
  F.hide();
  EXPECT_EQ(F.ExifGrid->rowCount(), 1);
  EXPECT_EQ(F.ExifGrid->item(0, 0), nullptr);
  EXPECT_TRUE(F.EdtName->Text().empty());
}

// Needs exiftool on the path: when it cannot be started, waitForFinished returns false and the
// test fails rather than being skipped.
TEST_F(PropFormTest, ExifRowsAgreeWithExiftool) {
  const std::string File = Corpora + "Canon_40D.jpg";
  TPropForm& F = Dialog();
  F.ShowImageProperties("x\r", File, false, false, true);
  ASSERT_TRUE(F.PageVisible(F.TshExif));
  const std::vector<std::string> Names = Column(F.ExifGrid, 0), Values = Column(F.ExifGrid, 1);
  int Compared = 0;
  for (const char* Tag : {"Make", "Model", "DateTime", "DateTimeOriginal", "ExifImageWidth", "ExifImageHeight",
                          "ISO", "Software", "ExifVersion", "FocalPlaneXResolution"}) {
    // The value as exiftool prints it, and as a plain number.
    std::vector<std::string> Answers;
    for (const char* Form : {"", "-n"}) {
      QProcess P;
      // Three -s options make exiftool print the bare value, without the tag name.
      QStringList Args{"-s", "-s", "-s", QString("-EXIF:") + Tag, QString::fromStdString(File)};
      if (*Form) Args.prepend(Form);
      P.start("exiftool", Args);
      ASSERT_TRUE(P.waitForFinished(20000));
      Answers.push_back(P.readAllStandardOutput().trimmed().toStdString());
    }
    const std::string Expected = Answers[0];
    // A tag the file does not hold has nothing to be compared with and is not counted.
    if (Expected.empty()) continue;
    const std::string Name = SplitCamelCaseName(Tag);
    std::string Shown;
    for (size_t i = 0; i < Names.size(); ++i)
      if (Names[i] == Name) Shown = Values[i];
    // Only the tags the grid shows under exiftool's name.
    if (Shown.empty()) continue;
    // A ratio shown as a fraction agrees with exiftool's number.
    const auto Ratio = [](const std::string& T) {
      const size_t Slash = T.find('/');
      if (Slash == std::string::npos) return -1.0;
      const double D = std::atof(T.c_str() + Slash + 1);
      return D ? std::atof(T.c_str()) / D : -1.0;
    };
    const bool SameRatio = Ratio(Shown) >= 0 && std::abs(Ratio(Shown) - std::atof(Answers[1].c_str())) < 1e-3;
    // Three ways to agree: the grid's text contains the printed value, equals the plain number, or
    // is a fraction within 0.001 of it.
    EXPECT_TRUE(Shown.find(Answers[0]) != std::string::npos || Shown == Answers[1] || SameRatio)
        << Tag << ": " << Shown << " / " << Answers[0] << " / " << Answers[1];
    ++Compared;
  }
  // Tags may be skipped above, so without this minimum the test could pass having compared
  // nothing.
  EXPECT_GE(Compared, 3);
}

TEST_F(PropFormTest, TheOpenImageExportsSixLinesAfterTheCaption) {
  const std::string Pic = MakePicture(QString::fromStdString(Dir() + "pic & co.png"));
  Start();
  ASSERT_TRUE(Main->OpenImage(Pic, true, false));
  TNewImgForm* W = Main->GetActiveImageWindow();
  ASSERT_NE(W, nullptr);
  // Set in memory only; the line end and the tab show that the export writes two lines and a
  // cleaned one.
  W->Image().Comment = "line one\r\nline\ttwo";
  const std::string Out = Dir() + "export.txt";
  // A failed ASSERT in here leaves only the lambda, not the test.
  QTimer::singleShot(0, [&] {
    TPropForm* F = ImagePropertiesDialog();
    ASSERT_NE(F, nullptr);
    SaveScreen(F, "properties_image");
    F->PageControl->setCurrentWidget(F->TshComment);
    SaveScreen(F, "properties_comment");
    F->ExportToFile(Out);
    F->BOk->click();
  });
  Main->MenuItem("MenuFichierInfos")->trigger();
  const std::string Text = ReadAll(Out);
  const std::string Folder = ExtractFileDir(Pic);
  const std::string Expected_Start = "Propriétés de l'image\r\nNom de l'image : pic & co.png\r\nDossier : " + Folder +
                                     "\r\nDimensions : 64 x 48 pixels ==> ";
  EXPECT_EQ(Text.substr(0, Expected_Start.size()), Expected_Start);
  std::vector<std::string> Lines;
  // Only text closed by "\r\n" counts as a line. The 11 expected are the caption, six information
  // lines, a blank, "Commentaire" and two comment lines, so the last one must be terminated too.
  for (size_t At = 0, End; (End = Text.find("\r\n", At)) != std::string::npos; At = End + 2)
    Lines.push_back(Text.substr(At, End - At));
  ASSERT_EQ(Lines.size(), 11u) << Text;
  const char* Starts[] = {"Propriétés de l'image", "Nom de l'image : ", "Dossier : ", "Dimensions : ",
                          "Nombre de couleurs : 2", "Taille du fichier : ", "Date : "};
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(Lines[i].rfind(Starts[i], 0), 0u) << Lines[i];
  EXPECT_EQ(Lines[7], "");
  EXPECT_EQ(Lines[8], "Commentaire");
  EXPECT_EQ(Lines[9], "line one");
  EXPECT_EQ(Lines[10], "line two");
  EXPECT_EQ(Text.find("mémoire"), std::string::npos);
}

TEST_F(PropFormTest, ValiderMarksTheImageModifiedWithoutSaving) {
  const std::string Pic = MakePicture(QString::fromStdString(Dir() + "pic.png"));
  const std::string Before = ReadAll(Pic);
  Start();
  ASSERT_TRUE(Main->OpenImage(Pic, true, false));
  TNewImgForm* W = Main->GetActiveImageWindow();
  ASSERT_FALSE(W->IsImageModified());
  bool DisabledAtFirst = false, EnabledAfterTyping = false, DisabledAfterClick = false;
  QTimer::singleShot(0, [&] {
    TPropForm* F = ImagePropertiesDialog();
    ASSERT_NE(F, nullptr);
    F->PageControl->setCurrentWidget(F->TshComment);
    // A widget on a page that is not in front is not visible, hence the page change before this
    // line.
    DisabledAtFirst = F->BSave->isVisible() && !F->BSave->isEnabled();
    F->MemComment->setFocus();
    QTest::keyClicks(F->MemComment, "Vu");
    EnabledAfterTyping = F->BSave->isEnabled();
    QTest::mouseClick(F->BSave, Qt::LeftButton);
    DisabledAfterClick = !F->BSave->isEnabled();
    F->BOk->click();
  });
  Main->MenuItem("MenuFichierInfos")->trigger();
  EXPECT_TRUE(DisabledAtFirst);
  EXPECT_TRUE(EnabledAfterTyping);
  EXPECT_TRUE(DisabledAfterClick);
  EXPECT_EQ(W->Image().Comment, "Vu");
  EXPECT_TRUE(W->IsImageModified());
  // The new comment lives in the open image alone; the file keeps its bytes.
  EXPECT_EQ(ReadAll(Pic), Before);
}

TEST_F(PropFormTest, TheExplorersPropertiesOfAFileWithEverything) {
  const std::string D = Dir("props");
  // A link in a folder of its own gives the explorer exactly one item to list, under a short name
  // the label can be checked against.
  ASSERT_TRUE(QFile::link(QString::fromStdString(Corpora + "hdr/canon_hdr_YES.jpg"), QString::fromStdString(D + "canon.jpg")));
  Start();
  TExplorForm& E = Explorer();
  E.ScanFolder(D, "");
  ASSERT_EQ(E.ListView->count(), 1);
  E.ListView->setCurrentRow(0);
  std::string Info;
  bool Exif = false, Iptc = false;
  QTimer::singleShot(0, [&] {
    TPropForm* F = E.PropertiesDialog();
    ASSERT_NE(F, nullptr);
    Info = F->LblImage->Caption();
    Exif = F->PageVisible(F->TshExif);
    Iptc = F->PageVisible(F->TshIPTC);
    SaveScreen(F, "properties_explorer_image");
    F->PageControl->setCurrentWidget(F->TshExif);
    SaveScreen(F, "properties_exif");
    F->PageControl->setCurrentWidget(F->TshIPTC);
    SaveScreen(F, "properties_iptc");
    F->BOk->click();
  });
  E.Action("MenuProprietes")->trigger();
  EXPECT_TRUE(Exif);
  EXPECT_TRUE(Iptc);
  const TImageData& Data = E.Item(0)->Data;
  // The dummy name "x" lets ExtractFileDir return the folder in the form it has for a real file.
  // The size comes from the explorer's own item, so the label is checked against that item and not
  // against fixed numbers.
  EXPECT_EQ(Info.rfind("Nom du fichier : canon.jpg\nDossier : " + ExtractFileDir(D + "x") + "\nDimensions : " +
                           std::to_string(Data.Width) + " x " + std::to_string(Data.Height) + " pixels\n\n",
                       0),
            0u)
      << Info;
  EXPECT_NE(Info.find("\n\nNombre d'images : 1"), std::string::npos) << Info;
}

}  // namespace
