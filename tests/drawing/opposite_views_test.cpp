// Opposite views of a design: imported copies of the outline and the through holes, writing
// them back, through-height queries that leave the opposite view alone, line height classes
// and scaling, view offsets, and the operations over all six views.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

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
#include "drawing/outline_font.h"
#include "drawing/profile_regions.h"
#include "drawing/region_map_stamp.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/angles.h"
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
  std::uint8_t GetHoleBottom() override { return HoleBottom; }
  void SetHoleBottom(std::uint8_t value) override { HoleBottom = value; }
  bool GetTappedHoleMark() override { return TappedHoleMark; }
  void SetTappedHoleMark(bool value) override { TappedHoleMark = value; }
  std::uint8_t GetTopEdgeKind() override { return TopEdgeKind; }
  void SetTopEdgeKind(std::uint8_t kind) override { TopEdgeKind = kind; }
  std::uint8_t HoleBottom = 1;
  bool TappedHoleMark = false;
  std::uint8_t TopEdgeKind = 0;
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
  CLineMachine* MachineToolByMTT(std::uint8_t type) override {
    return type == mttMill ? &Mill : type == kVacuumMold ? &VacuumMold : nullptr;
  }
  AnsiString VolumeToText(double) override { return ""; }
  static constexpr std::uint8_t kVacuumMold = 7;
  MillMachine Mill;
  MillMachine VacuumMold;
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
  // A closed group of straights through the points, of the mill.
  CGroup* Polygon(int view, std::initializer_list<T2DPoint> points, double height) {
    std::vector<CGraphic*> lines;
    const std::vector<T2DPoint> p(points);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const T2DPoint& a = p[i];
      const T2DPoint& b = p[(i + 1) % p.size()];
      lines.push_back(View(view).AddStraightForMachine(mttMill, true, a.x, a.y, b.x, b.y));
    }
    CGroup* g = View(view).NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    g->SetLineMachineTool(mttMill);
    g->SetHeight(1, height);
    return g;
  }
  COutLineTTFText* OutlineText(int view, double x, double y, const char* characters) {
    InitOutlineFonts();
    auto* text = new COutLineTTFText(&View(view), "DejaVu Sans", View(view).NextObjIdent++);
    View(view).GraphObjList->Add(text);
    text->Height = 10;
    text->PositionX = x;
    text->PositionY = y;
    text->SetText(characters);
    text->SetLineMachineTool(mttMill);
    text->SetHeight(1, 3);
    return text;
  }
  CText* StrokeText(int view, double x, double y, const char* characters, double height) {
    auto* text = new CText(&View(view), &MonoRomanStrokeFont, View(view).NextObjIdent++);
    View(view).GraphObjList->Add(text);
    text->Height = 10;
    text->PositionX = x;
    text->PositionY = y;
    text->SetText(characters);
    text->SetLineMachineTool(mttMill);
    text->SetHeight(1, height);
    return text;
  }
  template <typename T>
  static int CountOf(CDrawingContainer& view) {
    int n = 0;
    for (CGraphic* p : *view.GraphObjList) n += typeid(*p) == typeid(T) ? 1 : 0;
    return n;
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
  bottom.ImportOutlineFromView(vTop);
  EXPECT_FALSE(bottom.IsModified());
  EXPECT_FALSE(View(vTop).IsModified());
  ASSERT_NE(bottom.FindCopyBySource(outline->GetIdent()), nullptr);
  auto* holeCopy = dynamic_cast<CCircle*>(bottom.FindCopyOf(hole));
  ASSERT_NE(holeCopy, nullptr);
  EXPECT_EQ(bottom.FindCopyOf(pocket), nullptr);
  EXPECT_TRUE(holeCopy->Auxiliary);
  EXPECT_TRUE(holeCopy->Linked);
  // Seen from the other face the edges change places, and the copy works with the
  // operations planned for that face.
  EXPECT_DOUBLE_EQ(Mill(holeCopy)->Far.NearEdgeSize, 1.5);
  EXPECT_DOUBLE_EQ(Mill(holeCopy)->Near.FarEdgeRadius, 0.75);
  EXPECT_EQ(Ops(holeCopy)->Value, 42);
  EXPECT_EQ(bottom.FindTopOutlineCounterpart(mttMill), bottom.FindCopyBySource(outline->GetIdent()));
  // The pocket is a hole of the Top face only: the inner-region import takes it.
  bottom.ImportInnerRegionsFromView(vTop);
  EXPECT_NE(bottom.FindCopyOf(pocket), nullptr);
  EXPECT_FALSE(bottom.IsModified());

  // A chamfer set on the near edge as seen from the Bottom lands on the hole's far edge.
  holeCopy->SetHeight(1, 0);
  Mill(holeCopy)->Near.NearEdgeShape = kNearEdgeChamfer;
  Mill(holeCopy)->Near.NearEdgeSize = 2.0;
  Ops(holeCopy)->Value = 7;
  const TWriteBackResult result = bottom.WriteBackImportedCopies(vTop);
  EXPECT_EQ(result.Written, 3);
  EXPECT_EQ(result.Orphaned, 0);
  EXPECT_EQ(CopiesIn(vBottom), 0);
  EXPECT_FALSE(bottom.HasImportedCopies());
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
  View(vTop).ImportOutlineFromView(vBottom);
  EXPECT_EQ(View(vTop).FindCopyOf(drawnOutline), nullptr);
  EXPECT_NE(View(vTop).FindCopyOf(hole), nullptr);
  EXPECT_EQ(CopiesIn(vTop), 1);
  EXPECT_FALSE(View(vTop).IsModified());
  View(vTop).DeleteAllCopies();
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

// Queries put copies of items into other views and build linked outlines for their answers;
// the design must come out as it went in, its ident counters included, or every question would
// change what the next save writes.
TEST_F(OppositeViews, ReadOnlyQueriesUseUpNoIdents) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  CGroup* step = Rect(vTop, 70, 10, 90, 20, 8);
  CCircle* below = Circle(vBottom, 40, 40, 3, 4);
  CCircle* side = Circle(vLeft, 30, 5, 2, 3);
  CCircle* front = Circle(vFront, 50, 5, 2, 3);
  // Side views get their linked outline from the profile builder of the part's 3D geometry.
  TViewProfileBuilder previous =
      SetViewProfileBuilder([&](CCollectionDrawingContainer*, std::uint8_t kind, bool, bool, CDrawingContainer*, bool) {
        if (kind < vLeft) return;
        CGroup* g = Rect(kind, 0, 0, kind <= vRight ? 60 : 100, 10, 10);
        g->LinkToOppositeItem(outline, 2);
      });
  auto save = [this] {
    TMemoryStream out;
    design.SaveToStream(&out, false);
    return out.Bytes();
  };
  const std::vector<std::uint8_t> before = save();
  std::vector<std::pair<std::int32_t, std::int32_t>> counters;
  for (int i = 0; i < 6; ++i) counters.emplace_back(View(i).NextObjIdent, View(i).NextGroupIdent);
  for (int round = 0; round < 2; ++round) {
    for (CDrawingPrim* item : std::initializer_list<CDrawingPrim*>{outline, hole, pocket, step, below, side, front}) {
      double height = 0.0;
      item->GetThroughHeight(height);
      item->IsOppositeThrough();
      item->CanCutThrough();
    }
  }
  SetViewProfileBuilder(previous);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).HasImportedCopies()) << i;
    EXPECT_EQ(View(i).NextObjIdent, counters[i].first) << i;
    EXPECT_EQ(View(i).NextGroupIdent, counters[i].second) << i;
  }
  const std::vector<std::uint8_t> after = save();
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(after == before) << "first difference at byte "
                               << std::mismatch(before.begin(), before.end(), after.begin()).first - before.begin();

  // Refreshing the height classes and storing the heights change the lines' classes and may
  // leave a side view its linked outline; the copies brought in for the purpose go again and
  // leave no gap in the idents.
  SetViewProfileBuilder([&](CCollectionDrawingContainer*, std::uint8_t kind, bool, bool, CDrawingContainer*, bool) {
    if (kind < vLeft) return;
    Rect(kind, 0, 0, kind <= vRight ? 60 : 100, 10, 10)->LinkToOppositeItem(outline, 2);
  });
  for (int i = 0; i < 6; ++i) {
    View(i).RefreshHeightClasses();
    View(i).StoreHeights();
  }
  SetViewProfileBuilder(previous);
  for (int i = 0; i < 6; ++i) {
    std::int32_t obj = counters[i].first, group = counters[i].second;
    for (CGraphic* p : *View(i).GraphObjList) obj = std::max(obj, p->GetIdent() + 1);
    for (CGroup* g : *View(i).GroupObjList) group = std::max(group, g->GetIdent() + 1);
    EXPECT_EQ(View(i).NextObjIdent, obj) << i;
    EXPECT_EQ(View(i).NextGroupIdent, group) << i;
  }
}

