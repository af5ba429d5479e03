// The part's physical facts: the flat computation over the main machine's regions, the stock
// when no solid is built, the solids' road for milled, flat, molded and bent parts, the cache by
// drawing state, the pieces with their own design copies, the design-complexity points and the
// quantity, stock and size texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/sheet_line_params.h"
#include "foundation/material_tables.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "jobs/part_expert_side.h"
#include "jobs/job_experts.h"
#include "jobs/part_solids.h"
#include "machines/support/material_tables.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::HasSubstr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The mill with the stock a test gives it.
class StockMill : public TestMill {
public:
  using TestMill::TestMill;
  void GetExtents(double& width, double& length, double& height) override {
    width = Stock[0];
    length = Stock[1];
    height = Stock[2];
  }
  double Stock[3] = {10, 20, 3};
};

// A laser line that only engraves.
class EngraveParams : public CMachineParams, public ISheetLineParams {
public:
  int GetCutKind() override { return kPartialDepthCut; }
};

// A box as the built solid, with what the part asked of it.
class BoxSolid : public IPartSolid {
public:
  BoxSolid(const double minimum[3], const double maximum[3], double facing, int& transformations)
      : facing_(facing), transformations_(transformations) {
    for (int i = 0; i < 3; ++i) {
      min_[i] = minimum[i];
      max_[i] = maximum[i];
    }
  }
  void ApplyPendingTransformations() override { ++transformations_; }
  double GetVolume() override { return Size(0) * Size(1) * Size(2); }
  double GetSurfaceArea() override { return 2 * (Size(0) * Size(1) + Size(1) * Size(2) + Size(0) * Size(2)); }
  void GetBounds(double minimum[3], double maximum[3]) override {
    for (int i = 0; i < 3; ++i) {
      minimum[i] = min_[i];
      maximum[i] = max_[i];
    }
  }
  void GetCenterOfMass(double center[3]) override {
    for (int i = 0; i < 3; ++i) center[i] = (min_[i] + max_[i]) / 2;
  }
  double GetFacingFacesArea() override { return facing_; }

private:
  double Size(int i) const { return max_[i] - min_[i]; }
  double min_[3], max_[3];
  double facing_;
  int& transformations_;
};

class BoxBuilder : public IPartSolidBuilder {
public:
  // A plate is built as the machined part is.
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildBentPart(CPart&, CCollectionDrawingContainer&,
                                            const std::vector<CDrawingPrim*>& bendLines) override {
    ++BentBuilds;
    BendLines = bendLines.size();
    return Make();
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart&, CCollectionDrawingContainer&) override {
    ++MachinedBuilds;
    return Make();
  }
  std::unique_ptr<IPartSolid> Make() {
    if (!Builds) return nullptr;
    return std::make_unique<BoxSolid>(Minimum, Maximum, Facing, Transformations);
  }
  bool Builds = true;
  double Minimum[3] = {0, 0, 0};
  double Maximum[3] = {40, 30, 20};
  double Facing = 500;
  int BentBuilds = 0, MachinedBuilds = 0, Transformations = 0;
  std::size_t BendLines = 0;
};

