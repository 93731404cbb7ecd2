// A web designer's use of the built program, end to end, on a virtual screen
// with real keys: a PNG with alpha reduced to indexed colours with dithering
// and saved as GIF, an icon exported;
// then, in a second session, a plug-in from the plug-ins folder run on the
// picture, a page printed to PDF with its layout and crop marks, the picture
// set as the wallpaper (the desktop's settings program recorded, never run)
// and a page scanned from SANE's test device. Each step leaves its grab as
// build/test/screens/web_NN_<step>.png; the files written are read back by
// independent tools after the program has quit. The second session's grabs
// are build/test/screens/web_desktop_NN_<step>.png.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "ProgramSupport.h"
#include "ReferenceTools.h"

namespace {

using namespace qdtest;

// The picture: 40 transparent columns on the left, a gradient (which shows
// the dithering), a rose and a teal block.
const QSize kSize(200, 150);
const QColor kRose(208, 32, 144);
const QColor kTeal(32, 160, 160);
const QRect kRoseBlock(60, 30, 60, 60);
const QRect kTealBlock(130, 70, 50, 60);
const int kClear = 40;

QString MakeTransparentPicture(const QString& path) {
  QImage image(kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < kSize.height(); ++y)
    for (int x = kClear; x < kSize.width(); ++x) image.setPixelColor(x, y, QColor(40 + x, 100 + y / 2, 230 - y));
  QPainter p(&image);
  p.fillRect(kRoseBlock, kRose);
  p.fillRect(kTealBlock, kTeal);
  p.end();
  image.save(path, "PNG");
  return path;
}

QString OutputOf(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(60000)) return {};
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The mean colour of an area of an image.
QColor Mean(const QImage& image, QRect area) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      r += c.red(), g += c.green(), b += c.blue(), ++n;
    }
  return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
}

bool IsGrey(QColor c, int tolerance = 6) {
  return std::abs(c.red() - c.green()) <= tolerance && std::abs(c.green() - c.blue()) <= tolerance;
}

int Distinct(const QImage& image, QRect area) {
  QSet<QRgb> seen;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

bool MakeExecutable(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(text.toUtf8());
  f.close();
  return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class TWebWalk : public TProgramWalk {
 public:
  explicit TWebWalk(const QString& prefix) : TProgramWalk(prefix) {}

  // The teal block in the view (the thumbnails are too small to count).
  static QRect TealIn(const QImage& screen, QColor teal = kTeal) { return BoundsOfNear(screen, teal, 12, 40); }
  // The picture's rectangle on the screen, from where its teal block shows.
  QRect PictureOnScreen(QColor teal = kTeal) const {
    return QRect(TealIn(Last, teal).topLeft() - kTealBlock.topLeft(), kSize);
  }

  // A window of the program that was not there before, focused once it has
  // painted (its grab holds something besides the window's background).
  QString NewWindow(const QStringList& known, const QString& step, int timeoutMs = 30000) {
    QString found;
    const bool came = Step(step, [&](const QImage& s) {
      for (const QString& w : Xdo.Windows("."))
        if (w != MainWindow && !known.contains(w) && Xdo.Geometry(w).width() > 50) {
          const QRect area = Xdo.Geometry(w).intersected(s.rect());
          if (Distinct(s, area.adjusted(4, 4, -4, -4)) < 3) return false;
          found = w;
          return true;
        }
      return false;
    }, timeoutMs);
    if (!came) return {};
    Focus(found);
    return found;
  }
  // The keyboard to Window. Keys sent at once are lost while the program has
  // not yet taken the focus: one more look at the screen lets it.
  void Focus(const QString& window) {
    Xdo.Focus(window);
    Screen.Grab(Dir.path() + "/focus.png");
  }
  // The dialog gone, the keyboard back on the main window.
  bool Gone(const QString& dialog, int timeoutMs = 20000) {
    if (!DialogGone(dialog, timeoutMs)) return false;
    Focus(MainWindow);
    return true;
  }
  QStringList Dialogs() const {
    QStringList out = Xdo.Windows(".");
    out.removeAll(MainWindow);
    return out;
  }
  // A file dialog over the windows known: the whole path typed in its name box.
  bool SaveAs(const QStringList& known, const QString& path, const QString& step) {
    const QString dialog = NewWindow(known, step);
    if (dialog.isEmpty()) return false;
    return Until(dialog, [&] {
      Xdo.Keys({"ctrl+a"});
      Xdo.Type(path);
      Xdo.Keys({"Return"});
    });
  }
  // A dialog answered with Keys, then gone.
  bool Answer(const QString& step, const QStringList& keys) {
    const QString dialog = NewWindow({}, step);
    return !dialog.isEmpty() && Until(dialog, [&] { Xdo.Keys(keys); });
  }
  // Keys sent while a new window is still being activated can be dropped
  // (there is no window manager): they are sent again, focused again, while
  // the window stays.
  bool Until(const QString& dialog, const std::function<void()>& keys) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      keys();
      if (Gone(dialog, 8000)) return true;
      Focus(dialog);
    }
    return false;
  }
  // File > "Quitter"; each question about an unsaved picture answered "Non".
  bool Quit() {
    Focus(MainWindow);
    Xdo.Keys({"alt+f", "Up", "Return"});
    QElapsedTimer clock;
    clock.start();
    while (!Program.waitForFinished(300)) {
      if (clock.elapsed() > 60000) return false;
      const QStringList open = Dialogs();
      if (open.isEmpty()) continue;
      Focus(open.last());
      Step("quit_question", [](const QImage&) { return true; });
      Xdo.Keys({"alt+n"});
      Gone(open.last());
    }
    return Program.exitStatus() == QProcess::NormalExit && Program.exitCode() == 0;
  }
};

}  // namespace

