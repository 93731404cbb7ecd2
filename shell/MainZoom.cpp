// Zoom, the work rectangle, the selection's showing and shape, the image
// windows' keys and the wheel, and the View, Window and Help commands.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/MyImageLayered.h"
#include "document/LastFilter.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/ToolPaletteHost.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "raster/pixels/Geometry.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtKeys.h"
#include "shell/ExplorerLink.h"
#include "shell/MainForm.h"
#include "shell/MainRules.h"
#include "shell/ToolPaletteWindow.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"

namespace {

// The help files in the program folder, the compiled one first.
constexpr const char* HelpFiles[2] = {"Quadrivelle.chm", "Quadrivelle.html"};
// Pixels one wheel notch scrolls over a scroll bar.
constexpr int WheelScrollStep = 33;

// The wheel over an image view reaches the main window's handler.
class TWheelFilter : public QObject {
 public:
  // The form becomes the Qt parent, so the filter lives as long as the form and FForm needs no
  // check.
  explicit TWheelFilter(TMainForm* form) : QObject(form), FForm(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
    auto* e = static_cast<QWheelEvent*>(event);
    const int dy = e->angleDelta().y();
    // A purely sideways wheel movement has no vertical part and goes on to the view untouched.
    if (dy == 0) return false;
    // A negative delta means the wheel turned towards the user, which is passed on as down. The
    // handler's true stops the event here; its false lets the watched widget have it.
    return FForm->MouseWheel(dy < 0, e->globalPosition().toPoint());
  }

 private:
  TMainForm* FForm;
};

}  // namespace

// --- the zoom box ---

void TMainForm::BuildZoomBox() {
  // The box's entries are the pop-up menu's items; a click goes through the
  // box's selection, so their own commands do nothing more.
  FPopZoom = PopupMenu("PopZoom");
  // A menu of that name is used if there is one. Otherwise it is built here in the order of the
  // zoom steps, because the position of an entry is the index that ZoomFactor later receives.
  // Entry 0 is the automatic fit.
  if (!FPopZoom) {
    FPopZoom = new QMenu(this);
    FPopZoom->setObjectName("PopZoom");
    for (int i = 0; i < ZoomStepCount; ++i) {
      QAction* a = FPopZoom->addAction(QString::fromLatin1(ZoomEntryText(i)));
      a->setObjectName(i == 0 ? QString("PopZoomAuto") : QString("PopZoom%1").arg(i));
    }
  }
  for (QAction* a : FPopZoom->actions())
    if (!a->isSeparator()) SetCommand(StdStr(a->objectName()), [] {});
  // The toolbars place the box; without them it stays hidden.
  if (!FEdiZoom) {
    FEdiZoom = new TSpecialEdit(this, "EdiZoom");
    FEdiZoom->hide();
  }
  FEdiZoom->SetDropDownMenu(FPopZoom);
  // The index is set before OnSelectItem is assigned, so this first selection cannot run ApplyZoom
  // while the box is still being built.
  FEdiZoom->SetItemIndex(0);
  FEdiZoom->OnSelectItem = [this](bool changed) {
    // Picking the automatic entry again counts even when the index stays the same, since the
    // window may have changed size and the picture then needs a new fit.
    if (changed || FEdiZoom->ItemIndex() == 0) ApplyZoom();
  };
  FEdiZoom->OnDisplayText = [this](std::string& text) {
    TMyImageLayered* d = GetActiveImage();
    text = ZoomDisplayText(FEdiZoom->ItemIndex(), d != nullptr, d ? d->GetZoom() : 0);
  };
}

// Directions 1 and 3 change the zoom. With another direction the method only answers whether a
// step is possible and leaves the box and the picture alone.
bool TMainForm::ZoomStep(int direction) {
  TMyImageLayered* d = GetActiveImage();
  if (!d) return false;
  const int target = ZoomStepTarget(d->GetZoom(), direction);
  // A negative target means there is no step to go to from the present zoom.
  if (target < 0) return false;
  if (direction == 1 || direction == 3) {
    FEdiZoom->SetItemIndex(target);
    ApplyZoom();
  }
  return true;
}

