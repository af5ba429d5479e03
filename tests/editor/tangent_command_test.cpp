// The Tangents command: straight lines tangent to the two selected circles or arcs, made as the
// larger member is, one undo step; the refusal for other members and for no result.
#include <gtest/gtest.h>

#include <cmath>

#include "drawing/circular.h"
#include "drawing/kernel/tangent_lines.h"
#include "editor/tangent_command.h"
#include "foundation/angles.h"
#include "support/command_fixture.h"

namespace {

// Draws two members, selects them, runs MakeTangentLines and checks the straights it leaves in the
// view, the messages and the undo list. The expected counts follow from the geometry: circles
// apart from each other have four common tangents, crossing ones two, and concentric or nested
// ones none. Tangency is checked through the distance from a centre to the line, which must equal
// the radius.
class Tangents : public CommandTest {
protected:
  void Select(std::initializer_list<CDrawingPrim*> items) {
    TListT<CDrawingPrim> list;
    for (CDrawingPrim* item : items) list.Add(item);
    editor->SelectObjects(&list, zeNone, false);
  }
  // Collects every straight in the view, including one a test drew itself as a member.
  std::vector<CStraight*> Straights() {
    std::vector<CStraight*> lines;
    for (int i = 0; i < View().GetGraphObjCount(); ++i)
      if (auto* s = dynamic_cast<CStraight*>(View().GetGraphObj(i))) lines.push_back(s);
    return lines;
  }
  // The distance from a circle's centre to the line through a straight.
  static double Reach(CStraight* line, const CCircular* c) {
    const T2DPoint a = line->GetStartPoint(), b = line->GetEndPoint();
    // The cross product of the line's direction and the vector from the centre to its start,
    // divided by the length. For (0, 25) to (10, 25) and centre (0, 0) it is 250 / 10 = 25. The
    // straight must not have zero length.
    return std::fabs((b.x - a.x) * (a.y - c->PositionY) - (b.y - a.y) * (a.x - c->PositionX)) / line->GetLength();
  }
  std::size_t Errors() {
    std::size_t n = 0;
    // Each message adds 0 or 1, so other messages don't disturb the count.
    for (const AnsiString& m : messages.Shown) n += m.find(kNoTangentLinesText) != AnsiString::npos;
    return n;
  }
};

TEST_F(Tangents, SeparateCirclesGetFourLinesMadeAsTheLargerOneAsOneStep) {
  CCircle* small = View().AddCircle(true, T2DPoint{60, 10}, 10);
  CCircle* large = View().AddCircle(true, T2DPoint{0, 0}, 25);
  large->DrawAttributes.Colour = 0x00ABCDEF;
  large->SetHeight(1, 4.0);
  // The smaller circle comes first, so the checks below show that the radius, not the order of
  // selection, decides which member the lines are made as.
  Select({small, large});
  std::vector<CDrawingPrim*> created;
  editor->OnObjectCreate = [&](C2DEditor*, CDrawingPrim* item) { created.push_back(item); };
  MakeTangentLines(editor.get(), tkOnLines);
  const std::vector<CStraight*> lines = Straights();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(created.size(), 4u);
  for (CStraight* line : lines) {
    EXPECT_NEAR(Reach(line, large), 25.0, 1e-9);
    EXPECT_NEAR(Reach(line, small), 10.0, 1e-9);
    // From the larger circle to the smaller one.
    EXPECT_NEAR(std::hypot(line->GetStartPoint().x, line->GetStartPoint().y), 25.0, 1e-9);
    EXPECT_EQ(line->DrawAttributes.Colour, 0x00ABCDEFu);
    std::uint8_t mode = 0;
    double height = 0;
    line->GetHeight(mode, height);
    EXPECT_EQ(height, 4.0);
  }
  EXPECT_EQ(Errors(), 0u);
  editor->MakeUndo();
  EXPECT_TRUE(Straights().empty()) << "one step";
  EXPECT_EQ(View().GetGraphObjCount(), 2);
}

TEST_F(Tangents, CirclesThatIntersectHaveOnlyTheirTwoOuterTangents) {
  CCircle* a = View().AddCircle(true, T2DPoint{0, 0}, 20);
  // The centres are 25 apart, less than the radii's sum of 35 and more than their difference of 5,
  // so the circles cross and no inner tangent exists.
  CCircle* b = View().AddCircle(true, T2DPoint{25, 0}, 15);
  Select({a, b});
  MakeTangentLines(editor.get(), tkOnLines);
  EXPECT_EQ(Straights().size(), 2u);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(Tangents, EqualCirclesOnAnUprightCentreLineGetParallelLines) {
  CCircle* a = View().AddCircle(true, T2DPoint{0, 0}, 8);
  CCircle* b = View().AddCircle(true, T2DPoint{0, 50}, 8);
  Select({a, b});
  // At 50 apart these circles also have two inner tangents; tkOuter must leave them out. The
  // upright centre line has no finite slope, a case worth its own test.
  MakeTangentLines(editor.get(), tkOuter);
  const std::vector<CStraight*> lines = Straights();
  ASSERT_EQ(lines.size(), 2u);
  for (CStraight* line : lines) {
    EXPECT_NEAR(std::fabs(line->GetStartPoint().x), 8.0, 1e-9);
    EXPECT_NEAR(line->GetEndPoint().x, line->GetStartPoint().x, 1e-9);
  }
}

TEST_F(Tangents, AnArcFacingAwayKeepsOnlyTheTangentsThatTouchIt) {
  // The right half of a circle about (60, 0) seen from a circle about the origin: only the
  // tangents touching its right side remain (the crossing ones touch its left side).
  CCircle* circle = View().AddCircle(true, T2DPoint{0, 0}, 20);
  // Runs from (60, -10) through (70, 0) to (60, 10). The outer tangents touch the full circle at x
  // = 60 + 10/6, about 61.67, which is on the arc; the crossing ones touch it at x = 55, which is
  // not.
  CArc* arc = View().AddArc(true, T2DPoint{60, 0}, 10, -kPi / 2, kPi);
  Select({circle, arc});
  MakeTangentLines(editor.get(), tkOnLines);
  const std::vector<CStraight*> lines = Straights();
  ASSERT_EQ(lines.size(), 2u) << "the outer two";
  for (CStraight* line : lines) {
    EXPECT_GT(line->GetEndPoint().x, 60.0) << "on the arc's side";
    EXPECT_NEAR(Reach(line, arc), 10.0, 1e-9);
  }
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(Tangents, WrongMembersOrNoResultShowTheError) {
  struct Case {
    const char* what;
    bool circles;
    double bx, by, br;
  } cases[] = {
      {"a straight", false, 0, 0, 0},
      {"concentric", true, 0, 0, 5},
      {"one inside the other", true, 3, 0, 5},
  };
  for (const Case& c : cases) {
    View().ClearAll();
    // Without this the errors of earlier cases would add up and the second case would count 2.
    messages.Shown.clear();
    CCircle* a = View().AddCircle(true, T2DPoint{0, 0}, 20);
    CDrawingPrim* b = c.circles ? static_cast<CDrawingPrim*>(View().AddCircle(true, T2DPoint{c.bx, c.by}, c.br))
                                : static_cast<CDrawingPrim*>(Line(30, 0, 40, 0));
    Select({a, b});
    // Taken after the members are drawn and selected, so the comparison covers the command alone:
    // a refusal must leave no undo step.
    const int before = View().UndoList->GetCount();
    MakeTangentLines(editor.get(), tkOnLines);
    EXPECT_EQ(Errors(), 1u) << c.what;
    // The one straight expected in the first case is the selected member itself, not a tangent.
    EXPECT_EQ(Straights().size(), c.circles ? 0u : 1u) << c.what;
    EXPECT_EQ(View().UndoList->GetCount(), before) << c.what;
  }
}

}  // namespace