class PartFacts : public WorksTest {
protected:
  PartFacts() {
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto mill = NewMachine<StockMill>(owner, mti, mtMill);
      SetKindFlags(*mill, mtMill);
      return mill;
    });
    previousBuilder_ = SetPartSolidBuilder(nullptr);
  }
  ~PartFacts() override { SetPartSolidBuilder(previousBuilder_); }

  CMachineDrawingContainer* Top() { return dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0)); }
  // With undo the edit is one the design's states see.
  CGroup* Rect(double x0, double y0, double x1, double y1, std::uint8_t code = mtLaserCutter, bool undo = false) {
    if (undo) Design().SetUndoEnabled(true);
    CGroup* g = Top()->AddRectangle(true, undo, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(code);
    return g;
  }
  // The plate of 100 x 50 mm, 2 mm thick, with a 10 mm square hole in its middle.
  void Plate(std::uint8_t code = mtLaserCutter) {
    UseMachines({code});
    Part().SetThickness(2.0);
    Rect(0, 0, 100, 50, code);
    Rect(45, 20, 55, 30, code);
  }
  TPartProperties Properties() {
    TPartProperties p;
    Part().ComputeProperties(nullptr, p, false, false);
    return p;
  }

  BoxBuilder builder;

private:
  IPartSolidBuilder* previousBuilder_ = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- the whole part

TEST_F(PartFacts, AFlatPlateWithAHole) {
  Plate();
  const TPartProperties p = Part().ComputeFlatProperties(&Design());
  EXPECT_NEAR(p.Volume, 2 * (5000 - 100), 1e-6);
  EXPECT_NEAR(p.SurfaceArea, 2 * (5000 - 100) + 2 * (300 + 40), 1e-6);
  EXPECT_NEAR(p.CenterOfMass[0], 50, 1e-4);
  EXPECT_NEAR(p.CenterOfMass[1], 25, 1e-4);
  EXPECT_FLOAT_EQ(p.CenterOfMass[2], 1.0f);
  EXPECT_EQ(p.StockSize[0], 0.0f);
  EXPECT_EQ(p.Weight, 0.0);

  // A hole off centre moves the centre of mass away from it; an engraved circle is no hole.
  Rect(5, 5, 15, 15);
  CCircle* engraving = Top()->AddCircleForMachine(mtLaserCutter, true, 80, 25, 5);
  engraving->ReplaceMachineParams(new EngraveParams, true);
  const TPartProperties q = Part().ComputeFlatProperties(&Design());
  EXPECT_NEAR(q.Volume, 2 * (5000 - 200), 1e-6);
  EXPECT_NEAR(q.CenterOfMass[0], (5000 * 50 - 100 * 50 - 100 * 10) / 4800.0, 1e-3);
  EXPECT_NEAR(q.CenterOfMass[1], (5000 * 25 - 100 * 25 - 100 * 10) / 4800.0, 1e-3);
}

// Cuts drawn over the plate's edge or over each other take out what lies inside the plate, once.
// The plate 100 x 50, 2 thick, with its cuts; the figures worked out by hand from the drawing.
TEST_F(PartFacts, CutsOverTheEdgeAndOverEachOtherTakeOutWhatTheyCover) {
  struct TCase {
    const char* What;
    std::vector<std::array<double, 4>> Rects;  // x0, y0, x1, y1
    double Area, Perimeter;                    // of the plate's material, seen from above
  };
  const std::vector<TCase> cases = {
      // A notch 20 x 10 drawn 5 past the bottom edge: 20 x 5 of it lies in the plate.
      {"a notch over the edge", {{40, -5, 60, 5}}, 5000 - 100, 300 + 2 * 5},
      // Over a corner: 10 x 10 of the 20 x 20 square.
      {"a notch over a corner", {{90, 40, 110, 60}}, 5000 - 100, 300},
      // Two squares 10 x 10 overlapping by 5 x 10 inside: their union 150 once.
      {"overlapping holes", {{20, 20, 30, 30}, {25, 20, 35, 30}}, 5000 - 150, 300 + 50},
      // A hole inside a notch takes out nothing more; one crossing it widens it.
      {"a hole inside a notch", {{40, -5, 60, 5}, {45, -2, 55, 3}}, 5000 - 100, 300 + 2 * 5},
      {"a hole crossing a notch", {{40, -5, 60, 5}, {55, 2, 65, 8}}, 5000 - 100 - 10 * 6 + 5 * 3, 300 - 20 + 46},
      // Four cuts round a 6 x 6 island: the frame of 10 x 10 they cut is taken out, the island
      // stays, its walls counted once (the joined cuts' bridge to it is no wall).
      {"four cuts round an island",
       {{20, 20, 30, 22}, {28, 20, 30, 30}, {20, 28, 30, 30}, {20, 20, 22, 30}},
       5000 - 64,
       300 + 40 + 24},
      // A slot from edge to edge cuts the plate in two pieces of 60 x 50 and 38 x 50.
      {"a slot across the plate", {{60, -5, 62, 55}}, 5000 - 100, 2 * (60 + 50) + 2 * (38 + 50)},
      // A shoulder drawn into the corner runs along two edges; a notch drawn to the edge along one.
      {"a shoulder in the corner", {{0, 0, 24, 10}}, 5000 - 240, 300},
      {"a notch to the edge and one over it", {{5, 0, 25, 12}, {20, -5, 40, 8}}, 5000 - 240 - 15 * 8, 300 + 2 * 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Top()->ClearAll();
    UseMachines({mtLaserCutter});
    Part().SetThickness(2.0);
    Rect(0, 0, 100, 50);
    for (const auto& r : c.Rects) Rect(r[0], r[1], r[2], r[3]);
    const TPartProperties p = Part().ComputeFlatProperties(&Design());
    EXPECT_NEAR(p.Volume, 2 * c.Area, 1e-3);
    EXPECT_NEAR(p.SurfaceArea, 2 * c.Area + 2 * c.Perimeter, 1e-3);
  }
}

// A circle over the edge is cut by the drawing's circle, not its drawing polygon: the notch of a
// circle r 10 centred on the bottom edge takes out its half.
TEST_F(PartFacts, ACircleOverTheEdgeTakesOutItsPartInside) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(1.0);
  Rect(0, 0, 100, 50);
  Top()->AddCircleForMachine(mtLaserCutter, true, 50, 0, 10);
  const TPartProperties p = Part().ComputeFlatProperties(&Design());
  EXPECT_NEAR(p.Volume, 5000 - kPi * 50, 0.01);
  EXPECT_NEAR(p.SurfaceArea, 2 * (5000 - kPi * 50) + 300 - 20 + kPi * 10, 0.02);
  // The material taken out sat low in the middle: the centre moves up, not sideways.
  EXPECT_NEAR(p.CenterOfMass[0], 50.0f, 1e-3);
  const double halfDisc = kPi * 50, itsCentre = 4 * 10 / (3 * kPi);
  EXPECT_NEAR(p.CenterOfMass[1], (5000 * 25 - halfDisc * itsCentre) / (5000 - halfDisc), 0.01);
}

TEST_F(PartFacts, WithoutAMainMachineNothingIsMeasured) {
  Rect(0, 0, 100, 50);
  UseMachines({mtBending});  // a secondary process is never the main machine
  const TPartProperties flat = Part().ComputeFlatProperties(&Design());
  EXPECT_EQ(flat.Volume, 0.0);
  EXPECT_EQ(flat.SurfaceArea, 0.0);
  EXPECT_EQ(flat.CenterOfMass[2], 0.0f);
  const TPartProperties p = Properties();
  EXPECT_EQ(p.Volume, 0.0);
  EXPECT_EQ(p.StockSize[0], 0.0f);
  EXPECT_EQ(p.ContourLength, 0.0);
}

TEST_F(PartFacts, WithoutASolidTheStockIsThePart) {
  UseMachines({mtMill});
  Rect(0, 0, 20, 10, mtMill);
  const TPartProperties p = Properties();
  EXPECT_DOUBLE_EQ(p.Volume, 600);
  EXPECT_DOUBLE_EQ(p.SurfaceArea, 2 * 200 + 2 * 30 + 2 * 60);
  EXPECT_EQ(p.StockSize[0], 10.0f);
  EXPECT_EQ(p.StockSize[1], 20.0f);
  EXPECT_EQ(p.StockSize[2], 3.0f);
  EXPECT_DOUBLE_EQ(p.ContourLength, 60);
  EXPECT_EQ(p.Weight, 0.0);  // no raw material
  EXPECT_EQ(p.ModelExtent[0], 0.0f);
  EXPECT_DOUBLE_EQ(Part().GetVolume(), 600);
  EXPECT_DOUBLE_EQ(Part().GetContourLength(), 60);
}

// The weight is the volume in cubic inches times the material's density.
class PartWeight : public PartFacts {
protected:
  PartWeight() {
    store.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                  RawRow(1, 1, "Aluminium", {{5, "0.1"}}) + "\n");
    CreateMaterialTables(store);
  }
  ~PartWeight() override {
    DestroyWorks();
    FreeMaterialTables();
    store.DiscardChanges();
  }
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
};

