/*
 * Runs one image window inside an MDI area: it builds the document view, the selection overlay,
 * the layer palette and the undo list, then wires their callbacks together. Input from the view
 * passes through handlers here to the window host, the tool palette host or the command host,
 * which are fetched again at each use. The windows share one list in creation order and one
 * current pointer; MakeCurrent moves that pointer, parks the other windows' selections and
 * refreshes tools, menus and status. Closing runs from closeEvent through the save question to the
 * host, which deletes the window later. The free functions at the end walk the list to apply a
 * setting or answer a question.
 */
#include "document/ui/NewImgForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "document/EditContext.h"
#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoItems.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/ImageWindowHost.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MyBevel.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Plain pointers in creation order. The constructor adds a window as one of its last steps and the
// destructor takes it out, so an entry found here has its view, palette and history built.
std::vector<TNewImgForm*> Windows;
// Null before the first window and also between the destruction of the current window and the
// queued step that picks its successor, so users of it must test it.
TNewImgForm* Current = nullptr;
// Counts up before use, so the first untitled name gets 1. It does not go down when a window
// closes, so a number is not handed out twice in one run.
int UntitledCounter = 0;

// Declared ahead because the constructor's minimise handler and the destructor both call it, while
// its body stands further down beside MakeCurrent.
void ActivateNextWindow(QMdiArea* Area, const TNewImgForm* Leaving);

constexpr TCursor ProgramMoveCursor = 15;
constexpr TColor AdvancedPaletteColor = 0x121212;
constexpr TColor AdvancedFontColor = 0xEDECED;
constexpr int WindowMenuCaptionLength = 30;

// Not owned here. While it is null, DefaultHost answers instead, so Host() has an object to return
// at any time.
TImageWindowHost* InstalledHost = nullptr;
TImageWindowHost DefaultHost;

TImageWindowHost& Host() { return CurrentImageWindowHost(); }

// Only the forward slash separates: "a/b/c.png" gives "c.png", a name with no slash comes back
// whole, and one that ends in a slash gives an empty string.
std::string NamePart(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

// The tools that paint along the mouse path, in the order they are asked.
constexpr TToolNumber PaintingTools[] = {ToolPinceau1, ToolGoutte,   ToolDoigt,  ToolAero, ToolTampon,
                                        ToolPatternClone, ToolRetouche, ToolDeform, ToolArt, ToolNozzle};

// The mouse handlers ask this before they dereference CurrentToolPaletteHost(), which may be null.
bool ToolPaletteReady() {
  TToolPaletteHost* T = CurrentToolPaletteHost();
  return T && T->IsToolPaletteAvailable();
}

}  // namespace

// --- the host ---

void InstallImageWindowHost(TImageWindowHost* Host) { InstalledHost = Host; }
TImageWindowHost* InstalledImageWindowHost() { return InstalledHost; }
TImageWindowHost& CurrentImageWindowHost() { return InstalledHost ? *InstalledHost : DefaultHost; }

// The context is tied to this window's own layer model and history, so an edit made through it is
// recorded in the window it belongs to. The callers here build one for a single undo entry and let
// it go at the end of the statement.
std::unique_ptr<TEditContext> TImageWindowHost::EditContext(TNewImgForm& Window) {
  auto Ctx = std::make_unique<TEditContext>(Window.Navigator(), Window.UndoList());
  Ctx->Window = CurrentCommandHost();
  Ctx->Interactive = true;
  return Ctx;
}

// Returns false, with the window untouched, when the user cancels or the save fails. The deletion
// is deferred because the call can come from inside the window's own closeEvent; an immediate
// delete would destroy the object whose handler is still running. The sub-window is the form's
// parent, so the form goes with it.
bool TImageWindowHost::CloseImageWindow(TNewImgForm& Window, bool NoPrompt) {
  if (!NoPrompt && !Window.AskSaveChanges()) return false;
  Window.SubWindow()->deleteLater();
  return true;
}

// --- creation ---

