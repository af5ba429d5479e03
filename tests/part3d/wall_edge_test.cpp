// A mill line's wall section: the side line by its angle, grooves trimmed against each other and
// the wall, and chamfers at the near and the far face.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/assertion.h"
#include "part3d/wall_edge.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Only the side angle, in radians, is set here; every other field keeps the default of
// TMillEdgeParams. The plain Edge() is a vertical wall and also stands in for an opposite edge
// that adds nothing.
TMillEdgeParams Edge(double sideAngle = kPi / 2) {
  TMillEdgeParams e;
  e.SideWallAngle = sideAngle;
  return e;
}

// Copies the section in index order. The expected lists therefore fix the order of the segments as
// well as their shape.
std::vector<TLineSegment> Section(const CWallEdge& wall) {
  std::vector<TLineSegment> out;
  for (std::size_t i = 0; i < wall.GetSegmentCount(); ++i) out.push_back(wall.GetSegment(i));
  return out;
}

// Start and end points are compared separately, so a segment running the other way fails even
// though it covers the same line.
void ExpectSection(const std::vector<TLineSegment>& got, const std::vector<TLineSegment>& want) {
  // Stops before an index could run past the shorter list. It leaves only this helper, so the
  // caller's loop still goes on to its next case.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x0, want[i].x0, 1e-4) << "segment " << i;
    EXPECT_NEAR(got[i].y0, want[i].y0, 1e-4) << "segment " << i;
    EXPECT_NEAR(got[i].x1, want[i].x1, 1e-4) << "segment " << i;
    EXPECT_NEAR(got[i].y1, want[i].y1, 1e-4) << "segment " << i;
  }
}

