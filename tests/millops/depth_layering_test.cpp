// Depth-of-cut layering and tool consolidation of a fabricator machine entry: how deep a pass may
// cut by material hardness, tool and a thin clamped part, the equal layers and the finishing
// layer of a volume roughing (none for a roughing no deeper than the finishing allowance), the
// kinds and tools never layered; which used end mill a zone moves onto, and the inner corners the
// contour before them covers.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "millops/support/assigner_fixture.h"

namespace {

using namespace assigner_test;

// The soft material codes and the clamping of a thin part are the test's.
class EntryAssigner : public TestAssigner {
public:
  using TestAssigner::TestAssigner;
  // Answers from the public fields, so a test sets the material and the clamping of a case before
  // it starts a step. The default code 3 is not treated as soft: its volumes get finishing layers,
  // unlike those of code 21.
  std::int32_t RawMaterialCode() override { return MaterialCode; }
  bool NeedsClampingSurcharge() override { return Clamped; }
  std::int32_t MaterialCode = 3;
  bool Clamped = false;
};

class EntryStepsTest : public AssignerTest {
protected:
  // Builds the assigner afresh over a library of these tools. The old assigner goes before the old
  // library because it was built on a reference to it, and the new library is in place before the
  // new assigner takes its own. The returned reference is taken before the pointer moves into
  // Assigner and stays valid until the next load.
  EntryAssigner& LoadEntry(const std::vector<ToolRow>& tools) {
    Assigner.reset();
    Library.reset();
    store.SetText(ToolsSection(tools));
    Library = std::make_unique<CCutToolLibrary>(store);
    auto assigner = std::make_unique<EntryAssigner>(*Library, &store, &Design);
    EntryAssigner& a = *assigner;
    Assigner = std::move(assigner);
    a.FContainer = Top();
    return a;
  }
  // Valid only after LoadEntry, which puts an EntryAssigner behind the base pointer; the cast
  // itself checks nothing.
  EntryAssigner& A() { return static_cast<EntryAssigner&>(*Assigner); }

