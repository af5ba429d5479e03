// The planner's tool size limits from a view's geometry (widths, gaps, the clearance of a chosen
// tool), the wall contour and corner zones, the stock facing with its raw-finish note and the
// groove limit, on mill blocks of a Top view. The widths and gaps the limits record are checked
// against shapely, and the limits measured nearest box first against the plain scans.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "geometry/spatial_index.h"
#include "millops/support/assigner_fixture.h"
#include "millops/treatment_zone.h"
#include "millops/view_region_index.h"

namespace {

using namespace assigner_test;

constexpr double kTop = 20.0;

class ToolLimitsTest : public AssignerTest {
protected:
  // A plate, the part outline, that everything else stands in.
  CGroup* Plate(double height = kTop) {
    CGroup* plate = Block(0, 0, 200, 200, height);
    Assigner->FPartOuterRegion = plate;
    return plate;
  }
  static void SetSideAngle(CDrawingPrim* region, double angle) {
    dynamic_cast<CMillParams*>(region->GetMachineParams())->FNearSide.SideWallAngle = angle;
  }
  template <typename Zone>
  static Zone* AddZone(CDrawingPrim* region, std::uint8_t kind, double top, double height) {
    auto* zone = dynamic_cast<Zone*>(Ops(region)->CreateZone(kind));
    zone->TopZ = top;
    zone->ZoneHeight = height;
    Ops(region)->InsertZone(zone, -1);
    return zone;
  }
  // A mill region of straights through the points, with the mill's line parameters.
  CGroup* Outline(const std::vector<T2DPoint>& p, double height) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < p.size(); ++i) lines.push_back(Top()->AddStraight(true, p[i], p[(i + 1) % p.size()]));
    return Finish(lines, height);
  }
  // A rectangle whose corners are rounded with the radius.
  CGroup* RoundedBlock(double x0, double y0, double x1, double y1, double r, double height) {
    CMachineDrawingContainer* v = Top();
    std::vector<CGraphic*> lines = {
        v->AddStraight(true, {x0 + r, y0}, {x1 - r, y0}), v->AddArcForMachine(kMill, true, x1 - r, y0 + r, r, 3 * kPi / 2, kPi / 2),
        v->AddStraight(true, {x1, y0 + r}, {x1, y1 - r}), v->AddArcForMachine(kMill, true, x1 - r, y1 - r, r, 0, kPi / 2),
        v->AddStraight(true, {x1 - r, y1}, {x0 + r, y1}), v->AddArcForMachine(kMill, true, x0 + r, y1 - r, r, kPi / 2, kPi / 2),
        v->AddStraight(true, {x0, y1 - r}, {x0, y0 + r}), v->AddArcForMachine(kMill, true, x0 + r, y0 + r, r, kPi, kPi / 2)};
    return Finish(lines, height);
  }
  CGroup* Finish(const std::vector<CGraphic*>& lines, double height) {
    CGroup* g = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(kMill);
    g->SetHeight(1, height);
    g->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    return g;
  }
  static ctCutToolParams EndMill(double diameter) {
    ctCutToolParams tool;
    tool.Code = 1;
    tool.Diameter = tool.UpperToolDiameter = tool.ShankDiameter = diameter;
    tool.Length = 12.7;
    tool.Angle = 90;
    return tool;
  }
  const TOperationErrorInfo& Error() { return Assigner->FOperationError; }
  // Blocks of 2 to 8 at random places inside the plate's 5..195 pocket, 12 to 14 high.
  TRegionList FieldOfBlocks(unsigned seed, int count) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> place(8, 180), size(2, 8);
    TRegionList blocks;
    for (int i = 0; i < count; ++i) {
      const double x = place(random), y = place(random);
      blocks.push_back(Block(x, y, x + size(random), y + size(random), 12 + i % 3));
    }
    return blocks;
  }
  // What the rule (0 the region's own, 1 the neighbours', 2 the group's, 3 the clearance of a
  // 6 mm end mill) answers for the region among the blocks in the pocket, and what it records.
  struct TRuleAnswer {
    double Value;
    TOperationErrorInfo Error;
  };
  TRuleAnswer AskRule(TestAssigner& a, int rule, CDrawingPrim* region, const TRegionList& blocks, CDrawingPrim* pocket) {
    Assigner->FOperationError.Reset();
    double value = 0;
    if (rule == 0) value = a.GetRegionToolLimit(blocks, region, nullptr, nullptr, 50, true, true);
    if (rule == 1) value = a.GetNeighbourToolLimit(region, blocks);
    if (rule == 2) value = a.GetGroupToolLimit(blocks, region, pocket);
    if (rule == 3) {
      value = 30;
      a.CheckToolClearance(region, EndMill(6), 0, value, 10);
    }
    return {value, Assigner->FOperationError};
  }
};

// ---------------------------------------------------------------- the distance rules

TEST_F(ToolLimitsTest, TheRegionsWidthLimitsAFewPercentUnderItAndRecordsOnlyBelowTheThreshold) {
  TestAssigner& a = Load({Tool(1, 6)});
  CGroup* strip = Block(0, 0, 10, 60, kTop);
  double width = 0;
  EXPECT_NEAR(a.GetRegionToolLimit({}, strip, &width, nullptr, 0, false, true), 9.9, 1e-6);
  EXPECT_NEAR(width, 10, 1e-6);
  EXPECT_EQ(Error().Kind, 0) << "10 is not below a threshold of 0";
  EXPECT_NEAR(a.GetRegionToolLimit({}, strip, nullptr, nullptr, 12, false, true), 9.9, 1e-6);
  EXPECT_EQ(Error().Kind, 2);
  EXPECT_EQ(Error().Region, strip);
  EXPECT_NEAR(Error().ActualValue, 10, 1e-6);
  EXPECT_EQ(Error().RequiredValue, DBL_MAX);
  EXPECT_EQ(Error().SideAngleInvolved, 0);
}

