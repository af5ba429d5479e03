// The operation sequence of a face: its passes, tool list, origin and fixtures, the blank's top
// over the passes and the metal earlier passes took away, the fixture choice over the face's
// regions (vise, through holes, clamps, side-wall clamps, the paired fixture of the opposite
// face), the single or dual station, the fixtures one face's fixture serves on others, and the
// face's NC program: its header (the clock fixed, the design's name
// made safe, the blank's size and corner), tool table, program number and numbered blocks, the
// worked drill example whole and read by rs274.
#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/kernel/primitive_positions.h"
#include "foundation/dates.h"
#include "toolpaths/operation_sequence.h"
#include "toolpaths/support/pass_fixture.h"
#include "toolpaths/support/rs274_check.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The mill as a face's sequence reads it: the mill's default constants, a plain tool library,
// one fabricator machine with a 1000 x 500 mm working area (given in inches, as the price file
// gives it).
class FaceMachine : public IFaceSequenceMachine {
public:
  FaceMachine() : Properties(nullptr) {
    SetPlainMillProperties(Properties, 1000, 500);
    Constants = SampleFixtureConstants();
  }
  std::vector<std::uint8_t> GetLineTypes() override { return {kMill}; }
  bool UsesLineType(std::uint8_t type) override { return type == kMill; }
  double GetRealConstant(const char* key) override { return Constants.at(key); }
  bool NeedsClampingSurcharge() override { return Clamp; }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override {
    const auto found = Library.find(code);
    if (found == Library.end()) return false;
    tool = found->second;
    return true;
  }
  std::int32_t GetFabricatorMachineID() override { return Properties.GetMachID(); }
  IMachineProperties* GetFabricatorMachine() override { return &Properties; }
  IMachineProperties* GetBoundMachineProperties() override { return &Properties; }
  void GetPartSize(double& x, double& y, double& z) override {
    x = Size[0];
    y = Size[1];
    z = Size[2];
  }
  // The tests give the face's blank themselves.
  TMillBlank GetPartBlank() override { return {}; }
  std::int32_t GetQuantityWithRejects() override { return Quantity; }

  TMachineProperties Properties;
  std::map<std::string, double> Constants;
  std::map<std::int32_t, ctCutToolParams> Library;
  bool Clamp = false;
  double Size[3] = {60, 40, 10};
  std::int32_t Quantity = 1;
};

class Sequences : public PassTest {
protected:
  Sequences() {
    ctCutToolParams drill = ToolOf(11, 3.0, cttDrill);
    drill.Length = 12;
    drill.Name = "3 mm drill";
    machine.Library[11] = drill;
  }
  // A milled plate 60 x 40 x 10, its one pass of tool 11.
  CGroup* Plate(COperationSequence& sequence, double x1 = 60, double y1 = 40) {
    CGroup* plate = Rect(0, 0, x1, y1, 10);
    OnLine(plate);
    sequence.AddPass(new COperationPass(11));
    return plate;
  }
  // A through hole with a drill zone and/or a helper drill zone of the diameters (0: none).
  CCircle* Hole(double x, double y, double drill, double helper) {
    CCircle* hole = Circle(x, y, 2.5, 0);
    PassOperations& ops = OnLine(hole);
    if (drill > 0) Add<CDrillZone>(ops, ToolOf(21, drill, cttDrill), 10, 10);
    if (helper > 0) Add<CHelperDrillZone>(ops, ToolOf(22, helper, cttDrill), 10, 10);
    return hole;
  }
  static std::vector<std::string> Texts(const CFixtureTypeList& fixtures) {
    std::vector<std::string> texts;
    for (const TFixtureType& f : fixtures) texts.push_back(f.GetText() + (f.Paired ? " [paired]" : ""));
    return texts;
  }

  FaceMachine machine;
};

const std::string kVise = "Hold side walls with mill vise. Single station.";
const std::string kHoles = "Hold using through holes. Single station.";
const std::string kClamps = "Hold top surface with downward-force clamps. Single station.";
const std::string kJaws = "Hold using side-wall clamps or jaws. Single station.";

// ---------------------------------------------------------------- the sequence

TEST_F(Sequences, AnEmptySequenceHasNoPassesWordsNorToolsItDoesNotUse) {
  COperationSequence sequence(machine, &view);
  EXPECT_EQ(sequence.GetPassCount(), 0);
  EXPECT_EQ(sequence.GetNCWordCount(), 0);
  EXPECT_EQ(sequence.GetPass(0), nullptr);
  EXPECT_EQ(sequence.GetPass(-1), nullptr);
  EXPECT_EQ(sequence.IndexOfTool(11), -1);
  EXPECT_EQ(sequence.Face, 5);

  // The tool list holds the codes the view's zones use, each once.
  CCircle* hole = Circle(20, 15, 1.5, 0);
  PassOperations& ops = OnLine(hole);
  Add<CDrillZone>(ops, ToolOf(11, 3, cttDrill), 10, 10);
  Add<CDrillZone>(ops, ToolOf(11, 3, cttDrill), 10, 10);
  Add<CThreadZone>(ops, ToolOf(13, 4, cttTap), 10, 5);
  COperationSequence used(machine, &view);
  ASSERT_EQ(used.Tools.size(), 2u);
  EXPECT_GE(used.IndexOfTool(11), 0);
  EXPECT_GE(used.IndexOfTool(13), 0);
  EXPECT_NE(used.IndexOfTool(11), used.IndexOfTool(13));
  EXPECT_EQ(used.IndexOfTool(12), -1);
}

