#include "drawing/kernel/connection_expert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/shapely_contours.h"
#include "drawing/circular.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "support/shapes.h"
#include "support/test_group.h"

namespace {

std::vector<CGraphic*> Lines(const TListT<CGraphic>* list) {
  std::vector<CGraphic*> out;
  for (CGraphic* line : *list) out.push_back(line);
  return out;
}

std::vector<CGraphic*> Lines(const COpenedLine* chain) { return Lines(&chain->FItems); }

void ExpectPoint(const T2DPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

class ConnectionExpertTest : public ::testing::Test {
protected:
  Shapes shapes;
  // A square of side 10 drawn counter-clockwise from the origin.
  std::vector<CGraphic*> Square() {
    return {shapes.Straight(0, 0, 10, 0), shapes.Straight(10, 0, 10, 10),
            shapes.Straight(10, 10, 0, 10), shapes.Straight(0, 10, 0, 0)};
  }
};

TEST_F(ConnectionExpertTest, SingleCircleIsOneClosedChainOfOneLine) {
  CCircle* circle = shapes.Circle(0, 0, 5);
  TestGroup group;
  group.Members = {circle};
  CConnectionExpert expert;
  expert.AnalyzeItem(&group);
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 1);
  EXPECT_EQ(Lines(expert.GetClosedLines()->GetItem(0)), std::vector<CGraphic*>{circle});
  EXPECT_EQ(expert.GetOpenedLines()->GetCount(), 0);
}

TEST_F(ConnectionExpertTest, TwoArcsMeetingAtBothEndsCloseOneChain) {
  CArc* upper = shapes.Arc(0, 0, 5, 0, kPi);
  CArc* lower = shapes.Arc(0, 0, 5, kPi, kPi);
  TestGroup group;
  group.Members = {upper, lower};
  CConnectionExpert expert;
  expert.AnalyzeItem(&group);
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 1);
  EXPECT_EQ(Lines(expert.GetClosedLines()->GetItem(0)), (std::vector<CGraphic*>{upper, lower}));
  EXPECT_EQ(expert.GetOpenedLines()->GetCount(), 0);
}

TEST_F(ConnectionExpertTest, SquareFromItsFirstStraightWalksFromTheFirstPoint) {
  std::vector<CGraphic*> s = Square();
  TestGroup group;
  group.Members = s;
  CConnectionExpert expert;
  expert.AnalyzeItemMembers(s[0], &group);
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 1);
  EXPECT_EQ(Lines(expert.GetClosedLines()->GetItem(0)), (std::vector<CGraphic*>{s[0], s[3], s[2], s[1]}));
  EXPECT_EQ(expert.GetOpenedLines()->GetCount(), 0);
}

TEST_F(ConnectionExpertTest, OpenRunFromItsMiddleListsFarEndsInOrder) {
  CStraight* a = shapes.Straight(0, 0, 1, 0);
  CStraight* b = shapes.Straight(1, 0, 2, 0);
  CStraight* c = shapes.Straight(2, 0, 3, 0);
  TestGroup group;
  group.Members = {a, b, c};
  CConnectionExpert expert;
  expert.AnalyzeItemMembers(b, &group);
  ASSERT_EQ(expert.GetOpenedLines()->GetCount(), 1);
  COpenedLine* chain = expert.GetOpenedLines()->GetItem(0);
  EXPECT_EQ(Lines(chain), (std::vector<CGraphic*>{a, b, c}));
  ExpectPoint(chain->StartPoint, 0, 0);
  ExpectPoint(chain->EndPoint, 3, 0);
  EXPECT_EQ(chain->FirstLine, a);
  EXPECT_EQ(chain->LastLine, c);
}

TEST_F(ConnectionExpertTest, SingleStraightChainEndsAreSwapped) {
  CStraight* a = shapes.Straight(1, 2, 3, 4);
  TestGroup group;
  group.Members = {a};
  CConnectionExpert expert;
  expert.AnalyzeItem(&group);
  ASSERT_EQ(expert.GetOpenedLines()->GetCount(), 1);
  ExpectPoint(expert.GetOpenedLines()->GetItem(0)->StartPoint, 3, 4);
  ExpectPoint(expert.GetOpenedLines()->GetItem(0)->EndPoint, 1, 2);
}

