// Opposite views of a design: imported copies of the outline and the through holes, writing
// them back, through-height queries that leave the opposite view alone, line height classes
// and scaling, view offsets, and the operations over all six views.
#include <array>
#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/line_heights.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/mill_line_params.h"
#include "drawing/opposite_views.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"

namespace {

class TestOps : public CMachineOperationParams {
public:
  using CMachineOperationParams::CMachineOperationParams;
  const char* ClassName() const override { return "CMachineOperationParams"; }
  void Assign(TComponent* source) override {
    if (auto* other = dynamic_cast<TestOps*>(source)) Value = other->Value;
  }
  int Value = 0;
};

// Mill-type parameters with just enough fields streamed to follow copies across views.
class TestMillParams : public CMachineParams, public IMillLineParams {
public:
  explicit TestMillParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "TestMillParams"; }
  CMachineOperationParams* GetOperationParams() override {
    if (OperationParams == nullptr) OperationParams = new TestOps(this);
    return OperationParams;
  }
  TMillEdgeParams& NearEdge() override { return Near; }
  TMillEdgeParams& FarEdge() override { return Far; }
  CMachineOperationParams* GetOppositeOperationParams() override { return &Opposite; }
  bool GetInnerRegionMark() override { return Mark; }
  void SetInnerRegionMark(bool value) override { Mark = value; }
  void WriteData() override {
    for (TMillEdgeParams* e : {&Near, &Far}) {
      WriteValue(e->NearEdgeShape);
      WriteValue(e->NearEdgeSize);
      WriteValue(e->FarEdgeRadius);
    }
    WriteValue(static_cast<TestOps*>(GetOperationParams())->Value);
    WriteValue(Opposite.Value);
  }
  void ReadData() override {
    for (TMillEdgeParams* e : {&Near, &Far}) {
      e->NearEdgeShape = ReadValue<std::uint8_t>();
      e->NearEdgeSize = ReadValue<double>();
      e->FarEdgeRadius = ReadValue<double>();
    }
    static_cast<TestOps*>(GetOperationParams())->Value = ReadValue<int>();
    Opposite.Value = ReadValue<int>();
  }
  TMillEdgeParams Near, Far;
  TestOps Opposite;
  bool Mark = false;
};

class MillMachine : public CLineMachine {
public:
  AnsiString GetDisplayName() override { return "Mill"; }
  CMachineParams* CreateDefaultLineParams() override { return new TestMillParams; }
  bool IsFabricationMachine() override { return true; }
  TColorRef GetColor() override { return 0x00808080; }
  AnsiString GetLineDescription(CMachineDrawingPrim*) override { return ""; }
  CLineMachine* GetToolMachine() override { return nullptr; }
  bool WorksInDepth() override { return true; }
};

class MillWorks : public CMachineWorks {
public:
  std::uint8_t GetCurrentMachineType() override { return mttMill; }
  int GetMachineCount() override { return 1; }
  CLineMachine* MachineToolByMTT(std::uint8_t type) override { return type == mttMill ? &Mill : nullptr; }
  AnsiString VolumeToText(double) override { return ""; }
  MillMachine Mill;
};

TestMillParams* Mill(CDrawingPrim* item) { return dynamic_cast<TestMillParams*>(item->GetMachineParams()); }
TestOps* Ops(CDrawingPrim* item) { return static_cast<TestOps*>(item->GetMachineParams()->GetOperationParams()); }

class OppositeViews : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    RegisterComponentClass("TestMillParams", "CMachineParams",
                           [](TComponent* owner) { return new TestMillParams(owner); });
    SetMachineWorks(&works);
    for (int i = 0; i < 6; ++i) design.AddContainer();
  }
  void TearDown() override {
    design.Clear();
    SetMachineWorks(nullptr);
  }
  CMachineDrawingContainer& View(int i) { return *GetMachineView(design, i); }
  CGroup* Rect(int view, double x0, double y0, double x1, double y1, double height) {
    CGroup* g = View(view).AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
    g->SetLineMachineTool(mttMill);
    g->SetHeight(1, height);
    return g;
  }
  CCircle* Circle(int view, double cx, double cy, double r, double height) {
    CCircle* c = View(view).AddCircleForMachine(mttMill, true, cx, cy, r);
    c->SetHeight(1, height);
    return c;
  }
  int CopiesIn(int view) {
    int n = 0;
    for (CGraphic* p : *View(view).GraphObjList) n += IsImportedCopy(p) ? 1 : 0;
    return n;
  }

  MillWorks works;
  CMachineCollectionDrawingContainer design;
};

}  // namespace

