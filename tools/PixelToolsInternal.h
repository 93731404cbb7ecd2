#pragma once
// What the pixel tools' units share: the press of a stroke that follows a
// layer grown by its snapshot, the first dab, the button's hint.
#include <string>

#include "platform/Types.h"

class QAction;
class TEditContext;
class TStrokeTool;
struct TStrokeSpec;

// Opens the stroke at client (X, Y); P is the press point in layer
// coordinates once the snapshot is taken. False when nothing opened.
bool BeginToolStroke(TEditContext& Ctx, const TStrokeSpec& Spec, int X, int Y, TPoint& P);
// The press's dab, finished and repainted.
void StampFirstDab(TStrokeTool& Tool, TPoint P);
std::string ToolHint(const QAction* Button);
