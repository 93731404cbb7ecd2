#pragma once
// The image window: the content of one multiple-document child window. It
// owns one picture's layered document and view, the live selection, the
// layers palette, the undo history and the brush-outline cursor; hands mouse
// input on the picture to the tool palette, picked points and colours to an
// open dialog or plug-in and keys to the main window; tells whether the
// picture changed since it was last saved and asks before closing. The unit
// also keeps the program-wide list of image windows and the operations that
// apply a setting to all of them.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "document/CurEx.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TImageViewWidget;
class TLayerNavigatorWidget;
class TMyBevel;

class TNewImgForm : public QWidget {
  Q_OBJECT
 public:
  // Builds the window in Owner and shows it: on a copy of Source when it has
  // layers, else on Bitmap. An empty FileName gives "Sans titre %d".
  TNewImgForm(QMdiArea* Owner, bool Maximised, bool Fit, int ColorCount, bool Unsaved, const std::string& FileName,
              const TMyImageLayered* Source, const TBitmap* Bitmap);
  ~TNewImgForm() override;

  TMyImageLayered& Image() const { return *FImage; }
  TSelectionControl& Selection() const { return *FSelection; }
  TLayerNavigator& Navigator() const { return *FNavigator; }
  TLayerNavigatorWidget& NavigatorWidget() const { return *FNavigatorWidget; }
  TUndoList& UndoList() const { return *FUndoList; }
  TCursorEx& BrushCursor() const { return *FBrushCursor; }
  TImageViewWidget& ViewWidget() const { return *FViewWidget; }
  TMyBevel* FrameBevel() const { return FFrameBevel; }
  QMdiSubWindow* SubWindow() const { return FSubWindow; }
  QMdiArea* Area() const { return FArea; }
  QAction* WindowMenuItem() const { return FWindowMenuItem; }

  std::string FileName;
  bool Unsaved = false;
  int32_t SavedSerial = 0;
  bool KeptModified = false;
  bool FadeModified = false;
  bool AutoFit = false;
  bool HasSelection = false;
  // The file holds EXIF or IPTC data; the EXIF orientation it was opened with (0 none).
  bool HasMetadata = false;
  int ExifOrientation = 0;
  bool CloseConfirmed = false;
  bool Creating = true;
  int32_t SelectionVisibleMemo = -1;

  bool IsImageModified() const;
  void SetSavedState();
  int32_t GetCurrentSerial() const;
  // May the window close: asks to save a modified picture.
  bool AskSaveChanges();
  // Corners relative to Rect's top-left.
  void SetPolygonSelection(const TPoint (&Corners)[4], const TRect& Rect);
  void SetWindowMenuCaption(const std::string& Text);
  void MakeCurrent();
  void ActivateChild();
  void FitAndShrink(bool Fit, bool Shrink);
  void PlaceAndFit(int Index, bool Fit, bool SetSize, bool SetPosition, bool Maximised);
  void ArrangeControls(bool Maximised);
  void ApplyPaletteStyle(bool Advanced);
  void ApplyNavigatorSize();
  void DisableOtherWindows();
  bool IsMaximised() const;
  // The palette's width as laid out (0 when hidden).
  int PaletteWidth() const;
  // The window's client colour.
  TColor WindowColor() const { return FWindowColor; }

  bool FormCloseQuery();
  void FormClose();

 protected:
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ConnectView();
  void ConnectSelection();
  void ConnectPalette();
  void ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewMouseMove(TShiftState Shift, int X, int Y);
  void ViewMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  void ViewDblClick();
  void LayerMoved(uint8_t Stage);
  void SelectionChanged(int Stage);
  void PopupMenu(QMenu* Menu, const QPoint& GlobalPos);
  void LayoutChildren();

  QMdiArea* FArea;
  QMdiSubWindow* FSubWindow = nullptr;
  TImageViewWidget* FViewWidget = nullptr;
  TMyImageLayered* FImage = nullptr;
  std::unique_ptr<TSelectionControl> FSelection;
  std::unique_ptr<TLayerNavigator> FNavigator;
  TLayerNavigatorWidget* FNavigatorWidget = nullptr;
  std::unique_ptr<TUndoList> FUndoList;
  std::unique_ptr<TCursorEx> FBrushCursor;
  TMyBevel* FFrameBevel = nullptr;
  QAction* FWindowMenuItem = nullptr;
  TColor FWindowColor = clBtnFace;
  bool FArrangedMaximised = false;
  bool FAdvancedStyle = false;
  TPoint FLayerMoveStart;
  TPoint FLayerPositionBeforeKey;
  bool FOutlineErased = false;
  // Construction is over: activations count.
  bool FReady = false;
};

// --- program-wide ---
// In creation order.
const std::vector<TNewImgForm*>& ImageWindows();
// The last one activated; null when none.
TNewImgForm* CurrentImageWindow();
TNewImgForm* FindImageWindow(const std::string& FileName);
// The next "Sans titre N" caption, as a new window without a name gets it.
std::string NextUntitledName();
void CascadeImageWindows();
void ZoomAllWindowsToFit();
void EnableAllImageWindows();
void HideOtherSelections(TNewImgForm* Except);
void InvalidateAllImageWindows();
bool AnyUndoHistory();
void ClearAllUndoHistories();
void SetImageFrameStyleAll(bool Border, bool Shadow);
void SetShowLayerFrameAll(bool Value);
void SetAutoSelectLayerAll(bool Value);
void SetShowLayerNumbersAll(bool Value);
void ApplyGridSettingsAll();
void ApplyNavigatorSizeAll();
void KeepWindowsInsideClient();
void SetOptimizeModeAll(bool Smooth);
int FindLayerIndexOfBitmap(const TBitmap* Bitmap);
void ApplySkinColoursAll();
