#pragma once
// Real input for a view's window: mouse events go through the window system
// (so the window synthesises context-menu requests and keeps the grab), key
// events to the viewport; a key filter stands in for the image window, which
// hands keys to the selection control.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWindow>

#include "document/SelectionControl.h"
#include "document/ui/ImageViewWidget.h"

class TViewInput {
 public:
  explicit TViewInput(TImageViewWidget& W) : W(W) {}

  QPoint At(int X, int Y) const { return W.viewport()->mapTo(&W, QPoint(X, Y)); }
  void Press(int X, int Y, Qt::KeyboardModifiers M = {}, Qt::MouseButton B = Qt::LeftButton) {
    QTest::mousePress(W.windowHandle(), B, M, At(X, Y));
  }
  void Release(int X, int Y, Qt::KeyboardModifiers M = {}, Qt::MouseButton B = Qt::LeftButton) {
    QTest::mouseRelease(W.windowHandle(), B, M, At(X, Y));
  }
  void Click(int X, int Y, Qt::MouseButton B = Qt::LeftButton) {
    Press(X, Y, {}, B);
    Release(X, Y, {}, B);
  }
  void Move(int X, int Y, Qt::KeyboardModifiers M = {}) {
    QTest::mouseEvent(QTest::MouseMove, W.windowHandle(), Qt::NoButton, M, At(X, Y));
  }
  void Key(Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(W.viewport(), K, M); }

  TImageViewWidget& W;
};

// Hands the view's keys to a selection control as the image window does.
class TSelectionKeys : public QObject {
 public:
  TSelectionKeys(TImageViewWidget& W, TSelectionControl& Sel) : Sel(Sel) { W.installEventFilter(this); }

  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() != QEvent::KeyPress && E->type() != QEvent::KeyRelease) return false;
    auto* K = static_cast<QKeyEvent*>(E);
    const bool Down = E->type() == QEvent::KeyPress;
    uint16_t Key = 0;
    switch (K->key()) {
      case Qt::Key_Escape: Key = VK_ESCAPE; break;
      case Qt::Key_Left: Key = VK_LEFT; break;
      case Qt::Key_Right: Key = VK_RIGHT; break;
      case Qt::Key_Up: Key = VK_UP; break;
      case Qt::Key_Down: Key = VK_DOWN; break;
      case Qt::Key_Shift: Key = VK_SHIFT; break;
      default: return false;
    }
    Qt::KeyboardModifiers M = K->modifiers();
    if (K->key() == Qt::Key_Shift) M = Down ? (M | Qt::ShiftModifier) : (M & ~Qt::ShiftModifier);
    TShiftState S;
    if (M & Qt::ShiftModifier) S.Include(ssShift);
    if (M & Qt::AltModifier) S.Include(ssAlt);
    if (M & Qt::ControlModifier) S.Include(ssCtrl);
    if (Down)
      Sel.ProcessKeyDown(Key, S);
    else
      Sel.ProcessKeyUp(Key, S);
    return false;
  }

  TSelectionControl& Sel;
};

inline TColor GrabRgb(const QImage& Image, int X, int Y) {
  const QColor C = Image.pixelColor(X, Y);
  return RGB(C.red(), C.green(), C.blue());
}
