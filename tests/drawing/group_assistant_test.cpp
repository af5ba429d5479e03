#include "drawing/kernel/group_assistant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "support/view_fixture.h"

namespace {

class GroupAssistantTest : public DrawingViewTest {
protected:
  CArc* A(double cx, double cy, double r, double start, double sweep) {
    return view->AddArc(true, T2DPoint{cx, cy}, r, start, sweep);
  }
};

TEST_F(GroupAssistantTest, OrderAsChainRefusesGapsAboveTheLimitUnlessAnyGap) {
  CGroup* g = Group({S(0, 0, 1, 0), S(2.001, 0, 3, 0), S(1, 0, 2, 0)});
  std::unique_ptr<TListT<CGraphic>> exact(OrderGroupAsChain(g, false));
  EXPECT_EQ(exact, nullptr);
  std::unique_ptr<TListT<CGraphic>> any(OrderGroupAsChain(g, true));
  ASSERT_NE(any, nullptr);
  EXPECT_EQ(any->GetCount(), 3);

  CGroup* joined = Group({S(10, 0, 11, 0), S(12.0004, 0, 13, 0), S(11, 0, 12, 0)});
  std::unique_ptr<TListT<CGraphic>> chain(OrderGroupAsChain(joined, false));
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ((*chain)[1], joined->GetItem(2));
  EXPECT_NEAR(joined->FirstChainEnd.x, 10, 1e-9);
  EXPECT_NEAR(joined->SecondChainEnd.x, 13, 1e-9);
}

TEST_F(GroupAssistantTest, ClockwiseRectangleComesBackCounterClockwiseWithJoints) {
  // Drawn clockwise: up the left side, along the top, down the right side, back along the bottom.
  CGroup* g = Group({S(0, 0, 0, 5), S(0, 5, 10, 5), S(10, 5, 10, 0), S(10, 0, 0, 0)});
  TShareObjectsStructList joints(true, true);
  std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(g, &joints));
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetCount(), 4);
  ASSERT_EQ(joints.GetCount(), 4);
  // Counter-clockwise: the signed area of the chain's vertices is positive.
  double area = 0;
  for (int k = 0; k < 4; ++k) {
    const T2DPoint a = joints[k]->Point, b = joints[(k + 1) % 4]->Point;
    area += a.x * b.y - b.x * a.y;
  }
  EXPECT_GT(area, 0);
  for (int k = 0; k < 4; ++k) {
    TShareObjectsStruct* j = joints[k];
    EXPECT_EQ(j->FirstLine, (*chain)[k]);
    EXPECT_EQ(j->SecondLine, (*chain)[(k + 1) % 4]);
    const T2DPoint f = CGraphic::GetEndPoint(j->FirstLine, j->FirstEnd);
    const T2DPoint s = CGraphic::GetEndPoint(j->SecondLine, j->SecondEnd);
    EXPECT_NEAR(f.x, j->Point.x, 1e-9);
    EXPECT_NEAR(f.y, j->Point.y, 1e-9);
    EXPECT_NEAR(s.x, j->Point.x, 1e-9);
    EXPECT_NEAR(s.y, j->Point.y, 1e-9);
  }
}

TEST_F(GroupAssistantTest, StrictRepairRemovesAShortStraightNormalRepairKeepsIt) {
  for (bool strict : {true, false}) {
    CStraight* shortOne = S(10, 0, 10.03, 0);
    CGroup* g = Group({S(0, 0, 10, 0), shortOne, S(10.03, 0, 10.03, 10)});
    ASSERT_TRUE(RepairGroupContour(g, strict, 0.5));
    EXPECT_EQ(g->GetItemsCount(), strict ? 2 : 3) << strict;
    // The caller learns which lines went (by comparison only: they are deleted).
    ASSERT_EQ(g->RemovedLines.GetCount(), strict ? 1 : 0) << strict;
    if (strict) {
      EXPECT_EQ(g->RemovedLines[0], static_cast<CGraphic*>(shortOne));
    }
  }
}

TEST_F(GroupAssistantTest, RepairSnapsNearEndsAndClosesSmallGaps) {
  CStraight* a = S(0, 0, 10, 0);
  CStraight* b = S(10.03, 0, 10, 10);
  Group({a, b});
  RepairGroupContour(static_cast<CGroup*>(a->GetGroup()), false, 0.5);
  EXPECT_NEAR(a->GetEndPoint().x, 10.03, 1e-9);

  CStraight* c = S(0, 20, 10, 20);
  CStraight* d = S(10.3, 20, 10.3, 30);
  Group({c, d});
  RepairGroupContour(static_cast<CGroup*>(c->GetGroup()), false, 0.5);
  // 0.3 apart: the partner's end moves onto the item's end.
  EXPECT_NEAR(d->GetStartPoint().x, 10, 1e-9);
}