TEST_F(Sequences, ClearKeepsTheFaceHomeAndSizeAndAssignCopiesPassesAndFixtures) {
  CGroup* plate = Rect(0, 0, 60, 40, 10);
  PassOperations& ops = OnLine(plate);
  Add<COuterContourZone>(ops, ToolOf(11, 6, cttEndMill), 10, 10);
  Add<COuterContourZone>(ops, ToolOf(12, 6, cttEndMill), 10, 10);

  COperationSequence source(machine, &view);
  for (std::int32_t code : {11, 12, 11}) {
    auto* pass = new COperationPass(code);
    pass->AddOperation(plate, code == 11 ? 0 : 1);
    source.AddPass(pass);
  }
  source.Origin = {1, 2, 3};
  source.Fixtures.emplace_back(0, 0.5, 0.25, 60, 40, 10, false);
  source.Fixtures.emplace_back(1, 0.75, 0.25, 60, 40, 10, true);
  source.Fixtures[0].DualStation = true;
  source.Fixtures[1].Reused = true;
  source.Fixtures[1].ReusedFace = 1;

  COperationSequence target(machine, &view);
  target.Face = 4;
  target.Home = {-5, -6, 7};
  target.PartSize = {8, 9, 10};
  target.AddPass(new COperationPass(13));
  target.Assign(source);
  ASSERT_EQ(target.GetPassCount(), 3);
  for (int i = 0; i < 3; ++i) {
    COperationPass* pass = target.GetPass(i);
    EXPECT_NE(pass, source.GetPass(i)) << "a copy the target owns";
    EXPECT_EQ(pass->Owner, &target);
    EXPECT_EQ(pass->ToolCode, source.GetPass(i)->ToolCode);
    EXPECT_EQ(pass->GetOperationCount(), 1);
  }
  EXPECT_EQ(target.Origin.Z, 3);
  ASSERT_EQ(target.Fixtures.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const TFixtureType &a = source.Fixtures[i], &b = target.Fixtures[i];
    EXPECT_EQ(b.Class, a.Class);
    EXPECT_EQ(b.CreateTime, a.CreateTime);
    EXPECT_EQ(b.SetupTime, a.SetupTime);
    EXPECT_EQ(b.SizeX, a.SizeX);
    EXPECT_EQ(b.SizeY, a.SizeY);
    EXPECT_EQ(b.SizeZ, a.SizeZ);
    EXPECT_EQ(b.DualStation, a.DualStation) << "the dual station travels too";
    EXPECT_EQ(b.Reused, a.Reused);
    EXPECT_EQ(b.ReusedFace, a.ReusedFace);
    EXPECT_EQ(b.Paired, a.Paired);
  }
  // The face, home and size are the target's own.
  EXPECT_EQ(target.Face, 4);
  EXPECT_EQ(target.Home.X, -5);
  EXPECT_EQ(target.PartSize.Y, 9);

  target.Clear();
  EXPECT_EQ(target.GetPassCount(), 0);
  EXPECT_TRUE(target.Fixtures.empty());
  EXPECT_EQ(target.Origin.X, 0);
  EXPECT_EQ(target.Origin.Z, 0);
  EXPECT_EQ(target.Face, 4);
  EXPECT_EQ(target.Home.Z, 7);
  EXPECT_EQ(target.PartSize.Z, 10);
  EXPECT_EQ(target.Tools.size(), 2u) << "the tool list made afresh from the view";
}

// ---------------------------------------------------------------- fixtures

// The blank stands 3 mm above the plate until the pass that faces it; with no such pass, over
// every pass; a blank flush with the plate's top, or an unknown one, stands nowhere above it.
TEST_F(Sequences, TheBlanksTopStandsOverThePassesUntilTheOneThatFacesIt) {
  COperationSequence sequence(machine, &view);
  sequence.Origin = {0, 0, 10};
  CGroup* plate = Rect(0, 0, 60, 40, 10);
  Add<CPlainSurfaceZone>(OnLine(plate), ToolOf(14, 50, cttFaceMill), 13, 3);
  CCircle* hole = Hole(20, 15, 3, 0);
  auto* spot = new COperationPass(21);
  spot->AddOperation(hole, 0);
  auto* face = new COperationPass(14);
  face->AddOperation(plate, 0);
  auto* drill = new COperationPass(21);
  drill->AddOperation(hole, 0);
  sequence.AddPass(spot);
  sequence.AddPass(face);
  sequence.AddPass(drill);
  const auto tops = [&sequence](std::initializer_list<COperationPass*> passes) {
    std::vector<double> t;
    for (COperationPass* pass : passes) t.push_back(sequence.GetStockTop(*pass));
    return t;
  };
  EXPECT_EQ(tops({spot, face, drill}), (std::vector<double>{-DBL_MAX, -DBL_MAX, -DBL_MAX}));
  sequence.Blank = {true, -5, -3, 65, 43, 13, -12};
  EXPECT_EQ(tops({spot, face, drill}), (std::vector<double>{13, 13, -DBL_MAX}));
  sequence.Blank.Top = 10;
  EXPECT_EQ(tops({spot, face, drill}), (std::vector<double>{-DBL_MAX, -DBL_MAX, -DBL_MAX}));

  COperationSequence unfaced(machine, &view);
  unfaced.Origin = {0, 0, 10};
  unfaced.Blank = {true, -5, -3, 65, 43, 13, -12};
  auto* first = new COperationPass(21);
  first->AddOperation(hole, 0);
  auto* second = new COperationPass(21);
  unfaced.AddPass(first);
  unfaced.AddPass(second);
  EXPECT_EQ(unfaced.GetStockTop(*first), 13);
  EXPECT_EQ(unfaced.GetStockTop(*second), 13);
}

