/*
 * Turns a layered document into an animated GIF, with one frame for each layer above the
 * background whose delay is above zero, and runs the dialog that sets this up. The dialog keeps a
 * list of delays whose indexes match the layers, entry 0 standing for all of them. Preview and
 * export both hand that list and the options to a TAnimationBuilder, which works on a copy of the
 * document and writes the file. The preview adds a web page and, for a transparent first frame, a
 * checker tile. Delays are restored when the dialog shows and remembered when it hides.
 */
#include "extras/export/GifAnimForm.h"

#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <climits>

#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyCustomImage.h"
#include "document/MyImageLayered.h"
#include "formats/gif/GIFImage.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/GraphicUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/Paste24.h"
#include "shell/LangLoader.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

QPointer<TGifAnimForm> TheForm;

// One colour serves both for filling empty areas and for naming the transparent entry; the two
// uses must agree or the filling would show.
constexpr TColor KeyColor = DefaultKeyColor;
constexpr const char* FieldsMissing = "Renseignez tous les champs avant de continuer !";

// Mask holds some transparency: not empty and not all opaque.
bool HasTransparency(const TBitmap* Mask) {
  if (!Mask || Mask->Empty()) return false;
  // The mask is read as three bytes per pixel, where 0 is opaque. The first other value settles
  // the answer.
  for (int y = 0; y < Mask->Height(); ++y) {
    const uint8_t* Row = Mask->ScanLine(y);
    for (int x = 0; x < Mask->Width() * 3; ++x)
      if (Row[x] != 0) return true;
  }
  return false;
}

// A 24-bit picture of W x H filled with the key colour, Source pasted at (X, Y).
TBitmap OnKeyColour(const TBitmap& Source, int W, int H, int X, int Y) {
  TBitmap Out;
  Out.SetPixelFormat(pf24bit);
  Out.SetSize(W, H);
  Out.FillColor(KeyColor);
  TBitmap S(Source);
  S.SetPixelFormat(pf24bit);
  // X and Y may be negative, which drops the part of Source left of or above the origin.
  // ClipToCanvas relies on this.
  PasteBitmap24(S, Out, X, Y);
  return Out;
}

// Squared distance between two colours; comparing needs no square root. Channels (10, 0, 0) and
// (13, 4, 0) give 9 + 16 = 25, and the largest result, 3 x 255 x 255 = 195075, fits an int.
int Distance(TColor A, TColor B) {
  const int R = int(A & 0xFF) - int(B & 0xFF), Gr = int((A >> 8) & 0xFF) - int((B >> 8) & 0xFF),
            Bl = int((A >> 16) & 0xFF) - int((B >> 16) & 0xFF);
  return R * R + Gr * Gr + Bl * Bl;
}

// On a tie the lowest index wins; an empty map gives 0.
int NearestEntry(TGIFColorMap& Map, TColor C) {
  int Best = 0, BestDistance = INT32_MAX;
  for (int i = 0; i < Map.Count(); ++i)
    if (const int D = Distance(Map.ColorAt(i), C); D < BestDistance) Best = i, BestDistance = D;
  return Best;
}

