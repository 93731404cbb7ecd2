/*
 * Carries a correction dialog from its opening to the changed document. OpenCorrection hands over
 * a context and shows the dialog; DoShow then builds the reduced picture P and places the sliders
 * round it, and AfterShow draws the guides and the result. Slider releases refresh the result, and
 * OK runs the descendant's Apply, for which ApplyWork takes the context, opens the undo item and
 * handles a cut canvas. An empty P means that nothing is on show, and the drawing steps check for
 * it. The context serves one run only, so Prepare must come before each show.
 */
#include "tools/dialogs/CorrectionForm.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"
#include "raster/pixels/ColorUtils.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "tools/dialogs/HorizonForm.h"
#include "tools/dialogs/PerspectiveForm.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgEx.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MultiThumbSlider.h"
#include "widgets/MyBevel.h"
#include "widgets/ThemeFlags.h"

namespace {

constexpr int OptionsWidth = 214;
constexpr int Frame = 27;  // picture to panel edge, each side (54 in all)

TMySlider* NewSlider(QWidget* Parent, const char* Name, TSliderOrientation Orientation, TBarPosition Points) {
  auto* S = new TMySlider(Parent, Name);
  S->SetOrientation(Orientation);
  S->SetBarPosition(Points);
  S->SetCursorSize(8);
  S->SetDrawBar(false);
  return S;
}

std::string Translated(const std::string& Text, const char* BuiltIn) { return Text.empty() ? BuiltIn : Text; }

}  // namespace

TCorrectionForm::TCorrectionForm(QWidget* Parent, const char* Name, const std::string& Caption)
    : TMainDialogForm(Parent), FCaption(Caption) {
  setObjectName(Name);
  setWindowTitle(QStr(Caption));
  PnlFond = new TPanel(this, "PnlFond");
  PnlFond->setFrameShape(QFrame::NoFrame);
  ImgGrille = new TImage(PnlFond, "ImgGrille");
  SliderTop = NewSlider(PnlFond, "SliderTop", soHorizontal, bpBottomRight);
  SliderBottom = NewSlider(PnlFond, "SliderBottom", soHorizontal, bpTopLeft);
  SliderLeft = NewSlider(PnlFond, "SliderLeft", soVertical, bpBottomRight);
  SliderRight = NewSlider(PnlFond, "SliderRight", soVertical, bpTopLeft);
  PnlOptions = new TPanel(this, "PnlOptions");
  PnlOptions->setFrameShape(QFrame::NoFrame);
  Separator = new TMyBevel(PnlOptions, "Separator");
  Separator->SetStyle(bsSeparator);
  ImgApercu = new TImage(PnlOptions, "ImgApercu");
  SetBounds(ImgApercu, 14, 14, 185, 185);
  CBGrille = new TCheckBox(PnlOptions, "CBGrille");
  CBGrille->setText(QStr(Translated(UiTextTable.GetTrMnuTxtGrid, "Grille")));
  CBGrille->SetChecked(true);
  SetBounds(CBGrille, 14, 232, 186, 17);
  LblColor = new TLabel(PnlOptions, "LblColor");
  LblColor->SetCaption(Translated(UiTextTable.GetTrLblColor, "Couleur :"));
  LblColor->move(Scaled(this, 14), Scaled(this, 288));
  ColorEdit = new TColorEdit(PnlOptions, "ColorEdit");
  SetBounds(ColorEdit, 80, 284, 119, 21);
  ColorEdit->SetColor(clRed);
  ColorEdit->SetCustomText("Autres couleurs...");
  BOk = new TButton(PnlOptions, "BOk");
  BOk->SetCaption(Translated(UiTextTable.GetTrBtnOk, "Ok"));
  BAnnuler = new TButton(PnlOptions, "BAnnuler");
  BAnnuler->SetCaption(Translated(UiTextTable.GetTrBtnCancel, "Annuler"));
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  DefaultControl = SliderTop;
  DialogMode = 1;
  DialogFlags = dfValues | dfQuiet;
  // Strong focus lets the sliders take the keyboard; the filter then sees their key releases as
  // well as the mouse ones and refreshes the result.
  for (TMySlider* S : {SliderTop, SliderBottom, SliderLeft, SliderRight}) {
    S->setFocusPolicy(Qt::StrongFocus);
    S->installEventFilter(this);
  }
  ImgGrille->installEventFilter(this);
  CBGrille->OnClick = [this] { Redraw(); };
  ColorEdit->OnChange = [this] {
    // A colour set while the dialog is hidden draws nothing, as AfterShow draws the picture once
    // it is up.
    if (isVisible()) Redraw();
  };
  BOk->OnClick = [this] {
    try {
      Apply();
    } catch (...) {
      // Apply may fail before ApplyWork has taken the context, so it is dropped here to keep a
      // failed run from holding the document.
      FCtx.reset();
      ReportCommandException();
    }
  };
}

