// A photographer's session with the built program, end to end, on a virtual
// screen with real keys and mouse: a camera JPEG with a tilted horizon is
// opened, its EXIF tags read and exported from the properties window, the
// horizon straightened by a free rotation, levels and colour balance set in
// their dialogs (the picture previews the change), the picture sharpened,
// cropped to a dragged selection, stamped with a line of text and saved as
// JPEG keeping its EXIF; then the batch turns a folder of five photographs
// into resized, auto-levelled, renamed JPEG files, and the image explorer
// shows them. Each step leaves its grab as build/test/screens/photo_NN_<step>.png;
// the files written are checked after the walk.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <array>

#include "ProgramSupport.h"
#include "ReferenceTools.h"

namespace {

using namespace qdtest;

// The camera whose EXIF block the walk's photograph carries.
const QString kCameraFile = QStringLiteral(QD_SHARED_DIR "/corpora/exif/jpg/Canon_PowerShot_S40.jpg");

// The scene, in its own level coordinates: sky above the horizon, ground
// below, two flat blocks the screen checks look for.
const QSize kPhotoSize(480, 320);
const int kHorizon = 170;
const QColor kGround(40, 90, 60);
const QColor kRose(208, 32, 144);
const QColor kTeal(32, 160, 160);
const QRect kRoseBlock(40, 200, 120, 80);
const QRect kTealBlock(300, 60, 110, 150);
// The camera was held tilted: the scene turns clockwise by this much on the
// photograph, and the program's negative angle turns it back.
const double kTilt = 5;
const int kTolerance = 18;
// The part of the straightened scene the photographer keeps (inside the
// rotated photograph's edges).
const QRect kCrop(QPoint(40, 40), QSize(400, 250));

// The APP1 "Exif" segment of a JPEG file (marker included); empty when none.
QByteArray ExifSegment(const QByteArray& jpeg) {
  int at = 2;
  while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
    const uchar marker = uchar(jpeg[at + 1]);
    const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
    if (marker == 0xDA || length < 2) break;
    if (marker == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) return jpeg.mid(at, 2 + length);
    at += 2 + length;
  }
  return {};
}

// The tilted scene as a camera JPEG: the camera file's EXIF block right after
// the start marker.
QString MakeCameraPhoto(const QString& path) {
  QImage image(kPhotoSize, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(kPhotoSize.width() / 2.0, kPhotoSize.height() / 2.0);
  p.rotate(kTilt);
  p.translate(-kPhotoSize.width() / 2.0, -kPhotoSize.height() / 2.0);
  QLinearGradient sky(0, 0, 0, kHorizon);
  sky.setColorAt(0, QColor(90, 140, 220));
  sky.setColorAt(1, QColor(240, 220, 170));
  p.fillRect(QRect(-200, -200, 880, kHorizon + 200), sky);
  p.fillRect(QRect(-200, kHorizon, 880, 400), kGround);
  p.fillRect(kRoseBlock, kRose);
  p.fillRect(kTealBlock, kTeal);
  p.end();
  QFile camera(kCameraFile);
  if (!camera.open(QIODevice::ReadOnly)) return {};
  const QByteArray exif = ExifSegment(camera.readAll());
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
  }
  if (exif.isEmpty() || !bytes.startsWith("\xFF\xD8")) return {};
  bytes.insert(2, exif);
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
  return path;
}

// The five photographs of the batch: a dull sky short of red with a red
// block, each a little different.
const QColor kBatchRed(200, 40, 40);
void MakeShoot(const QString& folder) {
  QDir().mkpath(folder);
  for (int i = 1; i <= 5; ++i) {
    QImage image(640, 480, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, 480);
    sky.setColorAt(0, QColor(80, 80, 90 + 4 * i));
    sky.setColorAt(1, QColor(120, 150, 170));
    p.fillRect(image.rect(), sky);
    p.fillRect(QRect(60 + 40 * i, 180, 200, 160), kBatchRed);
    p.end();
    image.save(QString("%1/IMG_%2.jpg").arg(folder).arg(i, 4, 10, QChar('0')), "JPG", 90);
  }
}

