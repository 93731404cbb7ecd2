#pragma once
// The reference programs the tests compare with (ImageMagick, netpbm, libjpeg,
// libtiff, giflib, LibRaw, exiftool) come from scripts/install-deps. A missing
// one fails the test that needs it with one message; it never turns into
// another expectation or a skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace qdtest {

inline std::string MissingToolMessage(const std::string& tool) {
  return "reference tool " + tool + " is missing: run scripts/install-deps";
}

// Whether the program is on PATH (asked once per program and process).
inline bool HaveReferenceTool(const std::string& tool) {
  static std::map<std::string, bool> known;
  const auto it = known.find(tool);
  if (it != known.end()) return it->second;
  const bool found = std::system(("command -v '" + tool + "' >/dev/null 2>&1").c_str()) == 0;
  known[tool] = found;
  return found;
}

// For ASSERT_TRUE / EXPECT_TRUE in a test body.
inline testing::AssertionResult ReferenceToolPresent(const std::string& tool) {
  if (HaveReferenceTool(tool)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << MissingToolMessage(tool);
}

// For helpers that return a value: records the failure and answers false.
inline bool RequireReferenceTool(const std::string& tool) {
  if (HaveReferenceTool(tool)) return true;
  ADD_FAILURE() << MissingToolMessage(tool);
  return false;
}

}  // namespace qdtest

// Ends the test body with the failure when the tool is missing.
#define REQUIRE_REFERENCE_TOOL(tool) ASSERT_TRUE(::qdtest::ReferenceToolPresent(tool))
