/*
 * Measures and paints UTF-8 text with Qt on the program's own bitmaps. TextExtent and Paint both
 * take their font from SpacedFont, so measuring and drawing agree on size and letter spacing.
 * DrawText chooses the route by pixel format: 24-bit and 32-bit bitmaps are painted in place, and
 * others go through a temporary copy, with Paint doing the drawing in each case.
 */
#include "platform/qt/QtTextRenderer.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <cmath>

#include "platform/TextRenderer.h"
#include "platform/qt/QtBitmap.h"

namespace {
// The length is passed along because a string_view need not end in a zero byte.
QString ToQString(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QColor ToQColor(TColor color) {
  const TColor c = ColorToRGB(color);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool Antialiased(const TFont& font) { return font.Quality != fqNonAntialiased && font.Quality != fqDraft; }

QFont SpacedFont(const TFont& font, int charExtra) {
  QFont f = QtFontFor(font);
  if (charExtra) f.setLetterSpacing(QFont::AbsoluteSpacing, charExtra);
  return f;
}

class TQtTextRenderer : public TTextRenderer {
 public:
  TSize TextExtent(const TFont& font, int charExtra, std::string_view text) override {
    const QFontMetrics fm(SpacedFont(font, charExtra));
    return TSize(fm.horizontalAdvance(ToQString(text)), fm.height());
  }

  void DrawText(TBitmap& target, const TRect& clip, int x, int y, std::string_view text, const TFont& font,
                int charExtra, TColor background) override {
    if (target.Empty() || clip.IsEmpty()) return;
    const TPixelFormat format = target.PixelFormat();
    if (format == pf24bit) {
      QImage view = BitmapImageView(target);
      Paint(view, clip, x, y, text, font, charExtra, background);
    } else if (format == pf32bit) {
      // Drawn as opaque pixels so antialiased edges blend with the colour below.
      QImage view(target.Bits(), target.Width(), target.Height(), qsizetype(target.RowBytes()), QImage::Format_RGB32);
      Paint(view, clip, x, y, text, font, charExtra, background);
    } else {
      // Other formats: through a 24-bit copy of the clipped area.
      TBitmap area(clip.Width(), clip.Height(), pf24bit);
      for (int j = 0; j < area.Height(); ++j)
        for (int i = 0; i < area.Width(); ++i) area.SetPixel(i, j, target.GetPixel(clip.Left + i, clip.Top + j));
      // Taken before painting, to tell which pixels the text changed. Only those are written back,
      // so the others keep their exact value instead of passing through 24 bits.
      const TBitmap before(area);
      QImage view = BitmapImageView(area);
      // The copy starts at the clip's corner, so the text position moves with it: x 35 with
      // clip.Left 30 becomes 5.
      Paint(view, TRect(0, 0, area.Width(), area.Height()), x - clip.Left, y - clip.Top, text, font, charExtra,
            background);
      for (int j = 0; j < area.Height(); ++j)
        for (int i = 0; i < area.Width(); ++i)
          if (area.GetPixel(i, j) != before.GetPixel(i, j))
            target.SetPixel(clip.Left + i, clip.Top + j, area.GetPixel(i, j));
    }
  }

 private:
  static void Paint(QImage& image, const TRect& clip, int x, int y, std::string_view text, const TFont& font,
                    int charExtra, TColor background) {
    const QFont f = SpacedFont(font, charExtra);
    const QFontMetrics fm(f);
    const QString s = ToQString(text);
    QPainter p(&image);
    // The clip is set before the translation and rotation, so it stays an upright rectangle in
    // bitmap coordinates.
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    p.setRenderHint(QPainter::TextAntialiasing, Antialiased(font));
    p.setRenderHint(QPainter::Antialiasing, Antialiased(font));
    p.setFont(f);
    p.translate(x, y);
    // Orientation counts tenths of a degree counter-clockwise, while QPainter turns clockwise: 900
    // becomes rotate(-90) and the text runs upwards.
    if (font.Orientation) p.rotate(-font.Orientation / 10.0);
    // Filled after the rotation, so the background box turns with the text.
    if (background != clNone) p.fillRect(QRect(0, 0, fm.horizontalAdvance(s), fm.height()), ToQColor(background));
    p.setPen(ToQColor(font.Color));
    // drawText expects the baseline, whereas y names the top of the text, hence the step down by
    // the ascent.
    p.drawText(QPoint(0, fm.ascent()), s);
  }
};
}  // namespace

// A negative height is the character size itself, so -16 gives 16 pixels; a positive one is
// converted through a trial font.
QFont QtFontFor(const TFont& font) {
  QFont f(QString::fromStdString(font.Name));
  // Height 0 asks for the default size, 8 points.
  int pixels = font.Height() < 0 ? -font.Height() : font.Height() == 0 ? 11 : font.Height();
  if (font.Height() > 0) {
    // A positive height is the whole cell: find the character height that fills it.
    QFont probe(f);
    // Measured at 100 pixels and scaled from there: if the cell is then 120 high, a wanted height
    // of 24 gives 24 * 100 / 120 = 20 pixels.
    probe.setPixelSize(100);
    const QFontMetricsF fm(probe);
    const double cell = fm.ascent() + fm.descent();
    if (cell > 0) pixels = int(std::lround(font.Height() * 100.0 / cell));
  }
  // QFont does not accept a pixel size of zero, which a tiny height could round to.
  f.setPixelSize(std::max(pixels, 1));
  f.setBold(font.Style.Contains(fsBold));
  f.setItalic(font.Style.Contains(fsItalic));
  f.setUnderline(font.Style.Contains(fsUnderline));
  f.setStrikeOut(font.Style.Contains(fsStrikeOut));
  f.setStyleStrategy(Antialiased(font) ? QFont::PreferAntialias : QFont::NoAntialias);
  return f;
}

void InstallQtTextRenderer() {
  static TQtTextRenderer renderer;
  InstallTextRenderer(&renderer);
}
