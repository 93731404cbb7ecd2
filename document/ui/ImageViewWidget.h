#pragma once
// The window of an image view: a scroll area whose viewport shows the view's
// screen buffer. A paint copies the buffer (after the view has drawn what was
// pending); the scroll bars mirror the view's ranges and positions and pass the
// user's moves back; mouse and key input go to the view's handlers.
#include <QAbstractScrollArea>
#include <memory>

#include "document/MyCustomImage.h"

class TImageViewWidget : public QAbstractScrollArea, private TImageViewHost {
  Q_OBJECT
 public:
  explicit TImageViewWidget(std::unique_ptr<TMyCustomImage> view, QWidget* parent = nullptr);
  ~TImageViewWidget() override;
  TMyCustomImage& View() { return *FView; }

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

 private:
  void UpdateScreen(const TRect& R) override;
  void ScrollBarsChanged() override;
  void ShowCursor(TCursor Cursor) override;
  bool MousePosition(TPoint& P) override;
  bool IsShowing() override;

  std::unique_ptr<TMyCustomImage> FView;
  bool FSyncing = false;
};
