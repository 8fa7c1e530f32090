/*
 * Checks that the built program carries the expected project version text, read back from its own
 * executable.
 */
#include "base/version_marker.h"

#include <gtest/gtest.h>

namespace trevik {
namespace {

TEST(EmbeddedVersionMarkerTest, BuildWritesTheProjectVersionIntoTheProgram) {
  EXPECT_EQ(ReadVersionText("/proc/self/exe"), TREVIK_EXPECTED_VERSION);
  EXPECT_TRUE(IsVersionText(TREVIK_EXPECTED_VERSION));
}

}  // namespace
}  // namespace trevik
