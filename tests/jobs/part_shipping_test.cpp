// The job's part as shipping reads it: one object per piece, weighed by the raw material and
// counted by the job quantity, named by its size; a sheet part's pieces pack flat; what leaves
// the laser is those pieces, and nothing leaves a machine the shop lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "drawing/bend_tap_services.h"
#include "drawing/group.h"
#include "drawing/straight.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/units.h"
#include "jobs/part_shipping.h"
#include "jobs/part_solids.h"
#include "jobs/plan_hints.h"
#include "foundation/unit_text.h"
#include "pricing/info_collection.h"
#include "pricing/price_calculator.h"
#include "jobs/support/records_fixture.h"
#include "machines/support/material_tables.h"
#include "shipping/support/shipping_fixture.h"

namespace {

using namespace works_test;

class PartShipping : public RecordsTest {
protected:
  PartShipping() { CreateMaterialTables(sample_.store); }
  ~PartShipping() override {
    DestroyWorks();
    FreeMaterialTables();
  }
  void Rect(double x0, double y0, double x1, double y1) {
    auto* top = dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
    top->AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1})->SetLineMachineTool(mtLaserCutter);
  }

private:
  shipping_test::StoreWith sample_{shipping_test::SampleIniText()};
};

TEST_F(PartShipping, OneObjectPerPieceWeighedByTheMaterialAndCountedByTheQuantity) {
  UseMachines({mtLaserCutter});
  Laser().Sheet = true;
  Part().SetThickness(3.0);
  Part().FRawMaterialCode = 1;  // aluminium, 0.0975 lb/in³
  Job().SetQuantity(12);
  Rect(0, 0, 100, 50);
  Rect(200, 0, 230, 20);

  const TShippedObjects objects = GetPartShippedObjects(Job());
  ASSERT_EQ(objects.size(), 2u);
  // The sizes come from the part's 3D model (no solids here); volumes and weights from its pieces.
  std::vector<double> volumes;
  for (const TShippedObjectInfo& object : objects) {
    volumes.push_back(object.Volume);
    EXPECT_NEAR(object.Weight, object.Volume / 16387.064 * 0.0975, 1e-5 * object.Weight);
    EXPECT_EQ(object.Count, 12);
    EXPECT_EQ(object.MaterialCode, -1);
    EXPECT_FALSE(object.Bent);
    EXPECT_FALSE(object.WrapIndividually) << "flat sheet pieces stack";
  }
  std::sort(volumes.begin(), volumes.end());
  EXPECT_NEAR(volumes[0], 30 * 20 * 3.0, 1e-3);
  EXPECT_NEAR(volumes[1], 100 * 50 * 3.0, 1e-3);

  CJobShippedObjects source(Job());
  const TShippedWeight laser = source.GetShippedObjects(static_cast<std::uint8_t>(Laser().GetMTI()));
  EXPECT_EQ(laser.PartObjects.size(), 2u);
  EXPECT_TRUE(laser.ToolingObjects.empty());
  const TShippedWeight none = source.GetShippedObjects(200);
  EXPECT_TRUE(none.PartObjects.empty() && none.ToolingObjects.empty());
}

TEST_F(PartShipping, WithoutMaterialThePiecesWeighNothing) {
  UseMachines({mtLaserCutter});
  Part().SetThickness(3.0);
  Job().SetQuantity(1);
  Rect(0, 0, 100, 50);
  const TShippedObjects objects = GetPartShippedObjects(Job());
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].Weight, 0.0);
}

// A tool machine's pricing that finds two pieces of tooling: 3.5 lb and 1.5 lb.
class TwoToolPieces : public CPriceCalculator {
public:
  using CPriceCalculator::CPriceCalculator;
  TElementaryPartsContainer& GetElementaryParts() override {
    FPieces.Clear();
    FPieces.Add(TElementaryPart{nullptr, nullptr, 200, 150, 40, 1.2e6, 3.5, -1});
    FPieces.Add(TElementaryPart{nullptr, nullptr, 100, 80, 30, 0.24e6, 1.5, -1});
    return FPieces;
  }

private:
  TElementaryPartsContainer FPieces;
};