// The through questions of the top and bottom faces copy items into the opposite view without
// their lines' settings; every answer must be the one whole copies give, to the last bit of the
// height, over both faces: with nothing on the far face, with its own regions there, with the
// outline and through holes imported, and with a line whose height is relative to its outer one.
TEST_F(OppositeViews, ThroughAnswersWithoutTheLinesSettingsAreThoseOfWholeCopies) {
  enum TFarFace { kEmpty, kOwnRegions, kImported };
  for (const TFarFace far : {kEmpty, kOwnRegions, kImported}) {
    SCOPED_TRACE(far);
    design.Clear();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    Rect(vTop, 0, 0, 100, 60, 10);
    Circle(vTop, 20, 20, 5, 0);
    Circle(vTop, 60, 30, 5, 5);
    CGroup* pocket = Polygon(vTop, {{30, 5}, {55, 5}, {55, 25}, {30, 25}}, 4);
    Circle(vTop, 42, 15, 3, 7);                      // a boss in the pocket
    Circle(vTop, 45, 45, 4, 0)->SetHeight(2, -2.5);  // below its outer region
    Ops(pocket)->Value = 7;
    Mill(pocket)->Near.NearEdgeSize = 1.5;
    if (far == kOwnRegions) {
      Circle(vBottom, 40, 40, 3, 4);
      Polygon(vBottom, {{60, 10}, {90, 10}, {90, 50}, {60, 50}}, 6);
      Circle(vBottom, 75, 30, 4, 0);
    }
    if (far == kImported) View(vBottom).ImportOutlineFromView(vTop);
    for (const int view : {vTop, vBottom}) {
      std::vector<CDrawingPrim*> items;
      for (int i = 0, n = View(view).GetTopLevelItemCount(true); i < n; ++i)
        items.push_back(View(view).GetTopLevelItem(i));
      for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("view " + std::to_string(view) + " item " + std::to_string(i));
        double light = -1.0, whole = -1.0;
        const bool lightThrough = ComputeThroughHeight(View(view), items[i], light);
        const bool lightOpposite = ComputeOppositeThrough(View(view), items[i]);
        {
          CWholeQueryCopies reference;
          EXPECT_EQ(lightThrough, ComputeThroughHeight(View(view), items[i], whole));
          EXPECT_EQ(lightOpposite, ComputeOppositeThrough(View(view), items[i]));
        }
        EXPECT_EQ(std::memcmp(&light, &whole, sizeof light), 0) << light << " against " << whole;
      }
    }
    // The lines asked about keep their settings.
    EXPECT_EQ(Ops(pocket)->Value, 7);
    EXPECT_EQ(Mill(pocket)->Near.NearEdgeSize, 1.5);
    for (int i = 0; i < pocket->GetItemsCount(); ++i)
      EXPECT_TRUE(Mill(pocket->GetItem(i))->OwnerLine == static_cast<CMachineDrawingPrim*>(pocket->GetItem(i)));
  }
}

