#pragma once
// Pop-up menus dropped below a control by the spin edits and the pop-up combo.
#include <QObject>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QWidget;

// The clicks of every top-level item go to handler while target lives, until
// another control routes the menu to itself.
void RouteMenuItems(QMenu* menu, QObject* target, std::function<void(QAction*)> handler);
// The control that dropped the menu last (so shared handlers can tell), or nullptr.
QObject* PopupComponent(const QMenu* menu);

// Remembers when a menu or palette last closed and refuses to reopen within 0.3 s,
// so the click that closes it does not open it again.
class TReopenGuard {
 public:
  bool TooSoon() const;
  void Closed();

 private:
  bool FClosed = false;
  uint64_t FTick = 0;
};

// Shows the menu at the control's bottom-left corner (one pixel higher with
// themes) and returns when it closes.
void PopupBelow(QMenu* menu, QWidget* control);
