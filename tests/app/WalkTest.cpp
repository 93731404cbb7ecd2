// A new user's first use of the built program, end to end, on a virtual
// screen with real keys and mouse: a photograph opened from the command
// line, zoomed in and out, a rectangle selected, a filter applied to it, a
// layer added, undone and redone, saved as .qdi (its save options confirmed),
// closed, reopened, saved as PNG, and the program quit; then two images, one closed, the Window menu and
// the help page. Each step leaves its grab as
// build/test/screens/walk_NN_<step>.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QDir>

#include "ProgramSupport.h"
#include "ReferenceTools.h"
#include "document/MyImageLayered.h"

namespace {

using namespace qdtest;

// Flat blocks the screen checks look for (a JPEG keeps them within a few
// levels), over a sky-like gradient so that the picture looks like a photograph.
const QColor kRose(208, 32, 144);
const QColor kTeal(32, 160, 160);
const QRect kRoseBlock(20, 100, 120, 100);
const QRect kTealBlock(180, 60, 110, 150);
const int kTolerance = 18;

QString MakePhotograph(const QString& path) {
  QImage image(320, 240, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor(90, 140, 220));
  sky.setColorAt(1, QColor(240, 220, 170));
  p.fillRect(image.rect(), sky);
  p.fillRect(kRoseBlock, kRose);
  p.fillRect(kTealBlock, kTeal);
  p.end();
  image.save(path, "JPG", 92);
  return path;
}

// Within the smearing of a JPEG's colour edges.
bool Near(QRect r, QSize size) {
  return std::abs(r.width() - size.width()) <= 3 && std::abs(r.height() - size.height()) <= 3;
}

bool IsGrey(QColor c) {
  return std::abs(c.red() - c.green()) <= 2 && std::abs(c.green() - c.blue()) <= 2;
}

class TWalk : public TProgramWalk {
 public:
  // The rose block's pixels on the whole screen: the view's and each layer thumbnail's.
  static int Rose(const QImage& screen) { return CountNear(screen, kRose, kTolerance); }
  // The teal block in the view (thumbnails are too small to count).
  static QRect TealInView(const QImage& screen) { return BoundsOfNear(screen, kTeal, kTolerance, 45); }
};

}  // namespace

