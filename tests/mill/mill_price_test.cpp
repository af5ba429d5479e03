// The mill price calculator's formulas on plain numbers and plain sequences: simulation, think
// and drawing time, arcs and keypad, the part faces setup with fixtures and lathe jaws, the part
// blanks' facing, the cutting-tool census with wear and order surcharges, and the recycle volume.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "jobs/machine_facts.h"
#include "mill/mill_price_calc.h"
#include "mill/support/catalogue_fixture.h"

namespace {

// The setup and planning formulas work in hours. Multiplying by this turns seconds into hours, and
// dividing a result by it gives seconds again.
constexpr double kSecond = 1.0 / 3600.0;

// A sequence of passes and fixtures per face, as a sequencer would hand them over.
class PlainSequence : public IMillOperationSequence {
public:
  // Both arrays are indexed by the face, 0 to 5. The tests fill them directly or through Add, and
  // an untouched face simply has no passes.
  std::array<std::vector<TMillPass>, 6> Passes;
  std::array<std::vector<TFixtureType>, 6> Fixtures;

  void Build() override {}
  TMillSequenceTiming CalculateTiming() override { return {}; }
  std::int32_t CountNCWords() override { return 0; }
  int GetPassCount(std::uint8_t face) override { return static_cast<int>(Passes[face].size()); }
  // An index past the last pass throws, so a loop that runs too far fails its test at once; the
  // face itself is not checked.
  TMillPass GetPass(std::uint8_t face, int index) override { return Passes[face].at(index); }
  // Replaces what the caller's list held, so fixtures do not pile up when one list is used for
  // several faces.
  void GetFixtures(std::uint8_t face, std::vector<TFixtureType>& fixtures) override { fixtures = Fixtures[face]; }
  std::vector<AnsiString> GetRecommendedFixtures() override { return {}; }

  // The rapid time is fixed at 1.0 so that Total differs from Cutting even without a tool change.
  // A formula that summed the wrong one would show: the three passes of tool 12 in the census
  // below cut for 600 but total 620.
  void Add(std::uint8_t face, std::int32_t tool, double length, double cutting, double toolChange = 0.0,
           std::int32_t zoneTool = -1) {
    TMillPass pass;
    pass.ToolCode = tool;
    pass.CutLength = length;
    pass.Timing.Cutting = cutting;
    pass.Timing.Rapid = 1.0;
    pass.Timing.ToolChange = toolChange;
    pass.Timing.Total = cutting + 1.0 + toolChange;
    pass.Zone.ToolCode = zoneTool;
    Passes[face].push_back(pass);
  }
};

// Face 6 lies one past the last face and so names none. It is the value for a fixture that is not
// reused.
TFixtureType Fixture(std::uint8_t fixtureClass, bool dual = false, bool reused = false, std::uint8_t reusedFace = 6) {
  TFixtureType fixture;
  fixture.Class = fixtureClass;
  fixture.DualStation = dual;
  fixture.Reused = reused;
  fixture.ReusedFace = reusedFace;
  return fixture;
}

// The registered fixing times of the six classes, hours.
std::array<double, 6> DefaultFixing() {
  return {30 * kSecond, 90 * kSecond, 90 * kSecond, 60 * kSecond, 240 * kSecond, 15 * kSecond};
}

// The regions' treatment zones, as operation planning stores them, and the lathe's turned flag
// that the mill's line parameters carry (absent from the parameters of other lines).
class ZoneOperations : public CMachineOperationParams, public IMillRegionOperations {
public:
  int GetZoneCount() override { return static_cast<int>(Zones.size()); }
  // A negative index becomes a huge one in the cast, so at() throws for it as well as for one past
  // the end.
  TMillZone GetZone(int index) override { return Zones.at(static_cast<std::size_t>(index)); }
  bool IsMachinedInside() override { return false; }
  AnsiString GetPlannerError() override { return AnsiString(); }
  std::vector<TMillZone> Zones;
};
class ZonedParams : public CMachineParams {
public:
  explicit ZonedParams(std::vector<TMillZone> zones) { Operations.Zones = std::move(zones); }
  // Hands out the address of a member: the set lives as long as the parameters, and the caller
  // must not delete it.
  CMachineOperationParams* GetOperationParams() override { return &Operations; }
  ZoneOperations Operations;
};
// Only this class adds the turned flag interface. ZonedParams has the same zones without it, which
// gives the tests a line that has zones but says nothing about turning.
class TurnedLineParams : public ZonedParams, public ITurnedLineParams {
public:
  TurnedLineParams(std::vector<TMillZone> zones, bool turned) : ZonedParams(std::move(zones)), Turned(turned) {}
  bool IsTurned() override { return Turned; }
  void SetTurned(bool turned) override { Turned = turned; }
  bool Turned;
};

TMillZone Zone(std::uint8_t kind, bool heightFromLayer = false) {
  TMillZone zone;
  zone.Kind = kind;
  zone.ToolCode = 1;
  zone.HeightFromLayer = heightFromLayer;
  return zone;
}

// A view of the mill's three line types: mill lines (0), vacuum-mold lines (7) and
// injection-mold lines (20).
class MillView : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }
  // All circles lie on the x axis. Without parameters of its own a circle keeps those it was added
  // with.
  CCircle* Circle(std::uint8_t type, double x, double r, CMachineParams* params) {
    CCircle* circle = view.AddCircleForMachine(type, true, x, 0, r);
    if (params != nullptr) circle->ReplaceMachineParams(params, true);
    return circle;
  }
  // The filter the region functions ask whether a region is priced; this one takes all of them.
  static bool Every(CDrawingPrim*) { return true; }
  const std::vector<std::uint8_t> types{0, 7, 20};
  CMachineDrawingContainer view{nullptr};
};

}  // namespace

