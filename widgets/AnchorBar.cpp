/*
 * Lays out the button grid and shows the chosen code through the glyphs alone. A click passes its
 * button's tag to SetAnchor and then calls OnChange.
 */
#include "widgets/AnchorBar.h"

#include <string>

#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "widgets/Glyphs.h"

namespace {
constexpr int ButtonSize = 23;
constexpr int PlaceImage = 40, ChosenImage = 41;
}  // namespace

TAnchorBar::TAnchorBar(QWidget* parent, const char* name) : QWidget(parent) {
  setObjectName(name);
  for (int code = 0; code < 9; ++code) {
    const std::string buttonName = "TB" + std::to_string(code);
    auto* b = new TSpeedButton(this, buttonName.c_str());
    SetTag(b, code);
    b->setCheckable(false);  // the images show the choice
    // Code 5 falls in column 2, row 1, at x 46 and y 23.
    b->setGeometry((code % 3) * ButtonSize, (code / 3) * ButtonSize, ButtonSize, ButtonSize);
    b->OnClick = [this, b] { ButtonClick(b); };
    FButtons[size_t(code)] = b;
  }
  resize(3 * ButtonSize, 3 * ButtonSize);
  // Must follow the loop, because SetAnchor goes through all the entries of FButtons.
  SetAnchor(4);
}

void TAnchorBar::SetAnchor(int code) {
  if (code < 0 || code > 8) return;
  FAnchor = code;
  for (TSpeedButton* b : FButtons) SetGlyphImage(Tag(b) == code ? ChosenImage : PlaceImage, b);
}

void TAnchorBar::ButtonClick(TSpeedButton* button) {
  SetAnchor(Tag(button));
  if (OnChange) OnChange();
}