TEST(Walk, NewUserFirstUse) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  TWalk walk;
  QFile::setPermissions(walk.Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString photo = MakePhotograph(walk.File("photo.jpg"));
  ASSERT_TRUE(walk.Start({photo}));
  TXdo& xdo = walk.Xdo;

  // The photograph shows at full size (its teal block whole in the view).
  ASSERT_TRUE(walk.Step("open", [&](const QImage& s) { return Near(TWalk::TealInView(s), kTealBlock.size()); }));
  const QRect teal = TWalk::TealInView(walk.Last);
  const QPoint origin = teal.topLeft() - kTealBlock.topLeft();  // the picture's top-left on the screen

  // "+" zooms in, "-" out again (keys of the picture).
  xdo.Keys({"plus"});
  ASSERT_TRUE(walk.Step("zoom_in", [&](const QImage& s) { return TWalk::TealInView(s).width() > teal.width() * 5 / 4; }));
  xdo.Keys({"minus"});
  ASSERT_TRUE(walk.Step("zoom_out", [&](const QImage& s) { return TWalk::TealInView(s) == teal; }));

  // A rectangle dragged across both blocks with the selection tool.
  const QRect selected(QPoint(60, 80), QPoint(250, 180));
  xdo.Drag(origin + selected.topLeft(), origin + selected.bottomRight());
  ASSERT_TRUE(walk.Step("selection", [&](const QImage& s) {
    // The marching outline crosses the teal block's top edge.
    return CountNear(s, kTeal, kTolerance, QRect(origin + QPoint(200, 79), QSize(30, 3))) < 90;
  }));
  // Filter > "Couleur" > "Niveau de gris": grey inside, colour outside.
  xdo.Keys({"alt+l", "Down", "Down", "Down", "Down", "Right", "Down", "Down", "Return"});
  const QPoint roseInside = origin + QPoint(100, 150), roseOutside = origin + QPoint(30, 190);
  ASSERT_TRUE(walk.Step("filter", [&](const QImage& s) {
    return IsGrey(s.pixelColor(roseInside)) && !IsGrey(s.pixelColor(roseOutside));
  }));

  // Layer > "Dupliquer" (the item under "Nouveau", which the menu highlights
  // first): a second thumbnail in the layers palette.
  const int filtered = TWalk::Rose(walk.Last);
  xdo.Keys({"alt+c", "Down", "Return"});
  ASSERT_TRUE(walk.Step("layer", [&](const QImage& s) { return TWalk::Rose(s) > filtered + 100; }));
  const int twoLayers = TWalk::Rose(walk.Last);

  // Edit > "Défaire" (Ctrl+Z) takes the layer back, "Refaire" (Ctrl+Y) brings it again.
  xdo.Keys({"ctrl+z"});
  ASSERT_TRUE(walk.Step("undo", [&](const QImage& s) { return std::abs(TWalk::Rose(s) - filtered) < 50; }));
  xdo.Keys({"ctrl+y"});
  ASSERT_TRUE(walk.Step("redo", [&](const QImage& s) { return std::abs(TWalk::Rose(s) - twoLayers) < 50; }));

  // File > "Enregistrer sous..." (Ctrl+Shift+S) as .qdi.
  const QString qdi = walk.File("walk.qdi");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.AnswerFileDialog(qdi));
  // The native file's save options are confirmed with Enter ("Ok", the default button).
  const QString qdiOptions = walk.WaitForDialog();
  ASSERT_FALSE(qdiOptions.isEmpty());
  walk.Step("qdi_options", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(qdiOptions));
  ASSERT_TRUE(walk.Step("save_qdi", [&](const QImage&) { return QFile::exists(qdi); }));

  // File > "Fermer" (Ctrl+W): the picture is saved, no question.
  xdo.Keys({"ctrl+w"});
  ASSERT_TRUE(walk.Step("close", [](const QImage& s) { return TWalk::Rose(s) < 50; }));

  // File > "Ouvrir..." (Ctrl+O) the .qdi: both layers come back.
  xdo.Keys({"ctrl+o"});
  ASSERT_TRUE(walk.AnswerFileDialog(qdi));
  ASSERT_TRUE(walk.Step("reopen", [&](const QImage& s) { return std::abs(TWalk::Rose(s) - twoLayers) < 50; }));

  // Saved as PNG: the layers warning is answered "Oui" (its default button).
  const QString png = walk.File("walk.png");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.AnswerFileDialog(png));
  const QString warning = walk.WaitForDialog();
  ASSERT_FALSE(warning.isEmpty());
  walk.Step("layers_warning", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(warning));
  // Then the PNG save options, confirmed with Enter.
  const QString pngOptions = walk.WaitForDialog();
  ASSERT_FALSE(pngOptions.isEmpty());
  walk.Step("png_options", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(pngOptions));
  ASSERT_TRUE(walk.Step("save_png", [&](const QImage&) { return QFile::exists(png); }));

  // File > "Quitter", the last item of the menu.
  xdo.Keys({"alt+f", "Up", "Return"});
  ASSERT_TRUE(walk.Program.waitForFinished(20000));
  EXPECT_EQ(walk.Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(walk.Program.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(walk.Ini()));  // quitting writes the settings

  // The files: the .qdi holds both layers, the filter on the background's
  // selected part only; the PNG is the flattened picture.
  TMyImageLayered doc;
  ASSERT_TRUE(doc.LoadFromFile(qdi.toStdString()));
  ASSERT_EQ(doc.Layers.GetCount(), 2);
  const auto colour = [](const TBitmap& b, QPoint p) {
    const TColor c = b.GetPixel(p.x(), p.y());
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  };
  for (int i = 0; i < 2; ++i) {
    const TBitmap& image = doc.Layers.GetItem(i).Image;
    ASSERT_EQ(image.Width(), 320);
    ASSERT_EQ(image.Height(), 240);
    EXPECT_TRUE(IsGrey(colour(image, QPoint(100, 150)))) << i;
    EXPECT_FALSE(IsGrey(colour(image, QPoint(30, 190)))) << i;
  }
  doc.FlattenToPicture(false);
  const QImage saved = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(saved.size(), QSize(320, 240));
  int differing = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) differing += saved.pixelColor(x, y) != colour(doc.Picture, QPoint(x, y));
  EXPECT_EQ(differing, 0);
}

namespace {

const QColor kGreen(40, 170, 60);

// A second photograph: the sky with one green block.
QString MakeSecondPhotograph(const QString& path) {
  QImage image(300, 200, QImage::Format_RGB888);
  image.fill(QColor(200, 210, 230));
  QPainter p(&image);
  p.fillRect(QRect(40, 40, 160, 110), kGreen);
  p.end();
  image.save(path, "JPG", 92);
  return path;
}

int Green(const QImage& screen) { return CountNear(screen, kGreen, kTolerance); }

}  // namespace