// A later pass finds the metal gone where an earlier one drilled a hole as wide at the point and
// at least as deep, or roughed a pocket round it (away from its islands) at least as deep.
TEST_F(Sequences, AnEarlierDrillAsWideAtThePointOrAnEarlierPocketRoundItTookTheMetal) {
  COperationSequence sequence(machine, &view);
  // The hole's drill is 3 mm wide and goes down to 0.
  CCircle* hole = Hole(20, 15, 3, 0);
  // The pocket is roughed down to 6; an island 8 high stands in it.
  CGroup* pocket = Rect(30, 5, 50, 25, 6);
  Add<CVolumeRemovalZone>(OnLine(pocket), ToolOf(12, 6, cttEndMill), 10, 4);
  Circle(45, 20, 2, 8);
  auto* drilled = new COperationPass(21);
  drilled->AddOperation(hole, 0);
  auto* roughed = new COperationPass(12);
  roughed->AddOperation(pocket, 0);
  auto* later = new COperationPass(13);
  sequence.AddPass(drilled);
  sequence.AddPass(roughed);
  sequence.AddPass(later);

  struct TCase {
    const char* Name;
    COperationPass* Pass;
    double X, Y, Z, Radius;
    bool Gone;
  };
  const TCase cases[] = {
      {"in the hole", later, 20, 15, 5, 1.5, true},
      {"at its bottom", later, 20, 15, 0, 1.5, true},
      {"below it", later, 20, 15, -1, 1.5, false},
      {"wider than it", later, 20, 15, 5, 2, false},
      {"beside it", later, 20.5, 15, 5, 1, false},
      {"before it is drilled", drilled, 20, 15, 5, 1.5, false},
      {"in the pocket", later, 35, 10, 6.1, 1, true},
      {"below its floor", later, 35, 10, 5.9, 1, false},
      {"on its island", later, 45, 20, 6.1, 1, false},
      {"outside it", later, 10, 35, 6.1, 1, false},
      {"while it is roughed", roughed, 35, 10, 6.1, 1, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(sequence.IsMetalGoneAt(*c.Pass, c.X, c.Y, c.Z, c.Radius), c.Gone) << c.Name;
}

TEST_F(Sequences, FixtureTextsAndWhichFixturesAreTheSame) {
  TFixtureType vise(0, 10.0 / 60, 0.25, 10, 20, 5, false);
  EXPECT_EQ(vise.GetText(), kVise);
  vise.DualStation = true;
  EXPECT_EQ(vise.GetText(), "Hold side walls with mill vise. Dual station.");
  EXPECT_EQ(TFixtureType(5, 0, 0, 1, 1, 1, false).GetText(), "Hold using magnetic table. Single station.");
  EXPECT_EQ(GetFixtureCreateTime(machine, 5), 0.0);
  EXPECT_DOUBLE_EQ(GetFixtureCreateTime(machine, 4), 8.0);

  struct TCase {
    std::uint8_t Class;
    double A[3], B[3];
    bool Same;
  };
  const TCase cases[] = {
      {0, {10, 20, 5}, {10, 20, 7}, true},           // the vise holds either height
      {2, {10, 20, 5}, {10, 20, 7}, false},          // the clamps do not
      {2, {10, 20, 5}, {10, 20, 5.00005}, true},
      {4, {10, 20, 5}, {10, 20, 5}, false},          // custom-made: never shared
      {0, {10, 20, 5}, {20, 5, 9}, true},            // the part on its side
      {0, {10, 20, 5}, {10.001, 20, 5}, false},
      {3, {10, 20, 5}, {10, 20, 5}, true},
  };
  for (const TCase& c : cases) {
    const TFixtureType a(c.Class, 0, 0, c.A[0], c.A[1], c.A[2], false), b(c.Class, 0, 0, c.B[0], c.B[1], c.B[2], false);
    EXPECT_EQ(SameFixture(a, b), c.Same) << int(c.Class) << " " << c.B[0] << "," << c.B[1] << "," << c.B[2];
  }
  EXPECT_FALSE(SameFixture(TFixtureType(0, 0, 0, 1, 2, 3, false), TFixtureType(3, 0, 0, 1, 2, 3, false)));
}

TEST_F(Sequences, APlainRectangleGetsTheViseOrTheClampsByFaceAndAllowance) {
  struct TCase {
    std::uint8_t Face;
    bool Clamp;
    std::string Fixture;
  };
  for (const TCase& c : {TCase{4, false, kVise}, TCase{4, true, kVise}, TCase{0, false, kVise}, TCase{0, true, kClamps},
                         TCase{1, true, kClamps}, TCase{2, true, kVise}}) {
    SCOPED_TRACE(std::to_string(c.Face) + (c.Clamp ? " clamping allowance" : ""));
    view.ClearAll();
    machine.Clamp = c.Clamp;
    COperationSequence sequence(machine, &view);
    sequence.Face = c.Face;
    Plate(sequence);
    sequence.ChooseFixtures(nullptr);
    EXPECT_EQ(Texts(sequence.Fixtures), std::vector<std::string>{c.Fixture});
    ASSERT_EQ(sequence.Fixtures.size(), 1u);
    EXPECT_DOUBLE_EQ(sequence.Fixtures[0].SizeX, 60);
    EXPECT_DOUBLE_EQ(sequence.Fixtures[0].SizeY, 40);
    EXPECT_DOUBLE_EQ(sequence.Fixtures[0].SizeZ, 10);
    EXPECT_DOUBLE_EQ(sequence.Fixtures[0].GetSetupTime(), 0.25);
    EXPECT_DOUBLE_EQ(sequence.Fixtures[0].GetCreateTime(), c.Fixture == kVise ? 10.0 / 60 : 0.5);
  }
}

TEST_F(Sequences, TurnedRegionsChooseNoFixtureOrOneByWhetherTheyGoThrough) {
  struct TCase {
    bool PlateTurned;
    double BoreHeight;  // the turned bore: 0 goes through
    std::vector<std::string> Fixtures;
  };
  const TCase cases[] = {
      {true, 0, {}},          // all turned
      {false, 0, {kHoles}},   // milled, and a turned region through the part
      {false, 4, {kVise}},    // milled, and a turned recess
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.PlateTurned) + " " + std::to_string(c.BoreHeight));
    view.ClearAll();
    COperationSequence sequence(machine, &view);
    CGroup* plate = Plate(sequence);
    dynamic_cast<CMillParams*>(plate->GetMachineParams())->FTurned = c.PlateTurned;
    CCircle* bore = Circle(30, 20, 5, c.BoreHeight);
    OnLine(bore);
    dynamic_cast<CMillParams*>(bore->GetMachineParams())->FTurned = true;
    sequence.ChooseFixtures(nullptr);
    EXPECT_EQ(Texts(sequence.Fixtures), c.Fixtures);
  }
}

