// The expert of machines that give the part heights: what it registers, a positive height in the
// Top view before the thickness is measured, the outermost line's height in the Top view only, a
// defined height for every line but the boundary line, and the lines of the Bottom and side views
// inside the boundary line or the outline the other views project.
#include <gtest/gtest.h>

#include "drawing/profile_regions.h"
#include "support/common_expert_fixture.h"

namespace {

using TMethod = bool (CExpert::*)();

constexpr const char* kNoPositiveHeight =
    "Error: Design must include at least one line with positive height in the Top view.\nPlease specify heights by "
    "selecting a line and using Line | Machine.";
constexpr const char* kZeroHeight =
    "Error: The selected outermost line must not have zero height.\nPlease set proper height using Line | Machine | "
    "Laser Cutter.";
constexpr const char* kNegativeHeight =
    "Error: The selected outermost line must not have negative height.\nPlease set proper height using Line | "
    "Machine | Laser Cutter.";
constexpr const char* kNoOuterLine =
    "Error: Selected line has height specified from next outer line but no outer lines found.\nPlease set proper "
    "height mode using Line | Machine | Laser Cutter.";
constexpr const char* kUndefinedHeight = "Error: Selected line has undefined height.\nPlease set height using Line | Machine.";
// Expected when a boundary line exists and another line lies outside it. Without a boundary line,
// or when the boundary line itself is the one outside, the dashed line message below is expected
// instead.
constexpr const char* kOutsideBoundary =
    "Error: The selected line must be inside the boundary line (the line having the Boundary checkbox "
    "enabled).\nPlease revise the design.";
constexpr const char* kOutsideDashed =
    "Error: The selected line must be inside the outermost dashed line (created from other views).\nPlease revise "
    "the design.";

class Expert3DTest : public CommonExpertTest {
protected:
  Checked3DExpert& Hinted() {
    Checked3DExpert& expert = Expert3D();
    expert.SetShowHints(true);
    return expert;
  }
  // Returns the group so that a line can be drawn, given its height and handed on in one
  // expression. The tests use mode 1 for a height of the line's own and mode 2 for one taken from
  // the next outer line.
  static CGroup* WithHeight(CGroup* group, std::uint8_t mode, double height) {
    group->SetHeight(mode, height);
    return group;
  }
  // An outline brought in from another view.
  static CGroup* Projected(CGroup* group) {
    // Both flags together make an ordinary rectangle stand for a projected outline.
    group->Linked = group->Auxiliary = true;
    return group;
  }
};

// Builds a side view's profile as the part geometry does: the view's own outlines (same idents)
// and, when asked, the outline the other views project.
class PlainProfileBuilder {
public:
  // Installs the builder for the lifetime of the object and keeps the one it replaces. The lambda
  // holds this, so the object must stay at its address until the destructor has run.
  PlainProfileBuilder() {
    previous_ = SetViewProfileBuilder([this](CCollectionDrawingContainer* design, std::uint8_t view, bool, bool,
                                             CDrawingContainer* target, bool) {
      Views.push_back(view);
      auto* to = dynamic_cast<CMachineDrawingContainer*>(target);
      auto* from = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(view));
      Drawer d(to);
      // A fixed outline from (0, 0) to (100, 50), independent of what the other views contain. The
      // flag is read on every call, so a test may change it between two runs.
      if (Outline) Projected(d.Rectangle(0, 0, 100, 50));
      for (CGroup* group : *from->GroupObjList) {
        double minX, minY, maxX, maxY;
        // Each group is reduced to its bounding rectangle. That loses nothing for the upright
        // rectangles the tests draw, but a round or slanted outline would come out larger than it
        // is.
        group->GetBounds(minX, minY, maxX, maxY);
        CGroup* copy = d.Rectangle(minX, minY, maxX, maxY);
        // The check sees copies, while the tests expect the error to name the design's own lines.
        // The ident is what a copy shares with its original.
        copy->SetIdent(group->GetIdent());
      }
    });
  }
  // Puts the former builder back, so that later tests do not call into a destroyed object.
  ~PlainProfileBuilder() { SetViewProfileBuilder(std::move(previous_)); }
  static void Projected(CGroup* group) { group->Linked = group->Auxiliary = true; }

