// The fixed punch's tool sets: the five blocks of a set from the part's size and thickness, the
// outer set from the part and the inner set from the extent of its holes (absent without holes),
// and the side views drawn as comment lines, the outer set 201.35 mm high, the inner beside it,
// with the type of new lines given back.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>

#include "drawing/machine_drawing_container.h"
#include "editor/support/editor_fixture.h"
#include "sheet/punch_tool_sets.h"
#include "support/punch_fixture.h"

namespace {

class PunchToolSetsTest : public PunchTest {
protected:
  // The box of the view's lines (minX, minY, maxX, maxY), and whether every line is a comment.
  static std::array<double, 4> Box(CDrawingContainer& view, bool& allComments) {
    std::array<double, 4> box{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    allComments = view.GetGraphObjCount() > 0;
    for (int i = 0; i < view.GetGraphObjCount(); ++i) {
      CDrawingPrim* item = (*view.GraphObjList)[i];
      double x0, y0, x1, y1;
      item->GetBounds(x0, y0, x1, y1);
      box = {std::min(box[0], x0), std::min(box[1], y0), std::max(box[2], x1), std::max(box[3], y1)};
      for (int m = 0; m < item->GetItemsCount(); ++m)
        if (item->GetItem(m)->GetLineMachineTool() != mtComment) allComments = false;
    }
    return box;
  }
};

void ExpectPart(const TPunchToolPart& part, double length, double width, double height, const char* name) {
  EXPECT_NEAR(part.Length, length, 1e-9) << name;
  EXPECT_NEAR(part.Width, width, 1e-9) << name;
  EXPECT_NEAR(part.Height, height, 1e-9) << name;
  EXPECT_EQ(part.Name, "") << name;
  EXPECT_EQ(part.Flag, 1) << name;
  EXPECT_EQ(part.Fourth, 0.0) << name;
}

}  // namespace

TEST_F(PunchToolSetsTest, APartOf100By50By2MillimetresGetsItsFiveBlocks) {
  // k = 6.6667 x 2 + 46.667 = 60.0004.
  const TPunchToolSet set = BuildPunchToolSet(2.0, 50.0, 100.0);
  ExpectPart(set[ptPunchHolder], 160.0004, 110.0004, 25.0, "punch holder");
  ExpectPart(set[ptPunch], 100.0, 50.0, 85.0, "punch");
  ExpectPart(set[ptStripper], 160.0004, 110.0004, 6.35, "stripper");
  ExpectPart(set[ptDie], 160.0004, 110.0004, 60.0, "die");
  ExpectPart(set[ptDieHolder], 200.0005, 110.0004, 25.0, "die holder");
}

TEST_F(PunchToolSetsTest, TheInnerSetIsThereOnlyForAPartWithHoles) {
  owner.Thickness = 2.0;
  Plate(100, 50);
  TPunchToolsSet sets = BuildPunchToolsSet(Tool());
  EXPECT_EQ(sets.Outer.IsOuter, 1);
  EXPECT_EQ(sets.Outer.IsPresent, 1);
  EXPECT_EQ(sets.Inner.IsOuter, 0);
  EXPECT_EQ(sets.Inner.IsPresent, 0) << "no cutouts, no inner set";
  // The outer set from the plate's size, whichever way the plate lies.
  EXPECT_NEAR(sets.Outer[ptPunch].Length * sets.Outer[ptPunch].Width, 5000.0, 1e-6);
  EXPECT_NEAR(sets.Outer[ptPunch].Length + sets.Outer[ptPunch].Width, 150.0, 1e-6);
  EXPECT_NEAR(sets.Outer[ptStripper].Length - sets.Outer[ptPunch].Length, 60.0004, 1e-9);

  // Two holes 10 mm across, 40 mm apart between centres: the block of cutouts is 50 x 10.
  Hole(30, 25, 5);
  Hole(70, 25, 5);
  sets = BuildPunchToolsSet(Tool());
  EXPECT_EQ(sets.Inner.IsPresent, 1);
  const TPunchToolPart& innerPunch = sets.Inner[ptPunch];
  EXPECT_NEAR(std::max(innerPunch.Length, innerPunch.Width), 50.0, 1e-3);
  EXPECT_NEAR(std::min(innerPunch.Length, innerPunch.Width), 10.0, 1e-3);
}

TEST_F(PunchToolSetsTest, TheSetsAreDrawnAsStackedSideViewsOfCommentLines) {
  TPunchToolsSet sets;
  sets.Outer = BuildPunchToolSet(2.0, 50.0, 100.0);
  sets.Outer.IsOuter = sets.Outer.IsPresent = 1;
  sets.Inner = BuildPunchToolSet(2.0, 10.0, 50.0);

  CMachineDrawingContainer view(nullptr);
  DrawPunchToolSets(sets, view, 2);
  bool comments = false;
  std::array<double, 4> box = Box(view, comments);
  EXPECT_EQ(view.GetGraphObjCount(), 5 * 4) << "four sides of five blocks; the inner set is not present";
  EXPECT_TRUE(comments);
  // Bottom up along the first coordinate: 25 + 60 + 6.35 + 85 + 25; across, view 2 shows the
  // widths, the widest 110.0004.
  EXPECT_NEAR(box[0], 0.0, 1e-9);
  EXPECT_NEAR(box[2], 201.35, 1e-9);
  EXPECT_NEAR(box[3] - box[1], 110.0004, 1e-9);

  // The other view shows the lengths; the inner set stands 10 mm beside the outer one.
  sets.Inner.IsPresent = 1;
  CMachineDrawingContainer front(nullptr);
  DrawPunchToolSets(sets, front, 4);
  box = Box(front, comments);
  EXPECT_EQ(front.GetGraphObjCount(), 10 * 4);
  EXPECT_NEAR(box[2], 201.35, 1e-9);
  EXPECT_NEAR(box[1], 0.0, 1e-9);
  EXPECT_NEAR(box[3], 200.0005 + 10.0 + 1.25 * (50.0 + 60.0004), 1e-9);
}

TEST_F(PunchToolSetsTest, DrawingInTheEditorGivesBackTheTypeOfNewLines) {
  owner.Thickness = 2.0;
  Plate(100, 50);
  TPlainSurface surface;
  TItemDrawState state;
  surface.painter = std::make_unique<TRecordingEditorPainter>(state);
  TTestEditor editor(surface);
  surface.painter = std::make_unique<TRecordingEditorPainter>(editor.DrawState());
  CDrawingContainer& view = *editor.GetCurrDrawingContainer();
  view.AddStraight(0, 0, 10, 10);  // what the panel showed before goes

  works.Current = kPunchLine;
  std::vector<std::uint8_t> switched;
  DrawPunchToolsSet(Tool(), editor, 2, [&](std::uint8_t code) {
    switched.push_back(code);
    // The lines drawn meanwhile take the type switched to.
    works.Current = code;
  });
  EXPECT_EQ(switched, (std::vector<std::uint8_t>{mtComment, kPunchLine}));
  EXPECT_EQ(works.Current, kPunchLine);
  bool comments = false;
  const std::array<double, 4> box = Box(view, comments);
  EXPECT_EQ(view.GetGraphObjCount(), 5 * 4) << "the line drawn before is gone";
  EXPECT_TRUE(comments);
  EXPECT_NEAR(box[2] - box[0], 201.35, 1e-9);
}