TEST_F(Sequences, DrilledThroughHolesBoltThePartDownWhenTheySpreadAroundIt) {
  // The plate's centre is (30, 20); hole points at 15 mm from it.
  struct TCase {
    const char* Name;
    std::vector<std::array<double, 4>> Holes;  // x, y, drill, helper
    std::vector<std::string> Fixtures, Opposite;
  };
  const TCase cases[] = {
      {"two drilled holes at a right angle", {{45, 20, 3, 0}, {30, 35, 3, 0}}, {kVise, kHoles}, {}},
      {"two drilled holes opposite each other", {{45, 20, 3, 0}, {15, 20, 3, 0}}, {kVise}, {}},
      {"three helper-drilled holes round half the part",
       {{45, 20, 0, 3}, {30, 35, 0, 3}, {15, 20, 0, 3}},
       {kVise, kHoles + " [paired]"},
       {kHoles + " [paired]"}},
      {"a 2.9 mm drill voids its region though its helper drill qualifies",
       {{45, 20, 0, 3}, {30, 35, 2.9, 3}, {15, 20, 0, 3}},
       {kVise},
       {}},
      {"drills under 3 mm", {{45, 20, 2.9, 0}, {30, 35, 2.9, 0}}, {kVise}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    view.ClearAll();
    COperationSequence sequence(machine, &view);
    Plate(sequence);
    for (const auto& h : c.Holes) Hole(h[0], h[1], h[2], h[3]);
    CFixtureTypeList opposite;
    sequence.ChooseFixtures(&opposite);
    EXPECT_EQ(Texts(sequence.Fixtures), c.Fixtures);
    EXPECT_EQ(Texts(opposite), c.Opposite);
  }

  // With the clamping allowance the part is clamped on its top as well.
  view.ClearAll();
  machine.Clamp = true;
  COperationSequence clamped(machine, &view);
  clamped.Face = 0;
  Plate(clamped);
  Hole(45, 20, 3, 0);
  Hole(30, 35, 3, 0);
  clamped.ChooseFixtures(nullptr);
  EXPECT_EQ(Texts(clamped.Fixtures), (std::vector<std::string>{kClamps, kHoles}));
}

TEST_F(Sequences, AnOutlineWithoutHoldingEdgesGetsPairedJawsOnBothFaces) {
  // A diamond: no edge along its box.
  OnLine(Polygon({{30, 0}, {60, 20}, {30, 40}, {0, 20}}, 10));
  CFixtureTypeList opposite;
  {
    COperationSequence sequence(machine, &view);
    sequence.AddPass(new COperationPass(11));
    sequence.ChooseFixtures(&opposite);
    EXPECT_EQ(Texts(sequence.Fixtures), std::vector<std::string>{kJaws + " [paired]"});
    EXPECT_EQ(Texts(opposite), std::vector<std::string>{kJaws + " [paired]"});
  }
  // The opposite face's own choice then keeps what it was given.
  COperationSequence other(machine, &view);
  other.AddPass(new COperationPass(11));
  other.Fixtures = opposite;
  CFixtureTypeList first;
  first.emplace_back(0, 0, 0, 1, 1, 1, false);
  other.ChooseFixtures(&first);
  EXPECT_EQ(Texts(other.Fixtures), std::vector<std::string>{kJaws + " [paired]"});
  EXPECT_EQ(first.size(), 1u);

  // An opposite face with a vise and a through-hole fixture stops the choice at once.
  COperationSequence stopped(machine, &view);
  stopped.AddPass(new COperationPass(11));
  CFixtureTypeList bolted;
  bolted.emplace_back(0, 0, 0, 1, 1, 1, false);
  bolted.emplace_back(1, 0, 0, 1, 1, 1, false);
  stopped.ChooseFixtures(&bolted);
  EXPECT_TRUE(stopped.Fixtures.empty());
  // No passes: no fixtures.
  COperationSequence idle(machine, &view);
  idle.ChooseFixtures(nullptr);
  EXPECT_TRUE(idle.Fixtures.empty());
}

TEST_F(Sequences, OutlineEdgesAreMeasuredByTheirTrueLength) {
  // Four edges along the box, one of them 6.36 mm: with it the part rests on edges round most
  // of it and takes the clamps; without it (a whole-number square of 40.4496 is 40, 6.32 mm) it
  // would take paired side-wall jaws.
  CGroup* outline = Polygon({{0, 0}, {40, 0}, {40, 6.36}, {30, 30}, {0, 30}}, 10);
  OnLine(outline);
  EXPECT_EQ(GetOutlineBoxEdges(outline).size(), 4u);
  COperationSequence sequence(machine, &view);
  sequence.AddPass(new COperationPass(11));
  CFixtureTypeList opposite;
  sequence.ChooseFixtures(&opposite);
  EXPECT_EQ(Texts(sequence.Fixtures), std::vector<std::string>{kClamps});
  EXPECT_TRUE(opposite.empty());
}

TEST_F(Sequences, AnglesSpreadAsSeenFromTheCentre) {
  const T2DPoint c{0, 0};
  EXPECT_EQ(AngleSpread({}, c), 0.0);
  EXPECT_EQ(AngleSpread({{1, 0}}, c), 0.0);
  EXPECT_NEAR(AngleSpread({{1, 0}, {0, 1}}, c), kPi / 2, 1e-12);
  EXPECT_NEAR(AngleSpread({{1, 0}, {-1, 0}}, c), 0.0, 1e-12) << "opposite points fold to no angle";
  EXPECT_NEAR(AngleSpread({{1, 0}, {0, 1}, {-1, 0}}, c), kPi, 1e-12);
  EXPECT_NEAR(AngleSpread({{1, 0}, {-0.5, std::sqrt(3) / 2}}, c), kPi / 3, 1e-12);
}

TEST_F(Sequences, StraightsOverlapWhenTheyShareAStretchOfOneLine) {
  struct TCase {
    T2DPoint A0, A1, B0, B1;
    bool Overlap;
  };
  const TCase cases[] = {
      {{0, 0}, {10, 0}, {5, 0}, {20, 0}, true},
      {{0, 0}, {10, 0}, {20, 0}, {5, 0}, true},           // either direction
      {{0, 0}, {10, 0}, {10, 0}, {20, 0}, false},         // end to end only
      {{0, 0}, {10, 0}, {2, 0.00005}, {8, 0.00005}, true},  // within 0.0001 of the line
      {{0, 0}, {10, 0}, {2, 0.001}, {8, 0.001}, false},   // parallel, apart
      {{0, 0}, {10, 0}, {5, -5}, {5, 5}, false},          // crossing
      {{0, 0}, {10, 10}, {-5, -5}, {20, 20}, true},
      {{0, 0}, {0, 0}, {0, 0}, {10, 0}, false},           // no length
  };
  for (const TCase& c : cases)
    EXPECT_EQ(StraightsOverlap(c.A0, c.A1, c.B0, c.B1), c.Overlap)
        << c.A0.x << "," << c.A0.y << " " << c.A1.x << "," << c.A1.y << " / " << c.B0.x << "," << c.B0.y << " " << c.B1.x
        << "," << c.B1.y;
}

TEST_F(Sequences, TheStationIsDualOnlyWhenTwoAtATimeSavesTimeForMoreThanAHundredParts) {
  // One vise: created in 30.6 min, set up in 30 min (1.01 h in all), fixing 36 s (0.01 h);
  // N (W/3600 + Fx) + Cr + Su against N max(W/3600, Fx) + 2 Cr + 2 Su.
  machine.Constants["TimeToCreateFixture0"] = 30.6;
  machine.Constants["TimeToSetupFixture"] = 30;
  machine.Constants["TimeToFixInFixture0"] = 36;
  struct TCase {
    std::int32_t Quantity;
    double Seconds, FixingSeconds;
    double PartX;
    bool Dual;
  };
  const TCase cases[] = {
      {100, 3600, 120, 60, false},   // saves time, but 100 parts are made one at a time
      {101, 3600, 120, 60, true},    // 101 x 1/30 h saved against 1.01 h spent
      {101, 3600, 36, 60, false},    // 101 x 0.01 h saved equals 1.01 h spent
      {101, 3600, 37, 60, true},     // a second more of fixing tips it
      {101, 0, 120, 60, false},      // nothing machined
      {101, 3600, 120, 400, false},  // the part fills a third of the table
      {101, 3600, 120, 320, true},   // (a third of 1000 mm, not of 39.4 in)
      {300, 10, 120, 60, false},     // a short machining saves less than the second station costs
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Quantity) + " parts, " + std::to_string(c.Seconds) + " s, fixing " +
                 std::to_string(c.FixingSeconds));
    machine.Quantity = c.Quantity;
    machine.Constants["TimeToFixInFixture0"] = c.FixingSeconds;
    machine.Size[0] = c.PartX;
    machine.Size[1] = 350;
    COperationSequence sequence(machine, &view);
    sequence.Face = 0;
    sequence.Fixtures.emplace_back(0, GetFixtureCreateTime(machine, 0), 0.5, c.PartX, 350, 10, false);
    sequence.Fixtures.back().Reused = true;
    sequence.Fixtures.back().ReusedFace = 1;
    EXPECT_EQ(sequence.DecideStation(c.Seconds), c.Dual);
    EXPECT_EQ(sequence.Fixtures[0].DualStation, c.Dual);
    EXPECT_FALSE(sequence.Fixtures[0].Reused) << "decided afresh";
    EXPECT_EQ(sequence.Fixtures[0].ReusedFace, 6);
  }
}

