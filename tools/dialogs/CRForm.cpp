/*
 * Runs the stroke and fill dialog, which draws an outline, a filling or both on the active layer
 * with a live preview. OpenCRForm reuses one form and opens its Cycle on the active image; a
 * control change marks the Cycle dirty and, with the live preview on, ApplyPreview restarts the
 * command, draws and finishes it. OK confirms the result and registers the form for repeating,
 * while closing otherwise makes DoHide cancel it. Cycle.Applied and Cycle.Dirty tell whether the
 * image shows the present settings, and FLoading silences the handlers while DoShow fills the
 * controls.
 */
#include "tools/dialogs/CRForm.h"

#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>

#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

// Goes null if the form is destroyed, and OpenCRForm then creates another.
QPointer<TCRForm> Kept;

TLabel* NewLabel(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y) {
  auto* L = new TLabel(Parent, Name);
  L->SetCaption(Caption);
  L->move(Scaled(Parent, X), Scaled(Parent, Y));
  return L;
}

TCheckBox* NewCheck(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, int W) {
  auto* C = new TCheckBox(Parent, Name);
  C->setText(QStr(Caption));
  SetBounds(C, X, Y, W, 17);
  return C;
}

TButton* NewButton(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y) {
  auto* B = new TButton(Parent, Name);
  B->SetCaption(Caption);
  SetBounds(B, X, Y, 75, 25);
  return B;
}

// The combo's owner-drawn samples: each style on a white swatch.
QIcon StyleSample(int Style) {
  TBitmap B;
  B.SetSize(40, 12);
  TCanvas& C = B.Canvas();
  C.Brush.Color = clWhite;
  C.Brush.Style = bsSolid;
  // The white ground is laid first, so that it shows wherever the hatching leaves gaps.
  C.FillRect(TRect(0, 0, 40, 12));
  // The rectangle runs one pixel past the 40 by 12 swatch on the right and below, so those two
  // edges fall outside the picture.
  PaintHatchedRect(B, TRect(0, 0, 41, 13), clBlack, Style);
  return QIcon(QPixmap::fromImage(BitmapToImage(B)));
}

}  // namespace