TEST_F(GroupAssistantTest, RepairReplacesNeedleThinArcsByStraights) {
  // Radius 9: sweep 0.01 gives length 0.09, below 9/90; sweep 0.0123 gives 0.11 and stays.
  for (double sweep : {0.01, 0.11 / 9.0}) {
    view->ClearAll();
    CArc* arc = A(0, 0, 9, 0, sweep);
    const T2DPoint e0 = CGraphic::GetEndPoint(arc, 0), e1 = CGraphic::GetEndPoint(arc, 1);
    CGroup* g = Group({arc, S(e1.x, e1.y, -5, 5), S(-5, 5, e0.x, e0.y)});
    RepairGroupContour(g, false, 0.5);
    const bool replaced = sweep < 0.011;
    EXPECT_EQ(CountOf(typeid(CArc)), replaced ? 0 : 1) << sweep;
    EXPECT_EQ(g->GetItemsCount(), 3) << sweep;
    if (replaced) {
      auto* s = dynamic_cast<CStraight*>(g->GetItem(2));
      ASSERT_NE(s, nullptr);
      EXPECT_NEAR(s->GetStartPoint().x, e0.x, 1e-9);
      EXPECT_NEAR(s->GetEndPoint().y, e1.y, 1e-9);
    }
  }
}

TEST_F(GroupAssistantTest, SeveralNeedleThinArcsGoTogetherAndComeBackInOneUndoStep) {
  // A 10 x 10 square, counter-clockwise, three of whose sides hold a needle-thin arc of radius
  // 5000 over a chord of 4 (length about 4, far under 5000 / 90) between straights. All three
  // arcs go, the group keeps its straights in order and takes the arcs' stand-ins after them,
  // its outline closes, and one undo step brings the arcs back into the group.
  view->UndoEnabled = true;
  const double r = 5000.0;
  // The arc from a to b bulging out of the square (its centre on the left of a to b).
  auto arcOver = [&](T2DPoint a, T2DPoint b) {
    const double c = std::hypot(b.x - a.x, b.y - a.y), sweep = 2 * std::asin(c / (2 * r));
    const double lx = -(b.y - a.y) / c, ly = (b.x - a.x) / c, h = r * std::cos(sweep / 2);
    const T2DPoint centre{(a.x + b.x) / 2 + lx * h, (a.y + b.y) / 2 + ly * h};
    return A(centre.x, centre.y, r, std::atan2(a.y - centre.y, a.x - centre.x), sweep);
  };
  std::vector<CGraphic*> lines;
  std::vector<std::int32_t> arcIdents, straightIdents;
  T2DPoint at{0, 0};
  auto straightTo = [&](T2DPoint p) {
    lines.push_back(S(at.x, at.y, p.x, p.y));
    straightIdents.push_back(lines.back()->GetIdent());
    at = p;
  };
  auto arcTo = [&](T2DPoint p) {
    CArc* arc = arcOver(at, p);
    lines.push_back(arc);
    arcIdents.push_back(arc->GetIdent());
    at = CGraphic::GetEndPoint(arc, 1);
  };
  straightTo({3, 0});
  arcTo({7, 0});
  straightTo({10, 0});
  straightTo({10, 3});
  arcTo({10, 7});
  straightTo({10, 10});
  straightTo({0, 10});
  straightTo({0, 6});
  arcTo({0, 2});
  straightTo({0, 0});
  CGroup* g = view->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  const std::int32_t groupIdent = g->GetIdent();
  const int before = view->GetGraphObjCount();
  const int steps = view->UndoList->GetCount();

  view->UndoBeginModify(g, nullptr);
  RepairGroupContour(g, true, 0.5);
  view->UndoEndModify(false, false);
  EXPECT_EQ(CountOf(typeid(CArc)), 0);
  EXPECT_EQ(view->GetGraphObjCount(), before);
  ASSERT_EQ(g->GetItemsCount(), static_cast<int>(lines.size()));
  for (std::int32_t ident : arcIdents) EXPECT_EQ(view->FindObjByIdent(ident), nullptr);
  for (std::size_t i = 0; i < straightIdents.size(); ++i)
    EXPECT_EQ(g->GetItem(static_cast<int>(i))->GetIdent(), straightIdents[i]) << i;
  for (std::size_t i = 0; i < arcIdents.size(); ++i)
    EXPECT_NE(dynamic_cast<CStraight*>(g->GetItem(static_cast<int>(straightIdents.size() + i))), nullptr) << i;
  g->GetPolygon();
  EXPECT_FALSE(g->FictPolygon);

  ASSERT_GT(view->UndoList->GetCount(), steps);
  view->Undo();
  EXPECT_EQ(CountOf(typeid(CArc)), 3);
  for (std::int32_t ident : arcIdents) {
    CGraphic* back = view->FindObjByIdent(ident);
    ASSERT_NE(back, nullptr) << ident;
    EXPECT_EQ(back->GetGroup(), view->FindGroupByIdent(groupIdent)) << ident;
  }
}