TNewImgForm::TNewImgForm(QMdiArea* Owner, bool Maximised, bool Fit, int ColorCount, bool Unsaved,
                         const std::string& FileName, const TMyImageLayered* Source, const TBitmap* Bitmap)
    : QWidget(nullptr), FArea(Owner) {
  const TImageWindowSettings S = Host().Settings();
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::ClickFocus);

  // Colours.
  FAdvancedStyle = S.AdvancedStyle;
  if (FAdvancedStyle) {
    FWindowColor = MixColors(S.SkinBaseColor, clWhite, 12);
    // Created in the advanced style alone. In the plain style FFrameBevel stays null, which is why
    // the layout and the skin code test it.
    FFrameBevel = new TMyBevel(this, "FrameBevel");
    FFrameBevel->SetStyle(bsBox);
    FFrameBevel->SetDrawColor(S.SkinFrameColor);
    FFrameBevel->SetColor(FWindowColor);
    FFrameBevel->lower();
  } else {
    FWindowColor = MixColors(ColorToRGB(clAppWorkSpace), ColorToRGB(clBtnFace), 69);
  }
  QPalette Pal = palette();
  Pal.setColor(QPalette::Window,
               QColor(GetRValue(ColorToRGB(FWindowColor)), GetGValue(ColorToRGB(FWindowColor)),
                      GetBValue(ColorToRGB(FWindowColor))));
  setPalette(Pal);
  setAutoFillBackground(true);

  // The view.
  auto Doc = std::make_unique<TMyImageLayered>();
  // The plain pointer has to be taken before the move on the next line empties Doc. From then on
  // the view widget holds the document, and FImage is good for as long as that widget lives.
  FImage = Doc.get();
  FViewWidget = new TImageViewWidget(std::move(Doc), this);
  FViewWidget->setFrameShape(QFrame::NoFrame);
  TMyImageLayered& V = *FImage;
  V.SetColor(FWindowColor);
  if (S.BorderShadow) {
    V.SetBorderColor(clBlack);
    V.SetShadowSize(4);
  }
  V.GridWidth = S.GridWidth;
  V.GridColor = S.GridColor;
  V.GridUnit = S.GridUnit;
  V.MoveCursor = ProgramMoveCursor;
  V.SelectionMode = smShape;
  V.AutoSelectLayer = S.AutoSelectLayer;
  if (S.Smooth) V.SetOptimizeMode(omReduction);
  if (TToolPaletteHost* T = CurrentToolPaletteHost(); T && T->IsLayerToolActive()) V.SetShowLayerFrame(S.ShowLayerFrame);
  ConnectView();

  // The selection.
  FSelection = std::make_unique<TSelectionControl>(V);
  FSelection->MoveCursor = ProgramMoveCursor;
  FSelection->SetShowFrame(true);
  ConnectSelection();

  // The palette.
  FNavigator = std::make_unique<TLayerNavigator>(V);
  FNavigatorWidget = new TLayerNavigatorWidget(*FNavigator, this);
  FNavigatorWidget->SetShowText(true);
  FNavigatorWidget->DragColor = 39423;
  FNavigatorWidget->SetShowNumbers(S.LayerNumber);
  FNavigatorWidget->OwnerDrawMenus = S.XPMenu;
  FNavigatorWidget->FlatLook = S.FlatLook;
  FNavigatorWidget->ParentColor = FWindowColor;
  FNavigatorWidget->setFont(QApplication::font());
  ConnectPalette();
  // The style comes before the size: ApplyNavigatorSize adds the margin and the film border to the
  // palette width, and both are set by the style.
  ApplyPaletteStyle(FAdvancedStyle);
  ApplyNavigatorSize();

  // The history and the brush outline.
  FUndoList = std::make_unique<TUndoList>(2 * S.History);
  FBrushCursor = std::make_unique<TCursorEx>(V);

  // The contents.
  if (Source && Source->Layers.GetCount() > 0) {
    // A source with at least one layer wins over a bitmap. A source without layers falls through
    // to the bitmap, and with neither the document stays as it was built.
    V.Assign(Source);
    FNavigator->RefreshLayers(true);
    FNavigator->ScrollToActive();
  } else if (Bitmap) {
    InitBackgroundLayer(*FNavigator, *Bitmap);
  }

  this->FileName = FileName.empty() ? NextUntitledName() : FileName;
  this->Unsaved = Unsaved;
  // With no current undo item the serial is 0, so -1 differs from it and the new picture counts as
  // modified before any edit.
  if (Unsaved) SavedSerial = -1;
  V.ColorCount = ColorCount;
  SelectionVisibleMemo = -1;

  // The child window.
  FSubWindow = new QMdiSubWindow;
  FSubWindow->setWidget(this);
  // Closing must not free the window by itself: closeEvent asks first, and the host then decides
  // on the deletion.
  FSubWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  FSubWindow->setMinimumSize(200, 155);
  FSubWindow->setWindowTitle(QString::fromStdString(NamePart(this->FileName)));
  // The child's own menu closes with Ctrl+F4 alone: Ctrl+W is File > "Fermer",
  // and a key with two owners runs neither.
  if (QMenu* System = FSubWindow->systemMenu())
    for (QAction* A : System->actions())
      if (A->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        A->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
  // Taken before this window joins the list, so the first window gets 0 and is placed without a
  // cascade step.
  const int Index = int(Windows.size());
  if (FArea) {
    FArea->addSubWindow(FSubWindow);
    // Adding and showing the sub-window can raise this signal while the constructor is still at
    // work. FReady holds MakeCurrent back until the window is listed and has its menu entry. W is
    // null when the area has no active window.
    connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* W) {
      if (W && W == FSubWindow && FReady) MakeCurrent();
    });
  }
  connect(FSubWindow, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates Old, Qt::WindowStates New) {
            // Reacts to the change into the minimised state alone, and only for the current
            // window, so minimising a background window leaves the current one as it is.
            if ((New & Qt::WindowMinimized) && !(Old & Qt::WindowMinimized) && Current == this)
              ActivateNextWindow(FArea, this);
            if (!FAdvancedStyle) return;
            // The advanced style drops its one-pixel frame while maximised, so the children must
            // be placed again on each change. The plain style uses the same layout in both states
            // and returned above.
            if ((Old & Qt::WindowMaximized) != (New & Qt::WindowMaximized))
              ArrangeControls(bool(New & Qt::WindowMaximized));
          });
  FSubWindow->show();
  // The filter sits on each widget that may hold the focus, so keys reach the host whichever of
  // them has it. The destructor removes it from the same four.
  for (QWidget* W : {static_cast<QWidget*>(this), static_cast<QWidget*>(FViewWidget), FViewWidget->viewport(),
                     static_cast<QWidget*>(FNavigatorWidget)})
    W->installEventFilter(this);

  PlaceAndFit(Index, Fit, true, true, Maximised);
  Windows.push_back(this);
  if (QMenu* Menu = Host().WindowMenu()) {
    FWindowMenuItem = Menu->addAction(QString());
    FWindowMenuItem->setCheckable(true);
    FWindowMenuItem->setData(QVariant::fromValue(static_cast<void*>(this)));
    connect(FWindowMenuItem, &QAction::triggered, this, [this] {
      // A click toggles a checkable action before this runs. Choosing the entry of the current
      // window would clear its tick, and MakeCurrent would not restore it because it returns at
      // once for the current window.
      FWindowMenuItem->setChecked(Current == this);
      if (FSubWindow->isMinimized())
        FSubWindow->showNormal();
      if (FArea) FArea->setActiveSubWindow(FSubWindow);
      MakeCurrent();
    });
    SetWindowMenuCaption(NamePart(this->FileName));
  }
  // From here the activation signal may make the window current. The direct MakeCurrent below
  // covers the case where the sub-window is already active and no signal comes; if the signal did
  // come, the second call does nothing.
  FReady = true;
  if (FArea) FArea->setActiveSubWindow(FSubWindow);
  MakeCurrent();
}

