// The extrusion's expert, check by check: what it registers and in which modes; the missing
// length in Normal, Price and 3D but not in an analysis; the press's length limits at their
// tolerance with the Settings command; the area against the press's limits for the material;
// radii, walls and gaps at the material's limits (distances also against shapely, the error
// point halfway between the nearest points); and walls too thick to cool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>

#include "common/python_output.h"
#include "drawing/circular.h"
#include "foundation/unit_text.h"
#include "forming/extrusion_expert.h"
#include "regions/region_analyzer.h"
#include "regions/region_thickness.h"
#include "sheet/support/runnable_expert.h"
#include "support/extrusion_fixture.h"

namespace {

// Runs the extrusion expert's checks one at a time on small drawn profiles and compares the errors
// they leave with texts, points and curves worked out beforehand. The expert is reached through a
// chain: the test extrusion makes a test run, and that run's factory makes an expert whose checks
// can be called by method. Each test draws regions, sets the length, material or area limits the
// check depends on, and calls Check. The material's factors and the area records are in inches and
// square inches, the drawing in millimetres, so expected figures carry 25.4 or 645.16. A test with
// several profiles starts a fresh design between them.
constexpr double kPi = std::numbers::pi;

// Adds nothing of its own: running by method comes from CRunnableExpert, and the checks executed
// are those of the real CExtrusionExpert beneath it.
class RunnableExtrusionExpert : public CRunnableExpert<CExtrusionExpert> {
public:
  using CRunnableExpert<CExtrusionExpert>::CRunnableExpert;
};

// The run with an expert the tests run check by check.
class TestRun : public CExtrusionRun {
public:
  // The factory is set in the constructor's body, after the base constructor has finished, so it
  // stands over anything the base put there. The cast in Expert() succeeds because the run's
  // expert is made here.
  TestRun(IMachineOwner& owner, std::int32_t mti) : CExtrusionRun(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableExtrusionExpert>(machine); };
  }
};

class TestExtrusion : public CExtrusion {
public:
  using CExtrusion::CExtrusion;

protected:
  // Makes the run as a TestRun and the die as the ordinary tool. The two table numbers come from
  // the composite, so the halves keep the ids they have outside the tests.
  void CreateSubMachines() override {
    FRunMachine = NewMachine<TestRun>(*FOwner, TableRunMTI());
    FToolMachine = NewMachine<CExtrusionTool>(*FOwner, TableToolMTI());
  }
};

class ExtrusionExpertTest : public ExtrusionTest {
protected:
  // Replaces the fixture's extrusion and then enters the new object in the shop, the works and the
  // part's machines. All three hold plain pointers, so each must be set again after the
  // assignment; one left out would still point to the machine that was replaced.
  ExtrusionExpertTest() {
    extrusion = NewMachine<TestExtrusion>(owner, 5);
    owner.Shop[mtExtrusion] = extrusion.get();
    works.Machines[mtExtrusion] = extrusion.get();
    owner.SetPartMachines({extrusion.get()});
    TRawMaterial& aluminium = owner.Materials[1];
    aluminium.Ex_ThinFactor = 0.1;        // 2.54 mm walls and gaps
    aluminium.Ex_FatFactor = 0.5;         // 12.7 mm circles must not fit
    aluminium.Ex_MinFilletRadius = 0.02;  // 0.508 mm radii
    owner.RawMaterial = &aluminium;
    // The area records in these tests are matched by this press number: one under 16 applies, one
    // under 48 counts as no record at all.
    BindPress(16);
  }

