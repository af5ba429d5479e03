// The mill's operation sequencer over small hand-made faces: the order of a face's regions
// (height, then nearness, the outline last), how zones go into passes (runs of one tool, the last
// pass going on, finishing and edge effects held for the second stage unless the material needs
// one stage), the blank faced before everything else and where it stands, a spot pass whose
// points earlier passes cleared dropped, faces without zoned regions or without an outline,
// timing twice without building again, the machine entries' own sequences and the recommended
// fixtures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "drawing/collection.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/pass_fixture.h"

namespace {

// The mill as the sequencer reads it: the fixture constants of the sample price file, one tool
// library, the machine entries given and a progress window that counts its steps.
class SequencerMachine : public ISequencerMachine {
public:
  SequencerMachine() : Properties(nullptr) {
    SetPlainMillProperties(Properties, 1000, 500);
    Constants = SampleFixtureConstants();
  }
  std::vector<std::uint8_t> GetLineTypes() override { return {kMill}; }
  bool UsesLineType(std::uint8_t type) override { return type == kMill; }
  double GetRealConstant(const char* key) override { return Constants.at(key); }
  bool NeedsClampingSurcharge() override { return false; }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override {
    tool.Code = code;
    tool.Diameter = 6;
    tool.ToolType = cttEndMill;
    return true;
  }
  std::int32_t GetFabricatorMachineID() override { return Properties.GetMachID(); }
  IMachineProperties* GetFabricatorMachine() override { return &Properties; }
  IMachineProperties* GetBoundMachineProperties() override { return &Properties; }
  void GetPartSize(double& x, double& y, double& z) override {
    x = 100;
    y = 80;
    z = 10;
  }
  std::int32_t GetQuantityWithRejects() override { return 1; }
  int GetMachineIdCount() override { return static_cast<int>(Ids.size()); }
  std::int32_t GetMachineIdAt(int index) override { return Ids.at(static_cast<std::size_t>(index)); }
  void SelectMachineId(std::int32_t id) override {
    Index = 0;
    for (std::size_t i = 0; i < Ids.size(); ++i)
      if (Ids[i] == id) Index = static_cast<int>(i);
  }
  int GetMachineIndex() override { return Ids.empty() ? -1 : Index; }
  std::uint8_t GetLastFace() override { return LastFace; }
  std::int32_t GetRawMaterialGroup() override { return Group; }
  TMillBlank GetPartBlank() override { return Blank; }
  bool IsProgressVisible() override { return true; }
  void StepProgress(std::int32_t amount) override { Steps += amount; }

  TMachineProperties Properties;
  std::map<std::string, double> Constants;
  std::vector<std::int32_t> Ids{7};
  int Index = 0;
  std::uint8_t LastFace = 5;
  std::int32_t Group = 0;
  TMillBlank Blank;
  int Steps = 0;
};

// A sequencer over the test's views: the Top face is the test's view, the Bottom face a second
// one; the other faces are empty.
class TestSequencer : public CMillOperationSequencer {
public:
  TestSequencer(CCollectionDrawingContainer* design, ISequencerMachine& machine, CMachineDrawingContainer* top,
                CMachineDrawingContainer* bottom)
      : CMillOperationSequencer(design, machine), Top(top), Bottom(bottom) {}
  CMachineDrawingContainer* GetView(int face) override { return face == 0 ? Top : face == 1 ? Bottom : nullptr; }
  CMachineDrawingContainer* Top;
  CMachineDrawingContainer* Bottom;
};

// A volume zone whose toolpath is a square, counting its builds.
class CountedZone : public HandZone<CVolumeRemovalZone> {
public:
  using HandZone<CVolumeRemovalZone>::HandZone;
  CGroup* BuildToolpath(CMachineDrawingContainer* view) override {
    ++Builds;
    return HandZone<CVolumeRemovalZone>::BuildToolpath(view);
  }
  static inline int Builds = 0;
};

class Sequencer : public PassTest {
protected:
  // A pocket of the size with volume zones of the tools (finishing where the tool is negative),
  // each zone from its top z 10 mm deep.
  CGroup* Pocket(double x, double y, double size, double topZ, std::initializer_list<int> tools,
                 CMachineDrawingContainer* where = nullptr) {
    CMachineDrawingContainer& v = where != nullptr ? *where : view;
    CGroup* pocket = v.AddRectangle(true, false, T2DPoint{x, y}, T2DPoint{x + size, y + size});
    pocket->SetLineMachineTool(kMill);
    pocket->SetHeight(1, topZ - 10);
    PassOperations& ops = OnLine(pocket);
    for (int tool : tools) {
      CountedZone& zone = Add<CountedZone>(ops, ToolOf(tool < 0 ? -tool : tool, 6, cttEndMill), topZ, 10);
      zone.SetFinishing(tool < 0);
      zone.Lines = {{'S', x + 3, y + 3, x + size - 3, y + 3}, {'S', x + size - 3, y + 3, x + size - 3, y + size - 3}};
    }
    return pocket;
  }
  // The plate around everything, 100 x 80 and 20 high.
  CGroup* Plate(CMachineDrawingContainer* where = nullptr) {
    CMachineDrawingContainer& v = where != nullptr ? *where : view;
    CGroup* plate = v.AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 80});
    plate->SetLineMachineTool(kMill);
    plate->SetHeight(1, 20);
    OnLine(plate);
    return plate;
  }
  // The face's passes as "tool x operations".
  static std::vector<std::string> Passes(CMillOperationSequencer& sequencer, int face = 0) {
    std::vector<std::string> passes;
    COperationSequence* sequence = sequencer.GetFaceSequence(face);
    for (int i = 0; sequence != nullptr && i < sequence->GetPassCount(); ++i)
      passes.push_back(std::to_string(sequence->GetPass(i)->ToolCode) + "x" +
                       std::to_string(sequence->GetPass(i)->GetOperationCount()));
    return passes;
  }

  CCollectionDrawingContainer design;
  SequencerMachine machine;
};

