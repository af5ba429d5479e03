// The press brake's expert: its checks with their modes and classes; the shape check
// that a grouped bend line stops; the bend-end check with its question and repair (the user's
// line moved on the main thread, No, without asking, a failed repair) and its warning while no
// part geometry is installed; the first crossing pair only; the radius against the standard
// radii, the thickness and the press's least radius; the spacing of bends by their angle; the
// analysis's angles, structure and Model Bends notice; the matchbox case per fabricator with one
// folding test per validation; and the distances the checks quote against shapely.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "common/python_output.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "support/bender_expert_fixture.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180.0;

AnsiString Mm(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

TEST_F(BenderExpertTest, ItRegistersTheBendChecksAfterTheCommonOnes) {
  RunnableBenderExpert& expert = Expert();
  const auto registered = expert.DesignRegistrations();
  constexpr TExpertModes kM1{memNormal, memPrice, mem3DCanBeShown};
  constexpr TExpertModes kM2{memNormal, memPrice};
  constexpr TExpertModes kM3{memAnalyze};
  struct Expected {
    bool (CBenderExpert::*Method)();
    TExpertModes Modes;
    std::uint8_t Class;
  };
  const Expected tail[] = {
      {&CBenderExpert::CheckBendLineShapes, kM1, ecError},       {&CBenderExpert::CheckBendLineLength, kM2, ecError},
      {&CBenderExpert::CheckBendLinesIntersect, kM1, ecError},   {&CBenderExpert::CheckCoincidingBendLines, kM1, ecError},
      {&CBenderExpert::CheckMaterialThickness, kM2, ecError},    {&CBenderExpert::CheckRadiusSet, kM2, ecError},
      {&CBenderExpert::CheckRadiusForThickness, kM1, ecError},   {&CBenderExpert::CheckMinRadius, kM2, ecError},
      {&CBenderExpert::CheckBendsInLineWithEdge, kM1, ecError},  {&CBenderExpert::CheckMatchboxBending, kM2, ecError},
      {&CBenderExpert::CheckModelBendsNotice, kM3, ecNotice},    {&CBenderExpert::CheckBendStructure, kM3, ecWarning},
      {&CBenderExpert::CheckBendAngles, kM3, ecWarning},         {&CBenderExpert::CheckDistanceToEdge, kM3, ecWarning},
      {&CBenderExpert::CheckDistanceBetweenBends, kM3, ecWarning}, {&CBenderExpert::CheckDistanceToHoles, kM3, ecWarning},
      {&CBenderExpert::CheckBendEndsJudged, kM3, ecWarning},
  };
  constexpr std::size_t kCount = std::size(tail);
  ASSERT_GT(registered.size(), kCount);
  const std::size_t first = registered.size() - kCount;
  for (std::size_t i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(registered[first + i].Method == CheckMethod(static_cast<CBenderExpert*>(&expert), tail[i].Method));
    EXPECT_TRUE(registered[first + i].Modes == tail[i].Modes);
    EXPECT_EQ(registered[first + i].Class, tail[i].Class);
  }
  // The common outline checks do not ask bend lines to be enclosed by an outline of their own,
  // and no bend line is a line of the general line checks.
  CGraphic* bend = BendLine(0, 30, 100, 30);
  EXPECT_FALSE(expert.AcceptsItem(bend));
  EXPECT_TRUE(expert.GetMachineSwitches()[0]);
  EXPECT_EQ(expert.FindCheck(&CBenderExpert::CheckMatchboxBending)->FCache, &expert.GetMatchboxCache());
}

TEST_F(BenderExpertTest, AGroupedBendLineStopsTheShapeCheckAndTheDefinitionsBeforeIt) {
  Rectangle(0, 0, 100, 60);
  BendLine(0, 20, 100, 20);
  std::vector<CGraphic*> pair{Top()->AddStraightForMachine(mtBending, true, 0, 40, 100, 40),
                              Top()->AddStraightForMachine(mtBending, true, 50, 0, 50, 60)};
  CGroup* grouped = Top()->NewGroupFromItems(pair.data(), 2);
  grouped->SetLineMachineTool(mtBending);
  BendLine(0, 50, 100, 50);

  bool passed = true;
  const auto errors = Run(&CBenderExpert::CheckBendLineShapes, memNormal, &passed);
  EXPECT_FALSE(passed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, "Error: Bend lines can not be grouped.\nPlease apply the Ungroup command to the selection.");
  EXPECT_EQ(Prims(errors[0]), std::vector<CDrawingPrim*>{grouped});

  // Built without reporting, the definitions hold only the lines listed before the group.
  RunnableBenderExpert& expert = Expert();
  expert.BeginRun(memNormal);
  const TBendLineDefsList& defs = expert.GetBendLineDefs();
  const std::vector<CDrawingPrim*>& lines = expert.GetBendLines();
  ASSERT_EQ(lines.size(), 3u);
  const auto at = std::find(lines.begin(), lines.end(), static_cast<CDrawingPrim*>(grouped));
  ASSERT_NE(at, lines.end());
  ASSERT_EQ(defs.size(), static_cast<std::size_t>(at - lines.begin()));
  for (std::size_t i = 0; i < defs.size(); ++i) EXPECT_EQ(static_cast<CDrawingPrim*>(defs[i].BendLine), lines[i]);
  expert.EndRun();
}

TEST_F(BenderExpertTest, WithoutThePartGeometryTheBendEndsCouldNotBeChecked) {
  Rectangle(0, 0, 100, 60);
  CGraphic* shortLine = BendLine(10, 30, 90, 30);
  for (std::uint8_t mode : {memNormal, memPrice}) {
    SCOPED_TRACE(static_cast<int>(mode));
    bool passed = false;
    const auto errors = Run(&CBenderExpert::CheckBendLineShapes, mode, &passed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->FMessage, "Bend line ends could not be checked in this build.");
    EXPECT_EQ(errors[0]->FErrorClass, ecPlanWarning);
    EXPECT_EQ(Prims(errors[0]), std::vector<CDrawingPrim*>{shortLine});
    // A warning: the validation goes on, but never as if the ends had been checked.
    EXPECT_TRUE(passed);
  }
  EXPECT_TRUE(dialogs.Questions.empty());
  // An analysis, whose checks pass over such a line, names it too.
  const auto analysis = Run(&CBenderExpert::CheckBendEndsJudged, memAnalyze);
  ASSERT_EQ(analysis.size(), 1u);
  EXPECT_EQ(analysis[0]->FMessage, "Bend line ends could not be checked in this build.");
  EXPECT_EQ(analysis[0]->FErrorClass, ecWarning);
  PlainBendGeometry geometry;
  ScopedBendGeometry installed(&geometry);
  EXPECT_TRUE(Run(&CBenderExpert::CheckBendEndsJudged, memAnalyze).empty()) << "judged by the geometry";
}

struct EndRepairCase {
  const char* Name;
  bool Yes;
  bool WithoutAsking;
  bool RepairWorks;
  int Questions;
  bool Moved;
  bool Corrected;
  bool RepairMovesNothing = false;  // the repair answers true and leaves the line where it was
};

class BendEndRepairTest : public BenderExpertTest, public ::testing::WithParamInterface<EndRepairCase> {};

TEST_P(BendEndRepairTest, TheUsersOwnLineIsMovedOntoTheEdges) {
  const EndRepairCase& c = GetParam();
  Rectangle(0, 0, 100, 60);
  auto* line = dynamic_cast<CStraight*>(static_cast<CDrawingPrim*>(BendLine(10, 30, 90, 30)));
  ASSERT_NE(line, nullptr);
  // The expert examines the manufacturing copy, as a validation does.
  std::unique_ptr<CCollectionDrawingContainer> copy(design->CreateManufacturingCopy(0, true));
  job.Part.Manufacturing = copy.get();
  PlainBendGeometry geometry;
  geometry.RepairWorks = c.RepairWorks;
  geometry.RepairStart = c.RepairMovesNothing ? T2DPoint{10, 30} : T2DPoint{0, 30};
  geometry.RepairEnd = c.RepairMovesNothing ? T2DPoint{90, 30} : T2DPoint{100, 30};
  ScopedBendGeometry installed(&geometry);
  dialogs.Yes = c.Yes;
  std::unique_ptr<TBendCorrectionWithoutAskingScope> quiet;
  if (c.WithoutAsking) quiet = std::make_unique<TBendCorrectionWithoutAskingScope>();

  RunnableBenderExpert& expert = Expert();
  expert.UseManufacturingCopy();
  const auto errors = expert.Run(&CBenderExpert::CheckBendLineShapes, memNormal);

  EXPECT_EQ(static_cast<int>(dialogs.Questions.size()), c.Questions);
  if (c.Questions > 0) {
    EXPECT_EQ(dialogs.Questions[0], "Error: Bend line ends do not end at edges. Correct automatically?");
  }
  ASSERT_FALSE(errors.empty());
  // The message says what was measured: each end 10 mm short of the plate's edge.
  EXPECT_EQ(errors[0]->FMessage, "Error: Bend line ends do not end at edges: its start lies " + Mm(10) +
                                     " and its end " + Mm(10) + " from the nearest edge of the part.\nPlease correct "
                                     "the design.");
  const bool asked = c.Yes || c.WithoutAsking;
  EXPECT_EQ(geometry.Adjusted, asked ? line : nullptr) << "the user's line, not the copy's";
  if (asked) {
    EXPECT_TRUE(geometry.AdjustedOnMainThread);
  }
  const bool moved = line->GetStartPoint().x == 0.0 && line->GetEndPoint().x == 100.0;
  EXPECT_EQ(moved, c.Moved);
  EXPECT_EQ(errors.back()->FCorrected, c.Corrected);
  if (!c.Yes && !c.WithoutAsking) {
    EXPECT_FALSE(errors.back()->FVisible) << "declined";
  }
  EXPECT_FALSE(BendCorrectionWithoutAsking.load() && !c.WithoutAsking);
}

INSTANTIATE_TEST_SUITE_P(Answers, BendEndRepairTest,
                         ::testing::Values(EndRepairCase{"Yes", true, false, true, 1, true, true},
                                           EndRepairCase{"No", false, false, true, 1, false, false},
                                           EndRepairCase{"WithoutAsking", false, true, true, 0, true, true},
                                           EndRepairCase{"FailedRepair", true, false, false, 1, false, false},
                                           // Nothing moved: not marked corrected, so the question
                                           // does not come again and again.
                                           EndRepairCase{"RepairMovingNothing", true, false, true, 1, false, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BenderExpertTest, OnlyTheFirstCrossingPairIsReported) {
  Rectangle(0, 0, 100, 100);
  CGraphic* a = BendLine(0, 50, 100, 50);
  CGraphic* b = BendLine(50, 0, 50, 100);
  BendLine(30, 0, 30, 100);
  const auto errors = Run(&CBenderExpert::CheckBendLinesIntersect);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, "Error: Bend lines intersect.\nPlease revise the design.");
  EXPECT_EQ(Prims(errors[0]), (std::vector<CDrawingPrim*>{a, b}));
}

TEST_F(BenderExpertTest, TheRadiusMustBeStandardAndFitTheThicknessAndThePress) {
  struct Case {
    double Radius;
    double Thickness;
    double PressLeast;
    bool (CBenderExpert::*Check)();
    AnsiString Message;  // empty: passes
  };
  const Case cases[] = {
      {1.50005, 2, 0.5, &CBenderExpert::CheckRadiusSet, ""},
      {1.6, 2, 0.5, &CBenderExpert::CheckRadiusSet,
       "Error: Bend radius not set.\nPlease specify using Job | Settings | Specifications: Bend."},
      {0.5, 1, 0.5, &CBenderExpert::CheckRadiusForThickness, ""},
      {0.5, 4, 0.5, &CBenderExpert::CheckRadiusForThickness,
       "Error: Bend radius too small to bend for material thickness specified.\nPlease choose radius value above " +
           Mm(1) + " using Job | Settings | Specifications: Bend."},
      {1, 4, 0.5, &CBenderExpert::CheckRadiusForThickness, ""},
      {7, 40, 0.5, &CBenderExpert::CheckRadiusForThickness,
       "Error: Bend radius too small to bend for material thickness specified.\nPlease limit material thickness to " +
           Mm(40) + " using Job | Material."},
      {1, 2, 2, &CBenderExpert::CheckMinRadius,
       "Bend radius specified (" + Mm(1) + ") is too small.\nConsider increasing to " + Mm(2) +
           " using Job | Settings | Specifications: Bend."},
      {2, 2, 2, &CBenderExpert::CheckMinRadius, ""},
  };
  Rectangle(0, 0, 100, 60);
  BendLine(0, 30, 100, 30);
  Expert().SetShowHints(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Message.empty() ? "passes" : c.Message);
    testBender->FBendRadius = c.Radius;
    SetThickness(c.Thickness);
    PlainRecord& record = AddPress(50 + static_cast<int>(&c - cases), {{48, c.PressLeast}});
    Bind(record);
    Expert().SetShowHints(true);
    bool passed = false;
    const auto errors = Run(c.Check, memNormal, &passed);
    if (c.Message.empty()) {
      EXPECT_TRUE(passed);
      EXPECT_TRUE(errors.empty());
    } else {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0]->FMessage, c.Message);
    }
  }
}

