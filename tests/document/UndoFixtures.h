#pragma once
// An image window stand-in for the undo tests: a document with its layers
// palette and history, the edit context over them (Ctx), installed as the
// active window's adapter and as the command host, recording what the road
// asks of the main window.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "LayeredFixtures.h"
#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/TextData.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace undo_test {

using namespace layered_test;

// The palette's drawing side, counting what it was asked.
class TRecordingNavigatorView : public TLayerNavigatorView {
 public:
  void ClearThumbnails() override { Calls["ClearThumbnails"]++; }
  void InsertThumbnail(int) override { Calls["InsertThumbnail"]++; }
  void DeleteThumbnail(int) override { Calls["DeleteThumbnail"]++; }
  void MoveThumbnail(int, int) override { Calls["MoveThumbnail"]++; }
  void UpdateThumbnail(int Index) override { Updated.push_back(Index); }
  void RefreshLayers(bool) override { Calls["RefreshLayers"]++; }
  void Repaint() override { Calls["Repaint"]++; }
  void ScrollToActive() override { Calls["ScrollToActive"]++; }
  void LayoutButtons() override { Calls["LayoutButtons"]++; }
  std::map<std::string, int> Calls;
  std::vector<int> Updated;
};

// Draws a text layer from its data: a picture whose size follows the lines,
// coloured by TextColor, with a mask that shows the line count; opacity and
// shadow taken from the data.
class TDataTextUpdater : public TTextLayerUpdater {
 public:
  void UpdateTextLayer(TLayerItem& Layer) override {
    auto* D = dynamic_cast<TTextData*>(Layer.LayerData.get());
    if (!D) return;
    int W = 4;
    for (const std::string& L : D->Lines) W = std::max<int>(W, int(L.size()) * 3);
    const int H = 4 + 5 * int(D->Lines.size());
    NewLayerBitmap(Layer.Image, W, H, TColor(D->TextColor));
    NewLayerBitmap(Layer.Mask, W, H, clWhite);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if ((x + y * int(D->Lines.size())) % 3 != 0) Layer.Mask.SetPixel(x, y, clBlack);
    Layer.FillColor = TColor(D->TextColor);
    Layer.Opacity = uint8_t(D->Opacity);
    Layer.ShadowParams.Enabled = D->Shadow;
  }
  TScopedTextLayerUpdater Install{this};
};

// One image window, active, with a history of History x 2 items.
class TUndoWindow : public TActiveDocumentHost, public TCommandHost {
 public:
  explicit TUndoWindow(int History = 12) : UndoList(2 * History) {
    Navigator.View = &View;
    Ctx.Window = this;
    Ctx.ShareBeforeCopies(Before, BeforeM);
  }

  TMyImageLayered Doc;
  TLayerNavigator Navigator{Doc};
  TRecordingNavigatorView View;
  TUndoList UndoList;
  TBitmap Before, BeforeM;
  // The context the tests run commands on; the adapter hands out copies of it.
  TEditContext Ctx{Navigator, UndoList};

  // The context's work rectangle, read and set as a plain rectangle.
  struct TWorkRect {
    std::optional<TRect>& Work;
    TWorkRect& operator=(const TRect& R) {
      Work = R;
      return *this;
    }
    operator TRect() const { return Work.value_or(TRect{}); }
  };

  // What the main window would answer.
  bool& AlphaDraw = Ctx.AlphaDraw;
  TWorkRect WorkRect{Ctx.Work};
  int& Smoothing = Ctx.Smoothing;
  bool Allowed = true;
  bool FailViewUpdate = false;  // once: the road's first call to the window throws EOutOfMemory
  std::map<std::string, int> Calls;

  // AutoExpandLayer on, and an inverted selection: a painting command then
  // reaches the whole canvas, past a smaller layer.
  void ExpandLayerToCanvas() { SetExpandLayer(true); }
  void SetExpandLayer(bool On) {
    Ctx.AutoExpandLayer = On;
    if (!FExpandSelection) FExpandSelection = std::make_unique<TSelectionControl>(Doc);
    FExpandSelection->SetInverted(On);
    FExpandSelection->SetVisible(On);
  }

  std::unique_ptr<TEditContext> ActiveEditContext() override {
    auto C = std::make_unique<TEditContext>(Navigator, UndoList);
    C->Window = Ctx.Window;
    C->Progress = Ctx.Progress;
    C->Interactive = Ctx.Interactive;
    C->AlphaDraw = Ctx.AlphaDraw;
    C->AutoExpandLayer = Ctx.AutoExpandLayer;
    C->Smoothing = Ctx.Smoothing;
    C->Work = Ctx.Work;
    C->ShareBeforeCopies(Before, BeforeM);
    return C;
  }

