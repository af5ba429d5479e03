// The beam-cutter expert: what it registers and in which modes, the small circles it reports
// one by one with the sheet thickness, the machine's thickness limit, the edge finish, the
// material without a cutting speed and the rounding advice for sharp corners and tight arcs.
#include <gtest/gtest.h>

#include <numbers>

#include "drawing/circular.h"
#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "support/beam_fixture.h"

namespace {

// The last three fields of the row in the constructor, 10, 4 and 2, line up with these three
// columns, so adding a column here means adding a value to that row too.
const std::vector<std::string> kColumns{"CUTSPEEDAT_1MM", "CUTSPEEDAT_3MM", "CUTSPEEDAT_6MM"};

// Fixture for a laser cutter with one machine record and one row of cutting speeds. Each test
// draws its shapes, changes the material or the thickness where it needs to, and then runs a
// single check of the expert and compares the errors that come back.
class BeamCutterExpertTest : public BeamTest {
protected:
  // Sets the values the expected numbers below are worked out from: a 2 mm sheet, a 10 mm limit
  // for group 3 and the record's 125. Changing one of them changes messages and radii in several
  // tests.
  BeamCutterExpertTest() {
    // The smallest sheet the machine takes: 0.1 x 0.1 inch, 0.02 inch thick.
    record = &AddFabricatorMachine(8, 12, 60.0, {{34, 125}, {5, 2.54}, {6, 2.54}, {7, 0.5}});
    // Acrylic (group 3) up to 10 mm; cut width 0.2 + 0.05 per mm, so 0.3 mm at 2 mm.
    UseTables(SpeedsTableText("CNCLaserSpeedTable", kColumns, {"12;3;0;10;0.2;0.05;10;4;2"}));
    // Dividing by 25.4 turns 0.25 mm into inches, about 0.00984.
    laserConstants->Defaults["BeamDiameter"] = 0.25 / 25.4;
    SetThickness(2.0);
  }
  RunnableBeamExpert& Expert() { return ExpertOf(*laser); }
  // Collects the drawing items attached to an error in their stored order, so that a test can
  // compare the whole list and notice an extra item as well as a missing one.
  static std::vector<CDrawingPrim*> Lines(const TExpertError& error) {
    std::vector<CDrawingPrim*> lines;
    for (int i = 0; i < error.GetErrorPrimsCount(); ++i) lines.push_back(error.GetErrorPrimRecord(i).Prim);
    return lines;
  }
  // Filled by the constructor through the address of the returned reference; the tests in price
  // mode hand it to PricingBinding.
  PlainRecord* record = nullptr;
};

TEST_F(BeamCutterExpertTest, ItRegistersTheBeamChecksAfterTheSheetOnesAndTheRoundingAdviceAlways) {
  material.MinCornerRadius = 0.0;  // no rounding radius at the first run: registered all the same
  // One expert serves for both the registrations and the expected rows, because each expected
  // method is built from this object's address.
  RunnableBeamExpert& expert = Expert();
  const auto registered = expert.DesignRegistrations();
  ASSERT_GE(registered.size(), 7u);
  // The casts in the rows choose the class through which each method is named.
  // AdviseSeveralDesigns has two rows because its class depends on the mode: ecPlanWarning for
  // normal and price runs, ecWarning for an analysis.
  struct Row {
    TExpertCheckMethod Method;
    TExpertModes Modes;
    std::uint8_t Class;
  } rows[] = {
      {CheckMethod(static_cast<CExpert*>(&expert), &CExpert::CheckSpecificationsSet), NormalAndPriceModes, ecError},
      {CheckMethod(static_cast<CExpert*>(&expert), &CExpert::CheckTolerancesAchievable), NormalAndPriceModes, ecError},
      {CheckMethod(static_cast<CBeamCutterExpert*>(&expert), &CBeamCutterExpert::CheckEdgeFinish), NormalAndPriceModes,
       ecError},
      {CheckMethod(static_cast<CBeamCutterExpert*>(&expert), &CBeamCutterExpert::CheckMaterialCutSpeed),
       NormalAndPriceModes, ecError},
      {CheckMethod(static_cast<CBeamCutterExpert*>(&expert), &CBeamCutterExpert::CheckRoundingRadius), AnalyzeModes,
       ecWarning},
      {CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::AdviseSeveralDesigns), NormalAndPriceModes,
       ecPlanWarning},
      {CheckMethod(static_cast<CSheetExpert*>(&expert), &CSheetExpert::AdviseSeveralDesigns), AnalyzeModes, ecWarning},
  };
  // Only the last seven registrations are compared; with nine, for example, the comparison starts
  // at index 2. The size assertion above keeps this unsigned subtraction from wrapping round.
  const std::size_t first = registered.size() - 7;
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(registered[first + i].Method == rows[i].Method) << "row " << i + 2;
    EXPECT_TRUE(registered[first + i].Modes == rows[i].Modes) << "row " << i + 2;
    EXPECT_EQ(registered[first + i].Class, rows[i].Class) << "row " << i + 2;
  }
  AnsiString name;
  expert.GetGeneralToleranceName(name);
  EXPECT_EQ(name, "cutting accuracy");
}