// Creates the controls, gives them their defaults and only then connects the handlers, so the
// defaults do not count as changes by the user. The two update calls at the end bring the label
// and the enabled states in line with those defaults.
TCRForm::TCRForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("CRForm");
  setWindowTitle(QStr(CleanMenuCaption("Contour et remplissage")));
  SetClientSize(300, 378);
  GroupBox1 = new QGroupBox(QStr(" Options de contour "), this);
  GroupBox1->setObjectName("GroupBox1");
  SetBounds(GroupBox1, 8, 6, 284, 126);
  CBContour = NewCheck(GroupBox1, "CBContour", "Contour", 12, 20, 120);
  LblCouleur1 = NewLabel(GroupBox1, "LblCouleur1", UiTextTable.GetTrLblColor, 12, 46);
  ColorEdit1 = new TColorEdit(GroupBox1, "ColorEdit1");
  SetBounds(ColorEdit1, 80, 42, 140, 21);
  SB1 = new TSpeedButton(GroupBox1, "SB1");
  SetBounds(SB1, 228, 41, 23, 22);
  LblLargeur = NewLabel(GroupBox1, "LblLargeur", "Largeur :", 12, 74);
  SELargeur = new TSpinEdit2(GroupBox1, "SELargeur");
  SetBounds(SELargeur, 80, 70, 60, 21);
  SELargeur->MinValue = 1;
  SELargeur->MaxValue = 50;
  SELargeur->SetValueQuiet(1);
  CBLisser = NewCheck(GroupBox1, "CBLisser", "Lisser", 160, 72, 110);
  CBMotif2 = NewCheck(GroupBox1, "CBMotif2", "Motif :", 12, 100, 64);
  EdiMotif2 = new TEdit(GroupBox1, "EdiMotif2");
  SetBounds(EdiMotif2, 80, 97, 170, 21);
  EdiMotif2->setReadOnly(true);
  SBMotif2 = new TSpeedButton(GroupBox1, "SBMotif2");
  SetBounds(SBMotif2, 254, 97, 22, 21);
  SBMotif2->setText("...");

  GroupBox2 = new QGroupBox(QStr(" Options de remplissage "), this);
  GroupBox2->setObjectName("GroupBox2");
  SetBounds(GroupBox2, 8, 138, 284, 140);
  CBRempl = NewCheck(GroupBox2, "CBRempl", "Remplir", 12, 20, 120);
  LblCouleur2 = NewLabel(GroupBox2, "LblCouleur2", UiTextTable.GetTrLblColor, 12, 46);
  ColorEdit2 = new TColorEdit(GroupBox2, "ColorEdit2");
  SetBounds(ColorEdit2, 80, 42, 140, 21);
  SB2 = new TSpeedButton(GroupBox2, "SB2");
  SetBounds(SB2, 228, 41, 23, 22);
  LblStyle = NewLabel(GroupBox2, "LblStyle", UiTextTable.GetTrLblStyle, 12, 74);
  CmbStyle = new TComboBox(GroupBox2, "CmbStyle");
  SetBounds(CmbStyle, 80, 70, 140, 21);
  CmbStyle->setIconSize(QSize(Scaled(this, 40), Scaled(this, 12)));
  // The entries have a picture and no text; the item index, 0 to 6, is itself the style number
  // that Settings passes on.
  for (int i = 0; i < 7; ++i) CmbStyle->addItem(StyleSample(i), QString());
  CmbStyle->SetItemIndex(0);
  CBMotif = NewCheck(GroupBox2, "CBMotif", "Motif de remplissage :", 12, 98, 200);
  EdiMotif = new TEdit(GroupBox2, "EdiMotif");
  SetBounds(EdiMotif, 12, 114, 238, 21);
  EdiMotif->setReadOnly(true);
  SBMotif = new TSpeedButton(GroupBox2, "SBMotif");
  SetBounds(SBMotif, 254, 114, 22, 21);
  SBMotif->setText("...");

  LblOpacite = NewLabel(this, "LblOpacite", "", 16, 286);
  TBOpacite = new TTrackBar(this, "TBOpacite");
  SetBounds(TBOpacite, 12, 304, 276, 24);
  TBOpacite->setOrientation(Qt::Horizontal);
  TBOpacite->setRange(10, 100);
  TBOpacite->setValue(100);
  // The filter catches the end of a slider move, which is when the preview is redrawn.
  TBOpacite->installEventFilter(this);
  CBPreview = NewCheck(this, "CBPreview", "Aperçu direct", 16, 344, 110);
  BApercu = NewButton(this, "BApercu", "Aperçu", 130, 340);
  // Narrower than NewButton's 75 so that three buttons fit beside the check box: they span 130 to
  // 180, 186 to 236 and 240 to 292 in a client width of 300.
  SetBounds(BApercu, 130, 340, 50, 25);
  BOk = NewButton(this, "BOk", "Ok", 186, 340);
  SetBounds(BOk, 186, 340, 50, 25);
  BAnnuler = NewButton(this, "BAnnuler", "Annuler", 240, 340);
  SetBounds(BAnnuler, 240, 340, 52, 25);
  // An empty translation leaves the built-in caption.
  for (auto [B, Translated] : {std::pair{BOk, UiTextTable.GetTrBtnOk}, std::pair{BAnnuler, UiTextTable.GetTrBtnCancel}})
    if (!Translated.empty()) B->SetCaption(Translated);

  CBContour->setChecked(true);
  CBLisser->setChecked(true);
  ColorEdit1->SetColor(clBlack);
  ColorEdit2->SetColor(clWhite);
  // One group in which both buttons may be up.
  for (TSpeedButton* B : {SB1, SB2}) {
    B->setCheckable(true);
    SetPipetteGlyph(B);
  }
  // Pressing one pipette button releases the other, so a picked colour has a single target;
  // releasing a button does not press its neighbour.
  SB1->OnClick = [this] {
    if (SB1->Down()) SB2->SetDown(false);
  };
  SB2->OnClick = [this] {
    if (SB2->Down()) SB1->SetDown(false);
  };

  // For controls whose value changes the drawing but not which other controls are usable.
  auto Change = [this] { Guarded([this] { Changed(false); }); };
  // For the two main check boxes, which also enable or grey the controls below them.
  auto Enabling = [this] { Guarded([this] { Changed(true); }); };
  SELargeur->OnChange = Change;
  CBLisser->OnClick = Change;
  ColorEdit1->OnChange = Change;
  ColorEdit2->OnChange = Change;
  CmbStyle->OnChange = Change;
  CBContour->OnClick = Enabling;
  CBRempl->OnClick = Enabling;
  CBMotif2->OnClick = [this] { Guarded([this] { PatternBoxClick(CBMotif2, EdiMotif2); }); };
  CBMotif->OnClick = [this] { Guarded([this] { PatternBoxClick(CBMotif, EdiMotif); }); };
  SBMotif2->OnClick = [this] { Guarded([this] { ChoosePattern(EdiMotif2); }); };
  SBMotif->OnClick = [this] { Guarded([this] { ChoosePattern(EdiMotif); }); };
  EdiMotif2->installEventFilter(this);
  EdiMotif->installEventFilter(this);
  // Moving the slider only updates the label and marks the drawing as out of date. Redrawing waits
  // for the release in eventFilter, as a redraw at each step would make the drag heavy.
  TBOpacite->OnChange = [this] {
    UpdateOpacityLabel();
    if (!FLoading) Cycle.Dirty = true;
  };
  CBPreview->OnClick = [this] { Guarded([this] { LiveClick(); }); };
  BApercu->OnClick = [this] { Guarded([this] { ApplyPreview(); }); };
  BOk->OnClick = [this] { Guarded([this] { BOkClick(); }); };
  // Closing is enough, because DoHide takes back an unconfirmed command.
  BAnnuler->OnClick = [this] { close(); };
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  // Matches the indices 0 and 1 that GetExtraParam and SetExtraParam answer to.
  ExtraParamCount = 2;
  UpdateOpacityLabel();
  UpdateControls();
}

