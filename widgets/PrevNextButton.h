#pragma once
// Arrow buttons: the up-down pair beside the spin edits, and the single arrow
// button (one half of an up-down) that drops menus and palettes.
#include <QTimer>
#include <QWidget>
#include <functional>

enum TUDOrientation { udVertical, udHorizontal };
// btNext is the upper (vertical) or right (horizontal) half.
enum TUDBtnType { btNext, btPrev };

// Two arrow buttons; a press notifies at once and again at the platform's
// auto-repeat pace while held.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent);
  TUDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TUDOrientation value);
  std::function<void(TUDBtnType)> OnClick;

  static constexpr int RepeatDelay = 400;     // ms before the first repeat
  static constexpr int RepeatInterval = 50;   // ms between repeats

 protected:
  // One click notification of a half.
  virtual void Notify(TUDBtnType button);
  TUDBtnType HalfAt(const QPoint& p) const;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool FHeld = false;
  TUDBtnType FHeldButton = btNext;

 private:
  TUDOrientation FOrientation = udVertical;
  QTimer FRepeat;
};

enum TClickMode : unsigned char { cmUp, cmDown, cmMulti };

// An up-down that turns its notifications into one click of its own.
class TMyUpDown : public TUpDown {
  Q_OBJECT
 public:
  explicit TMyUpDown(QWidget* parent);
  TClickMode ClickMode = cmUp;
  std::function<void()> OnMyClick;

 protected:
  void Notify(TUDBtnType button) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

enum TPNStyle { stDown, stUp, stLeft, stRight };

class TPrevNextButton : public QWidget {
  Q_OBJECT
 public:
  TPrevNextButton(QWidget* parent, const char* name);
  TPNStyle Style() const { return FStyle; }
  void SetStyle(TPNStyle value);
  TClickMode ClickMode() const { return FUpDown->ClickMode; }
  void SetClickMode(TClickMode value) { FUpDown->ClickMode = value; }
  TMyUpDown* UpDown() const { return FUpDown; }
  std::function<void()> OnClick;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Layout();
  TPNStyle FStyle = stDown;
  TMyUpDown* FUpDown;
};