TEST_F(ToolLimitsTest, AnOuterWallSloppingMoreThanHalfTheWidthLeavesNoTool) {
  TestAssigner& a = Load({Tool(1, 6)});
  Plate(10);
  CGroup* rib = Block(20, 20, 28, 80, kTop);
  // 135 degrees over a 5 mm wall: the wall's foot lies 5 mm out on both sides of an 8 mm rib.
  SetSideAngle(rib, 3 * kPi / 4);
  AddZone<COuterContourZone>(rib, mzOuterContour, kTop, 5);
  EXPECT_EQ(a.GetRegionToolLimit({}, rib, nullptr, nullptr, DBL_MAX, true, true), 0.0);
  EXPECT_EQ(Error().Kind, 2);
  EXPECT_NEAR(Error().ActualValue, -2, 1e-6);
  EXPECT_NEAR(Error().RequiredValue, 10, 1e-6);
  EXPECT_EQ(Error().SideAngleInvolved, 1);
  // Without side angles the width counts alone.
  EXPECT_NEAR(a.GetRegionToolLimit({}, rib, nullptr, nullptr, DBL_MAX, false, true), 7.92, 1e-6);
}

TEST_F(ToolLimitsTest, ATouchingNeighbourIsPassedOverByTheRegionLimitButStopsThePairLimits) {
  TestAssigner& a = Load({Tool(1, 6)});
  CGroup* left = Block(0, 0, 10, 10, kTop);
  CGroup* touching = Block(10, 0, 20, 10, kTop);
  CGroup* apart = Block(0, 30, 10, 40, kTop);
  EXPECT_NEAR(a.GetRegionToolLimit({touching, apart}, left, nullptr, nullptr, DBL_MAX, true, false), 20, 1e-6)
      << "the touching block is skipped, the other 20 mm away counts";
  EXPECT_EQ(Error().SecondRegion, apart);
  EXPECT_EQ(a.GetNeighbourToolLimit(left, {apart, touching}), 0.0);
  EXPECT_EQ(Error().Kind, 4);
  EXPECT_EQ(Error().SecondRegion, touching);
  EXPECT_EQ(Error().ActualValue, 0.0);
  EXPECT_EQ(Error().RequiredValue, DBL_MAX);
  Assigner->FOperationError.Reset();
  EXPECT_EQ(a.GetGroupToolLimit({apart, left, touching}, nullptr, nullptr), 0.0);
  EXPECT_EQ(Error().Kind, 4);
  EXPECT_EQ(Error().ActualValue, 0.0);
  EXPECT_EQ(a.GetGroupToolLimit({left}, nullptr, nullptr), DBL_MAX) << "a single region and nothing else";
}

TEST_F(ToolLimitsTest, AGroupWidensTowardsItsBoundingWidthAndKeepsTheRegionsOwnLimitWhenSmaller) {
  TestAssigner& a = Load({Tool(1, 6)});
  CGroup* pocket = Block(0, 0, 100, 100, 10);
  CGroup* one = Block(10, 10, 20, 20, kTop);
  CGroup* two = Block(24, 10, 34, 20, kTop);
  // Gap 4, bounding width 100: (4 + 100) / 2.
  EXPECT_NEAR(a.GetGroupToolLimit({one, two}, nullptr, pocket), 52, 1e-6);
  EXPECT_EQ(Error().Region, one);
  EXPECT_EQ(Error().SecondRegion, two);
  // The narrower region's own limit wins, and its record stays.
  CGroup* thin = Block(50, 10, 53, 90, kTop);
  EXPECT_NEAR(a.GetGroupToolLimit({one, two}, thin, nullptr), 2.97, 1e-6);
  EXPECT_EQ(Error().Region, thin);
  EXPECT_EQ(Error().Kind, 2);
  // A wider region's own limit loses: the pair's record comes back.
  CGroup* wide = Block(50, 10, 90, 90, kTop);
  EXPECT_NEAR(a.GetGroupToolLimit({one, two}, wide, nullptr), 4, 1e-6);
  EXPECT_EQ(Error().Region, one);
  EXPECT_EQ(Error().SecondRegion, two);
}

// ---------------------------------------------------------------- the clearance check