TCorrectionForm::~TCorrectionForm() = default;

void TCorrectionForm::Prepare(std::unique_ptr<TEditContext> Context) { FCtx = std::move(Context); }

std::string TCorrectionForm::CaptionText() const { return StdStr(windowTitle()); }

// Decides whether the thumbs may stay where the last confirmed run left them. The image is
// recognised by its address together with its size, and DoHide nulls the address on a cancel,
// which forces a new layout at the next show.
bool TCorrectionForm::SameBackground() const {
  const TLayerItem& Back = FCtx->Document.Layers.GetItem(0);
  // A preview of another size (the main window was resized) needs its thumbs
  // laid out again too: they count in its pixels.
  return FRemembered == &Back.Image && FRememberedW == Back.Image.Width() && FRememberedH == Back.Image.Height() &&
         FLaidW == W && FLaidH == H;
}

void TCorrectionForm::SizeAndPreview() {
  const TLayerItem& Back = FCtx->Document.Layers.GetItem(0);
  const int BW = Back.Image.Width(), BH = Back.Image.Height();
  QWidget* Main = DialogOwnerWindow();
  const bool HasMain = Main && Main != this;
  const int MW = HasMain ? Main->width() : 1024, MH = HasMain ? Main->height() : 768;
  const int OW = Scaled(this, OptionsWidth);
  // Worked case at scale 1 without a main window: the box is 1024 - 214 - 187 = 623 by 768 - 187 =
  // 581. A 300 x 200 background is capped at its own size, then raised to the least size of 363 x
  // 333. The panel is 417 x 387 with its frame and the dialog 631 x 387. The picture stays 300 x
  // 200 and is centred at 58, 93.
  int w = BW, h = BH;
  FitSizeInBox(w, h, MW - OW - 187, MH - 187);
  // The least size holds the options panel, whose controls follow the screen's resolution.
  w = std::max(std::min(w, BW), Scaled(this, 363));
  h = std::max(std::min(h, BH), Scaled(this, 333));
  const int PW = w + 2 * Frame, PH = h + 2 * Frame;
  setFixedSize(OW + PW, PH);
  PnlFond->setGeometry(0, 0, PW, PH);
  PnlOptions->setGeometry(PW, 0, OW, PH);
  Separator->setGeometry(0, 0, 2, PH);
  const int Bottom = PH - Scaled(this, 37);
  BOk->setGeometry(Scaled(this, 14), Bottom, Scaled(this, 90), Scaled(this, 25));
  BAnnuler->setGeometry(Scaled(this, 109), Bottom, Scaled(this, 90), Scaled(this, 25));
  if (ThemesActive)
    PnlFond->SetColor(MixColors(ColorToRGB(clBtnHighlight), ColorToRGB(clBtnFace), 33));

  int pw = BW, ph = BH;
  FitSizeInBox(pw, ph, w, h);
  // A background that already fits is shown pixel for pixel and never enlarged, only brought to 24
  // bits; a larger one is resampled.
  if (BW <= pw && BH <= ph) {
    P = Back.Image;
    if (P.PixelFormat() != pf24bit) P.SetPixelFormat(pf24bit);
  } else {
    ResizeBitmapTo(pw, ph, 1, P, Back.Image);
  }
  // W and H must be set before SameBackground and LayoutThumbs run, because the thumbs count in
  // preview pixels.
  W = P.Width();
  H = P.Height();
  const int X = (PW - W) / 2, Y = (PH - H) / 2;
  ImgGrille->setGeometry(X, Y, W, H);
  // Each slider runs 8 pixels past the picture at both ends, the size given to its cursor, and
  // lies 9 pixels thick against the outside of its edge. A picture 300 wide gets horizontal
  // sliders 316 long.
  SliderTop->setGeometry(X - 8, Y - 9, W + 16, 9);
  SliderBottom->setGeometry(X - 8, Y + H, W + 16, 9);
  SliderLeft->setGeometry(X - 9, Y - 8, 9, H + 16);
  SliderRight->setGeometry(X + W, Y - 8, 9, H + 16);
  // Thumbs are laid out only for a new background or preview size, so a second run on the same
  // picture finds them as they were. Updating is false meanwhile, to tell the change handlers that
  // the code moves them and not the user.
  if (!SameBackground()) {
    Updating = false;
    LayoutThumbs();
    Updating = true;
    FLaidW = W;
    FLaidH = H;
  }
  // The address is kept for comparison only and is not read through, so it may outlive the image.
  FRemembered = &Back.Image;
  FRememberedW = BW;
  FRememberedH = BH;
}

