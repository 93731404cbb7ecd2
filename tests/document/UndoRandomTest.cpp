// A thousand random edits through the undoable-action road, with undos and
// redos and cancelled commands among them; then everything is undone and
// redone, and every state the document passed through must come back byte
// for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "UndoFixtures.h"
#include "document/Calque.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/RectUtils.h"

using namespace undo_test;

namespace {

// A dump kept small: one hash per field.
using TStateHash = std::vector<std::pair<std::string, uint64_t>>;

// Each byte is xored into H before the multiply, and the 64-bit product wraps, so the order of the
// bytes matters as well as their values. Reading the bytes as unsigned char keeps those of 128 and
// above from being sign-extended over the upper half of H.
uint64_t Fnv(const std::string& S) {
  uint64_t H = 1469598103934665603ull;
  for (unsigned char C : S) H = (H ^ C) * 1099511628211ull;
  return H;
}

// The fields keep the order of the dump, which lets Difference compare two hashes index by index.
// A value under 120 bytes is written into the label so that a failure message shows it; a longer
// one, such as a pixel block, is represented by its hash alone.
TStateHash HashOf(const TMyImageLayered& Doc) {
  TStateHash H;
  for (const auto& [Label, Bytes] : DumpDocument(Doc))
    H.emplace_back(Bytes.size() < 120 ? Label + " = " + Bytes : Label, Fnv(Bytes));
  return H;
}

// Returns the first field that differs, as "A / B", and an empty string when the two are equal.
// The field counts are reported only if the common part matches, for instance when one document
// has an extra layer at its end.
std::string Difference(const TStateHash& A, const TStateHash& B) {
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i)
    if (A[i] != B[i]) return A[i].first + " / " + B[i].first;
  return A.size() == B.size() ? "" : "field count " + std::to_string(A.size()) + " / " + std::to_string(B.size());
}

// Makes random edits to a small document, drawing every choice from FRng, so that a seed repeats
// its run in the same build. An edit method selects a layer if it needs one, opens an undoable
// action, changes the document and names itself in LastEdit. Some actions are opened after the
// change instead, and the item is then told the old value. A method that cannot apply returns
// before adding an item, and Edit recognises this by the unchanged serial.
class TRandomEditor {
 public:
  // The starting layers go in through the navigator without an undoable action, so the undo list
  // is still empty when the first edit is made. Two of them stick out of or sit inside the 32 by
  // 24 background, giving layer offsets of both signs.
  explicit TRandomEditor(uint32_t Seed) : FRng(Seed) {
    const TBitmap Mask = RampMask(32, 24);
    W.Navigator.NewFromBitmap(Gradient(32, 24, 1), &Mask, "#0");
    W.Navigator.AddBitmapLayer(Gradient(12, 9, 2), nullptr, "#1", 100, TPoint(4, 3));
    W.Navigator.AddBitmapLayer(Gradient(10, 14, 3), nullptr, "#2", 60, TPoint(-3, 8));
    AddText();
    W.Doc.ColorCount = 16777216;
  }

  TUndoWindow W{600};
  TDataTextUpdater Text;
  std::string LastEdit;

  // Gives 0 to N - 1. With N of zero or less it returns 0 without taking a number from the
  // generator, which also avoids a modulo by zero.
  int Random(int N) { return N <= 0 ? 0 : int(FRng() % uint32_t(N)); }
  // Both ends are included: Between(-3, 3) is -3 plus Random(7), so -3 to 3.
  int Between(int Lo, int Hi) { return Lo + Random(Hi - Lo + 1); }
  bool Chance(int Percent) { return Random(100) < Percent; }

  // One random edit; false when the edit chosen could not apply (nothing changed).
  bool Edit() {
    // Serials differ from item to item, so a changed serial of the current item means that an
    // action was recorded. The list's count would not do: after two undos, a new edit discards two
    // items and adds one.
    const int32_t Before = CurrentSerial();
    // The repeated case labels are weights: a filter has 3 chances in 27 and a whole-image change
    // 4, while most other edits have one.
    switch (Random(27)) {
      case 0: case 1: case 2: Filter(); break;
      case 3: MaskFilter(); break;
      case 4: ImageAndMaskFilter(); break;
      case 5: Transform(); break;
      case 6: DeleteTransparency(); break;
      case 7: case 8: PaintImage(); break;
      case 9: PaintMask(); break;
      case 10: PaintBoth(); break;
      case 11: PaintingCommand(); break;
      case 12: case 24: case 25: case 26: WholeImage(); break;
      case 13: Move(); break;
      case 14: Reorder(); break;
      case 15: Options(); break;
      case 16: TextOptions(); break;
      case 17: case 18: Create(); break;
      case 19: Delete(); break;
      case 20: InsertBackground(); break;
      case 21: Merge(); break;
      case 22: ShowHideOrResolution(); break;
      case 23: Fade(); break;
    }
    return CurrentSerial() != Before;
  }

