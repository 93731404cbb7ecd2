#pragma once
// One line of text stamped in a band across the top, the middle or the
// bottom of a picture: the band may be filled with a colour, drawn at an
// opacity, or added outside the picture, which then grows by its height.
// Text goes through the installed text renderer; without one the band is
// still made and filled.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"
#include "platform/CanvasTools.h"

enum TStampPosition : uint8_t { spTop, spCenter, spBottom };
enum TStampAlignment : uint8_t { saLeft, saCenter, saRight };

struct TStampOptions {
  std::string Text;  // with its macros
  TFont Font;        // name, size, colour and styles of the text
  TStampPosition Position = spBottom;
  TStampAlignment Alignment = saCenter;
  bool Background = true;
  TColor BackgroundColor = clBlack;
  bool Outside = true;  // never with spCenter: the caller keeps that rule
  int Opacity = 100;    // 10..100, used inside the picture only
};

// Text with its macros replaced, each everywhere and without regard to case,
// in this order: "<#n>" the file name without folder and extension, "<#ne>"
// with its extension, "<#d>" Date, "<#w>" Width, "<#h>" Height.
std::string ExpandCopyrightMacros(const std::string& Text, const std::string& FileName, const std::string& Date,
                                  int Width, int Height);

// The band's height for Font: the cell height of "M".
int StampTextHeight(const TFont& Font);

// Stamps Options.Text (its macros expanded on the picture as it stands once
// grown) onto Picture, which becomes 24-bit. Answers the rows added above
// the picture: h + 2 for a band outside at the top, else 0.
int StampCopyright(TBitmap& Picture, const std::string& FileName, const std::string& Date,
                   const TStampOptions& Options);
