// The moves of a mill toolpath and the operations every toolpath builder shares.
#include "toolpaths/toolpath_lines.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/kernel/tool_trajectory.h"
#include "millops/support/mill_view.h"
#include "toolpaths/toolpath_build_scope.h"

namespace {

constexpr TColorRef kWork = kToolpathWorkColor;
constexpr TColorRef kSlew = kToolpathSlewColor;

class ToolpathLines : public MillViewTest {
protected:
  CStraight* Move(double x0, double y0, double x1, double y1, TColorRef colour) {
    CStraight* s = view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    SetToolpathLineStyle(s, 6.0, colour);
    return s;
  }
  CGroup* Path(const std::vector<CGraphic*>& moves) {
    return view.NewGroupFromItems(moves.data(), static_cast<int>(moves.size()));
  }
  static T2DPoint Point(CDrawingPrim* move, int end) {
    T2DPoint p{DBL_MAX, DBL_MAX};
    GetToolpathPoint(move, end, p.x, p.y);
    return p;
  }
};

TEST_F(ToolpathLines, AToolpathLineIsAHiddenBandOfTheToolsWidth) {
  CStraight* line = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  line->SetLineMachineTool(kLaser);
  line->SetAuxiliary(true);
  EXPECT_EQ(SetToolpathLineStyle(line, 6.35, kWork), line);
  EXPECT_EQ(line->GetLineMachineTool(), kMill);
  EXPECT_TRUE(line->Hidden);
  EXPECT_FALSE(line->Auxiliary);
  EXPECT_TRUE(line->IsStyled());
  EXPECT_DOUBLE_EQ(line->DrawAttributes.Width, 6.35);
  EXPECT_EQ(line->DrawAttributes.Colour, kWork);
  EXPECT_FLOAT_EQ(line->DrawAttributes.Alpha, 0.2f);
  CGroup* path = Path({Move(0, 0, 1, 0, kWork), Move(1, 0, 2, 0, kWork)});
  SetToolpathStyle(path, 3, kSlew);
  for (CGraphic* m : Moves(path)) EXPECT_EQ(m->DrawAttributes.Colour, kSlew);
}

TEST_F(ToolpathLines, ACircleIsEnteredAndLeftAtItsRightmostPoint) {
  CCircle* circle = view.AddCircle(true, T2DPoint{3, 4}, 2);
  for (int end : {0, 1}) {
    EXPECT_DOUBLE_EQ(Point(circle, end).x, 5) << end;
    EXPECT_DOUBLE_EQ(Point(circle, end).y, 4) << end;
  }
  CStraight* s = Move(1, 2, 3, 4, kWork);
  EXPECT_DOUBLE_EQ(Point(s, 1).x, 3);
  double x, y;
  EXPECT_FALSE(GetToolpathPoint(s, 2, x, y));
  EXPECT_FALSE(GetToolpathPoint(nullptr, 0, x, y));
  // A straight's ends are those its end points give: a reversed one starts at its far end, and
  // one lying on the undefined point has none.
  for (bool reversed : {false, true}) {
    CStraight* r = Move(-1.5, 2.25, 7, -3, kWork);
    r->Reversed = reversed;
    for (int end : {0, 1}) {
      const T2DPoint expected = CGraphic::GetEndPoint(r, end);
      EXPECT_TRUE(GetToolpathPoint(r, end, x, y));
      EXPECT_EQ(x, expected.x) << reversed << end;
      EXPECT_EQ(y, expected.y) << reversed << end;
    }
    EXPECT_EQ(Point(r, 0).x, reversed ? 7 : -1.5);
  }
  CStraight* nowhere = Move(UndefinedPoint.x, UndefinedPoint.y, 4, 4, kWork);
  EXPECT_FALSE(GetToolpathPoint(nowhere, 0, x, y));
  EXPECT_TRUE(GetToolpathPoint(nowhere, 1, x, y));
}

TEST_F(ToolpathLines, TheRestPointLiesAnInchOffTheFirstClosedRegion) {
  double x = 0, y = 0, z = 0;
  bool right = true;
  // Without a closed region: an inch off what the caller gave, an inch above the highest line.
  CMachineDrawingContainer open(nullptr);
  CStraight* line = open.AddStraight(true, T2DPoint{0, 0}, T2DPoint{40, 40});
  line->SetLineMachineTool(kMill);
  line->SetHeight(1, 7);
  EXPECT_FALSE(GetToolRestPoint(kMill, &open, x, y, z, &right));
  EXPECT_FALSE(right);
  EXPECT_DOUBLE_EQ(x, -25.4);
  EXPECT_DOUBLE_EQ(y, -25.4);
  EXPECT_DOUBLE_EQ(z, 7 + 25.4);
  Rect(10, 20, 50, 60, 7);
  Rect(15, 25, 20, 30, 12.5);
  Rect(300, 300, 310, 310, 30, kLaser);  // the highest mill line decides, not this one
  x = y = 0;
  EXPECT_TRUE(GetToolRestPoint(kMill, &view, x, y, z, &right));
  EXPECT_DOUBLE_EQ(x, 10 - 25.4);
  EXPECT_DOUBLE_EQ(y, 20 - 25.4);
  EXPECT_DOUBLE_EQ(z, 12.5 + 25.4);
  // A toolpath drawn round the part (hidden, larger) moves no rest point.
  CGroup* loop = Rect(5, 15, 55, 65, 0);
  loop->SetHidden(true);
  x = y = 0;
  EXPECT_TRUE(GetToolRestPoint(kMill, &view, x, y, z, &right));
  EXPECT_DOUBLE_EQ(x, 10 - 25.4);
  // A null view changes nothing.
  x = y = z = 1;
  EXPECT_FALSE(GetToolRestPoint(kMill, nullptr, x, y, z));
  EXPECT_EQ(x + y + z, 3);
}

// The rest point is asked of a view whose map of regions is not made yet: it must lie where the
// map puts it, whatever the view holds (equal areas, a hidden larger region, an open line, a
// circle, regions of other machines), and the map stays unmade where the outlines answer alone.
TEST(ToolpathRestPoint, RestsWhereTheRegionMapPutsItWithoutMakingTheMap) {
  RegisterDrawingClasses();
  auto rect = [](CMachineDrawingContainer& v, double x0, double y0, double x1, double y1, std::uint8_t type) {
    CGroup* g = v.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(type);
    g->SetHeight(1, 5);
    return g;
  };
  struct Case {
    const char* name;
    std::function<void(CMachineDrawingContainer&)> make;
    bool mapMade;  // whether the outlines cannot answer alone
  };
  const std::vector<Case> cases = {
      {"one region", [&](CMachineDrawingContainer& v) { rect(v, 10, 20, 50, 60, kMill); }, false},
      {"the largest of several, of any machine", [&](CMachineDrawingContainer& v) {
         rect(v, 0, 0, 5, 5, kMill);
         rect(v, 100, -40, 180, 30, kLaser);
         rect(v, 10, 20, 50, 60, kMill);
       }, false},
      {"a hidden larger region is passed over", [&](CMachineDrawingContainer& v) {
         rect(v, 10, 20, 50, 60, kMill);
         rect(v, -100, -100, 100, 100, kMill)->SetHidden(true);
         rect(v, 60, 20, 70, 30, kMill);
       }, false},
      {"a circle", [&](CMachineDrawingContainer& v) {
         rect(v, 10, 20, 12, 22, kMill);
         v.AddCircleForMachine(kMill, true, 40, 50, 9)->SetHeight(1, 5);
       }, false},
      {"equal areas", [&](CMachineDrawingContainer& v) {
         rect(v, 10, 20, 50, 60, kMill);
         rect(v, -70, 20, -30, 60, kMill);
         rect(v, 0, 0, 1, 1, kMill);
       }, true},
      {"an open line", [&](CMachineDrawingContainer& v) {
         v.AddStraight(true, T2DPoint{-500, -500}, T2DPoint{500, 500})->SetLineMachineTool(kMill);
         rect(v, 10, 20, 50, 60, kMill);
       }, true},
      {"hidden regions only", [&](CMachineDrawingContainer& v) { rect(v, 10, 20, 50, 60, kMill)->SetHidden(true); },
       false},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr), mapped(nullptr);
    c.make(fresh);
    c.make(mapped);
    mapped.GetRegionItemList();
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    const bool found = GetToolRestPoint(kMill, &fresh, x0, y0, z0);
    EXPECT_EQ(fresh.RegionItemListValid, c.mapMade) << c.name;
    EXPECT_EQ(found, GetToolRestPoint(kMill, &mapped, x1, y1, z1)) << c.name;
    EXPECT_EQ(x0, x1) << c.name;
    EXPECT_EQ(y0, y1) << c.name;
    EXPECT_EQ(z0, z1) << c.name;
  }
}

