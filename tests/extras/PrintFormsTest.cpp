// Printing: the print dialog's layout, checks and keys on a PDF printer
// (A4, 600 dots per inch, 10 mm margins), and the printed page read back
// from outside with poppler's pdfinfo and pdftoppm.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <optional>

#include "../document/UndoFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"
#include "extras/print/PrintForms.h"
#include "platform/Canvas.h"
#include "platform/qt/Controls.h"
#include "shell/ActiveEditContext.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/PreferencesTargets.h"
#include "shell/PrintDialogHook.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr TColor PictureColour = 0xC04010;  // blue-ish: R 0x10, G 0x40, B 0xC0
// A4 is 842 x 595 points; 28-point margins leave 786 x 539 printable.
constexpr double PageW = 842, PageH = 595, Margin = 28, PrintW = PageW - 2 * Margin, PrintH = PageH - 2 * Margin;

double MmToPt(double Mm) { return Mm * 72 / 25.4; }
double PtToPixels(double Pt) { return Pt / 72 * 600; }

TBitmap Solid(int W, int H) {
  TBitmap B(W, H, pf24bit);
  TCanvas C(B);
  C.Brush.Color = PictureColour;
  C.FillRect(TRect(0, 0, W, H));
  return B;
}

// Records each message box's text and answers it with OK.
struct TBoxes : TMessageBoxObserver {
  std::vector<std::string> Texts;
  void BeforeMessageBox(QWidget* Box) override {
    auto* B = static_cast<TMsgDlgForm*>(Box);
    Texts.push_back(B->LblMsg->Caption());
    QTimer::singleShot(0, B, [B] { B->SetModalResult(mrOk); });
  }
  void AfterMessageBox(QWidget*) override {}
  TScopedMessageBoxObserver Install{this};
};

// A poppler tool's standard output; a missing tool fails the test, saying so.
std::optional<QString> RunTool(const QString& Program, const QStringList& Args) {
  const QString Path = QStandardPaths::findExecutable(Program);
  if (Path.isEmpty()) {
    ADD_FAILURE() << Program.toStdString() << " is missing: install poppler-utils (scripts/install-deps)";
    return std::nullopt;
  }
  QProcess P;
  P.start(Path, Args);
  if (!P.waitForFinished(120000) || P.exitCode() != 0) {
    ADD_FAILURE() << Program.toStdString() << " failed: " << P.readAllStandardError().toStdString();
    return std::nullopt;
  }
  return QString::fromUtf8(P.readAllStandardOutput());
}

bool IsPicture(QRgb C) { return qBlue(C) > 0x90 && qRed(C) < 0x60; }
bool IsBlack(QRgb C) { return qRed(C) < 0x40 && qGreen(C) < 0x40 && qBlue(C) < 0x40; }

template <class TTest>
QRect BoxOf(const QImage& Page, TTest Test) {
  QRect Box;
  for (int y = 0; y < Page.height(); ++y)
    for (int x = 0; x < Page.width(); ++x)
      if (Test(Page.pixel(x, y))) Box |= QRect(x, y, 1, 1);
  return Box;
}

// Some black within one pixel of (X, Y).
bool BlackNear(const QImage& Page, int X, int Y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (QRect(0, 0, Page.width(), Page.height()).contains(X + dx, Y + dy) && IsBlack(Page.pixel(X + dx, Y + dy)))
        return true;
  return false;
}

struct PrintTest : ::testing::Test {
  QTemporaryDir Dir;
  QString Pdf;
  TBitmap Picture;
  std::unique_ptr<TImprForm> D;
  std::unique_ptr<TAnnulerForm> A;

