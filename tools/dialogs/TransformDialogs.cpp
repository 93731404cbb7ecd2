/*
 * Runs two modeless-style dialogs that share four track bars and differ in what they transform: a
 * layer or a path. Moving a bar refreshes the labels and sets a flag; releasing the mouse or a key
 * then calls the derived form's Preview, which rebuilds a pending transformation from the bars'
 * positions. OK closes the form first and applies that transformation afterwards, while any other
 * way of hiding drops it in DoHide. The layer form also keeps an outline over the image and its
 * corners, which become the selection at OK. Each form is created once, and its target must be set
 * before it is shown.
 */
#include "tools/dialogs/TransformDialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <cstdio>

#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ViewOverlay.h"
#include "document/ui/NewImgForm.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/LayerDialogs.h"
#include "widgets/LangEntries.h"
#include "widgets/LibLang.h"

TTransformOutline::TTransformOutline(TMyCustomImage& View) : TViewOverlay(View) { Place(); }

// The parent view is reached only while the overlay is attached, so a call after detaching does
// nothing.
void TTransformOutline::Place() {
  if (Attached()) SetBounds(ParentView().GetImageScreenRect());
}

// Joins the four corners in screen coordinates, so the outline follows the zoom and scroll. The
// canvas belongs to the view, hence the pen saved first and put back at the end.
void TTransformOutline::Paint() {
  if (!Attached()) return;
  TMyCustomImage& V = ParentView();
  TCanvas& C = V.Canvas();
  const TPen SavedPen = C.Pen;
  C.Pen.Mode = pmXor;
  C.Pen.Color = OutlineColour;
  C.Pen.Style = psSolid;
  C.Pen.Width = 1;
  TPoint S[4];
  for (int I = 0; I < 4; ++I) S[I] = V.ImageToScreenPoint(Corners[size_t(I)]);
  C.MoveTo(S[0].X, S[0].Y);
  // Right and bottom corners are exclusive, so they are pulled in by one pixel to stay on the
  // image's last column and row. With screen corners (0,0), (10,0), (10,5), (0,5) the line runs
  // through (9,0), (9,4), (0,4) and back to (0,0).
  C.LineTo(S[1].X - 1, S[1].Y);
  C.LineTo(S[2].X - 1, S[2].Y - 1);
  C.LineTo(S[3].X, S[3].Y - 1);
  C.LineTo(S[0].X, S[0].Y);
  C.Pen = SavedPen;
}

namespace {

// These go null by themselves if the parent window destroys its forms, and the next opening then
// makes a new one.
QPointer<TRotSelForm> TheRotSel;
QPointer<TRotPathForm> TheRotPath;

// Null when the dialogs' parent is not a TMainForm, so callers check before use.
TMainForm* Main() { return qobject_cast<TMainForm*>(DialogParent()); }

// A label's format from the text tables when a language supplies one with
// the placeholder, else the default.
std::string Format(const std::string& Loaded, const char* Default, const char* Placeholder) {
  return LanguageLoaded && Loaded.find(Placeholder) != std::string::npos ? Loaded : std::string(Default);
}

// Fmt is used as the format itself, so its conversion must match T: a double for "%.2f", an int
// for "%d". Text beyond 159 characters is cut.
template <typename T>
std::string Printf(const std::string& Fmt, T Value) {
  char Text[160];
  std::snprintf(Text, sizeof Text, Fmt.c_str(), Value);
  return Text;
}

TTrackBar* Track(QWidget* Parent, const char* Name, int Top, int Min, int Max, int Position, int Page, int Ticks) {
  auto* T = new TTrackBar(Parent, Name);
  T->setOrientation(Qt::Horizontal);
  // The range comes before the position: a QSlider starts with 0 to 99 and would clamp the scale's
  // initial 100.
  T->setRange(Min, Max);
  T->SetPosition(Position);
  T->setPageStep(Page);
  T->setTickInterval(Ticks);
  T->setTickPosition(QSlider::TicksBelow);
  SetBounds(T, 8, Top, 256, 26);
  return T;
}

TLabel* Label(QWidget* Parent, const char* Name, int Top) {
  auto* L = new TLabel(Parent, Name);
  SetBounds(L, 12, Top, 200, 13);
  return L;
}

TButton* Button(QWidget* Parent, const char* Name, int Left, const std::string& Caption) {
  auto* B = new TButton(Parent, Name);
  SetBounds(B, Left, 264, 75, 25);
  B->SetCaption(Caption);
  return B;
}

}  // namespace

