// Qt's own texts in the interface's language: French by default, the
// language a loaded library names, English where Qt has no translation.
#include "shell/QtLanguage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "QtTestSupport.h"

namespace {

// Qt speaks English again after each test.
struct QtLanguageTest : ::testing::Test {
  void TearDown() override { InstallQtTranslations(QLocale::C); }
};

QString LookIn() { return QCoreApplication::translate("QFileDialog", "Look in:"); }

}  // namespace

TEST(QtLanguage, TheLanguageOfTheInterface) {
  struct {
    bool Loaded;
    const char* Text;
    QLocale::Language Expected;
  } cases[] = {
      {false, "English/English", QLocale::French},  // no library applied: French
      {true, "French/Français", QLocale::French},
      {true, "English/English", QLocale::English},
      {true, "german/Deutsch", QLocale::German},
      {true, " Spanish /Español", QLocale::Spanish},
      {true, "Klingon/tlhIngan Hol", QLocale::French},  // unknown to Qt
      {true, "", QLocale::French},
  };
  for (const auto& c : cases) EXPECT_EQ(InterfaceLanguage(c.Loaded, c.Text), c.Expected) << c.Text;
}

TEST_F(QtLanguageTest, TheFileDialogSpeaksFrenchThenTheLibrarysLanguage) {
  ASSERT_EQ(LookIn(), "Look in:");
  ASSERT_TRUE(InstallQtTranslations(QLocale::French));
  EXPECT_NE(LookIn(), "Look in:");
  {
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.findChild<QLabel*>("lookInLabel")->text().toStdString(), LookIn().toStdString());
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QDialogButtonBox::Cancel)->text().remove('&').toStdString(), "Annuler");
    EXPECT_EQ(box->button(QDialogButtonBox::Open)->text().remove('&').toStdString(), "Ouvrir");
    SaveScreen(&dialog, "QtLanguage_FileDialogFrench");
  }
  // A German library: German texts, the French ones gone.
  ASSERT_TRUE(InstallQtTranslations(QLocale::German));
  EXPECT_EQ(LookIn().toStdString(), "Suchen in:");
  // A language Qt has no texts for: English.
  EXPECT_FALSE(InstallQtTranslations(QLocale::Zulu));
  EXPECT_EQ(LookIn(), "Look in:");
}

TEST(QtLanguage, QtDateFormatsAsStrftimeFormats) {
  struct {
    const char* Qt;
    const char* C;
  } cases[] = {
      {"dd/MM/yyyy", "%d/%m/%Y"},  // French short date
      {"HH:mm", "%H:%M"},
      {"M/d/yy", "%m/%d/%y"},
      {"h:mm AP", "%I:%M %p"},
      {"h:mm", "%H:%M"},  // no AM/PM: the hour of the day
      {"dd 'de' MMMM", "%d de %B"},
      {"hh'h'mm", "%Hh%M"},
      {"d.M.yyyy '100%'", "%d.%m.%Y 100%%"},
  };
  for (const auto& c : cases) EXPECT_EQ(StrftimeFormat(c.Qt), c.C) << c.Qt;
  // French dates for a French system locale.
  EXPECT_EQ(StrftimeFormat(QLocale(QLocale::French, QLocale::France).dateFormat(QLocale::ShortFormat)), "%d/%m/%Y");
}
