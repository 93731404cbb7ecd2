// The layer options dialog and the text dialog on the 6000 x 4000 documents.
// Opacity: the release of the opacity track bar on the top layer of the
// 10-layer document, through the dialog, until a 1920 x 1080 view of it is
// composed again (at 100 % in the middle and fitted), beside the same view
// composed after a plain invalidation in the same sitting. Text: a new
// 10-line 200-point text layer with shadow and outline through the text
// dialog's OK, then the view composed; beside the drawing of the text alone
// and the building of the layer from it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include "BenchApplication.h"
#include "BenchDocument.h"
#include "BenchWindow.h"
#include "document/Calque.h"
#include "document/LayerList.h"
#include "document/TextData.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtTextRenderer.h"
#include "tools/dialogs/OpCalqueForm.h"
#include "tools/dialogs/TextForm.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr int ViewWidth = 1920, ViewHeight = 1080;

// A window whose invalidation reaches the document's view, as the main window's.
struct TViewWindow : TBenchWindow {
  TViewWindow() : TBenchWindow(nullptr, false) {}
  void InvalidateImage() override { Doc.Invalidate(); }
};

void PlaceView(TMyImageLayered& Doc, bool Fit) {
  Doc.SetClientSize(ViewWidth, ViewHeight);
  if (Fit) {
    Doc.FitToWindow();
  } else {
    Doc.SetZoom(1);
    Doc.UserScroll(Doc.HorzMax() / 2, Doc.VertMax() / 2);
  }
  Doc.PaintPending();
}

void ReleaseKey(QWidget* W) {
  QKeyEvent Release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(W, &Release);
}

void OpacityRelease(benchmark::State& state, bool Fit) {
  EnsureApplication();
  TViewWindow W;
  BuildBenchDocument(W.Doc);
  W.Doc.ActiveIndex = W.Doc.Layers.GetCount() - 1;
  PlaceView(W.Doc, Fit);
  ShowOpCalqueForm(false);
  TOpCalqueForm& F = OpCalqueForm();
  QApplication::processEvents();
  if (!F.isVisible()) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  int Opacity = 40;
  for (auto _ : state) {
    state.PauseTiming();
    Opacity = Opacity == 40 ? 60 : 40;
    F.TBOpacite->SetPosition(Opacity);
    state.ResumeTiming();
    ReleaseKey(F.TBOpacite);
    W.Doc.PaintPending();
    benchmark::ClobberMemory();
    if (W.Doc.GetActiveLayer()->Opacity != Opacity) state.SkipWithError("the layer did not follow");
  }
  F.BAnnuler->click();
  QApplication::processEvents();
}

// The same view composed again after an invalidation, for reference.
void ComposeAgain(benchmark::State& state, bool Fit) {
  TMyImageLayered Doc;
  BuildBenchDocument(Doc);
  PlaceView(Doc, Fit);
  for (auto _ : state) {
    Doc.Invalidate();
    Doc.PaintPending();
    benchmark::ClobberMemory();
  }
}

void SetDialogText(TTextForm& F) {
  QString Text;
  for (int i = 1; i <= 10; ++i) Text += QString("Ligne de texte %1\n").arg(i);
  F.Memo->setPlainText(Text);
  F.SETaille->SetValue(200);
  F.CBOmbre->SetChecked(true);
  F.CBContour->SetChecked(true);
}

// The text as the dialog writes it for a new text: its font, 200 points,
// shadow and outline on, the other values at the dialog's defaults.
std::unique_ptr<TTextData> DialogText() {
  TTextForm& F = TextForm();
  ShowTextForm(true, false);
  QApplication::processEvents();
  SetDialogText(F);
  auto D = std::make_unique<TTextData>();
  F.WriteData(*D);
  F.BAnnuler->click();
  QApplication::processEvents();
  return D;
}

// The text's drawing alone.
void TextRenderAlone(benchmark::State& state) {
  EnsureApplication();
  InstallQtTextRenderer();
  TViewWindow W;
  const std::unique_ptr<TTextData> D = DialogText();
  state.SetLabel(D->FontName);
  for (auto _ : state) {
    TBitmap B = RenderTextLayer(*D);
    benchmark::DoNotOptimize(B.ScanLine(0));
  }
}

// The layer built from the text: drawing, mask, outline and colours.
void TextLayerUpdate(benchmark::State& state) {
  EnsureApplication();
  InstallQtTextRenderer();
  TViewWindow W;
  TLayerItem L;
  L.LayerData = DialogText();
  for (auto _ : state) {
    UpdateTextLayer(L);
    benchmark::DoNotOptimize(L.Image.ScanLine(0));
  }
  state.counters["width"] = L.Image.Width();
  state.counters["height"] = L.Image.Height();
}

void TextDialogOk(benchmark::State& state) {
  EnsureApplication();
  InstallQtTextRenderer();
  InstallLayerTextUpdater();
  TViewWindow W;
  PlaceView(W.Doc, false);
  for (auto _ : state) {
    state.PauseTiming();
    while (W.Doc.Layers.GetCount() > 1) W.Doc.Layers.Delete(W.Doc.Layers.GetCount() - 1);
    W.Doc.ActiveIndex = 0;
    W.UndoList.Clear();
    TTextForm& F = TextForm();
    F.PlaceRect = TRect(0, 0, W.Doc.Picture.Width(), W.Doc.Picture.Height());
    ShowTextForm(true, false);
    QApplication::processEvents();
    SetDialogText(F);
    state.ResumeTiming();
    F.BOkClick();
    W.Doc.PaintPending();
    benchmark::ClobberMemory();
    if (W.Doc.Layers.GetCount() != 2 || !W.Doc.Layers.GetItem(1).ShadowParams.Enabled)
      state.SkipWithError("no text layer with shadow");
  }
}

const bool Registered = [] {
  benchmark::RegisterBenchmark("BM_LayerOptions_ComposeAgain_10Layers_Zoom100", ComposeAgain, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("BM_LayerOptions_OpacityRelease_10Layers_Zoom100", OpacityRelease, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("BM_LayerOptions_ComposeAgain_10Layers_Fitted", ComposeAgain, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("BM_LayerOptions_OpacityRelease_10Layers_Fitted", OpacityRelease, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MeasureProcessCPUTime();
  benchmark::RegisterBenchmark("BM_Text_RenderAlone_10Lines_200pt", TextRenderAlone)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_Text_LayerUpdate_10Lines_200pt_ShadowOutline", TextLayerUpdate)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_Text_DialogOk_10Lines_200pt_ShadowOutline_Zoom100", TextDialogOk)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
