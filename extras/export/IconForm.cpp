/*
 * Turns a document into a one-image square icon at a size and depth the user picks. On showing,
 * the document is flattened into its own Picture, which is then scaled into four previews held by
 * the form. Those bitmaps, not the document, are what the export writes, so AfterShow has to run
 * before BSauverClick. A background key colour is carried from the flattening through the resizing
 * to the display, so that see-through pixels stay recognisable.
 */
#include "extras/export/IconForm.h"

#include <QPixmap>
#include <QPointer>

#include "document/MyImageLayered.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "formats/icons/IconUtils.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtBitmap.h"
#include "raster/pixels/Geometry.h"
#include "raster/resample/Resize24.h"
#include "shell/LangLoader.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

QPointer<TIconForm> TheForm;

// A transparent key colour is kept by flattening over it: the background's
// keyed pixels then show it, and the layers above cover it where they lie.
void FlattenKeepingKey(TMyImageLayered& Doc, TColor Key) {
  // The document's own background colour is only borrowed: it is put back on both the normal and
  // the failing path, and the exception goes on to the caller.
  const TColor Saved = Doc.FlattenBackground;
  Doc.FlattenBackground = Key;
  try {
    Doc.FlattenToPicture(false);
  } catch (...) {
    Doc.FlattenBackground = Saved;
    throw;
  }
  Doc.FlattenBackground = Saved;
}

// The preview as the screen shows it: the key colour see-through.
QImage ShownImage(const TBitmap& P) {
  QImage I = BitmapToImage(P).convertToFormat(QImage::Format_ARGB32);
  if (!P.Transparent()) return I;
  const TColor K = P.TransparentColor();
  // TColor holds red in its low byte while QRgb holds it in bits 16 to 23, so the channels are
  // taken apart: 0x0000FF becomes qRgb(255, 0, 0). Alpha is masked out of the comparison below.
  const QRgb Key = qRgb(int(K & 0xFF), int((K >> 8) & 0xFF), int((K >> 16) & 0xFF));
  for (int y = 0; y < I.height(); ++y) {
    auto* Row = reinterpret_cast<QRgb*>(I.scanLine(y));
    for (int x = 0; x < I.width(); ++x)
      if ((Row[x] & 0xFFFFFF) == (Key & 0xFFFFFF)) Row[x] = 0;
  }
  return I;
}

}  // namespace

// Overwrites Doc.Picture as a side effect. A document without layers leaves both Picture and the
// previews untouched.
void BuildIconPreviews(TMyImageLayered& Doc, TBitmap (&Previews)[4]) {
  if (Doc.Layers.GetCount() == 0) return;
  const TBitmap& Background = Doc.Layers.GetItem(0).Image;
  const bool Keyed = Background.Transparent();
  if (Keyed)
    FlattenKeepingKey(Doc, Background.TransparentColor());
  else
    Doc.FlattenToPicture(false);
  const TBitmap& Flat = Doc.Picture;
  for (int i = 0; i < 4; ++i) {
    int W = Flat.Width(), H = Flat.Height();
    // W and H start from the full size on each turn and are changed in place: 200 x 100 fitted
    // into 32 gives 32 x 16.
    FitSizeInBox(W, H, IconSizes[i], IconSizes[i]);
    TBitmap& P = Previews[i];
    if (Keyed) {
      // Mode 0 keeps pixel colours exact; blended edge pixels would no longer equal the key and
      // would show as a coloured fringe.
      ResizeBitmapTo(W, H, 0, P, Flat);
      P.SetTransparentColor(Background.TransparentColor());
      P.SetTransparent(true);
    } else {
      ResizeBitmapTo(W, H, 3, P, Flat);
      // The form reuses its previews, so the flag left by an earlier keyed image has to be
      // cleared.
      P.SetTransparent(false);
    }
  }
}

// The limits are inclusive: 16 colours give code 0, 17 to 256 give 1, and from 257 the current
// choice stands.
int IconDepthForColors(int ColorCount, int Current) {
  if (ColorCount <= 16) return 0;
  if (ColorCount <= 256) return 1;
  return Current;
}

void ExportIcon(const TBitmap& Preview, int Edge, int DepthCode, const std::string& FileName) {
  std::unique_ptr<TIconGraphic> Icon = CreateIconFromGraphic(Preview, Edge);
  SaveIconFile(FileName, *Icon, DepthCode);
}

