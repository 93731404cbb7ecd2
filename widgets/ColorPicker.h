#pragma once
// A colour swatch that drops down a palette: a default entry, 40 standard
// colours, optionally the 25 system colours, and a custom entry that expands
// the palette into a hexagonal colour comb, a grey comb and a brightness bar.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class TColorPicker;

// Palette cells: -1 none, -2 the custom entry, -3 the default entry, 0..39 the
// standard colours row by row, 40..64 the system colours.
constexpr int cellNone = -1;
constexpr int cellCustom = -2;
constexpr int cellDefault = -3;

struct TCombEntry {
  int X = 0;
  int Y = 0;
  TColor Color = clBlack;
};
using TCombArray = std::vector<TCombEntry>;

TColor StandardPaletteColor(int index);  // 0..39

class TColorPopup : public QWidget {
  Q_OBJECT
 public:
  explicit TColorPopup(TColorPicker* owner);

  static constexpr int CellSize = 18;
  static constexpr int Columns = 8;
  static constexpr int Levels = 7;

  // Recomputes the rectangles from the texts and the system-colour switch.
  void Layout();
  // Normal, or down to the grey comb when expanded.
  void UpdateSize();
  QRect CellRect(int index) const;
  int HitTest(int x, int y) const;
  // Selects the cell of a colour (may expand into the combs).
  void SelectColor(TColor color);
  void BuildCombs();
  int CombHit(int x, int y, int& customIndex) const;  // 1 colour comb, 2 grey comb, 0 none
  QString HintAt(const QPoint& p) const;
  // Places the popup below (or above) its anchor and shows it.
  void ShowBelow(QWidget* anchor);
  void ClosePalette(bool cancel);

  int SelectedIndex = cellNone;
  int HoverIndex = cellNone;
  std::string DefaultText, CustomText;
  bool ShowSystemColors = false;
  int Spacing = 8;
  int Radius = 66;  // R and C as at creation, recomputed by the layout
  int CombSize = 11;
  int CustomIndex = 0;  // 0 none, k > 0 colour comb cell k - 1, k < 0 grey comb cell -k - 1
  float CentreColor[3] = {1, 1, 1};
  float Brightness = 1;
  TCombArray ColorComb, GreyComb;
  QRect DefaultRect, CustomRect, PreviewRect, ColorCombRect, GreyCombRect, BarRect, WindowRect;
  bool Expanded() const { return SelectedIndex == cellCustom; }
  // The colour the custom entry stands for, clNone without one.
  TColor CustomColor() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void CombMouse(const QPoint& p, bool pressed);
  void SetHover(int index);
  int LastCell() const { return ShowSystemColors ? 64 : 39; }
  int ValidCell(int index) const;
  void MoveKey(int key);
  TColorPicker* FOwner;
  int FBuiltCombSize = 0;
  int FCaptureMode = 0;  // 1 colour comb, 2 grey comb, 3 brightness bar
  bool FLeftDown = false;
  bool FDraggedInComb = false;
  bool FDraggedBar = false;
  bool FClosing = false;
};

enum TIndicatorBorder { ibNone, ibFlat, ibSunken, ibRaised };

class TColorPicker : public QWidget {
  Q_OBJECT
 public:
  TColorPicker(QWidget* parent, const char* name);
  ~TColorPicker() override;

  TColor SelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TColor value);
  int Margin() const { return FMargin; }
  void SetMargin(int value);
  TIndicatorBorder IndicatorBorder = ibFlat;
  bool Transparent = true;
  bool ClickDropDown = false;
  TColor Color = clBtnFace;
  // The palette hangs under the parent instead of the picker.
  bool AnchorToParent = false;
  bool ShowHint = false;

  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value);
  virtual void DefaultSelect();

  std::string CustomText() const;
  void SetCustomText(const std::string& value);
  std::string DefaultText() const;
  void SetDefaultText(const std::string& value);
  bool ShowSystemColors() const;
  void SetShowSystemColors(bool value);
  int PopupSpacing() const;
  void SetPopupSpacing(int value);
  TColorPopup* Popup() const { return FPopup; }

  std::function<void()> OnChange;
  std::function<void()> OnDefaultSelect;
  std::function<void()> OnDropChanged;
  std::function<void(bool& allowed)> OnDropChanging;
  std::function<void(int cell, std::string& hint)> OnHint;
  std::function<void()> OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void PaletteChanged();
  TColor FSelectionColor = clBlack;
  int FMargin = 0;
  bool FDroppedDown = false;
  bool FPressed = false;
  TColorPopup* FPopup;
};

// The colour the default entries stand for (clNone: none); the main window
// sets it at start-up and the tool palette follows the foreground colour.
void SetColorEditDefaultColor(TColor color);
TColor ColorEditDefaultColor();
// The frame of the selected or hovered palette cell with visual styles on
// (the highlight colour until the main window sets its own at start-up).
void SetColorPickerFrameColor(TColor color);
TColor ColorPickerFrameColor();
// True within 0.3 s after any palette opened or closed.
bool PaletteChangedRecently();
