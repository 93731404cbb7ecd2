#pragma once
// Text of the software canvas drawn with QPainter straight onto the bitmap's
// rows.
#include <QFont>

#include "platform/CanvasTools.h"

// Makes every TCanvas draw and measure text through Qt (needs a
// QGuiApplication).
void InstallQtTextRenderer();
// The Qt font a TFont stands for (letter spacing and orientation apart).
QFont QtFontFor(const TFont& font);
