// Design files written by an attacker rather than damaged by chance: group records that link
// groups twice, numbers that are no numbers, items so large that their outlines would have
// millions of points, and selection records that break off half way. The faults were found by
// fuzzing (tests/fuzz); the bytes here are written by hand from the record layouts.
#include <gtest/gtest.h>

#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/assertion.h"
#include "geometry/polygon.h"
#include "support/item_records.h"
#include "support/test_view.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Bytes Straight(std::int32_t ident, double x, double y, double dx, double dy) {
  ByteBuilder b;
  b.Component("CStraight").I32(ident).F64(x).F64(y).F64(0).F64(0).F64(0.05).U32(0).U8(0);
  MachineRecord(b).F64(dx).F64(dy);
  return b.Bytes;
}

// The component stream of a machine group with its published ident.
Bytes GroupComponent(std::int32_t ident) {
  return ByteBuilder().Text("TPF0").Short("CMachineGroup").U8(0).Short("GroupIdent").U8(4).I32(ident).U8(0).U8(0).Bytes;
}

Bytes GroupRecord(const std::vector<std::int32_t>& objs, const std::vector<std::int32_t>& groups,
                  double box = 0.0) {
  ByteBuilder b;
  b.I32(static_cast<std::int32_t>(objs.size())).I32(static_cast<std::int32_t>(groups.size()));
  b.F64(box).F64(10).F64(0).F64(10).F64(DBL_MAX).F64(DBL_MAX);
  for (std::int32_t i : objs) b.I32(i);
  for (std::int32_t i : groups) b.I32(i);
  return b.I32(-1).Bytes;  // the machine group's copy source
}

struct GroupSpec {
  std::int32_t Ident;
  std::vector<std::int32_t> Objs, Groups;
};

// A design of one machine view: the items, the groups, then the design's closing fields.
Bytes Design(const std::vector<Bytes>& items, const std::vector<GroupSpec>& groups, double zoom = 1.0) {
  ByteBuilder b;
  b.Text("QWDRW29").U8(0).U8(0).I32(4).Text("1.10").I32(1);
  b.Component("CMachineDrawingContainer");
  b.F64(0).F64(420).F64(0).F64(297).F64(zoom).F64(0).F64(0).F64(0).I32(100).I32(1000100).I32(-1);
  b.I32(static_cast<std::int32_t>(items.size()));
  for (const Bytes& item : items) b.Raw(item.data(), item.size());
  b.I32(static_cast<std::int32_t>(groups.size()));
  for (const GroupSpec& g : groups) b.Raw(GroupComponent(g.Ident).data(), GroupComponent(g.Ident).size());
  for (const GroupSpec& g : groups) {
    const Bytes record = GroupRecord(g.Objs, g.Groups);
    b.Raw(record.data(), record.size());
  }
  b.I32(kMachineViewMarker).U8(0);
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f}) b.Raw(&f, 4);
  return b.U8(0).U8(0).Bytes;
}

class HostileDesignTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterDrawingClasses(); }

  // The open design holds one line; the given bytes are read into it.
  std::uint8_t Load(const Bytes& bytes) {
    TMemoryStream in(bytes);
    return design.LoadDesignFromStream(&in);
  }

  Bytes Saved() {
    TMemoryStream out;
    design.SaveToStream(&out, false);
    return out.Bytes();
  }

  CDrawingContainer& View() { return *design.GetContainer(0); }

  CGroup* Group(std::int32_t ident) { return View().FindGroupByIdent(ident); }

  // Every group lists each member once, and each member points back to it.
  void ExpectConsistentTree() {
    int listed = 0;
    for (CGroup* g : *View().GroupObjList) {
      for (CGraphic* p : g->GroupObj) EXPECT_EQ(p->GetGroup(), g);
      for (CGroup* s : g->GroupGr) EXPECT_EQ(s->GetGroup(), g);
      listed += g->GetObjCount() + g->GetGroupCount();
    }
    int linked = 0;
    for (CGraphic* p : *View().GraphObjList) linked += p->GetGroup() != nullptr;
    for (CGroup* g : *View().GroupObjList) linked += g->GetGroup() != nullptr;
    EXPECT_EQ(listed, linked);
  }

  ScopedThrowingAssertions asserts;
  CMachineCollectionDrawingContainer design;
};

