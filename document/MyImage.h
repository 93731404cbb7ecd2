#pragma once
// The view with a selection mode, between the view base and the layered
// document. So far it holds what the layered document needs of it (the mode,
// the selection control attached to the view) and the arrow keys' scrolling;
// the drawing of shapes with the mouse comes here later.
#include "document/MyCustomImage.h"

enum TSelMode { smNone, smShape, smLine, smMoveLayer };

// The live selection attached to a view, as the view and the document see it.
class TViewSelection {
 public:
  virtual ~TViewSelection() = default;
  virtual bool IsVisible() const = 0;
  // The outline is drawn into the layered document's composition buffer.
  virtual bool BufferedOutline() const = 0;
  // Shifts the composition buffer's pixels by (DX, DY), without wrapping.
  virtual void ScrollBuffer(int DX, int DY) = 0;
  // The composition buffer was made anew: the outline goes back into it.
  virtual void RedrawBufferedOutline() = 0;
};

class TMyImage : public TMyCustomImage {
 public:
  TSelMode SelectionMode = smNone;
  // Set by the selection control when it attaches itself; not owned.
  TViewSelection* SelectionControl = nullptr;

  // With KeyScroll and no selection shown, an arrow scrolls by 3 pixels (24
  // with Shift or Caps Lock).
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
};