TEST_F(ToolpathLines, ApproachAndRetractRunToTheRestPoint) {
  Rect(0, 0, 100, 100, 10);
  // A drill point: the approach to the circle's centre and the retract from it.
  CCircle* disc = view.AddCircle(true, T2DPoint{40, 30}, 3);
  SetToolpathLineStyle(disc, 0, kWork);
  CGroup* point = Path({disc});
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* drill = AddToolpathApproachAndRetract(kMill, &view, point, 6, kSlew, nullptr, true, true);
  std::vector<CGraphic*> moves = Moves(drill);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[1], disc);
  EXPECT_POINT_NEAR(Point(moves[0], 0), (T2DPoint{-25.4, -25.4}));
  EXPECT_POINT_NEAR(Point(moves[0], 1), (T2DPoint{40, 30}));
  EXPECT_POINT_NEAR(Point(moves[2], 0), (T2DPoint{40, 30}));
  EXPECT_POINT_NEAR(Point(moves[2], 1), (T2DPoint{-25.4, -25.4}));
  EXPECT_EQ(moves[0]->DrawAttributes.Colour, kSlew);
  EXPECT_DOUBLE_EQ(moves[0]->DrawAttributes.Width, 6);
  // The old group went; a line and a group came (the moves were lines of the group before).
  TViewState after = StateApartFrom(drill);
  EXPECT_EQ(after.Lines, before.Lines - 1);
  EXPECT_EQ(after.Groups, before.Groups - 1);

  // From a point on the first point (within 0.0001) there is no approach; without the retract
  // flag no retract.
  CGroup* cut = Path({Move(10, 10, 20, 10, kWork), Move(20, 10, 20, 20, kWork)});
  const T2DPoint from{10.00005, 9.99995};
  moves = Moves(AddToolpathApproachAndRetract(kMill, &view, cut, 6, kSlew, &from, false, false));
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0]->DrawAttributes.Colour, kWork);
  const T2DPoint away{0, 50};
  CDrawingPrim* single = AddToolpathApproachAndRetract(kMill, &view, Move(10, 10, 20, 10, kWork), 6, kSlew, &away, true,
                                                       false);
  moves = Moves(single);
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_POINT_NEAR(Point(moves[0], 0), away);
  EXPECT_POINT_NEAR(Point(moves[2], 0), (T2DPoint{20, 10}));
  // Nothing to add to, or no view to add in.
  EXPECT_EQ(AddToolpathApproachAndRetract(kMill, &view, nullptr, 6, kSlew, nullptr, true, false), nullptr);
  EXPECT_EQ(AddToolpathApproachAndRetract(kMill, nullptr, single, 6, kSlew, nullptr, true, false), single);
}

