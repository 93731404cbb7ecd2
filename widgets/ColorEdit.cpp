/*
 * A colour field made of a swatch and a drop button. The swatch's picker holds the colour, and
 * SetColor, the palette and the dialogs all work through it, so its OnChange is the one place that
 * updates the tooltip and tells the owner. A swatch click opens a colour dialog, or the palette
 * when there is none. The dialog host and the shared texts are common to all the edits.
 */
#include "widgets/ColorEdit.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>

#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "widgets/ColorDialogHost.h"
#include "widgets/ColorPicker.h"
#include "widgets/FoncUtils.h"
#include "widgets/PrevNextButton.h"
#include "widgets/ThemeFlags.h"

namespace {
std::string SharedCustomText, SharedDefaultText;
constexpr int kButtonWidth = 15;
TColorDialogHost* InstalledColorDialogHost = nullptr;
}  // namespace

void InstallColorDialogHost(TColorDialogHost* Host) { InstalledColorDialogHost = Host; }

TColorDialogHost* CurrentColorDialogHost() { return InstalledColorDialogHost; }

// The shared texts are read when an edit is constructed, so set them first; edits that already
// exist keep what they have.
void SetColorEditTexts(const std::string& customText, const std::string& defaultText) {
  SharedCustomText = customText;
  SharedDefaultText = defaultText;
}

TColorEdit::TColorEdit(QWidget* parent, const char* name) : TThemedCustomControl(parent) {
  setObjectName(QString::fromUtf8(name ? name : ""));
  setFocusPolicy(Qt::StrongFocus);
  SetBorderStyle(bsSingle);
  FDropButton = new TPrevNextButton(this, nullptr);
  FDropButton->SetStyle(stDown);
  FDropButton->OnClick = [this] { DropPalette(); };
  FPicker = new TColorPicker(this, nullptr);
  FPicker->Transparent = true;
  FPicker->IndicatorBorder = ibFlat;
  FPicker->ClickDropDown = false;
  FPicker->AnchorToParent = true;
  FPicker->ShowHint = false;
  FPicker->SetCustomText(SharedCustomText);
  FPicker->SetDefaultText(SharedDefaultText);
  FPicker->OnClick = [this] { SwatchClick(); };
  FPicker->OnChange = [this] {
    FPicker->setToolTip(QStr(ColorToHexText(FPicker->SelectionColor(), true)));
    // FQuiet silences only the owner's OnChange; the tooltip follows the colour either way.
    if (!FQuiet && OnChange) OnChange();
  };
  resize(80, GetPreferredHeight());
  if (TForm* form = OwnerForm(parent)) form->RegisterComponent(this);
}

TColor TColorEdit::Color() const { return FPicker->SelectionColor(); }

void TColorEdit::SetColor(TColor value) {
  if (value != FPicker->SelectionColor()) FPicker->SetSelectionColor(value);
}

std::string TColorEdit::CustomText() const { return FPicker->CustomText(); }
void TColorEdit::SetCustomText(const std::string& value) {
  // A shared text takes precedence: once one is set, the text given for a single edit is ignored.
  if (SharedCustomText.empty()) FPicker->SetCustomText(value);
}
std::string TColorEdit::DefaultText() const { return FPicker->DefaultText(); }
void TColorEdit::SetDefaultText(const std::string& value) {
  if (SharedDefaultText.empty()) FPicker->SetDefaultText(value);
}

void TColorEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  UpdateButton();
}

void TColorEdit::UpdateButton() {
  // Read-only disables the drop button but leaves the picker enabled, which is why SwatchClick,
  // DropPalette and keyPressEvent test FReadOnly themselves.
  FDropButton->setEnabled(isEnabled() && !FReadOnly);
  FPicker->setEnabled(isEnabled());
}

void TColorEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) UpdateButton();
  TThemedCustomControl::changeEvent(event);
}

void TColorEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The client area is read after this correction, so that the children are placed for the final
  // height.
  if (height() < GetPreferredHeight()) resize(width(), GetPreferredHeight());
  const QRect client = ClientRect();
  // QRect's right() is the last pixel inside, hence the + 1. With a client left of 2 and width of
  // 76, right() is 77 and the button starts at 63; the picker takes 61 pixels, or 60 with themes,
  // which leaves a one-pixel gap.
  FDropButton->setGeometry(client.right() + 1 - kButtonWidth, client.top(), kButtonWidth, client.height());
  FPicker->setGeometry(client.left(), client.top(), client.width() - kButtonWidth - (ThemesActive ? 1 : 0),
                       client.height());
  FPicker->SetMargin(ThemesActive ? 0 : 1);
}

void TColorEdit::PaintClient(QPainter& painter) {
  painter.fillRect(QRect(QPoint(0, 0), ClientRect().size()), ToQColor(clWindow));
}

void TColorEdit::DropPalette() {
  setFocus();
  if (FReadOnly || PaletteChangedRecently()) return;
  FPicker->SetDroppedDown(true);
}

void TColorEdit::SwatchClick() {
  setFocus();
  if (FReadOnly) return;
  // Without a dialog of its own the edit asks the installed host, and with no host either it drops
  // the palette. Cancelling in the host leaves the colour as it was.
  if (!ColorDialog) {
    TColor chosen = Color();
    if (TColorDialogHost* host = CurrentColorDialogHost()) {
      if (host->ExecuteColorDialog(chosen)) SetColor(chosen);
    } else {
      DropPalette();
    }
    return;
  }
  // A TColor may name a system colour, so it is resolved to plain RGB before its channels are
  // read.
  const TColor current = ColorToRGB(Color());
  ColorDialog->setCurrentColor(QColor(GetRValue(current), GetGValue(current), GetBValue(current)));
  if (ColorDialog->exec() != QDialog::Accepted) return;
  QApplication::processEvents();
  const QColor c = ColorDialog->selectedColor().isValid() ? ColorDialog->selectedColor() : ColorDialog->currentColor();
  SetColor(RGB(c.red(), c.green(), c.blue()));
}

void TColorEdit::keyPressEvent(QKeyEvent* event) {
  TThemedCustomControl::keyPressEvent(event);
  if ((event->key() == Qt::Key_Right || event->key() == Qt::Key_Down) && !FReadOnly) DropPalette();
}

std::string TColorEdit::RememberedText() const { return ColorToHexText(Color(), true); }

void TColorEdit::RestoreRememberedText(const std::string& text, bool quiet) {
  // Quiet covers just this one SetColor; the flag is cleared afterwards so that later changes are
  // reported again.
  FQuiet = quiet;
  SetColor(ColorFromText(text, clBlack, true));
  FQuiet = false;
}
