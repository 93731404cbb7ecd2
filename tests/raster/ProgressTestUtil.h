#pragma once
// Records the progress stages a routine reports, every report passed on at once
// (no start delay, no interval); optionally throws at the first step, as a
// callback may.
#include <stdexcept>
#include <vector>

#include "raster/pixels/FilterEvent.h"

namespace rastertest {

class TProgressRecorder : public TFilterProgressEvent {
 public:
  explicit TProgressRecorder(bool ThrowAtStep = false)
      : FThrowAtStep(ThrowAtStep), FDelay(ProgressDelay), FInterval(ProgressInterval) {
    ProgressDelay = 0;
    ProgressInterval = 0;
  }
  ~TProgressRecorder() override {
    ProgressDelay = FDelay;
    ProgressInterval = FInterval;
  }
  void Progress(TFilterProgressStage Stage, int, void*) override {
    Stages.push_back(Stage);
    if (Stage == fpsStep && FThrowAtStep) {
      FThrowAtStep = false;
      throw std::runtime_error("stopped by the progress callback");
    }
  }
  std::vector<int> Stages;

 private:
  bool FThrowAtStep;
  int FDelay, FInterval;
  TScopedProgressCallback FInstall{this};
};

}  // namespace rastertest
