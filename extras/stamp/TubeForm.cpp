/*
 * Drives the dialog that lays a picture with alpha over the active layer. A load splits the file
 * into a colour bitmap and a mask kept in the form, and ApplyFilter renders them with the values
 * the controls hold at that moment. Changes to mode, sliders, anchor or picture go through
 * ParamsChanged. The bitmaps are dropped when the work is done, so reopening and Repeat read the
 * file again from the name in EdiTube. The rotation angle has to be restored before that load,
 * which turns the fresh pixels by it.
 */
#include "extras/stamp/TubeForm.h"

#include <QGroupBox>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>
#include <filesystem>

#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/size/PatternChoice.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/AlphaSplit.h"
#include "shell/MainForm.h"
#include "widgets/AnchorBar.h"
#include "widgets/Glyphs.h"
#include "widgets/MyMsgDlg.h"

namespace {

constexpr const char* TubeItem = "MenuSorbelin";
constexpr const char* TubeCaption = "Sorbelin...";
constexpr int ThumbWidth = 180, ThumbHeight = 164;

std::string PngDataFolder() {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  return Main ? Main->DataFolders().PngData : "";
}

// A whole number, or nothing.
bool WholeNumber(const std::string& Text, int& Value) {
  try {
    size_t Used = 0;
    // stoi throws when there are no digits or the number does not fit, and stops at the first
    // other character. Comparing Used with the length therefore refuses "12x", although Value is
    // already 12 by then, so callers must go by the result.
    Value = std::stoi(Text, &Used);
    return Used == Text.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

TTubeForm::TTubeForm(QWidget* Parent) : TFilterNForm(Parent) {
  setObjectName("TubeForm");
  setWindowTitle(QStr(MenuItemCaption(TubeItem, TubeCaption)));
  RemoveMainTrackBar();
  CBRealTime->setObjectName("CBPreview");
  RepeatUndoKind = ukImageMask;
  SetClientSize(458, 361);
  // Matches the two indexes GetExtraParam and SetExtraParam know: 0 for the rotation, 1 for the
  // anchor. A new extra value needs all three changed together.
  ExtraParamCount = 2;

  GroupBox2 = new QGroupBox(" Image ", this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(16, 16, 209, 269);
  EdiTube = new TEdit(GroupBox2, "EdiTube");
  EdiTube->setReadOnly(true);
  EdiTube->setGeometry(14, 24, 156, 21);
  BtnParcourir = PanelButton(GroupBox2, "BtnParcourir", 174, 24, 23, 21);
  SetOpenGlyph(BtnParcourir);
  ImgTube = new TImage(GroupBox2, "ImgTube");
  ImgTube->setGeometry(14, 54, ThumbWidth, ThumbHeight);
  BtnRotation = PanelRotationButton(GroupBox2);

  GroupBox1 = new QGroupBox(" Paramètres ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(234, 16, 209, 269);
  QWidget* P = GroupBox1;
  LblMode = PanelLabel(P, "LblMode", "Mode :", 12, 26);
  CmbMode = new TComboBox(P, "CmbMode");
  CmbMode->SetStyle(csDropDownList);
  CmbMode->SetItems({"Encadrement", "Motif", "Position"});
  CmbMode->setGeometry(80, 22, 115, 21);
  {
    // The starting mode is set with signals blocked, before the controls that depend on the mode
    // exist.
    const QSignalBlocker Quiet(CmbMode);
    CmbMode->SetItemIndex(dmFrame);
  }
  const auto Bar = [this, P](const char* Name, int Y, int Min, int Max, int Position, int Step) {
    auto* T = AddPanelTrackBar(P, Name, Y, Min, Max, Position, Step);
    T->OnChange = [this] {
      UpdateLabels();
      ParamsChanged(false);
    };
    return T;
  };
  LblOpacite = PanelLabel(P, "LblOpacite", "", 12, 56);
  TBOpacite = Bar("TBOpacite", 74, 10, 100, 100, 5);
  LblEchelle = PanelLabel(P, "LblEchelle", "", 12, 108);
  TBEchelle = Bar("TBEchelle", 126, 3, 30, 10, 10);
  ToolBar = new TAnchorBar(P, "ToolBar");
  ToolBar->move(LblEchelle->x() - 4, TBEchelle->y() + TBEchelle->height() + 12);

  // An empty name makes LoadDecoration ask for a file, and false brings the newly chosen picture
  // in upright.
  const auto Browse = [this] { LoadDecoration("", false); };
  BtnParcourir->OnClick = Browse;
  new TClickFilter(EdiTube, Browse);
  new TClickFilter(ImgTube, Browse);
  BtnRotation->OnClick = [this] { BtnRotationClick(); };
  CmbMode->OnChange = [this] { CmbModeChanged(); };
  ToolBar->OnChange = [this] {
    // Params() reads AnchorCode and not the bar, so the copy must come before the change is
    // announced.
    AnchorCode = ToolBar->Anchor();
    ParamsChanged(true);
  };
  // The handler the base class installed is captured first and then wrapped. If it leaves the
  // dialog open, the decoration is still needed and stays; once the dialog is hidden, the bitmaps
  // can go.
  BOk->OnClick = [this, Ok = BOk->OnClick] {
    Ok();
    if (!isVisible()) ReleaseDecoration();
  };
  for (QWidget* W : {static_cast<QWidget*>(CmbMode), static_cast<QWidget*>(TBOpacite),
                     static_cast<QWidget*>(TBEchelle)})
    ArrangeTabOrder(W);
  CBRealTime->move(16, 296);
  LayoutButtons();
  UpdateLabels();
  UpdateModeControls();
}

void TTubeForm::UpdateLabels() {
  LblOpacite->SetCaption(Format("Opacité : %d%%", {TBOpacite->Position()}));
  // The bar counts tenths: position 3 reads 30%, position 30 reads 300%.
  LblEchelle->SetCaption(Format("Echelle : %d%%", {TBEchelle->Position() * 10}));
  LblOpacite->adjustSize();
  LblEchelle->adjustSize();
}

void TTubeForm::UpdateModeControls() {
  const bool Placed = CmbMode->ItemIndex() == dmPosition;
  LblEchelle->setVisible(Placed);
  TBEchelle->setVisible(Placed);
  ToolBar->setVisible(Placed);
}

void TTubeForm::CmbModeChanged() {
  UpdateModeControls();
  ParamsChanged(true);
}

TDecorationParams TTubeForm::Params() const {
  TDecorationParams D;
  // The clamp keeps an index outside the list, such as -1, from reaching the renderer: it becomes
  // 0.
  D.Mode = std::clamp(CmbMode->ItemIndex(), 0, int(dmPosition));
  D.Opacity = TBOpacite->Position();
  D.Scale = TBEchelle->Position();
  D.Anchor = TAnchorCode(AnchorCode);
  return D;
}

// File is taken by value because OpenImageFile can fill in the name the user picked. The work is
// done on local bitmaps that are moved into the form after the checks, so a refused picture leaves
// the previous decoration in place.
bool TTubeForm::LoadDecoration(std::string File, bool KeepRotation) {
  TBitmap Loaded;
  if (OpenImageFile(File, Loaded, PngDataFolder()) <= 0 || Loaded.Empty()) return false;
  if (Loaded.PixelFormat() != pf32bit) {
    ShowMessageBox(FormatOr(GetOeMsgErrorOpening, {File}), mtError, mbOK);
    return false;
  }
  TBitmap Colour, Mask;
  SplitAlpha32(Loaded, Colour, Mask);
  // The pixels just read are upright, so a kept angle of 270 is applied in one go. A newly chosen
  // file starts again at 0.
  if (KeepRotation) TurnDecoration(Colour, Mask, RotationAngle);
  else RotationAngle = 0;
  DecorationColor = std::move(Colour);
  DecorationMask = std::move(Mask);
  // This text is more than display: AfterShow and RepeatFilter take the file to reload from it.
  EdiTube->SetText(File);
  EdiTube->setToolTip(QStr(File));
  UpdateDecorationButtons();
  RefreshDecoration();
  return true;
}

void TTubeForm::BtnRotationClick() {
  if (DecorationColor.Empty()) return;
  TurnDecoration(DecorationColor, DecorationMask, 90);
  RefreshDecoration();
  // The bitmaps are already turned in place; the angle is the record used to turn the file again
  // after a reload. A fourth click gives (270 + 90) % 360 = 0, upright again.
  RotationAngle = (RotationAngle + 90) % 360;
}

void TTubeForm::RefreshDecoration() {
  if (DecorationColor.Empty()) {
    ImgTube->clear();
  } else {
    TBitmap Thumb(ThumbWidth, ThumbHeight, pf24bit);
    const QColor Face = palette().color(QPalette::Window);
    DrawDecorationThumbnail(DecorationColor, DecorationMask, Thumb, RGB(Face.red(), Face.green(), Face.blue()));
    ImgTube->setPixmap(QPixmap::fromImage(BitmapToImage(Thumb)));
  }
  // While the dialog is still being shown no change is announced; AfterShow starts the preview
  // itself once everything is restored.
  if (InDoShow()) return;
  ParamsChanged(true);
}

void TTubeForm::UpdateDecorationButtons() {
  const bool Loaded = !DecorationColor.Empty();
  for (QWidget* W : {static_cast<QWidget*>(BtnRotation), static_cast<QWidget*>(CBRealTime),
                     static_cast<QWidget*>(BOk)})
    W->setEnabled(Loaded);
  // The preview button makes sense just when the live box is off and there is a picture to apply.
  BApercu->setEnabled(Loaded && !CBRealTime->Checked());
  if (Loaded && isVisible()) BOk->setFocus();
}

void TTubeForm::ReleaseDecoration() {
  ImgTube->clear();
  DecorationColor.Clear();
  DecorationMask.Clear();
}

void TTubeForm::ApplyFilter() {
  TEditContext* Ctx = Context();
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Ctx || !Picture || DecorationColor.Empty()) return;
  TLayerItem* Layer = Ctx->Layer();
  // The layer's mask is handed over only while alpha drawing is active; otherwise the null pointer
  // leaves the picture as the sole target.
  TBitmap* LayerMask = Layer && Ctx->IsAlphaDrawActive() ? &Layer->Mask : nullptr;
  RenderDecoration(DecorationColor, DecorationMask, *Picture, LayerMask, WorkRect(), Params());
}

void TTubeForm::IncludeControl(QWidget* Control, bool& Include) {
  TFilterNForm::IncludeControl(Control, Include);
  // The anchor is kept as an extra value.
  if (Control->parentWidget() == ToolBar) Include = false;
}

void TTubeForm::GetExtraParam(int Index, std::string& Value) {
  if (Index == 0) Value = std::to_string(RotationAngle);
  else if (Index == 1) Value = std::to_string(AnchorCode);
}

void TTubeForm::SetExtraParam(int Index, const std::string& Value) {
  int N = 0;
  if (Index == 0) {
    RotationAngle = WholeNumber(Value, N) ? N : 0;
  } else if (Index == 1) {
    // Text that is no number, or lies outside 0..8, falls back to 4. The bar is then set to the
    // same code so that both agree.
    if (!WholeNumber(Value, N) || N < 0 || N > 8) N = 4;
    AnchorCode = N;
    ToolBar->SetAnchor(N);
  }
}

void TTubeForm::DoShow() {
  TFilterNForm::DoShow();
  UpdateDecorationButtons();
}

void TTubeForm::AfterShow() {
  const std::string Name = EdiTube->Text();
  std::error_code Error;
  // The remembered file may have gone since the last use. With the error code, exists() returns
  // false instead of throwing, so a path that cannot be examined is cleared as well.
  if (!Name.empty() && !std::filesystem::exists(Name, Error)) EdiTube->clear();
  else if (!Name.empty()) LoadDecoration(Name, true);
  UpdateDecorationButtons();
  UpdateModeControls();
  // OK is disabled without a decoration, so the focus goes to Cancel instead.
  if (!BOk->isEnabled()) BAnnuler->setFocus();
  if (CBRealTime->isEnabled() && CBRealTime->Checked()) BApercuClick();
}

void TTubeForm::DoHide() {
  TFilterNForm::DoHide();
  // OK hides the dialog before its last application: it lets the pictures go itself.
  if (!Confirmed) ReleaseDecoration();
}

void TTubeForm::RepeatFilter() {
  // An empty name would ask for a file.
  if (EdiTube->Text().empty() || !LoadDecoration(EdiTube->Text(), true)) {
    ForgetLastCommand();
    ReleaseDecoration();
    return;
  }
  // The pictures are released on both ways out, and the error still reaches the caller.
  try {
    TFilterNForm::RepeatFilter();
  } catch (...) {
    ReleaseDecoration();
    throw;
  }
  ReleaseDecoration();
}

TTubeForm* OpenTubeDialog() {
  // QPointer turns null if the kept dialog is destroyed, so the next call creates a new one
  // instead of using a dangling pointer. The guard runs first, so a refused command creates
  // nothing.
  static QPointer<TTubeForm> Kept;
  if (!CommandAllowed()) return nullptr;
  TTubeForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  OpenDialogOnCycle(Dialog->Cycle, Dialog, ukImageMask, MenuItemText(TubeItem, TubeCaption));
  return Dialog;
}