TEST_F(BenderExpertTest, BendsOfOnePartAreSpacedByTheirAngleAndNeverComparedAcrossParts) {
  // t = 2: parallel 5t = 10, perpendicular 2t = 4, 45 degrees 3.5t = 7. Bends that do not cross
  // meet a narrow notch from the top whose floor is at the given height.
  struct Case {
    const char* Name;
    double Floor;  // the notch's floor; 0: a plain plate
    std::vector<double> First, Second;  // x0, y0, x1, y1
    double Distance;
    double Required;
    bool Notch;
  };
  const Case cases[] = {
      {"parallel, too close", 0, {0, 50, 200, 50}, {0, 59, 200, 59}, 9, 10, false},
      {"parallel, far enough", 0, {0, 50, 200, 50}, {0, 60, 200, 60}, 0, 0, false},
      {"perpendicular, too close", 47, {0, 50, 98, 50}, {100, 0, 100, 47}, std::sqrt(13.0), 4, true},
      {"perpendicular, far enough", 46, {0, 50, 98, 50}, {100, 0, 100, 46}, 0, 0, false},
      {"at 45 degrees, too close", 47, {0, 50, 98, 50}, {53, 0, 100, 47}, std::sqrt(13.0), 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshDesign();
    if (c.Floor == 0)
      Rectangle(0, 0, 200, 100);
    else
      Polygon({{0, 0}, {200, 0}, {200, 100}, {102, 100}, {102, c.Floor}, {98, c.Floor}, {98, 100}, {0, 100}});
    CGraphic* a = BendLine(c.First[0], c.First[1], c.First[2], c.First[3]);
    CGraphic* b = BendLine(c.Second[0], c.Second[1], c.Second[2], c.Second[3]);
    const auto errors = Run(&CBenderExpert::CheckDistanceBetweenBends, memAnalyze);
    if (c.Required == 0) {
      EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]->FMessage);
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    AnsiString expected = "Selected bend lines may be too close to each other (" + Mm(c.Distance) +
                          ").\nConsider increasing distance to " + Mm(c.Required) + " given " + Mm(2) +
                          " material thickness.";
    if (c.Notch)
      expected += " If the bends are perpendicular and meet at a notch you can resolve this simply by making the notch "
                  "larger.";
    EXPECT_EQ(errors[0]->FMessage, expected);
    EXPECT_EQ(Prims(errors[0]), (std::vector<CDrawingPrim*>{a, b}));
  }
  // Two parts side by side, each with one bend 2 mm from the other's: not compared.
  FreshDesign();
  Rectangle(0, 0, 100, 100);
  Rectangle(101, 0, 200, 100);
  BendLine(0, 50, 100, 50);
  BendLine(101, 50, 200, 50);
  EXPECT_TRUE(Run(&CBenderExpert::CheckDistanceBetweenBends, memAnalyze).empty());
}