TEST_F(GroupAssistantTest, TwoHalfCirclesMergeIntoACircleAndTheEmptyGroupGoes) {
  CGroup* g = Group({A(5, 5, 3, M_PI / 2, M_PI), A(5, 5, 3, 3 * M_PI / 2, M_PI)});
  EXPECT_EQ(view->GetGroupObjCount(), 1);
  view->NeedMakeNewTran = true;
  EXPECT_EQ(MergeContinuedPrimitives(g, false, false), 1);
  EXPECT_EQ(view->GetGroupObjCount(), 0);
  ASSERT_EQ(view->GetGraphObjCount(), 1);
  auto* circle = dynamic_cast<CCircle*>(view->GetGraphObj(0));
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->GetGroup(), nullptr);
  EXPECT_NEAR(circle->Radius, 3, 1e-9);
  EXPECT_NEAR(circle->PositionX, 5, 1e-9);
  EXPECT_TRUE(view->NeedMakeNewTran);
}

TEST_F(GroupAssistantTest, CollinearStraightsMergeAnLShapeDoesNot) {
  CGroup* line = Group({S(0, 0, 1, 0), S(1, 0, 2, 0), S(2, 0, 3, 0)});
  EXPECT_EQ(CountMergeablePrimitives(line, true), 2);  // one counting pass, overlapping pairs each count
  EXPECT_EQ(CountMergeablePrimitives(line, false), 2);
  EXPECT_EQ(line->GetItemsCount(), 3);  // counting leaves the group alone
  EXPECT_EQ(MergeContinuedPrimitives(line, true, false), 2);
  ASSERT_EQ(line->GetItemsCount(), 1);
  auto* s = dynamic_cast<CStraight*>(line->GetItem(0));
  ASSERT_NE(s, nullptr);
  EXPECT_NEAR(std::fabs(s->GetEndPoint().x - s->GetStartPoint().x), 3, 1e-9);

  CGroup* corner = Group({S(10, 0, 11, 0), S(11, 0, 11, 1)});
  EXPECT_EQ(MergeContinuedPrimitives(corner, false, false), 0);
  EXPECT_EQ(corner->GetItemsCount(), 2);
}

TEST_F(GroupAssistantTest, MergeReportsTheMergesOfAPassBeforeChainingFails) {
  // The third straight is 0.0003 off: close enough to chain three pieces, too far for the two
  // pieces left after the first merge. The first merge happened and must be reported.
  CGroup* g = Group({S(0, 0, 1, 0), S(1, 0, 2, 0), S(2.0003, 0, 3, 0)});
  EXPECT_EQ(MergeContinuedPrimitives(g, false, false), 1);
  EXPECT_EQ(g->GetItemsCount(), 2);
}

TEST_F(GroupAssistantTest, CloseGapsSnapsNearEndsAndBridgesFarOnes) {
  struct Case {
    double gap;
    int snapped, bridges;
  } cases[] = {{0.003, 1, 0}, {1.0, 0, 1}};
  for (const Case& c : cases) {
    view->ClearAll();
    CGroup* g = Group({S(0, 0, 10, 0), S(10, 0, 10, 10), S(10, 10, c.gap, c.gap)});
    TGapClosingResult r = CloseGroupGaps(g);
    EXPECT_EQ(r.Snapped, c.snapped) << c.gap;
    EXPECT_EQ(r.Bridges, c.bridges) << c.gap;
    ASSERT_EQ(r.BridgeMidPoints.size(), static_cast<std::size_t>(c.bridges));
    if (c.bridges == 1) {
      EXPECT_NEAR(r.BridgeMidPoints[0].x, 0.5, 1e-9);
      EXPECT_NEAR(r.BridgeMidPoints[0].y, 0.5, 1e-9);
      EXPECT_EQ(g->GetItemsCount(), 4);
    }
    double x, y;
    EXPECT_TRUE(g->IsClosed(x, y)) << c.gap;
  }
}