  // With everything undone there is no current item, and 0 stands for that state.
  int32_t CurrentSerial() const {
    const TUndoBmpItem* Item = W.UndoList.GetCurrentItem();
    return Item ? Item->Serial : 0;
  }

  // A command opened and cancelled: nothing may change.
  void CancelledFilter() {
    // The index is used unchecked here and in the other edits that accept any picture layer; they
    // rely on the background being one.
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    W.WorkRect = RandomRect(Layer(Index).Image);
    BeginUndoableAction(W.Ctx, TUndoKind(Chance(50) ? 7 : 9), "Annulé");
    TUndoLayerItem* Item = W.Current();
    // The pixels really are changed before the cancel, so CancelCommand has something to bring
    // back. Only the item's own rectangle is painted, as that is the part it has saved.
    Paint(Layer(Index).Image, Item->Rect, false);
    // Target 0 means that the item holds both image and mask. With an image-only item a painted
    // mask could not be restored.
    if (Item->Target == 0) Paint(Layer(Index).Mask, Item->Rect, true);
    CancelCommand(W.Ctx, true);
  }

 private:
  TLayerItem& Layer(int I) { return W.Doc.Layers.GetItem(I); }
  int Count() { return W.Doc.Layers.GetCount(); }

  // The rectangle may stick out of the bitmap or miss it entirely, which puts the clipping to the
  // test. For a 10 by 8 bitmap, Left runs from -3 to 10 and the width from 1 to 8.
  TRect RandomRect(const TBitmap& B) {
    const int X = Between(-3, B.Width()), Y = Between(-3, B.Height());
    return TRect(X, Y, X + Between(1, B.Width() / 2 + 3), Y + Between(1, B.Height() / 2 + 3));
  }