TCRForm::~TCRForm() {
  // The repeat entry holds a callback into this form, which must not outlive it. An entry from
  // another sender is left alone.
  if (LastFilter().Sender == this) ForgetLastCommand();
}

// Wraps the work of the event handlers: an exception is reported here instead of passing into Qt's
// event loop, which does not support that.
template <class F>
void TCRForm::Guarded(F Step) {
  try {
    Step();
  } catch (...) {
    ReportCommandException();
  }
}

bool TCRForm::TrueColour() const {
  const TEditContext* Ctx = Cycle.Context();
  // Without a context the form counts as true colour, so no control is greyed for lack of an
  // image. A count of 256 is still a palette image.
  return !Ctx || Ctx->Document.ColorCount > 256;
}

bool TCRForm::FillChecked() const { return CBRempl->isEnabled() && CBRempl->isChecked(); }

// Looks at the text, because a field that is blank while being edited still has to give some
// numeric value.
bool TCRForm::WidthEmpty() const { return Trim(SELargeur->Text()).empty(); }

// A check box that is greyed keeps its tick but counts as off. On a 256-colour image, for example,
// a ticked pattern box gives Motif 0, and an active fill pattern greys the style list, which gives
// Style 0. The pattern file names are copied regardless; the flags decide on their use.
TStrokeFillSettings TCRForm::Settings() const {
  TStrokeFillSettings S;
  TFilterValues& V = S.Values;
  V.Set("Contour", CBContour->isChecked());
  V.Set("Couleur1", int(ColorEdit1->Color()));
  V.Set("Largeur", WidthEmpty() ? 1 : SELargeur->Value());
  V.Set("Lisser", CBLisser->isChecked());
  V.Set("Motif2", CBMotif2->isEnabled() && CBMotif2->isChecked());
  V.Set("Remplir", FillChecked());
  V.Set("Couleur2", int(ColorEdit2->Color()));
  V.Set("Style", CmbStyle->isEnabled() ? CmbStyle->ItemIndex() : 0);
  V.Set("Motif", CBMotif->isEnabled() && CBMotif->isChecked());
  V.Set("Opacite", TBOpacite->Position());
  V.Set("Apercu", CBPreview->isChecked());
  S.StrokePatternFile = EdiMotif2->Text();
  S.FillPatternFile = EdiMotif->Text();
  return S;
}