  void SetUp() override {
    Pdf = Dir.path() + "/page.pdf";
    QPrinter& P = SharedPrinter();
    P.setOutputFormat(QPrinter::PdfFormat);
    P.setOutputFileName(Pdf);
    P.setResolution(600);
    P.setPageSize(QPageSize(QPageSize::A4));
    P.setPageOrientation(QPageLayout::Portrait);
    P.setPageMargins(QMarginsF(Margin, Margin, Margin, Margin), QPageLayout::Point);
    P.setCopyCount(1);
  }
  void TearDown() override {
    A.reset();
    D.reset();
  }

  void Open(int W, int H, double Dpi = 72, bool Inches = false) {
    Picture = Solid(W, H);
    D = std::make_unique<TImprForm>();
    D->PrintInInches = Inches;
    D->Prepare(&Picture, Dpi, "photo.jpg");
    D->show();
    QApplication::setActiveWindow(D.get());
  }
  // A click on the box itself, not past its caption.
  static void Click(QAbstractButton* B) { QTest::mouseClick(B, Qt::LeftButton, {}, QPoint(6, B->height() / 2)); }
  static void Type(TCustomSpinEdit* E, const QString& Text) {
    E->setFocus();
    E->selectAll();
    QTest::keyClicks(E, Text);
  }
  // Prints as "Imprimer" would; true when the page was sent.
  bool Print() {
    QTest::mouseClick(D->BImprimer, Qt::LeftButton);
    if (D->ModalResult() != mrOk) return false;
    A = std::make_unique<TAnnulerForm>();
    A->ShowPrinting();
    D->PrintImage();
    return A->FinishPrinting();
  }
  QImage Page() {
    const QString Base = Dir.path() + "/page";
    if (!RunTool("pdftoppm", {"-r", "72", "-aa", "no", "-aaVector", "no", "-png", "-singlefile", Pdf, Base}))
      return {};
    return QImage(Base + ".png");
  }
};

struct TLayoutCase {
  int W, H;
  QPageLayout::Orientation Orientation;
  bool Capped;  // the starting zoom is 10 printer pixels per image pixel
};

TEST_F(PrintTest, TheLayoutStartsFromThePictureAndThePage) {
  const TLayoutCase Cases[] = {
      {3000, 2000, QPageLayout::Landscape, false},
      {1000, 1200, QPageLayout::Portrait, false},
      {40, 30, QPageLayout::Landscape, true},
  };
  for (const TLayoutCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H));
    Open(C.W, C.H);
    EXPECT_EQ(SharedPrinter().pageLayout().orientation(), C.Orientation);
    // The printable part at 600 dots per inch, turned with the page.
    const bool Landscape = C.Orientation == QPageLayout::Landscape;
    EXPECT_NEAR(D->PageWidth(), PtToPixels(Landscape ? PrintW : PrintH), 2);
    EXPECT_NEAR(D->PageHeight(), PtToPixels(Landscape ? PrintH : PrintW), 2);
    EXPECT_NEAR(D->PageWidthUnits(), (Landscape ? PrintW : PrintH) / 72 * 2.54, 0.01);
    const double Fit = std::min(double(D->PageWidth()) / C.W, double(D->PageHeight()) / C.H);
    EXPECT_NEAR(D->Fit(), Fit, 1e-9);
    EXPECT_NEAR(D->Zoom(), C.Capped ? 10.0 : 0.8 * Fit, 1e-9);
    if (!C.Capped) {
      EXPECT_EQ(D->ScrollBarZoom->value(), 80);
    }
    EXPECT_TRUE(D->CBCentrer->Checked());
    EXPECT_FALSE(D->GBMarges->isEnabled());
    EXPECT_EQ(D->windowTitle(), "Imprimer - photo.jpg");
    EXPECT_EQ(D->LblProp->Caption(), std::to_string(C.W) + " x " + std::to_string(C.H) + " pixels (72.00 dpi)");
    // The preview page keeps the page's shape inside the 262-pixel box.
    const TRect& R = D->PreviewPage();
    EXPECT_EQ(std::max(R.Right - R.Left, R.Bottom - R.Top), 262);
    EXPECT_NEAR(double(R.Right - R.Left) / (R.Bottom - R.Top), double(D->PageWidth()) / D->PageHeight(), 0.01);
    D.reset();
  }
}

