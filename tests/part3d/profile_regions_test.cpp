// Profile regions of a view from the other views: which regions count, their order, the merged
// outline and the separate pieces, and taking the generated lines out again.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/python_output.h"
#include "drawing/profile_regions.h"
#include "drawing/machine_group.h"
#include "foundation/streams.h"
#include "geometry/model_random.h"
#include "part3d/profile_regions.h"
#include "support/milled_design.h"

namespace {

class ProfileRegions : public MilledDesign {
protected:
  // The block every case starts from: 100 x 60, 10 thick.
  CGroup* Block() { return Rect(vTop, 0, 0, 100, 60, 10); }
  static double Width(CDrawingPrim* item) {
    double b[4];
    Box(item, b);
    return b[2] - b[0];
  }
};

TEST_F(ProfileRegions, TopAndBottomGetOnlyAMergedOutlineAndNothingWithoutSideRegions) {
  Block();
  for (std::uint8_t view : {vTop, vBottom}) {
    MakeViewProfileRegions(&design, view, true, nullptr);
    EXPECT_TRUE(Generated(view).empty()) << int(view);
  }
  CGroup* boss = Rect(vFront, 20, 5, 40, 15, 5);
  for (std::uint8_t view : {vTop, vBottom}) {
    MakeViewProfileRegions(&design, view, false, nullptr);
    EXPECT_TRUE(Generated(view).empty()) << int(view);
    MakeViewProfileRegions(&design, view, true, nullptr);
    ASSERT_EQ(Generated(view).size(), 1u) << int(view);
  }
  // The boss lies inside the block seen from above: the outline is the block's, linked to it.
  CGroup* outline = Generated(vTop).front();
  double b[4];
  Box(outline, b);
  EXPECT_NEAR(b[0], 0, 1e-4);
  EXPECT_NEAR(b[1], 0, 1e-4);
  EXPECT_NEAR(b[2], 100, 1e-4);
  EXPECT_NEAR(b[3], 60, 1e-4);
  EXPECT_EQ(outline->LinkIdent, View(vTop).GetGroupObj(0)->GetIdent());
  EXPECT_EQ(outline->LinkView, vTop);
  EXPECT_EQ(outline->GetRegionRole(), 2);
  EXPECT_EQ(outline->GetLineMachineTool(), mttMill);
  EXPECT_EQ(outline->GetItemsCount(), 4);
  (void)boss;
}

// A side view's region lies across the part's y by its own x: a Left region from the far side
// (oy-max - ex-max to oy-max - ex-min), a Right one from the near side, as deep as its height
// from the face it stands on. Each region here reaches past the block's 60 and widens the merged
// outline of Top and of Bottom by the piece that stands out.
TEST_F(ProfileRegions, LeftAndRightRegionsLieAlongThePartsYByTheirOwnX) {
  struct Case {
    const char* Name;
    int View;
    double X0, X1, Height;
    double Added, MinY, MaxY;  // the area added and the outline's y extent
  };
  const Case cases[] = {
      // Left: y 60 - 20 = 40 to 60 + 5 = 65, x 100 - 4 = 96 to 99.99.
      {"left", vLeft, -5, 20, 4, 5 * 3.99, 0, 65},
      // Right: y 50 to 70, x 0.01 to 6.
      {"right", vRight, 50, 70, 6, 10 * 5.99, 0, 70},
  };
  for (const Case& c : cases) {
    for (std::uint8_t view : {vTop, vBottom}) {
      SCOPED_TRACE(std::string(c.Name) + (view == vTop ? " in Top" : " in Bottom"));
      design.Clear();
      for (int i = 0; i < 6; ++i) design.AddContainer();
      Block();
      Rect(c.View, c.X0, 0, c.X1, 12, c.Height);
      MakeViewProfileRegions(&design, view, true, nullptr);
      ASSERT_EQ(Generated(view).size(), 1u);
      CGroup* outline = Generated(view).front();
      double b[4];
      Box(outline, b);
      EXPECT_NEAR(b[1], c.MinY, 1e-4);
      EXPECT_NEAR(b[3], c.MaxY, 1e-4);
      EXPECT_NEAR(outline->GetArea(), 100 * 60 + c.Added, 1e-3);
    }
  }
}

// Regions a view must not take: the boundary, auxiliary items, open chains and those without a
// height. A pocket drawn in the Front view cuts through the Top view's lower edge and so shows in
// the merged outline; the same pocket in any of the four forms leaves the outline as it is.
TEST_F(ProfileRegions, BoundaryAuxiliaryOpenAndHeightlessRegionsAreIgnored) {
  struct Case {
    const char* name;
    int form;  // 0 a plain pocket, 1 boundary, 2 auxiliary, 3 open, 4 no height
  };
  const Case cases[] = {{"plain", 0}, {"boundary", 1}, {"auxiliary", 2}, {"open", 3}, {"no height", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    design.Clear();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    Block();
    CDrawingPrim* pocket = nullptr;
    if (c.form == 3) {
      CMachineDrawingContainer& front = View(vFront);
      std::vector<CGraphic*> lines = {front.AddStraight(true, T2DPoint{20, 0}, T2DPoint{40, 0}),
                                      front.AddStraight(true, T2DPoint{40, 0}, T2DPoint{40, 10}),
                                      front.AddStraight(true, T2DPoint{40, 10}, T2DPoint{20, 10})};
      CGroup* chain = front.NewGroupFromItems(lines.data(), 3);
      chain->SetLineMachineTool(mttMill);
      chain->SetHeight(1, 5);
      pocket = chain;
    } else {
      pocket = Rect(vFront, 20, 0, 40, 10, 5);
    }
    pocket->SetRegionRole(2);
    if (c.form == 1) pocket->SetBoundary(true);
    if (c.form == 2) pocket->SetAuxiliary(true);
    if (c.form == 4) pocket->SetHeight(1, UndefinedHeight + 1e-10);
    MakeViewProfileRegions(&design, vTop, true, nullptr);
    // Without a usable region there is no candidate and nothing is added.
    ASSERT_EQ(Generated(vTop).size(), c.form == 0 ? 1u : 0u);
    if (c.form != 0) continue;
    double b[4];
    Box(Generated(vTop).front(), b);
    EXPECT_NEAR(b[1], -0.01, 1e-4);
    EXPECT_NEAR(b[3], 60, 1e-4);
  }
}

// The Left view without merging: the nearest candidate's rectangle goes in whatever it is, the
// later ones only as the pieces they add, and later recesses never.
TEST_F(ProfileRegions, ASideViewTakesItsFirstCandidateEvenWhenARecessAndLaterRecessesNever) {
  Block();
  // Nearer than the block's own outline (key -5): a recess seen from below.
  CGroup* first = Rect(vBottom, -5, 10, 20, 30, 4);
  first->SetRegionRole(2);
  CGroup* laterRecess = Rect(vTop, 50, 20, 60, 40, 4);
  laterRecess->SetRegionRole(2);
  CGroup* laterBoss = Rect(vTop, 70, 10, 80, 20, 15);
  MakeViewProfileRegions(&design, vLeft, false, nullptr);
  const std::vector<CGroup*> groups = Generated(vLeft);
  ASSERT_FALSE(groups.empty());
  auto from = [&groups](CGroup* item, std::uint8_t view) {
    return std::count_if(groups.begin(), groups.end(), [&](CGroup* g) {
      return g->LinkIdent == item->GetIdent() && g->LinkView == view;
    });
  };
  EXPECT_EQ(from(first, vBottom), 1);
  EXPECT_EQ(from(laterRecess, vTop), 0);
  EXPECT_EQ(from(laterBoss, vTop), 1);
  // The first piece is the recess's band, 0 up to T - H, as high as the block is long.
  for (CGroup* g : groups) {
    if (g->LinkIdent != first->GetIdent() || g->LinkView != vBottom) continue;
    double b[4];
    Box(g, b);
    EXPECT_NEAR(b[1], 0, 1e-4);
    EXPECT_NEAR(b[3], 6, 1e-4);
    EXPECT_NEAR(b[2] - b[0], 20, 1e-4);
    EXPECT_DOUBLE_EQ(g->GetLineHeight(), 100);
  }
}

TEST_F(ProfileRegions, AZeroWidthRegionProjectsOneTenthWideAndEqualKeysPutTheLargerFirst) {
  Block();
  // Two regions seen from below at the same distance (-5): the smaller comes first in the map,
  // the larger goes first.
  CGroup* small = Rect(vBottom, -5, 10, 0, 12, 3);
  CGroup* large = Rect(vBottom, -5, 20, 0, 40, 3);
  MakeViewProfileRegions(&design, vLeft, false, nullptr);
  ASSERT_FALSE(Generated(vLeft).empty());
  EXPECT_EQ(Generated(vLeft).front()->LinkIdent, large->GetIdent());
  EXPECT_EQ(Generated(vLeft).front()->LinkView, vBottom);
  RemoveGeneratedViewLines(&design);
  ASSERT_TRUE(Generated(vLeft).empty());

  // A region without width across the side view: its band is 0.1 wide.
  small->SetHeight(1, UndefinedHeight);
  large->SetHeight(1, UndefinedHeight);
  CGroup* thin = Rect(vBottom, -6, 30, -1, 30.00008, 3);
  MakeViewProfileRegions(&design, vLeft, false, nullptr);
  ASSERT_FALSE(Generated(vLeft).empty());
  CGroup* band = Generated(vLeft).front();
  EXPECT_EQ(band->LinkIdent, thin->GetIdent());
  EXPECT_NEAR(Width(band), 0.1 + 0.00008, 1e-4);
}

// Past a thousand regions nothing is dropped, and the merged side outline is the union of the
// projected rectangles (checked by shapely).
TEST_F(ProfileRegions, TheMergedSideOutlineIsTheUnionOfTheRectanglesPastAThousandRegions) {
  Block();
  const int n = 1100;
  std::vector<double> heights;
  for (int k = 0; k < n; ++k) {
    const double y0 = 0.05 * k;
    const double h = 10.5 + (k % 7) * 0.25 + (k == n - 1 ? 4.0 : 0.0);
    Rect(vTop, 10 + (k % 50), y0 + 0.005, 12 + (k % 50), y0 + 0.045, h);
    heights.push_back(h);
  }
  MakeViewProfileRegions(&design, vLeft, true, nullptr);
  ASSERT_EQ(Generated(vLeft).size(), 1u);
  CGroup* outline = Generated(vLeft).front();
  double b[4];
  Box(outline, b);
  // The last region, the highest, reaches the top.
  EXPECT_NEAR(b[3], heights.back(), 1e-3);

  const std::string input = std::string(std::getenv("TEST_TMPDIR") ? std::getenv("TEST_TMPDIR") : "/tmp") +
                            "/profile_union_input.txt";
  {
    std::ofstream out(input);
    // Seen from the left the Top view's y turns into -y: x = 60 - y.
    out << "R 0 60 0 10\n";
    for (int k = 0; k < n; ++k) {
      const double y0 = 0.05 * k;
      out << "R " << 60 - (y0 + 0.045) << ' ' << 60 - (y0 + 0.005) << " 0.01 " << heights[k] << '\n';
    }
    out << "P";
    for (const T2DPoint& p : Corners(outline)) out << ' ' << p.x << ' ' << p.y;
    out << '\n';
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(std::string(TESS_SOURCE_DIR) + "/tests/part3d/profile_union_check.py", input, answer), 0)
      << answer;
  std::istringstream read(answer);
  double unionArea = 0, outlineArea = 0, difference = 0;
  read >> unionArea >> outlineArea >> difference;
  EXPECT_GT(unionArea, 600.0);
  EXPECT_NEAR(outlineArea, unionArea, 0.01);
  EXPECT_LT(difference, 0.01);
}

// Regions whose projections lie within the merged outline and run along its top leave it as it
// is, between others that cross it: the outline keeps just the corners of the union.
TEST_F(ProfileRegions, ProjectionsWithinTheMergedOutlineAlongItsEdgeLeaveItAsItIs) {
  Block();
  // Seen from the left, a Top region from y0 to y1 of height h projects to x 60 - y1 .. 60 - y0,
  // from 0.01 up to h.
  Rect(vTop, 10, 10, 12, 50, 14);  // 10 .. 50, up to 14: crosses the block's top
  for (int k = 0; k < 12; ++k) {
    const double y0 = 12 + 3 * k;
    // Every fourth one stands 2 higher over a narrow stretch; the others reach just the top.
    if (k % 4 == 3) Rect(vTop, 13 + k, y0, 14 + k, y0 + 1, 16);
    else Rect(vTop, 13 + k, y0, 14 + k, y0 + 2.5, 14);
  }
  MakeViewProfileRegions(&design, vLeft, true, nullptr);
  ASSERT_EQ(Generated(vLeft).size(), 1u);
  const std::vector<T2DPoint> corners = Corners(Generated(vLeft).front());
  double area = 0;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const T2DPoint& a = corners[i];
    const T2DPoint& b = corners[(i + 1) % corners.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // The block, the band up to 14 and three notches of 1 x 2 above it.
  EXPECT_NEAR(std::fabs(area) / 2, 600 + 40 * 4 + 3 * 2, 0.01);
  EXPECT_EQ(corners.size(), 8u + 3 * 4);
}

// One state of a design has its profiles asked for again and again, and what a build gave is
// given again: the same groups, linked to the same items, and the generator of pseudo-random
// numbers (which the build's circles draw from) left where the build left it. A design edited, or
// a generator in another state, gets a build of its own.
TEST_F(ProfileRegions, AProfileAskedAgainIsWhatTheBuildGaveAndLeavesTheGeneratorAsTheBuildDid) {
  Block();
  CGroup* boss = Rect(vFront, 20, 5, 40, 15, 5);
  Rect(vTop, 60, 10, 80, 30, 7);
  Circle(vTop, 30, 30, 4, 0);
  CMachineCollectionDrawingContainer other;
  for (int i = 0; i < 6; ++i) other.AddContainer();
  // The generated groups of a view of the other design, described: corners, link and height.
  const auto described = [&](int view) {
    std::vector<std::string> lines;
    CMachineDrawingContainer& v = *GetMachineView(other, view);
    for (int i = 0; i < v.GetGroupObjCount(); ++i) {
      auto* g = dynamic_cast<CMachineGroup*>(v.GetGroupObj(i));
      if (g == nullptr || !g->Auxiliary || !g->Linked) continue;
      std::ostringstream out;
      out.precision(9);
      out << g->LinkIdent << '/' << int(g->LinkView) << '/' << int(g->GetRegionRole()) << '/' << g->GetLineHeight();
      for (const T2DPoint& p : Corners(g)) out << ' ' << p.x << ',' << p.y;
      lines.push_back(out.str());
    }
    return lines;
  };
  struct TBuilt {
    std::vector<std::string> Left, Top;
    std::uint32_t Next = 0;  // the generator's next value after the builds
  };
  const auto build = [&](std::uint32_t seed) {
    RemoveGeneratedViewLines(&other);
    const TModelRandomScope random(seed);
    MakeViewProfileRegions(&design, vLeft, false, GetMachineView(other, vLeft));
    MakeViewProfileRegions(&design, vTop, true, GetMachineView(other, vTop));
    return TBuilt{described(vLeft), described(vTop), NextSolidRandom()};
  };

  const TBuilt first = build(7);
  ASSERT_EQ(first.Left.size(), 2u);
  ASSERT_EQ(first.Top.size(), 1u);
  const TBuilt again = build(7);
  EXPECT_EQ(again.Left, first.Left);
  EXPECT_EQ(again.Top, first.Top);
  EXPECT_EQ(again.Next, first.Next);
  // The build drew: from another state the generator ends elsewhere, and the rectangles are the
  // same.
  const TBuilt otherState = build(8);
  EXPECT_EQ(otherState.Left, first.Left);
  EXPECT_NE(otherState.Next, first.Next);

  // The boss 3 deeper: the Left view's piece of it changes, the kept build is not given.
  boss->SetHeight(1, 8);
  const TBuilt edited = build(7);
  ASSERT_EQ(edited.Left.size(), 2u);
  EXPECT_NE(edited.Left, first.Left);
  EXPECT_EQ(edited.Top, first.Top);
  boss->SetHeight(1, 5);
  EXPECT_EQ(build(7).Left, first.Left);
  RemoveGeneratedViewLines(&other);
}

TEST_F(ProfileRegions, RemovingGeneratedLinesKeepsLinkedCopiesAndSavedItems) {
  CGroup* block = Block();
  Rect(vFront, 20, 5, 40, 15, 5);
  // A linked copy of the block's outline in the Bottom view (it has a copy source).
  View(vBottom).ImportOutlineFromView(vTop);
  const int bottomGroups = View(vBottom).GetGroupObjCount();
  ASSERT_GT(bottomGroups, 0);
  for (int v = 0; v < 6; ++v) MakeViewProfileRegions(&design, v, true, nullptr);
  for (int v = 0; v < 6; ++v) EXPECT_FALSE(Generated(v).empty()) << v;
  // Generated items are no part of the design file.
  TMemoryStream withGenerated;
  design.SaveToStream(&withGenerated, false);

  RemoveGeneratedViewLines(&design);
  for (int v = 0; v < 6; ++v) EXPECT_TRUE(Generated(v).empty()) << v;
  EXPECT_EQ(View(vBottom).GetGroupObjCount(), bottomGroups);
  EXPECT_TRUE(View(vTop).Contains(block));
  EXPECT_EQ(View(vTop).GetGraphObjCount(), 4);
  EXPECT_EQ(View(vFront).GetGraphObjCount(), 4);
  TMemoryStream without;
  design.SaveToStream(&without, false);
  EXPECT_EQ(without.Bytes(), withGenerated.Bytes());
  RemoveGeneratedViewLines(nullptr);
}

}  // namespace
