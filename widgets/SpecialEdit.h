#pragma once
// A read-only, combo-like field: with a drop-down menu it shows the chosen
// item and drops the menu when clicked; without one it shows a free text
// (often a path, shortened to fit) and leaves clicks to its form.
#include <QFontMetrics>
#include <functional>
#include <string>

#include "widgets/DropMenu.h"
#include "widgets/PrevNextButton.h"
#include "widgets/RememberedControl.h"
#include "widgets/ThemedControl.h"

class QMenu;

// Tags of path fields whose remembered text is taken only when the file, or
// the folder, still exists.
constexpr int tagRememberedFile = -772;
constexpr int tagRememberedFolder = -773;

class TSpecialEdit : public TThemedCustomControl, public TRememberedControl {
  Q_OBJECT
 public:
  TSpecialEdit(QWidget* parent, const char* name);

  QMenu* DropDownMenu() const { return FMenu; }
  void SetDropDownMenu(QMenu* menu);  // not owned
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int value);
  std::string Text() const;
  void SetText(const std::string& value);  // ignored with a menu
  bool MinimizeText() const { return FMinimizeText; }
  void SetMinimizeText(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool ShowButton() const { return FButton != nullptr; }
  void SetShowButton(bool value);
  TPNStyle ButtonStyle() const { return FButton ? FButton->Style() : stDown; }
  void SetButtonStyle(TPNStyle value);
  TPrevNextButton* Button() const { return FButton; }
  TColor Color = clWindow;

  std::function<void()> OnChange;
  std::function<void(bool changed)> OnSelectItem;
  std::function<void(std::string& text)> OnDisplayText;
  std::function<void()> OnBtnClick;
  std::function<void()> OnClick;

  // What is painted: the text, shortened when asked, as the form may change it.
  std::string DisplayText() const;
  QRect TextRect() const;
  void DropMenu();

  std::string RememberedText() const override;
  void RestoreRememberedText(const std::string& text, bool quiet) override;

 protected:
  void PaintClient(QPainter& painter) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QAction* ItemAt(int index) const;
  void ItemClick(QAction* item);
  void UpdateButton();
  QMenu* FMenu = nullptr;
  int FItemIndex = -1;
  std::string FText;
  bool FMinimizeText = false;
  bool FReadOnly = false;
  bool FPressed = false;
  bool FQuiet = false;
  TPrevNextButton* FButton = nullptr;
  TReopenGuard FGuard;
};

// The text when it fits, else its head followed by "...".
std::string EllipsisText(const std::string& text, const QFontMetrics& metrics, int maxWidth);
// A path with its first folders replaced by "..." until it fits.
std::string MinimizeName(const std::string& fileName, const QFontMetrics& metrics, int maxWidth);
