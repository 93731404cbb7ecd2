// A retoucher's session with the built program, end to end, on a virtual
// screen with real keys and mouse: a new image, the brush, the airbrush and
// the eraser, a fill inside a rectangle, a spot cloned away, the lasso and the magic wand, the selection's soft edge
// chosen, a copy pasted as a layer, its blend mode and opacity, the layer
// transformed freely, a text layer and an adjustment layer, three steps
// taken back through the history list, saved as .qdi, closed, reopened, a
// layer exported and the picture saved as a flattened PNG. Each step leaves its grab as
// build/test/screens/retouch_NN_<step>.png; the files are checked after the
// program has quit.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <functional>
#include <utility>
#include <vector>

#include "ProgramSupport.h"
#include "ReferenceTools.h"
#include "document/Calque.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "platform/qt/QtTextRenderer.h"

namespace {

using namespace qdtest;

const QColor kWhite(255, 255, 255);
const QColor kBlue(0, 0, 255);
// The pasted copy of the blue square, difference-blended at 60 % over it.
const QColor kDifferenceBlue(0, 0, 102);
const QSize kPicture(400, 300);

// The longest run of indices whose count reaches Min; [first, last], or
// {0, -1} when none does.
std::pair<int, int> LongestRun(const std::vector<int>& counts, int min) {
  std::pair<int, int> best{0, -1};
  for (int i = 0, start = -1; i <= int(counts.size()); ++i) {
    if (i < int(counts.size()) && counts[size_t(i)] >= min) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      if (i - start > best.second - best.first + 1) best = {start, i - 1};
      start = -1;
    }
  }
  return best;
}