// Each channel's mean over the central half of the picture, counting the
// values within 77..177 only (where automatic levels measure a picture).
std::array<double, 3> MidToneMeans(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::array<double, 3> sum{}, count{};
  for (int y = rgb.height() / 4; y < rgb.height() * 3 / 4; ++y)
    for (int x = rgb.width() / 4; x < rgb.width() * 3 / 4; ++x)
      for (int c = 0; c < 3; ++c) {
        const int v = rgb.constScanLine(y)[3 * x + c];
        if (v >= 77 && v <= 177) sum[size_t(c)] += v, ++count[size_t(c)];
      }
  for (size_t c = 0; c < 3; ++c) sum[c] = count[c] > 0 ? sum[c] / count[c] : 0;
  return sum;
}

QRect TealOnScreen(const QImage& screen) { return BoundsOfNear(screen, kTeal, kTolerance, 45); }

// The block's bounds are filled at both top corners (not so when it is tilted).
bool Upright(const QImage& screen, QRect teal) {
  const QSize corner(6, 6);
  return CountNear(screen, kTeal, kTolerance, QRect(teal.topLeft() + QPoint(1, 1), corner)) == 36 &&
         CountNear(screen, kTeal, kTolerance, QRect(teal.topRight() + QPoint(-6, 1), corner)) == 36;
}

bool Near(QRect r, QSize size, int slack) {
  return !r.isNull() && std::abs(r.width() - size.width()) <= slack && std::abs(r.height() - size.height()) <= slack;
}

// The first row of column X, from Top down to Bottom, that shows the ground; -1 when none.
int GroundRow(const QImage& screen, int x, int top, int bottom) {
  for (int y = std::max(0, top); y <= std::min(bottom, screen.height() - 1); ++y)
    if (CountNear(screen, kGround, 24, QRect(x, y, 1, 1)) == 1) return y;
  return -1;
}

// The horizon's rise over a run of 200 pixels left of the teal block: 0 when level.
int HorizonRise(const QImage& screen, QRect teal) {
  const int left = GroundRow(screen, teal.left() - 230, teal.top() - 60, teal.bottom() + 60);
  const int right = GroundRow(screen, teal.left() - 30, teal.top() - 60, teal.bottom() + 60);
  return left < 0 || right < 0 ? 1000 : left - right;
}

// The largest difference on any channel between two colours.
int Distance(QColor a, QColor b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Pixels of Area differing by more than Threshold on some channel.
int Changed(const QImage& a, const QImage& b, QRect area, int threshold) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      n += Distance(a.pixelColor(x, y), b.pixelColor(x, y)) > threshold;
  return n;
}

// exiftool's value of one tag (-s3: the value alone); empty when absent.
QString ExifTag(const QString& file, const QString& tag) {
  QProcess p;
  p.start("exiftool", {"-s3", "-" + tag, file});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class TPhotoWalk : public TProgramWalk {
 public:
  TPhotoWalk() : TProgramWalk("photo") {}

  // A window of the program that was not among Before (a file dialog may
  // carry its owner's title), focused; empty when none came.
  QString WaitForNewWindow(const QStringList& before, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      for (const QString& w : Xdo.Windows("."))
        if (!before.contains(w) && Xdo.Geometry(w).width() > 50) {
          Xdo.Focus(w);
          return w;
        }
      QThread::msleep(100);
    }
    return {};
  }
  // The name typed into the file or folder dialog that the last action
  // opened over the program's windows; true once it has gone and Back has
  // the keyboard again.
  bool AnswerNewFileDialog(const QStringList& before, const QString& path, const QString& back) {
    const QString dialog = WaitForNewWindow(before);
    if (dialog.isEmpty()) return false;
    Xdo.Keys({"ctrl+a"});
    Xdo.Type(path);
    Xdo.Keys({"Return"});
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
      if (!Xdo.Windows(".").contains(dialog)) {
        Xdo.Focus(back);
        return true;
      }
      QThread::msleep(100);
    }
    return false;
  }
  QStringList Open() const { return Xdo.Windows("."); }
};

}  // namespace

