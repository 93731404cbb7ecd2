#pragma once
// The window of an image view: a scroll area whose viewport shows the view's
// screen buffer. A paint copies the buffer (after the view has drawn what was
// pending); the scroll bars mirror the view's ranges and positions and pass the
// user's moves back; mouse input goes to the view's overlays or the view, key
// input to the view; a context-menu request opens the pop-up menu unless the
// view keeps it closed. The window also gives the view its timers.
#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <memory>

#include "document/MyCustomImage.h"

class TImageViewWidget : public QAbstractScrollArea, private TImageViewHost {
  Q_OBJECT
 public:
  explicit TImageViewWidget(std::unique_ptr<TMyCustomImage> view, QWidget* parent = nullptr);
  ~TImageViewWidget() override;
  TMyCustomImage& View() { return *FView; }
  // Opens on a context-menu request the view does not keep closed; not owned.
  void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void UpdateScreen(const TRect& R) override;
  void ScrollBarsChanged() override;
  void ShowCursor(TCursor Cursor) override;
  bool MousePosition(TPoint& P) override;
  bool IsShowing() override;
  std::unique_ptr<TViewTimer> CreateTimer(std::function<void()> OnTick) override;

  std::unique_ptr<TMyCustomImage> FView;
  bool FSyncing = false;
  QPointer<QMenu> FPopupMenu;
};