TEST_F(OppositeViews, OutlineAndThroughHolesImportFromTopWithEdgesSwappedAndWriteBack) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);    // reaches the far face
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);  // does not
  hole->SetHeight(1, 0);
  Mill(hole)->Near.NearEdgeSize = 1.5;
  Mill(hole)->Far.FarEdgeRadius = 0.75;
  Mill(hole)->Opposite.Value = 42;
  ASSERT_TRUE(hole->CanCutThrough());
  ASSERT_FALSE(pocket->CanCutThrough());
  design.SetUnmodified();

  CMachineDrawingContainer& bottom = View(vBottom);
  ImportOutlineFromView(bottom, vTop);
  EXPECT_FALSE(bottom.IsModified());
  EXPECT_FALSE(View(vTop).IsModified());
  ASSERT_NE(FindCopyBySource(bottom, outline->GetIdent()), nullptr);
  auto* holeCopy = dynamic_cast<CCircle*>(FindCopyOf(bottom, hole));
  ASSERT_NE(holeCopy, nullptr);
  EXPECT_EQ(FindCopyOf(bottom, pocket), nullptr);
  EXPECT_TRUE(holeCopy->Auxiliary);
  EXPECT_TRUE(holeCopy->Linked);
  // Seen from the other face the edges change places, and the copy works with the
  // operations planned for that face.
  EXPECT_DOUBLE_EQ(Mill(holeCopy)->Far.NearEdgeSize, 1.5);
  EXPECT_DOUBLE_EQ(Mill(holeCopy)->Near.FarEdgeRadius, 0.75);
  EXPECT_EQ(Ops(holeCopy)->Value, 42);
  EXPECT_EQ(FindTopOutlineCounterpart(bottom, mttMill), FindCopyBySource(bottom, outline->GetIdent()));
  // The pocket is a hole of the Top face only: the inner-region import takes it.
  ImportInnerRegionsFromView(bottom, vTop);
  EXPECT_NE(FindCopyOf(bottom, pocket), nullptr);
  EXPECT_FALSE(bottom.IsModified());

  // A chamfer set on the near edge as seen from the Bottom lands on the hole's far edge.
  holeCopy->SetHeight(1, 0);
  Mill(holeCopy)->Near.NearEdgeShape = kNearEdgeChamfer;
  Mill(holeCopy)->Near.NearEdgeSize = 2.0;
  Ops(holeCopy)->Value = 7;
  const TWriteBackResult result = WriteBackImportedCopies(bottom, vTop);
  EXPECT_EQ(result.Written, 3);
  EXPECT_EQ(result.Orphaned, 0);
  EXPECT_EQ(CopiesIn(vBottom), 0);
  EXPECT_FALSE(HasImportedCopies(bottom));
  EXPECT_EQ(Mill(hole)->Far.NearEdgeShape, kNearEdgeChamfer);
  EXPECT_DOUBLE_EQ(Mill(hole)->Far.NearEdgeSize, 2.0);
  EXPECT_EQ(Mill(hole)->Opposite.Value, 7);
  EXPECT_FALSE(bottom.IsModified());
  EXPECT_FALSE(View(vTop).IsModified());
}

TEST_F(OppositeViews, ImportFromBottomTakesThroughHolesButNeverTheOutline) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CGroup* drawnOutline = Rect(vBottom, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vBottom, 30, 30, 4, 0);
  design.SetUnmodified();
  ImportOutlineFromView(View(vTop), vBottom);
  EXPECT_EQ(FindCopyOf(View(vTop), drawnOutline), nullptr);
  EXPECT_NE(FindCopyOf(View(vTop), hole), nullptr);
  EXPECT_EQ(CopiesIn(vTop), 1);
  EXPECT_FALSE(View(vTop).IsModified());
  DeleteAllCopies(View(vTop));
  EXPECT_EQ(CopiesIn(vTop), 0);
  EXPECT_FALSE(View(vTop).IsModified());
}

TEST_F(OppositeViews, QueriesLeaveTheOppositeViewAsTheyFoundIt) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  CMachineDrawingContainer& bottom = View(vBottom);
  bottom.UndoEnabled = true;
  CStraight* own = bottom.AddStraightForMachine(mttMill, true, 0, 0, 5, 5);
  design.SetUnmodified();
  const int undoEntries = bottom.UndoList->GetCount();

  double height = 0.0;
  EXPECT_TRUE(hole->GetThroughHeight(height));
  EXPECT_FALSE(pocket->CanCutThrough());
  EXPECT_FALSE(hole->IsOppositeThrough());
  ASSERT_EQ(bottom.GetGraphObjCount(), 1);
  EXPECT_EQ(bottom.GetGraphObj(0), own);
  EXPECT_EQ(bottom.GetGroupObjCount(), 0);
  EXPECT_FALSE(bottom.IsModified());
  EXPECT_FALSE(bottom.UndoSuspended);
  EXPECT_EQ(bottom.UndoList->GetCount(), undoEntries);
}