void TMainForm::SetZoomBoxIndex(int index) {
  if (FEdiZoom) FEdiZoom->SetItemIndex(index);
}

// Carries the active window's zoom back into the box, the reverse of SetZoomFromBox. AutoFit goes
// along with the factor because the factor alone does not tell a fitted picture from one set to a
// fixed zoom.
void TMainForm::UpdateZoomBox() {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w || !FEdiZoom) return;
  FEdiZoom->SetItemIndex(ZoomBoxIndexFor(w->Image().GetZoom(), w->AutoFit));
  FEdiZoom->update();
}

// Carries the box's entry to the active window. For example, with index 3, adaptWindow true and no
// Ctrl, automatic is false, the factor of entry 3 is set, grow is true and place is false. With
// index 0 the factor is left to PlaceAndFit, and place becomes true as well.
void TMainForm::SetZoomFromBox(bool adaptWindow, bool alwaysGrow) {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  const int index = FEdiZoom->ItemIndex();
  // An index below zero, with no entry chosen, is treated as the automatic fit too.
  const bool automatic = index <= 0;
  w->AutoFit = automatic;
  // The KeyboardModifiers hook, when set, replaces the real keyboard state.
  const Qt::KeyboardModifiers mods = KeyboardModifiers ? KeyboardModifiers() : QApplication::keyboardModifiers();
  // Holding Ctrl keeps the window from growing with the picture, unless the caller insists through
  // alwaysGrow.
  const bool grow = alwaysGrow || !(mods & Qt::ControlModifier);
  const bool place = grow && automatic && adaptWindow;
  // The zoom and the window's place change one after the other; with updates off the area does not
  // paint the state in between.
  FMdiArea->setUpdatesEnabled(false);
  if (!automatic) w->Image().SetZoom(ZoomFactor(index));
  w->PlaceAndFit(0, automatic, grow, place, w->IsMaximised());
  FMdiArea->setUpdatesEnabled(true);
}

// Zooms by the box's entry and then scrolls so that the part of interest stays in view. Places are
// remembered in image coordinates, which do not depend on the zoom, and are turned back into
// screen coordinates afterwards.
void TMainForm::ApplyZoom() {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  TMyImageLayered& d = w->Image();
  w->BrushCursor().HideOutline(false);
  // Painting stays locked until the new scroll position is set. The unlock and the Invalidate near
  // the end belong to this call, so an early return between them would leave the picture locked.
  d.LockPaint(true);
  // This and the mouse point below must be read before SetZoomFromBox, as the conversion uses the
  // zoom in force at the moment.
  const TRect visible = d.ScreenToImageRect(d.GetVisibleImageRect());
  TPoint mouse;
  if (FZoomAtMouse) {
    const QPoint local = w->ViewWidget().viewport()->mapFromGlobal(FZoomMouse);
    mouse = d.ScreenToImagePoint(TPoint(local.x(), local.y()));
  }
  SetZoomFromBox(true, false);
  TSelectionControl& s = w->Selection();
  // HasSelection stays true for a hidden selection, so its bounds follow the new zoom as well and
  // are right when it is shown again.
  if (w->HasSelection) s.UpdateBounds();
  // The point under the mouse comes first, then a visible selection, then what was in view before.
  // A mouse at image point (100, 50) gives the rectangle from (97, 47) to (103, 53).
  TRect keep = visible;
  if (FZoomAtMouse)
    keep = TRect{mouse.X - 3, mouse.Y - 3, mouse.X + 3, mouse.Y + 3};
  else if (s.Visible())
    keep = s.SelectionRect();
  // Only a fixed zoom is centred; with the automatic fit the position is left as PlaceAndFit made
  // it.
  if (FEdiZoom->ItemIndex() > 0) d.CenterOnRect(d.ImageToScreenRect(keep));
  if (FOverlayPlace) FOverlayPlace();
  d.LockPaint(false);
  d.Invalidate();
  UpdateStatusInfo();
  UpdateToolbarStates();
  w->ViewWidget().setFocus();
  RefreshToolCursor();
}

// --- work rectangle and selection ---

TRect TMainForm::GetWorkRect() {
  auto ctx = ActiveEditContext();
  return ctx ? ctx->WorkRect() : TRect{};
}