// The sizes and P must be ready before the base class shows the dialog, because AfterShow draws
// from them. Without a document or layers P stays empty and AfterShow returns at once.
void TCorrectionForm::DoShow() {
  if (SuspendShowHide) return;
  if (FCtx && FCtx->Document.Layers.GetCount() > 0) {
    SizeAndPreview();
    CenterOnMainForm();
  }
  TMainDialogForm::DoShow();
}

// Restored comes first so that the descendant can settle its state from the kept values before the
// guides and the result are drawn from it.
void TCorrectionForm::AfterShow() {
  if (P.Empty()) return;
  Restored();
  Redraw();
  UpdateResult();
}

// Frees the pictures on every real hide, while W and H keep the last preview size. After OK the
// context must survive, because Apply still needs it, and FRemembered stays so that the next show
// can keep the thumbs. A cancel drops both.
void TCorrectionForm::DoHide() {
  if (SuspendShowHide) return;
  TMainDialogForm::DoHide();
  P = TBitmap();
  FDrawn = TBitmap();
  ImgGrille->clear();
  if (!Confirmed) {
    Forgotten();
    FRemembered = nullptr;
    FCtx.reset();
  }
}

void TCorrectionForm::Redraw() {
  if (P.Empty()) return;
  // Starts from a clean copy each time, so the guides of the previous position disappear and P
  // itself is never drawn on.
  FDrawn = P;
  DrawGuides(FDrawn);
  ImgGrille->setPixmap(QPixmap::fromImage(BitmapToImage(FDrawn)));
  // Paints at once instead of waiting for the event loop, so the lines keep up with a dragged
  // thumb.
  ImgGrille->repaint();
}

void TCorrectionForm::ShowResult(TBitmap Result) {
  FResult = std::move(Result);
  TBitmap Card(ImgApercu->width(), ImgApercu->height(), pf24bit);
  // The card is filled first, so an empty result leaves a plain card and not the previous
  // thumbnail.
  Card.FillColor(clBtnFace);
  if (!FResult.Empty()) {
    TRect Placed;
    DrawFramedThumbnail(FResult, Card, clWhite, 2, 4, clBtnFace, Placed);
  }
  ImgApercu->setPixmap(QPixmap::fromImage(BitmapToImage(Card)));
}

bool TCorrectionForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  const bool Slider = Watched == SliderTop || Watched == SliderBottom || Watched == SliderLeft || Watched == SliderRight;
  if (Type == QEvent::MouseButtonPress && Watched == ImgGrille && isVisible()) {
    // ImgGrille is exactly W x H, so the widget position is also a pixel position in P.
    const QPoint At = static_cast<QMouseEvent*>(Event)->position().toPoint();
    PictureClick(At.x(), At.y());
  }
  // Auto-repeated key releases are left out: holding an arrow key down refreshes the result once,
  // when the key really comes up.
  const bool Release = (Type == QEvent::MouseButtonRelease && (Slider || Watched == ImgGrille)) ||
                       (Type == QEvent::KeyRelease && Slider && !static_cast<QKeyEvent*>(Event)->isAutoRepeat());
  if (Release && isVisible())
    // After the slider has taken the event.
    QTimer::singleShot(0, this, [this] {
      // Checked again because the dialog may have been closed between the release and this delayed
      // call.
      if (isVisible() && !P.Empty()) UpdateResult();
    });
  return TMainDialogForm::eventFilter(Watched, Event);
}