  // A zone of the kind on the region with the catalogue tool, its top and height.
  CBaseTreatmentZone* AddZone(CDrawingPrim* region, std::uint8_t kind, int tool, double top, double height,
                              bool fullWidth = false, double maxDiameter = kNotLimited) {
    CMillOperationParams* ops = Ops(region);
    CBaseTreatmentZone* zone = ops->CreateZone(kind);
    // Index -1 appends, so the zones stand in the plan in the order of the calls.
    ops->InsertZone(zone, -1);
    zone->SetTool(Library->GetToolParams(tool));
    zone->TopZ = top;
    zone->ZoneHeight = height;
    zone->MaxToolDiameter = maxDiameter;
    // The flag reaches vertical zones alone; for other kinds the argument has no effect.
    if (auto* wall = dynamic_cast<CVerticalZone*>(zone)) wall->FullWidth = fullWidth ? 1 : 0;
    return zone;
  }
  static std::vector<double> Heights(CDrawingPrim* region) {
    std::vector<double> heights;
    for (int i = 0; i < Ops(region)->GetZoneCount(); ++i) heights.push_back(Ops(region)->GetZoneAt(i)->ZoneHeight);
    return heights;
  }
};

// A 10 mm end mill cutting 25 mm (code 1), a 6 mm finishing end mill (code 2), a reamer (3), a
// drill (4); all reach 44.45 mm below the chuck.
std::vector<ToolRow> LayeringTools() {
  ToolRow mill = Tool(1, 10);
  mill.Length = Inches(25);
  ToolRow finisher = Tool(2, 6);
  finisher.SubType = "F";
  ToolRow reamer = Tool(3, 10, "3", "6");
  reamer.Length = Inches(25);
  ToolRow drill = Tool(4, 10, "3", "5");
  drill.Length = Inches(25);
  // The groover, code 5, cuts only 10 mm, which gives the groove case its 9 mm layers.
  ToolRow groover = Tool(5, 10, "3", "2");
  groover.Length = Inches(10);
  std::vector<ToolRow> tools = {mill, finisher, reamer, drill, groover};
  for (ToolRow& t : tools) t.OverallLength = "3";
  return tools;
}

// The depth of cut of the 10 mm tool at Brinell 95: (293.6 - 76) / 268 x 10.
constexpr double kDepthAt95 = (293.6 - 0.8 * 95) / 268 * 10;

// One zone to layer and the plan expected from it. Layers includes the finishing layer when
// FinishingTool is not 0, so the number of roughing layers is one less in those rows.
struct LayerCase {
  const char* Name;
  std::uint8_t Kind;
  int Tool;
  bool FullWidth;
  double Height;
  double Hardness;
  std::int32_t Material;
  bool Clamped;
  std::vector<double> Layers;  // top to bottom, the finishing layer last
  std::int32_t PassFlags;
  int FinishingTool;  // 0: no finishing layer
  double MaxDiameter = kNotLimited;
  bool Finishing = false;  // the zone is a floor's finishing pass itself
};

// The height divided by the permitted depth, rounded up, gives the number of layers, which share
// the height equally. At Brinell 95 the depth is 8.119 mm, so a 30 mm wall takes 4 layers of 7.5.
// A volume first gives up 0.127 for finishing and splits 29.873 into 4 of 7.46825. At Brinell 200
// the depth is (293.6 - 160) / 268 x 10 = 4.985, and 30 - 0.3048 = 29.6952 gives 6 of 4.9492.
TEST_F(EntryStepsTest, DeepZonesAreCutInEqualLayersOverAFinishingLayer) {
  const double d = kDepthAt95;
  // Finishing walls and faces may go 0.7 x 25 = 17.5 mm deep, so 30 becomes 2 of 15. Soft material
  // doubles the ratio 0.812 to 1.624, capped at 1.5: 15 mm. The clamped part allows 8.119 x 8 / 15
  // = 4.33, so 2 of 4. Grooves are not evened out: 0.9 x 10 = 9 gives 9, 9 and the remaining 2.
  // The rows at exactly 0.127 and exactly d pin the boundaries: a volume equal to the allowance
  // gets no empty roughing layer, and a wall equal to the depth no needless split.
  const LayerCase cases[] = {
      {"full-width wall 30 deep", mzOuterContour, 1, true, 30, 95, 3, false, {7.5, 7.5, 7.5, 7.5}, 0, 0},
      {"volume 30 deep over its 0.005 in finish", mzVolumeRemoval, 1, false, 30, 95, 3, false,
       {7.46825, 7.46825, 7.46825, 7.46825, 0.127}, 0, 2},
      {"finishing layer keeps the roughing tool without a finishing end mill that fits", mzVolumeRemoval, 1, false, 30,
       95, 3, false, {7.46825, 7.46825, 7.46825, 7.46825, 0.127}, 0, 1, 5.0},
      {"hard material leaves 0.012 in to finish", mzVolumeRemoval, 1, false, 30, 200, 3, false,
       {4.9492, 4.9492, 4.9492, 4.9492, 4.9492, 4.9492, 0.3048}, 0, 2},
      {"a volume no deeper than the allowance gets no finishing layer", mzVolumeRemoval, 1, false, 0.1, 95, 3, false,
       {0.1}, 0, 0},
      {"a volume exactly the allowance deep gets none either", mzVolumeRemoval, 1, false, 0.127, 95, 3, false, {0.127},
       0, 0},
      {"a shallow volume still loses the allowance", mzVolumeRemoval, 1, false, 2, 95, 3, false, {1.873, 0.127}, 0, 2},
      {"a wall exactly one depth deep is not split", mzInnerContour, 1, true, d, 95, 3, false, {d}, 0, 0},
      {"finishing walls cut 0.7 of the cutting length", mzOuterContour, 1, false, 30, 95, 3, false, {15, 15}, 0, 0},
      {"corners follow their walls", mzInnerCorners, 1, true, 10, 95, 3, false, {5, 5}, 0, 0},
      {"soft material doubles the ratio up to 1.5", mzOuterContour, 1, true, 30, 95, 26, false, {15, 15}, 0, 0},
      {"codes 21 to 23 are soft and get no finishing layer", mzVolumeRemoval, 1, false, 30, 95, 21, false, {15, 15}, 0,
       0},
      {"a clamped 8 mm part below 120 cuts 8/15 as deep", mzOuterContour, 1, true, 8, 95, 3, true, {4, 4}, 10, 0},
      {"grooves in layers of 0.9 of the cutting length", mzGroove, 5, false, 20, 95, 3, false, {9, 9, 2}, 0, 0},
      {"a floor's finishing pass is neither split nor finished again", mzVolumeRemoval, 1, false, 30, 95, 3, false,
       {30}, 0, 0, kNotLimited, true},
      {"a reamer-tooled volume is left whole", mzVolumeRemoval, 3, false, 30, 95, 3, false, {30}, 0, 0},
      {"faces cut 0.7 of the cutting length", mzPlainSurface, 1, false, 30, 95, 3, false, {15, 15}, 0, 0},
      {"drills are never layered", mzDrill, 4, false, 30, 95, 3, false, {30}, 0, 0},
      {"helper drills are never layered", mzHelperDrill, 4, false, 30, 95, 3, false, {30}, 0, 0},
      {"edge effects are never layered", mzEdgeEffect, 1, false, 30, 95, 3, false, {30}, 0, 0},
      {"centering drills are never layered", mzCenteringDrill, 4, false, 30, 95, 3, false, {30}, 0, 0},
  };
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Design.Clear();
    // Each case starts from an emptied design, whose six containers are added again before
    // LoadEntry asks for the Top view.
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    EntryAssigner& a = LoadEntry(LayeringTools());
    a.Hardness = c.Hardness;
    a.MaterialCode = c.Material;
    a.Clamped = c.Clamped;
    // In the 30 mm cases the zone runs from the plate's top at 40 to the pocket's floor at 10;
    // clamped, it runs from 8 to 0, through the whole thin part.
    CGroup* plate = Block(0, 0, 100, 100, c.Clamped ? 8 : 40);
    CGroup* pocket = Block(20, 20, 80, 80, c.Clamped ? 0 : 10);
    a.FContainer = Top();
    // Set by hand because LayerZones is called alone here, with no earlier step to find the outer
    // region.
    a.FPartOuterRegion = plate;
    const double top = c.Clamped ? 8 : 40;
    CBaseTreatmentZone* given = AddZone(pocket, c.Kind, c.Tool, top, c.Height, c.FullWidth, c.MaxDiameter);
    if (c.Kind == mzVolumeRemoval) given->SetFinishing(c.Finishing);
    ASSERT_TRUE(a.LayerZones());

    CMillOperationParams* ops = Ops(pocket);
    ASSERT_EQ(ops->GetZoneCount(), static_cast<int>(c.Layers.size()));
    // A 2 mm volume becomes two zones but only one roughing layer, so it counts as unsplit and its
    // Layer and LayerCount both stay 0. Numbering from 1 starts with two roughing layers.
    const int layers = static_cast<int>(c.Layers.size()) - (c.FinishingTool != 0 ? 1 : 0);
    double z = top;
    for (int i = 0; i < ops->GetZoneCount(); ++i) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(i);
      SCOPED_TRACE(i);
      EXPECT_NEAR(zone->ZoneHeight, c.Layers[static_cast<std::size_t>(i)], 1e-4);
      EXPECT_NEAR(zone->TopZ, z, 1e-4) << "the layers follow each other down";
      z -= zone->ZoneHeight;
      EXPECT_GT(zone->ZoneHeight, 0.0);
      if (i < layers) {
        EXPECT_EQ(zone->Layer, layers > 1 ? i + 1 : 0);
        EXPECT_EQ(zone->LayerCount, layers > 1 ? layers : 0);
        EXPECT_EQ(zone->Tool.Code, c.Tool);
        if (c.Kind == mzVolumeRemoval) {
          // Roughing layers carry the finishing flag of the zone they came from, which is how a
          // floor's finishing pass stays one.
          EXPECT_EQ(zone->IsFinishing(), c.Finishing);
        }
      } else {
        EXPECT_TRUE(zone->IsFinishing()) << "the finishing layer comes last";
        EXPECT_EQ(zone->Tool.Code, c.FinishingTool);
        EXPECT_EQ(zone->Layer, 0);
      }
      const bool adjusted = c.Kind == mzVolumeRemoval || c.Kind == mzOuterContour || c.Kind == mzInnerContour ||
                            c.Kind == mzInnerCorners;
      // Pass flags are compared only for volumes, contours and corners, and not for the zone on
      // the reamer, code 3. The clamped case alone expects any: 10.
      if (adjusted && c.Tool != 3) {
        EXPECT_EQ(zone->PassFlags, c.PassFlags);
      }
    }
    EXPECT_EQ(ops->GetPlannerError(), "") << "a finishing layer without its own tool is no error";
    EXPECT_FALSE(a.FErrorReported);
  }
}