struct TCheckCase {
  const char* Name;
  std::function<TCustomSpinEdit*(TImprForm&)> Field;
  QString Text;
  std::string Message;  // its beginning
  int W = 3000, H = 2000;
};

TEST_F(PrintTest, TheChecksRefuseInOrderAndFocusTheField) {
  const TCheckCase Cases[] = {
      {"width", [](TImprForm& F) { return F.SEL; }, "0.5", "La largeur doit être comprise entre 1.00 et 27.73 !"},
      // The width follows the height: a tall picture keeps it in range.
      {"height", [](TImprForm& F) { return F.SEH; }, "50", "La hauteur doit être comprise entre 1.00 et 27.73 !", 1000,
       3000},
      {"left", [](TImprForm& F) { return F.SEX; }, "27", "La marge de gauche doit être inférieure ou égale à "},
      {"top", [](TImprForm& F) { return F.SEY; }, "19", "La marge du haut être inférieure ou égale à "},
      {"empty", [](TImprForm& F) { return F.SECopies; }, "", "Renseignez tous les champs avant de continuer !"},
  };
  for (const TCheckCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBoxes Boxes;
    Open(C.W, C.H);
    Click(D->CBCentrer);
    TCustomSpinEdit* E = C.Field(*D);
    if (C.Text.isEmpty())
      E->clear();
    else
      Type(E, C.Text);
    D->BImprimer->setFocus();
    QTest::mouseClick(D->BImprimer, Qt::LeftButton);
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0].substr(0, C.Message.size()), C.Message);
    EXPECT_NE(D->ModalResult(), mrOk);
    EXPECT_TRUE(D->isVisible());
    EXPECT_EQ(D->focusWidget(), E);
    D.reset();
  }
}

TEST_F(PrintTest, TheWholePageSkipsEveryCheck) {
  TBoxes Boxes;
  Open(3000, 2000);
  Click(D->CBAjuster);
  EXPECT_FALSE(D->GBTaille->isEnabled());
  EXPECT_FALSE(D->ScrollBarZoom->isEnabled());
  D->SEX->SetText("999");
  D->SECopies->clear();
  QTest::mouseClick(D->BImprimer, Qt::LeftButton);
  EXPECT_TRUE(Boxes.Texts.empty());
  EXPECT_EQ(D->ModalResult(), mrOk);
}

TEST_F(PrintTest, PlusAndMinusChangeNothingAndEnterAppliesTheSize) {
  Open(3000, 2000);
  const std::string Before = D->SEL->Text();
  const double Zoom = D->Zoom();
  D->SEL->setFocus();
  for (char K : {'+', '-'}) QTest::keyClick(D->SEL, K);
  EXPECT_EQ(D->SEL->Text(), Before);
  EXPECT_EQ(D->Zoom(), Zoom);

  // The height follows the typed width; Enter takes it without closing.
  Type(D->SEL, "10");
  EXPECT_EQ(D->SEH->Text(), "6.67");
  QTest::keyClick(D->SEL, Qt::Key_Return);
  EXPECT_TRUE(D->isVisible());
  EXPECT_NE(D->ModalResult(), mrOk);
  EXPECT_NEAR(D->PrintPlacement().ZoomedWidth(), 10 / 2.54 * 600, 2);
  EXPECT_EQ(D->SEL->Text(), "10.00");

  // In a position field Enter places the picture there.
  Click(D->CBCentrer);
  Type(D->SEX, "2");
  QTest::keyClick(D->SEX, Qt::Key_Return);
  EXPECT_TRUE(D->isVisible());
  EXPECT_NEAR(D->PrintPlacement().Left(), 2 / 2.54 * 600, 1);
}