TEST_F(ToolpathLines, RunsOfSlewMovesBecomeOneStraight) {
  CStraight* w0 = Move(0, 0, 10, 0, kWork);
  CStraight* s1 = Move(10, 0, 10, 5, kSlew);
  CStraight* s2 = Move(10, 5, 20, 5, kSlew);
  CStraight* s3 = Move(20, 5, 20, 0, kSlew);
  CStraight* w4 = Move(20, 0, 30, 0, kWork);
  CStraight* s5 = Move(30, 0, 30, 9, kSlew);  // alone: it stays
  CStraight* w6 = Move(30, 9, 40, 9, kWork);
  CGroup* path = Path({w0, s1, s2, s3, w4, s5, w6});
  const int lines = view.GetGraphObjCount();
  EXPECT_EQ(MergeSlewRuns(&view, path, 6, kSlew), path);
  const std::vector<CGraphic*> moves = Moves(path);
  ASSERT_EQ(moves.size(), 5u);
  EXPECT_EQ(moves[0], w0);
  EXPECT_EQ(moves[2], w4);
  EXPECT_EQ(moves[3], s5);
  EXPECT_EQ(Point(moves[1], 0), (T2DPoint{10, 0}));
  EXPECT_EQ(Point(moves[1], 1), (T2DPoint{20, 0}));
  EXPECT_EQ(moves[1]->DrawAttributes.Colour, kSlew);
  EXPECT_EQ(view.GetGraphObjCount(), lines - 2) << "the three left the view, one came";
  EXPECT_EQ(MergeSlewRuns(&view, nullptr, 6, kSlew), nullptr);
  EXPECT_EQ(MergeSlewRuns(&view, w0, 6, kSlew), w0);
}

