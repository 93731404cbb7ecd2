/*
 * Drives the progress reporter by hand and compares what reaches its callback. The fixture is
 * itself the clock: a test moves now forward, calls FilterProgress with a begin, step or end
 * stage, and reads the reports the Recorder has gathered. Delay, interval, pass count, user data
 * and the installed pointers are global state that outlives a test, so SetUp installs the clock
 * and the recorder and TearDown puts the settings back. Within a run the order is begin, steps,
 * end, and the end also moves on to the next pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "raster/pixels/FilterEvent.h"

namespace {

struct Report {
  int stage, value;
  void* data;
  // Lets whole vectors of reports be compared at once. The data field is compared as an address,
  // not by what it points to.
  friend bool operator==(const Report&, const Report&) = default;
};

class Recorder : public TFilterProgressEvent {
 public:
  void Progress(TFilterProgressStage Stage, int Value, void* Data) override { reports.push_back({Stage, Value, Data}); }
  std::vector<Report> reports;
  // Percentages only, in order of arrival; begin and end reports are left out.
  std::vector<int> Steps() const {
    std::vector<int> s;
    for (const auto& r : reports)
      if (r.stage == fpsStep) s.push_back(r.value);
    return s;
  }
};

class FilterProgressTest : public ::testing::Test, public TClock {
 protected:
  uint64_t Milliseconds() override { return now; }
  void SetUp() override {
    InstallClock(this);
    InstallProgressCallback(&recorder);
  }
  // The fixture object dies after each test, so the clock and callback pointers into it have to be
  // cleared. A run still open is ended first, while both are installed.
  void TearDown() override {
    // What the main window does when a busy phase ends.
    if (IsProgressRunning()) FilterProgress(fpsEnd, 0);
    SetProgressPasses(1);
    KeepProgressStartTime(false);
    SetProgressData(nullptr);
    InstallProgressCallback(nullptr);
    InstallClock(nullptr);
  }
  uint64_t now = 1000000;
  Recorder recorder;
};

}  // namespace

TEST_F(FilterProgressTest, NothingBeforeTheDelayThenAtMostOnePerInterval) {
  FilterProgress(fpsBegin, 1000);
  // The first step may show 1200 ms after the begin and later ones 300 ms after the last one
  // shown, both limits included. So 1199 is silent and 1200 gives 30 of 1000, or 3 %; 1499 is
  // silent and 1500 gives 6; 1790 is silent and 1800 gives 8.
  const struct {
    uint64_t at;   // ms since the begin
    int position;  // of 1000
  } steps[] = {{100, 10}, {1199, 20}, {1200, 30}, {1300, 40}, {1499, 50}, {1500, 60}, {1790, 70}, {1800, 80}};
  for (const auto& s : steps) {
    now = 1000000 + s.at;
    FilterProgress(fpsStep, s.position);
  }
  EXPECT_EQ(recorder.Steps(), (std::vector<int>{3, 6, 8}));
  EXPECT_TRUE(IsProgressRunning());
  FilterProgress(fpsEnd, 0);
  EXPECT_FALSE(IsProgressRunning());
  EXPECT_EQ(recorder.reports.front(), (Report{fpsBegin, 1000, nullptr}));
  // The end adds a closing 100 % because a percentage had been shown.
  EXPECT_EQ(recorder.Steps().back(), 100);
  EXPECT_EQ(recorder.reports.back(), (Report{fpsEnd, 0, nullptr}));
}

TEST_F(FilterProgressTest, AQuickOperationShowsNoPercentage) {
  FilterProgress(fpsBegin, 10);
  // Eleven steps of 100 ms reach 1100 ms, just short of the delay. As no percentage was shown, the
  // end adds no 100 either.
  for (int i = 0; i <= 10; ++i) {
    now += 100;
    FilterProgress(fpsStep, i);
  }
  FilterProgress(fpsEnd, 0);
  EXPECT_EQ(recorder.reports, (std::vector<Report>{{fpsBegin, 10, nullptr}, {fpsEnd, 0, nullptr}}));
}

TEST_F(FilterProgressTest, PassesShareOneBar) {
  SetProgressPasses(3);
  EXPECT_TRUE(IsFirstProgressPass());
  FilterProgress(fpsBegin, 100);
  now += 5000;
  FilterProgress(fpsStep, 50);  // first pass at half: 1/6 of the bar
  FilterProgress(fpsEnd, 0);
  EXPECT_FALSE(IsFirstProgressPass());
  EXPECT_FALSE(IsLastProgressPass());
  FilterProgress(fpsBegin, 100);
  now += 400;
  FilterProgress(fpsStep, 50);
  FilterProgress(fpsEnd, 0);
  EXPECT_TRUE(IsLastProgressPass());
  FilterProgress(fpsBegin, 100);
  now += 400;
  FilterProgress(fpsStep, 100);
  FilterProgress(fpsEnd, 0);
  EXPECT_TRUE(IsLastProgressPass());  // stays on the last pass
  // Half of the first pass is 16.67 %, rounded to 17; half of the second is (1 + 0.5) / 3, or 50.
  // The delay is not counted again for later passes. Each begin is passed on, but only the last
  // end is, and it adds its own 100 after the one from the step.
  EXPECT_EQ(recorder.reports, (std::vector<Report>{{fpsBegin, 100, nullptr},
                                                   {fpsStep, 17, nullptr},
                                                   {fpsBegin, 100, nullptr},
                                                   {fpsStep, 50, nullptr},
                                                   {fpsBegin, 100, nullptr},
                                                   {fpsStep, 100, nullptr},
                                                   {fpsStep, 100, nullptr},
                                                   {fpsEnd, 0, nullptr}}));
}

TEST_F(FilterProgressTest, TotalsAndPositionsAreClamped) {
  FilterProgress(fpsBegin, 0);  // total 100
  EXPECT_EQ(recorder.reports.back().value, 100);
  now += 2000;
  FilterProgress(fpsStep, 250);  // above the total reports the total
  now += 300;
  FilterProgress(fpsStep, -5);  // below 0 reports 0
  now += 300;
  FilterProgress(fpsStep, 37);
  FilterProgress(7, 0);  // any other stage ends the run
  // A value may go backwards, as 0 after 100 shows. The last 100 comes from the closing stage, not
  // from a step.
  EXPECT_EQ(recorder.Steps(), (std::vector<int>{100, 0, 37, 100}));
  EXPECT_FALSE(IsProgressRunning());
}

TEST_F(FilterProgressTest, EqualPercentagesAreReportedOnce) {
  FilterProgress(fpsBegin, 1000);
  now += 1300;
  FilterProgress(fpsStep, 500);
  now += 400;
  // The interval has passed, but 50.1 % is still 50, so nothing is sent.
  FilterProgress(fpsStep, 501);  // still 50 %
  now += 400;
  FilterProgress(fpsStep, 520);
  EXPECT_EQ(recorder.Steps(), (std::vector<int>{50, 52}));
}

TEST_F(FilterProgressTest, KeptStartTimeCountsTheDelayOnce) {
  FilterProgress(fpsBegin, 10);
  FilterProgress(fpsEnd, 0);
  KeepProgressStartTime(true);
  // 1500 ms after the first begin the delay is already over, so the second run shows its step at
  // the very moment it begins.
  now += 1500;
  recorder.reports.clear();
  FilterProgress(fpsBegin, 10);
  FilterProgress(fpsStep, 5);
  EXPECT_EQ(recorder.Steps(), (std::vector<int>{50}));

  // Without it, a new operation waits again.
  FilterProgress(fpsEnd, 0);
  KeepProgressStartTime(false);
  recorder.reports.clear();
  FilterProgress(fpsBegin, 10);
  now += 1000;
  FilterProgress(fpsStep, 5);
  EXPECT_TRUE(recorder.Steps().empty());
}

TEST_F(FilterProgressTest, UserDataAndSkippedPasses) {
  int tag = 0;
  SetProgressData(&tag);
  SetProgressPasses(2);
  // A skipped pass sends a begin with a total of 1 and no end, leaves nothing running and moves on
  // to the next pass.
  EXPECT_TRUE(SkipProgressPass());
  EXPECT_FALSE(IsProgressRunning());
  EXPECT_TRUE(IsLastProgressPass());
  FilterProgress(fpsBegin, 4);
  FilterProgress(fpsEnd, 0);
  EXPECT_EQ(recorder.reports,
            (std::vector<Report>{{fpsBegin, 1, &tag}, {fpsBegin, 4, &tag}, {fpsEnd, 0, &tag}}));
}

// The calls still return true and the end still moves on to pass 2 of 2, so callers need not know
// whether anyone listens.
TEST_F(FilterProgressTest, WithoutACallbackTheCountersStillMove) {
  InstallProgressCallback(nullptr);
  SetProgressPasses(2);
  EXPECT_TRUE(FilterProgress(fpsBegin, 5));
  EXPECT_TRUE(IsProgressRunning());
  now += 5000;
  EXPECT_TRUE(FilterProgress(fpsStep, 3));
  EXPECT_TRUE(FilterProgress(fpsEnd, 0));
  EXPECT_TRUE(IsLastProgressPass());
  EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(FilterProgressTest, ZeroDelayAndIntervalReportAtOnce) {
  // These are globals that TearDown does not reset. They are put back to 12 and 3 below, before
  // the check; in units of 100 ms these are the delay and interval the other tests count on.
  ProgressDelay = 0;
  ProgressInterval = 0;
  FilterProgress(fpsBegin, 4);
  for (int i = 1; i <= 4; ++i) FilterProgress(fpsStep, i);
  FilterProgress(fpsEnd, 0);
  ProgressDelay = 12;
  ProgressInterval = 3;
  EXPECT_EQ(recorder.Steps(), (std::vector<int>{25, 50, 75, 100, 100}));
}
