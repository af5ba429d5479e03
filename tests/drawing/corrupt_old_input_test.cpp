// Damaged files of the old layouts: valid item records and design sections as versions 10 to 24
// wrote them (hand-written bytes) are cut short at every byte, overwritten byte by byte and given
// absurd int32 fields. Every variant must load or be refused with our own exception, never crash
// or fail a check, and a refused design leaves the open one exactly as it was. Run in the
// sanitizer build this also proves that the old-layout branches read nothing out of bounds.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_group.h"
#include "foundation/assertion.h"
#include "support/item_records.h"
#include "support/test_view.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tapping-line parameters of the machine subsystem: only their class matters here.
class OldTapParams : public CMachineParams {
public:
  explicit OldTapParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "CTapParams"; }
};

void Register() {
  RegisterDrawingClasses();
  RegisterComponentClass("CTapParams", "CMachineParams", [](TComponent* o) { return new OldTapParams(o); });
}

const std::int32_t kHuge[] = {INT32_MAX, INT32_MIN, -1, 0x10000000, 0x00FFFFFF, 1000001};

// Every cut, `flips` variants with one to three bytes overwritten, and an absurd int32 at
// `counts` places (every offset when `counts` is negative). Fixed seed: every run is the same.
std::vector<Bytes> Variants(const Bytes& good, std::uint32_t seed, int flips, int counts) {
  std::vector<Bytes> out;
  std::mt19937 rng(seed);
  for (std::size_t n = 0; n < good.size(); ++n) out.emplace_back(good.begin(), good.begin() + n);
  for (int i = 0; i < flips; ++i) {
    Bytes b = good;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int k = 0; k < changes; ++k) b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
    out.push_back(std::move(b));
  }
  auto put = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    std::memcpy(b.data() + at, &v, 4);
    out.push_back(std::move(b));
  };
  if (counts < 0) {
    for (std::size_t at = 0; at + 4 <= good.size(); ++at)
      for (std::int32_t v : kHuge) put(at, v);
  } else {
    for (int i = 0; i < counts; ++i) put(rng() % (good.size() - 3), kHuge[rng() % std::size(kHuge)]);
  }
  return out;
}

// ---------------------------------------------------------------- item records

// The machine record of one straight as the given version wrote it.
Bytes OldMachineRecord(int version) {
  const Bytes list2(40, 0xCD);  // two old 20-byte list records
  const Bytes block(24, 0xEE);  // one old 24-byte block record
  ByteBuilder b;
  switch (version) {
    case 10: return b.F64(2.5).F64(1).F64(2).I32(3).Bytes;
    case 11: return b.F64(2.0).U8(2).F64(9.0).F64(9.0).I32(9).Bytes;
    case 12: return b.F64(2.0).U8(1).I32(2).Raw(list2.data(), 40).Bytes;
    case 14: return b.F64(2.0).U8(1).I32(0).Bytes;
    case 15: return b.F64(2.0).U8(1).I32(1).Raw(list2.data(), 20).Component("CMachineParams").Bytes;
    case 16: return b.F64(2.0).U8(1).I32(2).Raw(list2.data(), 40).Component("CMachineParams").Bytes;
    case 17:
      return b.F64(2.5).U8(1).I32(1).Raw(list2.data(), 20).U8(0).F64(0).U8(0).F64(0).F64(0).I32(1)
          .Raw(block.data(), 24).Component("CMachineParams").U8(6).Bytes;
    case 18: return b.F64(2.0).U8(1).I32(2).Raw(list2.data(), 40).Component("CMachineParams").U8(6).Bytes;
    case 19: return b.F64(2.0).U8(1).Component("CMachineParams").U8(6).Bytes;
    case 20: return b.F64(2.5).U8(1).Component("CMachineParams").U8(5).I32(33).Bytes;
    case 21: return b.F64(2.0).U8(1).Component("CMachineParams").U8(6).I32(10044).U8(1).Bytes;
    case 22: return b.F64(2.0).U8(1).Component("CMachineParams").U8(6).I32(44).U8(1).U8(3).Bytes;
    default:  // 23 and 24: the marker records had come
      return b.I32(1005).F64(1.0).U8(2).F64(8.0).Component("CMachineParams").U8(0).I32(10005).U8(1).U8(3).U8(1)
          .Bytes;
  }
}

// A tapping line of version 17: its type follows stray bytes.
Bytes OldTapRecord() {
  const Bytes stray(20, 0xAB);
  return ByteBuilder().F64(2.5).U8(1).I32(1).Raw(stray.data(), 20).U8(0).F64(0).U8(0).F64(0).F64(0).I32(0)
      .Component("CTapParams").U8(3).U8(7).U8(10).Bytes;
}

