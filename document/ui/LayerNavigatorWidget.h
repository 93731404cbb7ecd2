#pragma once
// The layers palette on the screen: one row per layer, top layer first, with
// a thumbnail drawn over a checkerboard at the layer's place and opacity, its
// name and marks for locked and hidden layers. A click makes a layer active,
// a drag with the left button moves it in the stack, and a small button opens
// a menu of all layers. Stack edits go through the palette's model
// (TLayerNavigator), which keeps these thumbnails in step.
#include <QWidget>
#include <functional>
#include <vector>

#include "document/LayerNavigator.h"
#include "platform/Bitmap.h"
#include "widgets/ThemedControl.h"  // TBorderStyle

class QMenu;
class TPrevNextButton;

class TLayerNavigatorWidget : public QWidget, public TLayerNavigatorView {
  Q_OBJECT
 public:
  // Attaches itself as the model's view; detaches when destroyed.
  TLayerNavigatorWidget(TLayerNavigator& Navigator, QWidget* Parent);
  ~TLayerNavigatorWidget() override;

  TLayerNavigator& Navigator;

  // --- published properties ---
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle Value);
  int Margin = 3;
  int TopMargin = 0;
  int ShadowSize = 4;
  TColor DragColor = 255;
  bool ShowText() const { return FShowText; }
  void SetShowText(bool Value);
  bool ShowThumb() const { return FShowThumb; }
  void SetShowThumb(bool Value);
  bool UseFilmBorder() const { return FUseFilmBorder; }
  void SetUseFilmBorder(bool Value);
  bool ShowNumbers() const { return FShowNumbers; }
  void SetShowNumbers(bool Value);
  // The layer menu is owner-drawn ("XPMenu").
  bool OwnerDrawMenus = false;
  // The control's, its text's and its parent's colours.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TColor FontColor = clWindowText;
  TColor ParentColor = clBtnFace;
  // A bevel edge down the right side (the plain style).
  bool BevelRight = false;
  // The platform's flat look: the button band takes the button face mixed toward white.
  bool FlatLook = false;
  // Any press (before the row is taken), and a double click on a row (-1 off the rows).
  std::function<void()> OnMouseDown;
  std::function<void(int Index)> OnDblClick;

  // --- state ---
  const std::vector<TBitmap>& Thumbnails() const { return FThumbnails; }
  int ThumbListWidth() const { return FListWidth; }
  int ThumbListHeight() const { return FListHeight; }
  int ThumbWidth() const { return FThumbWidth; }
  int ThumbHeight() const { return FThumbHeight; }
  double Scale() const { return FScale; }
  int DragState() const { return FDragState; }
  int DragFrom() const { return FDragFrom; }
  int DragTo() const { return FDragTo; }
  int FirstVisible() const { return FFirstVisible; }
  bool NeedsRebuild() const { return FNeedsRebuild; }
  TPrevNextButton* ScrollUpButton() const { return FUp; }
  TPrevNextButton* ScrollDownButton() const { return FDown; }
  TPrevNextButton* ListButton() const { return FList; }
  // The layer menu while it is open, else null.
  QMenu* LayerMenu() const { return FMenu; }
  uint64_t LastPopupTime() const { return FLastPopupTime; }

  // --- geometry ---
  int RowHeight() const;
  int VisibleRows() const;
  int LastVisibleRow() const;
  // Layer index under a client point, -1 when none.
  int RowAt(int X, int Y) const;
  // Client rectangle of the row that shows the layer (maybe outside the control).
  TRect RowRect(int Index) const;
  int GetContentHeight() const;
  // The rebuild that waits for the next paint, done now.
  void RebuildNow();
  void RebuildFilmTile();
  void ShowLayerMenu();

  // --- TLayerNavigatorView ---
  void ClearThumbnails() override;
  void InsertThumbnail(int Index) override;
  void DeleteThumbnail(int Index) override;
  void MoveThumbnail(int From, int To) override;
  void UpdateThumbnail(int Index) override;
  void RefreshLayers(bool Now) override;
  void Repaint() override;
  void ScrollToActive() override;
  void LayoutButtons() override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;

 private:
  int FilmWidth() const { return FUseFilmBorder ? 14 : 0; }
  int ButtonBandHeight() const;
  void ComputeThumbSizes(const TBitmap& Picture);
  TBitmap DrawThumbnail(int Index) const;
  void PaintRows(TBitmap& Buffer, std::vector<std::pair<TRect, int>>& Texts);
  void DrawDropMarker(TBitmap& Buffer);
  // A press on a row makes its layer active; answers the row's layer, -1 none.
  int PressRow(QPoint P);
  void SetTarget(int Target);
  void ScrollRows(int Delta);
  void EndDrag();

  TBorderStyle FBorderStyle = bsNone;
  bool FShowText = false, FShowThumb = false, FUseFilmBorder = false, FShowNumbers = false;
  TColor FColor = clBtnFace;
  std::vector<TBitmap> FThumbnails;
  int FListWidth = 1, FListHeight = 1;
  int FThumbWidth = 1, FThumbHeight = 1;
  double FScale = 1;
  int FDragState = 0;
  QPoint FPressPoint;
  int FDragFrom = -1, FDragTo = -1;
  int FFirstVisible = 0;
  bool FNeedsRebuild = false;
  uint64_t FLastPopupTime = 0;
  bool FMenuShownOnce = false;
  QMenu* FMenu = nullptr;
  TBitmap FFilmTile;
  TPrevNextButton* FUp;
  TPrevNextButton* FDown;
  TPrevNextButton* FList;
};
