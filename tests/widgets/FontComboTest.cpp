/*
 * Checks how a combo box is filled with the installed typefaces and which entry becomes current.
 * The filled list is compared with what QFontDatabase reports at run time, so it adapts to the
 * machine, except that DejaVu Sans has to be installed. The choice of the current entry is then
 * tried on fixed lists, where the outcome does not depend on installed fonts.
 */
#include "widgets/FontCombo.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontDatabase>
#include <QSet>
#include <QSignalSpy>

#include "QtTestSupport.h"

namespace {
QStringList Entries(const QComboBox& Combo) {
  QStringList List;
  for (int i = 0; i < Combo.count(); ++i) List << Combo.itemText(i);
  return List;
}

// Returns the list's own spelling of Arial; value(0) gives an empty string for an empty list
// instead of failing.
QString Expected(const QStringList& List) {
  for (const QString& f : List)
    if (f.compare("Arial", Qt::CaseInsensitive) == 0) return f;
  return List.value(0);
}
}  // namespace

TEST(FontCombo, OneSortedEntryPerTypefaceWithItsTypeAndArialElseTheFirst) {
  QComboBox Combo;
  Combo.addItem("left over");
  // Created after addItem, because the first item added to an empty combo box becomes current and
  // would be counted.
  QSignalSpy Changes(&Combo, &QComboBox::currentIndexChanged);
  FillFontCombo(&Combo);
  const QStringList List = Entries(Combo);
  ASSERT_FALSE(List.isEmpty());  // fonts-dejavu-core at least
  EXPECT_FALSE(List.contains("left over"));
  EXPECT_EQ(QSet<QString>(List.begin(), List.end()).size(), List.size());
  for (const QString& f : QFontDatabase::families())
    if (!QFontDatabase::isPrivateFamily(f)) EXPECT_TRUE(List.contains(f)) << f.toStdString();
  EXPECT_TRUE(std::is_sorted(List.begin(), List.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  }));
  EXPECT_TRUE(List.contains("DejaVu Sans"));
  for (int i = 0; i < Combo.count(); ++i) {
    const int Type = Combo.itemData(i, FontTypeRole).toInt();
    EXPECT_EQ(Type, QFontDatabase::isScalable(List[i]) ? FontTypeScalable : FontTypeBitmap) << List[i].toStdString();
  }
  // Pins the stored number itself, which the comparison with the named constants would not notice
  // changing.
  EXPECT_EQ(Combo.itemData(List.indexOf("DejaVu Sans"), FontTypeRole).toInt(), 4);
  EXPECT_EQ(Combo.currentText(), Expected(List));
  EXPECT_EQ(Changes.count(), 0);
  // Filled again: the same list, not twice.
  FillFontCombo(&Combo);
  EXPECT_EQ(Entries(Combo), List);
}

TEST(FontCombo, EnsureFontSelectedPicksArialElseTheFirstOnlyWhenNothingIs) {
  struct TCase {
    QStringList Items;
    int Current;
    QString Selected;
  };
  const TCase Cases[] = {{{"Courier", "Arial", "Verdana"}, -1, "Arial"},
                         {{"Courier", "arial", "Verdana"}, -1, "arial"},
                         {{"Courier", "Verdana"}, -1, "Courier"},
                         {{"Courier", "Arial", "Verdana"}, 2, "Verdana"},
                         {{}, -1, ""}};
  for (const TCase& c : Cases) {
    QComboBox Combo;
    Combo.addItems(c.Items);
    // addItems has already made the first item current, so -1 is needed to get a box with nothing
    // selected. Index 2 keeps Verdana although Arial is in the list.
    Combo.setCurrentIndex(c.Current);
    EnsureFontSelected(&Combo);
    EXPECT_EQ(Combo.currentText(), c.Selected) << c.Items.join(",").toStdString();
  }
  // A null combo box is accepted by both functions; the check is that the calls return.
  EnsureFontSelected(nullptr);
  FillFontCombo(nullptr);
}