  void UpdateImageViews() override {
    Calls["UpdateImageViews"]++;
    if (FailViewUpdate) {
      FailViewUpdate = false;
      throw EOutOfMemory("Out of memory");
    }
  }
  void HideSelection() override { Calls["HideSelection"]++; }
  void ShowSelection() override { Calls["ShowSelection"]++; }
  void InvalidateImage() override { Calls["InvalidateImage"]++; }
  void AfterCommandRefresh() override { Calls["AfterCommandRefresh"]++; }
  void ResetAfterImageChange() override { Calls["ResetAfterImageChange"]++; }
  void UpdateUndoCommands() override { Calls["UpdateUndoCommands"]++; }
  void UpdateCommandStates() override { Calls["UpdateCommandStates"]++; }
  void UpdateStatusInfo() override { Calls["UpdateStatusInfo"]++; }
  bool CheckCommandAllowed() override {
    Calls["CheckCommandAllowed"]++;
    return Allowed;
  }
  void BeginBusy(const std::string&, bool) override { Calls["BeginBusy"]++; }
  void EndBusy() override { Calls["EndBusy"]++; }

  TUndoLayerItem* Current() { return dynamic_cast<TUndoLayerItem*>(UndoList.GetCurrentItem()); }

 private:
  std::unique_ptr<TSelectionControl> FExpandSelection;
  TScopedActiveDocumentHost FInstallDocument{this};
  TScopedCommandHost FInstallCommands{this};
};

// A document's content, field by field, for comparing states byte for byte.
using TDocumentDump = std::vector<std::pair<std::string, std::string>>;

inline std::string BitmapBytes(const TBitmap& B) {
  std::string S = std::to_string(B.Width()) + "x" + std::to_string(B.Height()) + " pf" +
                  std::to_string(int(B.PixelFormat())) + " t" + std::to_string(B.Transparent());
  if (B.Transparent()) S += " c" + std::to_string(B.TransparentColor());
  S += ":";
  const size_t RowBytes = size_t(B.Width()) * size_t(TBitmap::BitsPerPixel(B.PixelFormat())) / 8;
  for (int y = 0; y < B.Height(); ++y) S.append(reinterpret_cast<const char*>(B.ScanLine(y)), RowBytes);
  return S;
}

template <class T>
std::string RawBytes(const T& V) {
  return std::string(reinterpret_cast<const char*>(&V), sizeof(V));
}

inline TDocumentDump DumpDocument(const TMyImageLayered& Doc) {
  TDocumentDump D;
  D.emplace_back("document", std::to_string(Doc.ColorCount) + " " + RawBytes(Doc.ResolutionX) +
                                 RawBytes(Doc.ResolutionY) + " picture " + std::to_string(Doc.Picture.Width()) + "x" +
                                 std::to_string(Doc.Picture.Height()) + " layers " +
                                 std::to_string(Doc.Layers.GetCount()));
  for (int i = 0; i < Doc.Layers.GetCount(); ++i) {
    const TLayerItem& L = Doc.Layers.GetItem(i);
    const std::string P = "layer " + std::to_string(i) + " ";
    D.emplace_back(P + "properties", L.Name + "|" + std::to_string(L.Visible) + std::to_string(L.Locked) + "|" +
                                         std::to_string(L.BlendMode) + "|" + RawBytes(L.Reserved) + "|" +
                                         std::to_string(int(L.Kind)) + "|" + std::to_string(L.FillColor) + "|" +
                                         std::to_string(L.FillInvert) + "|" + std::to_string(L.Position.X) + "," +
                                         std::to_string(L.Position.Y) + "|" + std::to_string(int(L.Opacity)) + "|" +
                                         RawBytes(L.AdjustParams) + RawBytes(L.ShadowParams));
    D.emplace_back(P + "image", BitmapBytes(L.Image));
    D.emplace_back(P + "mask", BitmapBytes(L.Mask));
    std::string Data = "none";
    if (L.LayerData) {
      TMemoryStream S;
      L.LayerData->SaveToStream(S);
      Data.assign(reinterpret_cast<const char*>(S.Memory()), S.Data().size());
    }
    D.emplace_back(P + "data", Data);
  }
  return D;
}

// The first field that differs, or "" when the dumps are equal.
inline std::string FirstDifference(const TDocumentDump& A, const TDocumentDump& B) {
  for (size_t i = 0; i < std::min(A.size(), B.size()); ++i) {
    if (A[i].first != B[i].first) return "field " + A[i].first + " against " + B[i].first;
    if (A[i].second != B[i].second) {
      if (A[i].second.size() < 200 && B[i].second.size() < 200)
        return A[i].first + ": " + A[i].second + " / " + B[i].second;
      return A[i].first + " (" + std::to_string(A[i].second.size()) + " / " + std::to_string(B[i].second.size()) +
             " bytes)";
    }
  }
  if (A.size() != B.size()) return "field count " + std::to_string(A.size()) + " / " + std::to_string(B.size());
  return "";
}

}  // namespace undo_test