TEST_F(ToolpathLines, AStraightThatRunsAwayFromTheNextMoveIsTurnedRoundAnArcIsNot) {
  // The first straight ends where the next one starts... from its start.
  CStraight* backwards = Move(10, 0, 0, 0, kWork);
  CStraight* next = Move(10, 0, 10, 10, kWork);
  CArc* arc = view.AddArc(true, T2DPoint{10, 20}, 10, kPi, kPi / 2);  // from (0, 20) to (10, 10)
  SetToolpathLineStyle(arc, 6, kWork);
  CStraight* last = Move(0, 20, 0, 30, kWork);
  CGroup* path = Path({backwards, next, arc, last});
  MergeSlewRuns(&view, path, 6, kSlew);
  EXPECT_EQ(Point(backwards, 0), (T2DPoint{0, 0}));
  EXPECT_EQ(Point(backwards, 1), (T2DPoint{10, 0}));
  EXPECT_FALSE(arc->Reversed);
  EXPECT_DOUBLE_EQ(arc->StartAngle, kPi);
}

TEST_F(ToolpathLines, TheCuttingPathsEndsLeaveOutOneApproachAndOneRetract) {
  CGroup* path = Path({Move(-5, -5, 0, 0, kSlew), Move(0, 0, 10, 0, kWork), Move(10, 0, 10, 10, kWork),
                       Move(10, 10, 50, 50, kSlew)});
  T2DPoint first, last;
  ASSERT_TRUE(GetToolpathEndPoints(path, first, last, kWork));
  EXPECT_EQ(first, (T2DPoint{0, 0}));
  EXPECT_EQ(last, (T2DPoint{10, 10}));
  CGroup* bare = Path({Move(1, 1, 2, 2, kWork)});
  ASSERT_TRUE(GetToolpathEndPoints(bare, first, last, kWork));
  EXPECT_EQ(first, (T2DPoint{1, 1}));
  EXPECT_EQ(last, (T2DPoint{2, 2}));
  EXPECT_FALSE(GetToolpathEndPoints(nullptr, first, last, kWork));
}

TEST_F(ToolpathLines, WhereAPathMeetsAnArc) {
  // The quarter arc from (10, 0) to (0, 10) about the origin.
  CArc* arc = view.AddArc(true, T2DPoint{0, 0}, 10, 0, kPi / 2);
  CStraight* toStart = view.AddStraight(true, T2DPoint{20, 0}, T2DPoint{10, 0});
  CStraight* toEnd = view.AddStraight(true, T2DPoint{0, 20}, T2DPoint{0, 10});
  struct Case {
    CDrawingPrim* before;  // the move before the arc, for its exit
    CDrawingPrim* after;   // the move after it, for its entry
    T2DPoint exit, entry;
    bool reversed;
  } cases[] = {
      {toStart, toEnd, {0, 10}, {0, 10}, true},   // run forwards
      {toEnd, toStart, {10, 0}, {10, 0}, false},  // run backwards
      {nullptr, nullptr, {0, 10}, {10, 0}, false},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0;
    ASSERT_TRUE(GetArcExitPoint(&view, arc, c.before, x, y));
    EXPECT_NEAR(x, c.exit.x, 1e-9);
    EXPECT_NEAR(y, c.exit.y, 1e-9);
    bool reversed = !c.reversed;
    ASSERT_TRUE(GetArcEntryPoint(&view, arc, c.after, &reversed, x, y));
    EXPECT_NEAR(x, c.entry.x, 1e-9);
    EXPECT_NEAR(y, c.entry.y, 1e-9);
    EXPECT_EQ(reversed, c.reversed);
  }
  double x = 1, y = 1;
  EXPECT_FALSE(GetArcExitPoint(&view, nullptr, toEnd, x, y));
  EXPECT_EQ(x + y, 0);
  CCircle* circle = view.AddCircle(true, T2DPoint{1, 1}, 1);
  ASSERT_TRUE(GetArcEntryPoint(&view, circle, toEnd, nullptr, x, y));
  EXPECT_EQ(T2DPoint({x, y}), (T2DPoint{2, 1}));
  ASSERT_TRUE(GetArcExitPoint(&view, toEnd, arc, x, y));
  EXPECT_EQ(T2DPoint({x, y}), (T2DPoint{0, 10}));
}

