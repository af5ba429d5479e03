// Cutting the closed regions of a machine view along a straight: the crossings, the cut lines,
// the new straights and the regrouped sides; the turn into an upward frame and back; the
// special cases of the crossings; failures that leave the view as it was.
#include "regions/divide_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/kernel/group_assistant.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/exceptions.h"

namespace {

// The state of one primitive that a turn there and back could disturb.
struct LineState {
  std::vector<double> Values;
  std::int32_t Group = 0;  // parent group's ident, 0 for none
  bool operator==(const LineState& o) const { return Values == o.Values && Group == o.Group; }
};

class DivideRegionTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  CGroup* Polygon(const std::vector<T2DPoint>& points) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const T2DPoint& a = points[i];
      const T2DPoint& b = points[(i + 1) % points.size()];
      lines.push_back(view.AddStraightForMachine(mttUndefined, true, a.x, a.y, b.x, b.y));
    }
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  // A group of the given straights.
  CGroup* Segments(const std::vector<std::pair<T2DPoint, T2DPoint>>& segments) {
    std::vector<CGraphic*> lines;
    for (const auto& [a, b] : segments) lines.push_back(view.AddStraightForMachine(mttUndefined, true, a.x, a.y, b.x, b.y));
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }
  CGroup* Rect(double x0, double y0, double x1, double y1) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
  }
  CStraight* Line(double x0, double y0, double x1, double y1) {
    return view.AddStraightForMachine(mttUndefined, true, x0, y0, x1, y1);
  }

  std::map<std::int32_t, LineState> States() {
    std::map<std::int32_t, LineState> states;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) {
      CGraphic* p = view.GetGraphObj(i);
      LineState s;
      s.Values = {p->PositionX, p->PositionY, p->Angle, p->CentreOffsetX, p->CentreOffsetY};
      if (auto* straight = dynamic_cast<CStraight*>(p)) s.Values.insert(s.Values.end(), {straight->DeltaX, straight->DeltaY});
      if (auto* circular = dynamic_cast<CCircular*>(p)) s.Values.push_back(circular->Radius);
      if (auto* arc = dynamic_cast<CArc*>(p)) s.Values.insert(s.Values.end(), {arc->StartAngle, arc->DeltaAngle});
      if (auto* spline = dynamic_cast<CSpline*>(p))
        for (int j = 0; j < MAXSPLINEPOINTS; ++j) s.Values.insert(s.Values.end(), {spline->PX[j], spline->PY[j]});
      // Through the line's transform, which is cached.
      for (int k = 0; k < p->GetKeyPointCount(); ++k) {
        double x = 0, y = 0;
        p->GetKeyPoint(k, x, y);
        s.Values.insert(s.Values.end(), {x, y});
      }
      s.Group = p->GetGroup() != nullptr ? p->GetGroup()->GetIdent() : 0;
      states[p->GetIdent()] = s;
    }
    return states;
  }
  std::set<std::int32_t> GroupIdents() {
    std::set<std::int32_t> idents;
    for (int i = 0; i < view.GetGroupObjCount(); ++i) idents.insert(view.GetGroupObj(i)->GetIdent());
    return idents;
  }

  // The members make one closed outline: its polygon closes and the chain takes every member.
  static bool IsClosedChain(CGroup* group) {
    std::unique_ptr<TListT<CGraphic>> chain(ChainGroupPrimitives(group, nullptr));
    return chain != nullptr && chain->GetCount() == group->GetItemsCount() && !group->FictPolygon;
  }

  CMachineDrawingContainer view{nullptr};
};

}  // namespace

