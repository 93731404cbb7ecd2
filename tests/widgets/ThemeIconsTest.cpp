// Button pictures from the installed icon theme and the program's own SVGs,
// with the raise/lower badges and the toolbars' shadowed and disabled looks.
#include "widgets/ThemeIcons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

namespace {

// Pixels more opaque than Threshold.
int Opaque(const QImage& image, int threshold = 128) {
  int n = 0;
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < argb.height(); ++y)
    for (int x = 0; x < argb.width(); ++x) n += qAlpha(argb.pixel(x, y)) > threshold;
  return n;
}

}  // namespace

TEST(ThemeIcons, TheThemesFileForTheSizeAndThePicture) {
  const std::string file = ThemeIconFile("document-open", 16);
  ASSERT_FALSE(file.empty()) << "the Breeze icon theme is installed by scripts/install-deps";
  EXPECT_NE(file.find("/icons/breeze/actions/16/document-open.svg"), std::string::npos) << file;
  // Drawn for 22 pixels only: the nearest drawing is taken.
  EXPECT_NE(ThemeIconFile("contrast", 16).find("/22/contrast.svg"), std::string::npos);
  EXPECT_TRUE(ThemeIconFile("no-such-icon-anywhere", 16).empty());
  const QImage open = IconImage("document-open", 18);
  ASSERT_EQ(open.size(), QSize(18, 18));
  EXPECT_GT(Opaque(open), 20);
  EXPECT_LT(Opaque(open), 18 * 18);  // an icon, not a filled square
  EXPECT_TRUE(IconImage("no-such-icon-anywhere", 16).isNull());
}

TEST(ThemeIcons, OwnGlyphsAndBadges) {
  const QImage gamma = IconImage("qd-gamma", 16);
  ASSERT_FALSE(gamma.isNull());
  EXPECT_GT(Opaque(gamma), 10);
  const QImage plus = IconImage("qd-gamma|+", 16), minus = IconImage("qd-gamma|-", 16);
  EXPECT_NE(plus, gamma);
  EXPECT_NE(plus, minus);
  // The badge sits in the lower right corner: the upper left is the glyph's.
  EXPECT_EQ(plus.copy(0, 0, 7, 7), gamma.copy(0, 0, 7, 7));
  EXPECT_NE(plus.copy(9, 9, 7, 7), gamma.copy(9, 9, 7, 7));
  // An unknown badge leaves the glyph alone.
  EXPECT_EQ(IconImage("qd-gamma|?", 16), gamma);
}

TEST(ThemeIcons, ABatchDrawsEachSpecAsAloneInOrder) {
  const std::vector<std::string> specs = {"document-open", "qd-gamma|+", "no-such-icon-anywhere", "contrast",
                                          "", "document-save|-", "qd-sepia", "document-open"};
  const std::vector<QImage> images = IconImages(specs, 16);
  ASSERT_EQ(images.size(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) EXPECT_EQ(images[i], IconImage(specs[i], 16)) << specs[i];
  EXPECT_TRUE(images[2].isNull());
  EXPECT_FALSE(images[3].isNull());
  EXPECT_TRUE(IconImages({}, 16).empty());
}

TEST(ThemeIcons, ToolbarLooks) {
  const std::vector<QImage> glyphs = {IconImage("document-save", 16), IconImage("qd-sepia", 16), QImage()};
  for (bool advanced : {true, false}) {
    TToolbarLook look;
    look.Advanced = advanced;
    const std::vector<QIcon> icons = ToolbarIcons(glyphs, 16, look);
    ASSERT_EQ(icons.size(), 3u);
    for (size_t i = 0; i < 2; ++i) {
      const QImage normal = icons[i].pixmap(16, 16, QIcon::Normal).toImage();
      const QImage disabled = icons[i].pixmap(16, 16, QIcon::Disabled).toImage();
      EXPECT_NE(normal, disabled) << i << advanced;
      // The advanced look adds a soft shadow: more of the square is covered.
      if (advanced) EXPECT_GT(Opaque(normal, 0), Opaque(glyphs[i], 0)) << i;
      else EXPECT_EQ(normal.convertToFormat(QImage::Format_ARGB32), glyphs[i].convertToFormat(QImage::Format_ARGB32)) << i;
    }
    // A missing glyph is an empty picture, not a failure.
    EXPECT_EQ(Opaque(icons[2].pixmap(16, 16).toImage()), 0);
  }
}