// The white picture of a new image in its view: the widest band of columns
// white nearly all down, then the rows white nearly all across it (a
// window's one-pixel white frame or the menu bar's rows drop out).
QRect PictureRect(const QImage& screen) {
  const QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
  const auto white = [&](int x, int y) { return rgb.pixelColor(x, y) == kWhite; };
  std::vector<int> columns(size_t(rgb.width()));
  for (int x = 0; x < rgb.width(); ++x)
    for (int y = 0; y < rgb.height(); ++y) columns[size_t(x)] += white(x, y);
  const auto [left, right] = LongestRun(columns, kPicture.height() * 9 / 10);
  if (right < left) return {};
  std::vector<int> rows(size_t(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = left; x <= right; ++x) rows[size_t(y)] += white(x, y);
  const auto [top, bottom] = LongestRun(rows, (right - left + 1) * 9 / 10);
  return bottom < top ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Grey enough to tell from white paper.
int Dark(const QImage& screen, QRect area) {
  const QImage rgb = screen.convertToFormat(QImage::Format_RGB888);
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += qGray(rgb.pixel(x, y)) < 200;
  return n;
}

int Differing(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  const QImage x = a.convertToFormat(QImage::Format_RGB888), y = b.convertToFormat(QImage::Format_RGB888);
  int n = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) n += x.pixel(c, r) != y.pixel(c, r);
  return n;
}

class TRetouchWalk : public TProgramWalk {
 public:
  TRetouchWalk() : TProgramWalk("retouch") {}
  // The picture's pixel (X, Y) on the screen.
  QPoint At(int x, int y) const { return Origin + QPoint(x, y); }
  QRect Area(int x, int y, int w, int h) const { return QRect(At(x, y), QSize(w, h)); }
  // A key whose answer takes a moment to show (a menu opening, a sub-menu):
  // true once the screen has changed.
  bool PressAndWait(const QString& key) {
    return DoAndWait([&] { Xdo.Keys({key}); });
  }
  bool DoAndWait(const std::function<void()>& action) {
    const QString shot = ScreensDir() + "/retouch_before.png";
    const QImage before = Screen.Grab(shot);
    action();
    const bool changed = WaitForScreen(Screen, shot, [&](const QImage& s) { return s != before; }, 10000);
    QFile::remove(shot);
    return changed;
  }
  // Keys inside an open menu, slowly enough for a loaded machine.
  void MenuKeys(const QStringList& keys) { Xdo.Run(QStringList{"key", "--delay", "150"} + keys); }
  // The menu of the bar opened with Alt+Letter, then Keys.
  bool Menu(const QString& altLetter, const QStringList& keys) {
    if (!PressAndWait(altLetter)) return false;
    MenuKeys(keys);
    return true;
  }
  // Pressed at From, moved through the points, released at the last.
  void Stroke(const std::vector<QPoint>& points) {
    Xdo.MoveTo(points.front());
    Xdo.Run({"mousedown", "1"});
    for (size_t i = 1; i < points.size(); ++i) {
      const QPoint from = points[i - 1], to = points[i];
      for (int k = 1; k <= 6; ++k) {
        Xdo.MoveTo(from + (to - from) * k / 6);
        QThread::msleep(15);
      }
    }
    Xdo.Run({"mouseup", "1"});
  }
  // The next step's grab once two grabs in a row agree (a closed window's
  // place painted again).
  bool Settled(const QString& name) {
    QImage previous;
    return Step(name, [&](const QImage& s) {
      const bool same = s == previous;
      previous = s;
      return same;
    });
  }
  // A tool picked by its key with the mouse over the picture.
  void Tool(const QString& key) {
    Xdo.MoveTo(At(kPicture.width() - 20, kPicture.height() - 20));
    Xdo.Keys({key});
  }
  QPoint Origin;
};

QColor Pixel(const TBitmap& b, int x, int y) {
  const TColor c = b.GetPixel(x, y);
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

TEST(RetoucherWalk, PaintsSelectsLayersSavesReopensAndExports) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  TRetouchWalk walk;
  ASSERT_TRUE(walk.Start({}));
  TXdo& xdo = walk.Xdo;
  const QRect main = xdo.Geometry(walk.MainWindow);

  // File > "Nouveau..." (Ctrl+N): the width has the keyboard; 400 x 300, Enter twice
  // (the first settles the field and goes to Ok).
  xdo.Keys({"ctrl+n"});
  const QString newDialog = walk.WaitForDialog();
  ASSERT_FALSE(newDialog.isEmpty());
  const QStringList cleared{"End", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"};
  walk.MenuKeys(cleared);
  xdo.Type("400");
  walk.MenuKeys(QStringList{"Tab"} + cleared);
  xdo.Type("300");
  walk.Step("new_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return", "Return"});
  ASSERT_TRUE(walk.DialogGone(newDialog));
  ASSERT_TRUE(walk.Step("new_image", [&](const QImage& s) { return PictureRect(s).size() == kPicture; }))
      << PictureRect(walk.Last).width() << "x" << PictureRect(walk.Last).height();
  walk.Origin = PictureRect(walk.Last).topLeft();

  // The brush (P): a black line.
  walk.Tool("p");
  walk.Stroke({walk.At(30, 30), walk.At(230, 30)});
  ASSERT_TRUE(walk.Step("brush", [&](const QImage& s) { return Dark(s, walk.Area(40, 28, 180, 5)) >= 170; }));

  // The airbrush (O): a sprayed band.
  walk.Tool("o");
  walk.Stroke({walk.At(20, 80), walk.At(240, 80), walk.At(20, 80), walk.At(240, 80)});
  ASSERT_TRUE(walk.Step("airbrush", [&](const QImage& s) { return Dark(s, walk.Area(20, 65, 220, 30)) > 400; }))
      << Dark(walk.Last, walk.Area(20, 65, 220, 30));

  // The eraser (V): a white path down through the band.
  const QRect erased = walk.Area(130, 62, 1, 36);
  ASSERT_GT(Dark(walk.Last, erased), 3);
  walk.Tool("v");
  walk.Stroke({walk.At(130, 55), walk.At(130, 105)});
  ASSERT_TRUE(walk.Step("eraser", [&](const QImage& s) { return Dark(s, erased) == 0; }));

  // A rectangle (A) filled (N) with the swatch's blue: the fill keeps inside it.
  walk.Tool("a");
  walk.Stroke({walk.At(30, 140), walk.At(130, 260)});
  ASSERT_TRUE(walk.Step("rectangle", [&](const QImage& s) { return Dark(s, walk.Area(30, 140, 101, 1)) > 30; }));
  const QRect palette(main.right() - 95, main.top(), 80, main.height());
  const QRect blueSwatch = BoundsOfNear(walk.Last.copy(palette), kBlue, 0, 6).translated(palette.topLeft());
  ASSERT_FALSE(blueSwatch.isNull());
  xdo.Click(blueSwatch.center());
  walk.Tool("n");
  xdo.Click(walk.At(80, 200));
  ASSERT_TRUE(walk.Step("fill", [&](const QImage& s) {
    return CountNear(s, kBlue, 0, walk.Area(20, 130, 130, 140)) > 95 * 115 &&
           CountNear(s, kWhite, 0, walk.Area(150, 130, 240, 160)) > 230 * 150;
  }));
  xdo.Keys({"Escape"});

  // The clone stamp (T): Ctrl+click takes white as the source, then a spot of
  // the sprayed band is painted away.
  walk.Tool("t");
  xdo.Run({"keydown", "ctrl"});
  xdo.Click(walk.At(300, 250));
  xdo.Run({"keyup", "ctrl"});
  const QRect spot = walk.Area(200, 72, 20, 16);
  ASSERT_GT(Dark(walk.Last, spot), 20);
  walk.Stroke({walk.At(195, 80), walk.At(225, 80)});
  ASSERT_TRUE(walk.Step("clone", [&](const QImage& s) { return Dark(s, spot) == 0; }));

  // The lasso (I): a loop drawn freehand on the white shows its outline.
  walk.Tool("i");
  walk.Stroke({walk.At(260, 140), walk.At(380, 150), walk.At(370, 270), walk.At(270, 250), walk.At(260, 140)});
  ASSERT_TRUE(walk.Step("lasso", [&](const QImage& s) { return Dark(s, walk.Area(250, 130, 140, 150)) > 100; }));

  // The magic wand (L) picks the blue square instead.
  walk.Tool("l");
  xdo.Click(walk.At(80, 200));
  ASSERT_TRUE(walk.Step("magic_wand", [&](const QImage& s) {
    return Dark(s, walk.Area(250, 130, 140, 150)) < 20 && CountNear(s, kBlue, 0, walk.Area(30, 140, 101, 1)) < 90;
  }));

  // Selection > "Lissage" > "Contour progressif": the selection's soft edge
  // (what the filters blend through; a copy keeps the hard outline).
  ASSERT_TRUE(walk.Menu("alt+s", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  ASSERT_TRUE(walk.PressAndWait("Right"));
  walk.MenuKeys({"Down", "Down"});
  walk.Step("feather_menu", [](const QImage&) { return true; });
  xdo.Keys({"Return"});

  // Edit > "Copier" (Ctrl+C), "Coller" (Ctrl+V): a new layer, a second thumbnail.
  const int oneLayer = CountNear(walk.Last, kBlue, 30);
  xdo.Keys({"ctrl+c"});
  xdo.Keys({"ctrl+v"});
  ASSERT_TRUE(walk.Step("paste_layer", [&](const QImage& s) { return CountNear(s, kBlue, 30) > oneLayer + 200; }));

  // The layers tool's page: opacity 60, blend mode "Différence".
  const QPoint opacity(main.right() - 59, main.top() + 486), mode(main.right() - 54, main.top() + 445);
  xdo.Run({"mousemove", "--sync", QString::number(opacity.x()), QString::number(opacity.y()), "click", "--repeat", "3", "1"});
  xdo.Type("60");
  xdo.Keys({"Return"});
  xdo.Click(mode);
  walk.Step("blend_modes", [](const QImage&) { return true; });
  xdo.Click(mode + QPoint(22, 131));
  ASSERT_TRUE(walk.Step("blend_difference", [&](const QImage& s) {
    return CountNear(s, kDifferenceBlue, 3, walk.Area(30, 140, 101, 121)) > 90 * 110;
  }));

  // Layer > "Transformation" > "Redimensionner le calque": the lower right
  // handle dragged out (the proportions kept), Enter validates; the grown
  // copy shows over white.
  ASSERT_TRUE(walk.Menu("alt+c", {"Down", "Down", "Down", "Down"}));
  ASSERT_TRUE(walk.PressAndWait("Right"));
  walk.MenuKeys({"Down", "Down", "Down", "Down", "Down", "Return"});
  walk.Step("transform_handles", [](const QImage&) { return true; });
  walk.Stroke({walk.At(130, 260), walk.At(190, 290)});
  walk.Step("transform_dragged", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  const QColor grownOverWhite(255, 255, 102);
  ASSERT_TRUE(walk.Step("transform", [&](const QImage& s) {
    return CountNear(s, grownOverWhite, 6, walk.Area(132, 145, 20, 140)) > 15 * 120;
  }));

  // Layer > "Nouveau" > "Texte..." (Ctrl+T): typed, Ctrl+Tab leaves the text box, Enter is Ok.
  xdo.Keys({"ctrl+t"});
  const QString textDialog = walk.WaitForDialog();
  ASSERT_FALSE(textDialog.isEmpty());
  xdo.Type("Salut");
  walk.Step("text_dialog", [](const QImage&) { return true; });
  xdo.Keys({"ctrl+Tab", "Return"});
  ASSERT_TRUE(walk.DialogGone(textDialog));
  ASSERT_TRUE(walk.Step("text_layer", [&](const QImage& s) { return Dark(s, walk.Area(150, 120, 250, 60)) > 40; }));

  // Layer > "Nouveau" > "Réglage...": the dialog's defaults taken with Enter.
  ASSERT_TRUE(walk.Menu("alt+c", {}));
  ASSERT_TRUE(walk.PressAndWait("Right"));
  walk.MenuKeys({"Down", "Down", "Return"});
  const QString adjustDialog = walk.WaitForDialog();
  ASSERT_FALSE(adjustDialog.isEmpty());
  walk.Step("adjustment_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(adjustDialog));
  ASSERT_TRUE(walk.Settled("adjustment_layer"));
  // (Its outer pixels may carry the active layer's frame.)
  const QRect inner(1, 1, kPicture.width() - 2, kPicture.height() - 2);
  const QImage finished = walk.Last.copy(inner.translated(walk.Origin));

  // Three layers duplicated, then Edit > "Historiques..." (the last item):
  // the line three above the highlighted last one clicked, then "Défaire".
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(walk.Menu("alt+c", {"Down", "Return"}));
    walk.Step(QString("duplicate_%1").arg(i + 1), [](const QImage&) { return true; });
  }
  ASSERT_TRUE(walk.Menu("alt+e", {"Up", "Return"}));
  const QString history = walk.WaitForDialog();
  ASSERT_FALSE(history.isEmpty());
  const QRect historyArea = xdo.Geometry(history);
  const QColor highlight(48, 140, 198);
  const auto highlighted = [&](const QImage& s) {
    return BoundsOfNear(s.copy(historyArea), highlight, 10, 8).translated(historyArea.topLeft());
  };
  ASSERT_TRUE(walk.Step("history_dialog", [&](const QImage& s) { return !highlighted(s).isNull(); }));
  const QRect lastLine = highlighted(walk.Last);
  xdo.Click(QPoint(lastLine.center().x(), lastLine.center().y() - 3 * lastLine.height()));
  ASSERT_TRUE(walk.Step("history_list", [&](const QImage& s) {
    return std::abs(highlighted(s).center().y() - (lastLine.center().y() - 3 * lastLine.height())) <= 2;
  }));
  xdo.Click(historyArea.topLeft() + QPoint(45, 278));  // "Défaire"
  walk.Step("history_undone", [](const QImage&) { return true; });
  xdo.Keys({"Escape"});
  ASSERT_TRUE(walk.DialogGone(history));

  // File > "Enregistrer sous..." (Ctrl+Shift+S) as .qdi, its options confirmed.
  const QString qdi = walk.File("retouch.qdi");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.AnswerFileDialog(qdi));
  const QString qdiOptions = walk.WaitForDialog();
  ASSERT_FALSE(qdiOptions.isEmpty());
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(qdiOptions));
  ASSERT_TRUE(walk.Step("save_qdi", [&](const QImage&) { return QFile::exists(qdi); }));

  // Closed (Ctrl+W) and opened again (Ctrl+O): the same picture, wherever its
  // window comes (found by the blended square).
  const auto square = [](const QImage& s) { return BoundsOfNear(s, kDifferenceBlue, 3, 50); };
  const QPoint squareOffset = square(walk.Last).topLeft() - walk.Origin;
  xdo.Keys({"ctrl+w"});
  ASSERT_TRUE(walk.Step("close", [&](const QImage& s) { return square(s).isNull(); }));
  xdo.Keys({"ctrl+o"});
  ASSERT_TRUE(walk.AnswerFileDialog(qdi));
  ASSERT_TRUE(walk.Step("reopen", [&](const QImage& s) {
    const QRect found = square(s);
    return !found.isNull() && Differing(s.copy(inner.translated(found.topLeft() - squareOffset)), finished) == 0;
  })) << Differing(walk.Last.copy(inner.translated(square(walk.Last).topLeft() - squareOffset)), finished);
  walk.Origin = square(walk.Last).topLeft() - squareOffset;

  // The pasted layer picked by its thumbnail (its blue at 60 % over white),
  // Layer > "Exporter le calque..." as PNG with its transparency.
  const QRect strip(main.left(), walk.Origin.y() - 10, walk.Origin.x() - 12 - main.left(), kPicture.height() + 20);
  const QRect thumbnail = BoundsOfNear(walk.Last.copy(strip), QColor(102, 102, 255), 12, 3).translated(strip.topLeft());
  ASSERT_FALSE(thumbnail.isNull());
  xdo.Click(thumbnail.center());
  ASSERT_TRUE(walk.Menu("alt+c", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down"}));
  walk.Step("export_menu", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  const QString exportDialog = walk.WaitForDialog();
  ASSERT_FALSE(exportDialog.isEmpty());
  walk.Step("export_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  // The file dialog proposes the layer's name in the folder of the last save: taken with Enter.
  const QString exported = walk.File("Calque 1.png");
  const QString exportFile = walk.WaitForDialog(20000, exportDialog);
  ASSERT_FALSE(exportFile.isEmpty());
  walk.Step("export_file_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(exportFile));
  ASSERT_TRUE(walk.Step("export_layer", [&](const QImage&) { return QFile::exists(exported); }));

  // Saved as a flattened PNG: the layers warning and the options taken with Enter.
  const QString png = walk.File("retouch.png");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.AnswerFileDialog(png));
  for (const char* step : {"layers_warning", "png_options"}) {
    const QString dialog = walk.WaitForDialog();
    ASSERT_FALSE(dialog.isEmpty()) << step;
    walk.Step(step, [](const QImage&) { return true; });
    xdo.Keys({"Return"});
    ASSERT_TRUE(walk.DialogGone(dialog)) << step;
  }
  ASSERT_TRUE(walk.Step("save_png", [&](const QImage&) { return QFile::exists(png); }));

  // File > "Quitter", the last item.
  ASSERT_TRUE(walk.Menu("alt+f", {"Up", "Return"}));
  ASSERT_TRUE(walk.Program.waitForFinished(20000));
  EXPECT_EQ(walk.Program.exitCode(), 0);

  // The .qdi: the background as painted, the pasted layer with its blend
  // mode, opacity, grown size and place, the text and adjustment layers.
  // The text layer is drawn as the program draws it.
  InstallQtTextRenderer();
  InstallLayerTextUpdater();
  TMyImageLayered doc;
  ASSERT_TRUE(doc.LoadFromFile(qdi.toStdString()));
  ASSERT_EQ(doc.Layers.GetCount(), 4);
  const TLayerItem& background = doc.Layers.GetItem(0);
  EXPECT_EQ(Pixel(background.Image, 130, 80), kWhite);  // erased
  EXPECT_EQ(Pixel(background.Image, 210, 80), kWhite);  // cloned away
  EXPECT_EQ(Pixel(background.Image, 80, 200), kBlue);   // filled
  EXPECT_LT(qGray(Pixel(background.Image, 100, 30).rgb()), 100);  // brushed
  const TLayerItem& pasted = doc.Layers.GetItem(1);
  EXPECT_EQ(pasted.Kind, lkBitmap);
  EXPECT_EQ(pasted.BlendMode, 5);
  EXPECT_EQ(pasted.Opacity, 60);
  EXPECT_GT(pasted.Image.Width(), 110);  // grown from 100 x 120
  EXPECT_GT(pasted.Image.Height(), 130);
  EXPECT_EQ(pasted.Position.X, 30);
  EXPECT_EQ(pasted.Position.Y, 140);
  ASSERT_FALSE(pasted.Mask.Empty());
  EXPECT_EQ(doc.Layers.GetItem(2).Kind, lkText);
  EXPECT_EQ(doc.Layers.GetItem(3).Kind, lkAdjustment);

  // The exported layer: its picture, transparent where its mask is.
  const QImage layer(exported);
  ASSERT_EQ(layer.size(), QSize(pasted.Image.Width(), pasted.Image.Height()));
  EXPECT_TRUE(layer.hasAlphaChannel());
  int alphaDiffers = 0;
  for (int y = 0; y < layer.height(); ++y)
    for (int x = 0; x < layer.width(); ++x)
      alphaDiffers += std::abs(qAlpha(layer.pixel(x, y)) - (255 - int(pasted.Mask.GetPixel(x, y) & 0xFF))) > 1;
  EXPECT_EQ(alphaDiffers, 0);

  // The PNG is the flattened document.
  doc.FlattenToPicture(false);
  const QImage saved = QImage(png).convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(saved.size(), kPicture);
  int differing = 0;
  for (int y = 0; y < kPicture.height(); ++y)
    for (int x = 0; x < kPicture.width(); ++x) differing += saved.pixelColor(x, y) != Pixel(doc.Picture, x, y);
  EXPECT_EQ(differing, 0);
}
