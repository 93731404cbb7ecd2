#pragma once
// Writing an icon as a one-image .ico file at a chosen depth, building an
// icon from any picture, and classifying an icon's colours.
#include <memory>
#include <string>

#include "formats/icons/IconGraphic.h"

class TStream;

// Depth codes: 0 four bits, 1 eight bits, 2 24 bits, any other 32 bits. The
// mask is always written at one bit per pixel.
void WriteIconStream(TStream& stream, const TIconGraphic& icon, int depthCode);
// Through a temporary file renamed over the target.
void SaveIconFile(const std::string& fileName, const TIconGraphic& icon, int depthCode);

// 0 at most 16 colours, all standard Windows colours; 1 up to 256 colours (or
// at most 16 with some outside the standard ones); 2 more than 256, or no
// opaque pixel; 3 the icon uses its alpha channel. Raises EInvalidGraphic
// "Données invalides !" for an icon without a picture.
int GetIconColorClass(const TIconGraphic& icon);

// The picture centred on a black square of the edge length; the mask is
// transparent around it and where the picture has its transparent colour.
std::unique_ptr<TIconGraphic> CreateIconFromGraphic(const TBitmap& picture, int edge);