TEST_F(GroupAssistantTest, CloseGapsRecordsEveryBridgeOfALargeGroup) {
  // 510 loose unit straights side by side: more bridges than the old fixed record of 500.
  std::vector<CGraphic*> lines;
  for (int i = 0; i < 510; ++i) lines.push_back(S(2.0 * i, 0, 2.0 * i, 1));
  CGroup* g = Group(lines);
  TGapClosingResult r = CloseGroupGaps(g);
  EXPECT_GT(r.Bridges, 500);
  EXPECT_EQ(r.BridgeMidPoints.size(), static_cast<std::size_t>(r.Bridges));
  EXPECT_EQ(g->GetItemsCount(), 510 + r.Bridges);
}

// Lines that the repair, the merge and the gap closing make take over the machine type,
// height and attributes of the group they serve, not the view's defaults.
TEST_F(GroupAssistantTest, NewLinesTakeTheGroupsMachineSettings) {
  view = std::make_unique<CMachineDrawingContainer>(nullptr);
  const auto expectSettings = [](CDrawingPrim* item, const char* what) {
    auto* line = dynamic_cast<CMachineDrawingPrim*>(item);
    ASSERT_NE(line, nullptr) << what;
    EXPECT_EQ(line->GetLineMachineTool(), 3) << what;
    std::uint8_t mode = 0;
    double value = 0;
    line->GetHeight(mode, value);
    EXPECT_EQ(mode, 1) << what;
    EXPECT_NEAR(value, 4.5, 1e-12) << what;
  };
  const auto prepare = [](CGroup* g) {
    g->SetLineMachineTool(3);
    g->SetHeight(1, 4.5);
  };

  // A needle-thin arc becomes a straight.
  CArc* arc = A(0, 0, 9, 0, 0.01);
  const T2DPoint e0 = CGraphic::GetEndPoint(arc, 0), e1 = CGraphic::GetEndPoint(arc, 1);
  CGroup* repaired = Group({arc, S(e1.x, e1.y, -5, 5), S(-5, 5, e0.x, e0.y)});
  prepare(repaired);
  RepairGroupContour(repaired, false, 0.5);
  ASSERT_EQ(CountOf(typeid(CArc)), 0);
  expectSettings(repaired->GetItem(2), "repair");

  // Collinear straights merge into one.
  CGroup* merged = Group({S(20, 0, 21, 0), S(21, 0, 22, 0), S(22, 0, 23, 0)});
  prepare(merged);
  EXPECT_EQ(MergeContinuedPrimitives(merged, false, false), 2);
  ASSERT_EQ(merged->GetItemsCount(), 1);
  expectSettings(merged->GetItem(0), "merge");

  // A gap of 1 is bridged.
  CGroup* bridged = Group({S(30, 0, 40, 0), S(40, 0, 40, 10), S(40, 10, 31, 1)});
  prepare(bridged);
  ASSERT_EQ(CloseGroupGaps(bridged).Bridges, 1);
  ASSERT_EQ(bridged->GetItemsCount(), 4);
  expectSettings(bridged->GetItem(3), "bridge");
}

// A closed outline of 0.05 long straights round a circle of radius 5, with two straights of
// 0.02 and 0.035 at place `at`: the strict repair removes those two and leaves a gap a little
// wider than the straights about it.
std::vector<T2DPoint> FineRingWithShortPair(std::size_t at) {
  constexpr double kR = 5.0;
  auto angleOf = [](double chord) { return 2 * std::asin(chord / (2 * kR)); };
  std::vector<double> steps{angleOf(0.02), angleOf(0.035)};
  double left = 2 * kPi - steps[0] - steps[1];
  const double regular = angleOf(0.05);
  while (left > 2 * regular) {
    steps.push_back(regular);
    left -= regular;
  }
  steps.push_back(left);
  std::vector<T2DPoint> points;
  double a = 0;
  for (double step : steps) {
    points.push_back(T2DPoint{kR * std::cos(a), kR * std::sin(a)});
    a += step;
  }
  std::rotate(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(points.size() - at), points.end());
  return points;
}

// Every end of the group's lines meets exactly one end of another line (within 1e-9), and the
// group chains: a closed contour again.
void ExpectClosedChain(CGroup* g, const std::string& what) {
  std::vector<T2DPoint> ends;
  for (int i = 0; i < g->GetItemsCount(); ++i) {
    auto* line = static_cast<CGraphic*>(g->GetItem(i));
    ends.push_back(CGraphic::GetEndPoint(line, 0));
    ends.push_back(CGraphic::GetEndPoint(line, 1));
  }
  int unpaired = 0;
  for (std::size_t e = 0; e < ends.size(); ++e) {
    int meets = 0;
    for (std::size_t f = 0; f < ends.size(); ++f)
      if (f / 2 != e / 2 && std::hypot(ends[e].x - ends[f].x, ends[e].y - ends[f].y) <= 1e-9) ++meets;
    unpaired += meets == 1 ? 0 : 1;
  }
  EXPECT_EQ(unpaired, 0) << what;
  std::unique_ptr<TListT<CGraphic>> chain(OrderGroupAsChain(g, false));
  ASSERT_NE(chain, nullptr) << what;
  EXPECT_EQ(chain->GetCount(), g->GetItemsCount()) << what;
}