// Indexed colours with dithering saved as GIF, an icon of 48 x 48.
TEST(WebDesignerWalk, IndexedGifAndIcon) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  REQUIRE_REFERENCE_TOOL("icotool");
  REQUIRE_REFERENCE_TOOL("identify");
  TWebWalk walk("web");
  const QString png = MakeTransparentPicture(walk.File("logo.png"));
  QProcessEnvironment extra;
  extra.insert("XDG_CURRENT_DESKTOP", "");
  ASSERT_TRUE(walk.Start({png}, extra));
  TXdo& xdo = walk.Xdo;

  // The picture shows over the checkerboard (its transparent columns).
  ASSERT_TRUE(walk.Step("open", [&](const QImage& s) { return TWebWalk::TealIn(s).size() == kTealBlock.size(); }));
  const QRect picture = walk.PictureOnScreen();
  const QRect clear(picture.topLeft(), QSize(kClear, kSize.height()));
  EXPECT_GT(Distinct(walk.Last, clear), 1);

  // Image > Mode > "Couleurs RVB" (the first item enabled: indexed colours
  // need a picture without alpha): the transparent columns turn black.
  xdo.Keys({"alt+i", "Right", "Return"});
  ASSERT_TRUE(walk.Step("rgb", [&](const QImage& s) { return CountNear(s, Qt::black, 0, clear) == kClear * 150; }));

  // Image > Mode > "Couleurs indexées...": 16 colours, "Diffusion" (ticked
  // by default), "Ok" by Enter.
  xdo.Keys({"alt+i", "Right", "Return"});
  const QString index = walk.NewWindow({}, "index_dialog");
  ASSERT_FALSE(index.isEmpty());
  // No control has the keyboard when the dialog opens: "16 couleurs", the
  // second row of the palette sizes, is clicked.
  xdo.Click(xdo.Geometry(index).topLeft() + QPoint(65, 90));
  walk.Step("index_16", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.Gone(index));
  const QRect gradient(picture.left() + kClear, picture.top(), kSize.width() - kClear, 25);
  ASSERT_TRUE(walk.Step("indexed", [&](const QImage& s) { return Distinct(s, picture) <= 16; }));
  // Dithered: the gradient's band mixes several palette colours.
  EXPECT_GE(Distinct(walk.Last, gradient), 4);

  // Saved as GIF; its options confirmed by Enter.
  const QString gif = walk.File("logo.gif");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.SaveAs({}, gif, "gif_name"));
  ASSERT_TRUE(walk.Answer("gif_options", {"Return"}));
  ASSERT_TRUE(walk.Step("gif_saved", [&](const QImage&) { return QFile::exists(gif); }));

  // Back to true colour for the layers: "Couleurs RVB" is again the first
  // item enabled; the status bar's size and colours change from "x16".
  const QRect main = xdo.Geometry(walk.MainWindow);
  const QRect status(main.left(), main.bottom() - 24, main.width() / 2, 24);
  QImage before = walk.Last.copy(status);
  xdo.Keys({"alt+i", "Right", "Return"});
  ASSERT_TRUE(walk.Step("rgb_again", [&](const QImage& s) { return s.copy(status) != before; }));

  // Outils > "Exportation en icône..." (third item): "48 x 48", the third
  // size, clicked; "Exporter" by Enter, then the name.
  xdo.Keys({"alt+o", "Down", "Down", "Return"});
  const QString icon = walk.NewWindow({}, "icon_dialog");
  ASSERT_FALSE(icon.isEmpty());
  xdo.Click(xdo.Geometry(icon).topLeft() + QPoint(200, 20));
  walk.Step("icon_48", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  const QString ico = walk.File("favicon.ico");
  ASSERT_TRUE(walk.SaveAs({icon}, ico, "icon_name"));
  ASSERT_TRUE(walk.Gone(icon));
  ASSERT_TRUE(walk.Step("icon_saved", [&](const QImage&) { return QFile::exists(ico); }));

  ASSERT_TRUE(walk.Quit());

  // The GIF: the picture in at most 16 colours, dithered.
  const QImage saved(gif);
  ASSERT_EQ(saved.size(), kSize);
  EXPECT_LE(OutputOf("identify", {"-format", "%k", gif}).toInt(), 16);
  EXPECT_GE(Distinct(saved, QRect(kClear, 0, kSize.width() - kClear, 25)), 4);

  // The icon: one picture of 48 x 48.
  const QString entries = OutputOf("icotool", {"-l", ico});
  EXPECT_EQ(entries.count("--icon"), 1) << entries.toStdString();
  EXPECT_TRUE(entries.contains("--width=48 --height=48")) << entries.toStdString();
}