namespace {

// A solid as wide and long as the machine lines of the drawing's Top view and as high as the
// part is thick: a build that reads what the facts depend on, so that a stale answer shows.
class MeasuringBuilder : public IPartSolidBuilder {
public:
  // A plate is built as the machined part is.
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>&) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    ++Builds;
    auto* top = dynamic_cast<CMachineDrawingContainer*>(drawing.GetContainer(0));
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    if (top != nullptr) top->GetMachineLinesExtent(minX, minY, maxY, maxX);
    const double minimum[3] = {minX, minY, 0}, maximum[3] = {maxX, maxY, part.GetThickness()};
    return std::make_unique<BoxSolid>(minimum, maximum, 0.0, transformations_);
  }
  int Builds = 0;

private:
  int transformations_ = 0;
};

bool SameFacts(const TPartProperties& a, const TPartProperties& b) {
  const auto same3 = [](const float* x, const float* y) { return x[0] == y[0] && x[1] == y[1] && x[2] == y[2]; };
  return a.Weight == b.Weight && a.Volume == b.Volume && a.SurfaceArea == b.SurfaceArea &&
         a.BoundingBoxVolume == b.BoundingBoxVolume && a.ContourLength == b.ContourLength &&
         a.MoldedVolume == b.MoldedVolume && same3(a.StockSize, b.StockSize) && same3(a.ModelExtent, b.ModelExtent) &&
         same3(a.CenterOfMass, b.CenterOfMass);
}

