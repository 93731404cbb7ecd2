#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Clock.h"
#include "platform/DynLib.h"

TEST(DynLib, MissingLibraryAndSymbol) {
  TDynLib lib;
  EXPECT_FALSE(lib.Open("/nonexistent/lib.qdl"));
  EXPECT_FALSE(lib.LastError().empty());
  EXPECT_EQ(lib.Symbol("x"), nullptr);
  ASSERT_TRUE(lib.Open("libm.so.6") || lib.Open("/lib/x86_64-linux-gnu/libm.so.6"));
  EXPECT_NE(lib.Symbol("cos"), nullptr);
  EXPECT_EQ(lib.Symbol("no_such_entry_point"), nullptr);
}

TEST(Clock, InjectableForTests) {
  struct TManual : TClock {
    uint64_t Now = 5000;
    uint64_t Milliseconds() override { return Now; }
  } manual;
  {
    TScopedClock install(&manual);
    EXPECT_EQ(CurrentClock(), &manual);
    EXPECT_EQ(TickCount64(), 5000u);
    EXPECT_EQ(PerformanceCounter(), 5000u);
    manual.Now += 1200;
    EXPECT_EQ(TickCount64(), 6200u);
  }
  EXPECT_EQ(CurrentClock(), nullptr);
  const uint64_t a = TickCount64();
  EXPECT_GE(TickCount64(), a);
}

TEST(Clock, ScopedInstallersNestAndGiveThePreviousOneBack) {
  struct TFixed : TClock {
    explicit TFixed(uint64_t t) : T(t) {}
    uint64_t Milliseconds() override { return T; }
    uint64_t T;
  } outer(100), inner(200);
  {
    TScopedClock a(&outer);
    {
      TScopedClock b(&inner);
      EXPECT_EQ(TickCount64(), 200u);
    }
    EXPECT_EQ(CurrentClock(), &outer);
    EXPECT_EQ(TickCount64(), 100u);
    try {
      TScopedClock c(&inner);
      throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CurrentClock(), &outer);
  }
  EXPECT_EQ(CurrentClock(), nullptr);
}
