#pragma once
// The Layer menu's commands that the tools library adds to the command
// registry (document/Commands.h): "Dupliquer" so far.

// "Dupliquer": the active layer copied above itself under the next "#n"
// name; the layer tool is chosen and the new layer's creation is one undo
// step named after the command (kind 17). Nothing without an active picture.
void InstallLayerCommands();