TEST_F(PrintTest, ALanguageLibraryGivesTheCaptions) {
  const bool Loaded = LanguageLoaded;
  const std::string Centre = UiTextTable.GetTrPrnPageCenter, Spool = UiTextTable.GetTrPrnSpool;
  LanguageLoaded = true;
  UiTextTable.GetTrPrnPageCenter = "Center on the page";
  UiTextTable.GetTrPrnSpool = "Please wait...";
  Open(300, 200);
  TAnnulerForm Progress;
  EXPECT_EQ(StdStr(D->CBCentrer->text()), "Center on the page");
  EXPECT_EQ(StdStr(D->CBAjuster->text()), "Utiliser toute la page");  // no text given: the built-in one
  EXPECT_EQ(Progress.LabelTitre->Caption(), "Please wait...");
  LanguageLoaded = Loaded;
  UiTextTable.GetTrPrnPageCenter = Centre;
  UiTextTable.GetTrPrnSpool = Spool;
}

TEST_F(PrintTest, EnterInTheCopiesPrintsNothingAndEscapeCancels) {
  Open(300, 200);
  D->SECopies->setFocus();
  QTest::keyClick(D->SECopies, Qt::Key_Return);
  EXPECT_TRUE(D->isVisible());
  EXPECT_NE(D->ModalResult(), mrOk);
  QTest::keyClick(D->SECopies, Qt::Key_Escape);
  EXPECT_EQ(D->ModalResult(), mrCancel);
  // Closed without OK: neither placement keeps the picture.
  D->hide();
  EXPECT_EQ(D->PrintPlacement().Bitmap(), nullptr);
  EXPECT_EQ(D->PreviewPlacement().Bitmap(), nullptr);
}

// "Configurer..." reads the page again after the printer setup, whatever
// its answer, and starts the layout anew.
TEST_F(PrintTest, ThePrinterSetupResetsTheLayoutOnTheNewPage) {
  Open(3000, 2000);
  Type(D->SEL, "10");
  QTest::mouseClick(D->BOkTaille, Qt::LeftButton);
  Click(D->CBCentrer);
  ASSERT_NE(D->Zoom(), 0.8 * D->Fit());
  const int Width = D->PageWidth();
  bool Seen = false;
  QTimer::singleShot(0, [&] {
    if (auto* Setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      Seen = true;
      // The page changes while the setup shows: A5.
      SharedPrinter().setPageSize(QPageSize(QPageSize::A5));
      Setup->reject();
    }
  });
  QTest::mouseClick(D->BConfigurer, Qt::LeftButton);
  EXPECT_TRUE(Seen);
  EXPECT_LT(D->PageWidth(), Width * 3 / 4);
  EXPECT_NEAR(D->Zoom(), 0.8 * D->Fit(), 1e-9);
  EXPECT_NEAR(D->Fit(), double(D->PageWidth()) / 3000, 1e-9);
  EXPECT_TRUE(D->CBCentrer->Checked());
  EXPECT_FALSE(D->GBMarges->isEnabled());
}

TEST_F(PrintTest, RealSizeRefusedOnceStaysRefused) {
  TBoxes Boxes;
  Open(3000, 2000, 72);  // 105.8 x 70.6 cm
  Click(D->CBTailleReelle);
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0].substr(0, 26), "La taille réelle est trop");
  EXPECT_FALSE(D->CBTailleReelle->Checked());
  EXPECT_FALSE(D->CBTailleReelle->isEnabled());
  D->hide();
  Picture = Solid(300, 200);
  D->Prepare(&Picture, 72, "small.png");
  D->show();
  EXPECT_FALSE(D->RealSizeAllowed());
  EXPECT_FALSE(D->CBTailleReelle->isEnabled());
}

struct TBoxCase {
  const char* Name;
  bool Inches;
  int W, H;
  double Dpi;
  std::function<void(PrintTest&)> Set;
  // Expected box on the page in points.
  double Left, Top, Width, Height;
};

