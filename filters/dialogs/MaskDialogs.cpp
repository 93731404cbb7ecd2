/*
 * Two dialogs that lay a picture file over the active layer, as a mask overlay or as a texture, on
 * a common base that loads, shows, inverts and turns that picture. The picture is held in memory
 * while the dialog is in use and released after OK, cancel or repeat; the file name, the angle and
 * the negative flag are what it is rebuilt from. On opening, DoShow comes first, then AfterShow
 * reloads the remembered file. Changes to the picture pass through MaskChanged, which redraws the
 * thumbnail and asks the base's cycle for a preview, and ApplyFilter combines the picture with the
 * parameters of the derived dialog.
 */
#include "filters/dialogs/MaskDialogs.h"

#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <filesystem>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/size/PatternChoice.h"
#include "formats/hub/BmpOE2.h"
#include "platform/qt/Forms.h"
#include "platform/Text.h"
#include "platform/qt/QtBitmap.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/resample/Rotation24.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgEx.h"
#include "widgets/Glyphs.h"
#include "widgets/SpecialEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MenuDrawing.h"
#include "widgets/SpinEdits.h"

namespace {

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

// Null when the owner window is not the main form; the two folder functions below then answer an
// empty path.
const TDataFolders* Folders() {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  return Main ? &Main->DataFolders() : nullptr;
}
std::string MasksFolder() { return Folders() ? Folders()->Masks : ""; }
std::string TexturesFolder() { return Folders() ? Folders()->Textures : ""; }

// A file name field: the name shortened to fit, remembered only while the file exists.
TSpecialEdit* FileField(QWidget* Parent, const char* Name, int X, int Y, int W) {
  auto* E = new TSpecialEdit(Parent, Name);
  E->SetReadOnly(true);
  E->SetMinimizeText(true);
  SetTag(E, tagRememberedFile);
  E->setGeometry(X, Y, W, 21);
  return E;
}

constexpr const char* LumidraItem = "MenuLumidra";
constexpr const char* LumidraCaption = "Lumidra...";
constexpr const char* TextureItem = "MenuTexture";
constexpr const char* TextureCaption = "Texture";

}  // namespace

// ---- the picture's panel --------------------------------------------------------