// Makes the active window's selection visible and sets all that depends on its shape: ant colour,
// resizing, hint and status. Call it after SetShape and SetSelectionRect, because both values are
// read here.
void TMainForm::ShowSelection() {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  SetQuickAdjustToggle(false);
  TToolPaletteHost* t = CurrentToolPaletteHost();
  if (t && t->IsToolPaletteAvailable())
    t->SelectTool(ToolSelection);
  else
    RefreshToolCursor();
  TSelectionControl& s = w->Selection();
  s.SetPassive(false);
  // A bitmap selection has its own ant colour and, further down, cannot be resized.
  s.AntColorA = s.Shape() == ssBitmap ? 0x37CD37 : 0x373737;
  s.AntColorB = 0xDCDEDC;
  s.SetShowSelection(true);
  w->Image().SelectionMode = smShape;
  SetButtonHint("BtnSelection", UiTextTable.GetTrMnuSelHide, MenuItem("MenuSelSelection"));
  s.Resizable = s.Shape() != ssBitmap;
  s.SetVisible(true);
  w->HasSelection = true;
  RefreshButton("BtnSelection");
  ShowRectStatus(s.SelectionRect());
}

// The selection changed: the quick adjustment buttons no longer take a step back.
void TMainForm::ClearMergeAdjustmentSteps() { SetQuickAdjustToggle(false); }

// Only the showing ends here. The shape, the rectangle and HasSelection are kept, so ShowSelection
// can bring the same selection back.
void TMainForm::HideSelection() {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  SetQuickAdjustToggle(false);
  w->Selection().SetVisible(false);
  SetButtonHint("BtnSelection", UiTextTable.GetTrMnuSelShow, MenuItem("MenuSelSelection"));
  UpdateStatusInfo();
}

// Mode 0 changes both the shape to be drawn next and the existing selection, mode 2 only the
// former, and other modes only the latter.
void TMainForm::SetSelectionShape(TMyShape shape, bool multiLine, int mode) {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  if (mode == 0 || mode == 2) {
    w->Image().SetSelShape(shape);
    w->Image().MultiLine = multiLine;
    RefreshToolCursor();
    if (mode == 2) return;
  }
  TSelectionControl& s = w->Selection();
  const bool wasBitmap = s.Shape() == ssBitmap;
  s.SetShape(shape);
  s.Outline.Clear();
  // Coming from a bitmap, the ant colour and the resizing ban still belong to the old shape;
  // ShowSelection sets them anew. A hidden selection gets them at its next showing.
  if (wasBitmap && s.Visible()) ShowSelection();
}

// Follows one drawing from soStart through soChanging to soEnd or soNoValid. The rectangle arrives
// in screen coordinates and is converted before the selection or the status uses it.
void TMainForm::SelectionDrawn(TMyImage& sender, const TRect& r, TSelOption option) {
  TNewImgForm* w = GetActiveImageWindow();
  // Messages from an image other than the active one are ignored, since everything below works on
  // the active window.
  if (!w || &sender != &w->Image()) return;
  TMyImageLayered& d = w->Image();
  const bool lines = d.SelShape() == ssPolygon && d.MultiLine;
  switch (option) {
    case TSelOption::soStart:
      if (d.SelectionMode == smShape) {
        // The modifier is fixed when drawing starts, so a change of FSelectionModifier midway does
        // not alter the outcome. At 0 a new selection replaces the old one, which is hidden at
        // once; otherwise the old one stays to be combined with the drawn shape.
        FDrawModifier = FSelectionModifier;
        if (FDrawModifier == 0) HideSelection();
      }
      // This acts only for a multi-line polygon and must be undone at both endings, soEnd and
      // soNoValid.
      SetInterfaceEnabled(false, lines);
      break;
    case TSelOption::soChanging: ShowRectStatus(d.ScreenToImageRect(r)); break;
    case TSelOption::soEnd: {
      if (d.SelectionMode == smLine) {
        if (TToolPaletteWindow* t = CurrentToolPaletteWindow()) t->DrawLine(r);
        UpdateStatusInfo();
      } else if (FDrawModifier != 0) {
        HideSelection();
        TRect result;
        if (auto ctx = ActiveEditContext()) CombineSelectionWithShape(*ctx, d.ScreenToImageRect(r), FDrawModifier == 2, result);
        // When nothing is left after combining, the selection stays hidden.
        if (!result.IsEmpty()) ShowSelection();
        FDrawModifier = 0;
      } else {
        TSelectionControl& s = w->Selection();
        s.TakeShapeFromImage();
        s.SetSelectionRect(d.ScreenToImageRect(r));
        TToolPaletteWindow* t = CurrentToolPaletteWindow();
        if (t && t->IsShapeStrokeActive()) {
          // Shown without ants just long enough to be stroked or filled.
          s.SetShowSelection(false);
          s.SetVisible(true);
          t->StrokeFillShape();
          HideSelection();
        } else {
          ShowSelection();
        }
      }
      SetInterfaceEnabled(true, lines);
      break;
    }
    case TSelOption::soNoValid:
      // An invalid drawing with a modifier leaves the old selection as it was, because soStart did
      // not hide it.
      if (FDrawModifier != 0)
        FDrawModifier = 0;
      else
        HideSelection();
      SetInterfaceEnabled(true, lines);
      break;
    default: break;
  }
}

