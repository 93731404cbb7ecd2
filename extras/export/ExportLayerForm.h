#pragma once
// The layer export: the active layer alone, at its own size and with its
// mask as transparency, into a PNG, TIFF, BMP or GIF file.
#include <functional>
#include <string>

#include "platform/Bitmap.h"
#include "widgets/DlgMain.h"

class TButton;
class TLayerItem;
class TRadioGroup;

enum TLayerExportFormat { lefPng = 0, lefTiff = 1, lefBmp = 2, lefGif = 3 };

// ".png", ".tif", ".bmp", ".gif".
std::string LayerExportExtension(int Format);
// The layer's display name with the format's extension in place of the part
// after its last dot; every "/" becomes "_", so the name stays a file name.
std::string LayerExportName(const std::string& DisplayName, int Format);
// Writes Picture (24 bits) through a temporary file; with a mask (0 opaque,
// 255 transparent) the file carries it as alpha (PNG, TIFF, 32-bit BMP) or as
// the transparent key colour (GIF). Raises on failure.
void ExportLayerPicture(const TBitmap& Picture, const TBitmap* Mask, int Format, const std::string& FileName);

class TExportLayerForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TExportLayerForm(QWidget* Parent = nullptr);

  TRadioGroup* RGFormat;
  TButton* BOk;
  TButton* BAnnuler;

  // Set by the command before each showing.
  TLayerItem* Layer = nullptr;
  std::string SaveFolder;
  std::function<void()> BeginBusy, EndBusy;

  // The name chosen by the last confirmed press.
  std::string ChosenFile;
  void BOkClick();
  // Writes the layer into ChosenFile; false after the error message.
  bool Export();
};

TExportLayerForm& ExportLayerForm();