TEST_F(PartShipping, AToolMachinesToolingFillsItsRowOfTheBreakdown) {
  TestTool& tool = Machine<TestComposite>(mtVacMold).Tool();
  tool.FToolQuantity = 2;
  tool.SetPriceCalculator([](CMachineTool& machine) -> std::unique_ptr<IMachinePriceCalculator> {
    return std::make_unique<TwoToolPieces>(machine);
  });
  CInfoCollection info(kInfoModeFullTree);
  info.AddNode("Fab 5", false, -1);
  info.BeginGrid(4, true, true);
  WriteToolShippingRow(tool, info);
  // Filled and dropped: the next writer's reserved row is its own.
  EXPECT_EQ(info.FindReservedElem(), nullptr);
  TInfoControl* control = info.GetControl(info.ControlCount() - 1);
  ASSERT_NE(control->Grid(), nullptr);
  const CInfoGrid& grid = *control->Grid();
  const TInfoGridProp& prop = *control->GridProp();
  const std::int32_t row = grid.GetRowCount() - 1;
  auto cell = [&](TInfoGridColumnType type) { return grid.GetCell(prop.ColIndex[type], row); };
  // Two sets of tools: 5 lb a set, 10 lb shipped.
  EXPECT_EQ(cell(igcCaption), "Shipped " + tool.GetName());
  EXPECT_EQ(cell(igcQty), "2");
  EXPECT_EQ(cell(igcValue), FormatWeight(5.0));
  EXPECT_EQ(cell(igcAmount), FormatWeight(10.0));

  // The pieces travel wrapped, counted by the tool quantity.
  TShippedWeight pair;
  AddToolObjects(tool, pair, nullptr);
  ASSERT_EQ(pair.ToolingObjects.size(), 2u);
  for (const TShippedObjectInfo& piece : pair.ToolingObjects) {
    EXPECT_EQ(piece.Count, 2);
    EXPECT_TRUE(piece.WrapIndividually);
    EXPECT_EQ(piece.Name, "\n" + tool.GetName() + "s");
  }
}

// The press brake's bend lines make a bent piece nest into the next copy: the packing calculator
// over the lines the shop's press brake lists, with their angles from the bend services, gives
// an efficiency below 1 for right-angle bends and 1 for bends of no angle; a piece the model
// does not have packs flat.
class FixedAngleBends : public IBendTapServices {
public:
  double GetBenderInsideRadius() override { return 1.5; }
  double GetBendAngle(CMachineDrawingPrim*) override { return Angle; }
  AnsiString GetTapDescription(CMachineDrawingPrim*) override { return AnsiString(); }
  bool CanTapHole(CMachineDrawingPrim*, bool) override { return false; }
  void FillTapParams(CMachineDrawingPrim*, const TMillEdgeParams&) override {}
  double Angle = 0.0;
};

// The bent part's solid as a plate of the flat part's size: the extent the nesting is measured on.
class PlateSolid : public IPartSolid {
public:
  void ApplyPendingTransformations() override {}
  double GetVolume() override { return 100 * 50 * 2; }
  double GetSurfaceArea() override { return 2 * (100 * 50 + 100 * 2 + 50 * 2); }
  void GetBounds(double minimum[3], double maximum[3]) override {
    const double top[3] = {100, 50, 2};
    for (int i = 0; i < 3; ++i) {
      minimum[i] = 0;
      maximum[i] = top[i];
    }
  }
  void GetCenterOfMass(double center[3]) override {
    center[0] = 50;
    center[1] = 25;
    center[2] = 1;
  }
  double GetFacingFacesArea() override { return 0; }
};

class PlateBuilder : public IPartSolidBuilder {
public:
  // A plate is built as the machined part is.
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildBentPart(CPart&, CCollectionDrawingContainer&,
                                            const std::vector<CDrawingPrim*>&) override {
    return std::make_unique<PlateSolid>();
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart&, CCollectionDrawingContainer&) override {
    return std::make_unique<PlateSolid>();
  }
};

TEST_F(PartShipping, ABentPieceNestsByItsBendLines) {
  PlateBuilder solids;
  IPartSolidBuilder* previousSolids = SetPartSolidBuilder(&solids);
  FixedAngleBends bends;
  IBendTapServices* before = SetBendTapServices(&bends);
  UseMachines({mtLaserCutter, mtBending});
  Laser().Sheet = true;
  Part().SetThickness(2.0);
  Part().FRawMaterialCode = 1;
  Rect(0, 0, 100, 50);
  auto* top = dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
  top->AddStraightForMachine(mtBending, true, 0, 25, 100, 25);
  CPartShipping shipped(Part());
  const double flatFolds = shipped.GetNestingEfficiency(0);
  bends.Angle = M_PI / 2;
  const double rightAngles = shipped.GetNestingEfficiency(0);
  const double missing = shipped.GetNestingEfficiency(7);
  SetBendTapServices(before);
  SetPartSolidBuilder(previousSolids);
  EXPECT_DOUBLE_EQ(flatFolds, 1.0);
  EXPECT_LT(rightAngles, 1.0);
  EXPECT_GE(rightAngles, 0.0);
  EXPECT_DOUBLE_EQ(missing, 1.0) << "no such piece";
}

}  // namespace
