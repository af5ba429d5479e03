// Pocket clearing toolpaths of random stars with round islands (the 22nd to 41st of the sequence),
// checked by shapely as volume_shapely_test.cpp checks its pockets.
#include <gtest/gtest.h>

#include "toolpaths/support/volume_shapely_cases.h"

namespace {

class VolumeShapelyMoreStars : public VolumeShapelyStars {};

TEST_P(VolumeShapelyMoreStars, IsClearedWhole) {
  // The rings inside pass through slivers thinner than the snapping distance and spikes where an
  // arc's end cannot reach the straight it meets: the clean-up left them open, and the clearing
  // left a spot uncut (star 37), cut into the wall (star 18) or made nothing at all (star 3).
  // Others left a spot uncut inside a lobe split off a ring (stars 2 and 40), inside a last ring
  // lying aslant (star 11) or beside a leftover wider than the tool (star 5).
  input.precision(17);
  outer = Rect(-100, -100, 100, 100, 10);
  ASSERT_TRUE(Star({12345, 20, 70, 4, 15, 1.5}, GetParam()));
  EXPECT_CASES_PASS();
}

INSTANTIATE_TEST_SUITE_P(RandomStars, VolumeShapelyMoreStars, ::testing::Range(21, 41));

}  // namespace