TEST_F(Sequences, AFixtureServesTheEqualFixturesOfOtherFacesButNotPairedOnes) {
  COperationSequence top(machine, &view), bottom(machine, &view), left(machine, &view);
  top.Face = 0;
  bottom.Face = 1;
  left.Face = 2;
  top.Fixtures.emplace_back(0, 1, 0.25, 60, 40, 10, false);
  top.Fixtures[0].DualStation = true;
  bottom.Fixtures.emplace_back(0, 1, 0.25, 60, 40, 8, false);
  bottom.Fixtures.emplace_back(3, 1, 0.25, 60, 40, 8, true);
  left.Fixtures.emplace_back(3, 1, 0.25, 60, 40, 8, false);
  const std::vector<COperationSequence*> faces = {&top, &bottom, &left, nullptr, nullptr, nullptr};
  MarkReusedFixtures(faces);
  EXPECT_FALSE(top.Fixtures[0].Reused);
  EXPECT_TRUE(bottom.Fixtures[0].Reused);
  EXPECT_EQ(bottom.Fixtures[0].ReusedFace, 0);
  EXPECT_TRUE(bottom.Fixtures[0].DualStation) << "the serving fixture's station";
  EXPECT_FALSE(bottom.Fixtures[1].Reused) << "paired: never served";
  EXPECT_FALSE(left.Fixtures[0].Reused);
  EXPECT_EQ(CountNewFixtures(faces, 0), 1);
  EXPECT_EQ(CountNewFixtures(faces, 3), 2);
  // One setup, and one more for each dual-station vise, the served one included.
  EXPECT_DOUBLE_EQ(GetFixtureSetupTime(machine, faces, 0), 0.25 * 3);
  EXPECT_DOUBLE_EQ(GetFixtureSetupTime(machine, faces, 3), 0.25);
}