TEST_F(ConnectionExpertTest, TJunctionLineBelongsToTwoOpenChains) {
  CStraight* a = shapes.Straight(0, 0, 1, 0);
  CStraight* b = shapes.Straight(1, 0, 2, 0);
  CStraight* c = shapes.Straight(1, 0, 1, 1);
  TestGroup group;
  group.Members = {a, b, c};
  CConnectionExpert expert;
  expert.AnalyzeItem(&group);
  ASSERT_EQ(expert.GetOpenedLines()->GetCount(), 2);
  EXPECT_EQ(Lines(expert.GetOpenedLines()->GetItem(0)), (std::vector<CGraphic*>{a, b}));
  EXPECT_EQ(Lines(expert.GetOpenedLines()->GetItem(1)), (std::vector<CGraphic*>{a, c}));
  EXPECT_EQ(expert.GetClosedLines()->GetCount(), 0);
}

TEST_F(ConnectionExpertTest, EndsMeetWithinASquareBoxOfOneTenThousandth) {
  struct Case {
    double dx, dy;
    bool meet;
  } cases[] = {{0.0001, 0.0001, true}, {0.00011, 0, false}, {0, 0.00011, false}, {-0.0001, 0.0001, true}};
  for (const Case& c : cases) {
    CStraight* a = shapes.Straight(0, 0, 1, 0);
    CStraight* b = shapes.Straight(1 + c.dx, c.dy, 2, 0);
    TestGroup group;
  group.Members = {a, b};
    CConnectionExpert expert;
    expert.AnalyzeItem(&group);
    EXPECT_EQ(expert.GetOpenedLines()->GetCount(), c.meet ? 1 : 2) << c.dx << " " << c.dy;
  }
}

TEST_F(ConnectionExpertTest, TypeFilterKeepsOtherMachinesOut) {
  CStraight* a = shapes.Straight(0, 0, 1, 0);
  CStraight* b = shapes.Straight(1, 0, 2, 0);
  CStraight* c = shapes.Straight(1, 0, 1, 1);
  a->MachineType = 3;
  b->MachineType = 3;
  c->MachineType = 4;
  TestGroup group;
  group.Members = {a, b, c};
  CConnectionExpert expert(3);
  expert.AnalyzeItem(&group);
  EXPECT_EQ(expert.GetPrimitives()->GetCount(), 2);
  ASSERT_EQ(expert.GetOpenedLines()->GetCount(), 1);
  EXPECT_EQ(Lines(expert.GetOpenedLines()->GetItem(0)), (std::vector<CGraphic*>{a, b}));

  // The neighbour search itself refuses a line of another type at the same point.
  TListT<CGraphic> all;
  all.Add(a);
  all.Add(c);
  expert.SetPrimitives(all);
  EXPECT_EQ(expert.FindNeighbour(0, 1, 0), -1);
}

TEST_F(ConnectionExpertTest, NeighbourOutsideGroupsIsPreferred) {
  CStraight* a = shapes.Straight(0, 0, 1, 0);
  CStraight* grouped1 = shapes.Straight(1, 0, 2, 0);
  CStraight* loose = shapes.Straight(1, 0, 1, 1);
  CStraight* grouped2 = shapes.Straight(1, 0, 1, -1);
  grouped1->InGroup = true;
  grouped2->InGroup = true;
  TListT<CGraphic> lines;
  for (CGraphic* g : {static_cast<CGraphic*>(a), static_cast<CGraphic*>(grouped1),
                      static_cast<CGraphic*>(loose), static_cast<CGraphic*>(grouped2)})
    lines.Add(g);
  CConnectionExpert expert;
  expert.SetPrimitives(lines);
  EXPECT_EQ(expert.FindNeighbour(0, 1, 0), 2);
  loose->InGroup = true;
  EXPECT_EQ(expert.FindNeighbour(0, 1, 0), 3);  // every match grouped: the last one
}