  // Returns the run's expert after UseDesign, which is called on each access and so also after a
  // FreshDesign. The cast needs a run made by TestExtrusion; with another factory it would give
  // null.
  RunnableExtrusionExpert& Expert() {
    auto* expert = dynamic_cast<RunnableExtrusionExpert*>(Run().GetExpert());
    expert->UseDesign();
    return *expert;
  }
  // Runs one check in one mode and returns the errors it left. The class is a template parameter
  // so that checks declared in CExpert and those declared in CExtrusionExpert can both be passed.
  // The verdict goes to passed, which may stay null where only the errors matter.
  template <class E>
  std::vector<TExpertError*> Check(bool (E::*method)(), std::uint8_t mode = memAnalyze, bool* passed = nullptr) {
    return Expert().Run(method, mode, passed);
  }
  // A slot of width 2r whose right end is a half circle of radius r.
  CGroup* RoundEndedSlot(double r) {
    // The order of the four lines matters twice: they join end to end into a closed chain, and the
    // arc sits at index 1, where the radii test fetches it.
    std::vector<CGraphic*> lines;
    lines.push_back(Top()->AddStraightForMachine(kExtrusionLine, true, 0, 0, 40, 0));
    // Centre (40, r), starting at -90 degrees and sweeping 180: with r = 0.508 the arc leaves (40,
    // 0), where the lower line ends, and arrives at (40, 1.016), where the upper line begins.
    lines.push_back(Top()->AddArcForMachine(kExtrusionLine, true, 40, r, r, -kPi / 2, kPi));
    lines.push_back(Top()->AddStraightForMachine(kExtrusionLine, true, 40, 2 * r, 0, 2 * r));
    lines.push_back(Top()->AddStraightForMachine(kExtrusionLine, true, 0, 2 * r, 0, 0));
    for (CGraphic* line : lines) SetUndoTracked(line, true);
    CGroup* group = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    group->SetLineMachineTool(kExtrusionLine);
    return group;
  }
  static AnsiString Mm(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }
};

// Looks up each of the extrusion's own checks among the registrations and compares its modes and
// class. The four common checks at the end are only tested for being present, in no particular
// order.
TEST_F(ExtrusionExpertTest, TheChecksAreRegisteredInTheirModesAfterTheCommonOnes) {
  RunnableExtrusionExpert& expert = Expert();
  struct Case {
    bool (CExtrusionExpert::*Method)();
    TExpertModes Modes;
    std::uint8_t Class;
  };
  const Case ours[] = {
      {&CExtrusionExpert::CheckCrossSectionArea, AnalyzeModes, ecWarning},
      {&CExtrusionExpert::CheckLengthGiven, NormalPriceAnd3DModes, ecError},
      {&CExtrusionExpert::CheckRadii, AnalyzeModes, ecWarning},
      {&CExtrusionExpert::CheckNarrowRegions, AnalyzeModes, ecWarning},
      {&CExtrusionExpert::CheckTooThickToCool, AnalyzeModes, ecWarning},
  };
  const auto registered = expert.DesignRegistrations();
  // Starting from 0 with a strict comparison means that even the first of the five may not stand
  // at index 0, so at least one other check has to be registered before them.
  std::size_t previous = 0;
  for (const Case& c : ours) {
    // The expert is cast to the class that declares the method, so that CheckMethod builds a value
    // comparable with the registered one; the common checks below are cast to CExpert for the same
    // reason.
    const TExpertCheckMethod wanted = CheckMethod(static_cast<CExtrusionExpert*>(&expert), c.Method);
    const auto at = std::find_if(registered.begin(), registered.end(), [&](const auto& r) { return r.Method == wanted; });
    ASSERT_NE(at, registered.end());
    const std::size_t index = static_cast<std::size_t>(at - registered.begin());
    EXPECT_GT(index, previous) << "in the order of registration";
    previous = index;
    EXPECT_EQ(at->Modes, c.Modes);
    EXPECT_EQ(at->Class, c.Class);
  }
  // The common checks hold the closed lines, the lines inside inner lines and the boundary.
  for (auto method : {&CExpert::CheckOpenLines, &CExpert::CheckLinesInsideInnerLines, &CExpert::CheckBoundaryDimensions,
                      &CExpert::CheckSharpCorners}) {
    const TExpertCheckMethod wanted = CheckMethod(static_cast<CExpert*>(&expert), method);
    EXPECT_TRUE(std::any_of(registered.begin(), registered.end(), [&](const auto& r) { return r.Method == wanted; }));
  }
  AnsiString name;
  expert.GetGeneralToleranceName(name);
  EXPECT_EQ(name, "dimensional tolerance");
}