const std::vector<Bytes> kTwoLines = {Straight(1, 0, 0, 10, 0), Straight(2, 10, 0, 0, 10)};

TEST_F(HostileDesignTest, GroupLinksNamedTwiceLeaveOneLinkEach) {
  struct Case {
    const char* name;
    std::vector<GroupSpec> groups;
    std::int32_t holder;  // the group that ends up holding 1000001
  } cases[] = {
      {"outer group names a sub-group twice", {{1000001, {1}, {}}, {1000002, {2}, {}}, {1000003, {}, {1000001, 1000001, 1000002}}}, 1000003},
      {"two groups name one sub-group", {{1000001, {1}, {}}, {1000002, {2}, {1000001}}, {1000003, {}, {1000001}}}, 1000003},
      {"a group names its primitive twice", {{1000001, {1, 1, 2}, {}}, {1000002, {}, {1000001}}}, 1000002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(Design(kTwoLines, c.groups)), 0);
    ExpectConsistentTree();
    EXPECT_EQ(Group(1000001)->GetGroup(), Group(c.holder));
    int entries = 0;
    for (CGroup* g : *View().GroupObjList)
      for (CGroup* s : g->GroupGr) entries += s == Group(1000001);
    EXPECT_EQ(entries, 1);
    // Deleting the twice-named group leaves no group holding it.
    View().DeleteItem(Group(1000001));
    ExpectConsistentTree();
  }
}

// Groups left without any primitive go when a view is read, whatever their order in the file:
// a group holding only empty groups is as empty as they are.
TEST_F(HostileDesignTest, GroupsWithoutPrimitivesGoWhateverTheirOrder) {
  const Bytes zeroLength = Straight(3, 5, 5, 0, 0);  // dropped on load as no line at all
  struct Case {
    const char* name;
    std::vector<Bytes> items;
    std::vector<GroupSpec> groups;
  } cases[] = {
      {"empty group before its holder", kTwoLines, {{1000001, {}, {}}, {1000002, {}, {1000001}}}},
      {"empty group after its holder", kTwoLines, {{1000001, {}, {1000002}}, {1000002, {}, {}}}},
      {"group of a dropped line, three deep",
       {kTwoLines[0], kTwoLines[1], zeroLength},
       {{1000001, {3}, {}}, {1000002, {}, {1000001}}, {1000003, {}, {1000002}}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Load(Design(c.items, c.groups)), 0) << c.name;
    EXPECT_EQ(View().GetGroupObjCount(), 0) << c.name;
    EXPECT_EQ(View().GetGraphObjCount(), 2) << c.name;
  }
}

// A design refused after its groups were linked (here: the closing fields are missing) is torn
// down with every item freed exactly once, and the open design stays as it was.
TEST_F(HostileDesignTest, RefusedDesignWithDamagedLinksLeavesTheOpenDesign) {
  design.AddContainer()->AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 5});
  const Bytes before = Saved();
  Bytes bytes = Design(kTwoLines, {{1000001, {1}, {}}, {1000002, {2}, {1000001}}, {1000003, {}, {1000001, 1000001}}});
  bytes.resize(bytes.size() - 12);
  EXPECT_THROW(Load(bytes), EReadError);
  EXPECT_EQ(Saved(), before);
}

TEST_F(HostileDesignTest, NumbersThatAreNoSizesAreRefused) {
  design.AddContainer()->AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 5});
  const Bytes before = Saved();
  auto circle = [](double r) {
    ByteBuilder b;
    b.Component("CCircle").I32(1).F64(0).F64(0).F64(0).F64(0).F64(0.05).U32(0).U8(0);
    return MachineRecord(b).F64(r).Bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"NaN position", Design({Straight(1, kNaN, 0, 1, 1)}, {})},
      {"infinite length", Design({Straight(1, 0, 0, -kInf, 1)}, {})},
      {"NaN radius", Design({circle(kNaN)}, {})},
      {"infinite zoom", Design({}, {}, kInf)},
      // Finite, but far beyond any part: sums of such values would overflow, and the design
      // could not be saved and read again.
      {"radius beyond any part", Design({circle(1e244)}, {})},
      {"end point beyond any part", Design({Straight(1, 1.5e308, 0, 1.5e308, 1)}, {})},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Load(c.bytes), EReadError) << c.name;
    EXPECT_EQ(Saved(), before) << c.name;
  }
  // The same layout with plain numbers loads; the groups' "not set" centre is no size either.
  EXPECT_EQ(Load(Design({circle(2.0)}, {{1000001, {1}, {}}})), 0);
  EXPECT_EQ(Group(1000001)->CentreX, DBL_MAX);
}