std::string Describe(const TPartProperties& p) {
  return "weight " + std::to_string(p.Weight) + ", volume " + std::to_string(p.Volume) + ", area " +
         std::to_string(p.SurfaceArea) + ", contour " + std::to_string(p.ContourLength) + ", extent " +
         std::to_string(p.ModelExtent[0]) + " x " + std::to_string(p.ModelExtent[1]) + " x " +
         std::to_string(p.ModelExtent[2]);
}

}  // namespace

// The part's own facts and those of a drawing it is given (the manufacturing copy the price
// calculators pass) are kept; after every kind of change that must drop them, the kept answer is
// the one a fresh computation gives, and the change shows in it.
TEST_F(PartWeight, KeptFactsAreTheFreshOnesAfterEveryChange) {
  store.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
                RawRow(1, 1, "Aluminium", {{5, "0.1"}}) + "\n" + RawRow(2, 1, "Steel", {{5, "0.28"}}) + "\n");
  CreateMaterialTables(store);
  MeasuringBuilder measuring;
  SetPartSolidBuilder(&measuring);
  UseMachines({mtMill});
  Part().SetThickness(3);
  Part().FRawMaterialCode = 1;
  CGroup* block = Rect(0, 0, 20, 10, mtMill, true);
  Rect(5, 2, 9, 6, mtMill, true);
  // The drawing the calculators would pass: a copy the design's edits do not reach.
  std::unique_ptr<CCollectionDrawingContainer> given(Design().CreateCopy(false));
  ASSERT_NE(given, nullptr);

  const auto own = [&] {
    TPartProperties p;
    Part().ComputeProperties(nullptr, p, false, false);
    return p;
  };
  const auto ofGiven = [&] {
    TPartProperties p;
    Part().ComputeProperties(given.get(), p, true, false);
    return p;
  };
  const struct {
    const char* What;
    std::function<void()> Change;
    bool OwnChanges, GivenChanges;
  } changes[] = {
      {"a line of the design moved, as the editor records it",
       [&] {
         CGraphic* side = dynamic_cast<CGraphic*>(block->GetItem(1));
         Top()->UndoBeginModify(nullptr, side);
         side->PositionX += 5;
         side->MarkChanged();
         Top()->UndoEndModify(false, true);
       },
       true, false},
      {"a line drawn", [&] { Rect(30, 0, 40, 10, mtMill, true); }, true, true},
      {"the last edit undone", [&] { Top()->Undo(); }, true, true},
      {"the thickness changed", [&] { Part().SetThickness(5); }, true, true},
      {"the material changed", [&] { Part().FRawMaterialCode = 2; }, true, true},
      {"the part made by another machine", [&] { UseMachines({mtLaserCutter, mtMill}); }, true, true},
      {"the given drawing changed",
       [&] {
         auto* top = dynamic_cast<CMachineDrawingContainer*>(given->GetContainer(0));
         top->AddStraightForMachine(mtMill, true, 0, 0, 0, 40);
       },
       false, true},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.What);
    const TPartProperties ownBefore = own(), givenBefore = ofGiven();
    const int builds = measuring.Builds;
    EXPECT_TRUE(SameFacts(own(), ownBefore));
    EXPECT_TRUE(SameFacts(ofGiven(), givenBefore));
    EXPECT_EQ(measuring.Builds, builds) << "asked again unchanged, both are kept";
    c.Change();
    const TPartProperties ownKept = own(), givenKept = ofGiven();
    Part().SetAllOutdated(true);
    const TPartProperties ownFresh = own(), givenFresh = ofGiven();
    EXPECT_TRUE(SameFacts(ownKept, ownFresh)) << Describe(ownKept) << "\n" << Describe(ownFresh);
    EXPECT_TRUE(SameFacts(givenKept, givenFresh)) << Describe(givenKept) << "\n" << Describe(givenFresh);
    EXPECT_EQ(!SameFacts(ownFresh, ownBefore), c.OwnChanges) << Describe(ownFresh);
    EXPECT_EQ(!SameFacts(givenFresh, givenBefore), c.GivenChanges) << Describe(givenFresh);
  }
}

TEST_F(PartWeight, TheMaterialsDensityWeighsTheVolume) {
  UseMachines({mtMill});
  Rect(0, 0, 20, 10, mtMill);
  Part().FRawMaterialCode = 1;
  ASSERT_NE(Part().GetRawMaterial(), nullptr);
  EXPECT_NEAR(Part().GetWeight(), 600 / 16387.064 * 0.1, 1e-6);
}