  bool Outline = true;
  // The views asked for, in the order of the calls.
  std::vector<std::uint8_t> Views;

private:
  TViewProfileBuilder previous_;
};

}  // namespace

TEST_F(Expert3DTest, ItChecksHeightsFirstAndBoundaryContainmentLastAmongTheLineChecks) {
  Checked3DExpert& expert = Expert3D();
  const auto design = expert.Registered(elDesign, memNormal);
  // Guards the fixed indexes below. The full list is longer: 12 entries before the tail and 8 in
  // it.
  ASSERT_GE(design.size(), 16u);
  EXPECT_EQ(design[0].first, expert.Method(&CExpert::CheckAtLeastOneLine));
  EXPECT_EQ(design[1], std::make_pair(expert.Method(&CExpert::CheckOutermostLineHeight), true));
  EXPECT_EQ(design[2], std::make_pair(expert.Method(&CExpert::CheckOverlappingMembers), true));
  EXPECT_EQ(design[11], std::make_pair(expert.Method(&CExpert::CheckTrueTypeText), true));
  // These two checks are declared in C3DExpert, so they are paired with the object directly
  // instead of through expert.Method, which is used for the checks of CExpert.
  const TExpertCheckMethod inside = CheckMethod(static_cast<C3DExpert*>(&expert), &C3DExpert::CheckInsideBoundaryLine);
  const TExpertCheckMethod view3D = CheckMethod(static_cast<C3DExpert*>(&expert), &C3DExpert::CheckView3D);
  std::vector<TExpertCheckMethod> tail;
  // From here on the methods and their order are compared without their flags. The flags of the
  // last two entries are looked at separately below.
  for (std::size_t i = 12; i < design.size(); ++i) tail.push_back(design[i].first);
  EXPECT_EQ(tail, (std::vector<TExpertCheckMethod>{expert.Method(&CExpert::CheckNestingDepth),
                                                   expert.Method(&CExpert::CheckLinesInsideInnerLines),
                                                   expert.Method(&CExpert::CheckOuterLineEnclosesAll), inside,
                                                   expert.Method(&CExpert::CheckBoundaryDimensions),
                                                   expert.Method(&CExpert::CheckOversizePart), view3D,
                                                   expert.Method(&CExpert::CheckPositiveHeightInTop)}));
  EXPECT_TRUE(design[design.size() - 2].second);  // the 3D hook runs per view
  // The positive height check concerns the Top view alone, so it is registered to run once and not
  // per view.
  EXPECT_FALSE(design.back().second);
}

TEST_F(Expert3DTest, ATopViewWithoutPositiveHeightFailsBeforeTheThicknessIsMeasured) {
  TRawMaterial steel;
  steel.Name = "Steel";
  owner.RawMaterial = &steel;
  Drawer d = Draw();
  // Zero does not count as positive, so two lines with zero height leave the Top view without a
  // valid one.
  WithHeight(d.Rectangle(0, 0, 100, 100), 1, 0);
  WithHeight(d.Rectangle(10, 10, 20, 20), 1, 0);
  WithHeight(Draw(1).Rectangle(0, 0, 10, 10), 1, 5);  // heights in other views do not count
  Checked3DExpert& expert = Hinted();
  expert.Run(&CExpert::CheckThicknessForHeight);
  EXPECT_EQ(expert.Message(), kNoPositiveHeight);
  // No shapes were requested from the machine, which shows that the height error came before any
  // measuring.
  EXPECT_TRUE(machine->ShapesAsked.empty());
  EXPECT_FALSE(expert.Run(&CExpert::CheckPositiveHeightInTop));
  // The fault lies with the design as a whole, so no line is named.
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 0);

  // Item 1 is the inner rectangle. Raising it alone to 2.5 is enough, although the outer one stays
  // at zero: one positive line satisfies the rule.
  dynamic_cast<CGroup*>(View(0)->GetTopLevelItem(1))->SetHeight(1, 2.5);
  EXPECT_TRUE(expert.Run(&CExpert::CheckPositiveHeightInTop));
  EXPECT_TRUE(expert.Run(&CExpert::CheckThicknessForHeight));
  EXPECT_EQ(machine->ShapesAsked.size(), 1u);

  // A Top view without lines of the machine passes.
  Fresh();
  EXPECT_TRUE(expert.Run(&CExpert::CheckPositiveHeightInTop));
}