TMaskPictureForm::TMaskPictureForm(QWidget* Parent, const char* Name, const char* FileEdit, const char* OpenButton,
                                   std::string (*Folder)())
    : TFilterNForm(Parent), FFolder(Folder) {
  setObjectName(Name);
  RemoveMainTrackBar();
  CBRealTime->setObjectName("CBPreview");
  SetClientSize(458, 361);
  // The two extra values are the angle (index 0) and the negative flag (index 1), handled by
  // GetExtraParam and SetExtraParam; the count must follow them.
  ExtraParamCount = 2;
  GroupBox2 = new QGroupBox(" Masque ", this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(16, 16, 209, 269);
  EdiFile = FileField(GroupBox2, FileEdit, 14, 24, 156);
  // The file comes first in the tab chain, then the derived dialog's parameters.
  ArrangeTabOrder(EdiFile);
  SBOpen = PanelButton(GroupBox2, OpenButton, 174, 24, 23, 21);
  SetOpenGlyph(SBOpen);
  ImgMasque = new TImage(GroupBox2, "ImgMasque");
  ImgMasque->setGeometry(14, 54, 180, 164);
  BtnNegatif = PanelButton(GroupBox2, "BtnNegatif", 14, 228, 73, 25);
  BtnNegatif->setText(QStr(MenuItemCaption("MenuReglageNegatif", "Négatif")));
  BtnNegatif->setToolTip(BtnNegatif->text());
  BtnRotation = PanelRotationButton(GroupBox2);
  // Left empty here: the derived constructors fill this group with their own parameters.
  GroupBox1 = new QGroupBox(" Paramètres ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(234, 16, 209, 269);
  // The button, the file field and the thumbnail share this action. It passes false, so a newly
  // chosen picture starts upright and not inverted, whatever was stored for the one before.
  const auto Open = [this] { LoadPictureFile("", false); };
  SBOpen->OnClick = Open;
  EdiFile->OnClick = Open;
  new TClickFilter(ImgMasque, Open);
  BtnNegatif->OnClick = [this] { BtnNegatifClick(); };
  BtnRotation->OnClick = [this] { BtnRotationClick(); };
  // Wraps the base's OK handler, copied into the lambda before it is replaced. The picture must
  // outlive that call, because the last application reads it. If the dialog is still visible
  // afterwards, the picture is kept for further previews.
  BOk->OnClick = [this, Ok = BOk->OnClick] {
    Ok();
    if (!isVisible()) ReleaseMask();
  };
  CBRealTime->move(16, 296);
  LayoutButtons();
}

std::string TMaskPictureForm::FileName() const { return EdiFile->Text(); }

// Answers false and changes nothing when the file does not load or is empty. With ApplyStored the
// current Negative and Angle are applied to the fresh pixels; without it both go back to their
// starting values. The picture is replaced only after that, so flags and pixels agree when
// MaskChanged runs.
bool TMaskPictureForm::LoadPictureFile(std::string Name, bool ApplyStored) {
  // Read aside: a file that cannot be read keeps the picture shown.
  TBitmap Loaded;
  if (OpenImageFile(Name, Loaded, FFolder()) <= 0 || Loaded.Empty()) return false;
  PrepareMaskPicture(Loaded);
  if (ApplyStored) {
    ::ApplyStoredOrientation(Loaded, Negative, Angle);
  } else {
    Negative = false;
    Angle = 0;
  }
  Picture = std::move(Loaded);
  EdiFile->SetText(Name);
  EdiFile->setToolTip(QStr(Name));
  UpdateMaskButtons();
  MaskChanged();
  return true;
}

// Must run before the dialog is shown: the flag keeps the remembered file and its orientation from
// replacing this picture during the opening.
void TMaskPictureForm::UseFile(const std::string& Name) {
  OpenedWithFile = true;
  LoadPictureFile(Name, false);
}

// Works on the pixels in place and flips the flag with them, so that a later reload from the file
// can reach the same state. A second click brings the picture back.
void TMaskPictureForm::BtnNegatifClick() {
  if (Picture.Empty()) return;
  Invert24(Picture, Whole(Picture));
  Negative = !Negative;
  MaskChanged();
}

void TMaskPictureForm::BtnRotationClick() {
  if (Picture.Empty()) return;
  RotateBitmap90(Picture, true);
  // Wraps after a full turn: 270 + 90 = 360 becomes 0.
  Angle = (Angle + 90) % 360;
  MaskChanged();
}

// Without a picture there is nothing to apply, so OK, the live box, Preview and the two picture
// buttons are disabled. Preview also stays disabled while the live box is checked. The focus moves
// to OK only in a visible dialog that asked for it through FFocusOkWhenLoaded.
void TMaskPictureForm::UpdateMaskButtons() {
  const bool Loaded = !Picture.Empty();
  for (QWidget* W : {static_cast<QWidget*>(BtnNegatif), static_cast<QWidget*>(BtnRotation),
                     static_cast<QWidget*>(BOk), static_cast<QWidget*>(CBRealTime)})
    W->setEnabled(Loaded);
  BApercu->setEnabled(Loaded && !CBRealTime->Checked());
  if (Loaded && FFocusOkWhenLoaded && isVisible()) BOk->setFocus();
}

// Redraws the thumbnail, or clears it when there is no picture, then reports the change. The early
// return keeps a change made during DoShow from asking for a preview before the dialog is ready.
void TMaskPictureForm::MaskChanged() {
  if (Picture.Empty()) {
    ImgMasque->clear();
  } else {
    TBitmap Thumb;
    Thumb.SetPixelFormat(pf24bit);
    Thumb.SetSize(ImgMasque->width(), ImgMasque->height());
    const QColor Face = palette().color(QPalette::Window);
    TRect Placed;
    DrawFramedThumbnail(Picture, Thumb, clWhite, 2, 4, RGB(Face.red(), Face.green(), Face.blue()), Placed);
    ImgMasque->setPixmap(QPixmap::fromImage(BitmapToImage(Thumb)));
  }
  if (InDoShow()) return;
  ParamsChanged(true);
}

// The file name, Angle and Negative are left alone: AfterShow and RepeatFilter need them to load
// the picture again.
void TMaskPictureForm::ReleaseMask() {
  ImgMasque->clear();
  Picture.Clear();
}

// The base decides first; the file field is then taken out when the dialog was opened with a given
// file, so the remembered name does not overwrite it.
void TMaskPictureForm::IncludeControl(QWidget* Control, bool& Include) {
  TFilterNForm::IncludeControl(Control, Include);
  if (Control == EdiFile && OpenedWithFile) Include = false;
}

void TMaskPictureForm::GetExtraParam(int Index, std::string& Value) {
  if (OpenedWithFile) return;
  if (Index == 0) Value = std::to_string(Angle);
  else if (Index == 1) Value = Negative ? "1" : "0";
}

// Only "1" means negative. For the angle, stoi stops at the first character that is no digit, so
// "90x" would pass as 90; comparing Used (2) with the length (3) turns it into 0. Text without a
// number, or a number too large, throws and also gives 0.
void TMaskPictureForm::SetExtraParam(int Index, const std::string& Value) {
  if (OpenedWithFile) return;
  if (Index == 1) {
    Negative = Value == "1";
  } else if (Index == 0) {
    try {
      size_t Used = 0;
      Angle = std::stoi(Value, &Used);
      if (Used != Value.size()) Angle = 0;
    } catch (...) {
      Angle = 0;
    }
  }
}

void TMaskPictureForm::DoShow() {
  TFilterNForm::DoShow();
  // The base enables "Aperçu" by the live box alone.
  UpdateMaskButtons();
}

// Reloads the remembered file with its stored orientation, or empties the field if the file has
// gone; the error code overload of exists keeps a file system error from throwing. A file given
// through UseFile is already loaded, and its flag is cleared here because it counts for one
// opening. With no picture OK is disabled, so the focus goes to Cancel.
void TMaskPictureForm::AfterShow() {
  if (!OpenedWithFile) {
    std::error_code Error;
    const std::string Name = FileName();
    if (!Name.empty() && !std::filesystem::exists(Name, Error)) EdiFile->SetText("");
    else if (!Name.empty()) LoadPictureFile(Name, true);
  }
  OpenedWithFile = false;
  UpdateMaskButtons();
  if (!BOk->isEnabled()) BAnnuler->setFocus();
}

void TMaskPictureForm::DoHide() {
  TFilterNForm::DoHide();
  // OK hides the dialog before its last application: it lets the picture go itself.
  if (!Confirmed) ReleaseMask();
}

// The picture was released when the dialog closed, so it is read again from its file and turned
// and inverted as before. If that fails, the command is forgotten and nothing is applied. The
// picture is released on both ways out, and an exception still reaches the caller.
void TMaskPictureForm::RepeatFilter() {
  if (!LoadPictureFile(FileName(), true)) {
    ForgetLastCommand();
    return;
  }
  try {
    TFilterNForm::RepeatFilter();
  } catch (...) {
    ReleaseMask();
    throw;
  }
  ReleaseMask();
}

// ---- the mask overlay --------------------------------------------------------------

TLumidraForm::TLumidraForm(QWidget* Parent) : TMaskPictureForm(Parent, "LumidraForm", "EdiMasque", "SBMasque", MasksFolder) {
  setWindowTitle(QStr(MenuItemCaption(LumidraItem, LumidraCaption)));
  RepeatUndoKind = ukImageMask;
  QWidget* P = GroupBox1;
  LblOpacite = PanelLabel(P, "LblOpacite", "Opacité :", 12, 26);
  SEOpacite = new TSpinEdit2(P, "SEOpacite");
  SEOpacite->MinValue = 10;
  SEOpacite->MaxValue = 100;
  SEOpacite->setGeometry(100, 22, 60, 21);
  SEOpacite->SetValueQuiet(100);
  LblCouleur = PanelLabel(P, "LblCouleur", "Couleur :", 12, 56);
  ColorEdit = new TColorEdit(P, "ColorEdit");
  ColorEdit->setGeometry(100, 52, 95, 21);
  ColorEdit->SetColor(clWhite);
  HasColorEdit = true;
  Label1 = PanelLabel(P, "Label1", "Mode :", 12, 86);
  PopMode = new QMenu(this);
  PopMode->setObjectName("PopMode");
  // Mode() uses the item index directly as the mode, so the order of these entries must match the
  // mm values. "Transparence" must stay the last action, because DoShow finds it by that position.
  for (const char* Item : {"Couleur", "Niveau de gris", "Flou gaussien", "Motif"}) PopMode->addAction(QStr(Item));
  PopMode->addSeparator();
  PopMode->addAction("Transparence");
  if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow()); Main && Main->MainSettings().XPMenu)
    InstallPopupMenuDrawing(PopMode);
  LstFormat = new TSpecialEdit(P, "LstFormat");
  LstFormat->SetDropDownMenu(PopMode);
  LstFormat->setGeometry(100, 82, 95, 21);
  LstFormat->SetItemIndex(mmColour);
  CBFlou = new TCheckBox(P, "CBFlou");
  CBFlou->setText("Flou");
  CBFlou->setGeometry(12, 116, 180, 17);
  CBBichromie = new TCheckBox(P, "CBBichromie");
  CBBichromie->setText("Bichromie");
  CBBichromie->setGeometry(12, 138, 180, 17);
  RBAjuster = new TRadioButton(P, "RBAjuster");
  RBAjuster->setText("Etirer le masque");
  RBAjuster->setGeometry(12, 166, 180, 17);
  RBAjuster->SetChecked(true);
  RBRepeter = new TRadioButton(P, "RBRepeter");
  RBRepeter->setText("Répéter le masque");
  RBRepeter->setGeometry(12, 188, 180, 17);
  LblMotif = PanelLabel(P, "LblMotif", "Motif de remplissage :", 12, 214);
  EdiMotif = FileField(P, "EdiMotif", 12, 232, 158);
  SBMotif = PanelButton(P, "SBMotif", 174, 232, 23, 21);
  SetOpenGlyph(SBMotif);

  // The handlers are attached after the starting values are set, so building the form asks for no
  // preview.
  const auto Changed = [this] { ParamsChanged(true); };
  SEOpacite->OnChange = Changed;
  ColorEdit->OnChange = Changed;
  CBFlou->OnClick = Changed;
  CBBichromie->OnClick = Changed;
  RBAjuster->OnClick = Changed;
  RBRepeter->OnClick = Changed;
  LstFormat->OnChange = [this] { LstFormatChanged(); };
  SBMotif->OnClick = [this] { SBMotifClick(); };
  EdiMotif->OnClick = [this] { SBMotifClick(); };
  for (QWidget* W : {static_cast<QWidget*>(SEOpacite), static_cast<QWidget*>(ColorEdit),
                     static_cast<QWidget*>(LstFormat), static_cast<QWidget*>(CBFlou),
                     static_cast<QWidget*>(CBBichromie), static_cast<QWidget*>(RBAjuster),
                     static_cast<QWidget*>(RBRepeter)})
    ArrangeTabOrder(W);
  UpdateModeControls();
}

