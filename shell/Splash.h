#pragma once
// The start-up splash: the About box's picture and its caption line, shown
// from the start of the main window's creation to its first paint.
#include <QWidget>
#include <string>

class QLabel;

class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);
  // Shows the text cleaned of its first "&" and trailing "..." or ":", with
  // its first letter in upper case and "..." appended.
  void SetCaptionLine(const std::string& text);
  std::string CaptionLine() const;
  // Shows without modality and paints at once.
  void ShowNow();

 private:
  QLabel* FPicture;
  QLabel* FCaption;
};
