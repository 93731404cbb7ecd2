/*
 * Lays out three filter dialogs built from parameter records and hands their values to the drawing
 * functions. Each constructor lets the base create the controls, then finds them by parameter
 * name, or labels by position, and moves them into two columns before LayoutButtons. On a preview
 * or an apply, ApplyFilter reads the controls afresh and draws over WorkRect in the current
 * context, doing nothing without one. The 3-D contour also keeps two pipette buttons in step with
 * its colour check boxes.
 */
#include "filters/dialogs/ShadowDialogs.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "platform/qt/Controls.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// The labels the record built, in their order.
std::vector<TLabel*> DeclaredLabels(const TFilterNForm& Form) {
  // Labels have no parameter name, so callers pick them by index; LblN is left out because it does
  // not come from a LabelItem and would shift the indexes.
  std::vector<TLabel*> Labels;
  for (QObject* O : Form.children())
    if (auto* L = qobject_cast<TLabel*>(O); L && L != Form.LblN) Labels.push_back(L);
  return Labels;
}

int Bottom(const QWidget* W) { return W->y() + W->height(); }

// A radio group's item captioned like a menu item follows the menu.
void BorrowItemCaption(QWidget* Group, int Index, const char* ItemName) {
  auto* G = qobject_cast<TRadioGroup*>(Group);
  // A group that is missing or has too few items keeps its captions. The item's present text is
  // handed over as the fallback.
  if (!G || Index >= G->Count()) return;
  QRadioButton* B = G->Button(Index);
  B->setText(QStr(MenuItemCaption(ItemName, StdStr(B->text()))));
}

// Two labelled controls side by side: Label over Control at the margin Top
// down, the second pair at Left; answers the bottom of the row.
int PlacePair(TFilterNForm& F, int Top, TLabel* Label1, QWidget* Control1, TLabel* Label2, QWidget* Control2, int Left) {
  const int M = F.Margin();
  Label1->move(M, Top);
  Control1->move(M, Bottom(Label1) + F.ScaleValue(4));
  Label2->move(Left, Top);
  // Aligned with the first control and not with its own label, so the row stays level even if the
  // labels differ in height.
  Control2->move(Left, Control1->y());
  return std::max(Bottom(Control1), Bottom(Control2));
}

}  // namespace

// ---- shadow --------------------------------------------------------------------

TShadowForm::TShadowForm(QWidget* Parent) : TDeclaredFilterForm(ShadowFilter, Parent) {
  RepeatKind = rkSelection;
  RepeatUndoKind = ukImageMaskPaint;
  BorrowItemCaption(ParamControl("Style"), 1, "MenuFiltreProgressif");
  const std::vector<TLabel*> L = DeclaredLabels(*this);
  // The four labels are colour, opacity, DX and DY, in the record's order. With fewer, the base's
  // own layout stays.
  if (L.size() < 4) return;
  const int Left = ScaleValue(112);
  int Row = PlacePair(*this, ScaleValue(16), L[0], ParamControl("Colour"), L[1], ParamControl("Opacity"), Left);
  Row = PlacePair(*this, Row + ScaleValue(10), L[2], ParamControl("DX"), L[3], ParamControl("DY"), Left);
  ParamControl("Style")->move(Margin(), Row + ScaleValue(8));
  LayoutButtons();
}

void TShadowForm::ApplyFilter() {
  ClipToSelection = false;
  TEditContext* Ctx = Context();
  if (!Ctx) return;
  const TFilterValues V = Values();
  // Style 1 is the second radio item, the soft shadow; item 0 gives a hard edge.
  PaintShadow(*Ctx, WorkRect(), TColor(V.Color("Colour")), V.Get("Opacity"), V.Get("DX"), V.Get("DY"),
              V.Get("Style") == 1);
}

// ---- progressive contour -----------------------------------------------------------

TProgCtrForm::TProgCtrForm(QWidget* Parent) : TDeclaredFilterForm(ProgCtrFilter, Parent) {
  RepeatKind = rkNotInverted;
  RepeatUndoKind = ukImageMaskPaint;
  QWidget* Style = ParamControl("Style");
  BorrowItemCaption(Style, 1, "MenuFiltreFlou");
  BorrowItemCaption(Style, 2, "MenuFiltreDiffusion");
  const std::vector<TLabel*> L = DeclaredLabels(*this);
  if (L.size() < 2) return;
  // Only the colour and width labels count here, since the opacity belongs to the main track bar,
  // under which this row starts.
  const int Row = PlacePair(*this, Bottom(TBN) + ScaleValue(8), L[0], ParamControl("Colour"), L[1],
                            ParamControl("Thickness"), ScaleValue(112));
  QWidget* Outside = ParamControl("Outside");
  Outside->move(Margin(), Row + ScaleValue(8));
  Style->resize(Style->width(), ScaleValue(85));
  Style->move(Margin(), Bottom(Outside) + ScaleValue(8));
  LayoutButtons();
}

void TProgCtrForm::AfterShow() {
  auto* Outside = static_cast<TCheckBox*>(ParamControl("Outside"));
  const TEditContext* Ctx = Context();
  // An outer contour needs a selection to go round. The enabled state is set at each show because
  // the dialog is kept between shows and the selection may have changed.
  const bool Shown = Ctx && Ctx->SelectionShown();
  Outside->setEnabled(Shown);
  if (!Shown) {
    // Unticking the box here is not a user's change, so its signals are held back.
    QSignalBlocker Quiet(Outside);
    Outside->SetChecked(false);
  }
}