// Runs Work on the background under one undo item. The plain function pointer and Data let this
// body stay out of the template, which only wraps its callable. The context is moved into a local
// first, so it is released on every way out, exceptions included, and FCtx is null from here on.
void TCorrectionForm::ApplyWork(void (*Work)(void*, TBitmap&, const TBitmap&, TRect&), void* Data) {
  std::unique_ptr<TEditContext> Owned = std::move(FCtx);
  if (!Owned || Owned->Document.Layers.GetCount() == 0) return;
  TEditContext& Ctx = *Owned;
  TBusy Busy(Ctx.Window);
  // The item takes the window title, which OpenCorrection has set to the command's name.
  BeginUndoableAction(Ctx, ukAllLayers, CaptionText());
  TRect Kept, Whole;
  try {
    TLayerItem& Back = Ctx.Document.Layers.GetItem(0);
    const TBitmap& Before = Ctx.BeforeImage();
    Whole = TRect(0, 0, Before.Width(), Before.Height());
    // Kept starts as the whole picture, so a Work that does not touch it asks for no cut and takes
    // the short way out below.
    Kept = Whole;
    Work(Data, Back.Image, Before, Kept);
    // The background's mask keeps the picture's size.
    if (!(Kept == Whole) && !Back.Mask.Empty()) CropBitmapInPlace(Back.Mask, Kept);
  } catch (...) {
    // Work may have failed with the background already changed in size. The command is cancelled
    // first, then the document's size and the window are brought back in line, and the exception
    // goes on to the OK handler, which reports it.
    CancelCommand(Ctx, true);
    Ctx.Document.SyncPictureSize();
    if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
    throw;
  }
  if (Kept == Whole) {
    if (Ctx.Window) {
      Ctx.Window->InvalidateImage();
      Ctx.Window->AfterCommandRefresh();
    }
    return;
  }
  // A cut moves the origin: with Kept starting at 10, 20 the item records -10 and -20, and the
  // layers are moved by the same amounts, so one placed at 50, 50 ends at 40, 30 and still lies
  // over the same part of the background.
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) {
    Item->SetParam(uvOffsetX, -Kept.Left);
    Item->SetParam(uvOffsetY, -Kept.Top);
  }
  Ctx.Document.SyncPictureSize();
  OffsetAllLayers(Ctx, -Kept.Left, -Kept.Top, true);
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
}

// ---- the commands ---------------------------------------------------------------------

namespace {

QPointer<THorizonForm> KeptHorizon;
QPointer<TPerspectiveForm> KeptPerspective;

// As the Image menu shows the items: a true-colour background that needs no
// checkerboard, not locked, no tool dialog open.
bool CorrectionAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && Dialogs->ActiveToolDialog()) return false;
  const TMyImageLayered& Doc = Ctx.Document;
  if (Doc.Layers.GetCount() == 0 || Doc.ColorCount <= 256) return false;
  return !Doc.Layers.GetItem(0).Locked && !Doc.BackgroundNeedsChecker();
}

// Opens either dialog through its own kept pointer, so the two share this code but not their
// settings.
template <class TForm>
void OpenCorrection(TCommandWork& Work, QPointer<TForm>& Kept) {
  const TBitmap& Back = Work.Ctx.Document.Layers.GetItem(0).Image;
  // Each side is tested by itself: 99 x 500 is refused with a message and Stop, while 100 x 100
  // passes.
  if (Back.Width() < 100 || Back.Height() < 100) {
    ShowMessageBox(UiTextTable.GetTrDldGlb2, mtWarning, mbOK);
    Work.Stop = true;
    return;
  }
  TForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  if (Ctx->Window) {
    Ctx->Window->HideSelection();
    if (DialogAlphaBlend) Ctx->Window->UpdateImageViews();
  }
  // The title must be set before OK can be pressed, because ApplyWork reads it back as the undo
  // item's name.
  Dialog->setWindowTitle(QStr(Work.Name));
  Dialog->Prepare(std::move(Ctx));
  Dialog->show();
}

// Running a row only opens its dialog; the undo item is begun later, by ApplyWork on OK, so a
// cancelled dialog leaves none from here.
const TCommand Rows[] = {
    {.Name = "MenuImagePerspective", .Caption = "Correction de perspective...", .UndoKind = ukAllLayers,
     .Run = [](TCommandWork& Work) { OpenCorrection(Work, KeptPerspective); }, .Available = CorrectionAvailable,
     .Road = TCommandRoad::Dialog, .RepeatKind = -1},
    {.Name = "MenuImageHorizon", .Caption = "Correction de ligne d'horizon...", .UndoKind = ukAllLayers,
     .Run = [](TCommandWork& Work) { OpenCorrection(Work, KeptHorizon); }, .Available = CorrectionAvailable,
     .Road = TCommandRoad::Dialog, .RepeatKind = -1},
};

}  // namespace

void InstallImageCorrectionCommands() { AddCommands(Rows); }