// Keeps an index outside the list within the modes: -1, for instance, becomes 0.
int TLumidraForm::Mode() const { return std::clamp(LstFormat->ItemIndex(), 0, int(mmTransparency)); }

TMaskOverlay TLumidraForm::Overlay() const {
  TMaskOverlay P;
  P.Mode = Mode();
  // An emptied opacity field counts as 100, the top of its range.
  P.Opacity = SEOpacite->IsTextEmpty() ? 100 : SEOpacite->Value();
  P.Colour = ColorEdit->Color();
  P.Stretch = RBAjuster->Checked();
  P.Blur = CBFlou->Checked();
  P.Bichromy = CBBichromie->Checked();
  P.PatternFile = PatternFile;
  return P;
}

// Transparency on a layer without a mask of its own takes no opacity, so that field is disabled.
// FLayerHasMask is read in DoShow, so the result holds for the open dialog after that. The pattern
// controls are hidden, not just disabled, outside the pattern mode.
void TLumidraForm::UpdateModeControls() {
  const int M = Mode();
  CBBichromie->setEnabled(M != mmTransparency);
  const bool KeyColour = M == mmTransparency && !FLayerHasMask;
  SEOpacite->setEnabled(!KeyColour);
  LblOpacite->setEnabled(!KeyColour);
  LblCouleur->setEnabled(M == mmColour);
  ColorEdit->setEnabled(M == mmColour);
  for (QWidget* W : {static_cast<QWidget*>(LblMotif), static_cast<QWidget*>(EdiMotif),
                     static_cast<QWidget*>(SBMotif)})
    W->setVisible(M == mmPattern);
}