void TMainForm::MenuSelReperesClick() {
  if (TSelectionControl* s = GetSelectionControl()) s->SetShowFrame(!s->ShowFrame());
}

// From the image window: the row runs without a menu item as its sender.
void TMainForm::MenuCalqueOptionsClick() {
  const TCommand* row = FindCommand("MenuCalqueOptions");
  if (!row) return;
  try {
    // Exceptions are reported here so that they do not escape into the event handling of the image
    // window.
    if (auto ctx = ActiveEditContext()) ::RunCommand(*ctx, *row);
  } catch (...) {
    ReportCommandException();
  }
}

void TMainForm::SetInterfaceEnabled(bool enabled, bool includeWindows) {
  if (!includeWindows) return;
  EnableOthers(enabled, false);
  TNewImgForm* active = GetActiveImageWindow();
  for (TNewImgForm* w : ImageWindows()) {
    // The active window stays usable because the drawing goes on in it; only the others and their
    // navigators are switched.
    if (w == active) continue;
    w->SubWindow()->setEnabled(enabled);
    w->NavigatorWidget().setEnabled(enabled);
  }
  if (FPopZoom)
    for (QAction* a : FPopZoom->actions()) a->setEnabled(enabled);
}

void TMainForm::RefitImageWindows() {
  if (!HasActiveImage()) return;
  FMdiArea->setUpdatesEnabled(false);
  KeepWindowsInsideClient();
  FMdiArea->setUpdatesEnabled(true);
  UpdateStatusInfo();
}

// --- keys and wheel ---

bool TMainForm::OverlayKey(QKeyEvent& event, bool down) {
  if (!FOverlayKeys) return false;
  const uint16_t key = QtKeyToVirtualKey(event.key(), event.modifiers() & Qt::KeypadModifier);
  // A key without a virtual key code is reported as taken, though the overlay does not see it.
  if (key == 0) return true;
  // A modifier's own event may or may not carry it.
  Qt::KeyboardModifiers mods = event.modifiers();
  // The state passed on must match the key's position after the event: pressing Shift adds it,
  // releasing Shift removes it, whatever the event itself says.
  if (event.key() == Qt::Key_Shift) mods = down ? (mods | Qt::ShiftModifier) : (mods & ~Qt::ShiftModifier);
  TShiftState shift;
  if (mods & Qt::ShiftModifier) shift.Include(ssShift);
  if (mods & Qt::ControlModifier) shift.Include(ssCtrl);
  if (mods & Qt::AltModifier) shift.Include(ssAlt);
  // The handler may end the overlay and clear FOverlayKeys while it runs; the local copy keeps the
  // called function alive.
  const TOverlayKeys keys = FOverlayKeys;
  keys(key, shift, down);
  return true;
}