TEST_F(ConnectionExpertTest, ClosedChainSearchFindsEachLoop) {
  std::vector<CGraphic*> s = Square();
  // A second square beside the first and a loose straight.
  std::vector<CGraphic*> t = {shapes.Straight(20, 0, 30, 0), shapes.Straight(30, 0, 30, 10),
                              shapes.Straight(30, 10, 20, 10), shapes.Straight(20, 10, 20, 0)};
  CStraight* loose = shapes.Straight(50, 0, 60, 0);
  TListT<CGraphic> lines;
  for (CGraphic* g : s) lines.Add(g);
  lines.Add(loose);
  for (CGraphic* g : t) lines.Add(g);
  CConnectionExpert expert;
  expert.SetPrimitives(lines);
  ASSERT_TRUE(expert.FindClosedChainsInPrimitives());
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 2);
  EXPECT_EQ(expert.GetClosedLines()->GetItem(0)->GetCount(), 4);
  EXPECT_EQ(expert.GetClosedLines()->GetItem(1)->GetCount(), 4);
  EXPECT_EQ(expert.GetClosedLines()->GetItem(1)->IndexOf(t[0]) >= 0, true);
}

TEST_F(ConnectionExpertTest, ClosedChainSearchThroughATailKeepsOnlyTheLoop) {
  // A tail leading into a triangle: the search starts on the tail and must end with the
  // triangle alone.
  CStraight* tail = shapes.Straight(-5, 0, 0, 0);
  CStraight* t1 = shapes.Straight(0, 0, 4, 0);
  CStraight* t2 = shapes.Straight(4, 0, 2, 3);
  CStraight* t3 = shapes.Straight(2, 3, 0, 0);
  TListT<CGraphic> lines;
  for (CGraphic* g : {static_cast<CGraphic*>(tail), static_cast<CGraphic*>(t1),
                      static_cast<CGraphic*>(t2), static_cast<CGraphic*>(t3)})
    lines.Add(g);
  CConnectionExpert expert;
  expert.SetPrimitives(lines);
  ASSERT_TRUE(expert.FindClosedChainsInPrimitives());
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 1);
  std::vector<CGraphic*> loop = Lines(expert.GetClosedLines()->GetItem(0));
  EXPECT_EQ(loop.size(), 3u);
  EXPECT_EQ(std::count(loop.begin(), loop.end(), tail), 0);
}

// A closed outline of 16,000 straights listed in a scrambled order, with a loose straight at
// one of its corners: one chain of all its lines, each meeting the next.
TEST_F(ConnectionExpertTest, ClosedChainSearchWalksALongOutline) {
  constexpr int n = 16000;
  std::vector<CGraphic*> outline;
  for (int i = 0; i < n; ++i) {
    const double a = kTwoPi * i / n, b = kTwoPi * (i + 1) / n;
    outline.push_back(shapes.Straight(500 * std::cos(a), 500 * std::sin(a), 500 * std::cos(b), 500 * std::sin(b)));
  }
  TListT<CGraphic> lines;
  for (int i = 0; i < n; ++i) lines.Add(outline[static_cast<std::size_t>((i * 7919) % n)]);
  lines.Add(shapes.Straight(500, 0, 600, 0));
  CConnectionExpert expert;
  expert.SetPrimitives(lines);
  ASSERT_TRUE(expert.FindClosedChainsInPrimitives());
  ASSERT_EQ(expert.GetClosedLines()->GetCount(), 1);
  const std::vector<CGraphic*> chain = Lines(expert.GetClosedLines()->GetItem(0));
  ASSERT_EQ(chain.size(), static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    CGraphic* a = chain[i];
    CGraphic* b = chain[(i + 1) % chain.size()];
    bool meet = false;
    for (int e = 0; e < 2; ++e)
      for (int f = 0; f < 2; ++f) meet = meet || ChainPointsCoincide(CGraphic::GetEndPoint(a, e), CGraphic::GetEndPoint(b, f));
    EXPECT_TRUE(meet) << i;
  }
}