// The first frame's table becomes the one global table and the frames lose
// their own. Frames whose table differs are renumbered into it first (the
// nearest colour where it lacks one; their transparent entry keeps its
// colour), so that no frame changes colour.
void ShareFirstColorTable(TGIFImage& G) {
  TGIFColorMap& Global = G.GlobalColorMap();
  // Frame 0 already uses these indexes, so its map below is the identity and the renumbering pass
  // starts at frame 1.
  Global.Assign(G.Images()[0]->ColorMap());
  // Marks the global entries that opaque pixels refer to. It is filled from all the frames before
  // the second pass recolours any entry, since a later frame may need a colour that an earlier one
  // does not.
  std::vector<bool> Used(256, false);
  std::vector<std::array<int, 256>> Maps;
  for (int f = 0; f < G.Images().Count(); ++f) {
    TGIFSubImage* Frame = G.Images()[f];
    TGIFColorMap& Own = Frame->ColorMap();
    // Maps an index of this frame to an index of the global table. If entry 5 is red here and red
    // is global entry 12, Map[5] is 12.
    std::array<int, 256> Map{};
    const bool Keyed = Frame->Transparent && Frame->ControlExtension;
    // Without a transparent entry, -1 matches no pixel, because pixel values run from 0 to 255.
    const int Key = Keyed ? Frame->ControlExtension->TransparentIndex : -1;
    for (int i = 0; i < 256; ++i) {
      if (f == 0 || i >= Own.Count()) {
        Map[size_t(i)] = i;
      } else if (i != Key) {
        const int Exact = Global.FindColor(Own.ColorAt(i));
        Map[size_t(i)] = Exact >= 0 ? Exact : NearestEntry(Global, Own.ColorAt(i));
      } else {
        Map[size_t(i)] = -1;  // placed below, once the used entries are known
      }
    }
    // Stored even for an empty frame, so that Maps keeps the same indexes as the frames.
    Maps.push_back(Map);
    if (Frame->IsEmpty()) continue;
    for (int y = 0; y < Frame->Height(); ++y) {
      const uint8_t* Row = Frame->RowAt(y);
      for (int x = 0; x < Frame->Width(); ++x)
        if (Row[x] != Key && Map[Row[x]] >= 0) Used[size_t(Map[Row[x]])] = true;
    }
  }
  for (int f = 1; f < G.Images().Count(); ++f) {
    TGIFSubImage* Frame = G.Images()[f];
    std::array<int, 256>& Map = Maps[size_t(f)];
    const bool Keyed = Frame->Transparent && Frame->ControlExtension;
    if (Keyed) {
      const int Key = Frame->ControlExtension->TransparentIndex;
      // An index past the end of the frame's table has no colour there, so the key colour stands
      // in.
      const TColor KeyColour = Key < Frame->ColorMap().Count() ? Frame->ColorMap().ColorAt(Key) : KeyColor;
      // Finds a place for the transparent colour in four steps: an entry of that very colour, a
      // new entry while the table has fewer than 256, an unused entry that can be recoloured, and
      // last the nearest colour. With a full table where entry 7 is the first unused one, entry 7
      // takes the colour and becomes the frame's transparent index.
      int Slot = Global.FindColor(KeyColour);
      if (Slot < 0 && Global.Count() < 256) Slot = Global.AppendColor(KeyColour);
      for (int i = 0; Slot < 0 && i < Global.Count(); ++i)
        if (!Used[size_t(i)]) {
          Global.SetColorAt(i, KeyColour);
          Slot = i;
        }
      if (Slot < 0) Slot = NearestEntry(Global, KeyColour);
      // Must come before the pixels are rewritten: an entry left at -1 would turn into 255 when
      // cast to a byte.
      Map[size_t(Key)] = Slot;
      // Keeps a later frame from recolouring the entry that this one now depends on.
      Used[size_t(Slot)] = true;
      Frame->ControlExtension->TransparentIndex = uint8_t(Slot);
    }
    for (int y = 0; y < Frame->Height() && !Frame->IsEmpty(); ++y) {
      uint8_t* Row = Frame->RowAt(y);
      for (int x = 0; x < Frame->Width(); ++x) Row[x] = uint8_t(Map[Row[x]]);
    }
  }
  // The frames' tables are cleared last because the pass above still reads their transparent
  // colours. A GIF frame without its own table uses the global one.
  for (int f = 0; f < G.Images().Count(); ++f) {
    G.Images()[f]->ColorMap().Clear();
    G.Images()[f]->ColorMapChanged();
  }
  G.GlobalColorMapChanged();
}

}  // namespace

// ---- the builder