TEST(PhotographerWalk, CameraPhotoToBatchAndExplorer) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  REQUIRE_REFERENCE_TOOL("exiftool");
  TPhotoWalk walk;
  QFile::setPermissions(walk.Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString photo = MakeCameraPhoto(walk.File("IMG_2041.jpg"));
  ASSERT_FALSE(photo.isEmpty());
  const QString cameraModel = ExifTag(kCameraFile, "Model");
  ASSERT_FALSE(cameraModel.isEmpty());
  ASSERT_EQ(ExifTag(photo, "Model"), cameraModel);
  ASSERT_TRUE(walk.Start({photo}));
  TXdo& xdo = walk.Xdo;

  // The photograph shows, its horizon and teal block tilted.
  ASSERT_TRUE(walk.Step("open", [](const QImage& s) {
    const QRect teal = TealOnScreen(s);
    return !teal.isNull() && !Upright(s, teal) && HorizonRise(s, teal) != 1000;
  })) << "teal " << TealOnScreen(walk.Last).x() << "," << TealOnScreen(walk.Last).y() << " "
      << TealOnScreen(walk.Last).width() << "x" << TealOnScreen(walk.Last).height() << ", horizon rise "
      << HorizonRise(walk.Last, TealOnScreen(walk.Last));
  EXPECT_GT(std::abs(HorizonRise(walk.Last, TealOnScreen(walk.Last))), 12);

  // File > "Propriétés de l'image" (Ctrl+J): the EXIF page (the tab bar is
  // one Shift+Tab from "Ok"), then "Exporter" writes what the window shows.
  xdo.Keys({"ctrl+j"});
  const QString properties = walk.WaitForDialog();
  ASSERT_FALSE(properties.isEmpty());
  xdo.Keys({"shift+Tab", "Right"});
  walk.Step("properties_exif", [](const QImage&) { return true; });
  const QRect propertiesArea = xdo.Geometry(properties);
  const QStringList beforeExport = walk.Open();
  xdo.Click(QPoint(propertiesArea.right() - 127, propertiesArea.bottom() - 19));
  const QString exported = walk.File("IMG_2041.txt");
  ASSERT_TRUE(walk.AnswerNewFileDialog(beforeExport, exported, properties));
  ASSERT_TRUE(walk.Step("properties_exported", [&](const QImage&) { return QFile::exists(exported); }));
  xdo.Keys({"Escape"});
  ASSERT_TRUE(walk.DialogGone(properties));
  {
    QFile text(exported);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(lines.contains("\nEXIF\r\n")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Model=" + cameraModel)) << lines.toStdString();
    EXPECT_TRUE(lines.contains("Make=" + ExifTag(kCameraFile, "Make"))) << lines.toStdString();
  }

  // Image > Transformation > "Rotation paramétrée..." (the submenu's last
  // item): the angle box is two Tabs from "Ok"; Return settles the value,
  // the preview turns, Return confirms.
  const QRect tiltedTeal = TealOnScreen(walk.Last);
  xdo.Keys({"alt+i", "Down", "Down", "Down", "Down", "Down", "Right", "Up", "Return"});
  const QString rotation = walk.WaitForDialog();
  ASSERT_FALSE(rotation.isEmpty());
  const QRect rotationArea = xdo.Geometry(rotation);
  // The dialog is ready once its preview shows the photograph.
  ASSERT_TRUE(walk.Step("straighten_dialog",
                        [&](const QImage& s) { return CountNear(s, kTeal, kTolerance, rotationArea) > 300; }));
  const QImage unturned = walk.Last;
  xdo.Keys({"Tab", "Tab"});
  xdo.Type(QString::number(-kTilt));
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.Step("straighten_preview",
                        [&](const QImage& s) { return Changed(unturned, s, rotationArea, 24) > 300; }));
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(rotation));
  ASSERT_TRUE(walk.Step("straightened", [](const QImage& s) {
    const QRect teal = TealOnScreen(s);
    return Near(teal, kTealBlock.size(), 3) && Upright(s, teal) && std::abs(HorizonRise(s, teal)) <= 2;
  })) << "teal " << TealOnScreen(walk.Last).width() << "x" << TealOnScreen(walk.Last).height() << " (tilted "
      << tiltedTeal.width() << "x" << tiltedTeal.height() << "), horizon rise "
      << HorizonRise(walk.Last, TealOnScreen(walk.Last));
  const QRect teal = TealOnScreen(walk.Last);
  // Where the level scene's origin is on the screen.
  const QPoint scene = teal.topLeft() - kTealBlock.topLeft();
  // Points of the picture left of where the dialogs open (over the main window's centre).
  const QPoint roseSample = scene + kRoseBlock.topLeft() + QPoint(12, 40);
  const QPoint groundSample = scene + QPoint(kRoseBlock.left() + 6, kRoseBlock.bottom() + 6);

  // Réglage > "Niveaux..." (the ninth item below the first): dark tones
  // (third Tab from "Ok") and light tones (two further) made stronger; the
  // picture previews it while the dialog is open; Return confirms.
  const QColor roseBefore = walk.Last.pixelColor(roseSample);
  xdo.Keys({"alt+r", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
  const QString levels = walk.WaitForDialog();
  ASSERT_FALSE(levels.isEmpty());
  xdo.Keys({"Tab", "Tab", "Tab"});
  xdo.Keys(QStringList(40, "Right"));
  xdo.Keys({"Tab", "Tab"});
  xdo.Keys(QStringList(30, "Right"));
  ASSERT_TRUE(walk.Step("levels_preview", [&](const QImage& s) {
    return Distance(s.pixelColor(roseSample), roseBefore) >= 8;
  })) << "rose " << walk.Last.pixelColor(roseSample).name().toStdString() << " from "
      << roseBefore.name().toStdString();
  const QColor roseLevelled = walk.Last.pixelColor(roseSample);
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(levels));
  ASSERT_TRUE(walk.Step("levels", [&](const QImage& s) {
    return Distance(s.pixelColor(roseSample), roseLevelled) <= 3;
  }));

  // Réglage > "Balance des couleurs...": the cyan-red slider (second Tab
  // from "Ok") moved towards red; the ground previews redder; Return confirms.
  const QColor groundBefore = walk.Last.pixelColor(groundSample);
  xdo.Keys({"alt+r", "Down", "Down", "Return"});
  const QString balance = walk.WaitForDialog();
  ASSERT_FALSE(balance.isEmpty());
  xdo.Keys({"Tab", "Tab"});
  xdo.Keys(QStringList(25, "Right"));
  ASSERT_TRUE(walk.Step("balance_preview", [&](const QImage& s) {
    return s.pixelColor(groundSample).red() >= groundBefore.red() + 10;
  })) << "ground " << walk.Last.pixelColor(groundSample).name().toStdString() << " from "
      << groundBefore.name().toStdString();
  const QColor groundBalanced = walk.Last.pixelColor(groundSample);
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(balance));
  ASSERT_TRUE(walk.Step("balance", [&](const QImage& s) {
    return Distance(s.pixelColor(groundSample), groundBalanced) <= 3;
  }));

  // Filtre > "Netteté" > "Renforcement..." (the submenu's last item),
  // confirmed with its defaults: the block edges get their halo.
  const QImage soft = walk.Last;
  const QRect pictureArea(scene + kRoseBlock.topLeft() - QPoint(20, 20), QSize(60, kRoseBlock.height() + 40));
  xdo.Keys({"alt+l", "Down", "Right", "Up", "Return"});
  const QString sharpen = walk.WaitForDialog();
  ASSERT_FALSE(sharpen.isEmpty());
  walk.Step("sharpen_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(sharpen));
  ASSERT_TRUE(walk.Step("sharpened", [&](const QImage& s) { return Changed(soft, s, pictureArea, 6) > 60; }))
      << Changed(soft, walk.Last, pictureArea, 6);

  // A rectangle dragged inside the straightened photograph's edges, then
  // Image > "Recadrer" (Ctrl+Shift+H): the teal block moves up and left by
  // the part cut away.
  xdo.Drag(scene + kCrop.topLeft(), scene + kCrop.topLeft() + QPoint(kCrop.width(), kCrop.height()));
  walk.Step("selection", [](const QImage&) { return true; });
  const QColor tealCorrected = walk.Last.pixelColor(teal.center());
  xdo.Keys({"ctrl+shift+h"});
  ASSERT_TRUE(walk.Step("cropped", [&](const QImage& s) {
    const QRect moved = BoundsOfNear(s, tealCorrected, kTolerance, 45);
    return Near(moved, kTealBlock.size(), 3) && moved.left() < teal.left() - 20 && moved.top() < teal.top() - 20;
  }));

  // Image > "Copyright..." (the menu's last item): the text box is two Tabs
  // from "Ok"; the line is stamped in a dark band under the picture.
  const int darkBefore = CountNear(walk.Last, QColor(0, 0, 0), 12);
  xdo.Keys({"alt+i", "Up", "Return"});
  const QString stamp = walk.WaitForDialog();
  ASSERT_FALSE(stamp.isEmpty());
  xdo.Keys({"Tab", "Tab"});
  xdo.Type("Photo Martin 2026");
  walk.Step("stamp_dialog", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(stamp));
  ASSERT_TRUE(walk.Step("stamped", [&](const QImage& s) {
    return CountNear(s, QColor(0, 0, 0), 12) > darkBefore + kCrop.width() * 12;
  }));

  // File > "Enregistrer sous..." as JPEG; its options keep the EXIF block
  // (the box shown and ticked) and are confirmed with Return.
  const QString straightened = walk.File("IMG_2041_droite.jpg");
  xdo.Keys({"ctrl+shift+s"});
  ASSERT_TRUE(walk.AnswerFileDialog(straightened));
  const QString jpegOptions = walk.WaitForDialog();
  ASSERT_FALSE(jpegOptions.isEmpty());
  walk.Step("jpeg_options", [](const QImage&) { return true; });
  xdo.Keys({"Return"});
  ASSERT_TRUE(walk.DialogGone(jpegOptions));
  ASSERT_TRUE(walk.Step("saved", [&](const QImage&) { return QFile::exists(straightened); }));

  // Outils > "Automatisation...": the source folder (the field has the
  // keyboard; Down opens the folder dialog), the export folder (five Tabs
  // on), a name sequence, the size (its page by Ctrl+Tab), automatic levels
  // (the tenth box of the filter page), then "Ok" on the last page runs it.
  const QString shoot = walk.File("Prises"), web = walk.File("Web");
  MakeShoot(shoot);
  QDir().mkpath(web);
  xdo.Keys({"alt+o", "Down", "Return"});
  const QString batch = walk.WaitForDialog();
  ASSERT_FALSE(batch.isEmpty());
  QStringList before = walk.Open();
  xdo.Keys({"Down"});
  ASSERT_TRUE(walk.AnswerNewFileDialog(before, shoot, batch));
  walk.Step("batch_source", [](const QImage&) { return true; });
  xdo.Keys({"Tab", "Tab", "Tab", "Tab", "Tab"});
  before = walk.Open();
  xdo.Keys({"Down"});
  ASSERT_TRUE(walk.AnswerNewFileDialog(before, web, batch));
  xdo.Keys({"Tab", "Tab", "Tab", "space", "Tab", "ctrl+a"});
  xdo.Type("Vacances");
  walk.Step("batch_files", [](const QImage&) { return true; });
  xdo.Keys({"ctrl+Tab", "space", "Tab", "ctrl+a"});
  xdo.Type("320");
  xdo.Keys({"Tab", "ctrl+a"});
  xdo.Type("320");
  xdo.Keys({"Tab"});
  walk.Step("batch_size", [](const QImage&) { return true; });
  xdo.Keys({"ctrl+Tab", "ctrl+Tab"});
  xdo.Keys(QStringList(9, "Tab") << "space");
  walk.Step("batch_filters", [](const QImage&) { return true; });
  xdo.Keys({"ctrl+Tab", "ctrl+Tab"});
  walk.Step("batch_summary", [](const QImage&) { return true; });
  xdo.Keys({"Tab", "Tab", "space"});
  const auto outputs = [&] {
    return QDir(web).entryList(QDir::Files, QDir::Name);
  };
  ASSERT_TRUE(walk.Step("batch_run", [&](const QImage&) { return outputs().size() == 5; }, 60000))
      << outputs().join(' ').toStdString();
  // The last photograph of the run stays open in its window.
  walk.Step("batch_done", [](const QImage&) { return true; });
  xdo.Focus(batch);
  xdo.Keys({"Escape"});
  ASSERT_TRUE(walk.DialogGone(batch));

  // Outils > "Explorateur d'images" (Ctrl+E), then its second button (the
  // active image's folder): the five results in a row of thumbnails.
  xdo.Keys({"ctrl+e"});
  const QRect main = xdo.Geometry(walk.MainWindow);
  walk.Step("explorer", [](const QImage&) { return true; });
  xdo.Click(QPoint(main.left() + 40, main.bottom() - 119));
  const QRect strip(main.left(), main.bottom() - 130, main.width(), 100);
  ASSERT_TRUE(walk.Step("explorer_results", [&](const QImage& s) {
    const QRect thumbnails = BoundsOfNear(s.copy(strip), kBatchRed, 60, 3);
    return thumbnails.width() > 4 * 80;
  }));

  // The files. The saved photograph: the crop's size with the stamp's band
  // below, the camera's EXIF kept and telling the new size.
  QImageReader reader(straightened);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage saved = reader.read();
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.width(), kCrop.width());
  EXPECT_GT(saved.height(), kCrop.height() + 8);
  EXPECT_LT(saved.height(), kCrop.height() + 60);
  EXPECT_EQ(ExifTag(straightened, "Model"), cameraModel);
  EXPECT_EQ(ExifTag(straightened, "ExifImageWidth"), QString::number(saved.width()));
  EXPECT_EQ(ExifTag(straightened, "ExifImageHeight"), QString::number(saved.height()));
  EXPECT_EQ(ExifTag(straightened, "DateTimeOriginal"), ExifTag(kCameraFile, "DateTimeOriginal"));
  // The teal block (its colour corrected), upright, where the crop put it.
  const QPoint tealInCrop = kTealBlock.topLeft() - kCrop.topLeft();
  const QColor corrected = saved.pixelColor(tealInCrop + QPoint(kTealBlock.width() / 2, kTealBlock.height() / 2));
  const QRect tealSaved = BoundsOfNear(saved.copy(0, 0, saved.width(), kCrop.height()), corrected, 24, 45);
  EXPECT_LE((tealSaved.topLeft() - tealInCrop).manhattanLength(), 4)
      << tealSaved.x() << "," << tealSaved.y();
  EXPECT_TRUE(Near(tealSaved, kTealBlock.size(), 4)) << tealSaved.width() << "x" << tealSaved.height();

  // The batch: five JPEG files named by the sequence, 640 x 480 fitted into
  // 320 x 320, their levels stretched.
  QStringList expected;
  for (int i = 1; i <= 5; ++i) expected << QString("Vacances%1.jpg").arg(i, 4, 10, QChar('0'));
  ASSERT_EQ(outputs(), expected);
  for (int i = 1; i <= 5; ++i) {
    const QString source = QString("%1/IMG_%2.jpg").arg(shoot).arg(i, 4, 10, QChar('0'));
    QImageReader result(web + "/" + expected[i - 1]);
    EXPECT_EQ(result.format(), QByteArray("jpeg")) << i;
    const QImage out = result.read();
    EXPECT_EQ(out.size(), QSize(320, 240)) << i;
    // Automatic levels: each channel's mid-tones brought to about 133 (the red
    // ones of the source were well below).
    const std::array<double, 3> before = MidToneMeans(QImage(source)), after = MidToneMeans(out);
    EXPECT_LT(before[0], 115) << i;
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(after[c], 133, 12) << i << " channel " << c << " from " << before[c];
  }
}
