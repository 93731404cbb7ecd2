#pragma once
// Small glyphs the program draws itself on speed buttons.
class TSpeedButton;

// The folder of the browse buttons beside folder fields.
void SetFolderGlyph(TSpeedButton* button);
// The pipette of the colour-picking buttons.
void SetPipetteGlyph(TSpeedButton* button);