// ---------------------------------------------------------------- the NC program

class NCPrograms : public Sequences {
protected:
  NCPrograms() {
    // 14 December 2026, 16:20:05.
    previous_ = SetNCProgramSources({[this] { return DesignPath; }, [] { return EncodeDate(2026, 12, 14) + 58805.0 / 86400; }});
  }
  ~NCPrograms() override { SetNCProgramSources(std::move(previous_)); }
  static std::string Header(const std::string& date, const std::string& time) {
    return "(Date:" + date + " Time:" + time + ")";
  }
  AnsiString DesignPath = "/home/user/designs/plate.zov";
  TNCProgramSources previous_;
};

TEST_F(NCPrograms, TheProgramFramesAndNumbersThePassesLines) {
  const TDateTime moment = EncodeDate(2026, 12, 14) + 58805.0 / 86400;
  machine.Library[12] = ToolOf(12, 6, cttEndMill);
  machine.Library[12].Length = 20;
  machine.Library[12].Name = "6 mm end mill";
  machine.Library[13] = ToolOf(13, 2, cttCenteringDrill);
  machine.Library[13].Length = 5;
  machine.Library[13].Name = "spot";
  COperationSequence sequence(machine, &view);
  sequence.Tools = {{11, false, 0}, {12, false, 0}, {13, false, 0}};
  sequence.PartSize = {60, 40, 10};
  // A pass's lines: its three header lines (the tool change last), then its blocks.
  auto* first = new COperationPass(13);
  first->NCLines = {"R", "M", "T3", "A", "B"};
  first->CuttingBlocks = 1;
  auto* second = new COperationPass(12);
  second->NCLines = {"R", "M", "T2", "C"};
  second->CuttingBlocks = 1;
  // Its zones cut nothing: its tool would be loaded only to be put away again.
  auto* idle = new COperationPass(11);
  idle->NCLines = {"R", "M", "T1", "D"};
  sequence.AddPass(first);
  sequence.AddPass(idle);
  sequence.AddPass(second);

  struct TCase {
    std::uint8_t Face;
    const char* Number;
    const char* View;
  };
  for (const TCase& c : {TCase{0, "O000", "Top"}, TCase{3, "O300", "Right"}, TCase{5, "O500", "Back"}}) {
    sequence.Face = c.Face;
    const std::vector<std::string> expected = {
        Header(FormatShortDate(moment), FormatLongTime(moment)),
        "(Fabricator ID = 7)",
        std::string("(Design file:plate.zov Machined view:") + c.View + ")",
        "(SetPartSize 60.00, 40.00, 10.00, 1)",
        "(Made by Tessaline)",
        ";STOCK/BLOCK,60.00,40.00,10.00,-25.40,-25.40,25.40",
        "(id:01 DRILL dia:3.00 len:12.00 name:3 mm drill)",
        "(id:02 ENDMILL dia:6.00 len:20.00 name:6 mm end mill)",
        "(id:03 CENTER DRILL dia:2.00 len:5.00 name:spot)",
        c.Number,
        "N0005 G21",
        "N0010 G91G28X0Y0Z0",
        "N0015 G54",
        "N0020 R",
        "N0022 M",
        "N0024 T3",
        // The first move after the change applies the tool's length, by its number.
        "N0026 G43H03A",
        "N0028 B",
        "N0030 R",
        "N0032 M",
        "N0034 T2",
        "N0036 G43H02C",
        "N0038 M00",
        "N0043 M02"};
    EXPECT_EQ(sequence.WriteNCProgram(), expected);
  }

  // Passes that hold no lines: the stop and end follow the start blocks.
  first->NCLines.clear();
  first->CuttingBlocks = 0;
  second->NCLines.clear();
  second->CuttingBlocks = 0;
  const std::vector<std::string> empty = sequence.WriteNCProgram();
  ASSERT_GE(empty.size(), 2u);
  EXPECT_EQ(empty[empty.size() - 3], "N0015 G54");
  EXPECT_EQ(empty[empty.size() - 2], "N0020 M00");
  EXPECT_EQ(empty.back(), "N0025 M02");

  // A tool the library lacks ends the table there.
  sequence.Tools = {{11, false, 0}, {99, false, 0}, {12, false, 0}};
  int tools = 0;
  for (const std::string& line : sequence.WriteNCProgram()) tools += line.rfind("(id:", 0) == 0;
  EXPECT_EQ(tools, 1);
}

