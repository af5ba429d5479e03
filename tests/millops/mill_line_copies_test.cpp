// Real mill lines carried into the opposite view: the copy's edges are the source's the other way
// round, it starts from the operations planned for its face, its far side is the source's own
// set, and it writes that it has none of its own as an empty set.
#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/opposite_views.h"
#include "foundation/streams.h"
#include "mill/mill_params.h"
#include "mill/support/milled_design_works.h"
#include "millops/mill_operation_params.h"

namespace {

CMillParams* Params(CDrawingPrim* item) { return dynamic_cast<CMillParams*>(item->GetMachineParams()); }
CMillOperationParams* Ops(CMachineOperationParams* ops) { return dynamic_cast<CMillOperationParams*>(ops); }

class MillLineCopies : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    RegisterMillParamsClass();
    InstallMillOperationParams();
    SetMachineWorks(&works);
    for (int i = 0; i < 6; ++i) design.AddContainer();
  }
  void TearDown() override {
    design.Clear();
    SetMachineWorks(nullptr);
    RemoveMillOperationParams();
  }
  CMachineDrawingContainer& View(int i) { return *GetMachineView(design, i); }

  MilledDesignWorks works;
  CMachineCollectionDrawingContainer design;
};

TEST_F(MillLineCopies, AThroughHoleSeenFromTheBottomHasItsEdgesSwappedAndSharesTheFarSideSet) {
  CGroup* outline = View(vTop).AddRectangle(true, false, T2DPoint{0, 0}, T2DPoint{100, 60});
  outline->SetLineMachineTool(mttMill);
  outline->SetHeight(1, 10);
  CCircle* hole = View(vTop).AddCircleForMachine(mttMill, true, 20, 20, 5);
  hole->SetHeight(1, 0);
  ASSERT_TRUE(hole->CanCutThrough());
  CMillParams* source = Params(hole);
  ASSERT_NE(source, nullptr);
  source->FNearSide.NearEdgeShape = kNearEdgeRound;
  source->FNearSide.NearEdgeSize = 1.5;
  source->FFarSide.NearEdgeShape = kNearEdgeChamfer;
  source->FFarSide.NearEdgeSize = 0.5;
  CMillOperationParams* farSide = Ops(source->GetFarSideOperationParams());
  ASSERT_NE(farSide, nullptr);
  farSide->InsertZone(farSide->CreateZone(mzEdgeEffect), -1);

  CMachineDrawingContainer& bottom = View(vBottom);
  bottom.ImportOutlineFromView(vTop);
  auto* copy = dynamic_cast<CCircle*>(bottom.FindCopyOf(hole));
  ASSERT_NE(copy, nullptr);
  CMillParams* copied = Params(copy);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->FNearSide.NearEdgeShape, kNearEdgeChamfer);
  EXPECT_EQ(copied->FFarSide.NearEdgeShape, kNearEdgeRound);
  EXPECT_EQ(copied->FFarSide.NearEdgeSize, 1.5);
  // The copy starts from the operations planned for the Bottom face.
  ASSERT_EQ(Ops(copied->GetOperationParams())->GetZoneCount(), 1);
  EXPECT_EQ(Ops(copied->GetOperationParams())->GetZoneAt(0)->GetOperationKind(), mzEdgeEffect);
  // Its far side is what the source plans from the Top: one set for both views.
  EXPECT_EQ(copied->GetFarSideOperationParams(), source->GetOperationParams());
  EXPECT_EQ(copied->OwnFarSideOperationParams(), nullptr);

  // The direct stream copy of the copy: its own set, then an empty far side, never none.
  TMemoryStream out;
  copied->SaveOperationParams(&out);
  CMillParams read;
  TMemoryStream in(out.TakeBytes());
  read.LoadOperationParams(&in);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(Ops(read.GetOperationParams())->GetZoneCount(), 1);
  ASSERT_NE(Ops(read.OwnFarSideOperationParams()), nullptr);
  EXPECT_EQ(Ops(read.OwnFarSideOperationParams())->GetZoneCount(), 0);
}

}  // namespace