TEST_F(ToolLimitsTest, TheClearanceCheckLowersTheLimitByTheConflictOrAFifth) {
  struct Case {
    const char* What;
    double IslandGap;  // 0: no island
    double Tool;
    double Entry;
    bool Fits;
    double Left;
  };
  const double huge = DBL_MAX;
  const Case cases[] = {
      {"nothing around", 0, 6, 10, true, 8},
      {"an island with room", 20, 6, 10, true, 8},
      // need 6 (the tool inside the recess), gap 1: 6 - 5 x 1.01.
      {"an island 1 mm off the wall", 1, 6, 10, false, 0.95},
      {"a candidate within a tenth of the entry", 1, 6, 1, false, 0.8},
      {"an unlimited entry is lowered to the candidate", 1, 6, huge, false, 0.95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Top()->ClearAll();
    TestAssigner& a = Load({Tool(1, 6)});
    Plate();
    CGroup* pocket = Block(10, 10, 90, 90, 10);
    CGroup* island = c.IslandGap > 0 ? Block(10 + c.IslandGap, 40, 30, 60, kTop) : nullptr;
    double limit = c.Entry;
    EXPECT_EQ(a.CheckToolClearance(pocket, EndMill(c.Tool), 0, limit, 10), c.Fits);
    EXPECT_NEAR(limit, c.Left, c.Left * 1e-9 + 1e-9);
    if (!c.Fits) {
      EXPECT_EQ(Error().Kind, 4);
      EXPECT_EQ(Error().SecondRegion, island);
      EXPECT_NEAR(Error().ActualValue, c.IslandGap, 1e-6);
    }
  }
}

// A conflict whose candidate lies within a tenth of an unlimited entry: ten times the entry has
// no single-precision value, and the limit stays a double.
TEST_F(ToolLimitsTest, TheUnlimitedDiameterIsNeverCastToSinglePrecision) {
  TestAssigner& a = Load({Tool(1, 6)});
  Block(0, 0, 100, 100, 10);
  CGroup* boss = Block(10, 10, 90, 90, kTop);
  Block(11, 40, 30, 60, 25);
  // The radial offset makes the island's need exactly its gap: the candidate is the tool itself.
  const double huge = 1e39;
  double limit = huge;
  EXPECT_FALSE(a.CheckToolClearance(boss, EndMill(huge), 1, limit, 10));
  EXPECT_EQ(Error().Kind, 4);
  EXPECT_EQ(limit, 0.8 * huge);
}

TEST_F(ToolLimitsTest, AnIslandTouchingTheWallAtAPointLeavesNoToolButOneSharingTheWallIsPartOfIt) {
  TestAssigner& a = Load({Tool(1, 6)});
  Plate();
  CGroup* pocket = Block(10, 10, 90, 90, 10);
  CGroup* sharing = Block(10, 20, 30, 30, kTop);
  double limit = 10;
  EXPECT_TRUE(a.CheckToolClearance(pocket, EndMill(6), 0, limit, 10)) << "an island on the wall is the wall";
  Outline({{10, 50}, {30, 40}, {30, 60}}, kTop);
  limit = 10;
  EXPECT_FALSE(a.CheckToolClearance(pocket, EndMill(6), 0, limit, 10));
  EXPECT_EQ(limit, 0.0);
  EXPECT_NE(Error().SecondRegion, sharing);
}

// The limits visit their candidates nearest box first; over a field of blocks they answer, and
// record, what the plain scans of every candidate do.
TEST_F(ToolLimitsTest, TheIndexedLimitsAnswerAsThePlainScans) {
  TestAssigner& a = Load({Tool(1, 6)});
  Plate();
  CGroup* pocket = Block(5, 5, 195, 195, 10);
  const TRegionList blocks = FieldOfBlocks(7, 40);
  const auto run = [&](int rule, CDrawingPrim* region) { return AskRule(a, rule, region, blocks, pocket); };
  for (int rule = 0; rule < 4; ++rule)
    for (CDrawingPrim* region : {static_cast<CDrawingPrim*>(pocket), blocks[3], blocks[17]}) {
      SCOPED_TRACE(rule);
      const TRuleAnswer indexed = run(rule, region);
      TRuleAnswer plain;
      {
        CPlainScans scans;
        plain = run(rule, region);
      }
      EXPECT_EQ(indexed.Value, plain.Value);
      EXPECT_EQ(indexed.Error.Kind, plain.Error.Kind);
      EXPECT_EQ(indexed.Error.Region, plain.Error.Region);
      EXPECT_EQ(indexed.Error.SecondRegion, plain.Error.SecondRegion);
      EXPECT_EQ(indexed.Error.ActualValue, plain.Error.ActualValue);
    }
}

// Within a planning run a region is converted once for all its distances: every rule, asked of
// one region after another in one run (so that each conversion serves pairs of several
// regions), answers and records what it does with every distance measured afresh.
TEST_F(ToolLimitsTest, ARunsKeptConversionsMeasureAsFreshOnes) {
  TestAssigner& a = Load({Tool(1, 6)});
  Plate();
  CGroup* pocket = Block(5, 5, 195, 195, 10);
  const TRegionList blocks = FieldOfBlocks(11, 30);
  const std::vector<CDrawingPrim*> asked = {pocket, blocks[0], blocks[3], blocks[17], blocks[29]};
  const auto answers = [&] {
    std::vector<std::tuple<double, std::uint8_t, CDrawingPrim*, CDrawingPrim*, double>> all;
    for (int rule = 0; rule < 4; ++rule)
      for (CDrawingPrim* region : asked) {
        const TRuleAnswer answer = AskRule(a, rule, region, blocks, pocket);
        const TOperationErrorInfo& e = answer.Error;
        all.emplace_back(answer.Value, e.Kind, e.Region, e.SecondRegion, e.ActualValue);
      }
    return all;
  };
  const auto fresh = answers();
  decltype(answers()) inRun;
  a.AddMachine(9, 1, 8);
  a.PlanSteps.BuildContourZones = [&](CMillOperationAssigner&) {
    inRun = answers();
    return true;
  };
  a.Assign(1);
  ASSERT_EQ(inRun.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(inRun[i], fresh[i]);
  }
}

// The collectors walk the view's nesting and the clearance check asks only the rising regions
// near a region: over every region of a plate of pockets, with bosses at random heights and
// recesses in the bosses (one hidden), they answer, and record, what the plain scans over the
// whole view do, also after the view changed between two questions.
TEST_F(ToolLimitsTest, TheCollectorsAndTheWholeViewClearanceAnswerAsThePlainScans) {
  TestAssigner& a = Load({Tool(1, 6)});
  std::mt19937 random(11);
  std::uniform_real_distribution<double> depth(8, 16), rise(10, 26), room(0.5, 3);
  TRegionList regions = {Plate()};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      const double x = 4 + i * 49, y = 4 + k * 49;
      CGroup* pocket = Block(x, y, x + 45, y + 45, depth(random));
      regions.push_back(pocket);
      for (int b = 0; b < 2; ++b) {
        const double bx = x + room(random) + b * 22, by = y + room(random) + 8;
        CGroup* boss = Block(bx, by, bx + 18, by + 20, rise(random));
        regions.push_back(boss);
        CGroup* recess = Block(bx + 5, by + 5, bx + 12, by + 12, boss->GetLineHeight() - 3);
        regions.push_back(recess);
        if (i == 1 && k == 2 && b == 0) recess->SetHidden(true);
      }
    }

  const auto same = [](const TRegionList& indexed, const TRegionList& plain) { return indexed == plain; };
  const auto compareCollectors = [&](const char* when) {
    SCOPED_TRACE(when);
    for (CDrawingPrim* r : regions)
      for (const auto& [inclusive, height] : {std::pair{false, -1.0}, std::pair{true, 12.0}}) {
        const TRegionList islands = a.GetRaisedIslands(r, inclusive, height);
        const TRegionList rising = a.GetRegionsRisingAbove(r, inclusive, height);
        const TRegionList enclosing = a.GetEnclosingRegionsAbove(r, inclusive, height);
        const TRegionList nested = ListNestedRegions(Top(), r, {kMill});
        CPlainScans scans;
        EXPECT_TRUE(same(islands, a.GetRaisedIslands(r, inclusive, height)));
        EXPECT_TRUE(same(rising, a.GetRegionsRisingAbove(r, inclusive, height)));
        EXPECT_TRUE(same(enclosing, a.GetEnclosingRegionsAbove(r, inclusive, height)));
        EXPECT_TRUE(same(nested, ListNestedRegions(Top(), r, {kMill})));
      }
  };
  const auto compareClearance = [&](const char* when) {
    SCOPED_TRACE(when);
    ctCutToolParams tapered = EndMill(4);
    tapered.Angle = 30;
    tapered.UpperToolDiameter = 10;
    // A corner-rounding mill of 3 mm radius, whose reach grows to its radius.
    ctCutToolParams rounding = EndMill(2);
    rounding.ToolType = cttRoundingMill;
    rounding.ToolSubType = 'C';
    rounding.Length = 3;
    rounding.UpperToolDiameter = rounding.ShankDiameter = 8;
    for (const ctCutToolParams& tool : {EndMill(3), EndMill(8), tapered, rounding})
      for (CDrawingPrim* r : regions) {
        const auto run = [&] {
          Assigner->FOperationError.Reset();
          double limit = 30;
          const bool fits = a.CheckToolClearance(r, tool, 0.5, limit, r->GetLineHeight());
          return std::tuple{fits, limit, Assigner->FOperationError};
        };
        const auto [fits, limit, error] = run();
        CPlainScans scans;
        const auto [plainFits, plainLimit, plainError] = run();
        EXPECT_EQ(fits, plainFits);
        EXPECT_EQ(limit, plainLimit);
        EXPECT_EQ(error.Kind, plainError.Kind);
        EXPECT_EQ(error.SecondRegion, plainError.SecondRegion);
        EXPECT_EQ(error.ActualValue, plainError.ActualValue);
        EXPECT_EQ(error.RequiredValue, plainError.RequiredValue);
      }
  };
  // Some checks must meet a conflict for the comparison to mean anything.
  int conflicts = 0;
  for (CDrawingPrim* r : regions) {
    double limit = 30;
    if (!a.CheckToolClearance(r, EndMill(8), 0.5, limit, r->GetLineHeight())) ++conflicts;
  }
  EXPECT_GT(conflicts, 3);

  compareCollectors("as drawn");
  compareClearance("as drawn");

  // The index is kept across questions while the view stays as it is, and made again after a
  // boss is added, one deleted and one moved.
  std::shared_ptr<const CViewRegionIndex> kept;
  {
    const CMachineDrawingContainer::TQueryBatch batch(*Top());
    kept = CViewRegionIndex::Of(*Top(), {kMill});
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(CViewRegionIndex::Of(*Top(), {kMill}), kept);
    EXPECT_EQ(CViewRegionIndex::Of(*Top(), {kMill, kMill}), nullptr) << "a type named twice is scanned";
  }
  // In the first pocket (4, 4)-(49, 49), below its bosses.
  regions.push_back(Block(29, 6, 44, 11, 30));
  compareCollectors("with a boss added");
  compareClearance("with a boss added");
  CDrawingPrim* gone = regions[5];
  regions.erase(regions.begin() + 5);
  Top()->DeleteRegionGroup(gone);
  compareCollectors("with a boss deleted");
  {
    const CMachineDrawingContainer::TQueryBatch batch(*Top());
    EXPECT_NE(CViewRegionIndex::Of(*Top(), {kMill}), kept);
    kept = CViewRegionIndex::Of(*Top(), {kMill});
  }
  dynamic_cast<CGroup*>(regions[2])->Move(0, -7);
  {
    const CMachineDrawingContainer::TQueryBatch batch(*Top());
    EXPECT_NE(CViewRegionIndex::Of(*Top(), {kMill}), kept);
  }
  compareCollectors("with a boss moved");
  compareClearance("with a boss moved");
}