TEST_F(EntryStepsTest, SplittingTenAtFourGivesFourFourTwoNamedOneToThreeOfThree) {
  LoadEntry(LayeringTools());
  CGroup* pocket = Block(0, 0, 50, 50, 0);
  AddZone(pocket, mzOuterContour, 1, 30, 0.5, true);  // an operation before the split one
  CBaseTreatmentZone* zone = AddZone(pocket, mzOuterContour, 1, 20, 10, true);
  AddZone(pocket, mzDrill, 4, 5, 5);  // and one after it
  // The zone at index 1 is cut at the given depth of 4 with the remainder last, not into equal
  // layers. The three layers take its place, so the operation before stays at index 0 and the one
  // after moves to index 4, both with their heights unchanged.
  EXPECT_EQ(A().SplitZoneIntoLayers(Ops(pocket), 1, 4, zone), 3);
  EXPECT_EQ(Heights(pocket), (std::vector<double>{0.5, 4, 4, 2, 5}));
  std::vector<std::string> names;
  for (int i = 1; i <= 3; ++i) names.push_back(Ops(pocket)->GetZoneAt(i)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Outer contour (Layer 1 of 3)", "Outer contour (Layer 2 of 3)",
                                             "Outer contour (Layer 3 of 3)"}));
  // Two layers of 4 below the top at 20 put the third at 12.
  EXPECT_NEAR(Ops(pocket)->GetZoneAt(3)->TopZ, 12, 1e-12);
}