// --- the shared form ---

TRotFormBase::TRotFormBase(QWidget* Parent) : TMainDialogForm(Parent) {
  setWindowTitle("Transformation");
  SetClientSize(288, 297);
  GrpRotation = new QGroupBox(" Rotation / Echelle ", this);
  GrpRotation->setObjectName("GrpRotation");
  SetBounds(GrpRotation, 8, 4, 272, 124);
  LblAngle = Label(GrpRotation, "LblAngle", 18);
  TBAngle = Track(GrpRotation, "TBAngle", 34, -1000, 1000, 0, 100, 100);
  LblEchelle = Label(GrpRotation, "LblEchelle", 66);
  TBEchelle = Track(GrpRotation, "TBEchelle", 82, 30, 230, 100, 10, 10);
  GrpIncliner = new QGroupBox(" Incliner ", this);
  GrpIncliner->setObjectName("GrpIncliner");
  SetBounds(GrpIncliner, 8, 132, 272, 124);
  LblIX = Label(GrpIncliner, "LblIX", 18);
  TBIX = Track(GrpIncliner, "TBIX", 34, -50, 50, 0, 10, 5);
  LblIY = Label(GrpIncliner, "LblIY", 66);
  TBIY = Track(GrpIncliner, "TBIY", 82, -50, 50, 0, 10, 5);
  BOk = Button(this, "BOk", 56, "Ok");
  BAnnuler = Button(this, "BAnnuler", 156, "Annuler");
  if (LanguageLoaded) {
    const std::string Caption = LayerMenuCaption("MenuCalqueTransform", "Transformation");
    if (!Caption.empty()) setWindowTitle(QStr(CleanMenuCaption(Caption)));
    if (!UiTextTable.GetTrBtnOk.empty()) BOk->SetCaption(UiTextTable.GetTrBtnOk);
    if (!UiTextTable.GetTrBtnCancel.empty()) BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel);
  }
  OkButton = BOk;
  CancelButton = BAnnuler;
  DialogMode = 2;
  DialogFlags = dfPosition;
  for (TTrackBar* T : {TBAngle, TBEchelle, TBIX, TBIY}) {
    T->OnChange = [this] {
      UpdateLabels();
      Changed = true;
    };
    // The preview follows the release, not each step (a wheel turn waits for one).
    T->installEventFilter(this);
  }
  // Hiding is enough to cancel: DoHide finds Confirmed unset and undoes the pending work.
  connect(BAnnuler, &QPushButton::clicked, this, [this] { hide(); });
  UpdateLabels();
}

TRotFormBase::~TRotFormBase() = default;

// Raw bar units: the angle is in tenths of a degree, the scale and both skews in percent.
TTransformValues TRotFormBase::Values() const {
  return {TBAngle->Position(), TBEchelle->Position(), TBIX->Position(), TBIY->Position()};
}

void TRotFormBase::ResetBars() {
  TBAngle->SetPosition(0);
  TBEchelle->SetPosition(100);
  TBIX->SetPosition(0);
  TBIY->SetPosition(0);
  // Cleared after the bars are set, so a change they report does not count as the user's and
  // trigger a preview at the next release.
  Changed = false;
  UpdateLabels();
}

// An angle position of 355 reads "35.50°" with the default text, and a scale of 100 reads "100%"
// because "%%" prints one percent sign.
void TRotFormBase::UpdateLabels() {
  LblAngle->SetCaption(Printf(Format(UiTextTable.GetTrLblAngle, "Angle : %.2f°", "%"), TBAngle->Position() / 10.0));
  LblEchelle->SetCaption(Printf(Format(UiTextTable.GetTrLblScale, "Echelle : %d%%", "%d"), TBEchelle->Position()));
  LblIX->SetCaption(Printf(std::string("Axe horizontal : %d%%"), TBIX->Position()));
  LblIY->SetCaption(Printf(std::string("Axe vertical : %d%%"), TBIY->Position()));
}

