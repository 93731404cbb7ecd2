#pragma once
// What document code asks of the main window about the active image window:
// its document, layers palette and history, and the settings and selection
// state that decide how a command touches the active layer. The main window
// implements it and installs it at start-up.
#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TLayerNavigator;
class TMyImageLayered;
class TUndoList;

class TActiveDocumentHost {
 public:
  virtual ~TActiveDocumentHost() = default;
  // Null when no image window is open.
  virtual TMyImageLayered* GetActiveImage() = 0;
  virtual TLayerNavigator* GetLayerNavigator() = 0;
  virtual TUndoList* GetUndoList() = 0;
  // The AlphaDraw setting is on and the active layer has a mask.
  virtual bool IsAlphaDrawActive() = 0;
  // In active-layer coordinates: the selection rectangle (the whole layer
  // when the selection is inverted), or the layer's bounds without a selection.
  virtual TRect GetWorkRect() = 0;
  // AutoExpandLayer is on and the command of this undo kind reaches outside
  // the active layer.
  virtual bool NeedsLayerExpansion(int Kind) = 0;
  // The copies of the target layer taken when an undoable action begins.
  virtual TBitmap& BeforeImage() = 0;
  virtual TBitmap& BeforeMask() = 0;
};

void InstallActiveDocumentHost(TActiveDocumentHost* Host);
TActiveDocumentHost* CurrentActiveDocumentHost();
using TScopedActiveDocumentHost =
    TScopedInstall<TActiveDocumentHost, InstallActiveDocumentHost, CurrentActiveDocumentHost>;