TEST_F(ExtrusionExpertTest, AMissingLengthIsAnErrorInNormalPriceAnd3DButNotInAnAnalysis) {
  // The bar is drawn without SetLength, so its length is still 0, which the check treats as not
  // given.
  Bar(0, 0, 30, 10);
  for (std::uint8_t mode : {memNormal, memPrice, mem3DCanBeShown}) {
    // Starts as the opposite of the expected verdict, so a check that left it untouched would fail
    // the test.
    bool passed = true;
    const auto errors = Check(&CExtrusionExpert::CheckLengthGiven, mode, &passed);
    EXPECT_FALSE(passed) << int(mode);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->FMessage,
              "Error: Part length was not specified.\nPlease set correct length for extrusion using Job | Settings | "
              "Specifications: Extrude Run");
  }
  bool passed = false;
  EXPECT_TRUE(Check(&CExtrusionExpert::CheckLengthGiven, memAnalyze, &passed).empty());
  EXPECT_TRUE(passed);
  Run().SetLength(500);
  EXPECT_TRUE(Check(&CExtrusionExpert::CheckLengthGiven, memNormal, &passed).empty());
  EXPECT_TRUE(passed);
}

// Brackets the tolerance from both sides: an excess of 5e-10 mm must pass and one of 0.001 mm must
// be reported, at 6000 mm as well as at 50 mm. The exact tolerance is not pinned down, only that
// it lies between the two.
TEST_F(ExtrusionExpertTest, TheLengthLimitsOfThePressHoldToTheirTolerance) {
  Bar(0, 0, 30, 10);
  struct Case {
    const char* Name;
    double Length;
    const char* Message;  // null: passes
    double Limit;
  };
  const Case cases[] = {
      {"the longest plus 5e-10", 6000 + 5e-10, nullptr, 0},
      {"0.001 too long", 6000.001, kExtrusionTooLong, 6000},
      {"the shortest less 5e-10", 50 - 5e-10, nullptr, 0},
      {"0.001 too short", 49.999, kExtrusionTooShort, 50},
  };
  for (const Case& c : cases) {
    Run().SetLength(c.Length);
    bool passed = false;
    const auto errors = Check(&CExpert::CheckBoundaryDimensions, memNormal, &passed);
    if (c.Message == nullptr) {
      EXPECT_TRUE(passed) << c.Name;
      EXPECT_TRUE(errors.empty()) << c.Name;
      continue;
    }
    EXPECT_FALSE(passed) << c.Name;
    ASSERT_EQ(errors.size(), 1u) << c.Name;
    // Only the text before " _Using" is compared with the formatted template, as the finished
    // message differs from there on. The given length and the limit to set are then looked for
    // separately.
    const AnsiString head = FormatExpertText(c.Message, {Mm(c.Length), Mm(c.Limit)});
    EXPECT_EQ(errors[0]->FMessage.substr(0, head.find(" _Using")), head.substr(0, head.find(" _Using"))) << c.Name;
    EXPECT_NE(errors[0]->FMessage.find("(" + Mm(c.Length) + ")"), std::string::npos) << errors[0]->FMessage;
    EXPECT_NE(errors[0]->FMessage.find("to " + Mm(c.Limit) + " using Job | Settings | Specifications"),
              std::string::npos)
        << errors[0]->FMessage;
    EXPECT_TRUE(errors[0]->FCorrection.HasManualCorrection);
    EXPECT_EQ(errors[0]->FCorrection.ManualCommand, 49);
  }
}