// x runs across the wall and y down its depth, with the section placed so that its smallest x is
// 0. At 60 degrees the line starts at 0 and ends at 2.887; at 120 degrees it starts at 2.887 and
// ends at 0.
TEST(WallEdge, TheSideLineFollowsTheSideAngleAndADepthOfNothingIsEmpty) {
  const float d = 5.0f;
  struct Case {
    const char* name;
    double angle;
    double depth;
    std::vector<TLineSegment> section;
  };
  // 5 / tan(60 degrees) = 2.887, the sideways run of the wall over its full depth.
  const float slope = static_cast<float>(5.0 / std::tan(kPi / 3));
  const Case cases[] = {
      {"vertical", kPi / 2, d, {{0, 0, 0, d}}},
      {"vertical within 1e-9", kPi / 2 + 5e-10, d, {{0, 0, 0, d}}},
      {"below a right angle", kPi / 3, d, {{0, 0, slope, d}}},
      {"above a right angle", 2 * kPi / 3, d, {{slope, 0, 0, d}}},
      {"no depth", kPi / 2, 0.0, {}},
      {"a depth within 1e-10", kPi / 3, 5e-11, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWallEdge wall(Edge(c.angle), Edge(), c.depth);
    ExpectSection(Section(wall), c.section);
  }
}

// Grooves in a vertical wall 10 deep: (top depth, width, horizontal depth) each.
TEST(WallEdge, GroovesAreCutBackSplitJoinedOrDropped) {
  // A groove {2, 2, 1} takes the wall back to x = 1 from y = 2 to y = 4, with a cross line at each
  // end. Where grooves overlap the deeper one wins: {2, 6, 1} around {4, 2, 2} is split into 2 to
  // 4 and 6 to 8. Cross lines have a fixed direction too: in that case the one at 4 runs from x =
  // 2 to 1, the one at 6 from 1 to 2.
  struct Case {
    const char* name;
    double angle;
    std::vector<TGrooveParameters> grooves;
    std::vector<TLineSegment> section;
  };
  const Case cases[] = {
      {"one groove",
       kPi / 2,
       {{{2, 2, 1}}},
       {{0, 0, 0, 2}, {1, 2, 0, 2}, {1, 2, 1, 4}, {1, 4, 0, 4}, {0, 4, 0, 10}}},
      {"from the very top", kPi / 2, {{{0, 2, 1}}}, {{1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 10}}},
      {"within a deeper one",
       kPi / 2,
       {{{3, 1, 1}}, {{2, 4, 2}}},
       {{0, 0, 0, 2}, {2, 2, 0, 2}, {2, 2, 2, 6}, {2, 6, 0, 6}, {0, 6, 0, 10}}},
      {"spanning a deeper one",
       kPi / 2,
       {{{2, 6, 1}}, {{4, 2, 2}}},
       {{0, 0, 0, 2}, {1, 2, 0, 2}, {1, 2, 1, 4}, {2, 4, 1, 4}, {2, 4, 2, 6}, {1, 6, 2, 6}, {1, 6, 1, 8},
        {1, 8, 0, 8}, {0, 8, 0, 10}}},
      {"touching",
       kPi / 2,
       {{{2, 2, 1}}, {{4, 2, 2}}},
       {{0, 0, 0, 2}, {1, 2, 0, 2}, {1, 2, 1, 4}, {2, 4, 1, 4}, {2, 4, 2, 6}, {2, 6, 0, 6}, {0, 6, 0, 10}}},
      // The wall leans into the material: at 8 deep it stands 4.6 in, beyond the groove.
      {"short of the wall", kPi / 3, {{{8, 1, 1}}}, {{0, 0, static_cast<float>(10 / std::tan(kPi / 3)), 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMillEdgeParams own = Edge(c.angle);
    own.Grooves = c.grooves;
    CWallEdge wall(own, Edge(), 10.0);
    ExpectSection(Section(wall), c.section);
  }
}

TEST(WallEdge, ChamfersAtTheNearAndTheFarFace) {
  struct Case {
    const char* name;
    double angle;
    // A size of 0 means no chamfer on that face, and the angle is then not used.
    double nearSize, nearAngle;
    double farSize;
    std::vector<TLineSegment> section;
  };
  // tan(120 degrees) is negative, so the minus sign gives a positive 5.774.
  const float out = static_cast<float>(-10 / std::tan(2 * kPi / 3));  // the wall's top, 2 pi / 3
  const Case cases[] = {
      {"near", kPi / 2, 2, kPi / 4, 0, {{2, 0, 0, 2}, {0, 2, 0, 10}}},
      {"far", kPi / 2, 0, kPi / 4, 1, {{0, 0, 0, 9}, {0, 9, 1, 10}}},
      {"both", kPi / 2, 2, kPi / 4, 1, {{2, 0, 0, 2}, {0, 2, 0, 9}, {0, 9, 1, 10}}},
      // Above a right angle the chamfer must be steeper than what the wall leaves.
      {"not steep enough", 2 * kPi / 3, 1, 1.2, 0, {{out, 0, 0, 10}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMillEdgeParams own = Edge(c.angle), opposite = Edge();
    if (c.nearSize > 0) {
      own.NearEdgeShape = kNearEdgeChamfer;
      own.NearEdgeSize = c.nearSize;
      own.ChamferAngle = c.nearAngle;
    }
    // The far chamfer comes from the near edge of the opposite parameters, not from the far edge
    // fields of the wall's own. Size 1 on a depth of 10 ends the wall at y = 9 and runs out to x =
    // 1 at y = 10.
    if (c.farSize > 0) {
      opposite.NearEdgeShape = kNearEdgeChamfer;
      opposite.NearEdgeSize = c.farSize;
    }
    CWallEdge wall(own, opposite, 10.0);
    ExpectSection(Section(wall), c.section);
  }
  // With a gentler chamfer on the leaning wall the chamfer is made.
  TMillEdgeParams own = Edge(2 * kPi / 3);
  // The wall at 120 degrees leaves 60 degrees, about 1.047 radians. The table's 1.2 lies above
  // that and yields the bare wall; pi / 4, about 0.785, lies below and yields chamfer and wall,
  // two segments.
  own.NearEdgeShape = kNearEdgeChamfer;
  own.NearEdgeSize = 1;
  own.ChamferAngle = kPi / 4;
  EXPECT_EQ(CWallEdge(own, Edge(), 10.0).GetSegmentCount(), 2u);
}

TEST(WallEdge, AnIndexBeyondTheSectionIsAnInternalError) {
  TMillEdgeParams own = Edge();
  own.NearEdgeShape = kNearEdgeRound;
  // The three sizes differ, so a getter returning the wrong edge's value is noticed. All are exact
  // in binary, which allows comparing them with EXPECT_EQ.
  own.NearEdgeSize = 1.5;
  own.FarEdgeShape = kFarEdgeRound;
  own.FarEdgeRadius = 0.5;
  TMillEdgeParams opposite = Edge();
  opposite.NearEdgeShape = kNearEdgeRound;
  opposite.NearEdgeSize = 0.25;
  CWallEdge wall(own, opposite, 4.0, kHoleBottomDrillShape);
  EXPECT_EQ(wall.GetNearEdgeKind(), kNearEdgeRound);
  EXPECT_EQ(wall.GetNearEdgeSize(), 1.5);
  EXPECT_EQ(wall.GetFarEdgeKind(), kFarEdgeRound);
  EXPECT_EQ(wall.GetFarEdgeRadius(), 0.5);
  EXPECT_EQ(wall.GetOppositeNearEdgeKind(), kNearEdgeRound);
  EXPECT_EQ(wall.GetOppositeNearEdgeSize(), 0.25);
  EXPECT_EQ(wall.GetHoleBottom(), kHoleBottomDrillShape);
  // Rounded edges add no segments: they are only reported by the getters, and the section stays
  // the single side line. Index 1 is therefore the first one out of range.
  ASSERT_EQ(wall.GetSegmentCount(), 1u);
  // While this guard lives, a failed assertion arrives as EAssertionFailed. It must outlast the
  // check on the empty wall below as well.
  ScopedThrowingAssertions guard;
  for (std::size_t index : {std::size_t{1}, std::size_t{1000}}) {
    try {
      wall.GetSegment(index);
      ADD_FAILURE() << "no internal error at " << index;
    } catch (const EAssertionFailed& e) {
      // The text of the failed condition shows that the range check itself fired and not some
      // other assertion.
      EXPECT_NE(e.Message().find("Index < FEdge_Vector.size()"), std::string::npos);
    }
  }
  // With no depth there are no segments, so even index 0 is out of range.
  CWallEdge empty(own, opposite, 0.0);
  EXPECT_THROW(empty.GetSegment(0), EAssertionFailed);
}

}  // namespace