TEST_F(NCPrograms, TheDesignsNameCannotCloseItsCommentOrStartABlock) {
  struct TCase {
    AnsiString Path;
    std::string Line;
  };
  const TCase cases[] = {
      {"/tmp/a)G0X0\nG1Z-50 (b).zov", "(Design file:a]G0X0 G1Z-50 [b].zov Machined view:Top)"},
      {"C:\\parts\\bracket.zov", "(Design file:bracket.zov Machined view:Top)"},
      {"D:bracket 2.zov", "(Design file:bracket 2.zov Machined view:Top)"},
      {"plain.zov", "(Design file:plain.zov Machined view:Top)"},
      {"", "(Design file: Machined view:Top)"},
  };
  COperationSequence sequence(machine, &view);
  sequence.Face = 0;
  sequence.Tools = {{11, false, 0}};
  machine.Library[11].Name = "drill (HSS)";
  for (const TCase& c : cases) {
    DesignPath = c.Path;
    const std::vector<std::string> program = sequence.WriteNCProgram();
    ASSERT_GT(program.size(), 6u);
    EXPECT_EQ(program[2], c.Line);
    EXPECT_EQ(program[6], "(id:01 DRILL dia:3.00 len:12.00 name:drill [HSS])");
    for (const std::string& line : program) EXPECT_EQ(line.find('\n'), std::string::npos);
  }
  if (!rs274_check::Available()) GTEST_SKIP() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  // rs274 reads the name, the part size and the tool table as comment text: no move, nothing
  // refused.
  DesignPath = cases[0].Path;
  rs274_check::CheckProgram(sequence.WriteNCProgram(), {}, sequence.Origin);
}

TEST_F(NCPrograms, TheWorkedDrillExampleWhole) {
  CCircle* hole = Circle(20, 15, 1.5, 0);
  PassOperations& ops = OnLine(hole);
  ops.Feeds[11] = {4.0, 1500.0, 0.5};
  Add<CDrillZone>(ops, ToolOf(11, 3.0, cttDrill), 10, 10);
  COperationSequence sequence(machine, &view);
  sequence.Face = 0;
  sequence.Home = {-25.4, -25.4, 35.4};
  sequence.Origin = {0, 0, 10};
  sequence.PartSize = {60, 40, 10};
  ASSERT_EQ(sequence.IndexOfTool(11), 0);
  auto* pass = new COperationPass(11);
  pass->Tool = ToolOf(11, 3.0, cttDrill);
  pass->AddOperation(hole, 0);
  sequence.AddPass(pass);
  ASSERT_NE(pass->BuildToolpath(&view), nullptr);

  const TDateTime moment = EncodeDate(2026, 12, 14) + 58805.0 / 86400;
  const std::vector<std::string> expected = {
      Header(FormatShortDate(moment), FormatLongTime(moment)),
      "(Fabricator ID = 7)",
      "(Design file:plate.zov Machined view:Top)",
      "(SetPartSize 60.00, 40.00, 10.00, 1)",
      "(Made by Tessaline)",
      ";STOCK/BLOCK,60.00,40.00,10.00,-25.40,-25.40,25.40",
      "(id:01 DRILL dia:3.00 len:12.00 name:3 mm drill)",
      "O000",
      "N0005 G21",
      "N0010 G91G28X0Y0Z0",
      "N0015 G54",
      "N0020 G91G28Z0",
      "N0022 G90G49M19",
      "N0024 M06T01 (dia 3.00mm)",
      "N0026 G43H01G0X20.00Y15.00Z40.40F5080.0",
      "N0028 G0X20.00Y15.00Z1.00F5080.0",
      "N0030 S1500M03M08G01F101.6X20.00Y15.00Z0.00",
      "N0032 S1500M03M08G01F101.6X20.00Y15.00Z-7.50",
      "N0034 G0X20.00Y15.00Z6.00F5080.0",
      "N0036 G0X20.00Y15.00Z-6.50F5080.0",
      "N0038 S1500M03M08G01F101.6X20.00Y15.00Z-10.00",
      "N0040 G0X20.00Y15.00Z40.40F5080.0",
      "N0042 M09M05G0X-25.40Y-25.40Z40.40F5080.0",
      "N0044 M00",
      "N0049 M02"};
  const std::vector<std::string> program = sequence.WriteNCProgram();
  EXPECT_EQ(program, expected);
  // The length offset is the program's: the pass's own lines, which the price counts, are as built.
  EXPECT_EQ(sequence.GetNCWordCount(), pass->CountNCWords());

  if (!rs274_check::Available()) GTEST_SKIP() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  EXPECT_EQ(rs274_check::CheckProgram(program, {pass}, sequence.Origin), 9);
}