// Works from the main boxes down to their dependents. Each pattern box must be enabled or greyed
// before its state is read, since that state decides whether the file field or the colour controls
// are usable.
void TCRForm::UpdateControls() {
  const bool TC = TrueColour();
  const bool Stroke = CBContour->isChecked(), Fill = FillChecked();
  for (QWidget* W : {static_cast<QWidget*>(CBLisser), static_cast<QWidget*>(SELargeur),
                     static_cast<QWidget*>(LblLargeur)})
    W->setEnabled(Stroke);
  CBMotif2->setEnabled(Stroke && TC);
  const bool StrokePattern = CBMotif2->isEnabled() && CBMotif2->isChecked();
  EdiMotif2->setEnabled(StrokePattern);
  SBMotif2->setEnabled(StrokePattern);
  for (QWidget* W : {static_cast<QWidget*>(ColorEdit1), static_cast<QWidget*>(LblCouleur1),
                     static_cast<QWidget*>(SB1)})
    W->setEnabled(Stroke && !StrokePattern);
  // In a palette image the colour cannot be typed freely, while the pipette button stays usable.
  ColorEdit1->SetReadOnly(!TC);
  CBMotif->setEnabled(Fill && TC);
  const bool FillPattern = CBMotif->isEnabled() && CBMotif->isChecked();
  EdiMotif->setEnabled(FillPattern);
  SBMotif->setEnabled(FillPattern);
  for (QWidget* W : {static_cast<QWidget*>(ColorEdit2), static_cast<QWidget*>(LblCouleur2),
                     static_cast<QWidget*>(SB2), static_cast<QWidget*>(LblStyle), static_cast<QWidget*>(CmbStyle)})
    W->setEnabled(Fill && !FillPattern);
  ColorEdit2->SetReadOnly(!TC);
  // Each call gives the pipette back to the stroke colour if that is usable, otherwise to the fill
  // colour; with neither usable the buttons stay as they are.
  if (SB1->isEnabled()) {
    SB1->SetDown(true);
    SB2->SetDown(false);
  } else if (SB2->isEnabled()) {
    SB2->SetDown(true);
  }
}

void TCRForm::Changed(bool Enabling) {
  if (FLoading) return;
  if (Enabling) UpdateControls();
  // Must precede the preview, which returns at once when a drawing is applied and nothing is
  // dirty.
  Cycle.Dirty = true;
  if (CBPreview->isChecked()) ApplyPreview();
}

void TCRForm::PatternBoxClick(TCheckBox* Box, TEdit* Edit) {
  if (FLoading) return;
  // Ticking the box with no file yet asks for one. A name chosen earlier stays in the field when
  // the box is unticked, so ticking it again does not ask.
  if (Box->isChecked() && Edit->Text().empty()) {
    std::string Name;
    ChoosePatternFile(Name);
    if (Name.empty()) {
      // Without the blocker, taking the tick back could run the click handler again.
      QSignalBlocker Quiet(Box);
      Box->setChecked(false);
      return;
    }
    Edit->SetText(Name);
  }
  Changed(true);
}

void TCRForm::ChoosePattern(TEdit* Edit) {
  std::string Name = Edit->Text();
  ChoosePatternFile(Name);
  // A cancelled choice or the same file leaves the drawing valid, so nothing is marked or redrawn.
  if (Name.empty() || Name == Edit->Text()) return;
  Edit->SetText(Name);
  Changed(false);
}

// Switching live preview on draws only if something changed since the last drawing; switching it
// off takes the drawing back from the image. The manual preview button is usable just while live
// preview is off.
void TCRForm::LiveClick() {
  if (FLoading) return;
  const bool Live = CBPreview->isChecked();
  BApercu->setEnabled(!Live);
  if (Live) {
    if (Cycle.Dirty) ApplyPreview();
  } else if (Cycle.Applied) {
    Cycle.TakeBack();
  }
}

void TCRForm::UpdateOpacityLabel() {
  LblOpacite->SetCaption(FormatOr(UiTextTable.GetTrFmtOpacity, {TBOpacite->Position()}));
  LblOpacite->adjustSize();
}

// The member hides the free function of the same name, hence the leading colons in the call. The
// pattern file is handed over only when the pattern flag is set.
void TCRForm::FillWorkArea() {
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx) return;
  const TStrokeFillSettings S = Settings();
  ::FillWorkArea(*Ctx, TColor(S.Values.Color("Couleur2")), S.Values.Get("Style"),
                 S.Values.Flag("Motif") ? S.FillPatternFile : std::string());
}

