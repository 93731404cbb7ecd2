#pragma once
// The system clipboard through QClipboard: a copy is offered as an image
// (Qt hands it out as PNG and the other usual image types); a paste reads
// any raster image Qt can decode, and an SVG ("image/svg+xml") as the
// vector picture.
#include <QByteArray>
#include <memory>

#include "platform/Clipboard.h"

// Makes CurrentClipboard() the application's clipboard (needs a
// QGuiApplication).
void InstallQtClipboard();
// The vector picture of SVG bytes; null when they are not a drawable SVG.
std::unique_ptr<TMyMetaFile> SvgMetafile(const QByteArray& Svg);