// Watches the four bars. A release without a change costs no preview, and the event still goes on
// to the base class so the bar finishes its own handling.
bool TRotFormBase::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type T = Event->type();
  if ((T == QEvent::MouseButtonRelease || T == QEvent::KeyRelease) && Changed) {
    Changed = false;
    Preview();
  }
  return TMainDialogForm::eventFilter(Watched, Event);
}

// --- the layer ---

TRotSelForm::TRotSelForm(QWidget* Parent) : TRotFormBase(Parent) {
  setObjectName("RotSelForm");
  BOk->OnClick = [this] { BOkClick(); };
}

TRotSelForm::~TRotSelForm() = default;

void TRotSelForm::AfterShow() {
  ResetBars();
  TMainForm* M = Main();
  FWindow = M ? M->GetActiveImageWindow() : nullptr;
  const TLayerItem* L = FWindow ? FWindow->Image().GetActiveLayer() : nullptr;
  if (!L) return;
  // A 100 x 50 layer at (10, 20) gives 10, 20, 110, 70.
  LayerRect = TRect(L->Position.X, L->Position.Y, L->Position.X + L->Image.Width(), L->Position.Y + L->Image.Height());
  // Bounds and corners start as the untouched rectangle, so OK without any preview still selects
  // the layer's own outline.
  Bounds = LayerRect;
  Corners = {TPoint(LayerRect.Left, LayerRect.Top), TPoint(LayerRect.Right, LayerRect.Top),
             TPoint(LayerRect.Right, LayerRect.Bottom), TPoint(LayerRect.Left, LayerRect.Bottom)};
  FOutline = std::make_unique<TTransformOutline>(FWindow->Image());
  FOutline->Corners = Corners;
  FOutline->SetVisible(true);
  FWindow->Image().Repaint();
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // No drawing on the image meanwhile; the tool's mode comes back when the dialog lets go.
  FWindow->Image().SelectionMode = smNone;
  M->ShowLayerBoundsFlag = true;
  M->ShowLayerBoundsStatus();
}

// Rebuilds the transformation from the layer's size, its position and the full bar values, then
// moves the outline to the new corners. The layer's pixels are left for BOkClick to change.
void TRotSelForm::Preview() {
  TMainForm* M = Main();
  TLayerItem* L = FWindow ? FWindow->Image().GetActiveLayer() : nullptr;
  if (!L || !M) return;
  M->BeginBusy("", true);
  // Ends the busy state on every way out, exceptions included.
  struct TEnd {
    TMainForm* M;
    ~TEnd() { M->EndBusy(); }
  } End{M};
  // An affine transformation already pending is reused; anything else is replaced. T stays valid
  // after the move, since only the ownership passes to the layer.
  auto* T = dynamic_cast<TAffineTransformation*>(L->Transformation.get());
  if (!T) {
    auto Fresh = std::make_unique<TAffineTransformation>();
    T = Fresh.get();
    L->Transformation = std::move(Fresh);
  }
  ComposeLayerTransform(*T, L->Image.Width(), L->Image.Height(), L->Position, Values());
  T->GetTransformedBounds(Bounds);
  TPoint P[4];
  T->GetTransformedCorners(P);
  Corners = {P[0], P[1], P[2], P[3]};
  if (FOutline) {
    FOutline->Place();
    FOutline->Corners = Corners;
  }
  M->ShowLayerBoundsStatus();
  FWindow->Image().Repaint();
}

