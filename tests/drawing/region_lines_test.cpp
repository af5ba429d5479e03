// Comparing the lines of two regions.
#include <gtest/gtest.h>

#include "drawing/kernel/primitive_positions.h"
#include "drawing/kernel/region_lines.h"
#include "drawing/text_objects.h"
#include "foundation/assertion.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

// Two squares side by side sharing the edge x = 10 (one of them drawn the other way round),
// and a third square whose left edge only covers half of that edge.
struct TwoRegions {
  TwoRegions() {
    left.Members = {s.Straight(0, 0, 10, 0), s.Straight(10, 0, 10, 10), s.Straight(10, 10, 0, 10),
                    s.Straight(0, 10, 0, 0)};
    right.Members = {s.Straight(10, 0, 20, 0), s.Straight(20, 0, 20, 10), s.Straight(20, 10, 10, 10),
                     s.Straight(10, 10, 10, 0)};
    half.Members = {s.Straight(10, 5, 20, 5), s.Straight(20, 5, 20, 10), s.Straight(20, 10, 10, 10),
                    s.Straight(10, 10, 10, 5)};
  }
  Shapes s;
  TestGroup left, right, half;
};

std::vector<CGraphic*> Items(const TListT<CGraphic>& list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(RegionLines, EqualLinesAreFoundEitherWayRound) {
  TwoRegions r;
  TListT<CGraphic> a, b;
  GetEqualLines(&r.left, &r.right, &a, &b);
  EXPECT_EQ(Items(a), std::vector<CGraphic*>{r.left.Members[1]});
  EXPECT_EQ(Items(b), std::vector<CGraphic*>{r.right.Members[3]});
  // Without a second list only the first is filled.
  TListT<CGraphic> only;
  GetEqualLines(&r.left, &r.half, &only, nullptr);
  EXPECT_EQ(only.GetCount(), 0);  // half an edge is not the same line
}

TEST(RegionLines, MatchingByOverlapTakesPartlySharedEdges) {
  TwoRegions r;
  TListT<CGraphic> exact, overlap;
  GetMatchingLines(&r.left, &r.half, &exact, true);
  GetMatchingLines(&r.left, &r.half, &overlap, false);
  EXPECT_EQ(exact.GetCount(), 0);
  EXPECT_EQ(Items(overlap), std::vector<CGraphic*>{r.left.Members[1]});
  // The list is not emptied and a line already in it is not added again.
  GetMatchingLines(&r.left, &r.half, &overlap, false);
  EXPECT_EQ(overlap.GetCount(), 1);
}

TEST(RegionLines, DifferingLinesOneWayAndBothWays) {
  TwoRegions r;
  TListT<CGraphic> list;
  list.Add(r.half.Members[0]);  // emptied first
  GetDifferingLines(&r.left, &r.half, &list, false);
  EXPECT_EQ(Items(list), (std::vector<CGraphic*>{r.left.Members[0], r.left.Members[2], r.left.Members[3]}));

  GetDifferingLines(&r.left, &r.half, &list, true);
  EXPECT_EQ(Items(list), (std::vector<CGraphic*>{r.left.Members[0], r.left.Members[2], r.left.Members[3],
                                                 r.half.Members[0], r.half.Members[1], r.half.Members[2]}));

  // GetNonOverlappingLines keeps what the list held and never adds a line twice.
  TListT<CGraphic> keep;
  keep.Add(r.right.Members[0]);
  GetNonOverlappingLines(&r.right, &r.left, &keep);
  GetNonOverlappingLines(&r.right, &r.left, &keep);
  EXPECT_EQ(Items(keep), (std::vector<CGraphic*>{r.right.Members[0], r.right.Members[1], r.right.Members[2]}));
}

// A line overlaps another as the pair's own test says, however near the two only come: within
// the test's 0.0001 an end still lies on the other line, and a stretch apart is no overlap.
TEST(RegionLines, ALineOverlapsAnotherAsThePairsTestSays) {
  struct TCase {
    const char* Name;
    double X0, Y0, X1, Y1;  // the other line, beside the straight (0, 0) to (10, 0)
    bool Overlaps;
  };
  const TCase cases[] = {
      {"sharing a stretch", 5, 0, 15, 0, true},
      {"the same, the other way round", 10, 0, 0, 0, true},
      {"inside it", 2, 0, 3, 0, true},
      {"a stretch 0.00005 above it", 5, 0.00005, 15, 0.00005, true},
      {"from 0.00005 before its end on", 9.99995, 0, 20, 0, false},
      {"meeting it end to end", 10, 0, 20, 0, false},
      {"on its line, apart", 10.01, 0, 20, 0, false},
      {"a stretch 0.01 above it", 5, 0.01, 15, 0.01, false},
      {"across it", 5, -5, 5, 5, false},
  };
  for (const TCase& c : cases) {
    Shapes s;
    TestGroup a, b;
    CStraight* line = s.Straight(0, 0, 10, 0);
    CStraight* other = s.Straight(c.X0, c.Y0, c.X1, c.Y1);
    a.Members = {line};
    // Lines far off come before and after it in the other region.
    b.Members = {s.Straight(100, 100, 110, 100), other, s.Straight(-50, -50, -40, -50)};
    TListT<CGraphic> list;
    GetNonOverlappingLines(&a, &b, &list);
    EXPECT_EQ(list.GetCount() == 0, c.Overlaps) << c.Name;
    EXPECT_EQ(PrimitivesOverlapTest(line, other), c.Overlaps) << c.Name << ": the pair's own test";
  }
}

TEST(RegionLines, MembersThatAreNotLinesTakePartInNothing) {
  Shapes s;
  TestGroup a, b;
  CStraight* line = s.Straight(0, 0, 10, 0);
  a.Members = {line};
  CText text(nullptr, nullptr, -1);  // a member that is no line, lying on the straight's box
  text.PositionX = 0;
  text.PositionY = 0;
  b.Members = {&text};
  TListT<CGraphic> list;
  GetNonOverlappingLines(&a, &b, &list);
  EXPECT_EQ(Items(list), std::vector<CGraphic*>{line});
}

TEST(RegionLines, AMissingRegionIsARuleOfUse) {
  Shapes s;
  TestGroup a;
  a.Members = {s.Straight(0, 0, 1, 0)};
  TListT<CGraphic> list;
  ScopedThrowingAssertions guard;
  EXPECT_THROW(GetNonOverlappingLines(&a, nullptr, &list), EAssertionFailed);
  EXPECT_THROW(GetMatchingLines(nullptr, &a, &list, true), EAssertionFailed);
}