// A wall's limits over the regions rising around it (the rising regions met nearest first
// through the view's index) answer and record what the rules over the whole list of them do, and
// so does a boss's groove limit against the plain scans: over bosses and recesses at random
// heights, some walls cut under (an inner slope asks room of every pair) and some sloped outward.
TEST_F(ToolLimitsTest, TheRisingRegionsLimitsAnswerAsTheRulesOverTheWholeList) {
  TestAssigner& a = Load({Tool(1, 6)});
  std::mt19937 random(5);
  std::uniform_real_distribution<double> depth(8, 16), rise(10, 26), room(0.3, 4);
  TRegionList regions = {Plate()};
  int sloped = 0;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) {
      const double x = 4 + i * 49, y = 4 + k * 49;
      CGroup* pocket = Block(x, y, x + 45, y + 45, depth(random));
      regions.push_back(pocket);
      for (int b = 0; b < 2; ++b) {
        const double bx = x + room(random) + b * 22, by = y + room(random) + 8;
        CGroup* boss = Block(bx, by, bx + 18, by + 20, rise(random));
        regions.push_back(boss);
        CGroup* recess = Block(bx + 5, by + 5, bx + 12, by + 12, boss->GetLineHeight() - 3);
        regions.push_back(recess);
        // Every third recess cut under, every fourth boss sloped outward: walls with zones.
        if ((i * 4 + k + b) % 3 == 0) {
          SetSideAngle(recess, kPi / 2 + 0.9 + 0.1 * b);
          AddZone<CInnerContourZone>(recess, mzInnerContour, boss->GetLineHeight(), 3 + i);
          ++sloped;
        }
        if ((i * 4 + k + b) % 4 == 1) {
          SetSideAngle(boss, kPi / 2 - 0.15);
          AddZone<COuterContourZone>(boss, mzOuterContour, boss->GetLineHeight(), 4);
        }
      }
    }
  ASSERT_GT(sloped, 5);

  struct Answer {
    double Value;
    TOperationErrorInfo Error;
  };
  const auto ask = [&](const auto& rule) {
    Assigner->FOperationError.Reset();
    const double value = rule();
    return Answer{value, Assigner->FOperationError};
  };
  const auto same = [](const Answer& near, const Answer& whole) {
    EXPECT_EQ(near.Value, whole.Value);
    EXPECT_EQ(near.Error.Kind, whole.Error.Kind);
    EXPECT_EQ(near.Error.Region, whole.Error.Region);
    EXPECT_EQ(near.Error.SecondRegion, whole.Error.SecondRegion);
    EXPECT_EQ(near.Error.ActualValue, whole.Error.ActualValue);
    EXPECT_EQ(near.Error.RequiredValue, whole.Error.RequiredValue);
    EXPECT_EQ(near.Error.SideAngleInvolved, whole.Error.SideAngleInvolved);
  };
  int limited = 0, slopesCounted = 0;
  for (CDrawingPrim* r : regions)
    for (const double height : {-1.0, 12.0, r->GetLineHeight()}) {
      SCOPED_TRACE(height);
      for (const double threshold : {0.0, 50.0}) {
        const Answer near = ask([&] { return a.GetRisingRegionToolLimit(r, true, height, threshold); });
        const Answer whole = ask([&] {
          return a.GetRegionToolLimit(a.GetRegionsRisingAbove(r, true, height), r, nullptr, nullptr, threshold, true,
                                      false);
        });
        same(near, whole);
        if (near.Value < DBL_MAX) ++limited;
        if (near.Error.SideAngleInvolved != 0) ++slopesCounted;
      }
      same(ask([&] { return a.GetRisingNeighbourToolLimit(r, true, height); }),
           ask([&] { return a.GetNeighbourToolLimit(r, a.GetRegionsRisingAbove(r, true, height)); }));
      const Answer groove = ask([&] { return a.GetGrooveToolLimit(r, 0, kNoGroovePosition, height); });
      CPlainScans scans;
      same(groove, ask([&] { return a.GetGrooveToolLimit(r, 0, kNoGroovePosition, height); }));
    }
  EXPECT_GT(limited, 50);
  EXPECT_GT(slopesCounted, 3) << "the comparison must meet walls whose slopes count";
}