// The pattern mode needs a file, so one is asked for if none was chosen before. When the choice is
// cancelled, setting the colour mode runs this method a second time; that inner call updates the
// controls and asks for the preview, and the outer one just returns.
void TLumidraForm::LstFormatChanged() {
  if (InProgress()) return;
  if (Mode() == mmPattern && PatternFile.empty()) {
    std::string Name;
    ChoosePatternFile(Name);
    if (Name.empty()) {
      LstFormat->SetItemIndex(mmColour);  // fires this change again
      return;
    }
    PatternFile = Name;
    EdiMotif->SetText(Name);
  }
  UpdateModeControls();
  ParamsChanged(true);
}

void TLumidraForm::SBMotifClick() {
  std::string Name;
  ChoosePatternFile(Name);
  // A cancelled choice keeps the pattern in use and asks for no preview.
  if (Name.empty()) return;
  PatternFile = Name;
  EdiMotif->SetText(Name);
  ParamsChanged(true);
}

// The colour field is enabled in the colour mode alone, so in the other modes a colour picked on
// the image is ignored.
void TLumidraForm::PipetteColor(TColor Color) {
  if (ColorEdit->isEnabled()) ColorEdit->SetColor(Color);
}

// Notes the background's transparent colour and its flag before the base's show can start anything
// that changes them; DoHide puts them back from here. The layer's mask and whether transparency is
// offered are also read once per opening.
void TLumidraForm::DoShow() {
  if (TEditContext* Ctx = Context()) {
    FTransparencyOffered = TransparencyOffered(*Ctx);
    const TLayerItem* Layer = Ctx->Layer();
    FLayerHasMask = Layer && !Layer->Mask.Empty();
    const TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
    FKeyWasOn = Background.Transparent();
    FKeyWas = Background.TransparentColor();
  }
  // The last action: "Transparence" below the separator.
  PopMode->actions().back()->setEnabled(FTransparencyOffered);
  TMaskPictureForm::DoShow();
}