TEST_F(ConnectionExpertTest, MultipleContoursAreCounted) {
  std::vector<CGraphic*> s = Square();
  CCircle* hole = shapes.Circle(5, 5, 2);
  TestGroup one;
  one.Members = s;
  TestGroup two;
  two.Members = s;
  two.Members.push_back(hole);
  CConnectionExpert expert;
  EXPECT_FALSE(expert.HasMultipleContours(&one));
  EXPECT_TRUE(expert.HasMultipleContours(&two));
}

TEST_F(ConnectionExpertTest, GroupEnds) {
  CStraight* single = shapes.Straight(1, 1, 4, 5);
  TestGroup one;
  one.Members = {single};
  CConnectionExpert expert;
  EXPECT_EQ(expert.FindGroupEnds(&one), 1);
  ExpectPoint(expert.GetStartPoint(), 1, 1);
  ExpectPoint(expert.GetEndPoint(), 4, 5);

  TestGroup square;
  square.Members = Square();
  EXPECT_EQ(CConnectionExpert().FindGroupEnds(&square), 0);

  TestGroup circle;
  circle.Members = {shapes.Circle(0, 0, 1)};
  EXPECT_EQ(CConnectionExpert().FindGroupEnds(&circle), 0);

  // A square with a fifth straight hanging from its first corner.
  TestGroup tailed;
  tailed.Members = Square();
  tailed.Members.push_back(shapes.Straight(0, 0, -5, -5));
  CConnectionExpert tailedExpert;
  EXPECT_EQ(tailedExpert.FindGroupEnds(&tailed), 2);
  ExpectPoint(tailedExpert.GetStartPoint(), -5, -5);

  // An open polyline listed out of order: both free ends are found.
  TestGroup open;
  open.Members = {shapes.Straight(1, 0, 2, 0), shapes.Straight(2, 0, 2, 1),
                            shapes.Straight(0, 0, 1, 0)};
  CConnectionExpert openExpert;
  EXPECT_EQ(openExpert.FindGroupEnds(&open), 1);
  ExpectPoint(openExpert.GetStartPoint(), 0, 0);
  ExpectPoint(openExpert.GetEndPoint(), 2, 1);
}

TEST_F(ConnectionExpertTest, GroupEndsWalkIntoASideLoopEnds) {
  // Member 0 is a tail whose first end is free; its second end leads into a triangle that
  // never comes back to it. The walk the other way must stop on the loop.
  TestGroup group;
  group.Members = {shapes.Straight(-5, 1, 0, 1), shapes.Straight(0, 1, 4, 1),
                             shapes.Straight(4, 1, 2, 4), shapes.Straight(2, 4, 0, 1)};
  CConnectionExpert expert;
  EXPECT_EQ(expert.FindGroupEnds(&group), 1);
  ExpectPoint(expert.GetStartPoint(), -5, 1);
  ExpectPoint(expert.GetEndPoint(), 0, 0);  // no second free end: left as constructed
}

TEST_F(ConnectionExpertTest, CollectionsAndTheirChecks) {
  ScopedThrowingAssertions guard;
  CClosedLinesCollection closed;
  TListT<CGraphic> chain;
  chain.Add(shapes.Straight(0, 0, 1, 0));
  TListT<CGraphic>* stored = closed.Add(chain);
  EXPECT_NE(stored, &chain);
  EXPECT_EQ(closed.IndexOf(stored), 0);
  EXPECT_THROW(closed.GetItem(1), const char*);
  EXPECT_EQ(closed.Remove(stored), 0);
  EXPECT_EQ(closed.GetCount(), 0);

  COpenedLine empty;
  EXPECT_THROW(empty.UpdateEnds(), EAssertionFailed);
  EXPECT_THROW(empty.GetItem(0), EAssertionFailed);

  CConnectionExpert expert;
  TestGroup nothing;
  EXPECT_THROW(expert.AnalyzeItem(&nothing), EAssertionFailed);
}