// The widths and gaps a limit records against shapely's distance and inward buffer.
TEST_F(ToolLimitsTest, RecordedWidthsAndGapsAgreeWithShapely) {
  TestAssigner& a = Load({Tool(1, 6)});
  const std::vector<std::vector<T2DPoint>> outlines = {
      {{0, 0}, {10, 0}, {10, 60}, {0, 60}},
      {{17, 5}, {30, 5}, {30, 20}, {17, 20}},
      {{0, 70.5}, {10, 70.5}, {5, 90}},
      {{-40, -40}, {-25, -30}, {-33, -12}},
      {{14, 40}, {40, 40}, {40, 47}, {30, 47}, {30, 55}, {14, 55}},
  };
  TRegionList regions;
  for (const auto& outline : outlines) regions.push_back(Outline(outline, kTop));
  const TRegionList others(regions.begin() + 1, regions.end());
  TDGListT<double> recorded;
  double width = 0;
  a.GetRegionToolLimit(others, regions[0], &width, &recorded, 0, false, true);
  const double neighbour = a.GetNeighbourToolLimit(regions[0], others);

  std::ostringstream json;
  json.precision(17);
  json << "{\"outlines\": [";
  for (std::size_t i = 0; i < outlines.size(); ++i) {
    json << (i ? "," : "") << "[";
    for (std::size_t j = 0; j < outlines[i].size(); ++j)
      json << (j ? "," : "") << "[" << outlines[i][j].x << "," << outlines[i][j].y << "]";
    json << "]";
  }
  json << "], \"width\": " << width << ", \"neighbour\": " << neighbour << ", \"recorded\": [";
  for (int i = 0; i < recorded.GetCount(); ++i) json << (i ? "," : "") << *recorded.GetItem(i);
  json << "]}";
  const std::string input = dir.File("limits.json");
  std::ofstream(input) << json.str();
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/millops/tool_limits_check.py", input, answer), 0) << answer;
  EXPECT_EQ(answer, "ok\n");
}