// Two images: the open dialog starts in the pictures folder and previews the
// file typed, in French; closing one leaves the palette's tools to the other;
// the Window menu brings a minimised image back; F1 opens the help page in
// the desktop's browser (a recording stand-in here).
TEST(Walk, TwoImagesTheWindowListAndTheHelpPage) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  TWalk walk;
  const QString pictures = walk.File("Images");
  QDir().mkpath(pictures);
  const QString photo = MakePhotograph(pictures + "/photo.jpg");
  const QString second = MakeSecondPhotograph(pictures + "/second.jpg");
  // The browser: a script that writes down what it was asked to open.
  const QString bin = walk.File("bin"), opened = walk.File("opened.txt");
  QDir().mkpath(bin);
  {
    QFile script(bin + "/xdg-open");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(opened).toUtf8());
  }
  QFile::setPermissions(bin + "/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment extra;
  extra.insert("XDG_PICTURES_DIR", pictures);
  extra.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
  ASSERT_TRUE(walk.Start({photo}, extra));
  TXdo& xdo = walk.Xdo;
  ASSERT_TRUE(walk.Step("two_first", [&](const QImage& s) { return Near(TWalk::TealInView(s), kTealBlock.size()); }));
  const QPoint origin = TWalk::TealInView(walk.Last).topLeft() - kTealBlock.topLeft();

  // File > "Ouvrir...": the dialog shows the pictures folder; the name typed
  // selects the file, whose preview shows its green block.
  xdo.Keys({"ctrl+o"});
  const QString dialog = walk.WaitForDialog();
  ASSERT_FALSE(dialog.isEmpty());
  xdo.Type("second.jpg");
  const QRect dialogArea = xdo.Geometry(dialog);
  EXPECT_TRUE(walk.Step("two_open_dialog_french_preview",
                        [&](const QImage& s) { return CountNear(s, kGreen, kTolerance, dialogArea) > 200; }));
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(dialog));
  ASSERT_TRUE(walk.Step("two_second", [&](const QImage& s) { return Green(s) > 5000; }));

  // File > "Fermer" (Ctrl+W) the second: the first is active again, and a
  // tool of the palette picked on it is taken: M (the line tool) moves the
  // pressed button's dark frame two columns right and one row down.
  xdo.Keys({"ctrl+w"});
  ASSERT_TRUE(walk.Step("two_closed", [&](const QImage& s) {
    return Green(s) < 50 && Near(TWalk::TealInView(s), kTealBlock.size());
  }));
  const QRect main = xdo.Geometry(walk.MainWindow);
  const QRect palette(main.right() - 130, main.top(), 131, 300);
  const auto pressed = [&](const QImage& s) { return BoundsOfNear(s.copy(palette), QColor(71, 71, 71), 0, 12); };
  const QRect selectionTool = pressed(walk.Last);
  ASSERT_FALSE(selectionTool.isNull());
  xdo.MoveTo(origin + QPoint(160, 20));
  xdo.Keys({"m"});
  EXPECT_TRUE(walk.Step("two_line_tool", [&](const QImage& s) {
    const QPoint moved = pressed(s).center() - selectionTool.center();
    return std::abs(moved.x() - 52) <= 3 && std::abs(moved.y() - 26) <= 3;
  })) << "pressed button at " << pressed(walk.Last).x() << "," << pressed(walk.Last).y() << " from "
      << selectionTool.x() << "," << selectionTool.y();

  // The second again; Window > "Réduire tout", then its entry in the list
  // (the last item) brings it back.
  xdo.Keys({"ctrl+o"});
  ASSERT_TRUE(walk.AnswerFileDialog(second));
  ASSERT_TRUE(walk.Step("two_reopened", [&](const QImage& s) { return Green(s) > 5000; }));
  // (Alt+E opens "Edition" first: the Window menu is reached leftwards from
  // "Fichier", past "Aide".)
  xdo.Keys({"alt+f", "Left", "Left", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(walk.Step("two_minimised", [&](const QImage& s) { return Green(s) < 50 && TWalk::Rose(s) < 50; }));
  xdo.Keys({"alt+f", "Left", "Left"});
  walk.Step("two_window_menu", [](const QImage&) { return true; });
  xdo.Keys({"Up", "Return"});
  ASSERT_TRUE(walk.Step("two_brought_back", [&](const QImage& s) { return Green(s) > 5000; }));

  // Help > "Informations" (F1): the page beside the program, in the browser.
  xdo.Keys({"F1"});
  ASSERT_TRUE(walk.Step("help", [&](const QImage&) { return QFile::exists(opened); }));
  QFile record(opened);
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QString url = QString::fromUtf8(record.readAll()).trimmed();
  EXPECT_TRUE(url.endsWith("/Quadrivelle.html")) << url.toStdString();
  QFile page(QUrl(url).toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toStdString();
  const QString html = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(html.contains("lang=\"fr\""));
  EXPECT_TRUE(html.contains("Informations"));
}
