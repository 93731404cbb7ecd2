#pragma once
// The cell, tile, frame, ripple and radial mask dialogs over the records of
// CellFilters.h. Those that draw an outline keep the result out of the base's
// clipping: they clip it themselves, then stroke the selection over it.
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "filters/dialogs/CellFilters.h"
#include "filters/dialogs/FilterDialogs.h"

class TCellFilterForm : public TDeclaredFilterForm {
 protected:
  TCellFilterForm(const TDialogFilter& Filter, QWidget* Parent) : TDeclaredFilterForm(Filter, Parent) {}

  // True when the test passes; otherwise the too-small warning, and false.
  bool Warn(bool Fits) const;
  // The main track bar's cells fit twice into the work rectangle each way.
  bool HalfSizeTest() const;
  // The pixels outside the selection come back, then the selection's outline
  // (a frame around the layer when none is shown) in Colour.
  void ClipAndOutline(TColor Colour, int Width) const;
  // Only the pixels outside the selection come back.
  void RestoreOutside() const;
  // The layer's mask while alpha-draw is on, else null.
  TBitmap* AlphaDrawMask() const;

  // Layout: Id's control and its label right of Anchor's and its label's, Gap apart;
  // as wide as the room to the right margin when asked.
  void SetBeside(const std::string& Id, const std::string& Anchor, int Gap, bool ToRightMargin = false);
  // The controls again under Above, each Gap under the one before, then the buttons.
  void Restack(const QWidget* Above, std::initializer_list<std::pair<std::string, int>> Controls);
};

class TTilesForm : public TCellFilterForm {
 public:
  explicit TTilesForm(QWidget* Parent = nullptr) : TCellFilterForm(TilesFilter, Parent) {}
  void ApplyFilter() override;
};

class TMosaicForm : public TCellFilterForm {
 public:
  explicit TMosaicForm(QWidget* Parent = nullptr);
  bool CanPreview() override { return HalfSizeTest(); }
  void ApplyFilter() override;
  void ContoursClick();
};

class TPuzzleForm : public TCellFilterForm {
 public:
  explicit TPuzzleForm(QWidget* Parent = nullptr);
  bool CanPreview() override { return HalfSizeTest(); }
  void AfterShow() override;
  void ApplyFilter() override;
  void ReliefClick();

 private:
  void UpdateColour();
};

class TGridForm : public TCellFilterForm {
 public:
  explicit TGridForm(QWidget* Parent = nullptr);
  bool CanPreview() override { return HalfSizeTest(); }
  void ApplyFilter() override;
};

class TCrossPointForm : public TCellFilterForm {
 public:
  explicit TCrossPointForm(QWidget* Parent = nullptr);
  bool CanPreview() override { return HalfSizeTest(); }
  void AfterShow() override;
  void ApplyFilter() override;
  void StyleChange();

 private:
  void UpdateThickness();
};

// The frames follow the work rectangle, not the selection's shape.
class TFrameForm : public TCellFilterForm {
 public:
  explicit TFrameForm(QWidget* Parent = nullptr) : TFrameForm(FrameFilter, Parent) {}
  bool CanPreview() override;
  void ApplyFilter() override;

 protected:
  TFrameForm(const TDialogFilter& Filter, QWidget* Parent);
};

class TSlideForm : public TFrameForm {
 public:
  explicit TSlideForm(QWidget* Parent = nullptr);
  void ApplyFilter() override;
};

class TButton3DForm : public TCellFilterForm {
 public:
  explicit TButton3DForm(QWidget* Parent = nullptr);
  bool CanPreview() override;
  void ApplyFilter() override;
};

class TFrame3DForm : public TCellFilterForm {
 public:
  explicit TFrame3DForm(QWidget* Parent = nullptr);
  bool CanPreview() override;
  void ApplyFilter() override;
};

class TRippleForm : public TCellFilterForm {
 public:
  explicit TRippleForm(QWidget* Parent = nullptr) : TCellFilterForm(RippleFilter, Parent) {}
};

// Takes no colours picked on the image.
class TRadialMaskForm : public TCellFilterForm {
 public:
  explicit TRadialMaskForm(QWidget* Parent = nullptr);
};

// The Filter menu items of these dialogs that the menu wires now (the four
// frames' items come with the frame commands): the dialog command road with
// each item's undo kind.
std::span<const TFilterDialogCommand> CellDialogCommands();
// Adds their registry rows (the dialog road, each item's undo kind, the
// dialog's parameter record); InstallFilterCommands calls it.
void InstallCellDialogCommands();
// The undo kind a dialog's command opens: 10 for the grid, the plain frame
// and the slide (picture and mask under alpha-draw), else 7.
TUndoKind CellDialogUndoKind(const TDialogFilter& Filter);