TEST_F(DivideRegionTest, RectangleCutFromBottomToTopGivesTwoClosedHalves) {
  CGroup* rect = Rect(0, 0, 4, 2);
  const std::int32_t bottom = rect->GetObj(0)->GetIdent(), top = rect->GetObj(2)->GetIdent();
  CStraight* line = Line(2, 0, 2, 2);
  const std::int32_t lineIdent = line->GetIdent();

  CDivideRegion division(&view, line, 7.5);

  EXPECT_EQ(division.CrossingCount, 2);
  EXPECT_DOUBLE_EQ(division.TurnAngle, 0.0);
  EXPECT_EQ(division.SplitIdents, (std::vector<std::int32_t>{bottom, top}));
  ASSERT_EQ(division.NewLineIdents.size(), 2u);
  ASSERT_EQ(division.RightRegions.GetCount(), 1);
  ASSERT_EQ(division.LeftRegions.GetCount(), 1);
  // The cut edges are gone, the dividing line stays, the rectangle's group is replaced.
  EXPECT_EQ(view.FindObjByIdent(bottom), nullptr);
  EXPECT_EQ(view.FindObjByIdent(top), nullptr);
  EXPECT_EQ(view.FindObjByIdent(lineIdent), line);
  EXPECT_EQ(view.GetGroupObjCount(), 2);

  struct Side {
    CGroup* group;
    std::int32_t newLine;
    double minX, maxX;
  };
  for (const Side& side : {Side{division.RightRegions[0], division.NewLineIdents[0], 2, 4},
                           Side{division.LeftRegions[0], division.NewLineIdents[1], 0, 2}}) {
    CGroup* g = side.group;
    EXPECT_EQ(g->GetItemsCount(), 4);
    EXPECT_TRUE(IsClosedChain(g));
    EXPECT_NEAR(g->GetArea(), 4.0, 1e-4);
    double minX, minY, maxX, maxY;
    g->GetBounds(minX, minY, maxX, maxY);
    EXPECT_DOUBLE_EQ(minX, side.minX);
    EXPECT_DOUBLE_EQ(maxX, side.maxX);
    bool hasNewLine = false;
    for (int i = 0; i < g->GetItemsCount(); ++i) {
      CDrawingPrim* member = g->GetItem(i);
      hasNewLine = hasNewLine || member->GetIdent() == side.newLine;
      EXPECT_EQ(member->HeightMode, 1);
      EXPECT_EQ(member->HeightValue, 7.5);
    }
    EXPECT_TRUE(hasNewLine);
    auto* laid = dynamic_cast<CStraight*>(view.FindObjByIdent(side.newLine));
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->GetStartPoint().x, 2.0);
    EXPECT_EQ(laid->GetStartPoint().y, 0.0);
    EXPECT_EQ(laid->GetEndPoint().y, 2.0);
  }
}

TEST_F(DivideRegionTest, CrossedHoleIsRegroupedWithItsOutline) {
  Rect(0, 0, 6, 4);
  Rect(2, 1, 4, 3);
  CDivideRegion division(&view, Line(3, -1, 3, 5), 1.0);

  EXPECT_EQ(division.CrossingCount, 4);
  EXPECT_EQ(division.NewLineIdents.size(), 4u);
  EXPECT_EQ(division.SplitIdents.size(), 4u);
  ASSERT_EQ(division.RightRegions.GetCount(), 1);
  ASSERT_EQ(division.LeftRegions.GetCount(), 1);
  for (CGroup* g : {division.RightRegions[0], division.LeftRegions[0]}) {
    // Outline half, hole half and the two new straights between them: one closed outline.
    EXPECT_EQ(g->GetItemsCount(), 8);
    EXPECT_TRUE(IsClosedChain(g));
    EXPECT_NEAR(g->GetArea(), 10.0, 1e-4);
  }
  EXPECT_EQ(view.GetGroupObjCount(), 2);
}

TEST_F(DivideRegionTest, CircleIsCutIntoTwoHalfDiscs) {
  CCircle* circle = view.AddCircleForMachine(mttUndefined, true, 1, 1, 2);
  const std::int32_t ident = circle->GetIdent();
  CDivideRegion division(&view, Line(1, -3, 1, 5), 1.0);

  EXPECT_EQ(division.SplitIdents, std::vector<std::int32_t>{ident});
  ASSERT_EQ(division.RightRegions.GetCount(), 1);
  ASSERT_EQ(division.LeftRegions.GetCount(), 1);
  for (CGroup* g : {division.RightRegions[0], division.LeftRegions[0]}) {
    // An arc and a new straight across it.
    ASSERT_EQ(g->GetItemsCount(), 2);
    EXPECT_TRUE(IsClosedChain(g));
    // The outline follows the arc by chords.
    EXPECT_NEAR(g->GetArea(), 2 * kPi, 0.25);
  }
  EXPECT_NEAR(division.RightRegions[0]->GetArea(), division.LeftRegions[0]->GetArea(), 1e-6);
  EXPECT_EQ(division.RightRegions[0]->GetPointPosition(T2DPoint{2, 1}), ppInside);
}