TNewImgForm::~TNewImgForm() {
  // Filters go first, because eventFilter reads the document and calls the host, and the widgets
  // may still receive events while the rest is taken apart.
  for (QWidget* W : {static_cast<QWidget*>(this), static_cast<QWidget*>(FViewWidget), FViewWidget->viewport(),
                     static_cast<QWidget*>(FNavigatorWidget)})
    W->removeEventFilter(this);
  FUndoList.reset();
  // Leaves the pointer null, which the OnDraw and OnScroll callbacks test, so a late paint or
  // scroll does not touch a deleted outline.
  FBrushCursor.reset();
  std::erase(Windows, this);
  delete FWindowMenuItem;
  if (Current == this) {
    // Cleared before the successor is sought. The queued step gets null as the leaving window,
    // since this object will be gone when it runs and is already out of the list.
    Current = nullptr;
    ActivateNextWindow(FArea, nullptr);
  }
  Host().ClearMousePositionStatus();
  // The palette and the overlays go before the document they show.
  delete FNavigatorWidget;
  FNavigator.reset();
  FSelection.reset();
}

// The callbacks capture this window and pass the document's events on to its own methods. The
// outline is taken off around a paint and a scroll, so neither works on pixels that still carry
// it.
void TNewImgForm::ConnectView() {
  TMyImageLayered& V = *FImage;
  V.OnMouseDown = [this](TMyCustomImage&, TMouseButton B, TShiftState S, int X, int Y) { ViewMouseDown(B, S, X, Y); };
  V.OnMouseMove = [this](TMyCustomImage&, TShiftState S, int X, int Y) { ViewMouseMove(S, X, Y); };
  V.OnMouseUp = [this](TMyCustomImage&, TMouseButton B, TShiftState S, int X, int Y) { ViewMouseUp(B, S, X, Y); };
  V.OnDblClick = [this](TMyCustomImage&) { ViewDblClick(); };
  V.OnDraw = [this](TMyCustomImage&, TDrawStage Stage) {
    // The outline lives on the screen only: out before the paint, back after it.
    if (!FBrushCursor) return;
    if (Stage == dsStart) {
      // Carries from the start stage to the next one whether an outline was showing, so a paint
      // does not bring up an outline that was hidden before it. It is cleared on redraw, so
      // further stages do not draw it again.
      FOutlineErased = FBrushCursor->Shown;
      if (FOutlineErased) FBrushCursor->EraseOutline();
    } else if (FOutlineErased) {
      FOutlineErased = false;
      if (FBrushCursor->IsInView(FBrushCursor->LastX, FBrushCursor->LastY))
        FBrushCursor->XorOutlineAt(FBrushCursor->LastX, FBrushCursor->LastY);
    }
  };
  V.OnScroll = [this](TMyCustomImage&, TImageScrollStage Stage) {
    if (!FBrushCursor) return;
    if (Stage == isStart)
      FBrushCursor->HideOutline(false);
    else
      FBrushCursor->ShowOutline(false);
  };
  V.OnSelection = [](TMyImage& Sender, const TRect& R, TSelOption Option) { Host().SelectionDrawn(Sender, R, Option); };
  V.OnLayerMove = [this](TMyImageLayered&, uint8_t Stage) { LayerMoved(Stage); };
}

void TNewImgForm::ConnectSelection() {
  FSelection->OnSelectionChange = [this](TSelectionControl&, int Stage) { SelectionChanged(Stage); };
  FSelection->OnDblClick = [](TSelectionControl& Sender) {
    if (Sender.Shape() != ssBitmap) Host().MenuSelReperesClick();
  };
}

void TNewImgForm::ConnectPalette() {
  FNavigator->OnSelectLayer = [this](TLayerNavigator&) {
    // Layer selections made while the window is being set up are skipped; the first MakeCurrent
    // clears Creating and refreshes the command states itself.
    if (Creating) return;
    if (TCommandHost* C = CurrentCommandHost()) C->UpdateCommandStates();
    Host().ShowLayerBoundsStatus();
  };
  FNavigator->OnChangeLayerIndex = [this](TLayerNavigator&, int OldIndex, int) {
    if (Current == this) AddLayerIndexUndo(*Host().EditContext(*this), OldIndex, UiTextTable.GetTrLblMoveLayer);
  };
  FNavigatorWidget->OnDblClick = [this](int Index) {
    if (Index < 0) return;
    const TLayerItem* L = FImage->GetActiveLayer();
    if (!L) return;
    // The lowest layer offers options only when it has a mask. With layer 0 active and an empty
    // mask a double click does nothing, while a layer above it opens the options either way.
    const bool TransparentBackground = !FImage->Layers.GetItem(0).Mask.Empty();
    if (FImage->ActiveIndex > 0 || TransparentBackground) Host().MenuCalqueOptionsClick();
  };
  FNavigatorWidget->OnMouseDown = [this] {
    ActivateChild();
    setFocus();
  };
  FNavigatorWidget->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FNavigatorWidget, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
    PopupMenu(Host().LayerPopupMenu(), FNavigatorWidget->mapToGlobal(P));
  });
}

// --- the modified state ---

int32_t TNewImgForm::GetCurrentSerial() const {
  // The serial names the history item the picture currently stands at; 0 means there is none, as
  // with an empty history.
  const TUndoBmpItem* Item = FUndoList->GetCurrentItem();
  return Item ? Item->Serial : 0;
}

// Compares places in the history instead of counting edits: saved at serial 7, an edit with serial
// 8 reports modified, and undoing back to item 7 reports unmodified again. The flags cover changes
// the serial cannot show, such as KeptModified, which ClearAllUndoHistories sets when it empties
// the history of a modified picture.
bool TNewImgForm::IsImageModified() const {
  if (KeptModified || FadeModified || FUndoList->Dropped) return true;
  if (GetCurrentSerial() != SavedSerial) return true;
  return FUndoList->ChangedInPlace;
}

// Moving the save point alone is not enough: one flag left set would keep IsImageModified true, so
// all four are cleared with it.
void TNewImgForm::SetSavedState() {
  SavedSerial = GetCurrentSerial();
  FUndoList->Dropped = false;
  KeptModified = FadeModified = FUndoList->ChangedInPlace = false;
}