// Asked beside an opposite view that holds nothing, an item lying well inside a convex outline of
// straights is answered without copies there (the opposite view's maps stay as they were): the
// answer, to the last bit of the height, and the random starts that circles' outlines draw on the
// way must be those of whole copies. An item near the outline's side (within the margin), or under
// an outline that is not convex or whose height is not its own, is answered with copies; one across
// the side or outside has no solid region around it and asks the opposite view nothing.
TEST_F(OppositeViews, ThroughAnswersBesideAnEmptyOppositeViewAreThoseOfCopies) {
  enum TOutline { kRectangle, kConvex, kNotched, kRelativeHeight };
  enum TItem { kCircle, kSquare, kRounded };
  struct TCase {
    const char* What;
    TOutline Outline;
    TItem Item;
    double X, Y;  // the item's centre
    double Height;
    bool Untouched;  // the opposite view's maps
  };
  const TCase cases[] = {
      {"a hole well inside", kRectangle, kCircle, 20, 20, 0, true},
      {"a pocket well inside", kRectangle, kCircle, 20, 20, 5, true},
      {"a square pocket well inside", kRectangle, kSquare, 40, 30, 4, true},
      {"a rounded pocket well inside", kRectangle, kRounded, 40, 30, 4, true},
      {"a hole inside a convex outline", kConvex, kCircle, 105, 30, 0, true},
      {"a hole 0.02 from the side", kRectangle, kCircle, 5.02, 30, 0, false},
      {"a hole across the side", kRectangle, kCircle, 3, 30, 0, true},
      {"a hole outside", kRectangle, kCircle, 150, 30, 0, true},
      {"a hole in the notch's box, outside the outline", kNotched, kCircle, 75, 45, 0, true},
      {"a hole inside a notched outline", kNotched, kCircle, 20, 20, 0, false},
      {"a hole under an outline of relative height", kRelativeHeight, kCircle, 20, 20, 0, false},
      {"a rounded pocket 0.02 from the side", kRectangle, kRounded, 91.98, 30, 4, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    design.Clear();
    for (int i = 0; i < 6; ++i) design.AddContainer();
    switch (c.Outline) {
      case kRectangle:
        Rect(vTop, 0, 0, 100, 60, 10);
        break;
      case kConvex:
        Polygon(vTop, {{0, 0}, {100, 0}, {130, 30}, {100, 60}, {0, 60}}, 10);
        break;
      case kNotched:
        Polygon(vTop, {{0, 0}, {100, 0}, {100, 30}, {50, 30}, {50, 60}, {0, 60}}, 10);
        break;
      case kRelativeHeight:
        Rect(vTop, 0, 0, 100, 60, 0)->SetHeight(2, 10);
        break;
    }
    CDrawingPrim* item = nullptr;
    if (c.Item == kCircle) {
      item = Circle(vTop, c.X, c.Y, 5, c.Height);
    } else if (c.Item == kSquare) {
      item = Polygon(vTop, {{c.X - 8, c.Y - 8}, {c.X + 8, c.Y - 8}, {c.X + 8, c.Y + 8}, {c.X - 8, c.Y + 8}}, c.Height);
    } else {
      // Straight sides joined by quarter arcs of radius 3.
      CMachineDrawingContainer& top = View(vTop);
      const double h = 8, r = 3;
      std::vector<CGraphic*> lines = {
          top.AddStraightForMachine(mttMill, true, c.X - h + r, c.Y - h, c.X + h - r, c.Y - h),
          top.AddArcForMachine(mttMill, true, c.X + h - r, c.Y - h + r, r, -kPi / 2, kPi / 2),
          top.AddStraightForMachine(mttMill, true, c.X + h, c.Y - h + r, c.X + h, c.Y + h - r),
          top.AddArcForMachine(mttMill, true, c.X + h - r, c.Y + h - r, r, 0, kPi / 2),
          top.AddStraightForMachine(mttMill, true, c.X + h - r, c.Y + h, c.X - h + r, c.Y + h),
          top.AddArcForMachine(mttMill, true, c.X - h + r, c.Y + h - r, r, kPi / 2, kPi / 2),
          top.AddStraightForMachine(mttMill, true, c.X - h, c.Y + h - r, c.X - h, c.Y - h + r),
          top.AddArcForMachine(mttMill, true, c.X - h + r, c.Y - h + r, r, kPi, kPi / 2),
      };
      CGroup* g = top.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
      g->SetLineMachineTool(mttMill);
      g->SetHeight(1, c.Height);
      item = g;
    }
    ASSERT_TRUE(item->IsClosedWP());
    // The top view's own map is made first: its circles draw their starts before either answer.
    View(vTop).GetSolidOuterRegionOf(mttMill, item);
    CMachineDrawingContainer& bottom = View(vBottom);
    const std::uint64_t stamp = RegionMapsStamp(bottom);
    double light = -1.0, whole = -1.0;
    std::srand(11);
    const bool lightThrough = ComputeThroughHeight(View(vTop), item, light);
    const int afterLight = std::rand();
    EXPECT_EQ(RegionMapsStamp(bottom) == stamp, c.Untouched);
    bool wholeThrough = false;
    std::srand(11);
    {
      CWholeQueryCopies reference;
      wholeThrough = ComputeThroughHeight(View(vTop), item, whole);
    }
    EXPECT_EQ(afterLight, std::rand()) << "the circles drew other starts";
    EXPECT_EQ(lightThrough, wholeThrough);
    EXPECT_EQ(std::memcmp(&light, &whole, sizeof light), 0) << light << " against " << whole;
    EXPECT_EQ(bottom.GetTopLevelItemCount(true), 0);
  }
}

// A line keeps what the opposite view answered to its through question, so that a design asked
// again puts no copy there; the kept answer holds only while the line and the opposite view are
// as they were. After each change the answer must be the one worked out afresh (whole copies are
// never kept), and each change here moves that answer.
TEST_F(OppositeViews, KeptThroughAnswersFollowTheLineAndTheOppositeView) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  CMachineDrawingContainer& bottom = View(vBottom);
  CDrawingPrim* under = nullptr;
  struct TChange {
    const char* What;
    std::function<void()> Make;
  };
  const std::vector<TChange> changes = {
      {"as drawn", [] {}},
      {"a region drawn under the line in the opposite view", [&] { under = Circle(vBottom, 60, 30, 8, 4); }},
      {"that region's height", [&] { under->SetHeight(1, 7); }},
      {"the line's height", [&] { pocket->SetHeight(1, 2); }},
      {"the line moved off the region", [&] { pocket->PositionX = 20; }},
      {"the region moved under the line again", [&] { static_cast<CCircle*>(under)->PositionX = 20; }},
      {"the region deleted", [&] { bottom.DeleteRegionGroup(under); }},
      {"another region added under the line", [&] { under = Circle(vBottom, 20, 30, 9, 2); }},
      {"that region moved away, recorded for undo",
       [&] {
         bottom.UndoEnabled = true;
         bottom.UndoBeginModify(nullptr, under);
         static_cast<CCircle*>(under)->PositionX = 80;
         bottom.UndoEndModify(true, true);
       }},
      {"the move undone", [&] { bottom.Undo(); }},
      {"the move redone", [&] { bottom.Redo(); }},
  };
  bool lastThrough = false;
  double lastHeight = 0.0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(changes[i].What);
    changes[i].Make();
    double height = -1.0, fresh = -1.0;
    const bool through = pocket->GetThroughHeight(height);
    bool freshThrough = false;
    {
      CWholeQueryCopies reference;
      freshThrough = pocket->GetThroughHeight(fresh);
    }
    EXPECT_EQ(through, freshThrough);
    EXPECT_EQ(std::memcmp(&height, &fresh, sizeof height), 0) << height << " against " << fresh;
    if (i > 0) {
      EXPECT_TRUE(through != lastThrough || height != lastHeight) << "the change moves no answer";
    }
    lastThrough = through;
    lastHeight = height;

    // Asked again unchanged, the line answers from what it kept: the opposite view is not touched.
    const std::uint64_t stamp = RegionMapsStamp(bottom);
    double again = -1.0;
    EXPECT_EQ(pocket->GetThroughHeight(again), through);
    EXPECT_EQ(std::memcmp(&again, &height, sizeof again), 0);
    EXPECT_EQ(RegionMapsStamp(bottom), stamp);
  }
  EXPECT_EQ(outline->GetLineHeight(), 10);
}

