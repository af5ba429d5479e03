// Which regions of a view stand higher or lower than a reference region.
#include "millops/regions_by_height.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/spatial_index.h"

#include "drawing/circular.h"
#include "support/mill_view.h"

namespace {

using List = TRegionList;
const TRegionTypes kMillTypes{kMill, kVacMold};

class RegionsByHeight : public MillViewTest {};

// An outline at 10 with a pocket at 5 that holds a boss at 8.
TEST_F(RegionsByHeight, TheBossOfAPocketIsItsIslandUpToTheBossHeight) {
  Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(10, 10, 60, 60, 5);
  CGroup* boss = Rect(20, 20, 30, 30, 8);
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, 5, kMillTypes), List{boss});
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, -1, kMillTypes), List{boss}) << "the pocket's own height";
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, true, 8, kMillTypes), List{boss});
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, 8, kMillTypes), List{});
  // Hidden or copied from the other side, it is none.
  boss->SetHidden(true);
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, 5, kMillTypes), List{});
  boss->SetHidden(false);
  boss->CopySourceIdent = 3;
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, 5, kMillTypes), List{});
}

// In a pocket at 5: an island at 12 holding a recess at 6 that holds an island at 10, and an
// island at 14 directly in the island at 12.
TEST_F(RegionsByHeight, AnIslandOnAHigherIslandIsCoveredByIt) {
  Rect(0, 0, 200, 200, 20);
  CGroup* pocket = Rect(10, 10, 190, 190, 5);
  CGroup* island12 = Rect(20, 20, 150, 150, 12);
  CGroup* recess6 = Rect(30, 30, 80, 80, 6);
  CGroup* island10 = Rect(40, 40, 50, 50, 10);
  CGroup* island14 = Rect(100, 100, 120, 120, 14);
  EXPECT_EQ(CollectRaisedIslands(&view, pocket, false, 5, kMillTypes), (List{island14, island12}));
  // In the recess the island at 10 is the one.
  EXPECT_EQ(CollectRaisedIslands(&view, recess6, false, -1, kMillTypes), List{island10});
  // Everything nested in the pocket, highest first.
  EXPECT_EQ(ListNestedRegions(&view, pocket, kMillTypes), (List{island14, island12, island10, recess6}));
  // A hidden region is neither listed nor searched below.
  recess6->SetHidden(true);
  EXPECT_EQ(ListNestedRegions(&view, pocket, kMillTypes), (List{island14, island12}));
}

TEST_F(RegionsByHeight, BelowAHeightOnlyRegionsInAnotherRegionOutsideTheReference) {
  CGroup* outline = Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(10, 10, 40, 40, 5);
  CGroup* hole = Rect(20, 20, 30, 30, 2);  // inside the pocket
  CGroup* other = Rect(50, 10, 90, 40, 3);
  CGroup* boss = Rect(60, 20, 70, 30, 9);  // stands in the other pocket
  CGroup* copied = Rect(50, 50, 60, 60, 4);
  copied->CopySourceIdent = 12;
  CGroup* hidden = Rect(70, 50, 80, 60, 4);
  hidden->SetHidden(true);
  Rect(200, 0, 300, 100, 1);  // a part of its own: no region around it
  EXPECT_EQ(CollectRegionsBelowHeight(&view, pocket, false, 10, kMillTypes), (List{other, copied}));
  EXPECT_EQ(CollectRegionsBelowHeight(&view, pocket, false, 4, kMillTypes), (List{other}));
  EXPECT_EQ(CollectRegionsBelowHeight(&view, pocket, true, 4, kMillTypes), (List{other, copied}));
  // The reference's own height by default; the outline is never below anything.
  EXPECT_EQ(CollectRegionsBelowHeight(&view, pocket, false, -1, kMillTypes), (List{other, copied}));
  // Asked of the outline, what is nested in it is left out, but for a copy from the other side,
  // which the nesting passes over.
  EXPECT_EQ(CollectRegionsBelowHeight(&view, outline, false, 100, kMillTypes), List{copied});
  // Asked of the hole, the pocket around it counts.
  EXPECT_EQ(CollectRegionsBelowHeight(&view, hole, false, 10, kMillTypes), (List{pocket, other, copied}));
  (void)boss;
}