  // Pixels changed inside R; masks stay grey.
  void Paint(TBitmap& B, TRect R, bool Grey) {
    // R is a copy, so clipping it keeps SetPixel inside the bitmap and leaves the caller's
    // rectangle as it was. A rectangle wholly outside paints nothing.
    ClipRectToGraphic(R, B);
    const int Seed = Random(256);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) {
        // The mask with 255 keeps V in a byte. At x = 2, y = 1 with Seed 250 the sum is 277, so V
        // is 21 and the colour is RGB(21, 234, 63).
        const int V = (x * 7 + y * 13 + Seed) & 255;
        B.SetPixel(x, y, Grey ? RGB(V, V, V) : RGB(V, 255 - V, (V * 3) & 255));
      }
  }

  // Returns -1 when no layer qualifies, which can happen if the background is excluded or a mask
  // is required; those callers must test for it before using the index.
  int PickBitmapLayer(bool AboveBackground, bool WithMask = false) {
    std::vector<int> Candidates;
    for (int i = AboveBackground ? 1 : 0; i < Count(); ++i)
      if (Layer(i).Kind == lkBitmap && (!WithMask || !Layer(i).Mask.Empty())) Candidates.push_back(i);
    return Candidates.empty() ? -1 : Candidates[size_t(Random(int(Candidates.size())))];
  }

  bool HasKind(TLayerKind Kind) {
    for (int i = 0; i < Count(); ++i)
      if (Layer(i).Kind == Kind) return true;
    return false;
  }

  // Opens no undoable action itself: the constructor uses it for the starting document, and Create
  // records the new layer afterwards.
  void AddText() {
    auto Data = std::make_unique<TTextData>();
    const int Lines = Between(1, 3);
    for (int i = 0; i < Lines; ++i) Data->Lines.push_back(std::string(size_t(Between(1, 6)), char('a' + Random(26))));
    Data->TextColor = int32_t(FRng() & 0xFFFFFF);
    Data->Opacity = Between(10, 100);
    Data->Shadow = uint8_t(Random(2));
    // Data has been moved into the layer by now, so the text is reached through LayerData from
    // here on.
    const int Index = W.Navigator.AddTextLayer(std::move(Data), "#t");
    TLayerItem& T = Layer(Index);
    T.Position = TPoint(Between(-4, 20), Between(-4, 16));
    T.LayerData->Render(T);
  }

  void Filter() {
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    // WorkRect must be set before the action is opened, because the item takes its rectangle then.
    // The painting below uses the item's rectangle and so stays within the saved pixels.
    W.WorkRect = RandomRect(Layer(Index).Image);
    BeginUndoableAction(W.Ctx, ukImage, "Négatif");
    Paint(Layer(Index).Image, W.Current()->Rect, false);
    LastEdit = "filter";
  }

  void MaskFilter() {
    const int Index = PickBitmapLayer(false, true);
    if (Index < 0) return;
    SelectLayer(W.Ctx, Index);
    W.WorkRect = RandomRect(Layer(Index).Mask);
    BeginUndoableAction(W.Ctx, ukMask, "Bords progressifs");
    Paint(Layer(Index).Mask, W.Current()->Rect, true);
    LastEdit = "mask filter";
  }

  void ImageAndMaskFilter() {
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    W.WorkRect = RandomRect(Layer(Index).Image);
    BeginUndoableAction(W.Ctx, ukImageMask, "Décoration");
    TUndoLayerItem* Item = W.Current();
    Paint(Layer(Index).Image, Item->Rect, false);
    if (Item->Target == 0) Paint(Layer(Index).Mask, Item->Rect, true);
    LastEdit = "image and mask filter";
  }

  void Transform() {
    const int Index = PickBitmapLayer(true);
    if (Index < 0) return;
    SelectLayer(W.Ctx, Index);
    // A quarter turn swaps the sides, 12 by 9 becoming 9 by 12, so a saved rectangle of pixels
    // would not be enough; the action covers the whole layer, including its position.
    BeginUndoableAction(W.Ctx, ukLayerWhole, "Rotation du calque");
    TLayerItem& L = Layer(Index);
    L.Rotate90Clockwise();
    L.Position = TPoint(L.Position.X + Between(-3, 3), L.Position.Y + Between(-3, 3));
    LastEdit = "layer transform";
  }

  void DeleteTransparency() {
    const int Index = PickBitmapLayer(false, true);
    if (Index < 0) return;
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukMaskWhole, "Supprimer la transparence");
    // Two results must both be undone: a mask that no longer exists, and one of the same size with
    // every pixel black.
    if (Chance(50)) Layer(Index).Mask.Clear();
    else Layer(Index).Mask.FillColor(clBlack);
    if (Index == 0) W.Doc.SyncPictureSize();
    LastEdit = "delete transparency";
  }

  // A painting tool: strokes first, then the touched rectangle from the copies.
  void PaintImage() {
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukImageGrown, "Pinceau");
    TBitmap& B = Layer(Index).Image;
    TRect R1 = RandomRect(B), R2 = RandomRect(B), U;
    Paint(B, R1, false);
    Paint(B, R2, false);
    UnionRect(U, R1, R2);
    // W.Before was taken when the action opened, so it still has the pixels from before both
    // strokes. The union may include pixels that neither stroke touched, which is harmless as they
    // are saved unchanged. Strokes at (-3, 2)-(4, 6) and (5, 0)-(9, 3) give (-3, 0)-(9, 6), and
    // StoreRect clips that to the picture.
    W.Current()->StoreRect(&W.Before, nullptr, U);
    LastEdit = "brush";
  }

  void PaintMask() {
    const int Index = PickBitmapLayer(false, true);
    if (Index < 0) return;
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukMaskGrown, "Pinceau sur le masque");
    const TRect R = RandomRect(Layer(Index).Mask);
    Paint(Layer(Index).Mask, R, true);
    // For a mask-only action the copy of the mask is in W.Before; W.BeforeM is used when image and
    // mask are painted together, as in PaintBoth.
    W.Current()->StoreRect(nullptr, &W.Before, R);
    LastEdit = "mask brush";
  }

  void PaintBoth() {
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    // Both switches have to be set before the action opens, since they affect what it saves and
    // whether the layer grows. They are not reset here and so carry over to later edits.
    W.AlphaDraw = Chance(70);
    W.SetExpandLayer(Index > 0 && Chance(50));
    BeginUndoableAction(W.Ctx, ukImageMaskGrown, "Remplissage");
    TUndoLayerItem* Item = W.Current();
    // Chosen after the action has opened, because the layer may have grown and the rectangle
    // should fit the image as it is now.
    const TRect R = RandomRect(Layer(Index).Image);
    Paint(Layer(Index).Image, R, false);
    if (Item->Target == 0) Paint(Layer(Index).Mask, R, true);
    Item->StoreRect(&W.Before, Item->Target == 0 ? &W.BeforeM : nullptr, R);
    LastEdit = W.Ctx.AutoExpandLayer ? "fill, layer grown" : "fill";
  }

  void PaintingCommand() {
    const int Index = PickBitmapLayer(false);
    SelectLayer(W.Ctx, Index);
    W.AlphaDraw = Chance(70);
    W.SetExpandLayer(Index > 0 && Chance(50));
    W.WorkRect = RandomRect(Layer(Index).Image);
    BeginUndoableAction(W.Ctx, ukImageMaskPaint, "Dégradé [G]");
    TUndoLayerItem* Item = W.Current();
    // WorkRect was chosen on the image before any growth, so the painting follows the rectangle
    // held by the item.
    Paint(Layer(Index).Image, Item->Rect, false);
    if (Item->Target == 0) Paint(Layer(Index).Mask, Item->Rect, true);
    LastEdit = "gradient";
  }

  void WholeImage() {
    TLayerItem& Background = Layer(0);
    const int Choice = Random(4);
    if (Choice == 0) {
      TRect R = RandomRect(Background.Image);
      ClipRectToGraphic(R, Background.Image);
      // Nothing has been recorded or changed yet, so a crop that is too small counts as a refused
      // edit.
      if (R.Width() < 4 || R.Height() < 4) return;
      BeginUndoableAction(W.Ctx, ukAllLayers, "Recadrer");
      CropBitmapInPlace(Background.Image, R);
      if (!Background.Mask.Empty()) CropBitmapInPlace(Background.Mask, R);
      // The item needs the shift to move the other layers back on undo and forward on redo. A crop
      // starting at (5, 2) stores -5 and -2, the same values that OffsetAllLayers receives.
      W.Current()->SetParam(uvOffsetX, -R.Left);
      W.Current()->SetParam(uvOffsetY, -R.Top);
      OffsetAllLayers(W.Ctx, -R.Left, -R.Top, true);
      LastEdit = "crop";
    } else if (Choice == 1) {
      // Text layers would be turned to pictures first.
      if (HasKind(lkText)) return;
      // Code counts from 1 and TFlipRotateCode from 0, so a Code of 3 turns the bitmaps with value
      // 2 and is stored as 3. An unset parameter reads as 0, which therefore never looks like a
      // turn.
      const int Code = Between(1, 5);
      BeginUndoableAction(W.Ctx, ukAllLayers, "Rotation");
      FlipRotateBitmap(&Background.Image, TFlipRotateCode(Code - 1));
      FlipRotateBitmap(&Background.Mask, TFlipRotateCode(Code - 1));
      W.Current()->SetParam(uvFlipRotate, Code);
      W.Doc.SyncPictureSize();
      FlipRotateAllLayers(W.Ctx, Code);
      LastEdit = "flip or turn " + std::to_string(Code);
    } else if (Choice == 2) {
      BeginUndoableAction(W.Ctx, ukAllLayers, "Taille de l'image");
      // Scaling loses pixels and cannot be reversed by calculation, so the layers are saved whole,
      // before any of them is resized.
      dynamic_cast<TUndoAllLayers*>(W.Current())->AddLayerSnapshots();
      // Tenths of 7 gives a scale of 0.7 and a resolution of 5040 / 100 = 50.4, which is exactly
      // 50400 thousandths.
      const int Tenths = Between(6, 14);
      const double S = Tenths / 10.0;
      Background.Resize(std::max(8, int(Background.Image.Width() * S)),
                        std::max(8, int(Background.Image.Height() * S)));
      for (int i = 1; i < Count(); ++i) {
        TLayerItem& L = Layer(i);
        if (L.Kind != lkBitmap) continue;
        L.Resize(int(L.Image.Width() * S), int(L.Image.Height() * S));
        // The conversion to int drops the fraction toward zero: -3 at a scale of 0.6 is -1.8 and
        // becomes -1. Undo has to restore the stored position, as scaling back would not give -3.
        L.Position = TPoint(int(L.Position.X * S), int(L.Position.Y * S));
      }
      // Resolutions are typed or read in tenths: thousandths keep them exactly.
      W.Doc.ResolutionX = 720 * Tenths / 100.0;
      W.Doc.ColorCount = Chance(50) ? 256 : 16777216;
      LastEdit = "image size";
    } else {
      BeginUndoableAction(W.Ctx, ukAllLayers, "Couleurs");
      Paint(Background.Image, RandomRect(Background.Image), false);
      W.Doc.ColorCount = Between(2, 256);
      LastEdit = "colour mode";
    }
    W.Doc.SyncPictureSize();
  }

  void Move() {
    if (Count() < 2) return;
    const int Index = Between(1, Count() - 1);
    SelectLayer(W.Ctx, Index);
    const TPoint Old = Layer(Index).Position;
    // The layer moves before the action is opened, as after a drag, so the old position is handed
    // to the item separately. An offset of (0, 0) is possible and still counts as an edit.
    Layer(Index).Position = TPoint(Old.X + Between(-5, 5), Old.Y + Between(-5, 5));
    BeginUndoableAction(W.Ctx, ukLayerMove, "Déplacer le calque");
    W.Current()->SetSavedPosition(Old);
    LastEdit = "move";
  }

  void Reorder() {
    // Two layers above the background are needed, since the background itself is never moved.
    if (Count() < 3) return;
    const int From = Between(1, Count() - 1);
    int To = Between(1, Count() - 1);
    // Forces a real move: a layer drawn onto its own place goes to 1, or to 2 if it was already at
    // 1.
    if (To == From) To = From == 1 ? 2 : 1;
    W.Navigator.MoveLayer(From, To, false);
    BeginUndoableAction(W.Ctx, ukLayerIndex, "Ordre des calques");
    // The move is already done, so the item is told where the layer came from; undo has no other
    // source for that index.
    dynamic_cast<TUndoLayerIndex*>(W.Current())->OtherIndex = From;
    LastEdit = "order";
  }

  void Options() {
    const int Index = Random(Count());
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, TUndoKind(Chance(50) ? 13 : 15), "Options du calque");
    TLayerItem& L = Layer(Index);
    L.Name = "n" + std::to_string(Random(1000));
    L.Visible = Chance(80);
    L.Locked = Chance(20);
    L.BlendMode = Random(12);
    // A text layer's opacity and shadow come from its text options; only
    // picture layers carry a shadow of their own.
    if (L.Kind != lkText) L.Opacity = uint8_t(Between(0, 100));
    if (L.Kind == lkBitmap) {
      L.ShadowParams.Enabled = uint8_t(Chance(30));
      L.ShadowParams.DX = Between(-4, 4);
      L.ShadowParams.Blur = Between(0, 3);
    }
    LastEdit = "options";
  }

  void TextOptions() {
    std::vector<int> Texts;
    for (int i = 1; i < Count(); ++i)
      if (Layer(i).Kind == lkText) Texts.push_back(i);
    if (Texts.empty()) return;
    const int Index = Texts[size_t(Random(int(Texts.size())))];
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukTextOptions, "Options du texte");
    TLayerItem& T = Layer(Index);
    // The layer still owns the data, and this pointer only edits it in place. The action is
    // already open, so the item could save the old text first.
    auto* Data = dynamic_cast<TTextData*>(T.LayerData.get());
    Data->Lines.push_back(std::string(size_t(Between(1, 8)), 'x'));
    if (Data->Lines.size() > 3) Data->Lines.erase(Data->Lines.begin());
    Data->TextColor = int32_t(FRng() & 0xFFFFFF);
    Data->Opacity = Between(10, 100);
    Data->Shadow = uint8_t(Random(2));
    T.Image.Clear();
    Data->Render(T);
    LastEdit = "text options";
  }

  void Create() {
    // Together with the same limit in InsertBackground this keeps the document at nine layers or
    // fewer. The edit is then a deletion and is named so in LastEdit.
    if (Count() >= 9) return Delete();
    SelectLayer(W.Ctx, Random(Count()));
    switch (Random(4)) {
      case 0: {
        // The mask comes first because the image copies its random size; the two must match when
        // the mask is used.
        const TBitmap Mask = RampMask(Between(3, 14), Between(3, 12));
        const TBitmap Image = Gradient(Mask.Width(), Mask.Height(), Random(100));
        W.Navigator.AddBitmapLayer(Image, Chance(50) ? &Mask : nullptr, "#b", Between(20, 100),
                                   TPoint(Between(-5, 25), Between(-5, 20)));
        break;
      }
      case 1: AddText(); break;
      case 2: {
        TAdjustParams A;
        A.Brightness = int16_t(Between(-50, 50));
        A.Hue = int16_t(Between(-180, 180));
        W.Navigator.AddAdjustLayer(A, Between(10, 100), "#a");
        break;
      }
      case 3: W.Navigator.AddColorLayer(TColor(FRng() & 0xFFFFFF), Between(10, 100), "#c", Chance(50)); break;
    }
    BeginUndoableAction(W.Ctx, ukCreateLayer, "Nouveau calque");
    LastEdit = "new layer";
  }

  void Delete() {
    if (Count() < 2) return;
    const int Index = Between(1, Count() - 1);
    SelectLayer(W.Ctx, Index);
    // Opened before the deletion, while the layer still exists to be saved.
    BeginUndoableAction(W.Ctx, ukDeleteLayer, "Supprimer le calque");
    W.Navigator.DeleteLayer(Index);
    LastEdit = "delete layer";
  }

  void InsertBackground() {
    if (Count() >= 9) return;
    TLayerItem& Old = Layer(0);
    // The name and the mask state are copied before the insertion, after which layer 0 is the new
    // background and Old can no longer be relied on.
    const std::string OldName = Old.Name;
    const bool HadMask = !Old.Mask.Empty();
    const bool Transparent = Chance(50);
    Old.Name = "ancien" + std::to_string(Random(100));
    const std::string Renamed = Old.Name;
    W.Navigator.InsertBackground(Gradient(Between(16, 40), Between(12, 30), Random(100)), nullptr, OldName,
                                 Transparent);
    BeginUndoableAction(W.Ctx, ukInsertBackground, "Nouveau fond");
    auto* Item = dynamic_cast<TUndoInsertBakground*>(W.Current());
    // This is the name the former background was given, not the one it had before; the new
    // background has taken over that one.
    Item->OldBackgroundName = Renamed;
    Item->HadMask = HadMask;
    Item->TransparentMask = Transparent;
    LastEdit = "new background";
  }

  void Merge() {
    if (Count() < 2) return;
    if (Chance(30)) {
      const bool KeepHidden = Chance(50);
      BeginUndoableAction(W.Ctx, ukMergeAll, "Fusionner tout");
      auto* Item = dynamic_cast<TUndoMergeAll*>(W.Current());
      Item->BackgroundVisible = Layer(0).Visible;
      // The layers must be stored before MergeAll removes them. The flag is inverted because this
      // call asks whether hidden layers go, while MergeAll asks whether they stay.
      Item->AddLayerDeletions(!KeepHidden);
      W.Doc.MergeAll(KeepHidden);
      LastEdit = "merge all";
      return;
    }
    const int Index = Between(1, Count() - 1);
    // Merging down writes into the pixels of the layer below, so a text, colour or adjustment
    // layer there refuses the edit.
    if (Layer(Index - 1).Kind != lkBitmap) return;
    SelectLayer(W.Ctx, Index);
    BeginUndoableAction(W.Ctx, ukMergeDown, "Fusionner avec le calque inférieur");
    W.Doc.MergeDown(false);
    LastEdit = "merge down " + std::to_string(Index);
  }

  void ShowHideOrResolution() {
    if (Chance(30)) {
      BeginUndoableAction(W.Ctx, ukResolution, "Taille de l'image");
      W.Doc.ResolutionX = Between(100, 6000) / 10.0;
      LastEdit = "resolution";
      return;
    }
    BeginUndoableAction(W.Ctx, ukShowHideAll, "Afficher tout");
    dynamic_cast<TUndoShowHideAll*>(W.Current())->AddLayerInfos();
    const bool Visible = Chance(50);
    // Showing includes the background, whereas hiding starts at layer 1 and leaves it as it is.
    // The previous visibilities were recorded just above.
    for (int i = Visible ? 0 : 1; i < Count(); ++i) Layer(i).Visible = Visible;
    W.Navigator.RefreshLayers(false);
    LastEdit = "show or hide all";
  }

  void Fade() {
    const TUndoBmpItem* Last = W.UndoList.GetCurrentItem();
    const int Kind = Last ? Last->GetParam(uvKind) : -1;
    // A fade needs a preceding action of a suitable kind; with no current item Kind is -1, which
    // is refused here too.
    if (Kind < 4 || Kind > 10) return;
    BeginUndoableAction(W.Ctx, ukFade, "Estomper");
    // If no new item was added, the previous item would be the one before Last, and the wrong
    // snapshot would be blended in.
    if (W.UndoList.GetCurrentItem() == Last) return;
    // The previous item is now Last, whose saved pixels are mixed back into the picture. The range
    // starts at 1 because 0 percent changes nothing.
    W.UndoList.GetPreviousItem()->RestorePercent(Between(1, 100));
    LastEdit = "fade";
  }

  std::mt19937 FRng;
};

}  // namespace