// The answer means "may go on": true for an unmodified picture, for No (7) and for a save that
// succeeds, false for a cancel or a failed save. Callers that close the window rely on false to
// keep it open.
bool TNewImgForm::AskSaveChanges() {
  if (!IsImageModified()) return true;
  // Brings the window to the front first, so the question is asked over the picture it is about.
  if (FArea) FArea->setActiveSubWindow(FSubWindow);
  MakeCurrent();
  std::string Text = UiTextTable.GetTrDlgMain2;
  if (!Unsaved) Text = FormatOr(UiTextTable.GetTrDlgMain1, {NamePart(FileName)}) + "\r" + Text;
  // The message box shows ampersands as they are: no doubling.
  switch (ShowMessageBox(Text, mtConfirmation, mbYes | mbNo | mbCancel)) {
    case 7: return true;
    case 6: break;
    default: return false;
  }
  TImageWindowHost& H = Host();
  // A picture with a file whose format passes the check is written back under its own name. A new
  // picture, or one that fails the check, takes the call below, which hands over just the name
  // part.
  if (!Unsaved && H.CheckSaveFormat(*this)) return H.SaveImage(FileName, "", 0, true);
  return H.SaveImage("", NamePart(FileName), 1, true);
}

// --- selection, caption, activation ---

void TNewImgForm::SetPolygonSelection(const TPoint (&Corners)[4], const TRect& Rect) {
  TPointsDataEx Data;
  // Stores the corners relative to the rectangle: with Rect at left 10, top 20, the corner (15,
  // 30) becomes (5, 10).
  for (const TPoint& P : Corners) Data.Points.push_back(TPoint(P.X - Rect.Left, P.Y - Rect.Top));
  // The right and bottom bounds are the last pixel inside, so a rectangle 100 wide gives 0 to 99.
  Data.Bounds = TRect(0, 0, Rect.Width() - 1, Rect.Height() - 1);
  FSelection->Outline.LoadFromPointsData(Data);
  FSelection->SetSelectionRect(Rect);
  FSelection->SetShape(ssPolygon);
  FImage->SetSelShape(ssRect);
  HasSelection = true;
  Host().EnableSelectionButton();
}

void TNewImgForm::SetWindowMenuCaption(const std::string& Text) {
  if (!FWindowMenuItem) return;
  // Cut first, escape second. Escaping earlier would count the doubled ampersands toward the
  // length limit and could cut a pair in half.
  FWindowMenuItem->setText(QString::fromStdString(EscapeAmpersands(TruncateWithEllipsis(Text, WindowMenuCaptionLength))));
}

void TNewImgForm::MakeCurrent() {
  if (Current == this) return;
  // Set before the host and tool calls below, so if one of them leads back here for the same
  // window it returns at once.
  Current = this;
  HideOtherSelections(this);
  FImage->Repaint();
  if (Creating) {
    Creating = false;
  } else {
    Host().UpdateZoomBox();
    // The memo holds -1 for nothing remembered, 0 for hidden and 1 for visible, as
    // HideOtherSelections left it. It goes back to -1 afterwards, so the next switch away reads
    // the real state afresh.
    if (SelectionVisibleMemo >= 0) {
      FSelection->SetVisible(SelectionVisibleMemo == 1);
      TToolPaletteHost* T = CurrentToolPaletteHost();
      // A selection that comes back while the layer tool is active switches the palette to the
      // selection tool.
      if (FSelection->Visible() && T && T->IsLayerToolActive()) T->SelectTool(ToolSelection);
    }
    SelectionVisibleMemo = -1;
  }
  TImageWindowHost& H = Host();
  H.UpdateToolCursor(*this);
  for (TNewImgForm* W : Windows)
    if (W->FWindowMenuItem) W->FWindowMenuItem->setChecked(W == this);
  if (TCommandHost* C = CurrentCommandHost()) C->UpdateCommandStates();
  if (TToolPaletteHost* T = CurrentToolPaletteHost()) T->UpdateToolAvailability();
  H.UpdateImageToolMode();
  if (TCommandHost* C = CurrentCommandHost()) C->UpdateStatusInfo();
}

// The active window closed or minimised: soon after, the area's next window
// (the last one activated that is not minimised) becomes the current and
// active one; with none left, the commands and the tools follow that.
namespace {
void ActivateNextWindow(QMdiArea* Area, const TNewImgForm* Leaving) {
  if (!Area) return;
  // The step runs after the current event, when the closing or minimising has finished, and the
  // area may be gone by then. Leaving may be gone as well, so it is compared as a pointer and not
  // dereferenced.
  QPointer<QMdiArea> Guard(Area);
  QTimer::singleShot(0, Area, [Guard, Leaving] {
    // If another window became current in the meantime, that choice stands. After a close Current
    // is null here; after a minimise it is still the leaving window.
    if (!Guard || (Current && Current != Leaving)) return;
    const QList<QMdiSubWindow*> Order = Guard->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto It = Order.rbegin(); It != Order.rend(); ++It)
      for (TNewImgForm* W : Windows)
        if (W != Leaving && W->SubWindow() == *It && !(*It)->isMinimized()) {
          // Current first: whatever follows the area's activation sees the new image.
          W->MakeCurrent();
          Guard->setActiveSubWindow(W->SubWindow());
          return;
        }
    if (Current) return;  // only minimised windows: the current one stays
    if (TCommandHost* C = CurrentCommandHost()) C->UpdateCommandStates();
    if (TToolPaletteHost* T = CurrentToolPaletteHost()) T->UpdateToolAvailability();
  });
}
}  // namespace

void TNewImgForm::ActivateChild() {
  // A window disabled by DisableOtherWindows cannot take over this way, so a click on it leaves
  // the current window in place.
  if (Current == this || !isEnabled() || !FArea) return;
  FArea->setActiveSubWindow(FSubWindow);
  MakeCurrent();
}