TEST_F(RegionsByHeight, AboveAHeightTopLevelRegionsCountAndRecessesDoNot) {
  CGroup* outline = Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(10, 10, 40, 40, 5);
  CGroup* recess = Rect(50, 10, 90, 40, 3);
  CGroup* boss = Rect(60, 20, 70, 30, 9);  // in the recess
  CGroup* copiedBoss = Rect(20, 60, 30, 70, 12);
  copiedBoss->CopySourceIdent = 4;
  CGroup* second = Rect(200, 0, 300, 100, 20);
  EXPECT_EQ(CollectRegionsAboveHeight(&view, pocket, false, -1, kMillTypes), (List{outline, boss, copiedBoss, second}));
  EXPECT_EQ(CollectRegionsAboveHeight(&view, pocket, false, 10, kMillTypes), (List{copiedBoss, second}));
  EXPECT_EQ(CollectRegionsAboveHeight(&view, pocket, true, 10, kMillTypes), (List{outline, copiedBoss, second}));
  // Of those, the ones around the reference.
  EXPECT_EQ(CollectEnclosingRegionsAbove(&view, boss, false, -1, kMillTypes), (List{outline}));
  EXPECT_EQ(CollectEnclosingRegionsAbove(&view, pocket, false, -1, kMillTypes), (List{outline}));
  (void)recess;
}

TEST_F(RegionsByHeight, ARecessRisesToItsRim) {
  CGroup* outline = Rect(0, 0, 100, 100, 10);
  CGroup* recess = Rect(10, 10, 40, 40, 3);
  CGroup* neighbour = Rect(50, 10, 90, 40, 4);
  CGroup* copied = Rect(50, 50, 60, 60, 30);
  copied->CopySourceIdent = 9;
  // Both rims lie at 10: nothing rises above the recess's rim unless equal counts.
  EXPECT_EQ(CollectRegionsRisingAbove(&view, recess, false, -1, kMillTypes), List{});
  EXPECT_EQ(CollectRegionsRisingAbove(&view, recess, true, -1, kMillTypes), (List{outline, neighbour}));
  // A level given: the neighbour's rim rises above 5.
  EXPECT_EQ(CollectRegionsRisingAbove(&view, recess, false, 5, kMillTypes), (List{outline, neighbour}));
}

// A planning run's kept tops answer the rising questions from the highest region down: asked of
// every region at levels around every height, they answer as every region asked is, and as the
// plain scans do; a region drawn meanwhile is found (the tops follow the maps).
TEST_F(RegionsByHeight, KeptTopsAnswerTheRisingQuestionsAsEveryRegionAsked) {
  Rect(0, 0, 200, 100, 10);
  CGroup* pocket = Rect(10, 10, 90, 90, 5);
  Rect(20, 20, 40, 40, 8);                     // a boss in the pocket
  CGroup* recess = Rect(50, 20, 80, 40, 2);    // a recess in the pocket, rim at 5
  Rect(60, 25, 70, 35, 12);                    // an island in the recess, above everything but one
  CGroup* beside = Rect(110, 10, 190, 90, 7);  // a pocket beside it
  CGroup* hidden = Rect(120, 20, 140, 40, 15);
  hidden->SetHidden(true);
  CGroup* copied = Rect(150, 20, 170, 40, 30);
  copied->CopySourceIdent = 9;
  Rect(300, 0, 400, 100, 10);                  // a second part
  Rect(310, 10, 330, 30, 10);                  // level with it
  Circle(45, 60, 5, 1, kVacMold);              // a hole of another listed machine in the pocket
  std::vector<CDrawingPrim*> references;
  for (const std::uint8_t type : kMillTypes)
    for (int i = 0; i < view.GetRegionCount(type); ++i) references.push_back(view.GetRegion(type, i));
  ASSERT_EQ(references.size(), 11u);
  const std::vector<double> levels{-1, 0, 1, 2, 4.9999999999, 5, 7, 8, 10, 10.0000000001, 12, 14, 40};

  struct TAnswer {
    List Rising;
    bool Any;
  };
  const auto answers = [&] {
    std::vector<TAnswer> all;
    for (CDrawingPrim* reference : references)
      for (const double level : levels)
        for (const bool inclusive : {false, true})
          all.push_back({CollectRegionsRisingAbove(&view, reference, inclusive, level, kMillTypes),
                         AnyRegionRisingAbove(&view, reference, inclusive, level, kMillTypes)});
    return all;
  };
  const std::vector<TAnswer> asked = answers();
  std::vector<TAnswer> plain;
  {
    CPlainScans scans;
    plain = answers();
  }
  std::vector<TAnswer> kept;
  {
    const std::shared_ptr<void> run = KeepRegionTops();
    kept = answers();
    // The island at 12 rises above 11 for the pocket beside, not for the recess it stands in.
    EXPECT_TRUE(AnyRegionRisingAbove(&view, beside, false, 11, kMillTypes));
    EXPECT_FALSE(AnyRegionRisingAbove(&view, recess, false, 11, kMillTypes));
    CGroup* tower = Rect(92, 92, 98, 98, 50);
    EXPECT_EQ(CollectRegionsRisingAbove(&view, pocket, false, 20, kMillTypes), List{tower});
  }
  ASSERT_EQ(kept.size(), asked.size());
  int differing = 0;
  for (std::size_t i = 0; i < asked.size(); ++i) {
    const std::size_t reference = i / (levels.size() * 2), level = i / 2 % levels.size();
    SCOPED_TRACE("reference " + std::to_string(reference) + ", level " + std::to_string(levels[level]) +
                 (i % 2 != 0 ? ", inclusive" : ""));
    EXPECT_EQ(kept[i].Rising, asked[i].Rising);
    EXPECT_EQ(kept[i].Rising, plain[i].Rising);
    EXPECT_EQ(kept[i].Any, !asked[i].Rising.empty());
    EXPECT_EQ(asked[i].Any, !asked[i].Rising.empty());
    differing += kept[i].Rising != asked[i].Rising ? 1 : 0;
    if (differing > 5) break;
  }
}