TAnimationBuilder::TAnimationBuilder(const TGifAnimOptions& Options, std::vector<int> Delays)
    : FOptions(Options), FDelays(std::move(Delays)) {}

TAnimationBuilder::~TAnimationBuilder() = default;

// Enlarges a frame to the composite's size and moves it to the origin. A 20 x 10 frame at Left 5,
// Top 3 on a 100 x 50 picture becomes 100 x 50 at 0, 0, with transparent key colour around it. A
// frame that already covers the picture is returned untouched.
void TAnimationBuilder::PadToFullFrame(TBitmap& F, const TBitmap& Composite, int& Top, int& Left) {
  if (Left == 0 && Top == 0 && F.Width() == Composite.Width() && F.Height() == Composite.Height()) return;
  TBitmap Full = OnKeyColour(F, Composite.Width(), Composite.Height(), Left, Top);
  Full.SetTransparentColor(KeyColor);
  Full.SetTransparent(true);
  F = std::move(Full);
  Left = Top = 0;
}

// Cuts off what lies outside the picture and updates the position. On a 40 x 40 picture, a 50 x 50
// frame at Left -10, Top 5 becomes 40 x 35: it is pasted at -10, 0 and ends up at Left 0, Top 5.
void TAnimationBuilder::ClipToCanvas(TBitmap& F, const TBitmap& Composite, int& Top, int& Left) {
  const TRect Canvas{0, 0, Composite.Width(), Composite.Height()};
  const TRect Own{Left, Top, Left + F.Width(), Top + F.Height()};
  if (Own.Left >= 0 && Own.Top >= 0 && Own.Right <= Canvas.Right && Own.Bottom <= Canvas.Bottom) return;
  const TRect Cut{std::max(Own.Left, 0), std::max(Own.Top, 0), std::min(Own.Right, Canvas.Right),
                  std::min(Own.Bottom, Canvas.Bottom)};
  // A frame wholly outside the picture would give a zero or negative size, so at least one pixel
  // is kept.
  const int W = std::max(1, Cut.Right - Cut.Left), H = std::max(1, Cut.Bottom - Cut.Top);
  // Both values are read before F is replaced, because the new bitmap carries no transparency of
  // its own.
  const bool WasTransparent = F.Transparent();
  const TColor Key = F.TransparentColor();
  TBitmap Clipped = OnKeyColour(F, W, H, std::min(Left, 0), std::min(Top, 0));
  if (WasTransparent) {
    Clipped.SetTransparentColor(Key);
    Clipped.SetTransparent(true);
  }
  F = std::move(Clipped);
  Left = std::max(Left, 0);
  Top = std::max(Top, 0);
}