TEST_F(BeamCutterExpertTest, EachCircleSmallerThanTheBeamsSmallestRadiusIsReportedByItself) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  CCircle* small = Circle(20, 20, 0.8, kThroughCut, mtLaserCutter);
  CCircle* smaller = Circle(40, 20, 0.6, kThroughCut, mtLaserCutter);
  Circle(60, 20, 1.0, kThroughCut, mtLaserCutter);  // exactly the smallest radius: fine
  // An arc of the small radius inside a slot is not tested.
  Top()->AddArcForMachine(mtLaserCutter, true, 40, 45, 0.8, 0, std::numbers::pi);
  // The sizes drawn above depend on this limit: 0.8 and 0.6 lie below 1.0, and the third circle
  // lies exactly on it.
  ASSERT_NEAR(laser->GetMinRadius(), 1.0, 1e-12);
  // Advice of an analysis: reported, the run goes on.
  auto errors = Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]->FErrorClass, ecWarning);
  // Drawing order, which is also the order in which the errors are expected.
  const CCircle* circles[] = {small, smaller};
  for (std::size_t i = 0; i < 2; ++i) {
    // The two lengths of 2.0 agree by coincidence: the first is the sheet thickness, the second
    // the smallest diameter, twice the radius of 1.0.
    EXPECT_EQ(errors[i]->FMessage, "Selected circle may be too small (radius is " +
                                       FormatLengthInDisplayUnitsDefault(circles[i]->Radius) + ") for " +
                                       FormatLengthInDisplayUnitsDefault(2.0) +
                                       " material thickness.\nPlease enlarge diameter to at least " +
                                       FormatLengthInDisplayUnitsDefault(2.0) + " or reduce material thickness.");
    EXPECT_EQ(Lines(*errors[i]), std::vector<CDrawingPrim*>{const_cast<CCircle*>(circles[i])});
  }
}

TEST_F(BeamCutterExpertTest, ASheetThickerThanTheRowsMaxZFailsAndWithoutARowThisStepPasses) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  SetThickness(12.0);
  // A named local, so it lives until the end of the test and spans both runs.
  PricingBinding bind(*laser, record);
  auto errors = Expert().Run(&CExpert::CheckThicknessForHeight, memPrice);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, "Part material thickness (" + FormatLengthInDisplayUnitsDefault(12.0) +
                                     ") is too large.\nConsider decreasing material thickness to at most " +
                                     FormatLengthInDisplayUnitsDefault(10.0) + ".");
  // A material the bound machine has no row for is not limited here.
  material.GroupCode = 4;
  errors = Expert().Run(&CExpert::CheckThicknessForHeight, memPrice);
  // The second run may still report something else, so this looks only for the thickness message
  // and does not ask for an empty list.
  for (TExpertError* error : errors) EXPECT_EQ(error->FMessage.find("is too large"), AnsiString::npos) << error->FMessage;
}

TEST_F(BeamCutterExpertTest, AnEdgeFinishFinerThanTheMachinesFailsAndAnUnspecifiedOnePasses) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  PricingBinding bind(*laser, record);
  struct Case {
    double Finish;  // microns
    bool Passes;
  } cases[] = {{kEdgeFinishNotSpecified, true}, {6.3, true}, {3.2, true}, {0.8, false}};
  for (const Case& c : cases) {
    laser->SetEdgeFinish(c.Finish);
    // Starts as false, so a passing case succeeds only if the run really sets it.
    bool passed = false;
    auto errors = Expert().Run(&CBeamCutterExpert::CheckEdgeFinish, memPrice, &passed);
    EXPECT_EQ(passed, c.Passes) << c.Finish;
    if (!c.Passes) {
      ASSERT_EQ(errors.size(), 1u);
      // The literal 0.8 is enough because it is the only failing case; another failing row would
      // need c.Finish here.
      EXPECT_EQ(errors[0]->FMessage, "Surface finish of cutting edge (" + FormatRoughness(0.8, true) +
                                         ") can not be achieved.\nConsider limiting to " +
                                         FormatRoughness(SnapRoughnessMicrons(125), true) + ".");
    }
  }
}

TEST_F(BeamCutterExpertTest, AMaterialWithoutACuttingSpeedIsNotCompatible) {
  Rectangle(0, 0, 80, 60, kThroughCut, mtLaserCutter);
  // The speeds table has a row for group 3 only, so group 4 finds no cutting speed.
  material.GroupCode = 4;
  material.Name = "Birch plywood";
  // Starts opposite to the expected result; the second run below likewise begins with the false
  // left by the first.
  bool passed = true;
  auto errors = Expert().Run(&CBeamCutterExpert::CheckMaterialCutSpeed, memNormal, &passed);
  EXPECT_FALSE(passed);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage,
            "Material type selected (Birch plywood) is not compatible.\nConsider selecting another material ");
  material.GroupCode = 3;
  Expert().Run(&CBeamCutterExpert::CheckMaterialCutSpeed, memNormal, &passed);
  EXPECT_TRUE(passed);
}

