#include "widgets/Glyphs.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "QtTestSupport.h"
#include "platform/ScopedInstall.h"
#include "platform/qt/Controls.h"
#include "widgets/DialogHost.h"
#include "widgets/ThemeFlags.h"

namespace {

struct TMainWindowHost : TDialogHost {
  QWidget* Main = nullptr;
  QWidget* MainWindow() override { return Main; }
  QWidget* ActiveToolDialog() override { return nullptr; }
  QWidget* AttachedDialog() override { return nullptr; }
  void SetActiveToolDialog(QWidget*) override {}
  void SetAttachedDialog(QWidget*) override {}
  void SetModalLikeDialog(QWidget*) override {}
  void UpdateActiveImageNow() override {}
  // Declared last, so it is built after Main has its value and destroyed before it.
  TScopedDialogHost Install{this};
};

struct TVista {
  // Initialised before the constructor body runs, so it holds the flag's earlier value and guards
  // can be nested.
  bool Saved = IsVistaOrLater;
  explicit TVista(bool On) { IsVistaOrLater = On; }
  ~TVista() { IsVistaOrLater = Saved; }
};

// Any alpha above zero counts, so a partly transparent pixel is enough.
bool HasOpaquePixel(const QImage& Image) {
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (qAlpha(Image.pixel(x, y)) != 0) return true;
  return false;
}

}  // namespace

TEST(Glyphs, TheImageListLendsOpenFolderAnchorsAndPipetteOnly) {
  // The indices beside the drawn ones are included to show that neighbours, and -1, give a null
  // image.
  const struct {
    int Index;
    bool Drawn;
  } Cases[] = {{1, true},  {3, true},  {40, true},  {41, true}, {52, true},
               {0, false}, {2, false}, {39, false}, {42, false}, {53, false}, {-1, false}};
  for (const auto& c : Cases) {
    const QImage Glyph = ImageListGlyph(c.Index);
    EXPECT_EQ(!Glyph.isNull(), c.Drawn) << c.Index;
    // A null image has no pixels to read, so the remaining checks are for drawn glyphs.
    if (!c.Drawn) continue;
    EXPECT_EQ(Glyph.size(), QSize(16, 16)) << c.Index;
    EXPECT_TRUE(HasOpaquePixel(Glyph)) << c.Index;
    EXPECT_EQ(qAlpha(Glyph.pixel(0, 0)), 0) << c.Index;  // the corner shows through
  }
  EXPECT_NE(ImageListGlyph(1), ImageListGlyph(3));
  EXPECT_NE(ImageListGlyph(3), ImageListGlyph(52));
  EXPECT_NE(ImageListGlyph(40), ImageListGlyph(41));
}

TEST(Glyphs, ButtonHeightFollowsTheMainWindowsFont) {
  QWidget Main;
  QFont Big = Main.font();
  // An unusual size, so that a height taken from some other font would most likely differ.
  Big.setPixelSize(30);
  Main.setFont(Big);
  TMainWindowHost Host;
  Host.Main = &Main;
  const int TextHeight = QFontMetrics(Big).height();
  {
    TVista Vista(true);
    // The button is the text height plus 8, and 2 more when the Vista flag is on.
    EXPECT_EQ(GlyphButtonHeight(), TextHeight + 8 + 2);
  }
  {
    TVista Vista(false);
    EXPECT_EQ(GlyphButtonHeight(), TextHeight + 8);
  }
  Host.Main = nullptr;  // no main window: the dialogs' font, which the main window also takes
  EXPECT_GT(GlyphButtonHeight(), 8);
}

TEST(Glyphs, SpeedButtonTakesTheGlyphTheHeightAndMovesUpOnVista) {
  QWidget Form;
  Form.resize(120, 60);
  for (const bool OnVista : {true, false}) {
    TVista Vista(OnVista);
    // Built anew in each pass, so the move by one pixel starts from 20 again. The height of 5 is
    // there to be replaced.
    TSpeedButton Open(&Form, "SBOpen");
    Open.setGeometry(40, 20, 23, 5);
    SetOpenGlyph(&Open);
    EXPECT_FALSE(Open.icon().isNull());
    // QImage compares formats as well as pixels, so the icon's image is converted first.
    EXPECT_EQ(Open.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              ImageListGlyph(1));
    EXPECT_EQ(Open.geometry(), QRect(40, OnVista ? 19 : 20, 23, GlyphButtonHeight())) << OnVista;
    EXPECT_FALSE(Open.icon().pixmap(16, 16, QIcon::Disabled).isNull());
    if (OnVista) {
      Form.show();
      SaveScreen(&Form, "Glyphs_OpenButton");
    }
  }
  TSpeedButton Other(&Form, "SBOther");
  // Given an icon beforehand, so that a null icon afterwards proves it was cleared.
  Other.setIcon(QIcon(QPixmap::fromImage(ImageListGlyph(3))));
  SetSpeedButtonGlyph(7, &Other);  // not in the list: no glyph
  EXPECT_TRUE(Other.icon().isNull());
  SetSpeedButtonGlyph(1, nullptr);
}

TEST(Glyphs, FolderAndPipetteButtonsKeepTheirPlace) {
  QWidget Form;
  TSpeedButton Folder(&Form, "SBFolder"), Pipette(&Form, "SBPipette");
  Folder.setGeometry(5, 6, 23, 21);
  Pipette.setGeometry(30, 6, 23, 21);
  SetFolderGlyph(&Folder);
  SetPipetteGlyph(&Pipette);
  EXPECT_EQ(Folder.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            ImageListGlyph(3));
  EXPECT_EQ(Pipette.icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
            ImageListGlyph(52));
  // Unlike SetOpenGlyph, these two leave position and height alone and change only the icon.
  EXPECT_EQ(Folder.geometry(), QRect(5, 6, 23, 21));
  EXPECT_EQ(Pipette.geometry(), QRect(30, 6, 23, 21));
}
