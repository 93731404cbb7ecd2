/*
 * Connects the program's clipboard interface to QClipboard and turns SVG bytes into a picture that
 * can be measured and drawn. InstallQtClipboard registers one static object, and its methods ask
 * QClipboard afresh on each call instead of caching what it holds. A raster paste tries the
 * offered image types in turn and falls back on an image set inside this process. A vector paste
 * goes through SvgMetafile, which hands out a picture only when the constructor could load and
 * measure the drawing.
 */
#include "platform/qt/QtClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/CanvasTools.h"
#include "platform/qt/QtBitmap.h"

namespace {

const QString SvgMime = QStringLiteral("image/svg+xml");
const QString QtImageMime = QStringLiteral("application/x-qt-image");

// The transparency test renders at most this many pixels.
constexpr double TransparencyProbePixels = double(1 << 22);

// SVG user units are CSS pixels: 96 to the inch.
constexpr double SvgUnitsPerInch = 96.0;

int PixelsToHundredthsMM(int Pixels) {
  const double V = std::round(double(Pixels) * 2540.0 / SvgUnitsPerInch);
  return int(std::min(V, double(std::numeric_limits<int>::max())));
}

class TSvgMetafile : public TMyMetaFile {
 public:
  explicit TSvgMetafile(const QByteArray& Svg) : FRenderer(Svg) {
    // Either early return leaves FValid false, which SvgMetafile turns into a null result.
    if (!FRenderer.isValid()) return;
    const QSize S = FRenderer.defaultSize();
    if (S.width() <= 0 || S.height() <= 0) return;
    FWidth = PixelsToHundredthsMM(S.width());
    FHeight = PixelsToHundredthsMM(S.height());
    FTransparent = LeavesGaps(S);
    FValid = true;
  }
  bool Valid() const { return FValid; }

  int MMWidth() const override { return FWidth; }
  int MMHeight() const override { return FHeight; }
  bool Transparent() const override { return FTransparent; }
  void Draw(TBitmap& Target, const TRect& R) const override {
    if (Target.Empty() || R.IsEmpty()) return;
    TBitmap* Drawn = &Target;
    TBitmap Direct;
    // Formats other than 24 and 32 bits are painted on a 24-bit copy, which is converted back
    // afterwards so that the target keeps its own format.
    if (Target.PixelFormat() != pf24bit && Target.PixelFormat() != pf32bit) {
      Direct = Target;
      Direct.SetPixelFormat(pf24bit);
      Drawn = &Direct;
    }
    {
      // The block ends the painter before the pixels are converted or copied back. P is declared
      // after View so that it is destroyed first, while its image still exists.
      QImage View = BitmapImageView(*Drawn);
      QPainter P(&View);
      P.setRenderHint(QPainter::Antialiasing);
      P.setRenderHint(QPainter::SmoothPixmapTransform);
      FRenderer.render(&P, QRectF(R.Left, R.Top, R.Width(), R.Height()));
    }
    if (Drawn != &Target) {
      Direct.SetPixelFormat(Target.PixelFormat());
      Target = Direct;
    }
  }

 private:
  // Drawn on nothing at (about) its own size, some pixel stays uncovered.
  bool LeavesGaps(QSize S) {
    const double Pixels = double(S.width()) * double(S.height());
    if (Pixels > TransparencyProbePixels) {
      // Both sides shrink by the square root of the excess, which keeps the proportions: 4096 x
      // 4096 is four times the limit, F is 0.5 and the probe is 2048 x 2048. The lower bound of 1
      // keeps a very thin drawing from losing a side.
      const double F = std::sqrt(TransparencyProbePixels / Pixels);
      S = QSize(std::max(1, int(S.width() * F)), std::max(1, int(S.height() * F)));
    }
    QImage Probe(S, QImage::Format_ARGB32_Premultiplied);
    // When the probe cannot be allocated, the picture counts as transparent.
    if (Probe.isNull()) return true;
    Probe.fill(Qt::transparent);
    {
      QPainter P(&Probe);
      P.setRenderHint(QPainter::Antialiasing);
      FRenderer.render(&P, QRectF(0, 0, S.width(), S.height()));
    }
    for (int y = 0; y < Probe.height(); ++y) {
      const QRgb* Row = reinterpret_cast<const QRgb*>(Probe.constScanLine(y));
      // A partly covered pixel, such as an antialiased edge, counts as a gap too; the first one
      // found ends the search.
      for (int x = 0; x < Probe.width(); ++x)
        if (qAlpha(Row[x]) < 255) return true;
    }
    return false;
  }