void TCRForm::ApplyPreview() {
  TEditContext* Ctx = Cycle.Context();
  if (!Ctx || !Ctx->Layer()) return;
  // The image already shows these settings, so a second drawing would only cost time.
  if (Cycle.Applied && !Cycle.Dirty) return;
  if (WidthEmpty()) {
    // With live preview on, a blank width is probably still being typed, so the drawing is skipped
    // without a message.
    if (!CBPreview->isChecked()) ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
    return;
  }
  TBusy Busy(CurrentCommandHost());
  try {
    // Restart comes first so that each drawing starts from the untouched image; otherwise
    // successive previews would pile up on each other.
    Cycle.Restart();
    Draw(*Ctx, Settings());
    Cycle.Finish(false);
  } catch (...) {
    // The picture may be half changed: the command goes, its snapshot comes back.
    Cycle.Applied = true;
    // Closing a visible, unconfirmed dialog reaches Cancel through DoHide. If the form is hidden
    // or already confirmed that path would not cancel, so it is done directly.
    if (isVisible() && !Confirmed) close();
    else Cycle.Cancel();
    // Nothing is on the image any more, so the flags are put back to make a later attempt draw
    // again.
    Cycle.Applied = false;
    Cycle.Dirty = true;
    // Passed on so that Guarded reports it and BOkClick does not go on to confirm.
    throw;
  }
}

void TCRForm::Draw(TEditContext& Ctx, const TStrokeFillSettings& S) {
  bool Smooth;
  // A repeat may meet another image or selection than the one the dialog was shown for, so the
  // conditions of PrepareShow are tested again here instead of trusting the box's visibility.
  if (RepeatMode) {
    const TSelectionControl* Sel = Ctx.Selection();
    Smooth = Ctx.Document.ColorCount > 256 && Sel && Sel->Visible() && Sel->Shape() != ssRect &&
             S.Values.Flag("Lisser");
  } else {
    // isVisibleTo ignores whether the form itself is shown; isVisible would be false once the
    // dialog is hidden, and smoothing would be lost in a drawing made after OK.
    Smooth = CBLisser->isVisibleTo(this) && CBLisser->isChecked();
  }
  // The filling goes first so that the outline lies over it. Remplir is then cleared in the copy,
  // so ApplyStrokeFill is not asked to fill a second time.
  if (S.Values.Flag("Remplir")) FillWorkArea();
  TStrokeFillSettings Rest = S;
  Rest.Values.Set("Remplir", 0);
  ApplyStrokeFill(Ctx, Rest, Smooth);
}

void TCRForm::BOkClick() {
  if (WidthEmpty()) {
    ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
    return;
  }
  // With neither outline nor filling there is nothing to confirm, so OK ends like Cancel.
  if (!CBContour->isChecked() && !FillChecked()) {
    // Whatever may be on the image goes back with the item.
    Cycle.Applied = Cycle.Applied || Cycle.Dirty;
    close();
    return;
  }
  CloseOk();
  // If the preview already shows the present settings it becomes the result as it is; otherwise it
  // is drawn now. An exception here skips the confirmation.
  if (Cycle.Dirty || !Cycle.Applied) ApplyPreview();
  ConfirmCommand();
}

void TCRForm::ConfirmCommand() {
  // Registers this form as the sender, which is what the destructor compares before it forgets the
  // entry.
  Cycle.Confirm(CommandName, this, rkAlways,
                [this](TEditContext&, const void*) { Guarded([this] { RepeatCommand(); }); });
}

void TCRForm::RepeatCommand() {
  // A repeat acts on the image active at that moment, not on the one the dialog was opened for.
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || !Ctx->Layer()) return;
  Cycle.Open(std::move(Ctx), ukImageMaskPaint, CommandName);
  // Cleared so that ApplyPreview does not take the earlier command's drawing for this one and
  // return.
  Cycle.Applied = false;
  // Stays set until the next DoShow; it makes Draw work out the smoothing from the current
  // selection.
  RepeatMode = true;
  ApplyPreview();
}

void TCRForm::PipetteColor(TColor Color) {
  if (!isVisible()) return;
  // The colour goes to the button that is both usable and pressed; with none pressed it is
  // ignored.
  if (SB1->isEnabled() && SB1->Down())
    ColorEdit1->SetColor(Color);
  else if (SB2->isEnabled() && SB2->Down())
    ColorEdit2->SetColor(Color);
}

void TCRForm::GetExtraParam(int Index, std::string& Value) {
  // Index 0 is the stroke pattern and 1 the fill pattern; SetExtraParam must keep the same order
  // or the two files would change places.
  Value = Index == 0 ? EdiMotif2->Text() : Index == 1 ? EdiMotif->Text() : std::string();
}