TIconForm::TIconForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("IconForm");
  setWindowTitle(QString::fromUtf8("Exportation en icône"));
  // Addresses of the members, so that one loop can create the controls and fill the named fields
  // in the order of IconSizes.
  TRadioButton** Buttons[4] = {&RB16, &RB32, &RB48, &RB64};
  TPanel** Panels[4] = {&Panel16, &Panel32, &Panel48, &Panel64};
  TImage** Images[4] = {&Image16, &Image32, &Image48, &Image64};
  int Left = 12;
  for (int i = 0; i < 4; ++i) {
    const int S = IconSizes[i];
    const std::string N = std::to_string(S);
    auto* B = new TRadioButton(this, ("RB" + N).c_str());
    B->setText(QString::fromStdString(N + " x " + N));
    SetBounds(B, Left, 12, 72, 17);
    auto* P = new TPanel(this, ("Panel" + N).c_str());
    P->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    P->setLineWidth(1);
    SetBounds(P, Left, 36, S + 2, S + 2);
    auto* I = new TImage(P, ("Image" + N).c_str());
    I->setAlignment(Qt::AlignCenter);
    SetAlign(I, alClient);
    *Buttons[i] = B;
    *Panels[i] = P;
    *Images[i] = I;
    Left += 80;
  }
  RB32->SetChecked(true);
  RGFormat = new TRadioGroup(this, "RGFormat");
  RGFormat->setTitle(QString::fromUtf8(" Format d'export "));
  // The order matters: the item index is passed unchanged to ExportIcon as the depth code.
  RGFormat->SetItems({"16 couleurs (4 bits)", "256 couleurs (8 bits)", "16 millions de couleurs (24 bits)"});
  RGFormat->SetItemIndex(2);
  SetBounds(RGFormat, 12, 112, 305, 81);
  BSauver = new TButton(this, "BSauver");
  BSauver->SetCaption("Exporter");
  BSauver->Default = true;
  SetBounds(BSauver, 160, 204, 75, 25);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption("Fermer");
  BAnnuler->Cancel = true;
  SetBounds(BAnnuler, 242, 204, 75, 25);
  OkButton = BSauver;
  CancelButton = BAnnuler;
  BSauver->OnClick = [this] { BSauverClick(); };
  SetClientSize(329, 241);
}

void TIconForm::AfterShow() {
  if (!Document) return;
  BuildIconPreviews(*Document, Previews);
  TImage* Images[4] = {Image16, Image32, Image48, Image64};
  for (int i = 0; i < 4; ++i) {
    Images[i]->setPixmap(QPixmap::fromImage(ShownImage(Previews[i])));
  }
  RGFormat->SetItemIndex(IconDepthForColors(Document->ColorCount, RGFormat->ItemIndex()));
}

int TIconForm::ChosenSize() const {
  if (RB16->Checked()) return 16;
  if (RB32->Checked()) return 32;
  if (RB48->Checked()) return 48;
  return 64;
}

// Cancelling the file dialog returns before CloseOk, so the icon dialog stays open for another
// try.
void TIconForm::BSauverClick() {
  const std::string Proposed = ChangeFileExt(ExtractFileName(FileName), ".ico");
  const std::string Chosen =
      SaveDialogForExtension(Proposed, "Icône", SaveFolder, StdStr(windowTitle()));
  if (Chosen.empty()) return;
  CloseOk();
  const int Depth = RGFormat->ItemIndex();
  const int S = ChosenSize();
  // Finds the preview matching the chosen edge, 48 giving index 2; the bound of 3 keeps the index
  // inside the array.
  int Index = 0;
  while (Index < 3 && IconSizes[Index] != S) ++Index;
  try {
    ExportIcon(Previews[Index], S, Depth, Chosen);
  } catch (const std::exception&) {
    // An error must not cross the event loop: it is said here.
    ShowMessageBox(Format(GetOeMsgErrorSaving, {Chosen}), mtError, mbOK);
  }
}

// The QPointer becomes null if the form is destroyed, so the next call creates a new one instead
// of returning a dangling reference.
TIconForm& IconForm() {
  if (!TheForm) {
    TIconForm* F = nullptr;
    TheForm = CreateDialogOnce(F);
  }
  return *TheForm;
}