TEST_F(GroupAssistantTest, StrictRepairRemovesScatteredShortLinesAndKeepsTheRestInOrder) {
  // A ring of 300 chords, every tenth followed by a stub of 0.02 that the clean-up removes:
  // the stubs leave the view and the group, listed last first, and the chords stay in the
  // order they were stored.
  std::vector<CGraphic*> lines, chords, stubs;
  const int n = 300;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n, b = 2 * kPi * (i + 1) / n;
    T2DPoint from{30 * std::cos(a), 30 * std::sin(a)}, to{30 * std::cos(b), 30 * std::sin(b)};
    if (i % 10 == 3) {
      const T2DPoint cut{to.x - 0.02 * std::cos(b + kPi / 2), to.y - 0.02 * std::sin(b + kPi / 2)};
      chords.push_back(S(from.x, from.y, cut.x, cut.y));
      stubs.push_back(S(cut.x, cut.y, to.x, to.y));
      lines.insert(lines.end(), {chords.back(), stubs.back()});
    } else {
      chords.push_back(S(from.x, from.y, to.x, to.y));
      lines.push_back(chords.back());
    }
  }
  CGroup* g = Group(lines);
  const int before = view->GetGraphObjCount();
  ASSERT_TRUE(RepairGroupContour(g, true, 0.5));
  EXPECT_EQ(view->GetGraphObjCount(), before - static_cast<int>(stubs.size()));
  ASSERT_EQ(g->GetItemsCount(), n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(g->GetItem(i), chords[static_cast<std::size_t>(i)]) << i;
  ASSERT_EQ(g->RemovedLines.GetCount(), static_cast<int>(stubs.size()));
  for (std::size_t k = 0; k < stubs.size(); ++k)
    EXPECT_EQ(g->RemovedLines[static_cast<int>(k)], stubs[stubs.size() - 1 - k]) << k;
  ExpectClosedChain(g, "ring without its stubs");
}

TEST_F(GroupAssistantTest, StrictRepairOfFineLinesClosesTheGapOfRemovedOnesAndKeepsEveryJoin) {
  // The gap left by the removed pair is nearer to the near end of the next straight (joined to
  // the straight itself) than to the line across the gap; bridging onto that end would fold the
  // outline back on itself, and the fold would go on line after line.
  for (std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{200}}) {
    const std::vector<T2DPoint> points = FineRingWithShortPair(at);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i) lines.push_back(S(points[i].x, points[i].y,
                                                                       points[(i + 1) % points.size()].x,
                                                                       points[(i + 1) % points.size()].y));
    CGroup* g = Group(lines);
    ASSERT_TRUE(RepairGroupContour(g, true, 0.5)) << at;
    EXPECT_EQ(g->RemovedLines.GetCount(), 2) << at;
    ASSERT_EQ(g->GetItemsCount(), static_cast<int>(points.size()) - 2) << at;
    // No line grew past the gap, and every end meets exactly one end of another line.
    for (int i = 0; i < g->GetItemsCount(); ++i) {
      auto* line = static_cast<CGraphic*>(g->GetItem(i));
      const T2DPoint p = CGraphic::GetEndPoint(line, 0), q = CGraphic::GetEndPoint(line, 1);
      EXPECT_LT(std::hypot(p.x - q.x, p.y - q.y), 0.2) << at << ": line " << i;
    }
    ExpectClosedChain(g, "ring cut at " + std::to_string(at));
  }
}

// The corners of a circle of radius r about the origin drawn as n straights, the first
// corner at angle `from`.
std::vector<T2DPoint> FineCircle(double r, int n, double from = 0) {
  std::vector<T2DPoint> points;
  for (int i = 0; i < n; ++i) points.push_back({r * std::cos(from + 2 * kPi * i / n), r * std::sin(from + 2 * kPi * i / n)});
  return points;
}