// --- layout ---

bool TNewImgForm::IsMaximised() const { return FSubWindow && FSubWindow->isMaximized(); }

// Asks isHidden, not isVisible: a palette that has been shown inside a window not yet on the
// screen is not visible, and its width would be lost from the layout.
int TNewImgForm::PaletteWidth() const { return FNavigatorWidget->isHidden() ? 0 : FNavigatorWidget->width(); }

void TNewImgForm::PlaceAndFit(int Index, bool Fit, bool SetSize, bool SetPosition, bool Maximised) {
  FImage->LockPaint(true);
  // Unlocks painting on whichever path leaves the method, so each lock has its matching unlock.
  struct TUnlock {
    TMyImageLayered* V;
    ~TUnlock() { V->LockPaint(false); }
  } Unlock{FImage};
  if (Maximised) {
    FSubWindow->showMaximized();
  } else if (FArea) {
    if (FSubWindow->isMaximized()) FSubWindow->showNormal();
    // Steps 12 pixels per window, so index 2 lands at 27, 27. The size below is reckoned from that
    // position, hence the move first: in a client 1000 wide, 1000 - 3 - 27 gives a width of 970.
    const int Place = Index * 12 + 3;
    if (SetPosition) FSubWindow->move(Place, Place);
    if (SetSize) {
      const QSize Client = FArea->viewport()->size();
      FSubWindow->resize(std::max(FSubWindow->minimumWidth(), Client.width() - 3 - FSubWindow->x()),
                         std::max(FSubWindow->minimumHeight(), Client.height() - 3 - FSubWindow->y()));
    }
  }
  // FitAndShrink reads the view's offset and the palette's width, so the children must be in place
  // for the new size before it runs.
  LayoutChildren();
  FitAndShrink(Fit, SetSize);
}

void TNewImgForm::FitAndShrink(bool Fit, bool Shrink) {
  TMyImageLayered& V = *FImage;
  if (Fit) {
    AutoFit = true;
    if (IsMaximised() && FArea) {
      const QSize Client = FArea->viewport()->size();
      V.FitInto(Client.width() - PaletteWidth(), Client.height());
    } else {
      V.FitToWindow();
    }
    // Fitting reduces large pictures but does not enlarge small ones past their real size.
    if (V.GetZoom() > 1) V.SetZoom(1);
    if (HasSelection) FSelection->UpdateBounds();
  }
  if (!Shrink || IsMaximised()) return;
  const int TopOffset = FViewWidget->y();
  int NeedW = V.ZoomEngine().ZoomedWidth() + 2 * V.Marge() + PaletteWidth() + 2 * TopOffset;
  int NeedH = V.ZoomEngine().ZoomedHeight() + 2 * V.Marge() + 2 * TopOffset;
  // The palette lies inside the same frame as the view.
  NeedH = std::max(NeedH, FNavigatorWidget->GetContentHeight() + 2 * TopOffset);
  const int Bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int ClientW = width(), ClientH = height();
  // A missing height calls for a vertical bar, which takes width, and the second test uses the
  // widened need. With a client of 800 x 600, a need of 500 x 700 and a bar of 16, the needed
  // width becomes 516, so the window loses 284 in width and keeps its height. The sums can shrink
  // a window but not enlarge it.
  if (ClientH < NeedH) NeedW += Bar;
  if (ClientW < NeedW) NeedH += Bar;
  const int DW = ClientW > NeedW ? ClientW - NeedW : 0;
  const int DH = ClientH > NeedH ? ClientH - NeedH : 0;
  if (DW || DH) {
    FSubWindow->resize(FSubWindow->width() - DW, FSubWindow->height() - DH);
    LayoutChildren();
  }
}

void TNewImgForm::ArrangeControls(bool Maximised) {
  FArrangedMaximised = Maximised;
  LayoutChildren();
}

void TNewImgForm::LayoutChildren() {
  const int W = width(), H = height();
  const int PW = PaletteWidth();
  if (FArrangedMaximised || !FAdvancedStyle) {
    if (FFrameBevel) FFrameBevel->hide();
    FNavigatorWidget->setGeometry(0, 0, PW, H);
    FViewWidget->setGeometry(PW, 0, std::max(0, W - PW), H);
  } else {
    FNavigatorWidget->setGeometry(1, 1, PW, std::max(0, H - 2));
    // Just right of the palette's last column: one pixel of frame on each
    // side, as the fitting sums count it.
    const int Left = 1 + PW;
    // For a width of 300 and a palette of 100 the view starts at 101 and is 198 wide, which ends
    // at 299 and leaves one pixel for the frame. The lower limit of 0 holds for windows narrower
    // than the palette.
    FViewWidget->setGeometry(Left, 1, std::max(0, W - 1 - Left), std::max(0, H - 2));
    if (FFrameBevel) {
      FFrameBevel->setGeometry(0, 0, W, H);
      FFrameBevel->lower();
      FFrameBevel->show();
    }
  }
}

void TNewImgForm::ApplyPaletteStyle(bool Advanced) {
  TLayerNavigatorWidget& P = *FNavigatorWidget;
  if (Advanced) {
    P.SetColor(AdvancedPaletteColor);
    P.FontColor = AdvancedFontColor;
    P.BevelRight = false;
    P.Margin = 2;
    P.TopMargin = 5;
    P.ShadowSize = 0;
    P.SetUseFilmBorder(true);
  } else {
    P.SetUseFilmBorder(false);
    P.SetColor(clBtnFace);
    P.FontColor = clWindowText;
    P.BevelRight = true;
    P.Margin = 4;
    P.TopMargin = 3;
    P.ShadowSize = 4;
  }
  // Margins and colours are plain fields that redraw nothing when set, so one refresh after them
  // brings the rows in line.
  P.RefreshLayers(false);
}