// A plug-in from the plug-ins folder beside the program, a page printed to
// PDF with its size set and crop marks, the wallpaper (GNOME's settings
// program recorded), a page scanned from SANE's test device.
TEST(WebDesignerWalk, PluginPrintWallpaperAndScan) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  REQUIRE_REFERENCE_TOOL("pdfinfo");
  REQUIRE_REFERENCE_TOOL("pdftoppm");
  TWebWalk walk("web_desktop");
  const QString png = MakeTransparentPicture(walk.File("logo.png"));
  // The program in a folder of its own (a link to the build's), with its
  // plug-ins folder: one filter plug-in that inverts the picture.
  const QString program = walk.File("prog");
  ASSERT_TRUE(QDir().mkpath(program + "/Plugins"));
  walk.ProgramFile = program + "/quadrivelle";
  if (::link(QD_PROGRAM, walk.ProgramFile.toLocal8Bit().constData()) != 0) {
    ASSERT_TRUE(QFile::copy(QD_PROGRAM, walk.ProgramFile));
  }
  ASSERT_TRUE(QFile::copy(QD_WALK_PLUGIN, program + "/Plugins/web.qdl"));
  {
    QFile cfg(program + "/Plugins/web.qdl.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("Name=Web|Inverser\nKind=0\nAction=invert\n");
  }
  // The desktop's settings program: a script that writes down its arguments.
  const QString bin = walk.File("bin"), settings = walk.File("gsettings.txt");
  ASSERT_TRUE(QDir().mkpath(bin));
  ASSERT_TRUE(MakeExecutable(bin + "/gsettings", QString("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(settings)));
  // SANE's test device, alone: 40 x 30 mm of its colour pattern at 50 dpi.
  const QString sane = walk.File("sane");
  ASSERT_TRUE(QDir().mkpath(sane));
  {
    QFile dll(sane + "/dll.conf"), device(sane + "/test.conf");
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly) && device.open(QIODevice::WriteOnly));
    dll.write("test\n");
    device.write("number_of_devices 1\nmode Color\ndepth 8\nresolution 50\ntest-picture \"Color pattern\"\n"
                 "tl_x 0.0\ntl_y 0.0\nbr_x 40.0\nbr_y 30.0\n");
  }
  QProcessEnvironment extra;
  extra.insert("XDG_CURRENT_DESKTOP", "GNOME");
  extra.insert("PATH", bin + ":" + qEnvironmentVariable("PATH"));
  extra.insert("SANE_CONFIG_DIR", sane);
  ASSERT_TRUE(walk.Start({png}, extra));
  TXdo& xdo = walk.Xdo;
  ASSERT_TRUE(walk.Step("open", [&](const QImage& s) { return TWebWalk::TealIn(s).size() == kTealBlock.size(); }));
  const QRect picture = walk.PictureOnScreen();

  // Filtre > "Module externe" (the last item) > "Inverser": the teal block
  // turns to its negative.
  const QColor inverted(255 - kTeal.red(), 255 - kTeal.green(), 255 - kTeal.blue());
  xdo.Keys({"alt+l", "Up", "Right"});
  walk.Step("plugin_menu", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.Step("plugin", [&](const QImage& s) { return TWebWalk::TealIn(s, inverted).size() == kTealBlock.size(); }));
  EXPECT_EQ(walk.PictureOnScreen(inverted), picture);

  // File > "Imprimer..." (Ctrl+P). The dialog opens on "Imprimer"; Tab goes
  // round: "Annuler", three layout boxes, the width (10 cm, the height
  // follows), the height, its "Ok", the copies, the outline box and the crop
  // marks box; then "Configurer..." and "Imprimer".
  xdo.Keys({"ctrl+p"});
  const QString print = walk.NewWindow({}, "print_dialog");
  ASSERT_FALSE(print.isEmpty());
  xdo.Keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  xdo.Type("10");  // the field reached by Tab has its text selected
  xdo.Keys({"Tab", "Tab", "space", "Tab", "Tab", "Tab", "space", "Tab", "Tab"});
  walk.Step("print_layout", [](const QImage&) { return true; });
  // There is no printer here: the page goes to a PDF file, whose name is asked.
  xdo.Keys({"Return"});
  const QString pdf = walk.File("page.pdf");
  ASSERT_TRUE(walk.SaveAs({print}, pdf, "print_pdf_name"));
  ASSERT_TRUE(walk.Step("printed", [&](const QImage&) { return walk.Dialogs().isEmpty() && QFile::exists(pdf); }));

  // Outils > "Définir comme papier peint" (fifth item) > "Ajuster à l'écran"
  // (third), confirmed "Oui" by Enter.
  walk.Focus(walk.MainWindow);
  xdo.Keys({"alt+o", "Down", "Down", "Down", "Right", "Down", "Down"});
  walk.Step("wallpaper_menu", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.Answer("wallpaper_question", {"Return"}));
  ASSERT_TRUE(walk.Step("wallpaper", [&](const QImage&) { return QFile::exists(settings); }));

  // File > "Importation Twain" (fourth from the bottom) > "Numériser une
  // image...": "Numériser" is reached backwards, past "Fermer" ("Annuler" is
  // off until a scan runs).
  xdo.Keys({"alt+f", "Up", "Up", "Up", "Up", "Right", "Down"});
  walk.Step("scan_menu", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  const QString scan = walk.NewWindow({}, "scan_dialog");
  ASSERT_FALSE(scan.isEmpty());
  ASSERT_TRUE(walk.Until(scan, [&] { xdo.Keys({"shift+Tab", "shift+Tab", "Return"}); }));
  // The colour pattern's pure red, green and blue lines in a new window.
  ASSERT_TRUE(walk.Step("scanned", [&](const QImage& s) { return CountNear(s, QColor(255, 0, 0), 8) > 300; }));
  const QString scanned = walk.File("scan.png");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.SaveAs({}, scanned, "scan_name"));
  ASSERT_TRUE(walk.Answer("scan_png_options", {"Return"}));
  ASSERT_TRUE(walk.Step("scan_saved", [&](const QImage&) { return QFile::exists(scanned); }));

  ASSERT_TRUE(walk.Quit());

  // The PDF: one A4 page; the picture 10 x 7.5 cm (283 x 213 points), its
  // crop marks reaching out beyond it.
  const QString pdfInfo = OutputOf("pdfinfo", {pdf});
  EXPECT_TRUE(pdfInfo.contains(QRegularExpression("Pages:\\s+1\\n"))) << pdfInfo.toStdString();
  EXPECT_TRUE(pdfInfo.contains("(A4)")) << pdfInfo.toStdString();
  OutputOf("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, walk.File("page")});
  const QImage page = QImage(walk.File("page.png")).convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(page.isNull());
  // The picture's coloured part (its transparent columns are white on the
  // page), and the grey lines of the marks.
  const auto bounds = [&](const std::function<bool(QColor)>& taken, int minCount) {
    QImage mask(page.size(), QImage::Format_RGB888);
    mask.fill(Qt::white);
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (taken(page.pixelColor(x, y))) mask.setPixelColor(x, y, Qt::black);
    return BoundsOfNear(mask, Qt::black, 0, minCount);
  };
  const QRect inked = bounds([](QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 25;
  }, 3);
  ASSERT_FALSE(inked.isNull());
  EXPECT_NEAR(inked.height(), 213, 3);
  EXPECT_NEAR(inked.width(), 283 * (kSize.width() - kClear) / kSize.width(), 4);
  // Each mark runs on from an edge of the picture, away from it.
  const QRect marks = bounds([](QColor c) { return IsGrey(c, 10) && c.red() < 230; }, 1);
  ASSERT_FALSE(marks.isNull());
  EXPECT_LT(marks.top(), inked.top() - 5);
  EXPECT_GT(marks.bottom(), inked.bottom() + 5);
  EXPECT_GT(marks.right(), inked.right() + 5);

  // The wallpaper: the picture fitted to the 1024 x 768 screen in the
  // program's data folder, handed to GNOME's settings centred (it fills the
  // screen already).
  const QString wallpaper = walk.Dir.path() + "/data/Quadrivelle 7/Papier-peint-Quadrivelle.bmp";
  const QImage wallpaperImage(wallpaper);
  ASSERT_EQ(wallpaperImage.size(), QSize(1024, 768));
  // The plug-in's work is in it: the teal block, scaled by 5.12, inverted.
  const QColor block = Mean(wallpaperImage, QRect(700, 400, 180, 220));
  EXPECT_NEAR(block.red(), inverted.red(), 6);
  EXPECT_NEAR(block.green(), inverted.green(), 6);
  EXPECT_NEAR(block.blue(), inverted.blue(), 6);
  QFile record(settings);
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QString calls = QString::fromUtf8(record.readAll());
  const QString uri = QUrl::fromLocalFile(wallpaper).toString(QUrl::FullyEncoded);
  EXPECT_TRUE(calls.contains("set org.gnome.desktop.background picture-options centered\n")) << calls.toStdString();
  EXPECT_TRUE(calls.contains("set org.gnome.desktop.background picture-uri '" + uri + "'\n")) << calls.toStdString();

  // The scan: 40 x 30 mm at 50 dpi.
  const QImage scannedImage(scanned);
  EXPECT_NEAR(scannedImage.width(), 79, 1);
  EXPECT_NEAR(scannedImage.height(), 59, 1);
}