// A line's kept answer holds exactly while the opposite view writes out the same: every kind of
// write there has the next question worked out again (seen as the copies it puts there moving
// the view's maps), and no write, or a view put back as it was before the next question, keeps
// it. Within a steady run, lines added (and set up before the next question) and removed, and the
// ident counters, are followed as well; the writes to lines already read are not made in one.
TEST_F(OppositeViews, KeptThroughAnswersAreWorkedOutAgainAfterEachKindOfWriteToTheOppositeView) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  CMachineDrawingContainer& bottom = View(vBottom);
  CCircle* under = Circle(vBottom, 60, 30, 8, 4);
  CCircle* added = nullptr;
  auto workedOut = [&] {
    const std::uint64_t stamp = RegionMapsStamp(bottom);
    double height = 0.0;
    pocket->GetThroughHeight(height);
    return RegionMapsStamp(bottom) != stamp;
  };
  auto undoable = [&](const std::function<void()>& write) {
    bottom.UndoEnabled = true;
    bottom.UndoBeginModify(nullptr, under);
    write();
    bottom.UndoEndModify(true, true);
  };
  struct TWrite {
    const char* What;
    std::function<void()> Make;
    bool WorkedOut;
    bool InSteadyRun;  // a write a steady run follows
  };
  const std::vector<TWrite> writes = {
      {"no write", [] {}, false, true},
      {"a height", [&] { under->SetHeight(1, 6); }, true, false},
      {"a stored relative height", [&] { under->SetStoredRelativeHeight(1.5); }, true, false},
      {"an edge setting", [&] { Mill(under)->Near.NearEdgeSize = 0.5; }, true, false},
      {"an operation", [&] { Ops(under)->Value = 3; }, true, false},
      {"the hidden flag", [&] { under->Hidden = true; }, true, false},
      {"the hidden flag back", [&] { under->Hidden = false; }, true, false},
      {"a link", [&] { under->LinkIdent = 42; }, true, false},
      {"the profile mode", [&] { under->SetProfileMode(2); }, true, false},
      {"a line added and given its height", [&] { added = Circle(vBottom, 10, 10, 2, 3); }, true, true},
      {"that line's height", [&] { added->SetHeight(1, 2.5); }, true, false},
      {"that line moved", [&] { added->PositionX = 12; }, true, false},
      {"that line deleted", [&] { bottom.DeleteRegionGroup(added); }, true, true},
      {"the ident counter", [&] { ++bottom.NextObjIdent; }, true, true},
      {"a height changed and put back before the next question",
       [&] {
         under->SetHeight(1, 7);
         under->SetHeight(1, 6);
       },
       false, false},
      {"a height recorded for undo", [&] { undoable([&] { under->SetHeight(1, 7); }); }, true, false},
      {"the height undone", [&] { bottom.Undo(); }, true, false},
      {"the height redone", [&] { bottom.Redo(); }, true, false},
  };
  EXPECT_TRUE(workedOut()) << "first asked";
  for (bool steady : {false, true}) {
    std::unique_ptr<CSteadyOppositeViews> run;
    if (steady) run = std::make_unique<CSteadyOppositeViews>();
    for (const TWrite& write : writes) {
      if (steady && !write.InSteadyRun) continue;
      SCOPED_TRACE(std::string(write.What) + (steady ? ", in a steady run" : ""));
      write.Make();
      EXPECT_EQ(workedOut(), write.WorkedOut);
      EXPECT_FALSE(workedOut()) << "asked again at once";
    }
  }
}

TEST_F(OppositeViews, WriteBackSkipsCopiesWhoseSourceIsGone) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  View(vBottom).ImportOutlineFromView(vTop);
  ASSERT_NE(View(vBottom).FindCopyOf(hole), nullptr);
  View(vTop).DeleteItem(hole);
  ScopedThrowingAssertions guard;
  TWriteBackResult result;
  ASSERT_NO_THROW(result = View(vBottom).WriteBackImportedCopies(vTop));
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
  CDrawingPrim* groupCopy = View(vBottom).InsertCopyOfPrim(outline);
  groupCopy->LinkToCopySource(outline);
  groupCopy->CopySourceIdent = oldNumber;
  Ops(groupCopy)->Value = 5;
  // A line copy whose source line is gone: the same number must not reach the group.
  CCircle* lineCopy = Circle(vBottom, 10, 10, 2, 0);
  lineCopy->Auxiliary = lineCopy->Linked = true;
  lineCopy->CopySourceIdent = oldNumber;
  Ops(lineCopy)->Value = 9;

  const TWriteBackResult result = View(vBottom).WriteBackImportedCopies(vTop);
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
    View(vTop).ScaleLineHeights(0.2, 0.5);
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
    View(vTop).ClassifyLineHeight(item);
  // Lines of the Bottom view outside every region of it.
  CCircle* alone = Circle(vBottom, 300, 300, 5, 4);
  CCircle* negative = Circle(vBottom, 500, 500, 3, 0);
  negative->SetHeight(1, -2.0);
  View(vBottom).ClassifyLineHeight(alone);
  View(vBottom).ClassifyLineHeight(negative);
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(boss->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(pocket->GetProfileMode(), kHeightSunk);
  EXPECT_EQ(level->GetProfileMode(), kHeightRaised);  // as high as its region: kept
  EXPECT_EQ(alone->GetProfileMode(), kHeightAlone);
  // A negative height is sunk even without an enclosing region.
  EXPECT_EQ(negative->GetProfileMode(), kHeightSunk);
  EXPECT_DOUBLE_EQ(pocket->StoredRelativeHeight, -6.0);
}

TEST_F(OppositeViews, SidePocketsOutsideTheTopOutlineAreRaised) {
  // Top outline 100 x 60; the Front view's pockets at depth 2 map onto the Top view at
  // y = 60 - 2 and x = their own x. One lies above the outline, one beyond its right side.
  Rect(vTop, 0, 0, 100, 60, 10);
  Rect(vFront, 0, 0, 200, 10, 5);
  struct Case {
    double cx;
    std::uint8_t expected;
  } cases[] = {{35, kHeightSunk}, {150, kHeightRaised}, {99, kHeightSunk}};
  for (const Case& c : cases) {
    // Typed as its depth below the Front outline (5 - 3 = 2) it is classed as its absolute equal.
    for (const bool relative : {false, true}) {
      CCircle* pocket = Circle(vFront, c.cx, 5, 2, 2);
      if (relative) pocket->SetHeight(2, -3.0);
      View(vFront).ClassifyLineHeight(pocket);
      EXPECT_EQ(pocket->GetProfileMode(), c.expected) << c.cx << (relative ? " relative" : " absolute");
      View(vFront).DeleteItem(pocket);
    }
  }
  // The Top view holds only the outline and what the test made there: nothing was left behind.
  EXPECT_EQ(View(vTop).GetGraphObjCount(), 4);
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
    View(c.view).GetViewOffset(mttMill, offset);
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
    loose.GetViewOffset(mttMill, offset);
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
  EXPECT_DOUBLE_EQ(design.ScaleToSize(110.0), 1.0);
  EXPECT_EQ(extent(), (std::array<double, 4>{0, 0, 100, 60}));
  EXPECT_DOUBLE_EQ(outline->GetLineHeight(), 10);

  // A size of 0 would collapse the design: refused.
  EXPECT_DOUBLE_EQ(design.ScaleToSize(0.0), 1.0);
  EXPECT_EQ(extent(), (std::array<double, 4>{0, 0, 100, 60}));

  EXPECT_DOUBLE_EQ(design.ScaleToSize(-200.0), 2.0);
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
  EXPECT_FALSE(design.MoveTopAndBottomToOrigin());
  EXPECT_DOUBLE_EQ(open->PositionX, 10);
  EXPECT_DOUBLE_EQ(design.ScaleToSize(500), 1.0);

  Rect(vTop, 10, 20, 110, 80, 10);
  CStraight* side = View(vLeft).AddStraightForMachine(mttMill, true, 10, 10, 50, 10);
  EXPECT_TRUE(design.MoveTopAndBottomToOrigin());
  EXPECT_DOUBLE_EQ(open->PositionX, 0);
  EXPECT_DOUBLE_EQ(open->PositionY, -10);
  EXPECT_DOUBLE_EQ(below->PositionX, 0);
  EXPECT_DOUBLE_EQ(side->PositionX, 10);  // side views never move
}

