// The File > Infos text of a document, word for word.
#include <gtest/gtest.h>

#include <QDate>
#include <fstream>

#include "TextTableGuard.h"
#include "document/MyImageLayered.h"
#include "platform/Files.h"
#include "shell/FileOperations.h"

namespace {

// 300 x 200: the left half red, the right half blue; a 10 x 10 green layer with a mask.
void Build(TMyImageLayered& Doc, double Resolution) {
  TBitmap Back(300, 200, pf24bit);
  Back.FillColor(RGB(200, 0, 0));
  // Columns 150 to 299 are overwritten with blue. With the green of the layer this makes the 3
  // colours that the tests expect.
  for (int y = 0; y < 200; ++y)
    for (int x = 150; x < 300; ++x) Back.SetPixel(x, y, RGB(0, 0, 200));
  Doc.NewFromImage(Back, "fond");
  TBitmap Green(10, 10, pf24bit), Mask(10, 10, pf24bit);
  Green.FillColor(RGB(0, 200, 0));
  Mask.FillColor(clBlack);
  // The mask has the layer's size and counts as a second 10 x 10 x 3 bytes in the memory figures.
  Doc.AddBitmapLayer(Green, &Mask, "vert", 100, TPoint(5, 5));
  Doc.ResolutionX = Resolution;
}

std::string Expected(const std::string& Name, const std::string& Folder, const std::string& Dimensions, int Colours,
                     const std::string& Size, const std::string& Date, const std::string& Memory,
                     const std::string& Total) {
  // The 33 blanks and the last "\r" are not part of the translatable format: they also follow the
  // text when a library brings its own, as the last test shows.
  return "Nom de l'image : " + Name + "\rDossier : " + Folder + "\rDimensions : " + Dimensions +
         "\rNombre de couleurs : " + std::to_string(Colours) + "\r\rTaille du fichier : " + Size + "\rDate : " + Date +
         "\r\rTaille en mémoire : " + Memory + "\rTaille totale en mémoire avec l'historique : " + Total +
         std::string(33, ' ') + "\r";
}

}  // namespace

TEST(ImageInfoText, AnUnsavedImageShowsNotSavedAndToday) {
  TTextTableGuard Guard;
  // With only the year in the date, a run across midnight still passes, except on New Year's Eve.
  UiTextTable.GetTrFmtFileDate = "yyyy";
  TMyImageLayered Doc;
  Build(Doc, 100);
  const std::string Year = std::to_string(QDate::currentDate().year());
  // 300 x 200 x 3 + 2 x (10 x 10 x 3) = 180600 bytes; with 19400 of history, 200000.
  EXPECT_EQ(ImageInfoText(Doc, 19400, "Sans titre 1", false, 0),
            Expected("Sans titre 1", "<non enregistré>", "300 x 200 pixels ==> 7.62 x 5.08 cm  (100.00 dpi)", 3,
                     "<non enregistré>", Year, "176.37 Ko", "195.31 Ko"));
}

TEST(ImageInfoText, ASavedImageShowsItsFolderSizeAndDateInInches) {
  TTextTableGuard Guard;
  UiTextTable.GetTrFmtFileDate = "yyyy-MM-dd";
  const std::string File = TempFilePath("infos-photo.png");
  std::ofstream(File, std::ios::binary) << std::string(3000, 'x');
  // Set after the stream has been closed, since writing would put the current time back.
  ASSERT_TRUE(SetFileAge(File, 1614859200));  // 2021-03-04 12:00 UTC: the same day in every time zone
  TMyImageLayered Doc;
  Build(Doc, 72);
  // The last argument 1 asks for inches: 300 / 72 = 4.17 and 200 / 72 = 2.78. The 3000 bytes are
  // 2.93 Ko, and without history both memory figures are the same.
  EXPECT_EQ(ImageInfoText(Doc, 0, File, true, 1),
            Expected("infos-photo.png", ExcludeTrailingPathDelimiter(TempFolder()),
                     "300 x 200 pixels ==> 4.17 x 2.78 pouces  (72.00 dpi)", 3, "2.93 Ko", "2021-03-04", "176.37 Ko",
                     "176.37 Ko"));
  DeleteFile(File);
}

TEST(ImageInfoText, ALibrarysWordsAndAMissingResolution) {
  TTextTableGuard Guard;
  UiTextTable.GetTrFmtFileDate = "yyyy";
  UiTextTable.GetTrLblNoSaved = "<not saved>";
  UiTextTable.GetTrLblPixels = "px";
  UiTextTable.GetTrLblCm = "centimetres";
  UiTextTable.GetTrFmtImageProperties = "%s|%s|%s|%d|%s|%s|%s|%s";
  TMyImageLayered Doc;
  // A resolution of 0 must print sizes of 0.00 and not divide by it.
  Build(Doc, 0);
  const std::string Year = std::to_string(QDate::currentDate().year());
  EXPECT_EQ(ImageInfoText(Doc, 0, "Untitled 2", false, 2),
            "Untitled 2|<not saved>|300 x 200 px ==> 0.00 x 0.00 centimetres  (0.00 dpi)|3|<not saved>|" + Year +
                "|176.37 Ko|176.37 Ko" + std::string(33, ' ') + "\r");
}