void TNewImgForm::ApplyNavigatorSize() {
  TLayerNavigatorWidget& P = *FNavigatorWidget;
  // 0 hides the palette, a positive value is the thumbnail size, and a negative one shows rows
  // without thumbnails at a fixed size of 88. With 64 the width is 64 + 2 + 36 = 102 in the
  // advanced style and 64 + 4 + 4 = 72 in the plain one.
  const int Tag = Host().Settings().ThumbSize;
  if (Tag == 0) {
    P.hide();
  } else {
    const int Size = Tag < 0 ? 88 : Tag;
    P.SetShowThumb(Tag > 0);
    P.resize(Size + P.Margin + (P.UseFilmBorder() ? 36 : 4), P.height());
    P.show();
    P.RefreshLayers(false);
  }
  ArrangeControls(false);
}

void TNewImgForm::DisableOtherWindows() {
  // This window stays enabled, but its palette is disabled along with the others, so layers cannot
  // be switched there meanwhile. EnableAllImageWindows undoes both.
  for (TNewImgForm* W : Windows) {
    if (W != this) W->FSubWindow->setEnabled(false);
    W->FNavigatorWidget->setEnabled(false);
  }
}

void TNewImgForm::resizeEvent(QResizeEvent*) { LayoutChildren(); }

// --- input ---

void TNewImgForm::ViewMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TImageWindowHost& H = Host();
  // While a tool dialog is attached, a press in another window does not change the current one.
  if (!H.ToolDialogAttached()) ActivateChild();
  FViewWidget->viewport()->setFocus();
  TMyImageLayered& V = *FImage;
  if (Button == mbMiddle && H.Settings().TrackBallZoom) {
    H.SetZoomBoxIndex(0);
    H.ApplyZoom();
    return;
  }
  const bool OnPicture = V.PtInVisibleImage(TPoint(X, Y));
  if (H.PluginLoaded() && H.ToolDialogAttached() && OnPicture)
    H.SendPointToPlugin(V.ScreenToImagePoint(TPoint(X, Y)), Button);
  // The picked colour has one receiver: a loaded plug-in takes it ahead of the pipette dialog.
  if (H.PipetteDialogOpen() && OnPicture) {
    const TColor C = H.GetColorAtWindowPoint(X, Y, true);
    if (H.PluginLoaded())
      H.SendColorToPlugin(C);
    else
      H.PipetteColor(C);
  }
  if (H.ToolDialogAttached() || !ToolPaletteReady() || (Button != mbLeft && Button != mbRight)) return;
  TToolPaletteHost& T = *CurrentToolPaletteHost();
  // The order of MouseTools decides: the first active tool takes the press and the rest are not
  // asked.
  for (TToolNumber Tool : MouseTools) {
    if (!T.IsToolActive(Tool)) continue;
    if (Tool == ToolPipette)
      T.SetPaletteColor(H.GetColorAtWindowPoint(X, Y, true), Button == mbRight);
    else
      T.ToolMouseDown(Tool, Button, Shift, X, Y);
    return;
  }
}

void TNewImgForm::ViewMouseMove(TShiftState Shift, int X, int Y) {
  if (Current != this) return;
  TImageWindowHost& H = Host();
  FBrushCursor->ShowOutline(false);
  FBrushCursor->MoveOutline(X, Y);
  TMyImageLayered& V = *FImage;
  if (V.PtInVisibleImage(TPoint(X, Y)))
    H.ShowMousePosition(V.ScreenToImagePoint(TPoint(X, Y)));
  else
    H.ClearMousePositionStatus();
  const bool Held = Shift.Contains(ssLeft) || Shift.Contains(ssRight);
  if (H.ToolDialogAttached() || !Held || !ToolPaletteReady()) return;
  TToolPaletteHost& T = *CurrentToolPaletteHost();
  // With both buttons held the left one counts, so the second argument is true for the right
  // button alone.
  if (T.IsToolActive(ToolPipette))
    T.SetPaletteColor(H.GetColorAtWindowPoint(X, Y, true), !Shift.Contains(ssLeft));
  else if (T.IsToolActive(ToolScroll))
    T.ToolMouseMove(ToolScroll, Shift, X, Y);
  if (!T.IsPaintStrokeActive()) return;
  for (TToolNumber Tool : PaintingTools)
    if (T.IsToolActive(Tool)) {
      T.ToolMouseMove(Tool, Shift, X, Y);
      return;
    }
}

void TNewImgForm::ViewMouseUp(TMouseButton Button, TShiftState Shift, int, int) {
  if (Current != this || Host().ToolDialogAttached() || !ToolPaletteReady()) return;
  if (Button != mbLeft && Button != mbRight) return;
  TToolPaletteHost& T = *CurrentToolPaletteHost();
  if (T.IsToolActive(ToolScroll)) T.ToolMouseUp(ToolScroll, Shift);
  // The scroll tool has had its release by now, since it works without a paint stroke. The
  // painting tools are told only when a stroke is running.
  if (!T.IsPaintStrokeActive()) return;
  for (TToolNumber Tool : PaintingTools)
    if (T.IsToolActive(Tool)) {
      T.ToolMouseUp(Tool, Shift);
      return;
    }
}

void TNewImgForm::ViewDblClick() {
  TMyImageLayered& V = *FImage;
  const TLayerItem* L = V.GetActiveLayer();
  if (V.SelectionMode == smMoveLayer && L && (V.ActiveIndex > 0 || !L->Mask.Empty()))
    Host().MenuCalqueOptionsClick();
}

void TNewImgForm::LayerMoved(uint8_t Stage) {
  // Stage 0 locks the interface and notes where the layer stands, stage 2 unlocks it again, and
  // stage 3 records the finished move for undo.
  TImageWindowHost& H = Host();
  const TLayerItem* L = FImage->GetActiveLayer();
  switch (Stage) {
    case 0:
      H.SetInterfaceEnabled(false, false);
      if (L) FLayerMoveStart = L->Position;
      break;
    case 1: H.ShowLayerBoundsStatus(); break;
    case 2: H.SetInterfaceEnabled(true, false); break;
    case 3: {
      H.ShowLayerBoundsStatus();
      if (TCommandHost* C = CurrentCommandHost()) C->AfterCommandRefresh();
      // A drag remembered where it began; a key moved the layer from where it was before the key.
      const TPoint Old = FImage->LayerMoveState == 2 ? FLayerMoveStart : FLayerPositionBeforeKey;
      if (Current == this) AddLayerMoveUndo(*Host().EditContext(*this), Old, UiTextTable.GetTrLblMoveLayer);
      // Moves the starting point along, so a further move with no new key press between is
      // recorded from here and not from the older position.
      if (L) FLayerPositionBeforeKey = L->Position;
      break;
    }
    default: break;
  }
}