TEST_F(BenderExpertTest, AnAnalysisWarnsOfAnglesAndStructureAndAlwaysNamesModelBends) {
  testBender->FMinBendAngle = 10;
  testBender->FMaxBendAngle = 180;
  Rectangle(0, 0, 200, 100);
  BendLine(0, 20, 200, 20, -120 * kDegree);
  CGraphic* small = BendLine(0, 40, 200, 40, 5 * kDegree);
  const auto angles = Run(&CBenderExpert::CheckBendAngles, memAnalyze);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_EQ(angles[0]->FMessage, "Selected bend line may have insufficient bend angle (" + FormatAngleFromDegrees(5) +
                                     ").\nConsider bending at least " + FormatAngleFromDegrees(10) + ".");
  EXPECT_EQ(Prims(angles[0]), std::vector<CDrawingPrim*>{small});

  // Three lengths pass (corner bends from the left edge to the bottom edge differ in length);
  // a fourth distinct length warns once for the part, a fifth adds nothing.
  FreshDesign();
  Rectangle(0, 0, 200, 100);
  BendLine(0, 10, 10, 0);
  BendLine(0, 20, 20, 0);
  BendLine(200, 90, 190, 100);  // the first length again
  BendLine(0, 60, 200, 60);
  EXPECT_TRUE(Run(&CBenderExpert::CheckBendStructure, memAnalyze).empty());
  BendLine(0, 30, 30, 0);
  BendLine(0, 40, 40, 0);
  const auto structure = Run(&CBenderExpert::CheckBendStructure, memAnalyze);
  ASSERT_EQ(structure.size(), 1u);
  EXPECT_EQ(structure[0]->FMessage,
            "Your bending structure may be impractical.\nThe Tessaline review staff will inform you upon receipt of your "
            "order.");

  for (int run = 0; run < 2; ++run) {
    const auto notice = Run(&CBenderExpert::CheckModelBendsNotice, memAnalyze);
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0]->FMessage,
              "It is recommended to use the Job | Model Bends command to check your design from a side view.");
  }
}