bool TProgCtrForm::CanPreview() {
  const TFilterValues V = Values();
  // An outer contour grows away from the area and needs no room inside it, so the thickness is
  // checked only for the inner one.
  if (V.Flag("Outside") || InnerContourFits(WorkRect(), V.Get("Thickness"))) return true;
  ShowMessageBox(UiTextTable.GetTrDldGlb2, mtWarning, mbOK);
  return false;
}

void TProgCtrForm::ApplyFilter() {
  // Off for the inner contour too, which brings back the outside of the selection itself.
  ClipToSelection = false;
  TEditContext* Ctx = Context();
  if (!Ctx) return;
  const TFilterValues V = Values();
  // A named local lasts until the method returns and so covers the whole of ApplyContour; an
  // unnamed temporary would be gone before the call.
  TRectShapeForApplication Rect(Ctx);
  ApplyContour(*Ctx, WorkRect(), TColor(V.Color("Colour")), V.Get("Opacity"), V.Get("Thickness"),
               V.Flag("Outside"), V.Get("Style"));
}

// ---- 3-D contour ---------------------------------------------------------------------

TBorder3DForm::TBorder3DForm(QWidget* Parent) : TDeclaredFilterForm(Border3DFilter, Parent) {
  RepeatKind = rkNotInverted;
  RepeatUndoKind = ukImage;
  BorrowCaption("Soften", "MenuFiltreAdoucir");
  BorrowCaption("Gradient", "MenuFiltreDegrade");
  auto* Position = static_cast<TRadioGroup*>(ParamControl("Position"));
  Position->SetColumns(2);
  QWidget* Light = ParamControl("Light");
  QWidget* Dark = ParamControl("Dark");
  auto* LightColour = static_cast<TColorEdit*>(ParamControl("LightColour"));
  auto* DarkColour = static_cast<TColorEdit*>(ParamControl("DarkColour"));
  const int M = Margin(), Left = ScaleValue(144);
  Light->move(M, ScaleValue(16));
  LightColour->move(M, Bottom(Light) + ScaleValue(4));
  Dark->move(Left, Light->y());
  DarkColour->move(Left, LightColour->y());
  // Both pipettes must exist before the click handlers are set below, as ColorCheckClick uses them
  // without a null check.
  LightPipette = AddColorSpeedButton(LightColour, true);
  DarkPipette = AddColorSpeedButton(DarkColour, false);
  const std::vector<TLabel*> L = DeclaredLabels(*this);
  // Unlike in the two dialogs above, missing labels skip only this part of the layout; the
  // handlers must still be installed.
  if (L.size() >= 2) {
    const int Row = PlacePair(*this, std::max(Bottom(LightColour), Bottom(DarkColour)) + ScaleValue(8), L[0],
                              ParamControl("Thickness"), L[1], ParamControl("Opacity"), Left);
    Position->move(M, Row + ScaleValue(8));
    QWidget* Soften = ParamControl("Soften");
    Soften->move(M, Bottom(Position) + ScaleValue(8));
    ParamControl("Gradient")->move(M, Bottom(Soften) + ScaleValue(2));
  }
  // Box is captured by value, so each handler keeps its own check box after the loop ends.
  for (QWidget* Box : {Light, Dark})
    static_cast<TCheckBox*>(Box)->OnClick = [this, Box] { ColorCheckClick(Box); };
  LayoutButtons();
}

void TBorder3DForm::ColorCheckClick(QObject* Sender) {
  const bool IsLight = Sender == ParamControl("Light");
  auto* Box = qobject_cast<TCheckBox*>(Sender);
  if (!Box) return;
  TSpeedButton* Pipette = IsLight ? LightPipette : DarkPipette;
  const bool On = Box->Checked();
  Pipette->setEnabled(On);
  // Down exactly when enabled: the group lets go of its down button for it.
  QButtonGroup* Group = Pipette->group();
  // An exclusive group does not let its checked button come up by itself, so exclusivity is lifted
  // while the states are set. Unticking the light box while its pipette is down then leaves no
  // button down.
  if (Group) Group->setExclusive(false);
  Pipette->SetDown(On);
  if (On && Group)
    for (QAbstractButton* Other : Group->buttons())
      if (Other != Pipette) Other->setChecked(false);
  if (Group) Group->setExclusive(true);
  ParamControl(IsLight ? "LightColour" : "DarkColour")->setEnabled(On);
  // Comes last, so that the change is reported once the buttons and colour edits already match the
  // box.
  ParamsChanged(true);
}

void TBorder3DForm::PipetteColor(TColor Color) {
  // With neither button down the picked colour is dropped. The null tests cover the time before
  // the constructor has made the buttons.
  if (LightPipette && LightPipette->Down())
    static_cast<TColorEdit*>(ParamControl("LightColour"))->SetColor(Color);
  else if (DarkPipette && DarkPipette->Down())
    static_cast<TColorEdit*>(ParamControl("DarkColour"))->SetColor(Color);
}

void TBorder3DForm::ApplyFilter() {
  TEditContext* Ctx = Context();
  if (!Ctx) return;
  // ClipToSelection is left as the base has it, because this effect paints only inside the work
  // rectangle.
  ApplyBorder3D(*Ctx, WorkRect(), Border3DParams(Values()));
}