TEST_F(PartFacts, TheFactsAreKeptUntilTheDesignChanges) {
  SetPartSolidBuilder(&builder);
  UseMachines({mtMill});
  Rect(0, 0, 20, 10, mtMill);
  Properties();
  Properties();
  EXPECT_EQ(builder.MachinedBuilds, 1);
  // A drawing that writes as the part's own copy does (here the design itself) is the same
  // computation: it is not measured again, whichever stock sizes it is asked with, and it has
  // its own sizes.
  TPartProperties given;
  Part().ComputeProperties(&Design(), given, false, false);
  EXPECT_DOUBLE_EQ(given.Volume, 40 * 30 * 20);
  Part().ComputeProperties(&Design(), given, true, false);
  EXPECT_DOUBLE_EQ(given.Volume, 40 * 30 * 20);
  EXPECT_EQ(given.StockSize[0], 20.0f);
  EXPECT_EQ(builder.MachinedBuilds, 1);
  // A drawing of its own is measured apart and never touches the part's facts; asked again as
  // it stands, with either stock sizes, its facts are kept too.
  std::unique_ptr<CCollectionDrawingContainer> other(Design().CreateCopy(false));
  dynamic_cast<CMachineDrawingContainer*>(other->GetContainer(0))->AddStraightForMachine(mtMill, true, 0, 0, 0, 40);
  builder.Maximum[0] = 80;
  Part().ComputeProperties(other.get(), given, false, false);
  EXPECT_DOUBLE_EQ(given.Volume, 80 * 30 * 20);
  EXPECT_EQ(builder.MachinedBuilds, 2);
  EXPECT_DOUBLE_EQ(Properties().Volume, 40 * 30 * 20);
  EXPECT_EQ(builder.MachinedBuilds, 2);
  Part().ComputeProperties(other.get(), given, false, false);
  Part().ComputeProperties(other.get(), given, true, false);
  EXPECT_DOUBLE_EQ(given.Volume, 80 * 30 * 20);
  EXPECT_EQ(builder.MachinedBuilds, 2);

  Rect(30, 0, 40, 10, mtMill, true);
  EXPECT_DOUBLE_EQ(Properties().Volume, 80 * 30 * 20);
  EXPECT_EQ(builder.MachinedBuilds, 3);
  Part().ComputeProperties(other.get(), given, false, false);
  EXPECT_EQ(builder.MachinedBuilds, 4);
  Part().ComputeProperties(&Design(), given, false, false);
  EXPECT_EQ(builder.MachinedBuilds, 4);
}

// The part's own facts are asked with the machine's stock sizes (the boundary check, the
// statistics) and with the outline's (the price breakdown's dimensions): whichever is asked
// first, each caller gets its own sizes, and each is kept until the design changes.
TEST_F(PartFacts, TheOwnFactsKeepTheMachinesAndTheOutlinesSizesApart) {
  SetPartSolidBuilder(&builder);
  UseMachines({mtMill});
  Part().SetThickness(3);
  Rect(0, 0, 20, 10, mtMill, true);
  const auto sizes = [&](bool fromOutline) {
    TPartProperties p;
    Part().ComputeProperties(nullptr, p, fromOutline, false);
    return std::vector<float>{p.StockSize[0], p.StockSize[1], p.StockSize[2]};
  };
  const std::vector<float> machine{10, 20, 3}, outline{20, 10, 3};
  for (const bool outlineFirst : {false, true}) {
    SCOPED_TRACE(outlineFirst ? "the outline's asked first" : "the machine's asked first");
    Part().SetAllOutdated(true);
    EXPECT_EQ(sizes(outlineFirst), outlineFirst ? outline : machine);
    EXPECT_EQ(sizes(!outlineFirst), outlineFirst ? machine : outline);
    const int builds = builder.MachinedBuilds;
    EXPECT_EQ(sizes(false), machine);
    EXPECT_EQ(sizes(true), outline);
    EXPECT_EQ(builder.MachinedBuilds, builds) << "both are kept";
  }
  Rect(30, 0, 40, 10, mtMill, true);
  EXPECT_EQ(sizes(true), (std::vector<float>{40, 10, 3}));
  EXPECT_EQ(sizes(false), machine);
}

