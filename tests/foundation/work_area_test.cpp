/*
 * Checks the arithmetic that keeps windows clear of the taskbar: finding the screen edge it
 * occupies, cutting it from the work area and fitting a span into what is left.
 */
#include <gtest/gtest.h>

#include "foundation/work_area.h"

namespace {

TEST(WorkArea, TaskbarEdgeFollowsShapeAndPosition) {
  // A bar taller than it is wide belongs to the left or right, a wider one to the top or bottom;
  // its position then decides between the two.
  EXPECT_EQ(GetTaskbarEdge(TRect{0, 0, 60, 1080}), teLeft);
  EXPECT_EQ(GetTaskbarEdge(TRect{1860, 0, 1920, 1080}), teRight);
  EXPECT_EQ(GetTaskbarEdge(TRect{0, 0, 1920, 40}), teTop);
  EXPECT_EQ(GetTaskbarEdge(TRect{0, 1040, 1920, 1080}), teBottom);
}

TEST(WorkArea, TaskbarSideIsCutOff) {
  // The area stops one pixel short of the bar: a bar starting at 1040 leaves 1039, and one ending
  // at 60 leaves 61.
  EXPECT_EQ(WorkAreaBesideTaskbar(1920, 1080, TRect{0, 1040, 1920, 1080}), (TRect{0, 0, 1920, 1039}));
  EXPECT_EQ(WorkAreaBesideTaskbar(1920, 1080, TRect{0, 0, 60, 1080}), (TRect{61, 0, 1920, 1080}));
  EXPECT_EQ(WorkAreaBesideTaskbar(1920, 1080, TRect{0, 0, 1920, 40}), (TRect{0, 41, 1920, 1080}));
  EXPECT_EQ(WorkAreaBesideTaskbar(1920, 1080, TRect{1860, 0, 1920, 1080}), (TRect{0, 0, 1859, 1080}));
}

TEST(WorkArea, SpansAreFittedIntoTheRange) {
  struct Case {
    const char* what;
    int s, e, a, b;
    bool shrink;
    int wantS, wantE;
    bool changed;
  } cases[] = {
      {"overhangs the bottom: moves up", 900, 1200, 0, 1039, false, 739, 1039, true},
      {"too tall, sizeable: cut at the end", 0, 1200, 0, 1039, true, 0, 1039, true},
      {"too tall, fixed: overhangs", 0, 1200, 0, 1039, false, 0, 1200, true},
      {"starts before the range", -20, 380, 61, 1920, false, 61, 461, true},
      {"already inside", 100, 400, 0, 1039, true, 100, 400, false},
      {"too large and starting before", -50, 1500, 0, 1039, false, 0, 1550, true},
  };
  for (const Case& c : cases) {
    int s = c.s, e = c.e;
    // Both ends are changed in place, hence the local copies. 900 to 1200 keeps its length of 300
    // and moves to 739 to 1039. A fixed span that is too long reports a change even when its ends
    // stay the same.
    EXPECT_EQ(FitSpanToRange(s, e, c.a, c.b, c.shrink), c.changed) << c.what;
    EXPECT_EQ(s, c.wantS) << c.what;
    EXPECT_EQ(e, c.wantE) << c.what;
  }
}

}  // namespace