// The page is landscape; all in points.
TEST_F(PrintTest, ThePictureLandsWhereTheDialogSays) {
  const double FitW = PrintW, FitH = PrintW / 1.5;  // the width limits a 3:2 picture
  auto Centred = [](double W, double H) { return std::array<double, 2>{(PageW - W) / 2, (PageH - H) / 2}; };
  auto Explicit = [](const char* L, const char* T, const char* W) {
    return [=](PrintTest& t) {
      Click(t.D->CBCentrer);
      Type(t.D->SEL, W);
      QTest::mouseClick(t.D->BOkTaille, Qt::LeftButton);
      Type(t.D->SEX, L);
      Type(t.D->SEY, T);
      QTest::mouseClick(t.D->BOkMarges, Qt::LeftButton);
    };
  };
  auto Nothing = [](PrintTest&) {};
  auto Whole = [](PrintTest& t) { Click(t.D->CBAjuster); };
  auto Real = [](PrintTest& t) { Click(t.D->CBTailleReelle); };
  const TBoxCase Cases[] = {
      {"centred cm", false, 3000, 2000, 72, Nothing, Centred(0.8 * FitW, 0.8 * FitH)[0],
       Centred(0.8 * FitW, 0.8 * FitH)[1], 0.8 * FitW, 0.8 * FitH},
      {"centred inches", true, 3000, 2000, 72, Nothing, Centred(0.8 * FitW, 0.8 * FitH)[0],
       Centred(0.8 * FitW, 0.8 * FitH)[1], 0.8 * FitW, 0.8 * FitH},
      {"explicit cm", false, 3000, 2000, 72, Explicit("2", "3", "10"), Margin + MmToPt(20), Margin + MmToPt(30),
       MmToPt(100), MmToPt(100) / 1.5},
      {"explicit inches", true, 3000, 2000, 72, Explicit("1", "1.5", "4"), Margin + 72, Margin + 108, 288, 192},
      {"whole page cm", false, 3000, 2000, 72, Whole, Centred(FitW, FitH)[0], Centred(FitW, FitH)[1], FitW, FitH},
      {"whole page inches", true, 3000, 2000, 72, Whole, Centred(FitW, FitH)[0], Centred(FitW, FitH)[1], FitW,
       FitH},
      // 3000 x 2000 at 600 dots per inch: 5 x 3.33 inches.
      {"real size cm", false, 3000, 2000, 600, Real, Centred(360, 240)[0], Centred(360, 240)[1], 360, 240},
      {"real size inches", true, 3000, 2000, 600, Real, Centred(360, 240)[0], Centred(360, 240)[1], 360, 240},
  };
  for (const TBoxCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    QFile::remove(Pdf);
    Open(C.W, C.H, C.Dpi, C.Inches);
    C.Set(*this);
    ASSERT_TRUE(Print());
    const auto Info = RunTool("pdfinfo", {Pdf});
    ASSERT_TRUE(Info);
    EXPECT_TRUE(Info->contains(QRegularExpression("Page size: +842 x 595 pts"))) << Info->toStdString();
    const QImage P = Page();
    ASSERT_EQ(P.size(), QSize(842, 595));
    const QRect Box = BoxOf(P, IsPicture);
    // Each edge within a pixel (the fields hold hundredths of a unit).
    EXPECT_NEAR(Box.left(), C.Left, 1);
    EXPECT_NEAR(Box.top(), C.Top, 1);
    EXPECT_NEAR(Box.right() + 1, C.Left + C.Width, 1);
    EXPECT_NEAR(Box.bottom() + 1, C.Top + C.Height, 1);
    D.reset();
  }
}

