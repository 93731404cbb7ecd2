#pragma once
// Shared by the tests of the program's own controls.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/Clock.h"
#include "widgets/ThemeFlags.h"

namespace controls_test {

// Counts the refusal beeps for the life of the object.
struct TBeepCounter : TControlBeeper {
  int Count = 0;
  void Beep() override { ++Count; }
  TScopedControlBeeper Install{this};
};

// A clock the test moves by hand.
struct TManualClock : TClock {
  uint64_t Now = 1000000;
  uint64_t Milliseconds() override { return Now; }
  TScopedClock Install{this};
};

// A shown, active top-level window to hold the controls.
inline std::unique_ptr<QWidget> ShownHost(int w = 300, int h = 200) {
  auto host = std::make_unique<QWidget>();
  host->resize(w, h);
  host->show();
  host->activateWindow();
  (void)QTest::qWaitForWindowActive(host.get());
  return host;
}

// Once a menu pops up, clicks the item with that text (or closes it when empty).
inline void WhenMenuShown(const QString& itemText) {
  QTimer::singleShot(0, [itemText] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (!itemText.isEmpty() && a->text() == itemText) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    menu->close();
  });
}

inline QColor PixelOf(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

}  // namespace controls_test
