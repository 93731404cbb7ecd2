/*
 * Ties the items of a menu to the control that routed it last and opens it under a control. Route
 * before opening, because clicks and PopupComponent read what routing stored.
 */
#include "widgets/DropMenu.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/Clock.h"
#include "widgets/ThemeFlags.h"

namespace {
// Lives as a child of its action, so it goes with it.
class TMenuRoute : public QObject {
 public:
  // Connected once; the fields are read at click time, so routing again just replaces them and one
  // click never runs two handlers.
  explicit TMenuRoute(QAction* action) : QObject(action) {
    setObjectName(QStringLiteral("qdMenuRoute"));
    connect(action, &QAction::triggered, this, [this, action] {
      if (Target && Handler) Handler(action);
    });
  }
  QPointer<QObject> Target;
  std::function<void(QAction*)> Handler;
};

constexpr const char* kPopupComponent = "qdPopupComponent";
}  // namespace

void RouteMenuItems(QMenu* menu, QObject* target, std::function<void(QAction*)> handler) {
  menu->setProperty(kPopupComponent, QVariant::fromValue(target));
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    // The class has no Q_OBJECT, so it is found by object name and cast statically.
    auto* route = static_cast<TMenuRoute*>(a->findChild<QObject*>(QStringLiteral("qdMenuRoute"),
                                                                  Qt::FindDirectChildrenOnly));
    if (!route) route = new TMenuRoute(a);
    route->Target = target;
    route->Handler = handler;
  }
}

QObject* PopupComponent(const QMenu* menu) { return menu->property(kPopupComponent).value<QObject*>(); }

// Closed at tick 1000, it refuses at 1299 and allows at 1300. FClosed lets a guard that never
// closed pass.
bool TReopenGuard::TooSoon() const { return FClosed && TickCount64() - FTick < 300; }

void TReopenGuard::Closed() {
  FClosed = true;
  FTick = TickCount64();
}

void PopupBelow(QMenu* menu, QWidget* control) {
  menu->exec(control->mapToGlobal(QPoint(0, control->height() - (ThemesActive ? 1 : 0))));
}