TEST_F(OppositeViews, WriteBackSkipsCopiesWhoseSourceIsGone) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  ImportOutlineFromView(View(vBottom), vTop);
  ASSERT_NE(FindCopyOf(View(vBottom), hole), nullptr);
  View(vTop).DeleteItem(hole);
  ScopedThrowingAssertions guard;
  TWriteBackResult result;
  ASSERT_NO_THROW(result = WriteBackImportedCopies(View(vBottom), vTop));
  EXPECT_EQ(result.Orphaned, 1);
  EXPECT_EQ(result.Written, 1);
  EXPECT_EQ(CopiesIn(vBottom), 0);
}

TEST_F(OppositeViews, OldGroupNumbersFindOnlyGroups) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  ASSERT_GE(outline->GetIdent(), kFirstGroupIdent);
  const std::int32_t oldNumber = outline->GetIdent() - kOldGroupIdentShift;
  Mill(outline)->Opposite.Value = 1;

  // A group copy made before the shift names the old number and finds the group.
  CDrawingPrim* groupCopy = InsertCopyOfPrim(View(vBottom), outline);
  groupCopy->LinkToCopySource(outline);
  groupCopy->CopySourceIdent = oldNumber;
  Ops(groupCopy)->Value = 5;
  // A line copy whose source line is gone: the same number must not reach the group.
  CCircle* lineCopy = Circle(vBottom, 10, 10, 2, 0);
  lineCopy->Auxiliary = lineCopy->Linked = true;
  lineCopy->CopySourceIdent = oldNumber;
  Ops(lineCopy)->Value = 9;

  const TWriteBackResult result = WriteBackImportedCopies(View(vBottom), vTop);
  EXPECT_EQ(result.Written, 1);
  EXPECT_EQ(result.Orphaned, 1);
  EXPECT_EQ(Mill(outline)->Opposite.Value, 5);
}

TEST_F(OppositeViews, ScaleLineHeightsKeepsAMinimumOfAbsoluteHeights) {
  struct Case {
    std::uint8_t mode;
    double height, limit, expectedHeight, expectedLimit;
  };
  const Case cases[] = {
      {1, 0.3, DBL_MAX, 0.2, DBL_MAX},  // would be 0.15: held at the minimum
      {1, 4.0, 8.0, 2.0, 4.0},
      {2, 0.3, DBL_MAX, 0.15, DBL_MAX},  // relative heights are only halved
      {1, 0.0, DBL_MAX, 0.0, DBL_MAX},   // zero stays zero
  };
  for (const Case& c : cases) {
    CCircle* line = Circle(vTop, 0, 0, 1, 0);
    line->SetHeight(c.mode, c.height);
    line->HeightLimit = c.limit;
    ScaleLineHeights(View(vTop), 0.2, 0.5);
    EXPECT_NEAR(line->HeightValue, c.expectedHeight, 1e-12) << c.height;
    EXPECT_EQ(line->HeightLimit, c.expectedLimit);
    View(vTop).DeleteItem(line);
  }
}

TEST_F(OppositeViews, HeightClasses) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* boss = Circle(vTop, 30, 30, 5, 12);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 4);
  CCircle* level = Circle(vTop, 80, 30, 5, 10.00005);
  level->SetProfileMode(kHeightRaised);
  for (CDrawingPrim* item : std::initializer_list<CDrawingPrim*>{outline, boss, pocket, level})
    ClassifyLineHeight(View(vTop), item);
  // Lines of the Bottom view outside every region of it.
  CCircle* alone = Circle(vBottom, 300, 300, 5, 4);
  CCircle* negative = Circle(vBottom, 500, 500, 3, 0);
  negative->SetHeight(1, -2.0);
  ClassifyLineHeight(View(vBottom), alone);
  ClassifyLineHeight(View(vBottom), negative);
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(boss->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(pocket->GetProfileMode(), kHeightSunk);
  EXPECT_EQ(level->GetProfileMode(), kHeightRaised);  // as high as its region: kept
  EXPECT_EQ(alone->GetProfileMode(), kHeightAlone);
  // A negative height is sunk even without an enclosing region.
  EXPECT_EQ(negative->GetProfileMode(), kHeightSunk);
  EXPECT_DOUBLE_EQ(pocket->StoredRelativeHeight, -6.0);
}