// The builder's loops kept from a build whose lines were comment lines, drawn again as mill lines,
// stand in the view as a build of mill lines makes them: line for line, to the last bit, under
// the same idents counted from where each started, the counters moved as far.
TEST_F(ToolpathLines, LoopsKeptFromABuildOfCommentLinesAreDrawnAgainAsABuildOfMillLinesMakesThem) {
  // A dumbbell: offset inside by 4, its neck of 6 closes and it gives two loops, each rounding
  // the neck's corners in arcs.
  CGroup* pocket = Polygon({{0, 0}, {30, 0}, {30, 12}, {34, 12}, {34, 0}, {64, 0}, {64, 30}, {34, 30}, {34, 18},
                            {30, 18}, {30, 30}, {0, 30}},
                           5);
  constexpr double kOffset = 4;
  // The loops, their groups and lines with idents from the counters given and their places, and
  // the counters' moves.
  const auto describe = [this](const std::vector<CDrawingPrim*>& loops, std::int32_t obj, std::int32_t group) {
    std::ostringstream text;
    text << std::hexfloat;
    for (CDrawingPrim* loop : loops) {
      text << "loop " << loop->GetIdent() - group << ':';
      for (int i = 0; i < loop->GetItemsCount(); ++i) {
        auto* line = static_cast<CGraphic*>(loop->GetItem(i));
        text << ' ' << line->ClassName() << ' ' << line->GetIdent() - obj << ' '
             << static_cast<int>(line->GetLineMachineTool()) << ' ' << line->Reversed << ' ' << line->PositionX << ' '
             << line->PositionY;
        if (auto* straight = dynamic_cast<CStraight*>(line))
          text << ' ' << static_cast<double>(straight->DeltaX) << ' ' << static_cast<double>(straight->DeltaY);
        if (auto* arc = dynamic_cast<CArc*>(line))
          text << ' ' << static_cast<double>(arc->Radius) << ' ' << static_cast<double>(arc->StartAngle) << ' '
               << static_cast<double>(arc->DeltaAngle);
      }
      text << '\n';
    }
    text << "used " << view.NextObjIdent - obj << ' ' << view.NextGroupIdent - group;
    return text.str();
  };

  TKeptLoops kept;
  {
    CToolpathBuildScope scope(&view);
    ASSERT_NE(BuildContourToolpath(pocket, kOffset, true, mttComment, &kept), nullptr);
  }
  ASSERT_EQ(kept.Loops.size(), 2u);
  // Kept as lines of another type they are not: the build's lines are comment lines.
  {
    CToolpathBuildScope scope(&view);
    TKeptLoops asMill;
    BuildContourToolpath(pocket, kOffset, true, mttComment, &asMill);
    const std::int32_t obj = view.NextObjIdent, group = view.NextGroupIdent;
    CInstrumentTrajectoryBuilder builder(pocket, kOffset, true, mttComment, false);
    const std::vector<CDrawingPrim*> loops(builder.FTrajectories->begin(), builder.FTrajectories->end());
    EXPECT_FALSE(KeepLoops(&view, obj, group, loops, kMill, asMill));
    EXPECT_TRUE(KeepLoops(&view, obj, group, loops, mttComment, asMill));
  }

  std::string drawn, built;
  {
    CToolpathBuildScope scope(&view);
    const std::int32_t obj = view.NextObjIdent, group = view.NextGroupIdent;
    drawn = describe(DrawKeptLoops(&view, pocket, obj, group, kept, kMill), obj, group);
  }
  {
    CToolpathBuildScope scope(&view);
    const std::int32_t obj = view.NextObjIdent, group = view.NextGroupIdent;
    CInstrumentTrajectoryBuilder builder(pocket, kOffset, true, kMill, false);
    built = describe(std::vector<CDrawingPrim*>(builder.FTrajectories->begin(), builder.FTrajectories->end()), obj,
                     group);
  }
  EXPECT_EQ(drawn, built);
  EXPECT_NE(built.find("CArc"), std::string::npos) << built;
}