// ---------------------------------------------------------------- consolidation

// End mills of 12 (code 12), 6 (6), 6 roughing (7) and 2 mm (2), a short 6 mm one (8), a 6 mm
// one cutting 12.7 mm on a 10 mm shank (9), a drill (20) and an angular mill (30). All but code 8
// reach 44.45 mm below the chuck.
std::vector<ToolRow> ConsolidationTools() {
  std::vector<ToolRow> tools = {Tool(12, 12), Tool(6, 6), Tool(7, 6), Tool(2, 2), Tool(8, 6), Tool(9, 6),
                                Tool(20, 12, "3", "5"), Tool(30, 12, "3", "4")};
  // Runs before the single changes below: after them it would overwrite the 1.5 inches of code 8,
  // and that tool would reach as deep as the rest. The changes go by position in the list, so a
  // tool inserted in the middle shifts them.
  for (ToolRow& t : tools) t.OverallLength = "3";
  tools[2].SubType = "R";
  tools[4].OverallLength = "1.5";  // 6.35 below the chuck
  tools[5].Shank = Inches(10);
  tools[7].Angle = "45";
  return tools;
}

// One zone in the pocket, the tools in use elsewhere in the plan, and the tool code the zone must
// end on; Expected equal to Tool means that it must not move.
struct SwapCase {
  const char* Name;
  std::uint8_t Kind;
  int Tool;
  bool Finishing;
  double Height;
  double MaxDiameter;
  std::vector<int> Used;  // tools of the plan's other zones
  std::int32_t Material;
  int Expected;
};

