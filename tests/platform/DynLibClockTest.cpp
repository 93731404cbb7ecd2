/*
 * Loads shared libraries, good and bad, through TDynLib, and replaces the time source through
 * TScopedClock. An installed clock answers TickCount64 and PerformanceCounter until its scope
 * ends, when the previous one returns. That current clock is shared by the whole program, so the
 * tests end by checking that none is left.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/Clock.h"
#include "platform/DynLib.h"

TEST(DynLib, MissingLibraryAndSymbol) {
  TDynLib lib;
  EXPECT_FALSE(lib.Open("/nonexistent/lib.qdl"));
  EXPECT_FALSE(lib.LastError().empty());
  // Asking for a symbol with no library open gives null instead of failing.
  EXPECT_EQ(lib.Symbol("x"), nullptr);
  ASSERT_TRUE(lib.Open("libm.so.6") || lib.Open("/lib/x86_64-linux-gnu/libm.so.6"));
  EXPECT_NE(lib.Symbol("cos"), nullptr);
  EXPECT_EQ(lib.Symbol("no_such_entry_point"), nullptr);
}

// A distribution library is found by its bare name in the system folders;
// anything with a folder in it, or an unknown name, is refused.
TEST(DynLib, SystemLibraryByBareName) {
  struct TCase {
    const char* Name;
    bool Loads;
  } cases[] = {{"libz.so.1", true}, {"./libz.so.1", false}, {"/lib/x86_64-linux-gnu/libz.so.1", false},
               {"libnothing-here.so.7", false}, {"", false}};
  for (const TCase& c : cases) {
    TDynLib lib;
    EXPECT_EQ(lib.OpenSystem(c.Name), c.Loads) << c.Name;
    EXPECT_EQ(lib.IsOpen(), c.Loads) << c.Name;
    // The error text is empty exactly when loading succeeded, so callers can rely on either.
    EXPECT_EQ(lib.LastError().empty(), c.Loads) << c.Name;
    if (c.Loads) {
      EXPECT_NE(lib.Symbol("zlibVersion"), nullptr);
    }
  }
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
  // With no clock installed, the real time source answers, and it may not run backwards.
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
      // The exception destroys c while leaving the block, and that alone must bring outer back.
      TScopedClock c(&inner);
      throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(CurrentClock(), &outer);
  }
  EXPECT_EQ(CurrentClock(), nullptr);
}