// Adds one layer to the GIF as a frame. Composite is the merged picture the layer belongs to, or
// null when Picture is already a whole picture. Index picks the delay; Top and Left are copies
// that padding and clipping may change before they become the frame's bounds.
void TAnimationBuilder::AddFrame(const TBitmap& Picture, const TBitmap* Mask, int Index, int Top, int Left,
                                 const TBitmap* Composite) {
  TGIFImage& G = *FGif;
  // The first frame covers the whole picture even when cropping is on, provided there is a
  // composite to size it by. Later cropped frames are Partial and are only cut to the picture's
  // bounds.
  const bool Full = !FOptions.CropFrames || (G.Empty() && Composite);
  const bool Partial = !Full && !G.Empty() && Composite;
  TBitmap F;
  bool KeyEntry = false;  // the new frame's transparent entry takes the key colour
  if (FOptions.Transparent) {
    if (HasTransparency(Mask)) {
      PrepareGifBitmapWithMask(Picture, *Mask, F, FOptions.WebPalette ? 2 : 0, FOptions.Diffuse);
      if (Full && Composite) PadToFullFrame(F, *Composite, Top, Left);
      if (Partial) ClipToCanvas(F, *Composite, Top, Left);
      KeyEntry = true;
    } else {
      F.Assign(Picture);
      if (Partial) ClipToCanvas(F, *Composite, Top, Left);
      uint8_t Flags = FOptions.Diffuse ? 1 : 0;
      if (FOptions.WebPalette) Flags |= 32;
      if (Full) Flags |= 64;
      ReduceBitmapColors(F, 256, Flags, {});
      if (Full && Composite) PadToFullFrame(F, *Composite, Top, Left);
      // An opaque layer can hold the key colour as transparency only in the margin that padding
      // adds, and only Full frames are padded.
      KeyEntry = Full;
    }
  } else {
    if (!Composite) {
      F.Assign(Picture);
    } else if (Full) {
      F.Assign(*Composite);
      Left = Top = 0;
    } else {
      F.Assign(Picture);
      F.SetPixelFormat(pf24bit);
      // Clipping comes first, since it changes the Left and Top that the paste below depends on.
      if (Partial) ClipToCanvas(F, *Composite, Top, Left);
      // The composite under the layer's rectangle.
      TBitmap C(*Composite);
      C.SetPixelFormat(pf24bit);
      // The negative offset brings the composite's pixel at (Left, Top) to the frame's corner:
      // with Left 30 and Top 20, pixel (30, 20) lands on (0, 0). The frame thus shows the merged
      // picture, not the layer alone.
      PasteBitmap24(C, F, -Left, -Top);
    }
    F.SetTransparent(false);
    uint8_t Flags = FOptions.Diffuse ? 1 : 0;
    if (FOptions.WebPalette) Flags |= 32;
    ReduceBitmapColors(F, 256, Flags, {});
  }
  const int FrameIndex = G.Add(F);
  TGIFSubImage* Frame = G.Images()[FrameIndex];
  if (KeyEntry) SetGifTransparentColor(G, FrameIndex, KeyColor);
  // Decides the disposal of this and the later frames, so it must be stored before
  // SetDisposalMethod below.
  if (FrameIndex == 0) FFirstFrameTransparent = F.Transparent();
  Frame->SetBoundsByIndex(1, Left);
  Frame->SetBoundsByIndex(2, Top);
  TGIFGraphicControlExtension* Control = Frame->ControlExtension;
  if (!Control) {
    auto Made = std::make_unique<TGIFGraphicControlExtension>(Frame);
    // The plain pointer is taken before the move, which leaves Made empty.
    Control = Made.get();
    Frame->Extensions().Add(std::move(Made));
  }
  // An index outside the list gives 0. The GIF field has 16 bits and counts hundredths of a
  // second, so 70000 would be held at 65535.
  const int Delay = Index >= 0 && size_t(Index) < FDelays.size() ? FDelays[size_t(Index)] : 0;
  Control->SetDelayTime(uint16_t(std::clamp(Delay, 0, 65535)));
  // In GIF, 2 clears the frame's area before the next frame and 1 leaves it in place. With a
  // transparent first frame, leaving frames in place would let old ones show through.
  Control->SetDisposalMethod(FFirstFrameTransparent ? 2 : 1);
}