Bytes OldItem(const char* className, int version, const Bytes& machine) {
  ByteBuilder b;
  GraphicHeader(b.Component(className), 7, version > 24);
  b.Raw(machine.data(), machine.size());
  const std::string name = className;
  if (name == "CStraight") b.F64(10.0).F64(-4.0);
  if (name == "CCircle") b.F64(6.0);
  if (name == "CArc") b.F64(5.0).F64(7.0).F64(1.25);
  if (name == "CSpline") b.F64(0).F64(0).F64(1).F64(2).F64(3).F64(2).F64(4).F64(0);
  return b.Bytes;
}

struct ItemBase {
  std::string what;
  int version;
  Bytes bytes;
};

std::vector<ItemBase> OldItemBases() {
  std::vector<ItemBase> bases;
  for (int v : {10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})
    bases.push_back({"straight of version " + std::to_string(v), v, OldItem("CStraight", v, OldMachineRecord(v))});
  for (const char* kind : {"CCircle", "CArc", "CSpline"})
    for (int v : {10, 17, 20, 23})
      bases.push_back({std::string(kind) + " of version " + std::to_string(v), v, OldItem(kind, v, OldMachineRecord(v))});
  bases.push_back({"tapping line of version 17", 17, OldItem("CStraight", 17, OldTapRecord())});
  return bases;
}

}  // namespace

TEST(CorruptOldInput, OldItemBasesAreValid) {
  Register();
  ScopedThrowingAssertions asserts;
  for (const ItemBase& base : OldItemBases()) {
    TestView view;
    view.Version = base.version;
    std::int64_t used = 0;
    auto item = LoadItem<CGraphic>(base.bytes, view, &used);
    EXPECT_EQ(used, static_cast<std::int64_t>(base.bytes.size())) << base.what;
    EXPECT_EQ(item->GetIdent(), 7) << base.what;
  }
}