TEST_F(BenderExpertTest, ABlockedWorkpieceNeedsAMatchboxPressAndIsFoldedOncePerValidation) {
  Rectangle(0, 0, 100, 60);
  BendLine(0, 20, 100, 20);
  const AnsiString blockedText =
      "Your bending structure requires special bending equipment because the workpiece will be blocked by the tool "
      "during conventional bending.\nConsider revising your design";

  // No part geometry: the press without matchbox bends cannot be judged.
  {
    bool passed = false;
    const auto errors = Run(&CBenderExpert::CheckMatchboxBending, memNormal, &passed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->FMessage, "Matchbox bending could not be checked in this build.");
    EXPECT_TRUE(passed);
  }

  PlainBendGeometry geometry;
  geometry.Blocked = true;
  ScopedBendGeometry installed(&geometry);
  struct Case {
    double Matchbox;
    bool Reports;
  };
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
    SCOPED_TRACE(c.Matchbox);
    Bind(AddPress(60 + static_cast<int>(c.Matchbox), {{49, c.Matchbox}}));
    const auto errors = Run(&CBenderExpert::CheckMatchboxBending);
    EXPECT_EQ(errors.size(), c.Reports ? 1u : 0u);
    if (c.Reports && !errors.empty()) {
      EXPECT_EQ(errors[0]->FMessage, blockedText);
    }
  }
  EXPECT_DOUBLE_EQ(geometry.LastToolWidth, 0.75 * 25.4);

  // Over several fabricators with the caches on, one folding test answers them all, and the
  // bender keeps the answer for the price.
  RunnableBenderExpert& expert = Expert();
  expert.EnableCaching();
  geometry.Collisions = 0;
  testBender->FBendRadius = 2.0;  // a new design state
  for (int id : {71, 72, 73}) {
    Bind(AddPress(id, {{49, id == 72 ? 1.0 : 0.0}}));
    Run(&CBenderExpert::CheckMatchboxBending);
  }
  EXPECT_EQ(geometry.Collisions, 1);
  EXPECT_TRUE(testBender->FToolBlocked);
  expert.DisableCaching();
}