// Kept lines are drawn again in the order of their idents, equal ones as they stand: a loop read
// from where it was made, turned to start elsewhere, or in no such order at all.
TEST(KeptLinesInIdentOrder, AsASortKeepingEqualsInOrderWouldPutThem) {
  struct TCase {
    const char* Name;
    std::vector<std::int32_t> Idents;
    std::vector<std::size_t> Order;
  };
  const TCase cases[] = {
      {"none", {}, {}},
      {"one", {7}, {0}},
      {"as made", {1, 2, 3, 4}, {0, 1, 2, 3}},
      {"turned", {3, 4, 1, 2}, {2, 3, 0, 1}},
      {"turned to its last line", {4, 1, 2, 3}, {1, 2, 3, 0}},
      {"turned, equals at the turn", {3, 4, 2, 2}, {2, 3, 0, 1}},
      {"one step down, the end above the start", {3, 4, 1, 5}, {2, 0, 1, 3}},
      {"one step down onto an equal of the start", {3, 4, 3, 3}, {0, 2, 3, 1}},
      {"two steps down", {5, 1, 4, 2, 3}, {1, 3, 4, 2, 0}},
  };
  for (const TCase& c : cases) {
    std::vector<TKeptLine> lines;
    for (std::int32_t ident : c.Idents) {
      TKeptLine l;
      l.Ident = ident;
      lines.push_back(l);
    }
    EXPECT_EQ(InIdentOrder(lines), c.Order) << c.Name;
  }
}

TEST(SortIntersectionPoints, ByCoordinateAndByDistanceKeepingEqualsInOrder) {
  const auto records = [](std::initializer_list<T2DPoint> points) {
    std::vector<TIntersectPoint2DStruct> r;
    for (const T2DPoint& p : points) {
      TIntersectPoint2DStruct s;
      s.X = p.x;
      s.Y = p.y;
      s.Position1 = static_cast<double>(r.size());  // where it stood
      r.push_back(s);
    }
    return r;
  };
  const auto order = [](const std::vector<TIntersectPoint2DStruct>& r) {
    std::vector<int> o;
    for (const auto& s : r) o.push_back(static_cast<int>(s.Position1));
    return o;
  };
  auto r = records({{3, 0}, {1, 5}, {1, 2}, {2, 9}});
  SortIntersectionPoints(r.data(), 4, true, 1, nullptr);
  EXPECT_EQ(order(r), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_DOUBLE_EQ(r[0].Y, 5) << "whole records move";
  SortIntersectionPoints(r.data(), 4, false, 0, nullptr);
  EXPECT_EQ(order(r), (std::vector<int>{3, 1, 2, 0}));
  const T2DPoint start{2, 9.5};
  SortIntersectionPoints(r.data(), 4, true, 2, &start);
  EXPECT_EQ(order(r), (std::vector<int>{3, 1, 2, 0}));
  r = records({{0, 0}, {DBL_MAX, 0}, {5, 5}});
  const T2DPoint origin{6, 6};
  SortIntersectionPoints(r.data(), 3, true, 2, &origin);
  EXPECT_EQ(order(r), (std::vector<int>{2, 0, 1})) << "a record at the largest double comes last";
  ScopedThrowingAssertions assertions;
  try {
    SortIntersectionPoints(r.data(), 3, true, 3, nullptr);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("(nType >= 0 && nType <= 2)"), AnsiString::npos) << e.Message();
  }
  try {
    SortIntersectionPoints(r.data(), 3, true, 2, nullptr);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("StartPt != NULL"), AnsiString::npos) << e.Message();
  }
}

