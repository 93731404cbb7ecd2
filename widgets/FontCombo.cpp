/*
 * Fills a combo box with the installed font families and gives it a default selection. Both entry
 * points share that default and block the combo's signals while they change it, so slots connected
 * to it do not run.
 */
#include "widgets/FontCombo.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QSignalBlocker>
#include <algorithm>

namespace {
void SelectDefaultFont(QComboBox* comboBox) {
  const int arial = comboBox->findText(QStringLiteral("Arial"), Qt::MatchFixedString);
  // Setting -1 on an empty list leaves nothing selected.
  comboBox->setCurrentIndex(arial >= 0 ? arial : comboBox->count() > 0 ? 0 : -1);
}
}  // namespace

void FillFontCombo(QComboBox* comboBox) {
  if (!comboBox) return;
  QStringList families = QFontDatabase::families();
  families.removeIf([](const QString& f) { return QFontDatabase::isPrivateFamily(f); });
  families.removeDuplicates();
  std::stable_sort(families.begin(), families.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // "arial" and "Arial" tie without case; the exact comparison then fixes their order.
    return c != 0 ? c < 0 : a < b;
  });
  const QSignalBlocker quiet(comboBox);
  comboBox->clear();
  for (const QString& f : families)
    comboBox->addItem(f, QFontDatabase::isScalable(f) ? FontTypeScalable : FontTypeBitmap);
  SelectDefaultFont(comboBox);
}

void EnsureFontSelected(QComboBox* comboBox) {
  if (!comboBox || comboBox->currentIndex() >= 0) return;
  const QSignalBlocker quiet(comboBox);
  SelectDefaultFont(comboBox);
}