// The line may point any way: the view is turned so that it points up, and turned back. Right is
// seen from the line's start; every line that is not cut ends exactly where it started.
TEST_F(DivideRegionTest, TurnsTheViewUpwardAndBackWithoutDrift) {
  struct Case {
    const char* name;
    T2DPoint start, end;
    double turn;
    // A point inside the right half and its area.
    T2DPoint rightPoint;
    double rightArea;
    std::size_t cut;
  };
  const Case cases[] = {
      {"up", {2, -1}, {2, 5}, 0.0, {3, 1}, 8.0, 2},
      {"down", {2, 5}, {2, -1}, kPi, {1, 1}, 8.0, 2},
      {"east", {-1, 1}, {5, 1}, kPi / 2, {2, 0.5}, 4.0, 2},
      {"west", {5, 1}, {-1, 1}, 3 * kPi / 2, {2, 3}, 12.0, 2},
      // Through two corners: nothing is cut, the halves are triangles.
      {"diagonal", {-1, -1}, {5, 5}, kPi / 4, {3, 1}, 8.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.ClearAll();
    Rect(0, 0, 4, 4);
    // Items away from the line: a closed one, an open chain and an arc.
    view.AddCircleForMachine(mttUndefined, true, 10.3, 7.1, 1.7);
    Line(-7.3, 2.9, -5.1, 3.3);
    Line(-5.1, 3.3, -6.7, 8.1);
    view.AddArcForMachine(mttUndefined, true, -3.3, -4.4, 2.2, 0.7, 1.9);
    const double xs[4] = {7.1, 8.3, 9.9, 11.2}, ys[4] = {-3.3, -1.2, -4.7, -2.9};
    view.AddSpline(xs, ys);
    CStraight* line = Line(c.start.x, c.start.y, c.end.x, c.end.y);
    const std::map<std::int32_t, LineState> before = States();

    CDivideRegion division(&view, line, 2.0);

    EXPECT_NEAR(division.TurnAngle, c.turn, 1e-12);
    EXPECT_EQ(division.SplitIdents.size(), c.cut);
    ASSERT_EQ(division.RightRegions.GetCount(), 1);
    ASSERT_EQ(division.LeftRegions.GetCount(), 1);
    CGroup* right = division.RightRegions[0];
    EXPECT_TRUE(IsClosedChain(right));
    EXPECT_NEAR(right->GetArea(), c.rightArea, 1e-4);
    EXPECT_EQ(right->GetPointPosition(c.rightPoint), ppInside);
    EXPECT_NEAR(division.LeftRegions[0]->GetArea(), 16.0 - c.rightArea, 1e-4);

    // Lines the division did not cut, its own line included, are bit for bit as they were.
    const std::map<std::int32_t, LineState> after = States();
    int unchanged = 0;
    for (const auto& [ident, state] : before) {
      auto it = after.find(ident);
      if (it == after.end()) continue;
      EXPECT_EQ(it->second.Values, state.Values) << "line " << ident;
      ++unchanged;
    }
    EXPECT_EQ(unchanged, static_cast<int>(before.size() - c.cut));
    EXPECT_EQ(view.ftmpGroup->GetItemsCount(), 0);
  }
}

TEST_F(DivideRegionTest, ViewWithoutClosedRegionsStaysAsItWas) {
  view.UndoEnabled = true;
  CStraight* a = Line(0, 0, 4, 0);
  view.UndoRecordObjAdded(a, true);
  Line(4, 0, 4, 3);
  CStraight* line = Line(-1, 1, 6, 1);  // horizontal: would be turned
  const std::map<std::int32_t, LineState> before = States();
  const int undoEntries = view.UndoList->GetCount();

  CDivideRegion division(&view, line, 1.0);

  EXPECT_EQ(division.TurnAngle, 0.0);
  EXPECT_EQ(division.CrossingCount, 0);
  EXPECT_EQ(States(), before);
  EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
}

TEST_F(DivideRegionTest, LineMissingEveryRegionTurnsThereAndBackAndKeepsTheHistory) {
  view.UndoEnabled = true;
  CGroup* rect = view.AddRectangle(true, true, T2DPoint{0, 0}, T2DPoint{4, 2});
  CGroup* other = Rect(10, 10, 12, 13);
  view.SelectItem(other);
  CStraight* line = Line(-1, 5, 6, 5);
  const std::map<std::int32_t, LineState> before = States();
  const std::set<std::int32_t> groups = GroupIdents();
  const int undoEntries = view.UndoList->GetCount();
  ASSERT_GT(undoEntries, 0);

  CDivideRegion division(&view, line, 1.0);

  EXPECT_NEAR(division.TurnAngle, kPi / 2, 1e-12);
  EXPECT_EQ(division.CrossingCount, 0);
  EXPECT_EQ(division.RightRegions.GetCount() + division.LeftRegions.GetCount(), 0);
  EXPECT_EQ(States(), before);
  EXPECT_EQ(GroupIdents(), groups);
  EXPECT_EQ(rect->GetItemsCount(), 4);
  // Nothing was cut: the history and the selection are the user's still.
  EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
  ASSERT_EQ(view.ftmpGroup->GetGroupCount(), 1);
  EXPECT_EQ(view.ftmpGroup->GetSubGroup(0), other);
}

TEST_F(DivideRegionTest, CuttingClearsTheUndoHistory) {
  view.UndoEnabled = true;
  view.AddRectangle(true, true, T2DPoint{0, 0}, T2DPoint{4, 2});
  ASSERT_GT(view.UndoList->GetCount(), 0);
  CDivideRegion division(&view, Line(2, -1, 2, 3), 1.0);
  EXPECT_EQ(division.RightRegions.GetCount(), 1);
  EXPECT_EQ(view.UndoList->GetCount(), 0);
}

TEST_F(DivideRegionTest, RegionTouchedAtOnePointIsLeftAlone) {
  Rect(0, 0, 4, 2);
  // A corner on the line, the triangle right of it; a rectangle whose edge the line only reaches.
  CGroup* triangle = Polygon({{2, 5}, {4, 4}, {4, 6}});
  CGroup* reached = Rect(-3, 8, 5, 9);
  CStraight* line = Line(2, -1, 2, 8);
  const std::map<std::int32_t, LineState> before = States();

  CDivideRegion division(&view, line, 1.0);

  EXPECT_EQ(division.CrossingCount, 2);
  EXPECT_EQ(division.RightRegions.GetCount(), 1);
  EXPECT_EQ(division.LeftRegions.GetCount(), 1);
  for (CGroup* g : {triangle, reached}) {
    ASSERT_NE(view.FindGroupByIdent(g->GetIdent()), nullptr);
    for (int i = 0; i < g->GetItemsCount(); ++i) {
      const std::int32_t ident = g->GetItem(i)->GetIdent();
      EXPECT_EQ(States()[ident], before.at(ident));
    }
  }
}

TEST_F(DivideRegionTest, LineAlongAnEdgeDividesNothing) {
  // The line runs along the outline, never through the inside: there is nothing to divide, and
  // no group of two coinciding lines nor a copy of the edge may come of it.
  struct Case {
    const char* name;
    T2DPoint from, to;
  };
  const Case cases[] = {
      {"along the left edge, end to end", {0, 0}, {0, 2}},
      {"along the left edge and beyond both ends", {0, -1}, {0, 3}},
      {"along part of the right edge", {4, 0.5}, {4, 1.5}},
      {"along the top edge, turned", {-1, 2}, {5, 2}},
      {"along the bottom edge the other way, turned", {3, 0}, {1, 0}},
      {"along the edge the two rectangles share", {4, -1}, {4, 3}},
      {"along the slanted edge of the triangle", {10, 0}, {13, 3}},
  };
  for (const Case& c : cases) {
    CMachineDrawingContainer fresh(nullptr);
    fresh.UndoEnabled = true;
    auto polygon = [&](const std::vector<T2DPoint>& points) {
      std::vector<CGraphic*> lines;
      for (std::size_t i = 0; i < points.size(); ++i) {
        const T2DPoint& a = points[i];
        const T2DPoint& b = points[(i + 1) % points.size()];
        lines.push_back(fresh.AddStraightForMachine(mttUndefined, true, a.x, a.y, b.x, b.y));
      }
      fresh.UndoRecordObjAdded(lines.front(), true);
      return fresh.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    };
    polygon({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    polygon({{4, 0}, {8, 0}, {8, 2}, {4, 2}});
    polygon({{10, 0}, {14, 0}, {14, 4}});
    CStraight* line = fresh.AddStraightForMachine(mttUndefined, true, c.from.x, c.from.y, c.to.x, c.to.y);
    auto states = [&] {
      std::map<std::int32_t, std::vector<double>> out;
      for (int i = 0; i < fresh.GetGraphObjCount(); ++i) {
        CGraphic* p = fresh.GetGraphObj(i);
        std::vector<double>& v = out[p->GetIdent()];
        for (int k = 0; k < p->GetKeyPointCount(); ++k) {
          double x = 0, y = 0;
          p->GetKeyPoint(k, x, y);
          v.insert(v.end(), {x, y});
        }
        v.push_back(p->GetGroup() != nullptr ? p->GetGroup()->GetIdent() : 0);
      }
      return out;
    };
    const auto before = states();
    std::set<std::int32_t> groups;
    for (int i = 0; i < fresh.GetGroupObjCount(); ++i) groups.insert(fresh.GetGroupObj(i)->GetIdent());
    const int undoEntries = fresh.UndoList->GetCount();

    CDivideRegion division(&fresh, line, 1.0);

    EXPECT_EQ(division.CrossingCount, 0) << c.name;
    EXPECT_TRUE(division.NewLineIdents.empty()) << c.name;
    EXPECT_TRUE(division.SplitIdents.empty()) << c.name;
    EXPECT_EQ(division.RightRegions.GetCount() + division.LeftRegions.GetCount(), 0) << c.name;
    EXPECT_EQ(fresh.GetGraphObjCount(), 12) << c.name;
    const auto after = states();
    ASSERT_EQ(after.size(), before.size()) << c.name;
    for (const auto& [ident, values] : before) {
      ASSERT_EQ(after.count(ident), 1u) << c.name;
      const std::vector<double>& now = after.at(ident);
      ASSERT_EQ(now.size(), values.size()) << c.name;
      for (std::size_t k = 0; k < values.size(); ++k) EXPECT_NEAR(now[k], values[k], 1e-9) << c.name;
    }
    std::set<std::int32_t> groupsAfter;
    for (int i = 0; i < fresh.GetGroupObjCount(); ++i) groupsAfter.insert(fresh.GetGroupObj(i)->GetIdent());
    EXPECT_EQ(groupsAfter, groups) << c.name;
    EXPECT_EQ(fresh.UndoList->GetCount(), undoEntries) << c.name;
  }
}

TEST_F(DivideRegionTest, LineAlongAnEdgeStillDividesTheRegionsItCrosses) {
  // The right rectangle shares the edge the line runs along; the tall one beyond is crossed.
  Rect(0, 0, 4, 2);
  CGroup* touched = Rect(4, 0, 8, 2);
  const std::int32_t touchedIdent = touched->GetIdent();
  Rect(2, 5, 6, 7);
  CDivideRegion division(&view, Line(4, -1, 4, 8), 1.0);
  EXPECT_EQ(division.CrossingCount, 2);
  ASSERT_EQ(division.RightRegions.GetCount(), 1);
  ASSERT_EQ(division.LeftRegions.GetCount(), 1);
  for (CGroup* g : {division.RightRegions[0], division.LeftRegions[0]}) {
    EXPECT_TRUE(IsClosedChain(g));
    EXPECT_NEAR(g->GetArea(), 4.0, 1e-4);
  }
  EXPECT_NE(view.FindGroupByIdent(touchedIdent), nullptr);
  EXPECT_EQ(view.GetGroupObjCount(), 4);
}

TEST_F(DivideRegionTest, OfThreeCrossingsTheOneInsideTheLineIsDropped) {
  // A C open to the right; the line runs from the bottom edge across the gap to the upper bar.
  CGroup* c = Polygon({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 2}, {4, 2}, {4, 3}, {0, 3}});
  const std::int32_t bottom = c->GetObj(0)->GetIdent(), gapFloor = c->GetObj(2)->GetIdent(),
                     gapRoof = c->GetObj(4)->GetIdent();

  CDivideRegion division(&view, Line(2, 0, 2, 2), 1.0);

  ASSERT_EQ(division.CrossingCount, 2);
  EXPECT_DOUBLE_EQ(division.Crossings[0].Y, 0.0);
  EXPECT_DOUBLE_EQ(division.Crossings[1].Y, 2.0);
  EXPECT_EQ(division.SplitIdents, (std::vector<std::int32_t>{bottom, gapRoof}));
  EXPECT_NE(view.FindObjByIdent(gapFloor), nullptr);
  EXPECT_EQ(division.NewLineIdents.size(), 2u);
}

TEST_F(DivideRegionTest, CrossingsCloserThanTheToleranceCountOnce) {
  // The line runs through two corners whose lines end 0.0005 apart, each on the line.
  Segments({{{0, 0}, {2, 0}},
            {{2, 0.0005}, {4, 0}},
            {{4, 0}, {4, 2}},
            {{4, 2}, {2, 2}},
            {{2, 1.9995}, {0, 2}},
            {{0, 2}, {0, 0}}});

  CDivideRegion division(&view, Line(2, -1, 2, 3), 1.0);

  // Four crossings make two walks; each pair of close ones is merged into its last crossing.
  ASSERT_EQ(division.CrossingCount, 2);
  EXPECT_NEAR(division.Crossings[0].Y, 0.0005, 1e-12);
  EXPECT_NEAR(division.Crossings[1].Y, 2.0, 1e-12);
  EXPECT_TRUE(division.SplitIdents.empty());
  EXPECT_EQ(division.NewLineIdents.size(), 2u);
  ASSERT_EQ(division.RightRegions.GetCount(), 1);
  ASSERT_EQ(division.LeftRegions.GetCount(), 1);
  for (CGroup* g : {division.RightRegions[0], division.LeftRegions[0]}) {
    EXPECT_EQ(g->GetItemsCount(), 4);
    EXPECT_TRUE(IsClosedChain(g));
    EXPECT_NEAR(g->GetArea(), 4.0, 0.002);
  }
}

// Each crossing names the outermost closed region holding the region it was found on. A hole
// that the line crosses inside its outline, which the line does not reach, is named by the
// outline; a region that an open outline surrounds is named by itself, as is a region alone.
TEST_F(DivideRegionTest, CrossingsNameTheOutermostClosedRegionHoldingTheirRegion) {
  {
    CGroup* outline = Rect(0, 0, 10, 10);
    CGroup* hole = Rect(4, 4, 6, 6);
    CDivideRegion division(&view, Line(5, 3, 5, 7), 1.0);
    ASSERT_EQ(division.CrossingCount, 2);
    EXPECT_EQ(division.CrossingRegions, (std::vector<CDrawingPrim*>{outline, outline}));
    EXPECT_NE(view.FindGroupByIdent(outline->GetIdent()), nullptr);
    EXPECT_NE(division.CrossingRegions[0], hole);  // compared only: the hole's group is gone
  }
  view.ClearAll();
  {
    // An open U around the rectangle, and a loose straight: no other closed region.
    Segments({{{-2, -2}, {8, -2}}, {{8, -2}, {8, 8}}, {{-2, 8}, {-2, -2}}});
    CGroup* rect = Rect(0, 0, 4, 2);
    Line(20, 20, 21, 21);
    CDivideRegion division(&view, Line(2, -1, 2, 3), 1.0);
    ASSERT_EQ(division.CrossingCount, 2);
    EXPECT_EQ(division.CrossingRegions, (std::vector<CDrawingPrim*>{rect, rect}));
    EXPECT_EQ(division.RightRegions.GetCount() + division.LeftRegions.GetCount(), 2);
  }
}

TEST_F(DivideRegionTest, MoreThanFiveHundredCrossingsAndIdents) {
  constexpr int kRects = 300;
  for (int i = 0; i < kRects; ++i) Rect(0, 3.0 * i, 4, 3.0 * i + 1);

  CDivideRegion division(&view, Line(2, -1, 2, 3.0 * kRects), 1.0);

  EXPECT_EQ(division.CrossingCount, 2 * kRects);
  EXPECT_EQ(division.SplitIdents.size(), 2u * kRects);
  EXPECT_EQ(division.NewLineIdents.size(), 2u * kRects);
  ASSERT_EQ(division.RightRegions.GetCount(), kRects);
  ASSERT_EQ(division.LeftRegions.GetCount(), kRects);
  // Along the line in order, each half with its own new straight.
  for (int i = 0; i < kRects; i += 37) {
    EXPECT_NEAR(division.Crossings[2 * i].Y, 3.0 * i, 1e-9);
    double minX, minY, maxX, maxY;
    CGroup* right = division.RightRegions[i];
    right->GetBounds(minX, minY, maxX, maxY);
    EXPECT_DOUBLE_EQ(minX, 2.0);
    EXPECT_EQ(right->GetItemsCount(), 4);
    EXPECT_NEAR(right->GetArea(), 2.0, 1e-4);
  }
}

TEST_F(DivideRegionTest, SortCrossingsMovesEachRegionWithItsCrossing) {
  CGroup* a = Rect(0, 0, 1, 1);
  CGroup* b = Rect(2, 0, 3, 1);
  CGroup* c = Rect(4, 0, 5, 1);
  const double keys[] = {5.0, -1.0, 3.0, 3.0, 0.5, 9.0, -1.0};
  CDrawingPrim* owners[] = {a, b, c, a, b, c, a};
  std::vector<TIntersectPoint2DStruct> crossings(7);
  std::vector<CDrawingPrim*> regions(7);
  std::map<double, std::multiset<CDrawingPrim*>> expected;
  for (int i = 0; i < 7; ++i) {
    crossings[i].Position1 = keys[i];
    crossings[i].X = 100 + i;  // names the crossing
    regions[i] = owners[i];
    expected[keys[i]].insert(owners[i]);
  }
  CDivideRegion::SortCrossings(crossings.data(), regions.data(), 0, 6);
  std::map<double, std::multiset<CDrawingPrim*>> sorted;
  for (int i = 0; i < 7; ++i) {
    if (i > 0) {
      EXPECT_LE(crossings[i - 1].Position1, crossings[i].Position1);
    }
    EXPECT_EQ(regions[i], owners[static_cast<int>(crossings[i].X) - 100]);
    sorted[crossings[i].Position1].insert(regions[i]);
  }
  EXPECT_EQ(sorted, expected);
}

namespace {

// A fixture drawn in a frame turned by phi, so that its dividing line does not point up.
struct Turned {
  double phi;
  T2DPoint operator()(double u, double v) const {
    return T2DPoint{u * std::cos(phi) - v * std::sin(phi), u * std::sin(phi) + v * std::cos(phi)};
  }
};

class DivideRegionFailureTest : public DivideRegionTest, public ::testing::WithParamInterface<double> {
protected:
  CStraight* Straight(const Turned& t, double u0, double v0, double u1, double v1) {
    const T2DPoint a = t(u0, v0), b = t(u1, v1);
    return Line(a.x, a.y, b.x, b.y);
  }
  CGroup* GroupOf(std::vector<CGraphic*> lines) {
    return view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  }

  // Divides and expects the failure's text, with the view as it was before.
  void ExpectFailureLeavesViewAsItWas(CStraight* line, const char* text) {
    view.UndoEnabled = true;
    CStraight* recorded = Line(50, 50, 51, 51);
    view.UndoRecordObjAdded(recorded, true);
    view.SelectItem(recorded);
    const std::map<std::int32_t, LineState> before = States();
    const std::set<std::int32_t> groups = GroupIdents();
    const std::int32_t nextIdent = view.NextObjIdent;
    const int undoEntries = view.UndoList->GetCount();

    try {
      CDivideRegion division(&view, line, 1.0);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), text);
    }

    EXPECT_EQ(States(), before);
    EXPECT_EQ(GroupIdents(), groups);
    EXPECT_EQ(view.NextObjIdent, nextIdent);
    EXPECT_EQ(view.UndoList->GetCount(), undoEntries);
    ASSERT_EQ(view.ftmpGroup->GetItemsCount(), 1);
    EXPECT_EQ(view.ftmpGroup->GetItem(0), recorded);
  }
};

}  // namespace