TEST_F(OppositeViews, ManufacturingCopy) {
  Rect(vTop, 0, 0, 100, 60, 10);
  Circle(vTop, 20, 20, 5, 0);
  design.SetUnmodified();
  std::unique_ptr<CCollectionDrawingContainer> copy(design.CreateManufacturingCopy(0, true));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetCount(), 6);
  EXPECT_EQ(copy->GetContainer(vTop)->GetGraphObjCount(), View(vTop).GetGraphObjCount());
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).StoredHeights);
    EXPECT_FALSE(GetMachineView(*copy, i)->StoredHeights);
    EXPECT_FALSE(View(i).HasImportedCopies()) << i;
  }
  EXPECT_FALSE(design.IsModified());
}

TEST_F(OppositeViews, PreparedCopiesHoldTextsAsLinesAndTheOppositeRegionsAndLeaveTheDesignAlone) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  Rect(vBottom, 0, 0, 100, 60, 10);
  CCircle* bottomHole = Circle(vBottom, 80, 40, 4, 0);
  OutlineText(vBottom, 10, 40, "T");
  StrokeText(vBottom, 30, 40, "AH", 2);
  design.SetUnmodified();
  auto counts = [&] {
    std::vector<int> n;
    for (int i = 0; i < 6; ++i) n.insert(n.end(), {View(i).GetGraphObjCount(), View(i).GetGroupObjCount()});
    return n;
  };
  const std::vector<int> before = counts();

  std::unique_ptr<CMachineDrawingContainer> copy = View(vBottom).CreatePreparedCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetViewKind(), vBottom);
  EXPECT_EQ(CountOf<COutLineTTFText>(*copy), 0);
  EXPECT_EQ(CountOf<CText>(*copy), 0);
  EXPECT_GT(CountOf<CStraight>(*copy), 8);  // the outline's four and the strokes of "AH"
  EXPECT_NE(copy->FindObjByIdent(bottomHole->GetIdent()), nullptr);
  // From the Top: the outline and the through hole with the edges of the other face, and the
  // pocket as an inner region.
  EXPECT_NE(copy->FindCopyBySource(outline->GetIdent()), nullptr);
  EXPECT_NE(copy->FindCopyOf(hole), nullptr);
  EXPECT_NE(copy->FindCopyOf(pocket), nullptr);

  std::unique_ptr<CMachineDrawingContainer> topCopy = View(vTop).CreatePreparedCopy();
  ASSERT_NE(topCopy, nullptr);
  EXPECT_EQ(topCopy->GetViewKind(), vTop);
  EXPECT_NE(topCopy->FindCopyOf(bottomHole), nullptr);

  EXPECT_EQ(counts(), before);
  EXPECT_EQ(CountOf<COutLineTTFText>(View(vBottom)), 1);
  EXPECT_EQ(CountOf<CText>(View(vBottom)), 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).HasImportedCopies()) << i;
    EXPECT_FALSE(View(i).IsModified()) << i;
  }
}

TEST_F(OppositeViews, ConvertTextsToLinesOverTheDesign) {
  Rect(vTop, 0, 0, 100, 60, 10);
  COutLineTTFText* outlineText = OutlineText(vTop, 10, 10, "O");
  CText* strokeText = StrokeText(vLeft, 0, 0, "L", 4);
  const std::int32_t outlineTextIdent = outlineText->GetIdent();
  const std::int32_t strokeTextIdent = strokeText->GetIdent();
  std::vector<int> undoEntries;
  for (int i = 0; i < 6; ++i) {
    View(i).UndoEnabled = true;
    undoEntries.push_back(View(i).UndoList->GetCount());
  }
  const int topLines = View(vTop).GetGraphObjCount();
  int strokes = 0;
  const auto& glyph = MonoRomanStrokeFont.Glyphs[static_cast<int>('L')];
  for (int s = 0; s < glyph.StrokeCount; ++s) strokes += glyph.Strokes[s].PointCount - 1;

  EXPECT_EQ(design.ConvertTextsToLines(), 2);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(CountOf<COutLineTTFText>(View(i)), 0) << i;
    EXPECT_EQ(CountOf<CText>(View(i)), 0) << i;
    EXPECT_EQ(View(i).UndoList->GetCount(), undoEntries[i]) << i;
  }
  EXPECT_EQ(View(vTop).FindObjByIdent(outlineTextIdent), nullptr);
  EXPECT_EQ(View(vLeft).FindObjByIdent(strokeTextIdent), nullptr);
  // The traced "O" keeps the text's height on its outer contour; its inner contour, the
  // floor left standing, takes the height of the outline around the text.
  ASSERT_GT(View(vTop).GetGraphObjCount(), topLines);
  int atText = 0, atOutline = 0;
  for (int i = 4; i < View(vTop).GetGraphObjCount(); ++i) {
    CGraphic* line = View(vTop).GetGraphObj(i);
    EXPECT_EQ(line->GetLineMachineTool(), mttMill);
    atText += line->GetLineHeight() == 3.0 ? 1 : 0;
    atOutline += line->GetLineHeight() == 10.0 ? 1 : 0;
  }
  EXPECT_GT(atText, 0);
  EXPECT_GT(atOutline, 0);
  EXPECT_EQ(atText + atOutline, View(vTop).GetGraphObjCount() - 4);
  // The strokes keep the stroke text's own settings.
  ASSERT_EQ(CountOf<CStraight>(View(vLeft)), strokes);
  for (CGraphic* line : *View(vLeft).GraphObjList) {
    EXPECT_EQ(line->GetLineMachineTool(), mttMill);
    EXPECT_DOUBLE_EQ(line->GetLineHeight(), 4.0);
  }
  EXPECT_EQ(design.ConvertTextsToLines(), 0);
}

TEST_F(OppositeViews, ClearViewsBesideTopOnlyForPartsWorkingOnTheTopFace) {
  struct Part : IPartMachineFlags {
    explicit Part(bool cleared) : Cleared(cleared) {}
    bool HasMachineWithFlagCleared() override { return Cleared; }
    bool Cleared;
  };
  Rect(vTop, 0, 0, 100, 60, 10);
  for (int i = vBottom; i <= vBack; ++i) Rect(i, 0, 0, 10, 10, 1);

  Part milled(true);
  design.ClearViewsBesideTop(milled);
  for (int i = vBottom; i <= vBack; ++i) EXPECT_EQ(View(i).GetGraphObjCount(), 4) << i;

  Part sheet(false);
  design.ClearViewsBesideTop(sheet);
  EXPECT_EQ(View(vTop).GetGraphObjCount(), 4);
  EXPECT_EQ(View(vTop).GetGroupObjCount(), 1);
  for (int i = vBottom; i <= vBack; ++i) {
    EXPECT_EQ(View(i).GetGraphObjCount(), 0) << i;
    EXPECT_EQ(View(i).GetGroupObjCount(), 0) << i;
  }
}