// The section is 200 mm² throughout and only the records change. A record holds press, material,
// minimum and maximum, the last two in square inches, hence the division by 645.16.
TEST_F(ExtrusionExpertTest, TheAreaIsJudgedAgainstThePressLimitsForTheMaterial) {
  Bar(0, 0, 20, 10);  // 200 mm²
  struct Case {
    const char* Name;
    std::vector<TExtrusionAreaLimits> Limits;
    std::vector<AnsiString> Expected;  // empty: passes
  };
  const double in2 = 645.16;
  const Case cases[] = {
      {"inside", {{16, 1, 100 / in2, 300 / in2}}, {}},
      {"too small", {{16, 1, 250 / in2, 300 / in2}},
       {FormatExpertText(kExtrusionAreaTooSmall, {FormatAreaInCurrentUnit(250)})}},
      {"too large", {{16, 1, 100 / in2, 150 / in2}},
       {FormatExpertText(kExtrusionAreaTooLarge, {FormatAreaInCurrentUnit(200), FormatAreaInCurrentUnit(150)})}},
      // Another press's record: the material check refuses the pair; this one reads as too large.
      {"no record for the press", {{48, 1, 100 / in2, 300 / in2}},
       {FormatExpertText(kExtrusionAreaTooLarge, {FormatAreaInCurrentUnit(200), FormatAreaInCurrentUnit(0)})}},
  };
  for (const Case& c : cases) {
    // SetAreaLimits replaces the earlier records, so each case is judged by its own alone. In the
    // last case no record matches press 16: the limit comes back as 0 and the message says 200 mm²
    // against a maximum of 0.
    Run().SetAreaLimits(c.Limits);
    const auto errors = Check(&CExtrusionExpert::CheckCrossSectionArea);
    ASSERT_EQ(errors.size(), c.Expected.size()) << c.Name;
    for (std::size_t k = 0; k < errors.size(); ++k) EXPECT_EQ(errors[k]->FMessage, c.Expected[k]) << c.Name;
  }
  // A material listed by no press at all is refused by the common material check.
  Run().SetAreaLimits({{16, 91, 0, 100}});
  // The one record left is for material 91, while the part is still of aluminium, so no press
  // lists its material.
  bool passed = true;
  Check(&CExpert::CheckMaterialCompatibility, memNormal, &passed);
  EXPECT_FALSE(passed);
}

// The minimum is 0.02 in = 0.508 mm. A radius of 0.50795 still passes and one of 0.5078 is
// reported, so the slack lies between 0.00005 and 0.0002 mm, for arcs and circles alike.
TEST_F(ExtrusionExpertTest, RadiiJustUnderTheMaterialsMinimumPassAndSmallerOnesAreReported) {
  const double least = 0.02 * 25.4;
  struct Case {
    const char* Name;
    bool Arc;
    double Radius;
    bool Reported;
  };
  const Case cases[] = {
      {"arc at the minimum less 0.00005", true, least - 0.00005, false},
      {"arc at the minimum less 0.0002", true, least - 0.0002, true},
      {"circle at the minimum less 0.00005", false, least - 0.00005, false},
      {"circle at the minimum less 0.0002", false, least - 0.0002, true},
  };
  for (const Case& c : cases) {
    FreshDesign();
    // An outline large enough to enclose either shape, so the slot or the circle becomes an inner
    // region. Its straight sides have no radius that could add an error.
    Bar(-10, -10, 60, 20);
    CDrawingPrim* curve = nullptr;
    if (c.Arc) {
      CGroup* slot = RoundEndedSlot(c.Radius);
      curve = slot->GetItem(1);
    } else {
      curve = Round(5, 5, c.Radius);
    }
    const auto errors = Check(&CExtrusionExpert::CheckRadii);
    ASSERT_EQ(errors.size(), c.Reported ? 1u : 0u) << c.Name;
    if (!c.Reported) continue;
    // Arcs and circles have separate messages, so the format follows the kind of curve; both take
    // the radius found and then the least one allowed.
    const char* format = c.Arc ? kExtrusionArcRadius : kExtrusionCircleRadius;
    EXPECT_EQ(errors[0]->FMessage, FormatExpertText(format, {Mm(c.Radius), Mm(least)})) << c.Name;
    ASSERT_EQ(errors[0]->GetErrorPrimsCount(), 1);
    // The error must point to the curve itself: for the slot that is the arc, not the group
    // holding it.
    EXPECT_EQ(errors[0]->GetErrorPrimRecord(0).Prim, curve) << c.Name;
  }
}