// An outline that the line crosses where it cannot be cut: the crossing lies 0.05 from the end
// of an arc of radius 1000, within the arc's end angle, so no piece runs through it.
TEST_P(DivideRegionFailureTest, OutlineNotRunningThroughACrossingIsADividingFault) {
  const Turned t{GetParam()};
  constexpr double r = 1000.0;
  const double top = std::sqrt(r * r - 100.0);
  const double from = std::atan2(top, 10.0), to = std::atan2(top, -10.0);
  const T2DPoint centre = t(0, 0);
  GroupOf({view.AddArcForMachine(mttUndefined, true, centre.x, centre.y, r, NormalizeAngle(from + t.phi), to - from),
           Straight(t, -10, top, -10, 0), Straight(t, -10, 0, 10, 0), Straight(t, 10, 0, 10, top)});
  ExpectFailureLeavesViewAsItWas(Straight(t, 9.95, -1, 9.95, 1100), kDividingFaultText);
}

// Two pieces on one side meet at a crossing, and one is a piece of a circle, which belongs to no
// chain: a corner of the group lies within 0.001 of where the line crosses the circle.
TEST_P(DivideRegionFailureTest, PiecesOnOneSideOutsideAnyChainAreADividingError) {
  const Turned t{GetParam()};
  const T2DPoint centre = t(0, 0);
  view.AddCircleForMachine(mttUndefined, true, centre.x, centre.y, 1.0);
  GroupOf({Straight(t, -3, 1, -0.0009, 1), Straight(t, -0.0015, 1.0006, 1, 3), Straight(t, 1, 3, -3, 3),
           Straight(t, -3, 3, -3, 1)});
  ExpectFailureLeavesViewAsItWas(Straight(t, 0, -2, 0, 4), kDivideRegionErrorText);
}