// Unless the dialog was confirmed, the background gets back the transparent colour and flag noted
// in DoShow. The count is checked first because item 0 is taken directly.
void TLumidraForm::DoHide() {
  if (!Confirmed)
    if (TEditContext* Ctx = Context(); Ctx && Ctx->Document.Layers.GetCount() > 0) {
      TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
      Background.SetTransparentColor(FKeyWas);
      Background.SetTransparent(FKeyWasOn);
    }
  TMaskPictureForm::DoHide();
}

// The remembered mode may no longer be possible: a pattern without a file, or transparency where
// it is not offered. It then falls back to the colour mode, with the change handler taken out
// meanwhile so that no preview starts. This comes before the base's AfterShow, which may load the
// picture and ask for a preview with the mode found here. The controls are updated last, since
// LstFormatChanged does not do it during the show.
void TLumidraForm::AfterShow() {
  PatternFile = EdiMotif->Text();
  if ((Mode() == mmPattern && PatternFile.empty()) || (Mode() == mmTransparency && !FTransparencyOffered)) {
    const auto Change = std::exchange(LstFormat->OnChange, nullptr);
    LstFormat->SetItemIndex(mmColour);
    LstFormat->OnChange = Change;
  }
  TMaskPictureForm::AfterShow();
  UpdateModeControls();
}

void TLumidraForm::ApplyFilter() {
  TEditContext* Ctx = Context();
  if (!Ctx || Picture.Empty()) return;
  ApplyMaskEffect(*Ctx, Picture, BeforeImage(), WorkRect(), Overlay());
}