// Two holes in one outline with the gap between them as the only variable. The other walls are at
// least 10 mm, far above the 2.54 mm limit, so a report can only come from the gap.
TEST_F(ExtrusionExpertTest, RegionsOneWallApartPassAndCloserOnesWarnHalfwayBetween) {
  const double wall = 0.1 * 25.4;
  struct Case {
    const char* Name;
    double Gap;
    bool Reported;
  };
  for (const Case c : {Case{"one wall apart", wall, false}, Case{"0.001 closer", wall - 0.001, true}}) {
    FreshDesign();
    Bar(0, 0, 100, 60);
    Bar(10, 10, 40, 50);
    Bar(40 + c.Gap, 10, 70, 50);
    const auto errors = Check(&CExtrusionExpert::CheckNarrowRegions);
    ASSERT_EQ(errors.size(), c.Reported ? 1u : 0u) << c.Name;
    if (!c.Reported) continue;
    EXPECT_EQ(errors[0]->FMessage, FormatExpertText(kExtrusionTooNarrow, {Mm(wall)}));
    EXPECT_EQ(errors[0]->GetErrorPrimsCount(), 0);
    ASSERT_EQ(errors[0]->GetErrorPointsCount(), 1);
    // With a gap of 2.539 the point must be at x = 41.2695. The facing edges are parallel, so the
    // nearest pair is not unique and y is only required to lie along them, from 10 to 50.
    EXPECT_NEAR(errors[0]->GetErrorPoint(0).x, 40 + c.Gap / 2, 1e-6);
    EXPECT_GE(errors[0]->GetErrorPoint(0).y, 10 - 1e-9);
    EXPECT_LE(errors[0]->GetErrorPoint(0).y, 50 + 1e-9);
  }
  // A region narrower than a wall by itself: reported on the region.
  FreshDesign();
  Bar(0, 0, 100, 60);
  // This hole is 2 mm wide, under the 2.54 mm limit, but 10 mm from the nearest side of the
  // outline. The report therefore concerns the region's own width, and its point lies inside it.
  Bar(10, 10, 12, 50);
  const auto narrow = Check(&CExtrusionExpert::CheckNarrowRegions);
  ASSERT_EQ(narrow.size(), 1u);
  ASSERT_EQ(narrow[0]->GetErrorPointsCount(), 1);
  EXPECT_GE(narrow[0]->GetErrorPoint(0).x, 10 - 1e-6);
  EXPECT_LE(narrow[0]->GetErrorPoint(0).x, 12 + 1e-6);
}

// Compares the analyzer's distances with shapely's for all six pairs of four regions. Both sides
// must describe the same profile: a change to the drawing needs the same change in the text
// written for the script.
TEST_F(ExtrusionExpertTest, ShapelyAgreesOnTheWallAndGapDistances) {
  Bar(0, 0, 100, 60);
  Bar(10, 10, 40, 50);
  Bar(43, 10, 70, 50);
  Section({{75, 5}, {95, 5}, {85, 30}});
  std::vector<CDrawingPrim*> regions;
  for (int i = 0; i < Top()->GetRegionCount(kExtrusionLine); ++i) regions.push_back(Top()->GetRegion(kExtrusionLine, i));
  ASSERT_EQ(regions.size(), 4u);

  const std::string script = std::string(TESS_SOURCE_DIR) + "/tests/forming/extrusion_profile_check.py";
  const std::string input = std::string(std::getenv("TEST_TMPDIR")) + "/extrusion_walls.txt";
  {
    // The inner block closes the stream, which writes the file out in full before the script opens
    // it.
    std::ofstream out(input);
    // The order of these lines gives the regions their numbers 0 to 3 in the keys the script
    // answers with, such as distance_0_1.
    out << "region 10 10 40 10 40 50 10 50\n"
        << "region 43 10 70 10 70 50 43 50\n"
        << "region 75 5 95 5 85 30\n"
        << "region 0 0 100 0 100 60 0 60\n";
  }
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(script, input, answer), 0) << answer;
  std::istringstream words(answer);
  std::map<std::string, double> shapely;
  std::string key;
  double value = 0;
  while (words >> key >> value) shapely[key] = value;
  // The regions in the script's order: the two holes, the triangle, the outline.
  auto find = [&](double x, double y) {
    // Recognises a region by the lower left corner of its bounds, which differs for all four, so
    // the result does not depend on the order in which the view lists them. A corner that matches
    // none gives null.
    for (CDrawingPrim* region : regions) {
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      region->GetBounds(minX, minY, maxX, maxY);
      if (std::fabs(minX - x) < 1e-9 && std::fabs(minY - y) < 1e-9) return region;
    }
    return static_cast<CDrawingPrim*>(nullptr);
  };
  CDrawingPrim* ordered[] = {find(10, 10), find(43, 10), find(75, 5), find(0, 0)};
  C2DAnalyzer analyzer;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) {
      const double ours = analyzer.GetMinDistanceBetweenRegions(ordered[i], ordered[j], nullptr);
      // A key absent from the answer would read as 0 from the map and so disagree with a real
      // distance such as the 3 mm between the two bars.
      EXPECT_NEAR(ours, shapely["distance_" + std::to_string(i) + "_" + std::to_string(j)], 1e-4) << i << " " << j;
    }
  // The walls of the two holes' bars: their narrower sides.
  EXPECT_NEAR(CalcRegionThickness(ordered[0]), 30, 1e-4);
  // 70 - 43 = 27 is less than the height of 40, so the width is the thickness.
  EXPECT_NEAR(CalcRegionThickness(ordered[1]), 27, 1e-4);
}