TEST_F(PrintTest, TheOutlineIsOnePixelAndNoPicture) {
  Open(3000, 2000);
  Click(D->CBContours);
  ASSERT_TRUE(Print());
  const QImage P = Page();
  ASSERT_FALSE(P.isNull());
  EXPECT_TRUE(BoxOf(P, IsPicture).isEmpty());
  const QRect Box = BoxOf(P, IsBlack);
  EXPECT_NEAR(Box.left(), (PageW - 0.8 * PrintW) / 2, 1);
  EXPECT_NEAR(Box.right() + 1, (PageW + 0.8 * PrintW) / 2, 1);
  // Only the edges are black: one pixel in from them it is white.
  const int Inside = Box.center().y();
  EXPECT_TRUE(IsBlack(P.pixel(Box.left(), Inside)));
  EXPECT_FALSE(IsBlack(P.pixel(Box.left() + 1, Inside)));
  EXPECT_FALSE(IsBlack(P.pixel(Box.right() - 1, Inside)));
  EXPECT_FALSE(IsBlack(P.pixel(Box.center().x(), Box.top() + 1)));
  EXPECT_TRUE(IsBlack(P.pixel(Box.center().x(), Box.bottom())));
}

struct TMarksCase {
  int W, H;
  bool Inches;
  bool Middle;  // the middle marks on the long sides
};

TEST_F(PrintTest, CropMarksSitFromBToCOutsideTheCorners) {
  const TMarksCase Cases[] = {{3000, 1000, false, true}, {1000, 1200, false, false}, {3000, 1000, true, true}};
  const double Far = MmToPt(8), Near = MmToPt(1);  // 0.8 cm and 0.1 cm
  for (const TMarksCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H) + (C.Inches ? " inches" : " cm"));
    QFile::remove(Pdf);
    Open(C.W, C.H, 72, C.Inches);
    Click(D->CBTraits);
    ASSERT_TRUE(Print());
    const QImage P = Page();
    ASSERT_FALSE(P.isNull());
    const QRect Box = BoxOf(P, IsPicture);
    const int L = Box.left(), T = Box.top(), R = Box.right() + 1, B = Box.bottom() + 1;
    const int Mid = int((Far + Near) / 2);
    // The page turns with the picture.
    EXPECT_EQ(P.size(), C.W > C.H ? QSize(842, 595) : QSize(595, 842));
    // Every corner: along each edge's extension, white within C (2.8 points) of
    // the corner, black from past C to before B (22.7 points), white past B.
    auto Mark = [&](int X, int Y, int Dx, int Dy) {
      SCOPED_TRACE(std::to_string(X) + "," + std::to_string(Y));
      EXPECT_FALSE(IsBlack(P.pixel(X + Dx, Y + Dy)));
      for (int K : {5, Mid, 20}) EXPECT_TRUE(BlackNear(P, X + Dx * K, Y + Dy * K)) << K;
      EXPECT_FALSE(IsBlack(P.pixel(X + Dx * int(Far + 3), Y + Dy * int(Far + 3))));
    };
    for (auto [X, Y, Dx, Dy] : {std::array<int, 4>{L, T, -1, -1}, {R - 1, T, 1, -1}, {L, B - 1, -1, 1},
                                {R - 1, B - 1, 1, 1}}) {
      Mark(X, Y, Dx, 0);
      Mark(X, Y, 0, Dy);
    }
    const int Cx = L + (R - L) / 2, Cy = T + (B - T) / 2;
    EXPECT_EQ(BlackNear(P, Cx, T - Mid), C.Middle);
    EXPECT_EQ(BlackNear(P, Cx, B + Mid), C.Middle);
    EXPECT_FALSE(BlackNear(P, L - Mid, Cy));
    EXPECT_FALSE(BlackNear(P, R + Mid, Cy));
    D.reset();
  }
}