TEST_F(BenderExpertTest, TheDistancesTheChecksQuoteAgreeWithShapely) {
  SetThickness(4.0);  // 3t = 12 from edges and holes, 5t = 20 between parallel bends
  Polygon({{0, 0}, {120, 0}, {120, 80}, {70, 80}, {70, 70}, {50, 70}, {50, 80}, {0, 80}});
  Rectangle(26, 46, 34, 54);  // a square hole
  BendLine(0, 8, 120, 8);
  BendLine(0, 40, 120, 40);
  BendLine(0, 57, 120, 57);
  RunnableBenderExpert& expert = Expert();
  expert.BeginRun(memAnalyze);
  TBendLineDefsList defs = expert.GetBendLineDefs();
  ASSERT_EQ(defs.size(), 3u);
  const TErrorBendLineDistList close = expert.FindCloseBendLines(defs, 4.0, 2, 5, false);
  expert.EndRun();
  const auto edge = Run(&CBenderExpert::CheckDistanceToEdge, memAnalyze);
  const auto holes = Run(&CBenderExpert::CheckDistanceToHoles, memAnalyze);

  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/forming/bend_distances_check.py";
  const std::string input = std::string(std::getenv("TEST_TMPDIR")) + "/bend_distances.txt";
  {
    std::ofstream out(input);
    out << "outline 0 0 120 0 120 80 70 80 70 70 50 70 50 80 0 80\n"
        << "hole 26 46 34 46 34 54 26 54\n"
        << "bend 0 8 120 8\n"
        << "bend 0 40 120 40\n"
        << "bend 0 57 120 57\n";
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(script, input, answer), 0) << answer;
  // Per line: "pair i j distance", "hole i distance", "edge i reach".
  std::istringstream lines(answer);
  std::string kind;
  std::vector<double> pairs, holeDistances, reaches;
  while (lines >> kind) {
    int i = 0, j = 0;
    double value = 0;
    if (kind == "pair") {
      lines >> i >> j >> value;
      if (value < 20 - 0.0001) pairs.push_back(value);
    } else if (kind == "hole") {
      lines >> i >> value;
      if (value < 12 - 0.0001) holeDistances.push_back(value);
    } else if (kind == "edge") {
      lines >> i >> value;
      if (value < 12 - 0.0001) reaches.push_back(value);
    }
  }
  ASSERT_EQ(close.size(), pairs.size()) << answer;
  for (std::size_t k = 0; k < close.size(); ++k) EXPECT_NEAR(close[k].Distance, pairs[k], 0.0001);
  ASSERT_EQ(holes.size(), holeDistances.size()) << answer;
  for (std::size_t k = 0; k < holes.size(); ++k)
    EXPECT_NE(holes[k]->FMessage.find("(" + Mm(holeDistances[k]) + ")"), std::string::npos) << holes[k]->FMessage;
  ASSERT_EQ(edge.size(), reaches.size()) << answer;
  for (std::size_t k = 0; k < edge.size(); ++k)
    EXPECT_NE(edge[k]->FMessage.find("(" + Mm(reaches[k]) + ")"), std::string::npos) << edge[k]->FMessage;
}

}  // namespace