// The limit is a circle of 12.7 mm that must not fit into the metal. Many such circles fit into
// the 20 mm band, yet one error with one point is expected.
TEST_F(ExtrusionExpertTest, AWallThickEnoughForTheCoolingCircleIsReportedOnceWhereItFits) {
  const double cooling = 0.5 * 25.4;
  Bar(0, 0, 100, 10);  // 10 mm thick: no 12.7 mm circle fits
  bool passed = false;
  EXPECT_TRUE(Check(&CExtrusionExpert::CheckTooThickToCool, memAnalyze, &passed).empty());
  EXPECT_TRUE(passed);

  FreshDesign();
  Bar(0, 0, 100, 40);
  Bar(5, 5, 95, 20);  // a hole leaves a 20 mm band above it
  // A warning: the level goes on, the report stays.
  const auto errors = Check(&CExtrusionExpert::CheckTooThickToCool, memAnalyze);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, FormatExpertText(kExtrusionTooThick, {Mm(cooling)}));
  ASSERT_EQ(errors[0]->GetErrorPointsCount(), 1);
  const T2DPoint at = errors[0]->GetErrorPoint(0);
  // The strips below and beside the hole are 5 mm and too thin for the circle, which leaves the
  // band from y = 20 to 40. Half the diameter kept from each edge puts the centre between 26.35
  // and 33.65.
  EXPECT_GE(at.y, 20 + cooling / 2 - 1e-6) << "the circle lies in the band above the hole";
  EXPECT_LE(at.y, 40 - cooling / 2 + 1e-6);
}

TEST_F(ExtrusionExpertTest, PreparationTakesTheMaterialsLimitsAndKeepsThemWithoutOne) {
  RunnableExtrusionExpert& expert = Expert();
  // These are the values before a check has run: fetching the expert does not yet take the limits
  // from the material.
  EXPECT_DOUBLE_EQ(expert.GetMinWall(), -0.1);
  EXPECT_DOUBLE_EQ(expert.GetCoolingLimit(), 1.0);
  EXPECT_DOUBLE_EQ(expert.GetMinRadius(), 0.0);
  Bar(0, 0, 30, 10);
  Check(&CExtrusionExpert::CheckRadii);
  EXPECT_DOUBLE_EQ(expert.GetMinWall(), 2.54);
  EXPECT_DOUBLE_EQ(expert.GetCoolingLimit(), 12.7);
  EXPECT_DOUBLE_EQ(expert.GetMinRadius(), 0.508);
  // Without a material the preparation must leave the earlier limits standing, not return to the
  // starting values.
  owner.RawMaterial = nullptr;
  Check(&CExtrusionExpert::CheckRadii);
  EXPECT_DOUBLE_EQ(expert.GetMinWall(), 2.54);
}

}  // namespace