TEST_F(PrintTest, CancelAbortsTheJobAndNothingIsPrinted) {
  Open(300, 200);
  QTest::mouseClick(D->BImprimer, Qt::LeftButton);
  ASSERT_EQ(D->ModalResult(), mrOk);
  A = std::make_unique<TAnnulerForm>();
  A->ShowPrinting();
  EXPECT_TRUE(A->isVisible());
  SaveScreen(A.get(), "print-progress");
  D->PrintImage();
  ASSERT_EQ(SharedPrintJob().State(), TPrintJob::Active);
  QTest::mouseClick(A->BAnnuler, Qt::LeftButton);
  EXPECT_EQ(SharedPrintJob().State(), TPrintJob::Aborted);
  EXPECT_TRUE(A->Cancelled());
  EXPECT_FALSE(A->FinishPrinting());
  EXPECT_FALSE(A->isVisible());
  EXPECT_FALSE(QFile::exists(Pdf));
}

TEST_F(PrintTest, ThePrinterTakesTheTitleAndTheCopies) {
  Open(300, 200);
  Type(D->SECopies, "3");
  ASSERT_TRUE(Print());
  EXPECT_EQ(SharedPrinter().copyCount(), 3);
  EXPECT_EQ(SharedPrinter().docName(), "photo.jpg");
  EXPECT_TRUE(QFile::exists(Pdf));
}

// With no printer the page goes to a PDF file whose name is asked when
// "Imprimer" is clicked: a cancelled question keeps the dialog open.
TEST_F(PrintTest, WithoutAFileThePdfNameIsAskedAndCancelKeepsTheDialog) {
  SharedPrinter().setOutputFileName(QString());
  Open(300, 200);
  for (const bool Answer : {false, true}) {
    SCOPED_TRACE(Answer ? "named" : "cancelled");
    QString Asked;
    QTimer::singleShot(50, [&] {
      auto* F = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!F) return;
      Asked = F->selectedFiles().value(0);
      if (!Answer) return F->reject();
      F->findChild<QLineEdit*>("fileNameEdit")->setText(Pdf);
      static_cast<QDialog*>(F)->accept();
    });
    QTest::mouseClick(D->BImprimer, Qt::LeftButton);
    EXPECT_TRUE(Asked.endsWith("photo.pdf")) << Asked.toStdString();
    EXPECT_EQ(D->ModalResult() == mrOk, Answer);
  }
  EXPECT_EQ(SharedPrinter().outputFileName(), Pdf);
  A = std::make_unique<TAnnulerForm>();
  A->ShowPrinting();
  D->PrintImage();
  ASSERT_TRUE(A->FinishPrinting());
  EXPECT_TRUE(QFile::exists(Pdf));
}