// Makes the frames in two passes over a copy of the document, because layers are hidden, trimmed
// and merged on the way. Layer 0 is the background and gets no frame of its own.
void TAnimationBuilder::BuildAnimation(const TMyImageLayered& Source, const std::string& FileName) {
  FFirstFrameTransparent = false;
  TMyImageLayered D;
  D.Assign(&Source);
  D.SyncPictureSize();
  FGif = std::make_unique<TGIFImage>();
  TGIFImage& G = *FGif;
  G.DitherMethod = 0;
  G.ReductionMethod = FOptions.WebPalette ? 6 : 7;
  const int N = D.Layers.GetCount();
  // This pass must finish before the next one starts: a layer still visible would appear in the
  // merged pictures of the frames below it.
  for (int b = 1; b < N; ++b) {
    TLayerItem& L = D.Layers.GetItem(b);
    L.Visible = false;
    if (FOptions.Transparent || FOptions.CropFrames) D.FlattenShadowInto(L);
    // Trimmed after the shadow has been flattened into the layer, so that the new bounds take it
    // into account.
    if (FOptions.CropFrames) L.Trim();
  }
  for (int b = 1; b < N; ++b) {
    TLayerItem& L = D.Layers.GetItem(b);
    L.Visible = true;
    if (FOptions.Transparent) {
      if (FOptions.RestoreBackground) D.MergeLayerInto(L, D.Layers.GetItem(0), false, true);
    } else {
      D.FlattenToPicture(false);
    }
    // A delay of 0 skips the frame but not the layer. With delays 50, 0, 50 on layers 1 to 3 and
    // neither transparency nor background restoring, there are two frames, and the second shows
    // all three layers.
    if (b < int(FDelays.size()) && FDelays[size_t(b)] > 0) {
      TLayerItem& Now = D.Layers.GetItem(b);
      // These layers act on the picture beneath them, so the merged picture is used whole, at 0, 0
      // and without a composite.
      if (Now.Kind == lkAdjustment || Now.Kind == lkColorFill)
        AddFrame(D.Picture, nullptr, b, 0, 0, nullptr);
      else
        AddFrame(Now.Image, &Now.Mask, b, Now.Position.Y, Now.Position.X, &D.Picture);
    }
    // Hidden again, the layer does not build up in the next frame; otherwise each merged picture
    // adds to the one before.
    if (FOptions.RestoreBackground || FOptions.Transparent) D.Layers.GetItem(b).Visible = false;
  }
  // Reached when no layer has a delay above zero. The dialog calls EnsureSomeFrame before building
  // to avoid this.
  if (G.Empty()) throw EWriteError("No frame to write");
  if (FOptions.Loop) {
    TGIFSubImage* First = G.Images()[0];
    auto Loop = std::make_unique<TGIFAppExtNSLoop>(First);
    // In this looping extension, 0 means repeat without end.
    Loop->LoopCount = 0;
    First->Extensions().Add(std::move(Loop));
  }
  // Waits until the last frame is in, because it compares the tables of all the frames.
  if (FOptions.WebPalette) ShareFirstColorTable(G);
  SetGifComment(G, AnimationComment);
  G.SaveToFile(FileName);
}

// Returns the page as text. The picture and the tile are named without a folder, so the page must
// be saved next to them. The tile is the background of the table cell, where it shows through the
// transparent parts of the animation.
std::string AnimationPreviewPage(const std::string& Caption, bool FirstFrameTransparent, int Width, int Height,
                                 const std::string& OptionsLine) {
  std::string P;
  auto Line = [&P](const std::string& S) { P += S + "\r\n"; };
  Line("<html>");
  Line("<head>");
  Line("<title>" + Caption + "</title>");
  Line("</head>");
  Line("<body bgcolor=\"#FFFFFF\">");
  Line("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" align=\"center\">");
  Line("<tr>");
  Line(FirstFrameTransparent ? std::string("<td background=\"") + PreviewBrushName + "\">" : "<td>");
  Line(Format("<img src=\"%s\" width=\"%d\" height=\"%d\">", {PreviewGifName, Width, Height}));
  Line("</td>");
  Line("</tr>");
  Line("</table>");
  Line("<p align=\"center\">");
  Line(OptionsLine);
  Line("<br>");
  Line(Format("(%d x %d)", {Width, Height}));
  Line("</p>");
  Line("</body>");
  Line("</html>");
  return P;
}

// ---- the dialog