TEST_F(OppositeViews, RegionRemainderIsTheBoundaryLinesOffTheLinkedOutline) {
  CGroup* topOutline = Rect(vTop, 0, 0, 100, 60, 10);
  CMachineDrawingContainer& left = View(vLeft);
  // A notch in the top side of the Left view's outline.
  CGroup* boundary = Polygon(vLeft, {{0, 0}, {100, 0}, {100, 20}, {60, 20}, {50, 10}, {40, 20}, {0, 20}}, 5);
  boundary->SetBoundary(true);

  // Without a linked outline there is nothing to measure against.
  {
    ScopedThrowingAssertions guard;
    try {
      left.BuildRegionRemainder(mttMill);
      FAIL() << "no assertion";
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(e.Message().find("Region != NULL"), std::string::npos);
    }
  }

  int builds = 0;
  TViewProfileBuilder previous =
      SetViewProfileBuilder([&](CCollectionDrawingContainer* d, std::uint8_t kind, bool first, bool second,
                                CDrawingContainer* target, bool last) {
        ++builds;
        EXPECT_EQ(d, &design);
        EXPECT_TRUE(first);
        EXPECT_TRUE(second);
        EXPECT_EQ(target, nullptr);
        EXPECT_FALSE(last);
        if (kind != vLeft) return;
        CGroup* g = Rect(vLeft, 0, 0, 100, 20, 10);
        g->LinkToOppositeItem(topOutline, 2);
      });
  const int groupsBefore = left.GetGroupObjCount();
  CGroup* remainder = left.BuildRegionRemainder(mttMill);
  // A view without a boundary region has no remainder.
  EXPECT_EQ(View(vFront).BuildRegionRemainder(mttMill), nullptr);
  SetViewProfileBuilder(previous);

  ASSERT_NE(remainder, nullptr);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(remainder->GetGroupKind(), 2);
  ASSERT_EQ(remainder->GetItemsCount(), 2);
  for (int i = 0; i < 2; ++i) {
    auto* line = dynamic_cast<CStraight*>(remainder->GetItem(i));
    ASSERT_NE(line, nullptr);
    // New lines with the settings of the boundary's lines, which stay as they were.
    EXPECT_EQ(boundary->GroupObj.IndexOf(line), -1);
    EXPECT_EQ(line->GetLineMachineTool(), mttMill);
    EXPECT_DOUBLE_EQ(line->GetLineHeight(), 5.0);
    double l = 0, b = 0, r = 0, t = 0;
    line->GetBounds(l, b, r, t);
    EXPECT_NEAR(b, 10.0, 1e-9);
    EXPECT_NEAR(t, 20.0, 1e-9);
  }
  EXPECT_EQ(boundary->GetItemsCount(), 7);
  EXPECT_FALSE(left.HasLinkedOutlineCopy());
  EXPECT_EQ(left.GetGroupObjCount(), groupsBefore + 1);

  EXPECT_EQ(left.MakeGroupOfCopies({}), nullptr);
}

TEST_F(OppositeViews, RefreshHeightClassesLeavesNoCopiesBehind) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vBottom, 60, 30, 5, 4);
  CCircle* boss = Circle(vBottom, 30, 40, 3, 12);
  design.SetUnmodified();

  // Seen from below the lines lie inside the Top outline brought over for the purpose.
  View(vBottom).RefreshHeightClasses();
  EXPECT_EQ(pocket->GetProfileMode(), kHeightSunk);
  EXPECT_EQ(boss->GetProfileMode(), kHeightRaised);
  EXPECT_DOUBLE_EQ(pocket->StoredRelativeHeight, -6.0);

  View(vTop).RefreshHeightClasses();
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(hole->GetProfileMode(), kHeightSunk);
  View(vRight).RefreshHeightClasses();  // an empty view changes nothing

  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).HasImportedCopies()) << i;
    EXPECT_FALSE(View(i).IsModified()) << i;
  }
  EXPECT_EQ(View(vBottom).GetGraphObjCount(), 2);
  EXPECT_EQ(View(vTop).GetGraphObjCount(), 5);
}

// Each pass checks the region maps against the geometry once for all its lines; lines moved
// between passes (which notifies nothing) must still be classified where they now lie.
TEST_F(OppositeViews, HeightPassesFollowLinesMovedBetweenThem) {
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 4);
  CCircle* boss = Circle(vTop, 30, 30, 5, 12);
  CMachineDrawingContainer& top = View(vTop);
  auto expectClasses = [&](std::uint8_t pocketMode, double pocketRelative, double pocketReference,
                           std::uint8_t bossMode, const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(pocket->GetProfileMode(), pocketMode);
    EXPECT_DOUBLE_EQ(pocket->StoredRelativeHeight, pocketRelative);
    EXPECT_DOUBLE_EQ(pocket->StoredReferenceHeight, pocketReference);
    EXPECT_EQ(boss->GetProfileMode(), bossMode);
  };
  top.RefreshHeightClasses();
  expectClasses(kHeightSunk, -6.0, 10.0, kHeightRaised, "inside");
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);

  pocket->PositionX += 200;  // out of the outline: alone, measured from nothing
  top.RefreshHeightClasses();
  expectClasses(kHeightAlone, 0.0, 0.0, kHeightRaised, "pocket moved out");

  pocket->PositionX -= 200;
  top.StoreHeights();  // stores again without classifying
  EXPECT_DOUBLE_EQ(pocket->StoredRelativeHeight, -6.0);
  EXPECT_DOUBLE_EQ(pocket->StoredReferenceHeight, 10.0);
  top.RefreshHeightClasses();
  expectClasses(kHeightSunk, -6.0, 10.0, kHeightRaised, "pocket moved back");

  // The outline moved off both lines, then back.
  outline->Move(0, 100);
  top.RefreshHeightClasses();
  EXPECT_EQ(pocket->GetProfileMode(), kHeightAlone);
  EXPECT_EQ(boss->GetProfileMode(), kHeightAlone);
  outline->Move(0, -100);
  top.RefreshHeightClasses();
  expectClasses(kHeightSunk, -6.0, 10.0, kHeightRaised, "outline moved back");
}

TEST_F(OppositeViews, FullHeightAddsWhatTheOppositeViewRaisesBeyondTheOutline) {
  EXPECT_DOUBLE_EQ(View(vTop).GetFullHeight(mttMill), 0.0);  // no outline yet
  Rect(vTop, 0, 0, 100, 60, 10);
  Circle(vTop, 30, 30, 5, 12);
  struct Case {
    double bottomHeight;  // 0: nothing drawn in the Bottom view
    double expected;
  };
  const Case cases[] = {{0.0, 12.0}, {13.0, 15.0}, {4.0, 12.0}};
  for (const Case& c : cases) {
    CCircle* below = c.bottomHeight > 0 ? Circle(vBottom, 50, 30, 4, c.bottomHeight) : nullptr;
    EXPECT_DOUBLE_EQ(View(vTop).GetFullHeight(mttMill), c.expected) << c.bottomHeight;
    if (below != nullptr) View(vBottom).DeleteItem(below);
  }
  // A side view without the linked copy of the outline has nothing to measure from.
  Circle(vLeft, 10, 10, 2, 3);
  EXPECT_DOUBLE_EQ(View(vLeft).GetFullHeight(mttMill), 0.0);
}