TEST_F(GroupAssistantTest, StrictRepairOfALoopOfShortLinesKeepsItAsFewerLongerStraights) {
  // Chords of about 0.031 round a circle of radius 2: each is under the clean-up's 0.04, and
  // removed one by one they took the whole loop. With one longer chord among them the run of
  // short ones goes from that chord's one end round to its other: removed, it left the chord
  // alone. Either way the loop comes back as straights through every other corner.
  for (bool withLongChord : {false, true}) {
    std::vector<T2DPoint> points = FineCircle(2, 400);
    if (withLongChord) points.erase(points.begin() + 1);
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i)
      lines.push_back(S(points[i].x, points[i].y, points[(i + 1) % points.size()].x, points[(i + 1) % points.size()].y));
    CGroup* g = Group(lines);
    ASSERT_TRUE(RepairGroupContour(g, true, 0.5));
    const char* what = withLongChord ? "with a long chord" : "all short";
    EXPECT_EQ(g->RemovedLines.GetCount(), withLongChord ? 398 : 400) << what;
    ASSERT_GE(g->GetItemsCount(), 190) << what;
    double area = 0;
    for (int i = 0; i < g->GetItemsCount(); ++i) {
      auto* line = static_cast<CGraphic*>(g->GetItem(i));
      const T2DPoint p = CGraphic::GetEndPoint(line, 0), q = CGraphic::GetEndPoint(line, 1);
      EXPECT_GE(std::hypot(q.x - p.x, q.y - p.y), 0.04) << what << ": line " << i;
      EXPECT_NEAR(std::hypot(p.x, p.y), 2, 1e-9) << what << ": a corner of the circle";
      area += (p.x * q.y - q.x * p.y) / 2;
    }
    EXPECT_NEAR(std::fabs(area), kPi * 4, 0.01) << what;
    ExpectClosedChain(g, what);
  }
}

TEST_F(GroupAssistantTest, StrictRepairKeepsAJoinedEndOffTheFarSideOfAThinSliver) {
  // A sliver of a ring (a pocket's ring where the tool barely fits): its two sides meet at the
  // left tip, and at the tip's neck the side going out (ending at B) passes 0.029 from the side
  // coming back (ending at C). A short line is removed near the right tip. Line 0's end B is
  // joined to line 1 exactly; snapped onto C as well it was pulled off line 1, and the ring
  // no longer chained.
  const double ring[][4] = {
      {28.954560453976228, -22.153142751522893, 29.137759002852981, -22.301281089003304},
      {29.137759002852981, -22.301281089003304, 29.391276465280175, -22.506280831831415},
      {29.391276465280175, -22.506280831831415, 29.644793927707376, -22.711280574659536},
      {29.644793927707376, -22.711280574659536, 29.898311390134491, -22.916280317487594},
      {29.898311390134491, -22.916280317487594, 30.151828852561625, -23.121280060315659},
      {30.151828852561625, -23.121280060315659, 30.405346314988797, -23.326279803143755},
      {30.405346314988797, -23.326279803143755, 30.564972710526924, -23.455357183930861},
      {30.564972710526924, -23.455357183930861, 30.581313180189859, -23.444140821753763},
      {30.581313180189859, -23.444140821753763, 30.654798124457084, -23.393699564216789},
      {30.654798124457084, -23.393699564216789, 30.440260146330253, -23.237164653203301},
      {30.440260146330253, -23.237164653203301, 30.176883929688909, -23.044995543243669},
      {30.176883929688909, -23.044995543243669, 29.913507713047174, -22.852826433283735},
      {29.913507713047174, -22.852826433283735, 29.650131496405834, -22.660657323324095},
      {29.650131496405834, -22.660657323324095, 29.386755279764287, -22.468488213364303},
      {29.386755279764287, -22.468488213364303, 29.123379063122893, -22.276319103404624},
      {29.123379063122893, -22.276319103404624, 28.954560454584811, -22.153142750728986},
  };
  std::vector<CGraphic*> lines;
  for (const auto& l : ring) lines.push_back(S(l[0], l[1], l[2], l[3]));
  CGroup* g = Group(lines);
  ASSERT_TRUE(RepairGroupContour(g, true, 0.5));
  EXPECT_EQ(g->RemovedLines.GetCount(), 1);
  EXPECT_EQ(g->GetItemsCount(), 15);
  const T2DPoint b = CGraphic::GetEndPoint(lines[0], 1);
  EXPECT_NEAR(b.x, ring[0][2], 1e-12);
  EXPECT_NEAR(b.y, ring[0][3], 1e-12);
  ExpectClosedChain(g, "sliver");
}

TEST_F(GroupAssistantTest, AnArcsEndThatCannotReachAStraightsEndHasTheStraightsEndComeToIt) {
  // The quarter arc ends at (10, 0); the straight back to it stops 0.03 further out, off the
  // arc's circle, so that the arc's end, moved along its circle, stays 0.03 short.
  for (bool strict : {true, false}) {
    CArc* arc = A(0, 0, 10, 0, kPi / 2);
    CGroup* g = Group({arc, S(0, 10, 0, 0), S(0, 0, 10.03, 0)});
    ASSERT_TRUE(RepairGroupContour(g, strict, 0.5));
    ASSERT_EQ(g->GetItemsCount(), 3) << strict;
    ExpectClosedChain(g, strict ? "strict" : "plain");
  }
}