void TRotSelForm::BOkClick() {
  // Hiding lets the window go.
  const QPointer<TNewImgForm> W = FWindow;
  // DoHide runs here and clears FWindow, but with the form confirmed it leaves the layer's
  // transformation pending for the steps below. Corners and Bounds survive the hiding too.
  CloseOk();
  TMainForm* M = Main();
  TLayerItem* L = W ? W->Image().GetActiveLayer() : nullptr;
  if (!M || !L) return;
  M->BeginBusy("", true);
  try {
    const TPoint Quad[4] = {Corners[0], Corners[1], Corners[2], Corners[3]};
    W->SetPolygonSelection(Quad, Bounds);
    L->ApplyTransformation();
    // Redo of the floating layer's creation gives it back transformed.
    if (FromSelection)
      if (std::unique_ptr<TEditContext> Ctx = M->ActiveEditContext())
        if (auto* Item = dynamic_cast<TUndoCreateDeleteLayer*>(Ctx->History.GetCurrentItem())) Item->Retake(*L);
    M->InvalidateImage();
    M->AfterCommandRefresh();
  } catch (...) {
    // The busy state ends before the error is reported; the normal path has its own EndBusy, so
    // each BeginBusy is matched once.
    M->EndBusy();
    ReportCommandException();
    return;
  }
  M->EndBusy();
}

// Common end of OK and cancel. The outline goes first, so the repaints below no longer show it.
// Unconfirmed, the layer loses its pending transformation, a layer made for this dialog is
// deleted, and the command is cancelled.
void TRotSelForm::DoHide() {
  TRotFormBase::DoHide();
  FOutline.reset();
  TMainForm* M = Main();
  if (M) M->ShowLayerBoundsFlag = false;
  if (!Confirmed && M && FWindow) {
    if (TLayerItem* L = FWindow->Image().GetActiveLayer()) L->FreeTransformation();
    if (std::unique_ptr<TEditContext> Ctx = M->ActiveEditContext()) {
      if (FromSelection)
        if (auto* Item = dynamic_cast<TUndoLayerItem*>(Ctx->History.GetCurrentItem()))
          if (Item->LayerIndex > 0 && Item->LayerIndex < Ctx->Document.Layers.GetCount())
            Ctx->Navigator.DeleteLayer(Item->LayerIndex);
      CancelCommand(*Ctx, false);
    }
    M->InvalidateImage();
    M->UpdateStatusInfo();
  } else if (FWindow) {
    FWindow->Image().Repaint();
  }
  FWindow = nullptr;
}

// --- the path ---

TRotPathForm::TRotPathForm(QWidget* Parent) : TRotFormBase(Parent) {
  setObjectName("RotPathForm");
  BOk->OnClick = [this] { BOkClick(); };
}

void TRotPathForm::AfterShow() {
  ResetBars();
  if (!Path) return;
  // Measured once at opening, so each preview is composed around the same original box, not around
  // the previous preview's result.
  Path->GetPathBounds(1, PathBounds);
  // No mouse edits while the dialog holds the image.
  Path->SetEditMode(0);
}

void TRotPathForm::Preview() {
  if (!Path) return;
  TAffineTransformation T;
  ComposePathTransform(T, PathBounds, Values());
  Path->SetPreviewTransformation(&T);
}

void TRotPathForm::BOkClick() {
  // Hiding lets the path go.
  TPathControl* Kept = Path;
  // DoHide clears Path and gives the editor its edit mode back before the transformation is
  // applied through the kept pointer.
  CloseOk();
  if (Kept) Kept->ApplyTransformation();
}

void TRotPathForm::DoHide() {
  TRotFormBase::DoHide();
  if (Path) {
    // Dropped before editing resumes, so the mouse works on the path as it was at opening.
    if (!Confirmed) Path->CancelTransformation();
    Path->SetEditMode(3);
  }
  Path = nullptr;
}

// --- opening ---

TRotSelForm& ShowRotSelForm(bool FromSelection) {
  if (!TheRotSel) TheRotSel = new TRotSelForm(DialogParent());
  // Set at each opening, since the kept form would otherwise still hold the previous call's value
  // when DoHide or OK reads it.
  TheRotSel->FromSelection = FromSelection;
  TheRotSel->show();
  return *TheRotSel;
}

TRotPathForm& ShowRotPathForm(TPathControl& Path) {
  if (!TheRotPath) TheRotPath = new TRotPathForm(DialogParent());
  // Must precede show: AfterShow measures this path, and DoHide cleared the last one.
  TheRotPath->Path = &Path;
  TheRotPath->show();
  return *TheRotPath;
}

// Both return null until the first opening; afterwards they return the form even while it is
// hidden.
TRotSelForm* RotSelForm() { return TheRotSel; }
TRotPathForm* RotPathForm() { return TheRotPath; }