TEST_F(PartFacts, TheSolidsRoadForEachKindOfPart) {
  SetPartSolidBuilder(&builder);
  const double box = 40 * 30 * 20, boxArea = 2 * (40 * 30 + 30 * 20 + 40 * 20);
  const double plate = 2 * (5000 - 100), plateArea = 2 * (5000 - 100) + 2 * (300 + 40);
  const struct {
    const char* What;
    std::vector<std::uint8_t> Machines;
    double Volume, Area, Molded, CenterX;
    bool Bent;
  } cases[] = {
      {"milled", {mtMill}, box, boxArea, 0, 20, false},
      {"flat", {mtLaserCutter}, plate, plateArea, 0, 50, false},
      {"molded", {mtLaserCutter, mtVacMold}, 500 * 2, plateArea, box, 50, false},
      {"bent", {mtLaserCutter, mtBending}, plate, plateArea, 0, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Part().SetAllOutdated(true);
    Design().GetContainer(0)->ClearAll();
    const int bent = builder.BentBuilds, machined = builder.MachinedBuilds;
    const int transformations = builder.Transformations;
    UseMachines(c.Machines);
    Part().SetThickness(2.0);
    Rect(0, 0, 100, 50, c.Machines[0]);
    Rect(45, 20, 55, 30, c.Machines[0]);
    Top()->AddStraight(0, 10, 100, 10)->SetLineMachineTool(mtComment);
    const TPartProperties p = Properties();
    EXPECT_NEAR(p.Volume, c.Volume, 1e-6);
    EXPECT_NEAR(p.SurfaceArea, c.Area, 1e-6);
    EXPECT_DOUBLE_EQ(p.MoldedVolume, c.Molded);
    EXPECT_NEAR(p.CenterOfMass[0], c.CenterX, 1e-4);
    EXPECT_EQ(p.ModelExtent[0], 40.0f);
    EXPECT_EQ(p.ModelExtent[1], 30.0f);
    EXPECT_EQ(p.ModelExtent[2], 20.0f);
    EXPECT_DOUBLE_EQ(p.BoundingBoxVolume, box);
    EXPECT_EQ(builder.BentBuilds - bent, c.Bent ? 1 : 0);
    EXPECT_EQ(builder.MachinedBuilds - machined, c.Bent ? 0 : 1);
    EXPECT_EQ(builder.Transformations - transformations, c.Bent ? 1 : 0);
    if (c.Bent) {
      EXPECT_GT(builder.BendLines, 0u);
    }
  }
  // No model built: the stock stands for the part.
  builder.Builds = false;
  Part().SetAllOutdated(true);
  UseMachines({mtMill});
  EXPECT_DOUBLE_EQ(Properties().Volume, 600);
  // But not for a molded part: its sheet lies over its outlines, 2 x (5000 - 100), and its
  // centre is theirs, not the origin.
  Design().GetContainer(0)->ClearAll();
  UseMachines({mtLaserCutter, mtVacMold});
  Rect(10, 0, 110, 50, mtLaserCutter);
  Rect(15, 20, 25, 30, mtLaserCutter);
  Part().SetAllOutdated(true);
  const TPartProperties molded = Properties();
  EXPECT_NEAR(molded.Volume, 2 * (5000 - 100), 1e-6);
  // (60 x 5000 - 20 x 100) / 4900 and (25 x 5000 - 25 x 100) / 4900.
  EXPECT_NEAR(molded.CenterOfMass[0], (60.0 * 5000 - 20.0 * 100) / 4900, 1e-4);
  EXPECT_NEAR(molded.CenterOfMass[1], 25.0, 1e-4);
}

// ---------------------------------------------------------------- pieces

TEST_F(PartFacts, AFlatPartOfTwoPiecesHasARecordAndADesignForEach) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  CGroup* large = Rect(0, 0, 100, 50);
  Rect(45, 20, 55, 30);
  CGroup* small = Rect(200, 0, 230, 20);
  EXPECT_EQ(Part().GetPiecesCount(), 2);
  std::int32_t count = 0;
  EXPECT_TRUE(Part().HasSeveralPieces(count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(Part().IsSetOfParts());

  TPartDataList& pieces = Part().Get3DModel(false);
  ASSERT_EQ(pieces.size(), 2u);
  const double contour = 300 + 40 + 100;
  std::map<CDrawingPrim*, const TPartData*> byItem;
  for (const auto& piece : pieces) {
    ASSERT_NE(piece->GetDesign(), nullptr);
    EXPECT_NE(piece->GetDesign(), &Design());
    EXPECT_GT(piece->GetDesign()->GetContainer(0)->GetGroupObjCount(), 0);
    EXPECT_DOUBLE_EQ(piece->ContourLength, contour);
    byItem[piece->PiecePrimitive] = piece.get();
  }
  ASSERT_EQ(byItem.count(large), 1u);
  ASSERT_EQ(byItem.count(small), 1u);
  const TPartProperties& plate = *byItem[large];
  EXPECT_EQ(plate.StockSize[0], 100.0f);
  EXPECT_EQ(plate.StockSize[1], 50.0f);
  EXPECT_EQ(plate.StockSize[2], 2.0f);
  EXPECT_NEAR(plate.Volume, 100 * 50 * 2, 1e-6);  // no solid: the piece's stock
  const TPartProperties& strip = *byItem[small];
  EXPECT_EQ(strip.StockSize[0], 30.0f);
  EXPECT_EQ(strip.StockSize[1], 20.0f);
  EXPECT_NEAR(strip.Volume, 2 * 600, 1e-6);
  // The piece designs hold the piece alone.
  EXPECT_EQ(byItem[small]->GetDesign()->GetContainer(0)->GetGroupObjCount(), 1);
  EXPECT_EQ(byItem[large]->GetDesign()->GetContainer(0)->GetGroupObjCount(), 2);
  EXPECT_EQ(byItem[large]->GetDesign()->GetContainer(0)->GetGraphObjCount(), 8);

  // Kept while the design stays, rebuilt when it changes.
  EXPECT_EQ(&Part().Get3DModel(false), &pieces);
  EXPECT_EQ(pieces.size(), 2u);
  Rect(300, 0, 310, 10, mtLaserCutter, true);
  EXPECT_EQ(Part().Get3DModel(false).size(), 3u);

  // Bulk packing measures the pieces.
  std::vector<double> volumes;
  MakePartPieces(Part())->GetPieceVolumes(volumes);
  EXPECT_EQ(volumes.size(), 3u);
}

TEST_F(PartFacts, OnlyMadeLinesArePieces) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  Rect(0, 0, 100, 50);
  // A closed outline of a comment and one of export lines beside the plate make no piece.
  for (std::uint8_t code : {mtComment, mtExport}) {
    const double x = code == mtComment ? 200 : 300;
    Rect(x, 0, x + 30, 20, code, true);
    EXPECT_EQ(Part().Get3DModel(false).size(), 1u) << int(code);
    EXPECT_EQ(Part().GetPiecesCount(), 1) << int(code);
  }
  // A second plate is.
  Rect(400, 0, 430, 20, mtLaserCutter, true);
  EXPECT_EQ(Part().Get3DModel(false).size(), 2u);
}

TEST_F(PartFacts, AMilledPartOfTwoPiecesIsOneRecord) {
  SetPartSolidBuilder(&builder);
  UseMachines({mtMill});
  Rect(0, 0, 100, 50, mtMill);
  Rect(200, 0, 230, 20, mtMill);
  EXPECT_EQ(Part().GetPiecesCount(), 2);
  TPartDataList& pieces = Part().Get3DModel(false);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0]->GetDesign(), nullptr);
  EXPECT_EQ(pieces[0]->PiecePrimitive, nullptr);
  EXPECT_DOUBLE_EQ(pieces[0]->Volume, 40 * 30 * 20);
  EXPECT_DOUBLE_EQ(Part().GetLargestPieceExtent(), 40);
}

