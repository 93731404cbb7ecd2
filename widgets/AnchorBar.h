#pragma once
// Nine buttons in three rows of three, `TB0`..`TB8`, choosing where a picture
// is anchored on a canvas (TAnchorCode: 0 top left .. 4 centre .. 8 bottom
// right). Each button's Tag is its code; the chosen one shows image 41 of
// the image list, the others image 40.
#include <QWidget>
#include <array>
#include <functional>

class TSpeedButton;

class TAnchorBar : public QWidget {
  Q_OBJECT
 public:
  TAnchorBar(QWidget* parent, const char* name);
  int Anchor() const { return FAnchor; }
  // Without OnChange; codes outside 0..8 are ignored.
  void SetAnchor(int code);
  TSpeedButton* Button(int code) const { return FButtons.at(size_t(code)); }
  // After a click changed the anchor.
  std::function<void()> OnChange;

 private:
  void ButtonClick(TSpeedButton* button);
  std::array<TSpeedButton*, 9> FButtons{};
  int FAnchor = 4;
};