TEST_F(Sequencer, RegionsGoHigherFirstThenNearerToTheStartAndTheOutlineLast) {
  CGroup* plate = Plate();
  // The outline's own work comes last whatever its height.
  PassOperations& outer = *dynamic_cast<PassOperations*>(CMillOperationAssigner::OperationsOf(plate));
  Add<CountedZone>(outer, ToolOf(1, 6, cttEndMill), 30, 10);
  CGroup* farLow = Pocket(70, 50, 20, 20, {1});
  CGroup* nearLow = Pocket(5, 5, 20, 20, {1});
  CGroup* farHigh = Pocket(70, 5, 20, 25, {1});
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  const std::vector<CDrawingPrim*> expected = {farHigh, nearLow, farLow, plate};
  EXPECT_EQ(sequencer.GetRegionOrder(0), expected);
  // The tool stands one inch beside the outline's box, one inch above the part.
  COperationSequence* top = sequencer.GetFaceSequence(0);
  ASSERT_NE(top, nullptr);
  EXPECT_NEAR(top->Home.X, -25.4, 1e-9);
  EXPECT_NEAR(top->Home.Y, -25.4, 1e-9);
  EXPECT_NEAR(top->Origin.Z, 20, 1e-9);
  EXPECT_NEAR(top->PartSize.X, 100, 1e-9);
  EXPECT_NEAR(top->PartSize.Y, 80, 1e-9);
}