// A known blank 70 x 46 x 25 whose corner stands 5 and 3 mm outside the plate and 3 mm above its
// top: the header gives its size and corner, and the drill comes down to a millimetre above the
// blank's top, not the plate's, before it feeds.
TEST_F(NCPrograms, AKnownBlankGivesTheHeaderItsSizeAndCornerAndTheToolComesDownAboveIt) {
  CCircle* hole = Circle(20, 15, 1.5, 0);
  PassOperations& ops = OnLine(hole);
  ops.Feeds[11] = {4.0, 1500.0, 0.5};
  Add<CDrillZone>(ops, ToolOf(11, 3.0, cttDrill), 10, 10);
  COperationSequence sequence(machine, &view);
  sequence.Face = 0;
  sequence.Home = {-25.4, -25.4, 35.4};
  sequence.Origin = {0, 0, 10};
  sequence.PartSize = {60, 40, 10};
  sequence.Blank = {true, -5, -3, 65, 43, 13, -12};
  auto* pass = new COperationPass(11);
  pass->Tool = ToolOf(11, 3.0, cttDrill);
  pass->AddOperation(hole, 0);
  sequence.AddPass(pass);
  ASSERT_NE(pass->BuildToolpath(&view), nullptr);

  const std::vector<std::string> program = sequence.WriteNCProgram();
  ASSERT_GT(program.size(), 12u);
  EXPECT_EQ(program[3], "(SetPartSize 70.00, 46.00, 25.00, 1)");
  EXPECT_EQ(program[5], ";STOCK/BLOCK,70.00,46.00,25.00,-5.00,-3.00,3.00");
  // A blank flush with the plate's box stands at the zero.
  const TFaceBlank blank = sequence.Blank;
  sequence.Blank = {true, 0, 0, 60, 40, 10, -10};
  EXPECT_EQ(sequence.WriteNCProgram()[5], ";STOCK/BLOCK,60.00,40.00,20.00,0.00,0.00,0.00");
  sequence.Blank = blank;
  // Down to a millimetre above the blank's top, fed through it from there.
  EXPECT_EQ(program[15], "N0028 G0X20.00Y15.00Z4.00F5080.0");
  EXPECT_EQ(program[16], "N0030 S1500M03M08G01F101.6X20.00Y15.00Z0.00");
  for (const std::string& line : program) {
    if (line.find("G0X") != std::string::npos && line.find("Z-") != std::string::npos) {
      EXPECT_EQ(line, "N0036 G0X20.00Y15.00Z-6.50F5080.0") << "only back into the hole it drilled";
    }
  }
  if (!rs274_check::Available()) GTEST_SKIP() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  EXPECT_EQ(rs274_check::CheckProgram(program, {pass}, sequence.Origin), 9);
}

// A drill, a pass whose zone cuts nothing and a wall lifted out of its cut between two stretches:
// only the tools that cut are loaded, each applies its own length on its first move down, and the
// spindle turns while the tool leaves the hole and the wall.
TEST_F(NCPrograms, OnlyToolsThatCutAreLoadedEachWithItsLengthAndTheSpindleTurnsOnTheWayOut) {
  machine.Library[12] = ToolOf(12, 6, cttEndMill);
  machine.Library[12].Length = 25;
  machine.Library[13] = ToolOf(13, 8, cttEndMill);
  machine.Library[13].Length = 30;
  CCircle* hole = Circle(20, 15, 1.5, 0);
  PassOperations& holeOps = OnLine(hole);
  holeOps.Feeds[11] = {4.0, 1500.0, 0.5};
  Add<CDrillZone>(holeOps, ToolOf(11, 3.0, cttDrill), 10, 10);
  Add<CDrillZone>(holeOps, ToolOf(11, 3.0, cttDrill), 10, 10);
  CGroup* plate = Rect(0, 0, 60, 40, 10);
  PassOperations& plateOps = OnLine(plate);
  plateOps.Feeds[13] = {10.0, 2000.0, 1.0};
  Add<CVolumeRemovalZone>(plateOps, ToolOf(12, 6, cttEndMill), 10, 2).ClearTool();
  auto& wall = Add<HandZone<COuterContourZone>>(plateOps, ToolOf(13, 8, cttEndMill), 10, 4);
  wall.Lines = {{'S', 0, 0, 60, 0}, {'S', 60, 0, 60, 40, 0, kZoneSlewColor}, {'S', 60, 40, 0, 40}};

  COperationSequence sequence(machine, &view);
  sequence.Face = 0;
  sequence.Home = {-25.4, -25.4, 35.4};
  sequence.Origin = {0, 0, 10};
  sequence.PartSize = {60, 40, 10};
  sequence.Tools = {{11, false, 0}, {12, false, 0}, {13, false, 0}};
  const struct {
    std::int32_t Tool;
    CDrawingPrim* Region;
    std::vector<int> Zones;
  } passes[] = {{11, hole, {0, 1}}, {12, plate, {0}}, {13, plate, {1}}};
  std::vector<COperationPass*> built;
  for (const auto& p : passes) {
    auto* pass = new COperationPass(p.Tool);
    pass->Tool = machine.Library[p.Tool];
    for (int zone : p.Zones) pass->AddOperation(p.Region, zone);
    sequence.AddPass(pass);
    pass->BuildToolpath(&view);
    built.push_back(pass);
  }
  ASSERT_EQ(built[1]->CuttingBlocks, 0) << "the zone without a tool cuts nothing";
  const std::vector<std::string> program = sequence.WriteNCProgram();

  std::vector<std::string> changes, firstMoves;
  for (std::size_t i = 0; i + 1 < program.size(); ++i)
    if (program[i].find("M06T") != std::string::npos) {
      changes.push_back(program[i].substr(program[i].find("M06T") + 4, 2));
      firstMoves.push_back(program[i + 1].substr(6, 6));
    }
  EXPECT_EQ(changes, (std::vector<std::string>{"01", "03"})) << "no tool 2, loaded and put away with no cut";
  EXPECT_EQ(firstMoves, (std::vector<std::string>{"G43H01", "G43H03"}));
  // Out of the first hole up to the clearance plane, out of the wall to its top: at the speed cut.
  int retracts = 0;
  for (const std::string& line : program) {
    EXPECT_EQ(line.find("S0M"), std::string::npos) << line;
    retracts += line.find("S1500M03M08G01F1270.0X20.00Y15.00Z40.40") != std::string::npos;
    retracts += line.find("S2000M03M08G01F1270.0X60.00Y0.00Z0.00") != std::string::npos;
  }
  EXPECT_EQ(retracts, 2);

  if (!rs274_check::Available()) GTEST_SKIP() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  EXPECT_GT(rs274_check::CheckProgram(program, built, sequence.Origin), 15);
}

}  // namespace