// ---------------------------------------------------------------- walls and corners

TEST_F(ToolLimitsTest, TheContouringLimitCountsAFifthLessUnlessItMatchesTheCorners) {
  struct Case {
    double Corner, Contouring, Limit, Counted;
  };
  const Case cases[] = {
      {20, 25, 20, 20}, {20, 21, 16.8, 16.8}, {20, 20.00005, 20, 20.00005}, {DBL_MAX, 25, 20, 20}, {20, DBL_MAX, 20, DBL_MAX}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Contouring);
    double contouring = c.Contouring;
    EXPECT_NEAR(CMillOperationAssigner::LimitByContouring(c.Corner, contouring), c.Limit, 1e-9);
    EXPECT_NEAR(contouring, c.Counted, 1e-9);
  }
}

TEST_F(ToolLimitsTest, ARoundedPocketIsContouredWithTheMinimumAndItsCornersWithASmallerTool) {
  ToolRow small = Tool(2, 2);
  small.SubType = "F";
  TestAssigner& a = Load({Tool(1, 6), small});
  a.Constants["MinContouringDiam"] = 6;
  Plate();
  CGroup* pocket = RoundedBlock(20, 20, 60, 50, 1.5, 10);
  ASSERT_TRUE(a.BuildContourZones());
  CMillOperationParams* ops = Ops(pocket);
  ASSERT_EQ(ops->GetZoneCount(), 2);
  auto* wall = dynamic_cast<CInnerContourZone*>(ops->GetZoneAt(0));
  auto* corners = dynamic_cast<CInnerCornersZone*>(ops->GetZoneAt(1));
  ASSERT_NE(wall, nullptr);
  ASSERT_NE(corners, nullptr);
  EXPECT_EQ(ops->FMainKind, mzInnerContour);
  EXPECT_NEAR(wall->TopZ, kTop, 1e-9);
  EXPECT_NEAR(wall->ZoneHeight, 10, 1e-9);
  EXPECT_NEAR(wall->MaxToolDiameter, 6, 1e-9) << "raised from the corners' 3 mm";
  EXPECT_EQ(wall->Tool.Code, 1);
  EXPECT_NEAR(wall->RadialWidth, 0.127, 1e-9) << "below 120 Brinell";
  EXPECT_NEAR(corners->MaxToolDiameter, 2.4, 1e-9);
  EXPECT_NEAR(corners->PrevToolDiameter, 6, 1e-6);
  EXPECT_EQ(corners->Tool.Code, 2);
  EXPECT_EQ(ops->GetPlannerError(), "");
}