bool TMainForm::ImageKeyDown(TNewImgForm& window, QKeyEvent& event) {
  (void)window;
  // A free transformation or the path editor takes every key itself.
  if (FOverlayEditMode != 0) return OverlayKey(event, true);
  // While a tool dialog is active, keys are swallowed here and do not reach the picture.
  if (FActiveToolDialog) return true;
  TMyImageLayered* d = GetActiveImage();
  if (!d) return false;
  const int key = event.key();
  // With a single layer, F6 and F7 are not taken here and go on through the checks below.
  if ((key == Qt::Key_F6 || key == Qt::Key_F7) && d->Layers.GetCount() > 1) {
    auto ctx = ActiveEditContext();
    if (key == Qt::Key_F6)
      SelectNextLayer(*ctx);
    else
      SelectPreviousLayer(*ctx);
    return true;
  }
  if (key == Qt::Key_Escape) {
    TSelectionControl* s = GetSelectionControl();
    // Escape leaves the selection alone while it is being dragged or a selection modifier is on.
    // The key is not used up by this and goes on below.
    if (s && s->Visible() && !s->IsDragging() && FSelectionModifier == 0) HideSelection();
  }
  if (!event.text().isEmpty() && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // The accepted flag serves as the answer of ImageKeyPress: it is cleared first, and set only
    // if the character has an action. Otherwise the former flag is put back for whoever handles
    // the event next.
    const bool before = event.isAccepted();
    event.ignore();
    ImageKeyPress(event);
    if (event.isAccepted()) return true;
    event.setAccepted(before);
  }
  return false;
}

bool TMainForm::ImageKeyUp(TNewImgForm& window, QKeyEvent& event) {
  (void)window;
  if (FOverlayEditMode != 0) return OverlayKey(event, false);
  return FActiveToolDialog != nullptr;
}

void TMainForm::ImageKeyPress(QKeyEvent& event) {
  TMyImageLayered* d = GetActiveImage();
  if (!d || FOverlayEditMode != 0 || FActiveToolDialog || d->IsDrawing()) return;
  const QString text = event.text();
  // Only a single UTF-16 unit is looked up; longer texts have no action.
  if (text.size() != 1) return;
  const auto action = KeyPressAction(char32_t(text[0].unicode()), event.modifiers() & Qt::ShiftModifier);
  if (!action) return;
  // Accepted before the action runs, so the key counts as used even when the zoom can go no
  // further.
  event.accept();
  switch (action->Zoom) {
    case 1: ZoomStep(1); return;
    case 3: ZoomStep(3); return;
    case 4: ViewCommand("MenuZoomAuto"); return;
    case 5: ViewCommand("MenuZoom100"); return;
    default: break;
  }
  TToolPaletteHost* t = CurrentToolPaletteHost();
  if (action->Shape >= 0) {
    // Mode 2 sets only the shape of the next drawing; a selection already in the picture keeps its
    // own.
    SetSelectionShape(TMyShape(action->Shape), action->MultiLine, 2);
    if (t) t->SelectTool(ToolSelection);
    return;
  }
  // The letters of the tools not offered stand for the selection tool.
  const TToolNumber tool = TToolNumber(action->Tool);
  if (t) t->SelectTool(ToolOffered(tool) ? tool : ToolSelection);
}

// True means the wheel is used up, false lets the widget under it act. The order of the checks
// matters: a visible scroll bar under the mouse scrolls, and only elsewhere does the wheel zoom.
bool TMainForm::MouseWheel(bool down, QPoint global) {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return false;
  // The explorer's list scrolls itself.
  if (TExplorerLink* e = CurrentExplorerLink(); e && e->IsExplorerVisible() && e->ListHasFocus()) return false;
  TMyImageLayered& d = w->Image();
  TSelectionControl& s = w->Selection();
  // During a drawing or a drag the wheel is swallowed, as scrolling or zooming would move the
  // picture under the mouse.
  if (d.IsDrawing() || s.IsDragging() || (FEdiZoom && FEdiZoom->ReadOnly())) return true;
  TImageViewWidget& view = w->ViewWidget();
  auto over = [&](QScrollBar* bar) {
    return bar && bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(global));
  };
  if (over(view.verticalScrollBar())) {
    d.ScrollBy(0, down ? WheelScrollStep : -WheelScrollStep);
    return true;
  }
  if (over(view.horizontalScrollBar())) {
    d.ScrollBy(down ? WheelScrollStep : -WheelScrollStep, 0);
    return true;
  }
  if (!FSettings.TrackBallZoom) return true;
  // ApplyZoom reads these two fields through ZoomStep, so they are set just for this step. The
  // flag must be cleared again, or the next zoom from the menu would aim at an old mouse position.
  FZoomAtMouse = true;
  FZoomMouse = global;
  ZoomStep(down ? 1 : 3);
  FZoomAtMouse = false;
  return true;
}