TEST_F(OppositeViews, ViewOffsets) {
  CGroup* outline = Rect(vTop, 10, 20, 110, 80, 10);
  struct Case {
    int view;
    double x, y, z;
  };
  const Case cases[] = {{vTop, 10, 20, 0}, {vBottom, 10, 20, -10}, {vLeft, 0, 0, -100},
                        {vFront, 0, 0, -60}, {vRight, 0, 0, 0}, {vBack, 0, 0, 0}};
  for (const Case& c : cases) {
    TViewOffset offset;
    GetViewOffset(View(c.view), mttMill, offset);
    EXPECT_DOUBLE_EQ(offset.X, c.x) << c.view;
    EXPECT_DOUBLE_EQ(offset.Y, c.y) << c.view;
    EXPECT_DOUBLE_EQ(offset.Z, c.z) << c.view;
  }
  // The Back view sees the outline's depth as the Front view does.
  CCircle* linked = Circle(vBack, 0, 0, 1, 0);
  linked->LinkToOppositeItem(outline, 2);
  EXPECT_DOUBLE_EQ(linked->GetLinkedExtent(), 60.0);

  CMachineDrawingContainer loose(nullptr);
  ScopedThrowingAssertions guard;
  TViewOffset offset;
  try {
    GetViewOffset(loose, mttMill, offset);
    FAIL() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("FParent != NULL"), std::string::npos);
  }
}

TEST_F(OppositeViews, ScaleToSize) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CStraight* side = View(vLeft).AddStraightForMachine(mttMill, true, 0, 0, 60, 0);
  side->SetHeight(1, 3);
  auto extent = [&] {
    double l = 0, b = 0, r = 0, t = 0;
    outline->GetBounds(l, b, r, t);
    return std::array<double, 4>{l, b, r, t};
  };
  EXPECT_DOUBLE_EQ(ScaleToSize(design, 110.0), 1.0);
  EXPECT_EQ(extent(), (std::array<double, 4>{0, 0, 100, 60}));
  EXPECT_DOUBLE_EQ(outline->GetLineHeight(), 10);

  // A size of 0 would collapse the design: refused.
  EXPECT_DOUBLE_EQ(ScaleToSize(design, 0.0), 1.0);
  EXPECT_EQ(extent(), (std::array<double, 4>{0, 0, 100, 60}));

  EXPECT_DOUBLE_EQ(ScaleToSize(design, -200.0), 2.0);
  const auto e = extent();
  EXPECT_NEAR(e[2], 200, 1e-9);
  EXPECT_NEAR(e[3], 120, 1e-9);
  EXPECT_NEAR(outline->GetLineHeight(), 20, 1e-9);
  EXPECT_NEAR(side->GetLength(), 120, 1e-9);
  EXPECT_NEAR(side->GetLineHeight(), 6, 1e-9);
}

TEST_F(OppositeViews, MoveToOriginNeedsAClosedRegion) {
  CStraight* open = View(vTop).AddStraightForMachine(mttMill, true, 10, 10, 50, 10);
  CStraight* below = View(vBottom).AddStraightForMachine(mttMill, true, 10, 10, 50, 10);
  EXPECT_FALSE(MoveTopAndBottomToOrigin(design));
  EXPECT_DOUBLE_EQ(open->PositionX, 10);
  EXPECT_DOUBLE_EQ(ScaleToSize(design, 500), 1.0);

  Rect(vTop, 10, 20, 110, 80, 10);
  CStraight* side = View(vLeft).AddStraightForMachine(mttMill, true, 10, 10, 50, 10);
  EXPECT_TRUE(MoveTopAndBottomToOrigin(design));
  EXPECT_DOUBLE_EQ(open->PositionX, 0);
  EXPECT_DOUBLE_EQ(open->PositionY, -10);
  EXPECT_DOUBLE_EQ(below->PositionX, 0);
  EXPECT_DOUBLE_EQ(side->PositionX, 10);  // side views never move
}

TEST_F(OppositeViews, ManufacturingCopy) {
  Rect(vTop, 0, 0, 100, 60, 10);
  Circle(vTop, 20, 20, 5, 0);
  design.SetUnmodified();
  std::unique_ptr<CCollectionDrawingContainer> copy(CreateManufacturingCopy(design, 0, true));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 6);
  EXPECT_EQ(copy->GetContainer(vTop)->GetGraphObjCount(), View(vTop).GetGraphObjCount());
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).StoredHeights);
    EXPECT_FALSE(GetMachineView(*copy, i)->StoredHeights);
    EXPECT_FALSE(HasImportedCopies(View(i))) << i;
  }
  EXPECT_FALSE(design.IsModified());
}