// A boss's wall is cut down to its foot, the pocket's floor: whatever stands beside it above the
// floor is in the way of its tool, a lower island as much as one as high as the boss (the wall's
// tool passes it at the heights where it stands); a hole sunk in the floor is not.
TEST_F(ToolLimitsTest, ABossWallsToolFitsBesideEveryNeighbourStandingAboveItsFoot) {
  struct Case {
    const char* What;
    double Neighbour;  // its height; the floor is at 10
    int Tool;
  };
  const Case cases[] = {
      {"an island as high as the boss", kTop, 1},
      {"a lower island", 16, 1},
      {"an island barely above the floor", 10.5, 1},
      {"a hole in the floor", 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Top()->ClearAll();
    TestAssigner& a = Load({Tool(1, 6), Tool(2, 12)});
    Plate();
    Block(20, 20, 180, 180, 10);
    CGroup* boss = Block(60, 60, 100, 100, kTop);
    Block(109, 60, 130, 100, c.Neighbour);  // 9 mm beside the boss
    ASSERT_TRUE(a.BuildContourZones());
    auto* wall = dynamic_cast<CVerticalZone*>(Ops(boss)->FindZoneByKind(mzOuterContour));
    ASSERT_NE(wall, nullptr);
    EXPECT_NEAR(wall->ZoneHeight, 10, 1e-9);
    EXPECT_EQ(wall->Tool.Code, c.Tool);
    if (c.Tool == 1) {
      EXPECT_NEAR(wall->MaxToolDiameter, 9, 1e-6) << "the gap";
    }
    EXPECT_EQ(Ops(boss)->GetPlannerError(), "");
  }
}

TEST_F(ToolLimitsTest, ASharpCorneredPocketIsReportedWithoutAToolSearch) {
  TestAssigner& a = Load({Tool(1, 6)});
  a.Constants["MinContouringDiam"] = 6;
  Plate();
  CGroup* pocket = Block(20, 20, 60, 50, 10);
  a.BuildContourZones();
  CMillOperationParams* ops = Ops(pocket);
  ASSERT_EQ(ops->GetZoneCount(), 1);
  EXPECT_FALSE(ops->GetZoneAt(0)->HasTool()) << "a 6 mm tool was there to find";
  EXPECT_EQ(ops->GetZoneAt(0)->MaxToolDiameter, DBL_MAX) << "no limit was set for a search";
  EXPECT_NE(ops->GetPlannerError(), "");
  EXPECT_TRUE(a.FErrorReported);
}

TEST_F(ToolLimitsTest, ASlopedWallAsksAngledToolsAndIsNotRaisedToTheMinimum) {
  ToolRow angular = Tool(2, 2.5, "3", "4");
  angular.Angle = "80";
  angular.SubType = "G";
  TestAssigner& a = Load({Tool(1, 6), angular});
  a.Constants["MinContouringDiam"] = 6;
  Plate();
  CGroup* pocket = RoundedBlock(20, 20, 60, 50, 1.5, 10);
  SetSideAngle(pocket, 100 * kPi / 180);
  a.BuildContourZones();
  CBaseTreatmentZone* wall = Ops(pocket)->GetZoneAt(0);
  EXPECT_NEAR(wall->MaxToolDiameter, 3, 1e-9);
  EXPECT_EQ(wall->Tool.Code, 2) << "an 80 degree angular mill for a 100 degree wall";
}

TEST_F(ToolLimitsTest, TheOutlineGetsARoughingAndAFinishingPassAndALoneRegionItsError) {
  TestAssigner& a = Load({Tool(1, 6), Tool(2, 12)});
  a.Hardness = 150;
  CGroup* plate = Plate();
  a.FMaxLineHeight = kTop;
  CGroup* stray = Block(300, 0, 320, 20, kTop);
  a.BuildContourZones();
  CMillOperationParams* ops = Ops(plate);
  ASSERT_EQ(ops->GetZoneCount(), 2);
  auto* rough = dynamic_cast<CVerticalZone*>(ops->GetZoneAt(0));
  auto* finish = dynamic_cast<CVerticalZone*>(ops->GetZoneAt(1));
  EXPECT_EQ(rough->FullWidth, 1);
  EXPECT_EQ(finish->FullWidth, 0);
  EXPECT_EQ(ops->FMainKind, mzOuterContour);
  EXPECT_NEAR(rough->FinishPassWidth, 0.3048, 1e-9) << "from 120 Brinell on";
  EXPECT_NEAR(rough->ZonePerimeter, 800, 1e-6);
  EXPECT_EQ(Ops(stray)->GetPlannerError(), "DEBUG MESSAGE: Region has no outer, but it is not a bounding region");
  EXPECT_EQ(Ops(stray)->GetZoneCount(), 0);
}

// ---------------------------------------------------------------- stock facing

// The blank's excess above the design is faced off the Top face whole when the bottom is not
// machined (a mill that works the Top view only), half when the bottom will be faced too; the
// Bottom face, planned after the Top, faces what the Top's face zone left. The face mill reaches
// down only as far as it faces and need not plunge.
TEST_F(ToolLimitsTest, TheBlanksExcessIsFacedOffWholeOrSharedWithTheOppositeFace) {
  ToolRow face = Tool(5, 50, "3", "1");
  face.SubType = "F";
  face.OverallLength = "1.5";  // 6.35 mm beyond the chuck: less than the part is high
  face.Shank = face.Upper = "0.75";
  face.CutsZ = "0";
  struct Case {
    const char* What;
    std::uint8_t LastFace;
    std::uint8_t View;
    double TopFaced;  // the Top's face zone's height when the Bottom is planned (0: none)
    double Faced;
  } const cases[] = {
      {"the Top view alone machined", 0, 0, 0, 5.4},
      {"the Bottom faced after the Top", 5, 0, 0, 2.7},
      {"the Bottom after a Top that faced 2 mm", 5, 1, 2, 3.4},
      {"the Bottom after a Top that faced nothing", 5, 1, 0, 5.4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    for (int v = 0; v < 2; ++v) GetMachineView(Design, v)->ClearAll();
    TestAssigner& a = Load({face});
    a.PreCut = a.AllSurfaces = true;
    a.LastFace = c.LastFace;
    // A blank of 1 in, 3 in along y, 4 in along x over a design 20 mm high.
    a.Stock[0] = 1.0;
    a.Stock[1] = 3.0;
    a.Stock[2] = 4.0;
    CGroup* top = Plate();
    if (c.TopFaced > 0) AddZone<CPlainSurfaceZone>(top, mzPlainSurface, kTop + c.TopFaced, c.TopFaced);
    CMachineDrawingContainer* bottom = GetMachineView(Design, 1);
    CGroup* under = bottom->AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{200, 200});
    under->SetLineMachineTool(kMill);
    under->SetHeight(1, kTop);
    under->GetObj(0)->ReplaceMachineParams(new CMillParams(), true);
    a.FViewIndex = static_cast<std::int8_t>(c.View);
    a.FContainer = c.View == 0 ? Top() : bottom;
    a.FOppositeContainer = c.View == 0 ? bottom : Top();
    a.FPartOuterRegion = c.View == 0 ? static_cast<CDrawingPrim*>(top) : under;
    a.FMaxLineHeight = kTop;
    EXPECT_TRUE(a.PlanStockFacing());
    CMillOperationParams* ops = Ops(a.FPartOuterRegion);
    CPlainSurfaceZone* zone = nullptr;
    ASSERT_EQ(ops->GetZoneCount(), 1);
    zone = dynamic_cast<CPlainSurfaceZone*>(ops->GetZoneAt(0));
    ASSERT_NE(zone, nullptr);
    EXPECT_NEAR(zone->TopZ, kTop + c.Faced, 1e-9);
    EXPECT_NEAR(zone->ZoneHeight, c.Faced, 1e-9);
    EXPECT_NEAR(zone->MaxToolDiameter, 200, 1e-9);
    EXPECT_NEAR(zone->Area, 3 * 4 * 25.4 * 25.4, 1e-6) << "the blank's plan";
    EXPECT_NEAR(zone->ZonePerimeter, 800, 1e-6);
    EXPECT_EQ(zone->Tool.Code, 5);
  }
}

// The note that a face keeps the raw material's finish stands only while the blank is exactly as
// high as the design: a thicker blank is faced (or, without a face mill, left as it is), and a
// later planning run takes an earlier run's note off when the blank is no longer as high.
TEST_F(ToolLimitsTest, TheRawFinishNoteStandsOnlyWhileTheBlankIsAsHighAsTheDesign) {
  struct Case {
    const char* What;
    bool AllSurfaces;
    double Stock;
    bool Note;
  };
  const Case cases[] = {{"exactly the design's height", true, kTop / 25.4, true},
                        {"exactly, the opposite face not machined", false, kTop / 25.4, true},
                        {"thicker, the opposite face not machined", false, 2.0, false},
                        {"thicker, no face mill", true, 2.0, false}};
  const std::string start = "Top and Bottom surface will have raw material finish";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Top()->ClearAll();
    TestAssigner& a = Load({Tool(1, 6)});
    a.PreCut = true;
    a.AllSurfaces = c.AllSurfaces;
    a.Stock[0] = c.Stock;
    CGroup* plate = Plate();
    a.FMaxLineHeight = kTop;
    EXPECT_TRUE(a.PlanStockFacing());
    EXPECT_TRUE(a.PlanStockFacing()) << "a second planning run";
    CMillOperationParams* ops = Ops(plate);
    EXPECT_EQ(ops->GetZoneCount(), 0);
    EXPECT_EQ(ops->GetPlannerError(), "");
    EXPECT_FALSE(a.FErrorReported);
    EXPECT_EQ(ops->Text.rfind(start, 0) == 0, c.Note) << ops->Text;
    EXPECT_EQ(ops->Text.find(start, 1), std::string::npos) << "once";
    // The blank made thicker: the next run takes the note off, and leaves another text alone.
    ops->Text = "Deburr.\n" + ops->Text;
    a.Stock[0] = 2.0;
    EXPECT_TRUE(a.PlanStockFacing());
    EXPECT_EQ(ops->Text, "Deburr.\n");
  }
  // Setting off: nothing at all.
  Top()->ClearAll();
  TestAssigner& a = Load({Tool(1, 6)});
  a.Stock[0] = kTop / 25.4;
  CGroup* plate = Plate();
  a.FMaxLineHeight = kTop;
  a.PlanStockFacing();
  EXPECT_EQ(Ops(plate)->Text, "");
}

