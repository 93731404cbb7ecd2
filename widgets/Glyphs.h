#pragma once
// Small glyphs the program draws itself on speed buttons.
class TSpeedButton;

// The pipette of the colour-picking buttons.
void SetPipetteGlyph(TSpeedButton* button);