// ---------------------------------------------------------------- texts and points

TEST_F(PartFacts, QuantityTexts) {
  UseMachines({mtLaserCutter});
  Rect(0, 0, 100, 50);
  const struct {
    bool TwoPieces;
    std::int32_t Quantity;
    const char* Text;
  } cases[] = {
      {false, 1, "1 part"}, {false, 0, "0 parts"}, {false, 3, "3 parts"},
      {true, 1, "Set of 2 parts"}, {true, 4, "4 sets of 2 parts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.TwoPieces && Part().GetPiecesCount() == 1) Rect(200, 0, 230, 20);
    Job().SetQuantity(c.Quantity);
    EXPECT_EQ(Part().GetQuantityText(), c.Text);
  }
}

TEST_F(PartFacts, StockAndSizeTextsAreInMillimetresInAnyUnit) {
  UseMachines({mtMill});
  Rect(0, 0, 20, 10, mtMill);
  for (int unit : {0, 1}) {
    SCOPED_TRACE(unit);
    ScopedLengthUnit display(unit);
    EXPECT_EQ(Part().GetSizeText(), "20 x 10 x 3 mm");
    EXPECT_EQ(CurrentLengthUnit.load(), unit);
  }

  DestroyWorks();
  Design().GetContainer(0)->ClearAll();
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  Rect(0, 0, 100, 50);
  Rect(200, 0, 230, 20);
  for (int unit : {0, 1}) {
    SCOPED_TRACE(unit);
    ScopedLengthUnit display(unit);
    EXPECT_EQ(Part().GetSizeText(), "5600 mm^2 x 2 mm");
    EXPECT_EQ(Part().GetStockText(), "5600 mm^2 x 2 mm");
  }

  UseMachines({});
  EXPECT_THAT(FatalText([&] { Part().GetSizeText(); }), HasSubstr("FMT != NULL"));
  EXPECT_THAT(FatalText([&] { Part().GetStockText(); }), HasSubstr("FMT != NULL"));
}

TEST_F(PartFacts, ProgrammingPointsWeighTheFourCounts) {
  const double uniquePrim = RealConstant("PointsPerProgrammingUniquePrim");
  const double prim = RealConstant("PointsPerProgrammingRegularPrim");
  const double uniqueRegion = RealConstant("PointsPerProgrammingUniqueRegion");
  const double region = RealConstant("PointsPerProgrammingRegularRegion");
  UseMachines({mtLaserCutter});
  // One circle: one of each count.
  Top()->AddCircleForMachine(mtLaserCutter, true, 0, 0, 5);
  EXPECT_EQ(Part().CountProgrammingItems(Top(), mtLaserCutter), (std::array<std::int32_t, 4>{1, 1, 1, 1}));
  EXPECT_NEAR(Part().GetProgrammingPoints(&Design(), mtLaserCutter), uniquePrim + prim + uniqueRegion + region, 1e-12);
  // A second circle of the same size in another view: the same classes, twice the items.
  dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(1))->AddCircleForMachine(mtLaserCutter, true, 40, 0, 5);
  EXPECT_NEAR(Part().GetProgrammingPoints(&Design(), mtLaserCutter),
              2 * uniquePrim + 2 * prim + 2 * uniqueRegion + 2 * region, 1e-12);
  Top()->AddCircleForMachine(mtLaserCutter, true, 20, 0, 5);
  EXPECT_EQ(Part().CountProgrammingItems(Top(), mtLaserCutter), (std::array<std::int32_t, 4>{1, 2, 1, 2}));
  // Lines of another machine count for every line only.
  Top()->AddCircleForMachine(mtMill, true, 60, 0, 8);
  EXPECT_EQ(Part().CountProgrammingItems(Top(), mtLaserCutter), (std::array<std::int32_t, 4>{1, 2, 1, 2}));
  EXPECT_EQ(Part().CountProgrammingItems(Top(), mttAllMachines), (std::array<std::int32_t, 4>{2, 3, 2, 3}));
}