// --- the View, Window and Help commands ---

void TMainForm::ViewCommand(const std::string& name) {
  // A toolbar button runs the item's command with itself as the sender.
  QAction* sender = CommandSender() ? CommandSender() : MenuItem(name);
  if (!CheckCommandAllowed(sender)) return;
  if (name == "MenuZoomAvant") {
    ZoomStep(1);
  } else if (name == "MenuZoomArriere") {
    ZoomStep(3);
  } else if (name == "MenuZoom100" || name == "MenuZoomAuto") {
    if (!HasActiveImage()) return;
    FEdiZoom->SetItemIndex(name == "MenuZoom100" ? Zoom100Index : 0);
    ApplyZoom();
  }
}

void TMainForm::TileWindows(bool vertical) {
  std::vector<TNewImgForm*> shown;
  // Minimised windows neither move nor count for the division.
  for (TNewImgForm* w : ImageWindows())
    if (!w->SubWindow()->isMinimized()) shown.push_back(w);
  if (shown.empty()) return;
  FMdiArea->setUpdatesEnabled(false);
  const QSize client = FMdiArea->viewport()->size();
  const int n = int(shown.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = shown[size_t(i)]->SubWindow();
    // A maximised window has to be restored before it can take its share of the area.
    if (sub->isMaximized()) sub->showNormal();
    QRect r;
    if (vertical) {
      // Each right edge is computed like the next left edge, so rounding leaves no gap. A width of
      // 1000 with three windows gives the edges 0, 333, 666 and 1000, and the last window is one
      // pixel wider.
      const int x0 = client.width() * i / n, x1 = client.width() * (i + 1) / n;
      r = QRect(x0, 0, x1 - x0, client.height());
    } else {
      const int y0 = client.height() * i / n, y1 = client.height() * (i + 1) / n;
      r = QRect(0, y0, client.width(), y1 - y0);
    }
    sub->setGeometry(r);
    shown[size_t(i)]->FitAndShrink(true, false);
  }
  FMdiArea->setUpdatesEnabled(true);
  // Fitting may have changed the active picture's zoom, which the box does not notice by itself.
  UpdateZoomBox();
  UpdateStatusInfo();
}

void TMainForm::OpenHelp() {
  for (const char* name : HelpFiles) {
    // The name is appended as it is, so ProgramFolder has to end with a separator.
    const std::string path = FEnv.ProgramFolder + name;
    if (FileExists(path)) {
      OpenWithDesktop(QUrl::fromLocalFile(QStr(path)).toString());
      return;
    }
  }
  ShowMessageBox(UiTextTable.GetTrDldGlb4, mtInformation, mbOK);
}