TEST_F(GroupAssistantTest, TwoArcsAStraightTooShortJoinedMeetWhereTheirCirclesCrossWhenNeitherEndReachesTheOther) {
  // A slot's end: arcs of radius r about (0, h) and (0, 0), joined by h in straights that the
  // strict clean-up removes as too short (one, or two: a gap wider than the snap, bridged). An
  // arc's end moved along its circle onto the other's stops sqrt(r^2 + h^2) - r short of it: a
  // hair for a corner arc, too far for the outline's joints once the arcs are a tool's offsets,
  // a tenth of a millimetre in radius.
  struct TCase {
    double R, H;
    int Straights;
    bool Crossing;  // whether the two ends must meet where the circles cross
  } const cases[] = {{0.12, 0.024, 1, true},
                     {0.05, 0.012, 1, true},
                     {0.3, 0.039, 1, true},
                     {0.06, 0.045, 2, true},
                     {3.5, 0.024, 1, false}};
  for (const TCase& c : cases)
    for (const std::size_t turn : {std::size_t{0}, std::size_t{3}, std::size_t{5}}) {
      SCOPED_TRACE(::testing::Message() << "r " << c.R << ", h " << c.H << " in " << c.Straights
                                        << " straights, the lines turned by " << turn);
      const double r = c.R, h = c.H;
      CArc* upper = A(0, h, r, kPi / 2, kPi / 2);
      CArc* lower = A(0, 0, r, kPi, kPi / 2);
      std::vector<CGraphic*> lines = {S(0, -r, 10, -r), S(10, -r, 10, h + r), S(10, h + r, 0, h + r), upper};
      for (int k = 0; k < c.Straights; ++k)
        lines.push_back(S(-r, h - h * k / c.Straights, -r, h - h * (k + 1) / c.Straights));
      lines.push_back(lower);
      std::rotate(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(turn), lines.end());
      CGroup* g = Group(lines);
      ASSERT_TRUE(RepairGroupContour(g, true, 0.5));
      EXPECT_EQ(g->GetItemsCount(), 5);
      // The lines chain (the outline's joints hold ends within a thousandth).
      std::unique_ptr<TListT<CGraphic>> chain(OrderGroupAsChain(g, false));
      ASSERT_NE(chain, nullptr);
      EXPECT_EQ(chain->GetCount(), 5);
      // The arcs keep their circles.
      EXPECT_EQ(upper->PositionY, h);
      EXPECT_EQ(lower->PositionY, 0.0);
      EXPECT_EQ(upper->Radius, r);
      EXPECT_EQ(lower->Radius, r);
      const T2DPoint a = CGraphic::GetEndPoint(upper, 1), b = CGraphic::GetEndPoint(lower, 0);
      if (c.Crossing) {
        ExpectClosedChain(g, "slot");
        EXPECT_NEAR(a.x, -std::sqrt(r * r - h * h / 4), 1e-12);
        EXPECT_NEAR(a.y, h / 2, 1e-12);
      } else {
        // One end moved along its circle onto the other, as a corner arc's always was.
        EXPECT_TRUE((std::fabs(a.x + r) <= 1e-12 && std::fabs(a.y - h) <= 1e-12) ||
                    (std::fabs(b.x + r) <= 1e-12 && std::fabs(b.y) <= 1e-12));
      }
    }
}