TEST_F(OppositeViews, SideBoundaryHeightsFollowTheTopOutline) {
  CGroup* leftBoundary = Rect(vLeft, 0, 0, 60, 10, 1);
  leftBoundary->SetBoundary(true);
  CCircle* leftPocket = Circle(vLeft, 30, 5, 2, 1);
  CGroup* frontBoundary = Rect(vFront, 0, 0, 100, 10, 1);
  frontBoundary->SetBoundary(true);
  CGroup* backAuxiliary = Rect(vBack, 0, 0, 100, 10, 1);
  backAuxiliary->SetBoundary(true);
  backAuxiliary->Auxiliary = true;

  design.SetSideBoundaryHeights();  // no Top outline: nothing to follow
  EXPECT_DOUBLE_EQ(leftBoundary->GetLineHeight(), 1.0);

  Rect(vTop, 0, 0, 100, 60, 10);
  design.SetSideBoundaryHeights();
  EXPECT_DOUBLE_EQ(leftBoundary->GetLineHeight(), 100.0);
  EXPECT_DOUBLE_EQ(frontBoundary->GetLineHeight(), 60.0);
  EXPECT_DOUBLE_EQ(leftPocket->GetLineHeight(), 1.0);
  EXPECT_DOUBLE_EQ(backAuxiliary->GetLineHeight(), 1.0);
}

namespace {
struct TestExpertError : TExpertErrorRecord {
  void CopyFrom(const TExpertErrorRecord& other) override { Code = static_cast<const TestExpertError&>(other).Code; }
  void Clear() override { Code = 0; }
  int Code = 0;
};
int& ErrorCode(CMachineOperationParams* ops) { return static_cast<TestExpertError*>(ops->ExpertError.get())->Code; }
}  // namespace

TEST_F(OppositeViews, RegionOperationsOfTheViewsMachine) {
  SetExpertErrorFactory([]() -> std::unique_ptr<TExpertErrorRecord> { return std::make_unique<TestExpertError>(); });
  struct ResetFactory {
    ~ResetFactory() { SetExpertErrorFactory(nullptr); }
  } resetFactory;

  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vTop, 60, 30, 8, 5);
  CCircle* island = Circle(vTop, 60, 30, 2, 6);
  CCircle* auxiliary = Circle(vTop, 85, 45, 3, 5);
  auxiliary->Auxiliary = true;
  CCircle* molded = View(vTop).AddCircleForMachine(MillWorks::kVacuumMold, true, 85, 15, 3);
  ASSERT_NE(molded->GetMachineParams(), nullptr);
  ASSERT_EQ(View(vTop).FindFirstRegion(mttMill), outline);

  // Flagging regions that have an inner region.
  View(vTop).FlagRegionsWithInner();
  EXPECT_TRUE(Mill(outline)->Mark);
  EXPECT_TRUE(Mill(pocket)->Mark);
  EXPECT_FALSE(Mill(hole)->Mark);
  EXPECT_FALSE(Mill(island)->Mark);

  // Far edges: only regions that stop inside the part, other than the first, become plain.
  for (CDrawingPrim* r : std::initializer_list<CDrawingPrim*>{outline, hole, pocket, auxiliary})
    Mill(r)->Far.FarEdgeShape = kFarEdgeRound;
  View(vTop).ResetFarEdges();
  EXPECT_EQ(Mill(outline)->Far.FarEdgeShape, kFarEdgeRound);
  EXPECT_EQ(Mill(hole)->Far.FarEdgeShape, kFarEdgeRound);
  EXPECT_EQ(Mill(auxiliary)->Far.FarEdgeShape, kFarEdgeRound);
  EXPECT_TRUE(Mill(pocket)->Far.IsPlain());

  // Shaped edges are asked of the opposite view.
  EXPECT_FALSE(View(vTop).OppositeHasShapedEdges());
  EXPECT_TRUE(View(vBottom).OppositeHasShapedEdges());
  CCircle* below = Circle(vBottom, 40, 40, 3, 2);
  EXPECT_FALSE(View(vTop).OppositeHasShapedEdges());
  Mill(below)->Far.NearEdgeShape = kNearEdgeChamfer;
  EXPECT_TRUE(View(vTop).OppositeHasShapedEdges());

  // Expert errors: both faces of the machine's regions, one face of the vacuum-mold regions.
  for (CDrawingPrim* r : std::initializer_list<CDrawingPrim*>{pocket, auxiliary, molded}) {
    ErrorCode(r->GetMachineParams()->GetOperationParams()) = 3;
    ErrorCode(Mill(r)->GetOppositeOperationParams()) = 4;
  }
  design.ClearRegionErrors();
  EXPECT_EQ(ErrorCode(Ops(pocket)), 0);
  EXPECT_EQ(ErrorCode(&Mill(pocket)->Opposite), 0);
  EXPECT_EQ(ErrorCode(Ops(auxiliary)), 3);
  EXPECT_EQ(ErrorCode(&Mill(auxiliary)->Opposite), 4);
  EXPECT_EQ(ErrorCode(Ops(molded)), 0);
  EXPECT_EQ(ErrorCode(&Mill(molded)->Opposite), 4);
}

TEST_F(OppositeViews, SplinesAndChainsOfAView) {
  CMachineDrawingContainer& top = View(vTop);
  const T2DPoint curve[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
  CSpline* spline = top.AddSpline(true, curve);
  spline->SetLineMachineTool(mttMill);
  CSpline* kept = top.AddSpline(true, curve);
  kept->Auxiliary = true;
  EXPECT_EQ(top.ApproximateRegionSplines(), 1);
  EXPECT_FALSE(top.Contains(spline));
  EXPECT_TRUE(top.Contains(kept));
  EXPECT_EQ(CountOf<CSpline>(top), 1);
  EXPECT_GT(top.GetGraphObjCount(), 1);
  top.ClearAll();

  // Two closed chains of loose mill lines, and one that is not closed.
  auto chain = [&](std::initializer_list<T2DPoint> points, bool close) {
    const std::vector<T2DPoint> p(points);
    const std::size_t n = close ? p.size() : p.size() - 1;
    for (std::size_t i = 0; i < n; ++i)
      top.AddStraightForMachine(mttMill, true, p[i].x, p[i].y, p[(i + 1) % p.size()].x, p[(i + 1) % p.size()].y);
  };
  chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  chain({{20, 0}, {30, 0}, {25, 8}}, true);
  chain({{40, 0}, {50, 0}, {50, 10}}, false);
  EXPECT_EQ(top.ChainLinesOfMachine(mttMill, nullptr), 2);
  EXPECT_EQ(top.GetGroupObjCount(), 2);
  EXPECT_EQ(top.ChainLinesOfMachine(mttMill, nullptr), 0);
}

TEST_F(OppositeViews, TakingOverTheMachineDataOfAWorkedCopy) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  CCircle* pocket = Circle(vTop, 60, 30, 5, 5);
  // The copy was worked on with the outline and the through hole in its Bottom view.
  std::unique_ptr<CCollectionDrawingContainer> worked(design.CreateCopy(false));
  ASSERT_NE(worked, nullptr);
  worked->SyncOutlinesOfOppositeViews();
  CMachineDrawingContainer& workedTop = *GetMachineView(*worked, vTop);
  CMachineDrawingContainer& workedBottom = *GetMachineView(*worked, vBottom);
  Ops(workedTop.FindObjByIdent(pocket->GetIdent()))->Value = 11;
  CDrawingPrim* workedHoleCopy = workedBottom.FindCopyBySource(hole->GetIdent());
  ASSERT_NE(workedHoleCopy, nullptr);
  Ops(workedHoleCopy)->Value = 12;
  design.SetUnmodified();

  design.TakeMachineDataFrom(*worked);
  EXPECT_EQ(Ops(pocket)->Value, 11);
  // What was planned on the Bottom face of the hole reaches the hole drawn in the Top view.
  EXPECT_EQ(Mill(hole)->Opposite.Value, 12);
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(View(i).HasImportedCopies()) << i;
    EXPECT_FALSE(View(i).StoredHeights) << i;
  }
}