TEST_F(Sequencer, ZonesGoIntoPassesByToolRunsStagesAndMaterial) {
  // Pockets from the highest down, so that the region order is the table's order.
  struct TCase {
    const char* Name;
    std::vector<std::vector<int>> Regions;  // tools of each region's zones; negative: finishing
    std::int32_t Group;
    std::vector<std::string> Passes;
  } cases[] = {
      {"a run of A, A, then B, then A again", {{1, 1, 2, 1}}, 0, {"1x2", "2x1", "1x1"}},
      {"the last pass's tool takes the next zones without a tool change", {{1}, {2}, {-2}}, 0, {"1x1", "2x2"}},
      {"finishing waits for the second stage", {{1}, {2}, {-1}}, 0, {"1x1", "2x1", "1x1"}},
      {"one stage for materials of group 21", {{1}, {2}, {-1}}, 21, {"1x2", "2x1"}},
      {"one stage for materials of group 23", {{1}, {2}, {-1}}, 23, {"1x2", "2x1"}},
      {"group 24 has two stages again", {{1}, {2}, {-1}}, 24, {"1x1", "2x1", "1x1"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    CMachineDrawingContainer face(nullptr);
    Plate(&face);
    double top = 20;
    double x = 5;
    for (const std::vector<int>& tools : c.Regions) {
      CGroup* pocket = Pocket(x, 5, 20, top, {}, &face);
      PassOperations& ops = *dynamic_cast<PassOperations*>(CMillOperationAssigner::OperationsOf(pocket));
      for (int tool : tools) {
        CountedZone& zone = Add<CountedZone>(ops, ToolOf(tool < 0 ? -tool : tool, 6, cttEndMill), top, 10);
        zone.SetFinishing(tool < 0);
      }
      top -= 1;
      x += 30;
    }
    machine.Group = c.Group;
    TestSequencer sequencer(&design, machine, &face, nullptr);
    sequencer.Build();
    EXPECT_EQ(Passes(sequencer), c.Passes);
  }
}

TEST_F(Sequencer, AnEdgeEffectZoneWaitsForTheSecondStageLikeAFinish) {
  Plate();
  Pocket(5, 5, 20, 20, {1});
  CGroup* edge = Pocket(35, 5, 20, 19, {2});
  PassOperations& ops = *dynamic_cast<PassOperations*>(CMillOperationAssigner::OperationsOf(edge));
  Add<CEdgeEffectZone>(ops, ToolOf(1, 6, cttEndMill), 19, 1);
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  EXPECT_EQ(Passes(sequencer), (std::vector<std::string>{"1x1", "2x1", "1x1"}));
}

// The blank, 120 x 100 x 30 round the 100 x 80 plate 20 high: the outline's face zone goes into
// the first pass although the outline's other work comes last (without one, its contour comes
// first), and the sequence holds the blank centred round the plate, its top where the face zone
// starts.
TEST_F(Sequencer, TheBlankIsFacedOrElseContouredBeforeEverythingElseAndTheSequenceKnowsWhereItStands) {
  machine.Blank = {120, 100, 30};
  CGroup* plate = Plate();
  PassOperations& outer = *dynamic_cast<PassOperations*>(CMillOperationAssigner::OperationsOf(plate));
  Add<CPlainSurfaceZone>(outer, ToolOf(9, 50, cttFaceMill), 30, 10);
  auto& contour = Add<HandZone<COuterContourZone>>(outer, ToolOf(1, 6, cttEndMill), 20, 20);
  contour.Lines = {{'S', -3, -3, 103, -3}, {'S', 103, -3, 103, 83}};
  Pocket(5, 5, 20, 20, {2});
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  EXPECT_EQ(Passes(sequencer), (std::vector<std::string>{"9x1", "2x1", "1x1"}));
  const COperationSequence* top = sequencer.GetFaceSequence(0);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(top->Blank.Known);
  EXPECT_NEAR(top->Blank.MinX, -10, 1e-9);
  EXPECT_NEAR(top->Blank.MinY, -10, 1e-9);
  EXPECT_NEAR(top->Blank.MaxX, 110, 1e-9);
  EXPECT_NEAR(top->Blank.MaxY, 90, 1e-9);
  EXPECT_NEAR(top->Blank.Top, 30, 1e-9);
  EXPECT_NEAR(top->Blank.Bottom, 0, 1e-9);

  // Nobody faces it: the whole excess stays above the plate, and the first pass contours the
  // blank round the outline (the regions inside wait for the outline's first zone); an unknown
  // blank stands nowhere.
  outer.RemoveZoneAt(0);
  sequencer.Build();
  EXPECT_EQ(Passes(sequencer), (std::vector<std::string>{"1x1", "2x1"}));
  EXPECT_NEAR(sequencer.GetFaceSequence(0)->Blank.Top, 30, 1e-9);
  machine.Blank = {};
  sequencer.Build();
  EXPECT_FALSE(sequencer.GetFaceSequence(0)->Blank.Known);
}

// A spot at the floor of a pocket roughed before it has nothing left to centre: a pass of only
// such spots goes, and its zones belong to no pass; a spot of the same tool in the metal keeps the
// pass.
TEST_F(Sequencer, ASpotPassWhosePointsEarlierPassesClearedGoes) {
  Plate();
  Pocket(40, 30, 20, 20, {1});
  const auto hole = [this](double x, double y) {
    CCircle* circle = Circle(x, y, 1.5, 0);
    PassOperations& ops = OnLine(circle);
    auto& spot = Add<CCenteringDrillZone>(ops, ToolOf(2, 3, cttCenteringDrill), 20, 0.5);
    spot.CentreX = x;
    spot.CentreY = y;
    Add<CDrillZone>(ops, ToolOf(3, 3, cttDrill), 20, 20);
    return &spot;
  };
  CCenteringDrillZone* cleared = hole(50, 40);
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  EXPECT_EQ(Passes(sequencer), (std::vector<std::string>{"1x1", "3x1"}));
  EXPECT_FALSE(cleared->IsSequenced());

  CCenteringDrillZone* kept = hole(80, 60);
  sequencer.Build();
  EXPECT_EQ(Passes(sequencer), (std::vector<std::string>{"1x1", "2x2", "3x2"}));
  EXPECT_TRUE(cleared->IsSequenced());
  EXPECT_TRUE(kept->IsSequenced());
}

TEST_F(Sequencer, FacesWithoutZonesOrWithoutAnOutlineGetEmptySequences) {
  // Top: a plate without any zone; Bottom: nothing at all; the side faces have no view.
  Plate();
  CMachineDrawingContainer bottom(nullptr);
  TestSequencer sequencer(&design, machine, &view, &bottom);
  sequencer.Build();
  for (std::uint8_t face = 0; face <= 5; ++face) {
    SCOPED_TRACE(static_cast<int>(face));
    ASSERT_NE(sequencer.GetFaceSequence(face), nullptr);
    EXPECT_EQ(sequencer.GetPassCount(face), 0);
    std::vector<TFixtureType> fixtures{TFixtureType{}};
    sequencer.GetFixtures(face, fixtures);
    EXPECT_TRUE(fixtures.empty());
    EXPECT_EQ(sequencer.GetNCProgram(face), nullptr);
  }
  EXPECT_EQ(machine.Steps, 0) << "no face had work to step the progress by";
  EXPECT_TRUE(sequencer.GetFixtureReport().empty());
  const TMillSequenceTiming timing = sequencer.CalculateTiming();
  EXPECT_EQ(timing.Total, 0.0);
  EXPECT_EQ(sequencer.GetFaceSequence(-1), nullptr);
  EXPECT_EQ(sequencer.GetFaceSequence(6), nullptr);
}

TEST_F(Sequencer, TimingTwiceGivesTheSameTotalsAndBuildsNothingTheSecondTime) {
  Plate();
  Pocket(5, 5, 20, 20, {1, 2});
  Pocket(40, 5, 20, 20, {1});
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  ASSERT_EQ(Passes(sequencer), (std::vector<std::string>{"1x2", "2x1"}));
  EXPECT_EQ(machine.Steps, 1) << "one step for the one face with work";
  CountedZone::Builds = 0;
  const TMillSequenceTiming first = sequencer.CalculateTiming();
  const int builds = CountedZone::Builds;
  EXPECT_EQ(builds, 3);
  EXPECT_GT(first.Total, 0.0);
  EXPECT_GT(first.Moves, 0);
  EXPECT_NEAR(first.Total, first.Work + first.Idle + first.ToolChange, 1e-6);
  const TMillSequenceTiming second = sequencer.CalculateTiming();
  EXPECT_EQ(CountedZone::Builds, builds) << "every pass already had its times";
  EXPECT_EQ(second.Work, first.Work);
  EXPECT_EQ(second.Idle, first.Idle);
  EXPECT_EQ(second.ToolChange, first.ToolChange);
  EXPECT_EQ(second.Total, first.Total);
  EXPECT_EQ(second.Moves, first.Moves);
  EXPECT_EQ(sequencer.GetTotalPassCount(), 2);
  EXPECT_GT(sequencer.GetNCWordCount(), 0);
  std::unique_ptr<std::vector<AnsiString>> program = sequencer.GetNCProgram(0);
  ASSERT_NE(program, nullptr);
  EXPECT_GT(program->size(), 5u);
}

TEST_F(Sequencer, OneViseServesTopAndBottomInTheRecommendedFixtures) {
  machine.LastFace = 1;
  Plate();
  Pocket(5, 5, 20, 20, {1});
  CMachineDrawingContainer bottom(nullptr);
  Plate(&bottom);
  Pocket(5, 5, 20, 20, {1}, &bottom);
  TestSequencer sequencer(&design, machine, &view, &bottom);
  sequencer.Build();
  sequencer.CalculateTiming();
  EXPECT_EQ(sequencer.GetFixtureReport(),
            (std::vector<AnsiString>{"Recommended workholding fixtures:",
                                     "Jig 1: Hold side walls with mill vise. Single station. For Top, Bottom view."}));
}

TEST_F(Sequencer, EveryMachineEntryHasItsOwnSequencesAndTheLastStaysSelected) {
  machine.Ids = {7, 12, 30};
  Plate();
  Pocket(5, 5, 20, 20, {1});
  TestSequencer sequencer(&design, machine, &view, nullptr);
  sequencer.Build();
  EXPECT_EQ(machine.GetMachineIndex(), 2);
  COperationSequence* last = sequencer.GetFaceSequence(0);
  machine.SelectMachineId(12);
  COperationSequence* middle = sequencer.GetFaceSequence(0);
  ASSERT_NE(middle, nullptr);
  EXPECT_NE(middle, last);
  EXPECT_EQ(sequencer.GetPassCount(0), 1);
  // A current entry outside the lists is the list's index error.
  machine.Index = 5;
  EXPECT_THROW(sequencer.GetFaceSequence(0), const char*);
}

}  // namespace
