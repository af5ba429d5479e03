// How far a cutting tool reaches sideways at a cutting depth, and the diameter it cuts there,
// for each shape of tool: rounding mills (concave, convex, other), straight, undercut and tapered.
#include <gtest/gtest.h>

#include <cmath>

#include "mill/cut_tool.h"

namespace {

// Checks the sideways reach and the cutting diameter that a tool reports at a given depth, using
// tools described by a handful of dimensions. Each case is asked twice, with and without a place
// for the diameter, and both calls must return the same reach.
ctCutToolParams Tool(std::uint8_t type, char subType, double angle, double D, double U, double S, double L) {
  ctCutToolParams tool;
  tool.ToolType = type;
  tool.ToolSubType = subType;
  tool.Angle = angle;
  tool.Diameter = D;
  tool.UpperToolDiameter = U;
  tool.ShankDiameter = S;
  tool.Length = L;
  return tool;
}

struct ReachCase {
  const char* name;
  ctCutToolParams tool;
  double depth;
  double reach;
  double cut;
};

}  // namespace

// The rounding mills have radius 3, which is (10 - 4) / 2 and also their length. At depth 1 the
// concave edge reaches 3 - sqrt(9 - 1) = 0.172 and the convex one sqrt(9 - 4) = 2.236; the cut is
// the tip diameter plus twice the reach. The tapered mill at depth 2 reaches 2 x tan 45 = 2 and
// cuts 6 + 4 = 10. At its full length the straight mill's wider shank counts: (8 - 6) / 2 = 1.
TEST(ToolReach, EachShapeReachesAsItsEdgeRuns) {
  const ctCutToolParams concave = Tool(cttRoundingMill, 'C', 90, 4, 10, 8, 3);
  const ctCutToolParams convex = Tool(cttRoundingMill, 'V', 90, 4, 10, 8, 3);
  const ctCutToolParams rounding = Tool(cttRoundingMill, 'X', 90, 4, 10, 8, 3);
  const ctCutToolParams straight = Tool(cttEndMill, ' ', 90, 6, 6, 8, 10);
  const ctCutToolParams undercut = Tool(cttAngularMill, 'G', 120, 6, 9, 5, 4);
  const ctCutToolParams tapered = Tool(cttAngularMill, 'T', 45, 6, 14, 8, 4);
  const ctCutToolParams noAngle = Tool(cttDrill, ' ', 0, 5, 5, 5, 20);
  const ReachCase cases[] = {
      {"concave at its tip", concave, 0, 0, 4},
      {"concave at depth 1", concave, 1, 3 - std::sqrt(8.0), 2 * (3 - std::sqrt(8.0)) + 4},
      {"concave at its radius", concave, 3, 3, 10},
      {"concave below its radius", concave, 5, 3, 10},
      {"convex at its tip", convex, 0, 0, 4},
      {"convex at depth 1", convex, 1, std::sqrt(5.0), 2 * std::sqrt(5.0) + 4},
      {"convex at its radius", convex, 3, 3, 10},
      {"other rounding mill", rounding, 1, 0, 10},
      {"straight within its length", straight, 4, 0, 6},
      {"straight at its length", straight, 10, 1, 8},
      {"undercut within its length", undercut, 2, 0, 9},
      {"undercut below its length", undercut, 4, 0, 6},
      {"tapered at its tip", tapered, 0, 0, 6},
      {"tapered at depth 2", tapered, 2, 2, 10},
      {"tapered below its length", tapered, 4, 4, 14},
      {"a negative depth is the tip", tapered, -1, 0, 6},
      {"no side angle is straight", noAngle, 3, 0, 5},
  };
  for (const ReachCase& c : cases) {
    // Preset to a value no case expects, so a call that leaves it unwritten fails.
    double cut = -1;
    EXPECT_NEAR(c.tool.GetCutHalfWidthAtDepth(&cut, c.depth), c.reach, 1e-12) << c.name;
    EXPECT_NEAR(cut, c.cut, 1e-12) << c.name;
    // The diameter is optional: null asks for the reach alone.
    EXPECT_NEAR(c.tool.GetCutHalfWidthAtDepth(nullptr, c.depth), c.reach, 1e-12) << c.name;
  }
}