// Upright, and turned so that the view is turned for the division and back after the failure.
INSTANTIATE_TEST_SUITE_P(Frames, DivideRegionFailureTest, ::testing::Values(0.0, 0.3, -2.0));

// A rectangle whose corner ends lie a little apart is one closed outline (the chain joins ends
// within 0.0005 and the outline's repair bridges them). A 2 x 1 rectangle turned by 30 degrees,
// standing on its corner at (-0.112, -0.048): an upright line through the gap at that corner
// crosses it there as the joined rectangle is crossed at its corner, and cuts it into the same
// two closed halves but for slivers of the gap; lines away from the gap cut it as they cut the
// joined one. Before, a line through the gap met one edge only and the rectangle was left
// whole. A gap wider than the joining distance leaves an open outline that is no region:
// nothing is cut and the view stays as it was.
TEST_F(DivideRegionTest, ARectangleWithCornerEndsApartDividesAsTheJoinedOne) {
  const double cx = -0.112, cy = -0.048;
  const double ux = std::cos(kPi / 6), uy = std::sin(kPi / 6);  // along the long edge
  const double vx = -uy, vy = ux;                                 // along the short edge
  struct Gap {
    const char* name;
    double along, up;  // how far the long edge and the short edge end short of the corner
  };
  const Gap gaps[] = {{"joined", 0, 0}, {"long 0.0001", 0.0001, 0}, {"long 0.0004", 0.0004, 0},
                      {"short 0.0004", 0, 0.0004}, {"both 0.0002", 0.0002, 0.0002}};
  auto rectangle = [&](const Gap& gap) {
    const T2DPoint r{cx + 2 * ux, cy + 2 * uy}, t{cx + 2 * ux + vx, cy + 2 * uy + vy}, l{cx + vx, cy + vy};
    return Segments({{{cx + gap.along * ux, cy + gap.along * uy}, r},
                     {r, t},
                     {t, l},
                     {l, {cx + gap.up * vx, cy + gap.up * vy}}});
  };
  auto divide = [&](const Gap& gap, double dx, double& rightArea, double& leftArea) {
    SCOPED_TRACE(std::string(gap.name) + " at x " + std::to_string(cx + dx));
    view.ClearAll();
    rectangle(gap);
    CStraight* line = Line(cx + dx, -1, cx + dx, 3);
    CDivideRegion division(&view, line, 1.0);
    ASSERT_EQ(division.CrossingCount, 2);
    ASSERT_EQ(division.RightRegions.GetCount(), 1);
    ASSERT_EQ(division.LeftRegions.GetCount(), 1);
    EXPECT_TRUE(IsClosedChain(division.RightRegions[0]));
    EXPECT_TRUE(IsClosedChain(division.LeftRegions[0]));
    rightArea = division.RightRegions[0]->GetArea();
    leftArea = division.LeftRegions[0]->GetArea();
  };
  double cornerRight = 0, cornerLeft = 0;
  divide(gaps[0], 0, cornerRight, cornerLeft);
  EXPECT_NEAR(cornerRight + cornerLeft, 2, 1e-5);
  for (const Gap& gap : gaps) {
    std::vector<double> through;  // between the corner and the nearer end
    for (const double f : {0.0, 0.4, 0.9}) {
      if (gap.along > 0) through.push_back(f * gap.along * ux);
      if (gap.up > 0) through.push_back(f * gap.up * vx);
    }
    for (const double dx : through) {
      double right = 0, left = 0;
      divide(gap, dx, right, left);
      EXPECT_NEAR(right, cornerRight, 1e-3) << gap.name << " through the gap at " << dx;
      EXPECT_NEAR(left, cornerLeft, 1e-3) << gap.name << " through the gap at " << dx;
    }
    for (const double dx : {0.3, -0.3, 1.0}) {
      double joinedRight = 0, joinedLeft = 0, right = 0, left = 0;
      divide(gaps[0], dx, joinedRight, joinedLeft);
      divide(gap, dx, right, left);
      // The outline's repair bridges a gap by moving an end: an area may differ by the gap
      // times an edge.
      EXPECT_NEAR(right, joinedRight, 1e-3) << gap.name << " at " << dx;
      EXPECT_NEAR(left, joinedLeft, 1e-3) << gap.name << " at " << dx;
    }
  }
  view.ClearAll();
  rectangle(Gap{"too wide", 0.002, 0});
  CStraight* line = Line(cx + 0.0005, -1, cx + 0.0005, 3);
  const auto before = States();
  const auto groups = GroupIdents();
  CDivideRegion division(&view, line, 1.0);
  EXPECT_EQ(division.CrossingCount, 0);
  EXPECT_EQ(division.RightRegions.GetCount(), 0);
  EXPECT_EQ(States(), before);
  EXPECT_EQ(GroupIdents(), groups);
}