TEST_F(EntryStepsTest, EndMillZonesMoveToTheSmallestUsedEndMillThatDoesTheirJob) {
  // The first two rows differ only in the diameter limit: limited to 20 the zone stops at the 6,
  // unlimited it goes on to the 2. Code 8 reaches 6.35 mm, short of the 10 mm zone. Code 9 has a
  // shank wider than its cutter, so only its 12.7 mm of cutting length counts: refused at a height
  // of 20, taken at 10.
  const SwapCase cases[] = {
      {"a limited finishing wall on 12 takes the used 6, never the 2", mzOuterContour, 12, true, 10, 20, {6, 2}, 3, 6},
      {"an unlimited zone takes any smaller end mill that reaches", mzOuterContour, 12, true, 10, kNotLimited, {6, 2}, 3,
       2},
      {"a roughing wall moves too", mzInnerContour, 12, false, 10, 20, {6}, 3, 6},
      {"another subtype is no match", mzOuterContour, 12, true, 10, 20, {7}, 3, 12},
      {"codes 21 to 23 ignore the subtype", mzOuterContour, 12, true, 10, 20, {7}, 21, 7},
      {"a tool that does not reach the depth is passed over", mzOuterContour, 12, true, 10, kNotLimited, {8}, 3, 12},
      {"a tool thinner than its shank reaches no deeper than it cuts", mzOuterContour, 12, true, 20, kNotLimited, {9},
       3, 12},
      {"a zone shallower than that cutting length takes it", mzOuterContour, 12, true, 10, kNotLimited, {9}, 3, 9},
      {"a finishing volume layer moves", mzVolumeRemoval, 12, true, 0.3, 20, {6}, 3, 6},
      {"a roughing volume keeps its tool", mzVolumeRemoval, 12, false, 10, 20, {6}, 3, 12},
      {"a drill keeps its tool", mzDrill, 20, false, 10, 20, {6}, 3, 20},
      {"an angular mill keeps its tool", mzOuterContour, 30, true, 10, 20, {6}, 3, 30},
      {"a zone already on the smallest keeps it", mzOuterContour, 2, true, 10, kNotLimited, {6, 12}, 3, 2},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Design.Clear();
    for (int i = 0; i < 6; ++i) Design.AddContainer();
    EntryAssigner& a = LoadEntry(ConsolidationTools());
    a.MaterialCode = c.Material;
    CGroup* plate = Block(0, 0, 200, 200, 40);
    // These zones only put the tools in use. They are contours on the plate and may be moved
    // themselves, so the test looks at the pocket's zone alone.
    for (int used : c.Used) AddZone(plate, mzOuterContour, used, 40, 5, false);
    CGroup* pocket = Block(50, 50, 150, 150, 20);
    // The zone's bottom is the pocket's floor at 20 whatever its height: 10 high, it starts at 30.
    // A wall that is not finishing is made full width.
    CBaseTreatmentZone* zone = AddZone(pocket, c.Kind, c.Tool, 20 + c.Height, c.Height, !c.Finishing, c.MaxDiameter);
    zone->SetFinishing(c.Finishing);
    ASSERT_TRUE(a.ConsolidateTools());
    EXPECT_EQ(zone->Tool.Code, c.Expected);
  }
}

TEST_F(EntryStepsTest, InnerCornersOnTheContoursToolAfterItAreDropped) {
  LoadEntry(ConsolidationTools());
  CGroup* plate = Block(0, 0, 200, 200, 40);
  CGroup* pocket = Block(50, 50, 150, 150, 20);
  // Contour on 12 (limited to 20), its corners on 6: the contour moves to the 6 and covers them.
  AddZone(pocket, mzInnerContour, 12, 40, 20, false, 20);
  // This zone also puts the 6 in use, so the contour before it has a smaller end mill to move to.
  // Only after that move do the two share a tool.
  AddZone(pocket, mzInnerCorners, 6, 40, 20, false, 20);
  // An outer contour on 6 followed by inner corners on 6 (a different wall): both stay.
  AddZone(plate, mzOuterContour, 6, 40, 20, false, 20);
  AddZone(plate, mzInnerCorners, 6, 40, 20, false, 20);
  // The tools must be settled before the corners are compared with their contour: as drawn, the
  // pocket's two zones are on 12 and 6, and nothing would be dropped.
  ASSERT_TRUE(A().ConsolidateTools());
  ASSERT_EQ(Ops(pocket)->GetZoneCount(), 1);
  EXPECT_EQ(Ops(pocket)->GetZoneAt(0)->GetOperationKind(), mzInnerContour);
  EXPECT_EQ(Ops(pocket)->GetZoneAt(0)->Tool.Code, 6);
  // Sharing the 6 is not enough to drop the corners here; the zone before them must be an inner
  // contour.
  ASSERT_EQ(Ops(plate)->GetZoneCount(), 2);
  EXPECT_EQ(Ops(plate)->GetZoneAt(1)->GetOperationKind(), mzInnerCorners);
}

}  // namespace