TEST(MillPlanningTime, SimulationIsAQuarterOfTheCuttingButNeverBelowTheMinimum) {
  const double minimum = 5.0 / 60.0;
  // A quarter of 0.1 less 0.02 is 0.02 h, below the minimum, so the five minutes stand. The
  // tolerance is wide because 0.0833 is itself a rounded 1/12.
  EXPECT_NEAR(MillSimulationTime(0.1, 0.02, minimum), 0.0833, 1e-4);
  // Here (2.0 - 0.4) / 4 = 0.4 h is above the minimum and is taken as it is.
  EXPECT_NEAR(MillSimulationTime(2.0, 0.4, minimum), 0.4, 1e-12);
  EXPECT_NEAR(MillSimulationTime(0.0, 0.0, minimum), minimum, 1e-12) << "a sequence without passes";
}

TEST(MillPlanningTime, HeightsCloserThanANanometreAreOneLevel) {
  // The first two heights differ by 1e-10 and count once; below, a difference of 2e-9 makes two
  // levels. Heights from calculations rarely match to the last bit, so an exact comparison would
  // count too many.
  EXPECT_EQ(CountDistinctHeights({10.0, 10.0000000001, 5.0}), 2);
  EXPECT_EQ(CountDistinctHeights({}), 0);
  EXPECT_EQ(CountDistinctHeights({1.0, 1.0 + 2e-9}), 2);
}