// States mirrors the undo list with one entry more, the starting document: an undo moves Pos down,
// a redo moves it up, and a new edit cuts off what lies after it. Hashes of the real document are
// compared with States[Pos] after every step.
TEST(UndoRandom, ThousandEditsUndoneAndRedone) {
  TRandomEditor E(20240611);
  std::vector<TStateHash> States{HashOf(E.W.Doc)};
  std::vector<std::string> Names{"start"};
  size_t Pos = 0;  // States[Pos] is the document now
  int Edits = 0, Undos = 0, Cancels = 0;
  // A failed ASSERT leaves only this lambda, so each call is wrapped in ASSERT_NO_FATAL_FAILURE to
  // end the test as well.
  auto Check = [&](const char* When) {
    const std::string D = Difference(HashOf(E.W.Doc), States[Pos]);
    ASSERT_EQ(D, "") << When << " at state " << Pos << " (" << Names[Pos] << "), the next edit "
                     << (Pos + 1 < Names.size() ? Names[Pos + 1] : "none");
  };
  while (Edits < 1000) {
    // Roughly 6 percent undo, 3 percent redo, 2 percent cancel and the rest edit. A roll that
    // cannot be met falls to a later branch: a 4 at the start, with nothing to redo, becomes a
    // cancelled command.
    const int Roll = E.Random(100);
    if (Roll < 6 && Pos > 0) {
      for (int k = E.Between(1, 3); k > 0 && Pos > 0; --k) {
        UndoStep(E.W.Ctx);
        --Pos;
        ++Undos;
        ASSERT_NO_FATAL_FAILURE(Check("undo while editing"));
      }
    } else if (Roll < 9 && Pos + 1 < States.size()) {
      RedoStep(E.W.Ctx);
      ++Pos;
      ASSERT_NO_FATAL_FAILURE(Check("redo while editing"));
    } else if (Roll < 11) {
      // States is left whole, redo tail included, so later redos also show that the cancelled
      // command did not discard undone items.
      E.CancelledFilter();
      ++Cancels;
      ASSERT_NO_FATAL_FAILURE(Check("cancelled command"));
    } else if (E.Edit()) {
      ++Edits;
      // With 8 states and Pos at 4, the list is cut to 5 and the new state becomes number 5, just
      // as the undo list drops its redo items.
      States.resize(Pos + 1);
      Names.resize(Pos + 1);
      States.push_back(HashOf(E.W.Doc));
      Names.push_back(E.LastEdit);
      ++Pos;
      // Holds only if the edit added exactly one item, the redo tail went and no old item was
      // discarded.
      ASSERT_EQ(E.W.UndoList.GetCount(), int(Pos));
    } else {
      ASSERT_NO_FATAL_FAILURE(Check("refused edit"));
    }
  }
  // These guard the test itself: a run with few undos or cancels would pass without proving much.
  EXPECT_GT(Undos, 50);
  EXPECT_GT(Cancels, 25);
  // Had an old item been discarded, the undo loop below could not reach States[0].
  EXPECT_FALSE(E.W.UndoList.Dropped);
  while (Pos > 0) {
    UndoStep(E.W.Ctx);
    --Pos;
    ASSERT_NO_FATAL_FAILURE(Check("undo all"));
  }
  // Pos stays at 0, since an undo with nothing left must leave the starting document alone.
  UndoStep(E.W.Ctx);
  ASSERT_NO_FATAL_FAILURE(Check("undo past the start"));
  // The editing loop ends on a successful edit, which leaves no redo tail, so this replays exactly
  // the items undone above.
  while (Pos + 1 < States.size()) {
    RedoStep(E.W.Ctx);
    ++Pos;
    ASSERT_NO_FATAL_FAILURE(Check("redo all"));
  }
}