void TNewImgForm::SelectionChanged(int Stage) {
  TImageWindowHost& H = Host();
  switch (Stage) {
    case 0: H.SetInterfaceEnabled(false, false); break;
    case 2: H.SetInterfaceEnabled(true, false); break;
    case 1: H.ShowRectStatus(FSelection->SelectionRect()); break;
    case 3:
      H.ShowRectStatus(FSelection->SelectionRect());
      H.ClearMergeAdjustmentSteps();
      break;
    default: break;
  }
}

void TNewImgForm::PopupMenu(QMenu* Menu, const QPoint& GlobalPos) {
  if (!Menu) return;
  TImageWindowHost& H = Host();
  H.BeginMenuLoop();
  FBrushCursor->HideOutline(false);
  // The host's menus outlive a single popup, so the connection hangs on an object of its own that
  // goes after the first hide. Without it each popup would add another handler, and EndMenuLoop
  // would run several times for one BeginMenuLoop.
  QObject* Context = new QObject(this);
  connect(Menu, &QMenu::aboutToHide, Context, [Context] {
    Host().EndMenuLoop();
    Context->deleteLater();
  });
  // Returns at once while the menu stays open, which is why the loop is ended from aboutToHide and
  // not on the next line.
  Menu->popup(GlobalPos);
}

void TNewImgForm::mousePressEvent(QMouseEvent* Event) {
  // A press on the frame around the view and the palette.
  if (Event->button() == Qt::LeftButton) {
    if (Current) Current->setFocus();
  } else if (Event->button() == Qt::RightButton) {
    ActivateChild();
    PopupMenu(Host().ImagePopupMenu(), Event->globalPosition().toPoint());
  }
}

bool TNewImgForm::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::KeyPress: {
      // Noted before the host handles the key, since the key may move the layer; LayerMoved then
      // uses this as the old position for undo.
      if (const TLayerItem* L = FImage->GetActiveLayer()) FLayerPositionBeforeKey = L->Position;
      return Host().ImageKeyDown(*this, static_cast<QKeyEvent&>(*Event));
    }
    case QEvent::KeyRelease: return Host().ImageKeyUp(*this, static_cast<QKeyEvent&>(*Event));
    case QEvent::ContextMenu:
      if (Watched == FViewWidget->viewport()) {
        auto* E = static_cast<QContextMenuEvent*>(Event);
        const TPoint P(E->pos().x(), E->pos().y());
        // The document gets the first chance at the click, and a true answer means no menu is
        // shown here.
        if (FImage->DoContextPopup(P)) return true;
        const bool OnSelection = FSelection->Visible() && FImage->OverlayAt(P) == FSelection.get();
        PopupMenu(OnSelection ? Host().SelectionPopupMenu() : Host().ImagePopupMenu(), E->globalPos());
        return true;
      }
      // Elsewhere the event passes on, which lets the palette raise its own menu request.
      return false;
    default: return QWidget::eventFilter(Watched, Event);
  }
}

// --- closing ---

bool TNewImgForm::FormCloseQuery() {
  TImageWindowHost& H = Host();
  const int Mode = H.GetOverlayEditMode();
  // An overlay edit in mode 1 or 2 has to be ended first: the user is told so and the close is
  // refused before any save question.
  if (Mode == 2 || Mode == 1) {
    ShowMessageBox(Mode == 2 ? UiTextTable.GetTrDlgPath1 : UiTextTable.GetTrDlgGlb6, mtWarning, mbOK);
    return false;
  }
  // A plug-in's run holds a context over the document.
  if (H.PluginLoaded()) return false;
  if (H.ToolDialogAttached()) H.CloseToolDialog();
  const bool CanClose = AskSaveChanges();
  // FormClose passes this on as NoPrompt, so the default host does not ask about the same changes
  // a second time.
  CloseConfirmed = true;
  return CanClose;
}

void TNewImgForm::FormClose() { Host().CloseImageWindow(*this, CloseConfirmed); }

void TNewImgForm::closeEvent(QCloseEvent* Event) {
  // The window never frees itself: the main window does, through FormClose.
  Event->ignore();
  if (FormCloseQuery()) FormClose();
}

// --- program-wide ---

const std::vector<TNewImgForm*>& ImageWindows() { return Windows; }

TNewImgForm* CurrentImageWindow() { return Current; }

std::string NextUntitledName() { return FormatOr(UiTextTable.GetTrFmtUntitled, {++UntitledCounter}); }

// Compares the names character by character, so two spellings of one path do not match. The oldest
// window with the name wins, and null means there is none.
TNewImgForm* FindImageWindow(const std::string& FileName) {
  for (TNewImgForm* W : Windows)
    if (W->FileName == FileName) return W;
  return nullptr;
}

void CascadeImageWindows() {
  int Index = 0;
  // Walks a copy, so a change to the list during activation cannot upset the loop. Minimised
  // windows use up no index and leave no gap in the cascade, and the last window placed ends as
  // the current one.
  for (TNewImgForm* W : std::vector<TNewImgForm*>(Windows)) {
    if (W->SubWindow()->isMinimized()) continue;
    W->PlaceAndFit(Index++, W->AutoFit, true, true, false);
    if (W->Area()) W->Area()->setActiveSubWindow(W->SubWindow());
    W->MakeCurrent();
  }
}

void ZoomAllWindowsToFit() {
  // Keeps the window sizes and changes the zoom. It also turns AutoFit on for these windows, so
  // KeepWindowsInsideClient will fit them again later.
  for (TNewImgForm* W : Windows)
    if (!W->SubWindow()->isMinimized()) W->FitAndShrink(true, false);
}