void TCRForm::SetExtraParam(int Index, const std::string& Value) {
  // A pattern file that has gone since is forgotten.
  if (Value.empty() || !FileExists(Value)) return;
  if (Index == 0) EdiMotif2->SetText(Value);
  else if (Index == 1) EdiMotif->SetText(Value);
}

void TCRForm::IncludeControl(QWidget* Control, bool& Include) {
  // These two texts travel as extra parameters instead, where a file that no longer exists is
  // dropped.
  if (Control == EdiMotif || Control == EdiMotif2) Include = false;
}

void TCRForm::DoShow() {
  if (SuspendShowHide) return;
  DialogMode = 3;
  // From here to the reset below, control changes return early from the handlers, so restoring
  // values does not draw halfway through.
  FLoading = true;
  Cycle.Applied = false;
  Cycle.Dirty = true;
  RepeatMode = false;
  const TEditContext* Ctx = Cycle.Context();
  const bool TC = TrueColour();
  PrepareShow();
  TPipetteForm::DoShow();
  // A palette image takes both colours from the layer's top left pixel, a colour it is sure to
  // contain, and starts without live preview.
  if (!TC && Ctx && Ctx->Layer() && !Ctx->Layer()->Image.Empty()) {
    const TColor C = Ctx->Layer()->Image.GetPixel(0, 0);
    ColorEdit1->SetColor(C);
    ColorEdit2->SetColor(C);
    CBPreview->setChecked(false);
  }
  // A ticked box whose file is missing would announce a pattern that cannot be drawn, so the tick
  // goes. This must precede UpdateControls, which reads the boxes.
  if (EdiMotif2->Text().empty()) CBMotif2->setChecked(false);
  if (EdiMotif->Text().empty()) CBMotif->setChecked(false);
  UpdateControls();
  UpdateOpacityLabel();
  BApercu->setEnabled(!CBPreview->isChecked());
  FLoading = false;
  if (CBPreview->isChecked()) ApplyPreview();
}

void TCRForm::PrepareShow() {
  const TEditContext* Ctx = Cycle.Context();
  const TSelectionControl* Sel = Ctx ? Ctx->Selection() : nullptr;
  // Smoothing is offered only for a visible, non-rectangular selection in a true colour image, as
  // straight edges gain nothing from it. Draw reads a hidden box as no smoothing.
  CBLisser->setVisible(TrueColour() && Sel && Sel->Visible() && Sel->Shape() != ssRect);
}

void TCRForm::DoHide() {
  // While this flag is set, hiding the form does not end the command.
  if (SuspendShowHide) return;
  TPipetteForm::DoHide();
  // The single place where Cancel, the window's close button and an OK with nothing to do take the
  // drawing back.
  if (!Confirmed && Cycle.Context()) Cycle.Cancel();
}

bool TCRForm::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type Type = Event->type();
  if (Watched == TBOpacite) {
    // A held key sends release events while it repeats; those are skipped so that just the real
    // release counts.
    const bool Release = Type == QEvent::MouseButtonRelease ||
                         (Type == QEvent::KeyRelease && !static_cast<QKeyEvent*>(Event)->isAutoRepeat());
    if (Release && isVisible())
      QTimer::singleShot(0, this, [this] {
        // The filter sees the release before the slider does, so the drawing is deferred until the
        // slider has its final value. The conditions are tested again because the dialog may have
        // closed meanwhile, and Qt drops the call if the form is destroyed.
        if (isVisible() && Cycle.Dirty && CBPreview->isChecked()) Guarded([this] { ApplyPreview(); });
      });
  } else if ((Watched == EdiMotif || Watched == EdiMotif2) && Type == QEvent::MouseButtonRelease) {
    // The fields are read-only, so a click on one opens the file choice like the button beside it;
    // a greyed field does nothing.
    TEdit* Edit = static_cast<TEdit*>(Watched);
    if (Edit->isEnabled()) Guarded([this, Edit] { ChoosePattern(Edit); });
  }
  return TPipetteForm::eventFilter(Watched, Event);
}

TCRForm* OpenCRForm(const std::string& Name) {
  TCRForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  Dialog->CommandName = Name;
  // Must come before show, because DoShow reads the image and its selection through the Cycle.
  Dialog->Cycle.Open(ActiveEditContext(), ukImageMaskPaint, Name);
  Dialog->show();
  return Dialog;
}