TEST_F(Expert3DTest, HeightRulesNameTheLineAtFault) {
  struct Case {
    const char* Name;
    // Called after Fresh in the loop, and returns the line that the error has to name.
    std::function<CDrawingPrim*()> Draw;  // the line the error names last
    const char* Message;                                // null: passes
    int View;
  } cases[] = {
      {"a zero outermost height in the Top view",
       [this] { return WithHeight(Draw().Rectangle(0, 0, 100, 100), 1, 0); }, kZeroHeight, 0},
      {"a negative outermost height in the Top view",
       [this] { return WithHeight(Draw().Rectangle(0, 0, 100, 100), 1, -2); }, kNegativeHeight, 0},
      {"a zero outermost height in the Bottom view is no fault",
       [this] { return WithHeight(Draw(1).Rectangle(0, 0, 100, 100), 1, 0); }, nullptr, 1},
      {"from the next outer line without one",
       [this] { return WithHeight(Draw(3).Rectangle(0, 0, 10, 10), 2, 1); }, kNoOuterLine, 3},
      {"an undefined height",
       [this] {
         // The outer rectangle has a proper height of 5, which leaves the inner one as the only
         // line at fault.
         WithHeight(Draw(2).Rectangle(0, 0, 100, 100), 1, 5);
         return WithHeight(Draw(2).Rectangle(10, 10, 20, 20), 1, UndefinedHeight);
       },
       kUndefinedHeight, 2},
      {"the boundary line is never asked",
       [this] {
         // The same undefined height that fails in the case above passes here because the line is
         // marked as the boundary.
         CGroup* boundary = WithHeight(Draw(1).Rectangle(0, 0, 100, 100), 1, UndefinedHeight);
         boundary->SetBoundary(true);
         return boundary;
       },
       nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    CDrawingPrim* named = c.Draw();
    Checked3DExpert& expert = Hinted();
    EXPECT_EQ(expert.Run(&CExpert::CheckOutermostLineHeight), c.Message == nullptr);
    // A passing case has no error whose message, lines or view could be compared.
    if (c.Message == nullptr) continue;
    EXPECT_EQ(expert.Message(), c.Message);
    EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{named}));
    EXPECT_EQ(expert.GetExpertError()->FView, c.View);
  }

  // Both rules in the Top view: the line's own rule gives the text, the error names both.
  Fresh();
  CGroup* outer = WithHeight(Draw().Rectangle(0, 0, 100, 100), 1, 0);
  CGroup* inner = WithHeight(Draw().Rectangle(10, 10, 20, 20), 1, UndefinedHeight);
  Checked3DExpert& expert = Hinted();
  EXPECT_FALSE(expert.Run(&CExpert::CheckOutermostLineHeight));
  EXPECT_EQ(expert.Message(), kUndefinedHeight);
  // The outer line breaks the outermost line rule with its zero height, the inner one has no
  // defined height. The outer line comes first in the list although the text is about the inner
  // one.
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{outer, inner}));
}