void EnableAllImageWindows() {
  for (TNewImgForm* W : Windows) {
    W->SubWindow()->setEnabled(true);
    W->NavigatorWidget().setEnabled(true);
  }
}

void HideOtherSelections(TNewImgForm* Except) {
  for (TNewImgForm* W : Windows) {
    if (W == Except) continue;
    // Remembers the state only on the first hiding. A later call finds the selection already
    // hidden and would otherwise overwrite a remembered 1 with 0, and the selection would not come
    // back.
    if (W->SelectionVisibleMemo < 0) W->SelectionVisibleMemo = W->Selection().Visible() ? 1 : 0;
    W->Selection().SetVisible(false);
    W->Image().SelectionMode = smShape;
    Host().UpdateToolCursor(*W);
  }
}

void InvalidateAllImageWindows() {
  for (TNewImgForm* W : Windows) {
    W->Image().Invalidate();
    W->NavigatorWidget().update();
  }
}

bool AnyUndoHistory() {
  for (TNewImgForm* W : Windows)
    if (W->UndoList().GetCount() > 0) return true;
  return false;
}

void ClearAllUndoHistories() {
  for (TNewImgForm* W : Windows) {
    // Read before the clearing, which removes the items the answer depends on. A modified picture
    // keeps its state through KeptModified, since its serial no longer tells.
    const bool Modified = W->IsImageModified();
    W->UndoList().Clear();
    W->KeptModified = Modified;
    // An unmodified picture stays unmodified: its save point is the empty history.
    if (!Modified) {
      W->SavedSerial = W->GetCurrentSerial();
      W->UndoList().ChangedInPlace = false;
    }
  }
}

void SetImageFrameStyleAll(bool Border, bool Shadow) {
  for (TNewImgForm* W : Windows) {
    W->Image().SetBorderColor(Border ? TColor(0x474747) : clNone);
    W->Image().SetShadowSize(Shadow ? 4 : 0);
    W->Image().Invalidate();
  }
}

void SetShowLayerFrameAll(bool Value) {
  for (TNewImgForm* W : Windows) W->Image().SetShowLayerFrame(Value);
}

void SetAutoSelectLayerAll(bool Value) {
  for (TNewImgForm* W : Windows) W->Image().AutoSelectLayer = Value;
}

void SetShowLayerNumbersAll(bool Value) {
  for (TNewImgForm* W : Windows) W->NavigatorWidget().SetShowNumbers(Value);
}

void ApplyGridSettingsAll() {
  const TImageWindowSettings S = Host().Settings();
  for (TNewImgForm* W : Windows) {
    TMyImageLayered& V = W->Image();
    V.GridWidth = S.GridWidth;
    V.GridColor = S.GridColor;
    V.GridUnit = S.GridUnit;
    if (V.ShowGrid) V.Invalidate();
  }
}

void ApplyNavigatorSizeAll() {
  for (TNewImgForm* W : Windows) {
    W->ApplyNavigatorSize();
    if (W->NavigatorWidget().isVisible()) W->Navigator().RefreshLayers(true);
    // The zoom is fitted again only where AutoFit is on, but any window that is not maximised may
    // shrink to the new palette width.
    W->FitAndShrink(W->AutoFit, true);
  }
}

void KeepWindowsInsideClient() {
  if (Windows.empty() || Windows.front()->IsMaximised()) return;
  for (TNewImgForm* W : Windows) {
    QMdiArea* Area = W->Area();
    if (!Area) continue;
    const QSize Client = Area->viewport()->size();
    QMdiSubWindow* S = W->SubWindow();
    // Pulls in the right and bottom edges and leaves the position alone: at x 700 with width 400
    // in a client 1000 wide, the edge moves from 1100 to 997 and the width becomes 297. The
    // minimum size wins, so a window near the border may still stick out.
    const int Right = std::min(S->x() + S->width(), Client.width() - 3);
    const int Bottom = std::min(S->y() + S->height(), Client.height() - 3);
    S->resize(std::max(S->minimumWidth(), Right - S->x()), std::max(S->minimumHeight(), Bottom - S->y()));
    if (W->AutoFit) W->FitAndShrink(true, false);
  }
}

void SetOptimizeModeAll(bool Smooth) {
  for (TNewImgForm* W : Windows) W->Image().SetOptimizeMode(Smooth ? omReduction : omNone);
}

// Matches by address, not by content, so a copy of a layer's bitmap is not found. The index counts
// within the window that holds the layer and does not tell which window that is; -1 means none, or
// a null argument.
int FindLayerIndexOfBitmap(const TBitmap* Bitmap) {
  if (!Bitmap) return -1;
  for (TNewImgForm* W : Windows) {
    const TLayerList& L = W->Image().Layers;
    for (int I = 0; I < L.GetCount(); ++I)
      if (&L.GetItem(I).Image == Bitmap) return I;
  }
  return -1;
}

void ApplySkinColoursAll() {
  const TImageWindowSettings S = Host().Settings();
  if (!S.AdvancedStyle) return;
  // The same mix as in the constructor, so windows already open match those opened after a skin
  // change.
  const TColor Colour = MixColors(S.SkinBaseColor, clWhite, 12);
  for (TNewImgForm* W : Windows) {
    QPalette P = W->palette();
    P.setColor(QPalette::Window, QColor(GetRValue(Colour), GetGValue(Colour), GetBValue(Colour)));
    W->setPalette(P);
    W->Image().SetColor(Colour);
    // Null for a window that was built in the plain style, since the bevel is made at creation
    // only.
    if (TMyBevel* B = W->FrameBevel()) {
      B->SetDrawColor(S.SkinFrameColor);
      B->SetColor(Colour);
    }
    W->NavigatorWidget().ParentColor = Colour;
    W->NavigatorWidget().RebuildFilmTile();
    W->NavigatorWidget().update();
    W->Image().Invalidate();
  }
}

