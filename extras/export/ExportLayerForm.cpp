/*
 * Exports one layer, with its mask as transparency, to a PNG, TIFF, BMP or GIF file. A click on
 * the export button proposes a name, asks for the path, stores it in ChosenFile and closes the
 * dialog before Export writes the picture. ExportLayerPicture lets its exceptions through; Export
 * turns them into a message and makes sure the busy state ends first. The radio group's index is
 * the format number used throughout.
 */
#include "extras/export/ExportLayerForm.h"

#include <QPointer>
#include <algorithm>
#include <cctype>

#include "document/LayerList.h"
#include "formats/bmp/BitmapGraphic.h"
#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "formats/png/PngObject.h"
#include "formats/tiff/TiffUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/AlphaSplit.h"
#include "shell/LangLoader.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

QPointer<TExportLayerForm> TheForm;
// The order must match both the items of RGFormat and TLayerExportFormat, since one index serves
// all three.
constexpr const char* FormatItems[] = {"PNG", "TIFF", "BMP", "GIF"};

}  // namespace

std::string LayerExportExtension(int Format) {
  // The format is clamped, so 7 is treated as GIF. The cut to three letters applies before the dot
  // is added: "TIFF" gives ".TIF", lowered below to ".tif".
  std::string E = "." + std::string(FormatItems[std::clamp(Format, 0, 3)]).substr(0, 3);
  for (char& C : E) C = char(std::tolower(static_cast<unsigned char>(C)));
  return E;
}

std::string LayerExportName(const std::string& DisplayName, int Format) {
  std::string Name = DisplayName;
  std::replace(Name.begin(), Name.end(), '/', '_');
  // A dot inside the layer's name starts the part that is replaced: "Sky/1.5" as PNG becomes
  // "Sky_1.5", then "Sky_1.png".
  return ChangeFileExt(Name, LayerExportExtension(Format));
}

void ExportLayerPicture(const TBitmap& Picture, const TBitmap* Mask, int Format, const std::string& FileName) {
  const bool Masked = Mask && !Mask->Empty();
  TBitmap P(Picture);
  // The conversion is done on a copy, so the layer's own picture keeps its pixel format.
  P.SetPixelFormat(pf24bit);
  switch (Format) {
    case lefPng: {
      TPNGObject Png;
      if (Masked) {
        BitmapToPngAlpha(P, *Mask, Png, false);
      } else {
        Png.FilterSet = pfNone;
        Png.Assign(P);
      }
      Png.SaveToFile(FileName);
      break;
    }
    case lefTiff:
    case lefBmp: {
      TBitmap Out;
      if (Masked)
        MergeAlpha32(P, *Mask, Out, false);
      else
        Out.Assign(P);
      if (Format == lefTiff) {
        TTiffImage Tiff;
        Tiff.Assign(Out);
        Tiff.SaveToFile(FileName);
      } else {
        TBitmapGraphic(Out).SaveToFile(FileName);
      }
      break;
    }
    // Takes lefGif and also any number outside the enumeration.
    default: {
      TGIFImage Gif;
      if (Masked) {
        TBitmap Copy;
        PrepareGifBitmapWithMask(P, *Mask, Copy, 0, true);
        Gif.ReductionMethod = 0;
        Gif.Assign(Copy);
        // Done after Assign, which makes the frame that index 0 refers to.
        SetGifTransparentColor(Gif, 0, DefaultKeyColor);
      } else {
        Gif.ReductionMethod = 7;
        Gif.DitherMethod = 1;
        Gif.Assign(P);
      }
      Gif.SaveToFile(FileName);
      break;
    }
  }
}

TExportLayerForm::TExportLayerForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("ExportLayerForm");
  setWindowTitle("Exporter le calque");
  RGFormat = new TRadioGroup(this, "RGFormat");
  RGFormat->setTitle(QString::fromUtf8(" Format d'export "));
  RGFormat->SetItems({"PNG", "TIFF", "BMP", "GIF"});
  RGFormat->SetItemIndex(0);
  SetBounds(RGFormat, 12, 8, 185, 105);
  BOk = new TButton(this, "BOk");
  BOk->SetCaption("Exporter");
  BOk->Default = true;
  SetBounds(BOk, 204, 14, 75, 25);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BAnnuler->Cancel = true;
  SetBounds(BAnnuler, 204, 46, 75, 25);
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->OnClick = [this] { BOkClick(); };
  SetClientSize(291, 125);
}

void TExportLayerForm::BOkClick() {
  if (!Layer) return;
  // A negative index, meaning no choice, becomes 0, which is PNG.
  const int Format = std::max(0, RGFormat->ItemIndex());
  const std::string Proposed = LayerExportName(Layer->GetDisplayName(), Format);
  const std::string Chosen = SaveDialogForExtension(Proposed, FormatItems[Format], SaveFolder, StdStr(windowTitle()));
  if (Chosen.empty()) return;
  // Must be set before Export, which reads the path from here and returns false when it is empty.
  ChosenFile = Chosen;
  CloseOk();
  Export();
}

bool TExportLayerForm::Export() {
  if (!Layer || ChosenFile.empty()) return false;
  if (BeginBusy) BeginBusy();
  try {
    // An empty mask is passed as null, so the picture is written without transparency.
    ExportLayerPicture(Layer->Image, Layer->Mask.Empty() ? nullptr : &Layer->Mask,
                       std::max(0, RGFormat->ItemIndex()), ChosenFile);
  } catch (const std::exception&) {
    // Busy ends before the message box, which waits for the user.
    if (EndBusy) EndBusy();
    ShowMessageBox(Format(GetOeMsgErrorSaving, {ChosenFile}), mtError, mbOK);
    return false;
  }
  if (EndBusy) EndBusy();
  return true;
}

TExportLayerForm& ExportLayerForm() {
  // The guarded pointer becomes null if the form is destroyed, and the next call then makes a new
  // one.
  if (!TheForm) {
    TExportLayerForm* F = nullptr;
    TheForm = CreateDialogOnce(F);
  }
  return *TheForm;
}