TEST_F(PartFacts, TheExpertsReadThePiecesThroughThePartsExpertSide) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  Rect(0, 0, 100, 50);
  Rect(200, 0, 230, 20);
  CPartExpertSide side(Part());
  IExpertPart& part = side;
  EXPECT_EQ(&part.Get3DModel(false), &Part().Get3DModel(false));
  EXPECT_EQ(part.Get3DModel(false).size(), 2u);
  EXPECT_DOUBLE_EQ(part.Get3DModel(false)[0]->ContourLength, 300 + 100);
  Part().SetThickness(2.5);
  EXPECT_DOUBLE_EQ(part.GetThickness(), 2.5);
  EXPECT_EQ(part.GetDesign(), &Design());
  EXPECT_EQ(part.GetManufacturingDrawing(), Part().GetManufacturingDrawing());
  EXPECT_EQ(part.Get3DDrawing(), Part().GetValidationDrawing());
  EXPECT_EQ(part.GetProgressManager(), &Part().GetProgress());
}

TEST_F(PartFacts, TheProgramsWorksObjectShowsItsJobAndPiecesToTheExperts) {
  CreateVellworks(&Editor, nullptr, nullptr);
  IExpertJob* job = GetExpertJob();
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job, Vellworks->GetExpertSide());
  CPart& part = *Vellworks->GetJob()->GetPart();
  part.AddMachine(Vellworks->MachineToolByMTT(mtLaserCutter), -1, false);
  part.SetThickness(2.0);
  Rect(0, 0, 100, 50);
  Rect(200, 0, 230, 20);
  EXPECT_EQ(job->GetPart()->Get3DModel(false).size(), 2u);
  EXPECT_DOUBLE_EQ(job->GetPart()->GetThickness(), 2.0);
  EXPECT_EQ(job->GetPart()->GetDesign(), &Design());
  Vellworks->GetJob()->GetJobSettingsInfo().OrderType = otPrototype;
  EXPECT_EQ(job->GetOrderType(), otPrototype);
  FreeVellworks();
  EXPECT_EQ(GetExpertJob(), nullptr);
}