// The strict repair's short way for an outline stored end to end whose neighbours leave gaps
// too wide for the outline's joints: taken only where it does what the whole repair does, end
// for end to the last bit, and where the outline indeed does not close.
TEST_F(GroupAssistantTest, ChainedRepairIsTakenOnlyWhereItDoesWhatTheStrictRepairDoes) {
  // A 12-gon of radius 5 as straights, line k from corner k to corner k + 1; opened: the given
  // lines start that far along x off their corner; turned: those lines run the other way.
  auto ring = [this](const std::vector<std::pair<int, double>>& opened, const std::vector<int>& turned) {
    std::vector<CGraphic*> lines;
    for (int k = 0; k < 12; ++k) {
      const double a = 2 * kPi * k / 12, b = 2 * kPi * (k + 1) / 12;
      T2DPoint p{5 * std::cos(a), 5 * std::sin(a)}, q{5 * std::cos(b), 5 * std::sin(b)};
      for (const auto& [line, off] : opened)
        if (line == k) p.x += off;
      if (std::find(turned.begin(), turned.end(), k) != turned.end()) std::swap(p, q);
      lines.push_back(S(p.x, p.y, q.x, q.y));
    }
    return lines;
  };
  // A 10 x 10 square with its top right corner rounded by a quarter arc of radius 2; the
  // straight after the arc starts `offArc` off the arc's end, the bottom one `offStraight`
  // off the left one's end.
  auto rounded = [this](double offArc, double offStraight) {
    CArc* arc = A(8, 8, 2, 0, kPi / 2);
    const T2DPoint e0 = CGraphic::GetEndPoint(arc, 0), e1 = CGraphic::GetEndPoint(arc, 1);
    return std::vector<CGraphic*>{S(0 + offStraight, 0, 10, 0), S(10, 0, e0.x, e0.y), arc,
                                  S(e1.x + offArc, e1.y, 0, 10), S(0, 10, 0, 0)};
  };
  struct TCase {
    const char* Name;
    bool Taken;
    std::function<std::vector<CGraphic*>()> Lines;
  };
  const std::vector<TCase> cases = {
      {"gaps between straights", true, [&] { return ring({{0, 0.002}, {5, -0.03}}, {}); }},
      {"gaps, some lines drawn the other way", true, [&] { return ring({{3, 0.002}, {4, 0.0015}}, {3, 7}); }},
      {"an arc meeting its neighbours, a gap elsewhere", true, [&] { return rounded(0.0, 0.002); }},
      {"a gap at an arc's end", false, [&] { return rounded(0.002, 0.002); }},
      {"every joint within the outline's", false, [&] { return ring({{2, 0.0005}}, {}); }},
      {"a gap wider than the snap", false, [&] { return ring({{2, 0.05}}, {}); }},
      {"a line shorter than the snap", false, [&] {
         std::vector<CGraphic*> lines = ring({{1, 0.002}}, {});
         // Corner 0 split by a 0.03 straight.
         auto* first = static_cast<CStraight*>(lines[0]);
         const T2DPoint p = CGraphic::GetEndPoint(first, 0);
         lines.insert(lines.begin(), S(p.x, p.y - 0.03, p.x, p.y));
         static_cast<CStraight*>(lines.back())->SetKeyPoint(2, 0, p.x, p.y - 0.03);
         return lines;
       }},
      {"lines not stored end to end", false, [&] {
         std::vector<CGraphic*> lines = ring({{1, 0.002}}, {});
         std::swap(lines[4], lines[8]);
         return lines;
       }},
      {"a waist narrower than the snap between lines after the first", true, [&] {
         // An hourglass whose waist closes to 0.03: only the first line's scan looks past its
         // neighbours.
         return std::vector<CGraphic*>{S(0.002, 0, 10, 0), S(10, 0, 5, 4.985),   S(5, 4.985, 10, 10),
                                       S(10, 10, 0, 10),   S(0, 10, 5, 5.015),   S(5, 5.015, 0, 0)};
       }},
      {"the first line's end at that waist", false, [&] {
         return std::vector<CGraphic*>{S(5, 4.985, 10, 10), S(10, 10, 0, 10),  S(0, 10, 5, 5.015),
                                       S(5, 5.015, 0, 0),   S(0.002, 0, 10, 0), S(10, 0, 5, 4.985)};
       }},
  };
  for (const TCase& c : cases) {
    CGroup* chained = Group(c.Lines());
    CGroup* whole = Group(c.Lines());
    TChainedContour chain;
    ASSERT_EQ(ReadOpenChainedContour(chained, chain), c.Taken) << c.Name;
    if (!c.Taken) continue;
    // What the short way skips: the outline's own verdict, an outline that does not close.
    chained->GetPolygon();
    EXPECT_TRUE(chained->FictPolygon) << c.Name;
    RepairChainedContour(chained, chain);
    ASSERT_TRUE(RepairGroupContour(whole, true, 0.5)) << c.Name;
    ASSERT_EQ(chained->GetItemsCount(), whole->GetItemsCount()) << c.Name;
    EXPECT_EQ(chained->RemovedLines.GetCount(), 0) << c.Name;
    EXPECT_EQ(whole->RemovedLines.GetCount(), 0) << c.Name;
    for (int i = 0; i < whole->GetItemsCount(); ++i) {
      auto* a = static_cast<CGraphic*>(chained->GetItem(i));
      auto* b = static_cast<CGraphic*>(whole->GetItem(i));
      ASSERT_EQ(typeid(*a), typeid(*b)) << c.Name << ": line " << i;
      for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(CGraphic::GetEndPoint(a, e).x, CGraphic::GetEndPoint(b, e).x) << c.Name << ": line " << i;
        EXPECT_EQ(CGraphic::GetEndPoint(a, e).y, CGraphic::GetEndPoint(b, e).y) << c.Name << ": line " << i;
      }
    }
    ExpectClosedChain(chained, c.Name);
  }
}

}  // namespace