// Taking chains out one at a time, as the cut order does: the others keep their order and the
// lines themselves stay alive.
TEST_F(ConnectionExpertTest, ChainsAreTakenOutOfBothCollections) {
  CClosedLinesCollection closed;
  std::vector<TListT<CGraphic>*> stored;
  for (int i = 0; i < 3; ++i) {
    TListT<CGraphic> chain;
    chain.Add(shapes.Straight(i, 0, i, 1));
    stored.push_back(closed.Add(chain));
  }
  CGraphic* middleLine = stored[1]->GetItem(0);
  EXPECT_EQ(closed.Remove(stored[1]), 1);
  ASSERT_EQ(closed.GetCount(), 2);
  EXPECT_EQ(closed.GetItem(0), stored[0]);
  EXPECT_EQ(closed.GetItem(1), stored[2]);
  TListT<CGraphic> foreign;
  EXPECT_EQ(closed.Remove(&foreign), -1);
  EXPECT_EQ(closed.GetCount(), 2);
  ExpectPoint(CGraphic::GetEndPoint(middleLine, 1), 1, 1);

  COpenedLinesCollection open;
  std::vector<CGraphic*> lines;
  for (int i = 0; i < 3; ++i) {
    TListT<CGraphic> run;
    lines.push_back(shapes.Straight(0, i, 1, i));
    run.Add(lines.back());
    EXPECT_EQ(open.AddChain(run), i);
  }
  COpenedLine* last = open.GetItem(2);
  open.Delete(1);
  ASSERT_EQ(open.GetCount(), 2);
  EXPECT_EQ(Lines(open.GetItem(0)), std::vector<CGraphic*>{lines[0]});
  EXPECT_EQ(open.GetItem(1), last);
  EXPECT_EQ(open.IndexOf(last), 1);
  ExpectPoint(CGraphic::GetEndPoint(lines[1], 1), 1, 1);
  EXPECT_THROW(open.Delete(2), const char*);
  EXPECT_THROW(open.Delete(-1), const char*);
  open.Delete(0);
  open.Delete(0);
  EXPECT_EQ(open.GetCount(), 0);
}