// Four circles cost no more than one, 10 s, while two cost 10 s each. Every groove adds 120 s, as
// the steps from 30 to 150 and 270 show, and the slanted wall and shaped top edge together add 30
// s to the single circle's 10.
TEST(MillPlanningTime, DrawingPreparationByTheRegionsPrimitives) {
  struct Case {
    TMillRegionDrawing region;
    double seconds;
  };
  const Case cases[] = {
      {{1, 0, 0, false, false, 0}, 10},    // one circle
      {{4, 0, 0, false, false, 0}, 10},    // four circles
      {{2, 0, 0, false, false, 0}, 20},    // two circles are primitives each
      {{0, 2, 2, false, false, 0}, 30},    // two straights and two arcs
      {{0, 2, 2, false, false, 1}, 150},   // a groove more
      {{0, 2, 2, false, false, 2}, 270},   // two grooves
      {{1, 0, 0, true, true, 0}, 40},      // slanted wall and a shaped top edge
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(MillRegionDrawingSeconds(c.region), c.seconds)
        << c.region.Circles << " circles, " << c.region.Arcs << " arcs, " << c.region.Others << " others";
}

// Of the pairs listed only 0/0 and 1/0 are charged. A first value of 2 or -1 gives no extra time,
// and with a first value of 1 the second decides.
TEST(MillPlanningTime, ArcsTakeExtraTimeOnlyOnMachinesThatNeedIt) {
  struct Case {
    int p58, p59;
    double hours;
  };
  // 4 rotary arcs at 0.25 min, 2 diameters at 0.5 min: 2 minutes.
  const Case cases[] = {{0, 0, 2.0 / 60}, {1, 0, 2.0 / 60}, {1, 1, 0.0}, {2, 0, 0.0}, {-1, 0, 0.0}};
  for (const Case& c : cases)
    EXPECT_NEAR(MillArcsExtraTime(c.p58, c.p59, 4, 2, 0.25, 0.5), c.hours, 1e-12) << c.p58 << "/" << c.p59;
}

TEST(MillTools, DistinctToolsFillTheHolderUpToItsCapacity) {
  PlainSequence sequence;
  for (int tool = 1; tool <= 20; ++tool) sequence.Add(0, tool, 10, 10);
  sequence.Add(1, 3, 10, 10);  // a tool used again on another face
  // The 21 passes use 20 different tools, since tool 3 on face 1 was seen on face 0 already. The
  // holder takes the smaller of tools and capacity: 16 of 20 here, and all 20 when there is room
  // for 30.
  const TMillToolCount count = CountMillTools(sequence, 16);
  EXPECT_EQ(count.Tools, 20);
  EXPECT_EQ(count.Passes, 21);
  EXPECT_EQ(count.IntoHolder, 16);
  EXPECT_EQ(CountMillTools(sequence, 30).IntoHolder, 20);
  PlainSequence empty;
  EXPECT_EQ(CountMillTools(empty, 16).Tools, 0);
}

// ---------------------------------------------------------------- part faces

TEST(MillFaceSetup, OneViseFaceFixesTheFirstPartTwice) {
  std::array<TMillFaceSetupInput, 6> faces;
  faces[0].Fixtures = {Fixture(0)};
  faces[0].Milled = true;
  faces[0].MachiningTime = 0.5;
  // The quarter minute is for the lathe jaws and does not count without a turned face, and with
  // the flag false the 0.15 minutes of review stay out too. What remains is one fixing of 30 s per
  // part, and a second 30 s for the first part.
  const TMillFaceSetup setup = CalcMillFaceSetup(faces, DefaultFixing(), 0.25 / 60, false, 0.15 / 60);
  EXPECT_NEAR(setup.Mill, 30 * kSecond, 1e-12);
  EXPECT_NEAR(setup.FirstPart, 60 * kSecond, 1e-12);
  EXPECT_NEAR(setup.SubsequentPart, 30 * kSecond, 1e-12);
  EXPECT_EQ(setup.MillSetups, 1);
  EXPECT_TRUE(setup.Fixed);
  // The row for Q = 10: 11 (1 x 10) + 1, 10 x 30 s + 30 s = 330 s.
  EXPECT_EQ(setup.MillSetups * 10 + 1, 11);
  EXPECT_NEAR(10 * setup.Mill + DefaultFixing()[0], 330 * kSecond, 1e-12);
}

TEST(MillFaceSetup, ADualStationFaceWaitsOnlyForWhatItsMachiningDoesNotCover) {
  struct Case {
    double machining;  // seconds
    double mill;       // seconds
    bool fixed;
  };
  // The fixture of class 2 takes 90 s. Machining of 30 s covers a part of it and leaves 60 s, and
  // the face does not count as fixed. Once the machining lasts 90 s or more, the full 90 s are
  // reported with Fixed set; equal times already belong to that side.
  const Case cases[] = {{30, 60, false}, {120, 90, true}, {90, 90, true}};
  for (const Case& c : cases) {
    std::array<TMillFaceSetupInput, 6> faces;
    faces[0].Fixtures = {Fixture(2, true)};
    faces[0].Milled = true;
    faces[0].MachiningTime = c.machining * kSecond;
    const TMillFaceSetup setup = CalcMillFaceSetup(faces, DefaultFixing(), 0, false, 0);
    EXPECT_NEAR(setup.Mill / kSecond, c.mill, 1e-9) << c.machining;
    EXPECT_EQ(setup.Fixed, c.fixed) << c.machining;
    EXPECT_TRUE(setup.DualUsed);
  }
}

// Both faces take the outer contour's height from the layer, and only the fixture class differs.
// Class 0 needs the part fixed once more, class 1 holds it through its holes. So face 0 counts two
// setups and face 1 one.
TEST(MillFaceSetup, TheOuterContourAddsAFixingUnlessThroughHolesHoldThePart) {
  std::array<TMillFaceSetupInput, 6> faces;
  faces[0].Fixtures = {Fixture(0)};
  faces[0].Milled = true;
  faces[0].OuterFromLayer = true;
  faces[1].Fixtures = {Fixture(1)};
  faces[1].Milled = true;
  faces[1].OuterFromLayer = true;
  const TMillFaceSetup setup = CalcMillFaceSetup(faces, DefaultFixing(), 0, false, 0);
  // Face 0: 30 s + one more 30 s fixing; face 1: 90 s without extra.
  EXPECT_NEAR(setup.Mill / kSecond, 150, 1e-9);
  EXPECT_EQ(setup.MillSetups, 3);
}

TEST(MillFaceSetup, AReusedOppositeFixtureIsNoSetupButStillFixed) {
  // A fixture of face 0 that face 1 uses again. Faces 0 and 1 are opposite each other, which is
  // the condition for saving the setup; asked for face 2 the same fixture counts as a new one.
  std::vector<TFixtureType> fixtures = {Fixture(0, false, true, 0)};
  EXPECT_EQ(FaceFixtureSetups(1, fixtures), 0);
  EXPECT_EQ(FaceFixtureSetups(2, fixtures), 1) << "face 0 is not opposite face 2";
  std::array<TMillFaceSetupInput, 6> faces;
  faces[1].Fixtures = fixtures;
  faces[1].Milled = true;
  const TMillFaceSetup setup = CalcMillFaceSetup(faces, DefaultFixing(), 0, false, 0);
  EXPECT_EQ(setup.MillSetups, 0);
  // The setup is saved but the part must still be clamped, so the 30 s of class 0 remain.
  EXPECT_NEAR(setup.Mill / kSecond, 30, 1e-9);
}

TEST(MillFaceSetup, ATurnedPartOnTwoFacesIsSetInTheJawsAndReviewed) {
  std::array<TMillFaceSetupInput, 6> faces;
  faces[0].Turned = true;
  faces[1].Turned = true;
  const TMillFaceSetup setup = CalcMillFaceSetup(faces, DefaultFixing(), 0.25 / 60, true, 0.15 / 60);
  EXPECT_NEAR(setup.Lathe / kSecond, 30, 1e-9);
  // Two turned faces at 15 s make 30 s in the jaws. The first part has 15 s more, and the review,
  // switched on by the flag, adds 0.15 minutes, 9 s: 54 s for the first part and 39 s for each
  // later one.
  EXPECT_NEAR(setup.FirstPart / kSecond, 15 + 30 + 9, 1e-9);
  EXPECT_NEAR(setup.SubsequentPart / kSecond, 30 + 9, 1e-9);
  EXPECT_EQ(setup.LatheFaces, 2);
  EXPECT_EQ(setup.LatheFaces * 5 + 1, 11);
  // For five parts, 5 x 30 s and a single 15 s make 165 s, next to the 2 x 5 + 1 = 11 setups
  // above.
  EXPECT_NEAR((5 * setup.Lathe + 0.25 / 60) / kSecond, 165, 1e-9);
  EXPECT_DOUBLE_EQ(setup.Mill, 0.0);
}

TEST(MillFaceSetup, ACustomFixtureFixesInSecondsNotMinutes) {
  std::array<TMillFaceSetupInput, 6> faces;
  faces[0].Fixtures = {Fixture(4)};
  faces[0].Milled = true;
  // Class 4 has the longest fixing time, 240 s. Taken as minutes it would come out sixty times too
  // large.
  EXPECT_NEAR(CalcMillFaceSetup(faces, DefaultFixing(), 0, false, 0).Mill / kSecond, 240, 1e-9);
}

// Face 1 uses the class 0 fixture of face 0 again, so that class was created once and not twice.
// The dual station is counted beside the created ones, under the same class.
TEST(MillFixtures, CreatedFixturesAndDualStationsArePerClass) {
  PlainSequence sequence;
  sequence.Fixtures[0] = {Fixture(0, true), Fixture(3)};
  sequence.Fixtures[1] = {Fixture(0, false, true, 0)};
  const TMillFixtureClassCounts counts = CountFixtureClasses(sequence);
  EXPECT_EQ(counts.Created[0], 1);
  EXPECT_EQ(counts.Created[3], 1);
  EXPECT_EQ(counts.Dual[0], 1);
  EXPECT_EQ(counts.Created[1], 0);
}

// ---------------------------------------------------------------- part blanks

TEST(MillPartBlanks, FacingTimeOfTheBlanksFaces) {
  // 100 x 60 x 20 mm, D 40 mm, F 20 in/min, not every surface machined: 2.63 minutes.
  const TMillBlankTime plain = MillBlankTime(100, 60, 20, 40, 20, 30 * kSecond, false);
  EXPECT_NEAR(plain.FrontBack * 60, 0.1969, 1e-4);
  EXPECT_NEAR(plain.LeftRight * 60, 0.1181, 1e-4);
  // The long sides take 100 / 25.4 / 20 = 0.197 minutes each and the short ones 60 / 25.4 / 20 =
  // 0.118. Twice both is 0.63, and four fixings of half a minute bring it to 2.63. The sizes are
  // in millimetres but the feed in inches, hence the 25.4.
  EXPECT_NEAR(plain.Total * 60, 2.63, 1e-2);
  EXPECT_EQ(plain.Fixings, 4);
  // Every surface: top and bottom take two passes and a step-over, 240 mm; six fixings.
  const TMillBlankTime all = MillBlankTime(100, 60, 20, 40, 20, 30 * kSecond, true);
  // A 40 mm cutter needs two passes over the 60 mm width: 2 x 100 mm and a 40 mm step-over make
  // the 240 mm.
  EXPECT_NEAR(all.TopBottom, 240 / 25.4 / 20 / 60, 1e-12);
  EXPECT_EQ(all.Fixings, 6);
  // A face without a short side still gets one pass.
  EXPECT_NEAR(MillFacingTime(0, 100, 40, 20), 100 / 25.4 / 20 / 60, 1e-12);
  // Q 10, 0.05 h, property 19 of 60, ratio 0.5: 15 dollars.
  EXPECT_NEAR(10 * 0.05 * (60 * 0.5), 15.0, 1e-12);
}

class MillCatalogue : public mill_test::CatalogueTest {};

TEST_F(MillCatalogue, OnlyALargeMillingToolFacesABlank) {
  using mill_test::ToolRow;
  // Type and diameter are text here, as in the other catalogue rows of these tests, and the
  // diameter is in inches.
  auto row = [](int code, const char* type, const char* inches) {
    ToolRow tool;
    tool.Code = code;
    tool.Type = type;
    tool.Diameter = inches;
    return tool;
  };
  // A large end mill, a large drill and tap, a small face mill, then a large face mill.
  CCutToolLibrary& library =
      Load(mill_test::ToolsSection({row(1, "0", "2"), row(2, "5", "2"), row(3, "7", "2"), row(4, "1", "1"),
                                    row(5, "1", "2")}));
  // Type and size must both fit. The right tool stands last, behind three of the same diameter but
  // another type and one of the same type but too small, so neither check can be left out. When no
  // tool fits, the answer is -1 and not the nearest one.
  EXPECT_EQ(FindFacingTool(library), 5);
  EXPECT_EQ(FindFacingTool(Load(mill_test::ToolsSection({row(1, "5", "2")}))), -1);
}

// ---------------------------------------------------------------- cutting tools

TEST_F(MillCatalogue, TheCensusSumsEachToolOverItsFacesAndWearsItByItsLife) {
  using mill_test::ToolRow;
  ToolRow twelve;
  twelve.Code = 12;
  twelve.Life = "50";  // hours in the catalogue: 3000 minutes
  ToolRow seven;
  seven.Code = 7;
  seven.MountType = "P";
  // Mount type P marks a tool as premounted, which decides its place in the recent lists and,
  // further below, whether it must be ordered.
  CCutToolLibrary& library = Load(mill_test::ToolsSection({twelve, seven}));
  PlainSequence sequence;
  sequence.Add(0, 12, 100, 200, 5);
  sequence.Add(0, 12, 50, 300, 5);
  sequence.Add(4, 12, 10, 100, 7);
  // Tool 7 cuts only 5 against the 10 of tool 12 on this face, so it can lead the list only by
  // being premounted.
  sequence.Add(4, 7, 5, 10, 0, 7);
  const TMillToolCensus census = CollectMillTools(sequence, &library, 10, 3);
  ASSERT_EQ(census.Tools.size(), 2u);
  const TCuttingToolParams& tool = census.Tools[0];
  EXPECT_EQ(tool.Code, 12);
  EXPECT_EQ(tool.FaceUses[0], 2);
  EXPECT_EQ(tool.FaceUses[4], 1);
  EXPECT_DOUBLE_EQ(tool.CutLength, 160);
  EXPECT_DOUBLE_EQ(tool.CutTime, 600);
  EXPECT_DOUBLE_EQ(tool.FaceToolChangeTimes[0], 10);
  EXPECT_DOUBLE_EQ(tool.FaceToolChangeTimes[4], 7);
  // Quantity times cutting time over (3 + 1) times the life: 10 x 600 / (4 x 3000) = 0.5. The life
  // must be in minutes by then; with the catalogue's 50 hours the wear would be 30.
  EXPECT_NEAR(tool.Wear, 10 * 600.0 / (4 * 3000.0), 1e-12);
  EXPECT_EQ(census.MachinedFaces, (std::vector<std::uint8_t>{0, 4}));
  // Two passes of tool 12 on face 0 make one entry, because the list holds tools and not passes.
  ASSERT_EQ(census.Recent[0].size(), 1u);
  ASSERT_EQ(census.Recent[4].size(), 2u);
  EXPECT_EQ(census.Recent[4][0].ToolCode, 7) << "the premounted tool comes first";
  EXPECT_TRUE(census.Recent[4][0].Premounted);
}

TEST(MillTools, RecentToolsSortPremountedFirstThenLongestCut) {
  // The premounted tool has the shortest cut, so sorting by length alone would put it last.
  std::vector<TRecentTool> tools = {{1, false, 30}, {2, true, 10}, {3, false, 50}};
  SortRecentTools(tools);
  EXPECT_EQ(tools[0].ToolCode, 2);
  EXPECT_EQ(tools[1].ToolCode, 3);
  EXPECT_EQ(tools[2].ToolCode, 1);
}

TEST(MillTools, WearNeedsALife) {
  EXPECT_DOUBLE_EQ(MillToolWear(10, 600, 3, 3000), 0.5);
  // A tool without a life wears nothing; the zero must be caught before the division.
  EXPECT_DOUBLE_EQ(MillToolWear(10, 600, 3, 0), 0.0);
}

TEST_F(MillCatalogue, ToolsToOrderAddTheirSurchargeAndTheLeadTime) {
  using mill_test::ToolRow;
  ToolRow a, b, premounted;
  a.Code = 1;
  a.Surcharge = "12";
  b.Code = 2;
  b.Surcharge = "8";
  premounted.Code = 3;
  premounted.MountType = "P";
  premounted.Surcharge = "100";
  CCutToolLibrary& library = Load(mill_test::ToolsSection({a, b, premounted}));
  PlainSequence sequence;
  sequence.Add(0, 1, 10, 10);
  sequence.Add(0, 2, 10, 10);
  sequence.Add(0, 3, 10, 10);
  sequence.Add(0, 99, 10, 10);  // not in the catalogue: no surcharge, no life
  const TMillToolCensus census = CollectMillTools(sequence, &library, 1, 3);
  const TMillToolOrder order = MillToolOrder(census, &library, 5);
  // Only 12 + 8 counts. The premounted tool's 100 is left out, and tool 99 has no catalogue row to
  // take a surcharge from.
  EXPECT_DOUBLE_EQ(order.Surcharge, 20);
  // The lead time counts once however many tools are ordered: 5 for two tools, not 10.
  EXPECT_DOUBLE_EQ(order.Wait, 5);
  // Tool 99 was added last and stands last in the census. It is kept there although the catalogue
  // does not know it, with a wear of zero.
  EXPECT_DOUBLE_EQ(census.Tools.back().Wear, 0.0);

  PlainSequence premountedOnly;
  premountedOnly.Add(0, 3, 10, 10);
  // With nothing to order there is no wait either, although a lead time of 5 is passed in.
  const TMillToolOrder none = MillToolOrder(CollectMillTools(premountedOnly, &library, 1, 3), &library, 5);
  EXPECT_DOUBLE_EQ(none.Surcharge, 0);
  EXPECT_DOUBLE_EQ(none.Wait, 0);
}

// ---------------------------------------------------------------- scrap

TEST(MillRecycle, TheStockLessThePartOrTheZonesWhenThePartIsLarger) {
  // The stock is in inches and the volumes in cubic millimetres: 2 x 3 x 4 = 24 cubic inches are
  // 393289.5, less the part's 50000 gives 343289.5.
  EXPECT_NEAR(MillRecycleVolume({2, 3, 4}, 50000, 7), 343289.5, 0.1);
  // A part larger than its stock would give a negative volume, so the third argument, the volume
  // of the zones, is returned instead.
  EXPECT_DOUBLE_EQ(MillRecycleVolume({2, 3, 4}, 1e7, 1234.0), 1234.0);
  EXPECT_DOUBLE_EQ(MillRecycleVolume({0, 0, 0}, 0, 99.0), 99.0) << "no stock";
}

// ---------------------------------------------------------------- the mill's regions

TEST_F(MillView, InspectedDimensionsCountTheRegionsOfAllThreeLineTypes) {
  Circle(0, 0, 5, nullptr);
  Circle(7, 100, 5, nullptr);
  Circle(20, 200, 5, nullptr);
  CGroup* plate = view.AddRectangle(true, false, {300, -20}, {400, 20});
  plate->SetLineMachineTool(20);
  Circle(3, 500, 5, nullptr);  // a laser line is none of the mill's
  EXPECT_EQ(CountMillRegions(view, types, true, Every), 4);
  // With the flag false the primitives are counted and the plate is no longer one region but its
  // four sides, 3 + 4 = 7.
  EXPECT_EQ(CountMillRegions(view, types, false, Every), 7) << "three circles and the plate's four sides";
  EXPECT_EQ(CountMillRegions(view, {0}, true, Every), 1) << "the mill's own type alone";
  EXPECT_EQ(CountMillRegions(view, types, true, [plate](CDrawingPrim* region) { return region != plate; }), 3)
      << "a region the calculator does not price";
}

TEST_F(MillView, AFaceIsMilledOrTurnedByItsLinesTurnedFlags) {
  struct Case {
    const char* name;
    std::vector<int> lines;  // per region: -1 no flag, 0 milled, 1 turned
    bool milled, turned, flagged;
  };
  // A line without the flag says neither milled nor turned, so Flagged tells "not known" apart
  // from an answer. One turned and one milled line set both results.
  const Case cases[] = {
      {"milled lines", {0, 0}, true, false, true},
      {"turned lines", {1}, false, true, true},
      {"both", {1, 0}, true, true, true},
      {"lines without the flag", {-1, -1}, false, false, false},
  };
  for (const Case& c : cases) {
    // The view is shared by all cases, so regions of the case before would otherwise be classified
    // again.
    view.ClearAll();
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const std::vector<TMillZone> zones{Zone(mzInnerContour)};
      Circle(0, 100.0 * i, 5,
             c.lines[i] < 0 ? new ZonedParams(zones) : new TurnedLineParams(zones, c.lines[i] == 1));
    }
    const TMillFaceLines lines = ClassifyMillFaceLines(view, types, nullptr, Every);
    EXPECT_EQ(lines.Milled, c.milled) << c.name;
    EXPECT_EQ(lines.Turned, c.turned) << c.name;
    EXPECT_EQ(lines.Flagged, c.flagged) << c.name;
  }
  // Regions without treatment zones, or not priced, say nothing of the face.
  view.ClearAll();
  // This region is flagged as turned but has no zones, so it must not make the face a turned one.
  // Only the second circle, which has a zone and is not turned, decides.
  Circle(0, 0, 5, new TurnedLineParams({}, true));
  CCircle* priced = Circle(7, 100, 5, new TurnedLineParams({Zone(mzInnerContour)}, false));
  EXPECT_FALSE(ClassifyMillFaceLines(view, types, nullptr, Every).Turned);
  EXPECT_TRUE(ClassifyMillFaceLines(view, types, nullptr, Every).Milled) << "a vacuum-mold line is milled";
  // With the second circle filtered out only the one without zones is left, and the face has no
  // flag at all.
  EXPECT_FALSE(
      ClassifyMillFaceLines(view, types, nullptr, [priced](CDrawingPrim* region) { return region != priced; }).Flagged);
}

TEST_F(MillView, OnlyThePartsOuterContourTakingItsLayersHeightNeedsOneMoreFixing) {
  struct Case {
    bool fromLayer;  // the outline's contour zone takes its height from its layer
    bool outerFound;  // operation planning names the outline as the part's outer region
    bool extra;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    view.ClearAll();
    // The contour zone stands second, so the search must go past the volume removal zone in front
    // of it.
    CCircle* outline =
        Circle(0, 0, 50, new TurnedLineParams({Zone(mzVolumeRemoval), Zone(mzOuterContour, c.fromLayer)}, false));
    // Takes its height from the layer in all three cases. If contours other than the part's outer
    // one counted, the second and third case would ask for the extra fixing too.
    Circle(0, 0, 5, new TurnedLineParams({Zone(mzOuterContour, true)}, false));  // an island's contour
    // A null outer region means none was found. The outline's own zone then does not count, even
    // though it takes its height from the layer.
    const TMillFaceLines lines = ClassifyMillFaceLines(view, types, c.outerFound ? outline : nullptr, Every);
    EXPECT_EQ(lines.OuterFromLayer, c.extra) << c.fromLayer << c.outerFound;
  }
}