TEST_F(BeamCutterExpertTest, SharpCornersAndTightArcsGetTheRoundingAdviceOfTheCurrentMaterial) {
  // -1: one half-thickness of the 2 mm sheet, 1 mm (the beam's smallest radius is 1 mm too).
  material.MinCornerRadius = -1.0;
  EXPECT_NEAR(Expert().RecommendedRoundingRadius(), 1.0, 1e-12);
  // An outline whose bottom edge is two collinear straights: still four corners.
  CGroup* plate = Polygon({{0, 0}, {40, 0}, {80, 0}, {80, 60}, {0, 60}}, kThroughCut, mtLaserCutter);
  auto errors = Expert().Run(&CBeamCutterExpert::CheckRoundingRadius, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage,
            "Indicated shape(s) contain sharp corner(s) that may not stay sharp.\nConsider ungrouping the line and "
            "using Tools | Corner... to round the corner or changing material type using Job | Material. " +
                FormatLengthInCurrentUnits(1.0, true) + " minimum rounding radius recommended.");
  // The error names the group as a whole, not its single lines.
  EXPECT_EQ(Lines(*errors[0]), std::vector<CDrawingPrim*>{plate});
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < errors[0]->GetErrorPointsCount(); ++i)
    points.emplace_back(errors[0]->GetErrorPoint(i).x, errors[0]->GetErrorPoint(i).y);
  // Sorting by x and then y makes the comparison independent of the order in which corners are
  // reported. The joint at (40, 0) must be absent, since the outline runs straight on there.
  std::sort(points.begin(), points.end());
  EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{0, 0}, {0, 60}, {80, 0}, {80, 60}}));

  // A thicker sheet asks for more: 3 x 4 / 2 = 6 mm.
  material.MinCornerRadius = -3.0;
  SetThickness(4.0);
  EXPECT_NEAR(Expert().RecommendedRoundingRadius(), 6.0, 1e-12);

  // The current material decides: without a rounding radius there is no advice.
  material.MinCornerRadius = 0.0;
  // The sheet is still 4 mm thick and the corners are still sharp, so the zero radius alone
  // silences the advice.
  EXPECT_TRUE(Expert().Run(&CBeamCutterExpert::CheckRoundingRadius, memAnalyze).empty());
}

TEST_F(BeamCutterExpertTest, AnOutlineRoundedTighterThanTheRadiusGetsTheArcAdvice) {
  // Larger than the 2 mm corners drawn below, which is what makes them too tight.
  material.MinCornerRadius = 3.0;
  // A 40 x 20 slot with half-circle ends of radius 10 and a tight outline with corners of 2 mm.
  const double r = 2.0;
  std::vector<CGraphic*> lines;
  auto straight = [&](double x0, double y0, double x1, double y1) {
    lines.push_back(Top()->AddStraightForMachine(mtLaserCutter, true, x0, y0, x1, y1));
  };
  // Adds a quarter circle of radius r that begins at the angle start and turns counter-clockwise.
  auto arc = [&](double cx, double cy, double start) {
    lines.push_back(Top()->AddArcForMachine(mtLaserCutter, true, cx, cy, r, start, std::numbers::pi / 2));
  };
  // The eight pieces run counter-clockwise round a 50 x 30 outline, each starting where the one
  // before ends. This straight ends at (48, 0); the arc about (48, 2) starts there at minus 90
  // degrees and ends at (50, 2), where the next straight begins.
  straight(r, 0, 50 - r, 0);
  arc(50 - r, r, -std::numbers::pi / 2);
  straight(50, r, 50, 30 - r);
  arc(50 - r, 30 - r, 0);
  straight(50 - r, 30, r, 30);
  arc(r, 30 - r, std::numbers::pi / 2);
  straight(0, 30 - r, 0, r);
  arc(r, r, std::numbers::pi);
  CGroup* outline = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  outline->SetLineMachineTool(mtLaserCutter);
  SetKind(outline, kThroughCut);
  auto errors = Expert().Run(&CBeamCutterExpert::CheckRoundingRadius, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  // A result of 0 from rfind with position 0 means that the message begins with this text.
  EXPECT_EQ(errors[0]->FMessage.rfind("Indicated shape(s) contain arc(s) which may not be machined.", 0), 0u)
      << errors[0]->FMessage;
  EXPECT_NE(errors[0]->FMessage.find(FormatLengthInCurrentUnits(3.0, true) + " minimum rounding radius recommended."),
            AnsiString::npos);
  // The arcs meet the straights tangentially, so there is no sharp corner to mark, unlike the four
  // points of the plate in the test before.
  EXPECT_EQ(errors[0]->GetErrorPointsCount(), 0);
}

}  // namespace
