#pragma once
// A one-line field showing a colour: a click on the swatch opens the colour
// dialog, the drop button (or Right, Down) drops the palette.
#include <functional>
#include <string>

#include "platform/Types.h"
#include "widgets/RememberedControl.h"
#include "widgets/ThemedControl.h"

class QColorDialog;
class TColorPicker;
class TPrevNextButton;

class TColorEdit : public TThemedCustomControl, public TRememberedControl {
  Q_OBJECT
 public:
  TColorEdit(QWidget* parent, const char* name);

  TColor Color() const;
  void SetColor(TColor value);
  std::string CustomText() const;
  // Ignored once the shared texts are set.
  void SetCustomText(const std::string& value);
  std::string DefaultText() const;
  void SetDefaultText(const std::string& value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  QColorDialog* ColorDialog = nullptr;  // not owned
  std::function<void()> OnChange;

  int GetPreferredHeight() const { return EditBoxHeight(); }
  TColorPicker* Picker() const { return FPicker; }
  TPrevNextButton* DropButton() const { return FDropButton; }
  // What the drop button and the arrow keys do.
  void DropPalette();

  std::string RememberedText() const override;
  void RestoreRememberedText(const std::string& text, bool quiet) override;

 protected:
  void PaintClient(QPainter& painter) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SwatchClick();
  void UpdateButton();
  TColorPicker* FPicker;
  TPrevNextButton* FDropButton;
  bool FReadOnly = false;
  bool FQuiet = false;
};

// The custom and default texts of every colour edit created afterwards.
void SetColorEditTexts(const std::string& customText, const std::string& defaultText);