// ---- the texture ---------------------------------------------------------------------

TTextureForm::TTextureForm(QWidget* Parent)
    : TMaskPictureForm(Parent, "TextureForm", "EdiTexture", "BtnParcourir", TexturesFolder) {
  setWindowTitle(QStr(MenuItemCaption(TextureItem, TextureCaption)));
  FFocusOkWhenLoaded = true;
  QWidget* P = GroupBox1;
  // Moving a bar updates the captions at once but passes false, so the preview waits for the
  // release. The handler is attached after the bar has its position, so UpdateLabels, which reads
  // all three bars, does not run before they exist.
  const auto Bar = [this, P](const char* Name, int Y, int Min, int Max, int Position, int Step) {
    auto* T = AddPanelTrackBar(P, Name, Y, Min, Max, Position, Step);
    T->OnChange = [this] {
      UpdateLabels();
      ParamsChanged(false);
    };
    ArrangeTabOrder(T);
    return T;
  };
  LblOpacite = PanelLabel(P, "LblOpacite", "", 12, 24);
  TBOpacite = Bar("TBOpacite", 42, 10, 100, 50, 5);
  LblEchelle = PanelLabel(P, "LblEchelle", "", 12, 96);
  TBEchelle = Bar("TBEchelle", 114, 30, 300, 100, 10);
  LblRelief = PanelLabel(P, "LblRelief", "", 12, 168);
  TBRelief = Bar("TBRelief", 186, 0, 100, 0, 5);
  UpdateLabels();
}

// The doubled percent sign prints one: position 50 gives "Opacité : 50%". The labels are created
// with empty captions and their text changes length, so each is sized again.
void TTextureForm::UpdateLabels() {
  LblOpacite->SetCaption(Format("Opacité : %d%%", {TBOpacite->Position()}));
  LblEchelle->SetCaption(Format("Echelle : %d%%", {TBEchelle->Position()}));
  LblRelief->SetCaption(MenuItemCaption("MenuFiltreRelief", "Relief") +
                        Format(" : %d%%", {TBRelief->Position()}));
  for (TLabel* L : {LblOpacite, LblEchelle, LblRelief}) L->adjustSize();
}

// Does nothing without an active layer or a loaded picture. The bar positions are passed on as the
// percentages shown in the labels.
void TTextureForm::ApplyFilter() {
  TBitmap* Layer = ActiveLayerBitmap();
  if (!Layer || Picture.Empty()) return;
  ApplyTexture(Picture, *Layer, WorkRect(), TBOpacite->Position(), TBEchelle->Position(), TBRelief->Position());
}

// ---- the commands ------------------------------------------------------------------------

namespace {

// Creates the dialog on first use, or again if the kept one was destroyed. The file is handed over
// before the dialog opens, because the steps of the show look at the flag UseFile sets.
template <class TForm>
TForm* OpenKept(QPointer<TForm>& Kept, const std::string& FileName, int Kind, const char* Item, const char* Caption) {
  TForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  if (!FileName.empty()) Dialog->UseFile(FileName);
  OpenDialogOnCycle(Dialog->Cycle, Dialog, Kind, MenuItemText(Item, Caption));
  return Dialog;
}

// Only the mask overlay has a row here; the texture dialog is opened through OpenTextureDialog.
const TCommand Rows[] = {
    {LumidraItem, LumidraCaption, nullptr, TCommandNaming::Item, "BtnLumidra", false, ukImageMask,
     [](TCommandWork&) { OpenLumidraDialog(); }, PixelCommandsAvailable, TCommandRoad::Dialog, MaskOverlayParams},
};

}  // namespace

TLumidraForm* OpenLumidraDialog(const std::string& FileName) {
  static QPointer<TLumidraForm> Kept;
  return OpenKept(Kept, FileName, ukImageMask, LumidraItem, LumidraCaption);
}

TTextureForm* OpenTextureDialog(const std::string& FileName) {
  static QPointer<TTextureForm> Kept;
  return OpenKept(Kept, FileName, ukImage, TextureItem, TextureCaption);
}

void InstallMaskDialogCommands() { AddCommands(Rows); }