TGifAnimForm::TGifAnimForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("GifAnimForm");
  setWindowTitle(QString::fromUtf8("Gif animé"));
  DialogFlags = dfPosition;
  SetKeyPreview(true);
  Label1 = new TLabel(this, "Label1");
  Label1->SetCaption("Durée (1/100 s) :");
  SetBounds(Label1, 12, 14, 100, 13);
  SEDelai = new TSpinEdit2(this, "SEDelai");
  SEDelai->MinValue = 0;
  SEDelai->MaxValue = 999;
  SEDelai->SetValueQuiet(100);
  SetBounds(SEDelai, 112, 10, 57, 21);
  CmbImages = new TComboBox(this, "CmbImages");
  SetBounds(CmbImages, 176, 10, 169, 21);
  // A font wider than the designed one pushes the field and the list right
  // of the whole caption; the list gives up the width, its right edge stays.
  const int Shift = std::max(0, Label1->x() + Label1->sizeHint().width() + Scaled(this, 4) - SEDelai->x());
  Label1->resize(Label1->sizeHint().width(), Label1->height());
  SEDelai->move(SEDelai->x() + Shift, SEDelai->y());
  CmbImages->setGeometry(CmbImages->x() + Shift, CmbImages->y(), CmbImages->width() - Shift, CmbImages->height());
  LblDelai = new TLabel(this, "LblDelai");
  LblDelai->SetCaption("<== Entrez 0 pour ignorer ce calque");
  SetBounds(LblDelai, 112, 36, 230, 13);
  LblDelai->move(SEDelai->x(), LblDelai->y());
  LblDelai->hide();
  auto Check = [this](const char* Name, const char* Caption, int Left, int Top, bool On) {
    auto* C = new TCheckBox(this, Name);
    C->setText(QString::fromUtf8(Caption));
    SetBounds(C, Left, Top, 175, 17);
    C->SetChecked(On);
    return C;
  };
  CBLoop = Check("CBLoop", "Boucler", 12, 60, true);
  CBTransp = Check("CBTransp", "Transparence", 12, 82, false);
  CBrestoreBkg = Check("CBrestoreBkg", "Restaurer le fond", 12, 104, false);
  CBOptimiser = Check("CBOptimiser", "Rogner les bords transparents", 12, 126, false);
  // Nothing stands to its right: the whole width keeps a wider font's caption whole.
  SetBounds(CBOptimiser, 12, 126, 333, 17);
  RBNetscape = new TRadioButton(this, "RBNetscape");
  RBNetscape->setText("Web 216 couleurs");
  SetBounds(RBNetscape, 190, 60, 150, 17);
  RBNetscape->SetChecked(true);
  RBOptimiser = new TRadioButton(this, "RBOptimiser");
  RBOptimiser->setText(QString::fromUtf8("Palette optimisée"));
  SetBounds(RBOptimiser, 190, 82, 150, 17);
  CBDiffuse = Check("CBDiffuse", "Diffusion", 190, 104, true);
  BApercu = new TButton(this, "BApercu");
  BApercu->SetCaption("Aperçu");
  SetBounds(BApercu, 108, 160, 75, 25);
  BOk = new TButton(this, "BOk");
  BOk->SetCaption("Exporter");
  BOk->Default = true;
  SetBounds(BOk, 189, 160, 75, 25);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BAnnuler->Cancel = true;
  SetBounds(BAnnuler, 270, 160, 75, 25);
  OkButton = BOk;
  CancelButton = BAnnuler;
  // The handlers are attached after the starting values are set, so building the form does not run
  // them.
  BOk->OnClick = [this] { BOkClick(); };
  BApercu->OnClick = [this] { BApercuClick(); };
  SEDelai->OnChange = [this] { SEDelaiChanged(); };
  CmbImages->OnChange = [this] { CmbImagesChange(); };
  SetClientSize(357, 197);
}