TEST_F(RegionsByHeight, RaisedRegionsInsideSearchDeeperWhenAllAreTooLow) {
  Rect(0, 0, 100, 100, 10);
  CGroup* pocket = Rect(10, 10, 90, 90, 5);
  CGroup* hole = Rect(20, 20, 80, 80, 2);
  // An island below the pocket, in the hole, inside a line of another machine: the regions of
  // any machine lead down to it.
  Circle(45, 45, 8, 7, kLaser);
  CGroup* island = Rect(40, 40, 50, 50, 4);
  EXPECT_EQ(CollectRaisedRegionsInside(&view, pocket, false, -1, kMillTypes), List{island});
  // At a height given, a deeper reference asks the same of fewer regions.
  EXPECT_EQ(CollectRaisedRegionsInside(&view, pocket, false, 5, kMillTypes), List{});
  EXPECT_EQ(CollectRaisedRegionsInside(&view, pocket, false, 3, kMillTypes), List{island});
  EXPECT_EQ(CollectRaisedRegionsInside(&view, hole, false, -1, kMillTypes), List{island});
  // A region without a mill region around it counts whatever the height of the one it lies in.
  CGroup* plate = Rect(200, 0, 300, 100, 1);
  CGroup* table = Rect(150, -50, 350, 150, 0, kLaser);
  EXPECT_EQ(CollectRaisedRegionsInside(&view, table, false, 0.5, kMillTypes), List{plate});
}

constexpr double kPi = std::numbers::pi;

// A pocket drawn as one arc of a whole turn encloses its islands as the same circle does: the
// islands standing in it are found, and it is the region round them.
TEST_F(RegionsByHeight, AnOutlineOfOneWholeArcNestsItsIslandsAsACircle) {
  Rect(0, 0, 100, 100, 20);
  CArc* pocket = view.AddArcForMachine(kMill, true, 50, 50, 30, 0.7, 2 * kPi);
  pocket->SetHeight(1, 10);
  CCircle* boss = Circle(50, 50, 7, 20);
  CGroup* island = Rect(60, 30, 66, 36, 16);
  EXPECT_EQ(CollectRaisedRegionsInside(&view, pocket, false, -1, kMillTypes), (List{boss, island}));
  EXPECT_EQ(view.GetOuterRegionOfAny(boss), pocket);
  EXPECT_EQ(view.GetOuterRegionOf(island), pocket);
  // An arc short of a whole turn bounds nothing.
  CArc* open = view.AddArcForMachine(kMill, true, 250, 50, 30, 0.7, 2 * kPi - 0.01);
  open->SetHeight(1, 10);
  Rect(200, 0, 300, 100, 20);
  Circle(250, 50, 7, 20);
  EXPECT_EQ(CollectRaisedRegionsInside(&view, open, false, -1, kMillTypes), List{});
}

}  // namespace