TEST(CorruptOldInput, DamagedOldItemRecordsLoadOrAreRefused) {
  Register();
  ScopedThrowingAssertions asserts;
  std::uint32_t seed = 1017;
  for (const ItemBase& base : OldItemBases()) {
    SCOPED_TRACE(base.what);
    int loaded = 0, refused = 0;
    const std::vector<Bytes> variants = Variants(base.bytes, seed++, 300, -1);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      TestView view;
      view.Version = base.version;
      try {
        auto item = LoadItem<CGraphic>(variants[i], view);
        ++loaded;
        // Whatever was read is written in the current layout and must read back.
        TestView current;
        LoadItem<CGraphic>(SaveItem(*item), current);
      } catch (const EAssertionFailed& e) {
        ADD_FAILURE() << "variant " << i << ": failed check " << e.Message();
      } catch (const Exception& e) {
        ++refused;
        EXPECT_FALSE(e.Message().empty()) << "variant " << i;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "variant " << i << ": foreign exception " << e.what();
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
  }
}

// ---------------------------------------------------------------- design sections

namespace {

// A straight, a circle and an arc in the item records of `version`.
void OldViewItems(ByteBuilder& b, int version, std::int32_t firstIdent) {
  const char* kinds[3] = {"CStraight", "CCircle", "CArc"};
  b.I32(3);
  for (int i = 0; i < 3; ++i) {
    Bytes item = OldItem(kinds[i], version, OldMachineRecord(version));
    const std::int32_t ident = firstIdent + i;
    const std::size_t identAt = 4 + 1 + std::strlen(kinds[i]) + 3;  // after "TPF0", the name and three zeros
    std::memcpy(item.data() + identAt, &ident, 4);
    b.Raw(item.data(), item.size());
  }
}

// Two groups: the first holds the straight and the circle, the second the arc and the first
// group. Below version 24 group idents were counted from 10001. `g1` 0 is the version's own.
// Machine groups of version 20 on end with the ident of the group they were copied from.
void OldViewGroups(ByteBuilder& b, int version, std::int32_t firstIdent, std::int32_t g1, std::int32_t nestedRef,
                   bool machine) {
  if (g1 == 0) g1 = version < 24 ? 10001 : 1000001;
  const std::int32_t g2 = g1 < INT32_MAX ? g1 + 1 : g1 - 1;
  if (nestedRef == 0) nestedRef = g1;
  b.I32(2);
  for (std::int32_t g : {g1, g2}) {
    b.Text("TPF0").Short(machine ? "CMachineGroup" : "CGroup").U8(0).Short("GroupIdent");
    if (g < 32768) {
      const auto s = static_cast<std::int16_t>(g);
      b.U8(3).Raw(&s, 2);
    } else {
      b.U8(4).I32(g);
    }
    b.U8(0).U8(0);
  }
  b.I32(2).I32(0).F64(0).F64(10).F64(-6).F64(6).F64(5).F64(0).I32(firstIdent).I32(firstIdent + 1);
  if (machine && version >= 20) b.I32(-1);
  b.I32(1).I32(1).F64(0).F64(10).F64(-6).F64(7).F64(5).F64(0).I32(firstIdent + 2).I32(nestedRef);
  if (machine && version >= 20) b.I32(g1);
}

// A design section of two views as `version` wrote it. Zeros stand for the version's own group
// counter, first group ident and nested group reference. Machine views of version 23 on end with
// their stored-heights block; older ones have none.
Bytes OldDesign(int version, std::int32_t nextGroup = 0, std::int32_t g1 = 0, std::int32_t nestedRef = 0,
                bool machine = false) {
  if (nextGroup == 0) nextGroup = version < 24 ? 10003 : 1000003;
  ByteBuilder b;
  b.Text("QWDRW").Text(std::to_string(version).c_str()).U8(0);
  b.I32(2);
  for (int v = 0; v < 2; ++v) {
    b.Component(machine ? "CMachineDrawingContainer" : "CDrawingContainer");
    b.F64(0).F64(420).F64(0).F64(297).F64(1000000.0).F64(0).F64(1000000.0).F64(1000000.0);
    b.I32(4).I32(nextGroup).I32(-1);
    OldViewItems(b, version, 1);
    OldViewGroups(b, version, 1, g1, nestedRef, machine);
    if (machine && version >= 23) b.I32(1001).U8(1);
  }
  if (version >= 23) {
    const float rot[4] = {0, 0, 0, 1};
    const float scale = 1.0f;
    b.Raw(rot, 16).Raw(&scale, 4);
  }
  return b.Bytes;
}

// The version-23 section of one straight in one group, as the design file tests write it.
Bytes SmallDesign23() {
  ByteBuilder b;
  b.Text("QWDRW23").U8(0).I32(1).Component("CDrawingContainer");
  b.F64(0).F64(420).F64(0).F64(297).F64(1000000.0).F64(0).F64(1000000.0).F64(1000000.0);
  b.I32(2).I32(10002).I32(-1);
  b.I32(1);
  b.Component("CStraight").I32(1).F64(0).F64(0).F64(1).F64(0).F64(0.05).U32(0);
  b.I32(1008).F64(0.0).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0).U8(0).U8(0).F64(0.0).U8(0);
  b.F64(2).F64(0);
  b.I32(1).Text("TPF0").Short("CGroup").U8(0).Short("GroupIdent").U8(3).Raw("\x11\x27", 2).U8(0).U8(0);
  b.I32(1).I32(0).F64(0).F64(2).F64(0).F64(0).F64(1).F64(0).I32(1);
  const float rot[4] = {0, 0, 0, 1};
  const float scale = 1.0f;
  b.Raw(rot, 16).Raw(&scale, 4);
  return b.Bytes;
}

Bytes SaveDesign(CCollectionDrawingContainer& design) {
  TMemoryStream out;
  design.SaveToStream(&out, false);
  return out.Bytes();
}

struct DesignBase {
  std::string what;
  Bytes bytes;
  int views;
  int groupsPerView;
  std::int32_t copySource = -1;  // of the second group, in a machine design
};

std::vector<DesignBase> OldDesignBases() {
  std::vector<DesignBase> bases;
  bases.push_back({"one-group design of version 23", SmallDesign23(), 1, 1});
  for (int v : {10, 12, 17, 20, 23, 24}) bases.push_back({"design of version " + std::to_string(v), OldDesign(v), 2, 2});
  for (int v : {12, 17, 20, 23})
    bases.push_back({"machine design of version " + std::to_string(v), OldDesign(v, 0, 0, 0, true), 2, 2,
                     v >= 20 ? kFirstGroupIdent : -1});
  return bases;
}

}  // namespace

