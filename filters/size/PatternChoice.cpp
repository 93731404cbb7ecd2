/*
 * Builds and drives a check box, a read-only name field and a button that together pick a pattern
 * file. Clicking the field or the button leads to Choose, which stores the full name through
 * SetFile; clicking the box leads to CheckClick, which may ask for a file and then updates what is
 * enabled.
 */
#include "filters/size/PatternChoice.h"

#include <QFontMetrics>
#include <QSignalBlocker>
#include <algorithm>

#include "platform/qt/Forms.h"
#include "formats/hub/BmpOE2.h"
#include "widgets/Glyphs.h"

namespace {
constexpr int RowHeight = 21;
void SetQuiet(TCheckBox* B, bool On) {
  // Unchecking from CheckClick must not raise another click.
  const QSignalBlocker Quiet(B);
  B->SetChecked(On);
}
}  // namespace

TClickFilter::TClickFilter(QWidget* Watched, std::function<void()> Click, QEvent::Type On)
    : QObject(Watched), FClick(std::move(Click)), FOn(On) {
  // The watched control is also the filter's parent and deletes it, so callers need not keep the
  // pointer.
  Watched->installEventFilter(this);
}

bool TClickFilter::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == FOn && static_cast<QWidget*>(Watched)->isEnabled()) FClick();
  return QObject::eventFilter(Watched, Event);
}

TPatternChoice::TPatternChoice(QWidget* Parent, int X, int Y, int Width) {
  CBMotif = new TCheckBox(Parent, "CBMotif");
  CBMotif->setText(QStr("Motif de fond :"));
  CBMotif->move(X, Y + 2);
  CBMotif->adjustSize();
  EdiMotif = new TEdit(Parent, "EdiMotif");
  EdiMotif->setReadOnly(true);
  EdiMotif->setGeometry(X, Y + 24, Width - 26, RowHeight);
  new TClickFilter(EdiMotif, [this] { Choose(); });
  SBMotif = new TSpeedButton(Parent, "SBMotif");
  SBMotif->setCheckable(false);
  SBMotif->setGeometry(X + Width - 23, Y + 24, 23, RowHeight);
  SetOpenGlyph(SBMotif);
  CBMotif->OnClick = [this] { CheckClick(); };
  SBMotif->OnClick = [this] { Choose(); };
}

void TPatternChoice::SetFile(const std::string& Name) {
  FileName = Name;
  const QFontMetrics M(EdiMotif->font());
  // The field shows a shortened name; FileName and the tool tip keep it whole.
  EdiMotif->setText(M.elidedText(QStr(Name), Qt::ElideMiddle, std::max(20, EdiMotif->width() - 8)));
  EdiMotif->setToolTip(QStr(Name));
}

void TPatternChoice::Choose() {
  std::string Name;
  ChoosePatternFile(Name);
  if (!Name.empty()) SetFile(Name);
}

void TPatternChoice::CheckClick() {
  if (CBMotif->Checked() && FileName.empty()) {
    Choose();
    if (FileName.empty()) SetQuiet(CBMotif, false);
  }
  UpdateEnabled();
}

void TPatternChoice::UpdateEnabled() {
  const bool On = CBMotif->isEnabled() && CBMotif->Checked();
  EdiMotif->setEnabled(On);
  SBMotif->setEnabled(On);
}
