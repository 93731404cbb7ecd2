// Button pictures from the installed icon theme and the program's own SVGs,
// with the raise/lower badges and the toolbars' shadowed and disabled looks.
#include "widgets/ThemeIcons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QToolButton>
#include <initializer_list>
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

TEST(ThemeIcons, AButtonTakesTheFirstPictureThatDraws) {
  QToolButton button;
  button.resize(23, 22);
  const int side = 18;  // the button's height less a 2-pixel margin each side
  struct TCase {
    std::initializer_list<const char*> specs;
    const char* drawn;  // null: the button keeps no picture
  };
  const TCase cases[] = {
      {{"format-justify-left", "qd-align-left"}, "format-justify-left"},
      {{"no-such-icon-anywhere", "qd-align-right"}, "qd-align-right"},
      {{"no-such-icon-anywhere"}, nullptr},
  };
  for (const TCase& c : cases) {
    button.setIcon(QIcon());
    SetButtonIcon(&button, c.specs);
    if (!c.drawn) {
      EXPECT_TRUE(button.icon().isNull());
      continue;
    }
    ASSERT_FALSE(button.icon().isNull()) << c.drawn;
    EXPECT_EQ(button.iconSize(), QSize(side, side));
    EXPECT_EQ(button.icon().pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32),
              IconImage(c.drawn, side).convertToFormat(QImage::Format_ARGB32))
        << c.drawn;
  }
}

TEST(ThemeIcons, OwnAlignmentGlyphsLeanTheirWay) {
  // The short lines end early on the left picture and start late on the right one.
  auto MeanX = [](const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int n = 0;
    for (int y = 0; y < argb.height(); ++y)
      for (int x = 0; x < argb.width(); ++x)
        if (qAlpha(argb.pixel(x, y)) > 128) sum += x, ++n;
    return n ? sum / n : -1.0;
  };
  const double left = MeanX(IconImage("qd-align-left", 16)), centre = MeanX(IconImage("qd-align-center", 16)),
               right = MeanX(IconImage("qd-align-right", 16));
  ASSERT_GT(left, 0);
  EXPECT_LT(left, centre - 0.5);
  EXPECT_GT(right, centre + 0.5);
}