// Chain counts against shapely's polygonize (closed rings) and linemerge (open runs).
TEST_F(ConnectionExpertTest, ChainCountsAgreeWithShapely) {
  struct Case {
    const char* id;
    std::vector<std::array<double, 4>> segments;
  } cases[] = {
      {"square", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}}},
      {"two-runs", {{0, 0, 1, 0}, {1, 0, 2, 1}, {5, 5, 6, 5}, {7, 7, 6, 5}}},
      {"loop-and-run", {{0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}, {10, 0, 12, 0}, {12, 0, 12, 5}}},
      {"shuffled", {{10, 10, 0, 10}, {0, 0, 10, 0}, {0, 10, 0, 0}, {10, 0, 10, 10}, {20, 0, 21, 1}}},
      {"near-miss", {{0, 0, 1, 0}, {1.0002, 0, 2, 0}}},
      // Side loops and junctions: a run into a loop is no closed chain, only the loop is.
      {"lollipop", {{-5, 0, 0, 0}, {0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}}},
      {"lollipop-stick-turned", {{0, 0, -5, 0}, {0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}}},
      {"lollipop-stick-last", {{0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}, {-5, 0, 0, 0}}},
      {"loop-inside-a-run", {{-5, 0, 0, 0}, {0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}, {0, 0, 0, -5}}},
      {"run-through-a-loop-corner", {{0, 0, 4, 0}, {-5, 0, 0, 0}, {4, 0, 2, 3}, {2, 3, 0, 0}, {0, 0, 0, -5}}},
      {"lead-in-at-a-corner", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {-5, -5, 0, 0}}},
      {"figure-p", {{0, -5, 0, 0}, {0, 0, 3, 0}, {3, 0, 3, 3}, {3, 3, 0, 3}, {0, 3, 0, 0}}},
      {"p-from-its-bowl", {{3, 0, 3, 3}, {0, -5, 0, 0}, {0, 0, 3, 0}, {3, 3, 0, 3}, {0, 3, 0, 0}}},
  };
  ShapelyContourCheck check("chains");
  ASSERT_TRUE(check.Ready());
  {
    std::ofstream f(check.Input());
    f.precision(17);
    for (const Case& c : cases) {
      TListT<CGraphic> lines;
      for (const auto& s : c.segments) lines.Add(shapes.Straight(s[0], s[1], s[2], s[3]));
      CConnectionExpert closedExpert;
      closedExpert.SetPrimitives(lines);
      closedExpert.FindClosedChainsInPrimitives();
      CConnectionExpert openExpert;
      openExpert.SetPrimitives(lines);
      openExpert.Analyze(nullptr);
      // The walk's closed chains close: every end of their lines meets exactly one other end
      // of the same chain. No line is lost.
      std::vector<CGraphic*> reported;
      for (int k = 0; k < openExpert.GetClosedLines()->GetCount(); ++k) {
        const std::vector<CGraphic*> chain = Lines(openExpert.GetClosedLines()->GetItem(k));
        reported.insert(reported.end(), chain.begin(), chain.end());
        std::vector<T2DPoint> ends;
        for (CGraphic* line : chain)
          for (int e = 0; e < 2; ++e) ends.push_back(CGraphic::GetEndPoint(line, e));
        for (std::size_t i = 0; i < ends.size(); ++i) {
          int meets = 0;
          for (std::size_t j = 0; j < ends.size(); ++j)
            if (j != i && ChainPointsCoincide(ends[i], ends[j])) ++meets;
          EXPECT_EQ(meets, 1) << c.id << " closed chain " << k << " end " << i;
        }
      }
      for (int k = 0; k < openExpert.GetOpenedLines()->GetCount(); ++k)
        for (CGraphic* line : Lines(openExpert.GetOpenedLines()->GetItem(k))) reported.push_back(line);
      for (CGraphic* line : lines) EXPECT_NE(std::count(reported.begin(), reported.end(), line), 0) << c.id;
      f << "C " << c.id << " " << closedExpert.GetClosedLines()->GetCount() << " "
        << openExpert.GetOpenedLines()->GetCount() << " " << c.segments.size();
      for (const auto& s : c.segments) f << " " << s[0] << " " << s[1] << " " << s[2] << " " << s[3];
      f << "\n";
    }
  }
  ASSERT_EQ(check.Run(), 0) << check.Command();
  const std::vector<std::string> verdicts = check.Verdicts();
  for (const std::string& line : verdicts) EXPECT_EQ(line.rfind("OK ", 0), 0u) << line;
  EXPECT_EQ(static_cast<int>(verdicts.size()), static_cast<int>(std::size(cases)));
}

TEST_F(ConnectionExpertTest, OpenGroupChainRunsFromOneFreeEndToTheOther) {
  // Members out of order, one drawn backwards: the chain walks them end to end.
  CStraight* a = shapes.Straight(0, 0, 10, 0);
  CStraight* b = shapes.Straight(20, 10, 10, 10);
  CStraight* c = shapes.Straight(10, 0, 10, 10);
  TestGroup run;
  run.Members = {b, a, c};
  std::unique_ptr<TListT<CGraphic>> chain(ChainOpenGroupPrimitives(&run));
  ASSERT_NE(chain, nullptr);
  const std::vector<CGraphic*> order = Lines(chain.get());
  EXPECT_TRUE(order == (std::vector<CGraphic*>{a, c, b}) || order == (std::vector<CGraphic*>{b, c, a}));

  // Lines that do not make one open run: a loop, a branch, two runs, nothing.
  std::vector<CGraphic*> square = Square();
  CStraight* branch = shapes.Straight(10, 0, 20, 0);
  CStraight* apart = shapes.Straight(50, 50, 60, 50);
  const std::vector<std::vector<CGraphic*>> refused = {square, {a, c, branch}, {a, apart}, {}};
  for (std::size_t i = 0; i < refused.size(); ++i) {
    TestGroup group;
    group.Members = refused[i];
    std::unique_ptr<TListT<CGraphic>> none(ChainOpenGroupPrimitives(&group));
    EXPECT_EQ(none, nullptr) << i;
  }
}

}  // namespace
