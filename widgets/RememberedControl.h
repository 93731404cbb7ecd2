#pragma once
// What the dialog memory needs of the program's own controls. A control that
// implements it is remembered like the standard ones.
//   spin edit: the value in decimal; float spin edit: the value with "." (read
//   with "." or ","); colour edit: ColorToHexText(color, true), read with
//   ColorFromText(text, clBlack, true); direction: decimal; special edit: the
//   selected index with a drop-down menu, else the text, taken only when the
//   file (tag -772) or the folder (tag -773) exists.
#include <string>

class TRememberedControl {
 public:
  virtual ~TRememberedControl() = default;
  virtual std::string RememberedText() const = 0;
  // quiet: without the change event.
  virtual void RestoreRememberedText(const std::string& text, bool quiet) = 0;
};

// Integer and float spin edits. Their tag holds the value to fall back on
// when the text is left empty.
class TSpinEditControl : public TRememberedControl {
 public:
  virtual double SpinValue() const = 0;
  virtual bool IsTextEmpty() const = 0;
  // Within the bounds; quiet: without the change event.
  virtual void SetSpinValue(double value, bool quiet) = 0;
};