void TGifAnimForm::FillLayerList() {
  SEDelai->SetValueQuiet(100);
  // This entry takes the place of the background, layer 0, so an item's index is also its layer's
  // index and its place in Delays.
  std::vector<std::string> Items{"Toutes les images"};
  if (Ctx) {
    const TMyImageLayered& D = Ctx->Document;
    for (int i = 1; i < D.Layers.GetCount(); ++i)
      Items.push_back(Format("%d : %s", {i, D.Layers.GetItem(i).GetDisplayName()}));
  }
  // Refilling the list would otherwise reach CmbImagesChange and select a layer in the document.
  QSignalBlocker B(CmbImages);
  CmbImages->SetItems(Items);
  CmbImages->SetItemIndex(0);
  Delays.assign(Items.size(), 100);
  LblDelai->hide();
}

void TGifAnimForm::DoShow() {
  FillLayerList();
  // Delays are matched by position, after FillLayerList has reset them to 100. With three
  // remembered and five entries, the first three are restored and the last two stay at 100.
  for (size_t i = 0; i < Delays.size() && i < RememberedDelays.size(); ++i) Delays[i] = RememberedDelays[i];
  if (!RememberedDelays.empty()) SEDelai->SetValueQuiet(RememberedDelays[0]);
  CBTransp->setEnabled(Ctx && HasOnlyPixelLayers(*Ctx));
  SetGIFAnimationMode(true);
  TMainDialogForm::DoShow();
}

void TGifAnimForm::AfterShow() {
  // The form is reused, so the box could still be ticked from an earlier showing, and Options
  // reads the tick whether or not the box is enabled.
  if (!CBTransp->isEnabled()) CBTransp->SetChecked(false);
}

void TGifAnimForm::DoHide() {
  // Ends the mode that DoShow turned on; the two calls must stay paired.
  SetGIFAnimationMode(false);
  for (const char* Name : {PreviewGifName, PreviewBrushName, PreviewPageName}) DeleteFile(PreviewPath(Name));
  RememberedDelays = Delays;
  TMainDialogForm::DoHide();
}

void TGifAnimForm::SEDelaiChanged() {
  // While the field is empty, as during retyping, the stored delays stay as they are.
  if (SEDelai->IsTextEmpty()) return;
  const int V = SEDelai->Value();
  const int I = CmbImages->ItemIndex();
  // With the first entry chosen, the value goes to all the layers and to entry 0 itself; with
  // entry 2 chosen, it changes Delays[2] alone.
  if (I <= 0) {
    std::fill(Delays.begin(), Delays.end(), V);
  } else if (size_t(I) < Delays.size()) {
    Delays[size_t(I)] = V;
  }
}

void TGifAnimForm::CmbImagesChange() {
  const int I = CmbImages->ItemIndex();
  // Set quietly, because SEDelaiChanged would otherwise run, and on entry 0 it would overwrite the
  // delays of the single layers.
  if (I >= 0 && size_t(I) < Delays.size()) SEDelai->SetValueQuiet(Delays[size_t(I)]);
  if (Ctx && I >= 0) SelectLayer(*Ctx, I);
  LblDelai->setVisible(I > 0);
}

void TGifAnimForm::EnsureSomeFrame() {
  // Starts at 1 because entry 0 makes no frame. The list 0, 0, 0 becomes 0, 100, 0; a list with
  // entry 0 alone is left as it is.
  for (size_t i = 1; i < Delays.size(); ++i)
    if (Delays[i] > 0) return;
  if (Delays.size() > 1) Delays[1] = 100;
}

TGifAnimOptions TGifAnimForm::Options() const {
  TGifAnimOptions O;
  O.Loop = CBLoop->Checked();
  O.Transparent = CBTransp->Checked();
  O.RestoreBackground = CBrestoreBkg->Checked();
  O.CropFrames = CBOptimiser->Checked();
  O.WebPalette = RBNetscape->Checked();
  O.Diffuse = CBDiffuse->Checked();
  return O;
}

// Needs Ctx to be set. The result tells the preview whether a tile is needed behind the picture.
bool TGifAnimForm::BuildAnimation(const std::string& Target) {
  TAnimationBuilder B(Options(), Delays);
  B.BuildAnimation(Ctx->Document, Target);
  return B.FirstFrameTransparent();
}

