#pragma once
// The icon export: the active image as a one-image .ico of 16, 32, 48 or 64
// pixels square at 4, 8 or 24 bits, after a preview of each size.
#include <string>

#include "platform/Bitmap.h"
#include "widgets/DlgMain.h"

class TButton;
class TImage;
class TMyImageLayered;
class TPanel;
class TRadioButton;
class TRadioGroup;

constexpr int IconSizes[4] = {16, 32, 48, 64};

// The preview of each size: the image fitted into the square, proportions
// kept. A background with a key colour keeps it exact (nearest pixels) and
// transparent; every other image is resized filtered, opaque.
void BuildIconPreviews(TMyImageLayered& Doc, TBitmap (&Previews)[4]);
// The depth choice the image's colours impose, else Current.
int IconDepthForColors(int ColorCount, int Current);
// The preview centred in an Edge x Edge icon, written at the depth code
// (0 four bits, 1 eight bits, 2 24 bits) through a temporary file.
void ExportIcon(const TBitmap& Preview, int Edge, int DepthCode, const std::string& FileName);

class TIconForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TIconForm(QWidget* Parent = nullptr);

  TRadioButton* RB16;
  TRadioButton* RB32;
  TRadioButton* RB48;
  TRadioButton* RB64;
  TPanel* Panel16;
  TPanel* Panel32;
  TPanel* Panel48;
  TPanel* Panel64;
  TImage* Image16;
  TImage* Image32;
  TImage* Image48;
  TImage* Image64;
  TRadioGroup* RGFormat;
  TButton* BSauver;
  TButton* BAnnuler;

  // Set by the command before each showing.
  TMyImageLayered* Document = nullptr;
  std::string FileName;    // the image's file
  std::string SaveFolder;  // the main window's save folder

  TBitmap Previews[4];
  int ChosenSize() const;
  void BSauverClick();

 protected:
  void AfterShow() override;
};

TIconForm& IconForm();