void TMainForm::ConnectServiceMenus() {
  // The box comes first because the zoom commands connected below use FEdiZoom without checking
  // it.
  BuildZoomBox();
  // OpenHelp opens files through this function object, so it must be assigned before help is asked
  // for.
  OpenWithDesktop = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
  for (const char* name : {"MenuZoomAvant", "MenuZoomArriere", "MenuZoom100", "MenuZoomAuto"})
    SetCommand(name, [this, n = std::string(name)] { ViewCommand(n); });
  // Ticks the settings keep (their toggled handlers store them).
  SetCommand("MenuAffichageMaximiser", [] {});
  // "Palette d'outils" is connected with the palette (MainToolPalette.cpp).
  SetCommand("MenuCadreOmbre", [this] {
    SetImageFrameStyleAll(FSettings.BorderShadow, FSettings.BorderShadow);
    for (TNewImgForm* w : ImageWindows()) w->Image().Invalidate();
  });
  SetCommand("MenuAfficherGrille", [this] {
    if (TMyImageLayered* d = GetActiveImage()) {
      d->ShowGrid = !d->ShowGrid;
      d->Invalidate();
    }
  });
  SetCommand("MenuAfficherMagnGrille", [this] {
    if (TMyImageLayered* d = GetActiveImage()) d->GridAlign = !d->GridAlign;
  });
  SetCommand("MenuAfficherLisser", [this] { SetOptimizeModeAll(FSettings.Antialias); });
  for (int i = 1; i <= 4; ++i)
    SetCommand("MenuAffichageMiniature" + std::to_string(i), [this] {
      // Without an image the busy object gets no host.
      TBusy busy(HasActiveImage() ? static_cast<TCommandHost*>(this) : nullptr);
      ApplyNavigatorSizeAll();
      if (HasActiveImage()) UpdateStatusInfo();
    });
  // Window.
  SetCommand("MenuFenetreCascade", [this] {
    if (!CheckCommandAllowed(MenuItem("MenuFenetreCascade"))) return;
    FMdiArea->setUpdatesEnabled(false);
    CascadeImageWindows();
    FMdiArea->setUpdatesEnabled(true);
    UpdateZoomBox();
    UpdateStatusInfo();
  });
  SetCommand("MenuFenetreMosaiqueH", [this] { TileWindows(false); });
  SetCommand("MenuFenetreMosaiqueV", [this] { TileWindows(true); });
  SetCommand("MenuFenetreReduire", [] {
    const auto& all = ImageWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->SubWindow()->showMinimized();
  });
  SetCommand("MenuFenetreRestaure", [] {
    for (TNewImgForm* w : ImageWindows()) w->SubWindow()->showNormal();
  });
  SetCommand("MenuFichierFermerTout", [this] {
    if (!CheckCommandAllowed(MenuItem("MenuFichierFermerTout"))) return;
    // The active window first, then the others; a window goes once control
    // is back in the event loop, so the list is taken beforehand.
    std::vector<TNewImgForm*> order = ImageWindows();
    // The active window is taken out of its place and put in front, so it is neither lost nor
    // asked twice.
    if (TNewImgForm* a = GetActiveImageWindow()) {
      std::erase(order, a);
      order.insert(order.begin(), a);
    }
    for (TNewImgForm* w : order) {
      // One refusal ends the whole command: windows closed before it stay closed, the rest stay
      // open.
      if (!w->FormCloseQuery()) return;
      w->FormClose();
    }
  });
  // Help.
  SetCommand("MenuAideInfos", [this] { OpenHelp(); });
  // "Site web officiel" and "Forum" keep no command: the program has no web
  // site of its own to send the user to.
  // The wheel over every image view.
  auto* wheel = new TWheelFilter(this);
  // Windows get the filter when they are activated, since they may open long after this runs.
  // Activating one again does no harm: Qt does not add a second copy of the same filter object, it
  // only moves it to the front.
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [wheel](QMdiSubWindow* sub) {
    // Qt also sends this signal with a null window when none is active any more.
    auto* w = sub ? qobject_cast<TNewImgForm*>(sub->widget()) : nullptr;
    if (!w) return;
    TImageViewWidget& view = w->ViewWidget();
    for (QWidget* target : {static_cast<QWidget*>(view.viewport()), static_cast<QWidget*>(view.verticalScrollBar()),
                            static_cast<QWidget*>(view.horizontalScrollBar())})
      target->installEventFilter(wheel);
  });
}

// --- selection rectangles and files ---

namespace {
// The part of the picture the view shows, in image coordinates.
TRect VisiblePicture(TMyImageLayered& d) {
  // Layer 0 gives the picture's size, so the caller must have made sure that there is at least one
  // layer.
  const TBitmap& b = d.Layers.GetItem(0).Image;
  TRect r;
  const TRect shown = d.ScreenToImageRect(d.GetVisibleImageRect());
  if (!IntersectRect(r, shown, TRect{0, 0, b.Width(), b.Height()})) return TRect{};
  return r;
}
}  // namespace