TEST_F(ToolpathLines, ALoopStartsAtTheCuttingMoveNearestThePoint) {
  CStraight* a = Move(0, 0, 10, 0, kWork);
  CStraight* b = Move(10, 0, 10, 10, kSlew);
  CStraight* c = Move(10, 10, 0, 10, kWork);
  CStraight* d = Move(0, 10, 0, 0, kWork);
  CGroup* loop = Path({a, b, c, d});
  const TViewState before = StateApartFrom(nullptr);
  // (10, 0) is b's start, but b does not cut: c starts nearer than a.
  CDrawingPrim* rotated = RotateToolpathLoop(&view, loop, 10, 1, kWork);
  EXPECT_EQ(Moves(rotated), (std::vector<CGraphic*>{c, d, a, b}));
  EXPECT_EQ(StateApartFrom(rotated).Groups, before.Groups - 1) << "the loop's group went";
  // Of equal distances the first wins; without cutting moves the first move.
  rotated = RotateToolpathLoop(&view, rotated, 5, 5, kWork);
  EXPECT_EQ(Moves(rotated), (std::vector<CGraphic*>{c, d, a, b}));
  rotated = RotateToolpathLoop(&view, rotated, 0, 0, kToolpathSlewColor + 1);
  EXPECT_EQ(Moves(rotated), (std::vector<CGraphic*>{c, d, a, b}));
}

TEST_F(ToolpathLines, MeasuringADescentPerReturnToCuttingAndARetractPerSlew) {
  // Work, slew, work; safe Z 50, top 10, bottom 0. Each descent is fast to a millimetre above the
  // top and fed from there.
  CGroup* path = Path({Move(0, 0, 10, 0, kWork), Move(10, 0, 10, 3, kSlew), Move(10, 3, 0, 3, kWork)});
  TToolpathMeasure m = MeasureToolpath(path, kWork, kSlew, 0, 10, 50);
  EXPECT_DOUBLE_EQ(m.SlewZLength, 39 + 50 + 39);
  EXPECT_DOUBLE_EQ(m.WorkZLength, 22);
  EXPECT_DOUBLE_EQ(m.WorkLength, 20);
  EXPECT_DOUBLE_EQ(m.SlewXYLength, 3);
  EXPECT_EQ(m.WorkMoves, 2);
  EXPECT_EQ(m.SlewMoves, 1 + 3);
  // Three slews between cuts measure as one run of them; a path that starts slewing starts
  // without a descent; a move of neither colour adds no length.
  CGroup* three = Path({Move(0, 0, 1, 0, kSlew), Move(1, 0, 2, 0, kSlew), Move(2, 0, 3, 0, kSlew),
                        Move(3, 0, 4, 0, kWork), Move(4, 0, 9, 0, 0x123456)});
  m = MeasureToolpath(three, kWork, kSlew, 0, 10, 50);
  EXPECT_DOUBLE_EQ(m.SlewXYLength, 3);
  EXPECT_DOUBLE_EQ(m.WorkLength, 1);
  EXPECT_DOUBLE_EQ(m.SlewZLength, 39 + 39);
  EXPECT_DOUBLE_EQ(m.WorkZLength, 11 + 11);
  // A zone at the safe height: its millimetre above is fed all the same.
  m = MeasureToolpath(path, kWork, kSlew, 0, 50, 50);
  EXPECT_DOUBLE_EQ(m.SlewZLength, 0 + 50 + 0);
  EXPECT_DOUBLE_EQ(m.WorkZLength, 51 + 51);
  m = MeasureToolpath(nullptr, kWork, kSlew, 0, 10, 50);
  EXPECT_EQ(m.WorkMoves + m.SlewMoves, 0);
}

TEST_F(ToolpathLines, AContourAtNoOffsetIsACopyOfTheRegion) {
  CGroup* region = Rect(0, 0, 20, 10, 5);
  region->GetItem(0)->SetLineMachineTool(kVacMold);
  const TViewState before = StateApartFrom(nullptr);
  CDrawingPrim* copy = BuildContourToolpath(region, 0, true, kMill);
  const std::vector<CGraphic*> moves = Moves(copy);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_EQ(moves[0]->GetLineMachineTool(), kVacMold);
  EXPECT_EQ(moves[1]->GetLineMachineTool(), kMill);
  EXPECT_EQ(StateApartFrom(copy), before);
  // At an offset, the tool centre's loop inside.
  CDrawingPrim* inside = BuildContourToolpath(region, 1, true, kMill);
  ASSERT_NE(inside, nullptr);
  double minX, minY, maxX, maxY;
  inside->GetBounds(minX, minY, maxX, maxY);
  EXPECT_NEAR(minX, 1, 1e-9);
  EXPECT_NEAR(maxY, 9, 1e-9);
  EXPECT_EQ(StateApartFrom(inside).Lines, before.Lines + 4);
}

}  // namespace