TEST_F(PrintTest, GrabsInCentimetresAndInches) {
  for (bool Inches : {false, true}) {
    Open(3000, 2000, 300, Inches);
    EXPECT_EQ(D->GBTaille->title(), Inches ? " Taille de l'image (pouces) " : " Taille de l'image (cm) ");
    EXPECT_EQ(D->GBMarges->title(), Inches ? " Position (pouces) " : " Position (cm) ");
    EXPECT_NEAR(D->SEL->Value(), 0.8 * PrintW / 72 * (Inches ? 1 : 2.54), 0.02);
    const QImage Grab = D->grab().toImage();
    // The preview shows the picture on the page: its colour in the middle of the preview box.
    const TRect& R = D->PreviewPage();
    EXPECT_TRUE(IsPicture(Grab.pixel((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2)));
    EXPECT_EQ(Grab.pixel(R.Left + 3, R.Top + 3), qRgb(255, 255, 255));
    SaveScreen(D.get(), Inches ? "print-dialog-inches" : "print-dialog-cm");
    D.reset();
  }
}

// The File menu's row, run on a document: the dialog opens modally on the
// flattened picture and "Imprimer" sends the page.
TEST_F(PrintTest, TheCommandPrintsTheFlattenedDocument) {
  InstallPrintCommands();
  const TCommand* Row = FindCommand("MenuFichierImprimer");
  ASSERT_NE(Row, nullptr);
  EXPECT_STREQ(Row->Button, "BtnImprimer");
  EXPECT_TRUE(Row->Guard);
  EXPECT_EQ(Row->RepeatKind, -1);
  undo_test::TUndoWindow W;
  W.Navigator.NewFromBitmap(Solid(600, 400), nullptr, "#0");
  bool Shown = false;
  QTimer::singleShot(0, [&] {
    TImprForm* F = KeptPrintDialog();
    Shown = F && F->isVisible() && F->PrintPlacement().Bitmap() == &W.Doc.Picture;
    if (F) QTest::mouseClick(F->BImprimer, Qt::LeftButton);
  });
  EXPECT_TRUE(RunCommand(W.Ctx, *Row));
  EXPECT_TRUE(Shown);
  EXPECT_EQ(W.Calls["HideSelection"], 1);
  EXPECT_FALSE(KeptPrintProgress()->isVisible());
  const QImage P = Page();
  EXPECT_FALSE(BoxOf(P, IsPicture).isEmpty());
  // The page holds the picture once, at its own size, not a copy in printer pixels.
  const auto Images = RunTool("pdfimages", {"-list", Pdf});
  ASSERT_TRUE(Images);
  const QStringList Lines = Images->split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(Lines.size(), 3) << Images->toStdString();  // two heading lines and one image
  const QStringList Fields = Lines[2].split(' ', Qt::SkipEmptyParts);
  ASSERT_GE(Fields.size(), 5);
  EXPECT_EQ(Fields[3], "600");
  EXPECT_EQ(Fields[4], "400");
  // The preferences' hook frees the dialog, to be made again in the new unit.
  ASSERT_NE(CurrentPrintDialogHook(), nullptr);
  CurrentPrintDialogHook()->FreePrintDialog();
  EXPECT_EQ(KeptPrintDialog(), nullptr);
}

// The real main window: File > "Imprimer..." and its button take the row,
// enabled by the printer rule, and the preferences' unit change frees the dialog.
struct PrintMainWindowTest : TMainFormFixture {};

TEST_F(PrintMainWindowTest, TheMenuItemRunsTheRowAndTheUnitChangeFreesTheDialog) {
  InstallPrintCommands();
  TMainForm Main(Env({"-noplugins"}));
  Main.WireCommands();
  WaitFirstPaint(Main);
  ASSERT_TRUE(Main.OpenImage(MakePicture(root.path() + "/pic.png"), true, false));
  Main.UpdateCommandStates();
  QAction* Item = Main.MenuItem("MenuFichierImprimer");
  ASSERT_NE(Item, nullptr);
  // The File menu's states are set as it opens.
  auto* FileMenu = qobject_cast<QMenu*>(Item->parent());
  ASSERT_NE(FileMenu, nullptr);
  emit FileMenu->aboutToShow();
  EXPECT_TRUE(TMainForm::HasCommand(Item));
  EXPECT_EQ(Item->isEnabled(), Main.PrintingPossible());
  EXPECT_EQ(Main.ButtonRule("BtnImprimer"), Main.PrintingPossible());
  // Without a printer the row refuses, as the menu does.
  if (!Main.PrintingPossible()) {
    auto Ctx = ActiveEditContext();
    ASSERT_TRUE(Ctx);
    EXPECT_FALSE(CommandRunnable(*FindCommand("MenuFichierImprimer"), Ctx.get()));
  }
  // The preferences reach the print dialog's library through its hook.
  struct THookCount : TPrintDialogHook {
    int Calls = 0;
    void FreePrintDialog() override { ++Calls; }
  } Count;
  TScopedPrintDialogHook Install(&Count);
  ASSERT_NE(CurrentPreferencesTargets(), nullptr);
  CurrentPreferencesTargets()->FreePrintDialog();
  EXPECT_EQ(Count.Calls, 1);
}

}  // namespace