  // Mutable because Draw is const while QSvgRenderer::render is not.
  mutable QSvgRenderer FRenderer;
  int FWidth = 0, FHeight = 0;
  bool FTransparent = false;
  bool FValid = false;
};

// The raster image types offered, PNG first, in a form Qt can decode; the
// vector picture does not count.
QStringList RasterFormats(const QMimeData& Data) {
  const QList<QByteArray> Readable = QImageReader::supportedMimeTypes();
  QStringList Found;
  for (const QString& F : Data.formats()) {
    if (!F.startsWith(QStringLiteral("image/")) || F.startsWith(SvgMime)) continue;
    if (!Readable.contains(F.toLatin1())) continue;
    if (F == QStringLiteral("image/png"))
      Found.prepend(F);
    else
      Found.append(F);
  }
  return Found;
}

// An image put there inside this process, not yet encoded.
bool HasOwnImage(const QMimeData& Data) {
  // When an SVG is on offer too, the answer is no, so that a vector picture does not pass for a
  // bitmap.
  return Data.formats().contains(QtImageMime) && !Data.hasFormat(SvgMime) && Data.imageData().isValid();
}

class TQtClipboard : public TClipboard {
 public:
  bool HasBitmap() override {
    const QMimeData* D = Data();
    return D && (!RasterFormats(*D).isEmpty() || HasOwnImage(*D));
  }
  bool HasMetafile() override {
    const QMimeData* D = Data();
    return D && D->hasFormat(SvgMime);
  }
  bool GetBitmap(TBitmap& Target) override {
    const QMimeData* D = Data();
    if (!D) return false;
    QImage Image;
    // A type that fails to decode only moves the search on to the next one. The buffer is not
    // opened here, as QImageReader opens a closed device itself.
    for (const QString& F : RasterFormats(*D)) {
      const QByteArray Bytes = D->data(F);
      QBuffer Buffer;
      Buffer.setData(Bytes);
      QImageReader Reader(&Buffer);
      if (Reader.read(&Image)) break;
    }
    if (Image.isNull() && HasOwnImage(*D)) Image = qvariant_cast<QImage>(D->imageData());
    if (Image.isNull()) return false;
    TBitmap B = ImageToBitmap(Image);
    B.SetPixelFormat(pf24bit);
    // Target is assigned only at this point, so a failed paste leaves it as it was.
    Target = std::move(B);
    return true;
  }
  std::unique_ptr<TMyMetaFile> GetMetafile() override {
    const QMimeData* D = Data();
    if (!D || !D->hasFormat(SvgMime)) return nullptr;
    return SvgMetafile(D->data(SvgMime));
  }
  void SetBitmap(const TBitmap& Picture) override {
    if (QClipboard* C = QGuiApplication::clipboard()) C->setImage(BitmapToImage(Picture));
  }
  void Clear() override {
    if (QClipboard* C = QGuiApplication::clipboard()) C->clear();
  }

 private:
  // The returned data belongs to the clipboard and can go away when its content changes, so
  // callers use it at once and do not keep it.
  static const QMimeData* Data() {
    QClipboard* C = QGuiApplication::clipboard();
    return C ? C->mimeData() : nullptr;
  }
};

}  // namespace

std::unique_ptr<TMyMetaFile> SvgMetafile(const QByteArray& Svg) {
  auto M = std::make_unique<TSvgMetafile>(Svg);
  if (!M->Valid()) return nullptr;
  return M;
}

void InstallQtClipboard() {
  static TQtClipboard Clipboard;
  InstallClipboard(&Clipboard);
}