TRect TMainForm::GetDefaultSelectionRect() {
  TMyImageLayered* d = GetActiveImage();
  if (!d || d->Layers.GetCount() == 0) return TRect{};
  const TRect v = VisiblePicture(*d);
  // The margin is a tenth of the shorter visible side, the same on all four sides. A visible part
  // of 800 by 600 gives 60, hence the rectangle from (60, 60) to (740, 540).
  const int inset = std::min(v.Right - v.Left, v.Bottom - v.Top) / 10;
  return TRect{v.Left + inset, v.Top + inset, v.Right - inset, v.Bottom - inset};
}

// Only the size of r counts; its position is replaced by the middle of the visible part. With
// (200, 100) to (600, 400) in view, a size of 100 by 50 lands at left 350 and top 225.
void TMainForm::PlaceSelectionRect(TRect r) {
  TMyImageLayered* d = GetActiveImage();
  TSelectionControl* s = GetSelectionControl();
  if (!d || !s || d->Layers.GetCount() == 0) return;
  const int w = r.Right - r.Left, h = r.Bottom - r.Top;
  const TRect v = VisiblePicture(*d);
  int left = v.Left + (v.Right - v.Left - w) / 2;
  int top = v.Top + (v.Bottom - v.Top - h) / 2;
  // Inside the picture.
  const TBitmap& b = d->Layers.GetItem(0).Image;
  // The upper limit is applied first and zero last, so a rectangle wider than the picture starts
  // at its left edge.
  left = std::max(0, std::min(left, b.Width() - w));
  top = std::max(0, std::min(top, b.Height() - h));
  s->SetSelectionRect(TRect{left, top, left + w, top + h});
}

void TMainForm::LoadSelectionShape(const std::string& fileName) {
  TNewImgForm* win = GetActiveImageWindow();
  if (!win) return;
  std::string name = fileName;
  // A name starting with a dot is an extension and opens the file dialog; an empty result means
  // the user gave up, and nothing has changed yet.
  if (!name.empty() && name[0] == '.') {
    const QAction* item = MenuItem("MenuSelCharger");
    name = OpenDialogForExtension(name, "Quadrivelle Sélection", FFolders.Selections,
                                  item ? GetCommandCaption(item) : std::string());
    if (name.empty()) return;
  }
  TSelectionControl& s = win->Selection();
  // The visibility must be read before HideSelection below. When keep is true, the current
  // rectangle stays and the loaded outline is used within it.
  const bool keep = s.Visible() && ShowMessageBox(UiTextTable.GetTrDlgSel1, mtConfirmation, mbYes | mbNo) != 7;
  HideSelection();
  TMyShape kind = ssRect;
  TRect stored;
  BeginBusy("", true);
  const bool read = s.Outline.LoadFromFile(name, kind, stored);
  EndBusy();
  // After a failed read the shape goes back to a plain rectangle and the selection stays hidden.
  if (!read) {
    s.SetShape(ssRect);
    return;
  }
  s.SetShape(kind);
  if (!keep) {
    const TBitmap& b = win->Image().Layers.GetItem(0).Image;
    int w = stored.Right - stored.Left, h = stored.Bottom - stored.Top;
    if (w <= b.Width() && h <= b.Height()) {
      PlaceSelectionRect(stored);
    } else {
      // A stored shape too large for the picture in either direction gets a new size. A bitmap
      // outline has to be resized to match; for the other kinds only the rectangle changes here.
      FitSizeInBox(w, h, b.Width(), b.Height());
      if (kind == ssBitmap) {
        TRect scaled;
        s.Outline.ResizeBitmapOutline(w, h, scaled);
      }
      PlaceSelectionRect(TRect{0, 0, w, h});
    }
  }
  // The menu's tick and KeepAspect are set together so that they agree.
  if (QAction* ratio = MenuItem("PopSelRatio")) ratio->setChecked(true);
  s.KeepAspect = true;
  ShowSelection();
}

void TMainForm::ShowErrorMessage(const std::string& text) { ShowMessageBox(text, mtError, mbOK); }

void TMainForm::ShowWarningMessage(const std::string& text) { ShowMessageBox(text, mtWarning, mbOK); }