std::string TGifAnimForm::PreviewPath(const char* Name) { return TempFilePath(Name); }

std::string TGifAnimForm::OptionsLine() const {
  std::string S = StdStr((RBOptimiser->Checked() ? RBOptimiser : RBNetscape)->text());
  for (const TCheckBox* C : {CBDiffuse, CBLoop, CBTransp, CBrestoreBkg, CBOptimiser})
    if (C->Checked()) S += " / " + StdStr(C->text());
  return S;
}

void TGifAnimForm::ShowAnimationPreview() {
  if (!Ctx) return;
  if (BeginBusy) BeginBusy(BApercu->Caption());
  // The destructor ends the busy state on every way out, including an exception, so the message in
  // BApercuClick appears after it.
  struct TEnd {
    TGifAnimForm& F;
    ~TEnd() {
      if (F.EndBusy) F.EndBusy();
    }
  } End{*this};
  // The GIF is written first, since its result decides on both the tile and the page's background.
  const bool Transparent = BuildAnimation(PreviewPath(PreviewGifName));
  if (Transparent) {
    std::unique_ptr<TBitmap> Tile = CreateCheckerBitmap(8);
    std::string Name = PreviewPath(PreviewBrushName);
    TWriteRequest Request;
    // The saver keeps quiet about a failure; the exception below carries the message, so the user
    // sees it once.
    Request.SkipErrorMessage = true;
    if (SaveImageFile(Name, *Tile, Request) <= 0) throw EWriteError(Format(GetOeMsgErrorSaving, {Name}));
  }
  const TBitmap& Background = Ctx->Document.Layers.GetItem(0).Image;
  const std::string Page = AnimationPreviewPage(StdStr(windowTitle()), Transparent, Background.Width(),
                                                Background.Height(), OptionsLine());
  TSafeFileStream S(PreviewPath(PreviewPageName));
  S.WriteBuffer(Page.data(), Page.size());
  // The page is committed before it is opened.
  S.Commit();
  if (OpenPage) OpenPage(PreviewPath(PreviewPageName));
}

void TGifAnimForm::BApercuClick() {
  if (SEDelai->IsTextEmpty()) {
    ShowMessageBox(FieldsMissing, mtWarning, mbOK);
    return;
  }
  EnsureSomeFrame();
  try {
    ShowAnimationPreview();
  } catch (const std::exception& E) {
    // An error must not cross the event loop: it is said here.
    ShowMessageBox(E.what(), mtError, mbOK);
  }
}

void TGifAnimForm::BOkClick() {
  if (SEDelai->IsTextEmpty()) {
    ShowMessageBox(FieldsMissing, mtWarning, mbOK);
    return;
  }
  EnsureSomeFrame();
  // "/home/photo.png" proposes "photo.gif"; the folder comes from SaveFolder instead.
  const std::string Proposed = ChangeFileExt(ExtractFileName(FileName), ".gif");
  const std::string Chosen = SaveDialogForExtension(Proposed, "", SaveFolder, StdStr(windowTitle()));
  if (Chosen.empty()) return;
  // Hiding the form copies Delays into RememberedDelays without emptying the list, so the build
  // below can still use it.
  CloseOk();
  if (BeginBusy) BeginBusy(ExportStatus);
  try {
    BuildAnimation(Chosen);
  } catch (const std::exception&) {
    // As the message box waits for the user, busy has to end before it, and the return keeps
    // EndBusy from being called twice.
    if (EndBusy) EndBusy();
    ShowMessageBox(Format(GetOeMsgErrorSaving, {Chosen}), mtError, mbOK);
    return;
  }
  if (EndBusy) EndBusy();
}

TGifAnimForm& GifAnimForm() {
  if (!TheForm) {
    TGifAnimForm* F = nullptr;
    TheForm = CreateDialogOnce(F);
  }
  return *TheForm;
}