TEST_F(OppositeViews, DesignWideLoops) {
  Rect(vTop, 0, 0, 100, 60, 10);
  CCircle* hole = Circle(vTop, 20, 20, 5, 0);
  Rect(vLeft, 0, 0, 60, 10, 10);

  // Profiles only for the side views that have no outline of their own.
  std::vector<int> built;
  TViewProfileBuilder previous = SetViewProfileBuilder(
      [&](CCollectionDrawingContainer*, std::uint8_t kind, bool, bool, CDrawingContainer*, bool) {
        built.push_back(kind);
      });
  design.BuildMissingSideProfiles();
  SetViewProfileBuilder(previous);
  EXPECT_EQ(built, (std::vector<int>{vRight, vFront, vBack}));

  // Imported copies follow what is set on their source items.
  View(vBottom).ImportOutlineFromView(vTop);
  CDrawingPrim* holeCopy = View(vBottom).FindCopyOf(hole);
  ASSERT_NE(holeCopy, nullptr);
  Mill(hole)->Opposite.Value = 9;
  design.RefreshLinkedCopies();
  EXPECT_EQ(Ops(holeCopy)->Value, 9);
  design.RemoveLinkedCopies();
  EXPECT_FALSE(View(vBottom).HasImportedCopies());

  // Splines of every view become arcs and straights.
  const T2DPoint curve[4] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
  for (int i : {vTop, vFront}) View(i).AddSpline(true, curve)->SetLineMachineTool(mttMill);
  design.ConvertSplinesToArcs();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CountOf<CSpline>(View(i)), 0) << i;
  EXPECT_GT(View(vFront).GetGraphObjCount(), 1);
}

TEST_F(OppositeViews, ScalingToASizeRepairsTheGroupsItScaled) {
  Rect(vTop, 0, 0, 100, 60, 10);
  // A pocket whose last corner misses its start by 0.1: scaled twice it misses by 0.2, which
  // the repair after the scaling closes.
  CGroup* pocket = Polygon(vTop, {{20, 20}, {40, 20}, {40, 40}, {20, 40}}, 5);
  auto* last = dynamic_cast<CStraight*>(pocket->GroupObj[3]);
  ASSERT_NE(last, nullptr);
  last->SetEndPoint(20, 20.1);
  pocket->MarkChanged();
  pocket->GetPolygon();
  ASSERT_TRUE(pocket->FictPolygon);

  EXPECT_DOUBLE_EQ(design.ScaleToSize(200), 2.0);
  pocket->GetPolygon();
  EXPECT_FALSE(pocket->FictPolygon);
}

TEST_F(OppositeViews, DesignWideQueries) {
  Rect(vTop, 0, 0, 100, 60, 10);
  Circle(vTop, 60, 30, 5, 5);
  EXPECT_FALSE(design.HasThroughItem());
  Circle(vBack, 20, 5, 2, 0);  // reaches the far face
  EXPECT_TRUE(design.HasThroughItem());
  EXPECT_EQ(design.GetViewIndex(&View(vFront)), vFront);
  CMachineDrawingContainer loose(nullptr);
  EXPECT_EQ(design.GetViewIndex(&loose), -1);
  EXPECT_EQ(design.GetOppositeContainer(&View(vFront)), &View(vBack));
  EXPECT_EQ(design.GetRegionCount(3), 0);
}

// A pass looks the Top outline up once per machine. The copy flags that decide it change in
// place without telling the view, so each pass must still see them as they are; and lines of
// another machine are classified against that machine's own outline.
TEST_F(OppositeViews, HeightPassesFollowTheOutlineAsTheLinkFlagsSayAndPerMachine) {
  constexpr std::uint8_t kOther = 7;
  CGroup* outline = Rect(vTop, 0, 0, 100, 60, 10);
  CGroup* linked = Rect(vTop, -50, -50, 300, 300, 20);
  linked->Auxiliary = linked->Linked = true;  // a linked outline copy: not the visible outline
  CCircle* pocket = Circle(vTop, 60, 30, 5, 4);
  CGroup* otherOutline = Rect(vTop, 400, 0, 500, 60, 8);
  otherOutline->SetLineMachineTool(kOther);
  CCircle* otherBoss = View(vTop).AddCircleForMachine(kOther, true, 450, 30, 5);
  otherBoss->SetHeight(1, 9);
  CMachineDrawingContainer& top = View(vTop);

  top.RefreshHeightClasses();
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(pocket->GetProfileMode(), kHeightSunk);
  EXPECT_DOUBLE_EQ(pocket->StoredReferenceHeight, 10.0);
  EXPECT_EQ(otherOutline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(otherBoss->GetProfileMode(), kHeightRaised);
  EXPECT_DOUBLE_EQ(otherBoss->StoredRelativeHeight, 1.0);

  // The copy becomes a line of the view in place: it is now the outline, the old one lies in it.
  linked->Auxiliary = linked->Linked = false;
  top.RefreshHeightClasses();
  EXPECT_EQ(linked->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(outline->GetProfileMode(), kHeightSunk);
  EXPECT_DOUBLE_EQ(outline->StoredRelativeHeight, -10.0);
  EXPECT_EQ(otherOutline->GetProfileMode(), kHeightRaised);

  // And back: the old outline is raised again.
  outline->SetProfileMode(kHeightAlone);
  linked->Auxiliary = linked->Linked = true;
  top.RefreshHeightClasses();
  EXPECT_EQ(outline->GetProfileMode(), kHeightRaised);
  EXPECT_EQ(pocket->GetProfileMode(), kHeightSunk);

  // Seen from below, the Bottom view's lines against the Top outline brought over.
  CCircle* below = Circle(vBottom, 60, 30, 5, 4);
  View(vBottom).RefreshHeightClasses();
  EXPECT_EQ(below->GetProfileMode(), kHeightSunk);
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(View(i).HasImportedCopies()) << i;
}