TEST(CorruptOldInput, OldDesignBasesAreValid) {
  Register();
  ScopedThrowingAssertions asserts;
  for (const DesignBase& base : OldDesignBases()) {
    SCOPED_TRACE(base.what);
    CMachineCollectionDrawingContainer design;
    TMemoryStream in(base.bytes);
    ASSERT_EQ(design.LoadDesignFromStream(&in), 0);
    EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(base.bytes.size()));
    ASSERT_EQ(design.GetCount(), base.views);
    for (int v = 0; v < base.views; ++v) {
      CDrawingContainer* view = design.GetContainer(v);
      ASSERT_EQ(view->GetGroupObjCount(), base.groupsPerView);
      // Old group idents are raised into the current range, and nesting survives the raise.
      for (int g = 0; g < base.groupsPerView; ++g) EXPECT_GE(view->GetGroupObj(g)->GetIdent(), kFirstGroupIdent);
      if (base.groupsPerView == 2) {
        EXPECT_EQ(view->GetGraphObjCount(), 3);
        EXPECT_EQ(view->GetGroupObj(1)->GetNestedGroupCount(), 1);
        auto* second = dynamic_cast<CMachineGroup*>(view->GetGroupObj(1));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->CopySourceIdent, base.copySource);
      }
    }
  }
}

TEST(CorruptOldInput, DamagedOldDesignsLoadOrAreRefused) {
  Register();
  ScopedThrowingAssertions asserts;
  std::uint32_t seed = 2310;
  for (const DesignBase& base : OldDesignBases()) {
    SCOPED_TRACE(base.what);
    // The open design is the undamaged one; a refused variant must leave it as it was.
    CMachineCollectionDrawingContainer open;
    {
      TMemoryStream in(base.bytes);
      ASSERT_EQ(open.LoadDesignFromStream(&in), 0);
    }
    const Bytes before = SaveDesign(open);
    int loaded = 0, refused = 0;
    const std::vector<Bytes> variants = Variants(base.bytes, seed++, 300, 400);
    for (std::size_t i = 0; i < variants.size(); ++i) {
      TMemoryStream in(variants[i]);
      try {
        open.LoadDesignFromStream(&in);
        ++loaded;
        // Whatever was read must also stand being written and read again.
        const Bytes again = SaveDesign(open);
        CMachineCollectionDrawingContainer copy;
        TMemoryStream back(again);
        copy.LoadDesignFromStream(&back);
        // Back to the undamaged design for the next variant.
        TMemoryStream good(base.bytes);
        open.LoadDesignFromStream(&good);
      } catch (const EAssertionFailed& e) {
        ADD_FAILURE() << "variant " << i << ": failed check " << e.Message();
      } catch (const Exception& e) {
        ++refused;
        EXPECT_FALSE(e.Message().empty()) << "variant " << i;
        if (SaveDesign(open) != before) {
          ADD_FAILURE() << "variant " << i << " changed the open design: " << e.Message();
          TMemoryStream good(base.bytes);
          open.LoadDesignFromStream(&good);
        }
      } catch (const std::exception& e) {
        ADD_FAILURE() << "variant " << i << ": foreign exception " << e.what();
      }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
  }
}

// Group counters and idents at the int32 limit: raising the old ones or counting past them
// would overflow. The counter falls back into its range and the groups still load.
TEST(CorruptOldInput, GroupIdentsAtTheInt32LimitLoad) {
  Register();
  ScopedThrowingAssertions asserts;
  struct Case {
    const char* what;
    Bytes bytes;
    int nested;  // nested groups left in the second group
  };
  const Case cases[] = {
      {"old counter at the limit", OldDesign(20, INT32_MAX), 1},
      {"old nested reference at the limit", OldDesign(20, 0, 0, INT32_MAX), 0},
      {"old counter and idents at the limit", OldDesign(23, INT32_MAX, INT32_MAX - 1), 0},
      {"counter and idents at the limit", OldDesign(24, INT32_MAX, INT32_MAX - 1), 0},
      {"old machine groups at the limit", OldDesign(20, INT32_MAX, INT32_MAX - 1, 0, true), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CMachineCollectionDrawingContainer design;
    TMemoryStream in(c.bytes);
    ASSERT_EQ(design.LoadDesignFromStream(&in), 0);
    ASSERT_EQ(design.GetCount(), 2);
    CDrawingContainer* view = design.GetContainer(0);
    ASSERT_EQ(view->GetGroupObjCount(), 2);
    EXPECT_EQ(view->GetGroupObj(1)->GetNestedGroupCount(), c.nested);
    for (int g = 0; g < 2; ++g) {
      EXPECT_GE(view->GetGroupObj(g)->GetIdent(), kFirstGroupIdent);
      EXPECT_LT(view->GetGroupObj(g)->GetIdent(), view->NextGroupIdent);
    }
    EXPECT_LE(view->NextGroupIdent, kMaxGroupCounter);
  }
}