// ---------------------------------------------------------------- the groove limit

TEST_F(ToolLimitsTest, TheGrooveLimitOfAHoleABossAndAGrooveBelowItsWall) {
  TestAssigner& a = Load({Tool(1, 6)});
  Plate();
  // A drilled 6 mm hole: its drill.
  CCircle* hole = Top()->AddCircleForMachine(kMill, true, 150, 150, 3);
  hole->SetHeight(1, 5);
  hole->ReplaceMachineParams(new CMillParams(), true);
  auto* drill = AddZone<CDrillZone>(hole, mzDrill, kTop, 15);
  drill->Diameter = 6;
  Ops(hole)->FMainKind = mzDrill;
  EXPECT_NEAR(a.GetGrooveToolLimit(hole, 0, kNoGroovePosition, kTop), 5.4, 1e-9);
  EXPECT_EQ(Error().Kind, 2);
  EXPECT_NEAR(a.GetGrooveToolLimit(hole, 0, 0, kTop), 5.4, 1e-9) << "position 0 is not checked in a hole";

  // A boss 8 mm from a higher one.
  CGroup* boss = Block(20, 20, 40, 40, 25);
  CGroup* higher = Block(48, 20, 70, 40, 30);
  EXPECT_NEAR(a.GetGrooveToolLimit(boss, 0, kNoGroovePosition, kTop), 7.2, 1e-6);
  EXPECT_EQ(Error().Kind, 4);
  EXPECT_EQ(Error().Region, boss);
  EXPECT_EQ(Error().SecondRegion, higher);
  EXPECT_NEAR(Error().ActualValue, 8, 1e-6);

  // A groove at 5 in a pocket whose wall ends at 10.
  CGroup* pocket = Block(100, 20, 140, 60, 10);
  AddZone<CInnerContourZone>(pocket, mzInnerContour, kTop, 10);
  EXPECT_EQ(a.GetGrooveToolLimit(pocket, 0, 5, 10), 0.0);
  EXPECT_EQ(Ops(pocket)->GetPlannerError(),
            "Selected line groove reaches 5.00 mm below the foot of its wall. Please raise the groove or make it "
            "narrower. ");
  EXPECT_TRUE(a.FErrorReported);

  // Below the part's bottom is below the wall all the same: a boss's groove at -0.5 under a wall
  // whose foot is at the plate's top.
  CGroup* low = Block(20, 100, 40, 120, kTop + 5);
  AddZone<COuterContourZone>(low, mzOuterContour, kTop + 5, 5);
  EXPECT_EQ(a.GetGrooveToolLimit(low, 0, -0.5, -0.5), 0.0);
  EXPECT_EQ(Ops(low)->GetPlannerError().rfind("Selected line groove reaches 20.50 mm below", 0), 0u)
      << Ops(low)->GetPlannerError();
}

}  // namespace