// No stored size makes an outline of more than a bounded number of points, and none takes long:
// huge radii and lengths are cut into at most kMaxCurveSegments pieces, a whole outline into at
// most kMaxOutlinePoints.
TEST_F(HostileDesignTest, HugeItemsGiveBoundedOutlines) {
  CDrawingContainer& view = *design.AddContainer();
  const auto start = std::chrono::steady_clock::now();
  struct Case {
    double radius;
    int points;
  } circles[] = {{0.05, 16}, {100.0, 628}, {1e7, kMaxCurveSegments}, {3e8, kMaxCurveSegments}, {1e244, kMaxCurveSegments}};
  for (const Case& c : circles) {
    CCircle* circle = view.AddCircle(true, T2DPoint{1, 2}, c.radius);
    EXPECT_EQ(circle->GetPolygon()->PointCount, c.points) << c.radius;
  }
  // A closed outline of four huge half-circle arcs and splines.
  const double r = 1e9;
  CArc* top = view.AddArc(true, T2DPoint{0, 0}, r, 0.0, M_PI);
  CArc* bottom = view.AddArc(true, T2DPoint{0, 0}, r, M_PI, M_PI);
  CGraphic* ring[2] = {top, bottom};
  CGroup* group = view.NewGroupFromItems(ring, 2);
  const int points = group->GetPolygon()->PointCount;
  EXPECT_GT(points, 1000);
  EXPECT_LE(points, kMaxOutlinePoints);
  const T2DPoint pts[4] = {{0, 0}, {1e30, 1e30}, {-1e30, 1e30}, {0, 0}};
  CSpline* loop = view.AddSpline(true, pts);
  EXPECT_LE(loop->GetPolygon()->PointCount, kMaxCurveSegments);
  // Seconds would mean a quadratic step somewhere; the fixed cases take milliseconds.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

// A selection record that breaks off after some of its items inserts nothing; a whole one
// inserts everything.
TEST_F(HostileDesignTest, BrokenSelectionRecordInsertsNothing) {
  CDrawingContainer& view = *design.AddContainer();
  view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{5, 5});
  const std::int32_t nextObj = view.NextObjIdent, nextGroup = view.NextGroupIdent;
  ByteBuilder head;
  head.I32(2).I32(1).F64(3).F64(4);
  Bytes whole = head.Bytes;
  for (const Bytes& item : kTwoLines) whole.insert(whole.end(), item.begin(), item.end());
  const Bytes component = GroupComponent(1000001), record = GroupRecord({1, 2}, {});
  whole.insert(whole.end(), component.begin(), component.end());
  whole.insert(whole.end(), record.begin(), record.end());
  for (std::size_t cut : {whole.size() - 6, whole.size() - record.size() - 3, head.Bytes.size() + kTwoLines[0].size() + 9}) {
    TMemoryStream in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_THROW(view.InsertObjectsFromStream(&in, true, false), EReadError) << cut;
    EXPECT_EQ(view.GetGraphObjCount(), 1) << cut;
    EXPECT_EQ(view.GetGroupObjCount(), 0) << cut;
    EXPECT_EQ(view.NextObjIdent, nextObj) << cut;
    EXPECT_EQ(view.NextGroupIdent, nextGroup) << cut;
  }
  TMemoryStream in(whole);
  CDrawingPrim* inserted = view.InsertObjectsFromStream(&in, true, false);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(view.GetGraphObjCount(), 3);
  EXPECT_EQ(inserted->GetItemsCount(), 2);
}

}  // namespace