TEST_F(Expert3DTest, InTheBottomViewEveryLineLiesInsideTheBoundaryOrTheProjectedOutline) {
  struct Case {
    const char* Name;
    bool Outline, Boundary, Outside;
    const char* Message;  // null: passes
    bool NamesBoundary;
  } cases[] = {
      {"all inside", true, true, false, nullptr, false},
      {"a line outside the outline", true, true, true, kOutsideBoundary, false},
      {"a line outside, no boundary line", true, false, true, kOutsideDashed, false},
      {"the boundary line outside everything", false, true, false, kOutsideDashed, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Drawer d = Draw(1);
    if (c.Outline) Projected(d.Rectangle(0, 0, 100, 100));
    // Drawn in every case but marked as the boundary only on request. Unmarked, it is an ordinary
    // line from 5 to 95 that lies within the projected outline and raises no error.
    CGroup* boundary = d.Rectangle(5, 5, 95, 95);
    boundary->SetBoundary(c.Boundary);
    d.Rectangle(20, 20, 30, 30);
    // At x from 200 to 210 it is clear of both the outline and the boundary. The null pointer is
    // not compared below: the first case leaves the loop early and the last one names the boundary
    // line.
    CGroup* outside = c.Outside ? d.Rectangle(200, 0, 210, 10) : nullptr;
    Checked3DExpert& expert = Expert3D();
    // In the last case nothing encloses the boundary line, so it is reported itself. The rectangle
    // inside it, from 20 to 30, is not.
    EXPECT_EQ(expert.Run(&C3DExpert::CheckInsideBoundaryLine, memNormal, true), c.Message == nullptr);
    if (c.Message == nullptr) continue;
    EXPECT_EQ(expert.Message(), c.Message);
    EXPECT_EQ(Lines(*expert.GetExpertError()),
              (std::vector<CDrawingPrim*>{c.NamesBoundary ? static_cast<CDrawingPrim*>(boundary) : outside}));
    EXPECT_EQ(expert.GetExpertError()->FView, 1);
  }
}

TEST_F(Expert3DTest, InASideViewLinesOnTheProjectedOutlinePassAndCrossingOrDistantOnesFail) {
  // Must exist before the check runs, since the side view profiles come from the installed
  // builder.
  PlainProfileBuilder builder;
  Drawer d = Draw(2);
  d.Rectangle(10, 10, 20, 20);                  // inside
  // Reaches from x = 90 to 110 and so crosses the right edge of the outline at x = 100.
  CGroup* crossing = d.Rectangle(90, 10, 110, 20);
  d.Rectangle(80, 30, 100, 40);                 // along the outline's edge
  // Lies wholly beyond the outline and never meets its edge.
  CGroup* distant = d.Rectangle(200, 10, 210, 20);
  Checked3DExpert& expert = Expert3D();
  EXPECT_FALSE(expert.Run(&C3DExpert::CheckInsideBoundaryLine, memNormal, true));
  EXPECT_EQ(expert.Message(), kOutsideDashed);
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{crossing, distant}));
  // Two lines are at fault but one point is given, where the crossing rectangle meets the edge at
  // x = 100. It does so at y = 10 and at y = 20, and the test leaves open which of them is
  // reported.
  ASSERT_EQ(expert.GetExpertError()->GetErrorPointsCount(), 1);
  EXPECT_NEAR(expert.GetExpertError()->GetErrorPoint(0).x, 100, 1e-6);
  EXPECT_EQ(expert.GetExpertError()->FView, 2);
  // Every side view was built in turn until the failing one; the Top and Bottom views never.
  EXPECT_EQ(builder.Views, (std::vector<std::uint8_t>{2}));

  // Without a projected outline the first top-level line is reported alone.
  builder.Outline = false;
  EXPECT_FALSE(expert.Run(&C3DExpert::CheckInsideBoundaryLine, memNormal, true));
  EXPECT_EQ(Lines(*expert.GetExpertError()).size(), 1u);
}

TEST_F(Expert3DTest, WithoutAProfileBuilderTheSideViewsFindNothing) {
  // Far outside the 100 by 50 outline that PlainProfileBuilder draws, so it would be reported if
  // such a builder were installed. The check passes because no profile is built, which relies on
  // earlier tests having restored the former builder.
  Draw(3).Rectangle(500, 500, 510, 510);
  EXPECT_TRUE(Expert3D().Run(&C3DExpert::CheckInsideBoundaryLine, memNormal, true));
}
