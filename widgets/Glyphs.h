#pragma once
// Small glyphs the program draws itself on speed buttons.
class QImage;
class TSpeedButton;

// The 16 x 16 pictures of the main window's image list that the dialogs'
// buttons borrow: 1 the Open command, 3 the explorer's folder, 40 and 41 an
// anchor place and the chosen one, 52 the Replace colour command (a pipette);
// a null image for any other index.
QImage ImageListGlyph(int imageIndex);

// Height of a small glyph button beside an edit: the text height of the main
// window's font, 8 plain borders, and 2 more on Vista or later.
int GlyphButtonHeight();
// The button shows glyph imageIndex of the image list (disabled look drawn
// from it), becomes GlyphButtonHeight high and, on Vista or later, moves up
// by one pixel.
void SetSpeedButtonGlyph(int imageIndex, TSpeedButton* button);
void SetOpenGlyph(TSpeedButton* button);

// The folder of the browse buttons beside folder fields.
void SetFolderGlyph(TSpeedButton* button);
// The pipette of the colour-picking buttons.
void SetPipetteGlyph(TSpeedButton* button);
// Glyph imageIndex as the button's icon, its size unchanged.
void SetGlyphImage(int imageIndex, TSpeedButton* button);
