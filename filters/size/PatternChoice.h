#pragma once
// The pattern box of the dialogs that fill a new canvas: the check box, the
// file name and its chooser button. Checking it with no file named asks for
// one; none chosen unchecks it again.
#include <QEvent>
#include <QObject>
#include <functional>
#include <string>

#include "platform/qt/Controls.h"

// Runs Click when the watched control is clicked while enabled: on the
// release, or on the press for a control that ignores presses (a label),
// whose release then goes to its parent.
class TClickFilter : public QObject {
 public:
  TClickFilter(QWidget* Watched, std::function<void()> Click, QEvent::Type On = QEvent::MouseButtonRelease);
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  std::function<void()> FClick;
  QEvent::Type FOn;
};

class TPatternChoice {
 public:
  TPatternChoice(QWidget* Parent, int X, int Y, int Width);
  TCheckBox* CBMotif;
  TEdit* EdiMotif;
  TSpeedButton* SBMotif;
  std::string FileName;

  void SetFile(const std::string& Name);
  void Choose();
  void CheckClick();
  // The name and button follow the box (and its enabling).
  void UpdateEnabled();
  bool Used() const { return CBMotif->isEnabled() && CBMotif->Checked() && !FileName.empty(); }
};
