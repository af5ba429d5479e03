// Item records: golden bytes per item kind, the version gates of the machine record, and
// refusal of damaged records.
#include <cfloat>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "support/item_records.h"
#include "support/test_view.h"

namespace {

// Tapping-line parameters of the machine subsystem: only their class matters here.
class TestTapParams : public CMachineParams {
public:
  // The owner is handed on to the base class, and the null default allows an instance with no
  // owner.
  explicit TestTapParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  // This has to be the same text as the name registered below, because a component record carries
  // its class by name and that name selects the factory.
  const char* ClassName() const override { return "CTapParams"; }
};

// Each test calls this first, since loading looks up the item and parameter classes by name. When
// the tests share one process it runs again with the names already registered, so registration has
// to tolerate repeats.
void Register() {
  RegisterDrawingClasses();
  RegisterComponentClass("CTapParams", "CMachineParams", [](TComponent* o) { return new TestTapParams(o); });
}

// The expected values are the ones GraphicHeader and MachineRecord put into the bytes, so a change
// to either helper has to be matched here. DBL_MAX and 255 are also what a record without those
// fields leaves behind, as the version 10 case below shows; the comparison of the saved bytes
// covers them as well.
void CheckCommonFields(CGraphic& item) {
  EXPECT_EQ(item.GetIdent(), 7);
  EXPECT_EQ(item.PositionX, 1.5);
  EXPECT_EQ(item.PositionY, -2.0);
  EXPECT_EQ(item.CentreOffsetX, 0.25);
  EXPECT_EQ(item.DrawAttributes.Width, 0.05);
  EXPECT_EQ(item.DrawAttributes.Colour, 0x0000FF00u);
  EXPECT_EQ(item.HeightValue, 3.0);
  EXPECT_EQ(item.HeightLimit, DBL_MAX);
  EXPECT_TRUE(item.Boundary);
  EXPECT_EQ(item.StoredReferenceHeight, 4.5);
  EXPECT_EQ(item.RegionRole, 1);
  EXPECT_EQ(item.GetLineMachineTool(), 255);
}

}  // namespace

// Each record is built by hand, loaded and saved again. The byte comparison at the end catches a
// field that is read properly but written in another place or width, which the field checks alone
// would miss.
TEST(ItemStream, EveryKindReadsItsGoldenBytesAndWritesThemBack) {
  Register();
  struct Case {
    const char* className;
    std::vector<double> own;
  };
  // The own fields are plain doubles after the machine record: two deltas for a straight, a radius
  // for a circle, radius, start and sweep for an arc, four x, y pairs for a spline. The arc's
  // start of 7.0 lies above a full turn (about 6.283), so folding it would change the bytes.
  const Case cases[] = {
      {"CStraight", {10.0, -4.0}},
      {"CCircle", {6.0}},
      {"CArc", {5.0, 7.0, 1.25}},  // angles stored as they are, not folded
      {"CSpline", {0, 0, 1, 2, 3, 2, 4, 0}},
  };
  for (const Case& c : cases) {
    ByteBuilder b;
    // The order is fixed: component signature with the class name, common header, machine record,
    // then the fields of the kind itself.
    b.Component(c.className);
    GraphicHeader(b, 7);
    MachineRecord(b);
    for (double v : c.own) b.F64(v);
    TestView view;
    std::int64_t used = 0;
    auto item = LoadItem<CGraphic>(b.Bytes, view, &used);
    // The reader has to stop exactly at the end of the record. In a file the next item follows
    // directly, so one byte too few or too many would shift everything after it.
    EXPECT_EQ(used, static_cast<std::int64_t>(b.Bytes.size())) << c.className;
    EXPECT_STREQ(item->ClassName(), c.className);
    CheckCommonFields(*item);
    EXPECT_EQ(SaveItem(*item), b.Bytes) << c.className;
  }
}

TEST(ItemStream, OwnFieldsLandInTheirPlaces) {
  Register();
  TestView view;
  ByteBuilder b;
  GraphicHeader(b.Component("CArc"), 7);
  MachineRecord(b).F64(5.0).F64(7.0).F64(1.25);
  auto arc = LoadItem<CGraphic>(b.Bytes, view);
  auto* a = CastToArc(arc.get());
  // The three numbers differ from one another, so two fields read in swapped order would show up
  // here.
  EXPECT_EQ(a->Radius, 5.0);
  EXPECT_EQ(a->StartAngle, 7.0);
  EXPECT_EQ(a->DeltaAngle, 1.25);

  ByteBuilder s;
  GraphicHeader(s.Component("CSpline"), 7);
  // The four points are (0,0), (0,0), (10,0) and (10,0). Doubling both ends makes the curve a
  // straight run of 10 whose speed, 60t(1-t), is zero at either end.
  MachineRecord(s).F64(0).F64(0).F64(0).F64(0).F64(10).F64(0).F64(10).F64(0);
  auto spline = LoadItem<CGraphic>(s.Bytes, view);
  // The true length is 10, but the expected value is that of a numeric sum: the trapezoid rule
  // over 32 equal steps of 60t(1-t) gives 10 * (1 - 1/32^2) = 10 - 0.009765625 = 9.990234375. A
  // more exact length calculation would fail this check.
  EXPECT_DOUBLE_EQ(CastToSpline(spline.get())->GetLineLength(), 9.990234375);
}

TEST(ItemStream, LoadingTakesTwoSerialNumbersAndKeepsTheSecond) {
  Register();
  TestView view;
  view.NextSerial = 40;
  ByteBuilder b;
  GraphicHeader(b.Component("CCircle"), 7);
  MachineRecord(b).F64(1.0);
  auto item = LoadItem<CGraphic>(b.Bytes, view);
  // Starting from 40, the load uses up 40 and 41; the item ends with 41 and the view goes on at
  // 42. Code that predicts serial numbers has to count two for each loaded item.
  EXPECT_EQ(item->GetSerial(), 41);
  EXPECT_EQ(view.NextSerial, 42);
}

TEST(ItemStream, VersionGatesOfTheMachineRecord) {
  Register();
  struct Case {
    const char* what;
    int version;
    std::vector<std::uint8_t> machine;  // the machine record as the version wrote it
    double height;
    double limit;
    std::uint8_t type;
    std::int32_t copySource;
    bool boundary;
    bool hasOperations;
  };
  // Two cases worth tracing. The version 23 and 24 records hold the same bytes, but copy source
  // 10005 becomes 1000005 in version 23 and stays 10005 in version 24. In version 17 one 20-byte
  // list entry and the block after it are skipped; then, after a CTapParams component, bytes 3 and
  // 7 are passed over and 10 is taken as the type.
  const Case cases[] = {
      {"version 20 without marker", 20,
       ByteBuilder().F64(2.5).U8(1).Component("CMachineParams").U8(5).I32(33).Bytes, 2.5, DBL_MAX, 5, 33,
       false, false},
      {"version 23 raises old group idents", 23,
       ByteBuilder().I32(1005).F64(1.0).U8(2).F64(8.0).Component("CMachineParams").U8(0).I32(10005).U8(1).U8(3)
           .U8(1).Bytes,
       1.0, 8.0, 0, 1000005, true, false},
      {"version 24 keeps idents", 24,
       ByteBuilder().I32(1005).F64(1.0).U8(2).F64(8.0).Component("CMachineParams").U8(0).I32(10005).U8(1).U8(3)
           .U8(1).Bytes,
       1.0, 8.0, 0, 10005, true, false},
      {"marker 1001 carries operation parameters", 29,
       ByteBuilder().I32(1001).F64(6.0).U8(1).Component("CMachineParams").Component("CMachineOperationParams")
           .U8(16).I32(-1).U8(0).U8(0).Bytes,
       6.0, DBL_MAX, 16, -1, false, true},
      {"version 17 drops the old list and block; a tapping type follows stray bytes", 17,
       ByteBuilder().F64(2.5).U8(1).I32(1).Raw(std::vector<std::uint8_t>(20, 0xAB).data(), 20)
           .U8(0).F64(0).U8(0).F64(0).F64(0).I32(0).Component("CTapParams").U8(3).U8(7).U8(10).Bytes,
       2.5, DBL_MAX, 10, -1, false, false},
      {"version 10 has no mode and old extras", 10,
       ByteBuilder().F64(2.5).F64(1).F64(2).I32(3).Bytes, 2.5, DBL_MAX, 255, -1, false, false},
      {"a height above the largest is cut", 29,
       ByteBuilder().I32(1008).F64(2.0e10).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0)
           .U8(0).U8(0).F64(0).U8(0).Bytes,
       1.0e10, DBL_MAX, 255, -1, false, false},
  };
  for (const Case& c : cases) {
    ByteBuilder b;
    // The last argument adds the reversed byte to the header, which records up to version 24 do
    // not have.
    GraphicHeader(b.Component("CStraight"), 7, c.version > 24);
    b.Raw(c.machine.data(), c.machine.size()).F64(10.0).F64(0.0);
    TestView view;
    // The item record holds no file version of its own; the reader takes it from the view, so it
    // must be set before loading.
    view.Version = c.version;
    std::int64_t used = 0;
    auto item = LoadItem<CGraphic>(b.Bytes, view, &used);
    EXPECT_EQ(used, static_cast<std::int64_t>(b.Bytes.size())) << c.what;
    EXPECT_EQ(item->HeightValue, c.height) << c.what;
    EXPECT_EQ(item->HeightLimit, c.limit) << c.what;
    EXPECT_EQ(item->GetLineMachineTool(), c.type) << c.what;
    EXPECT_EQ(item->CopySourceIdent, c.copySource) << c.what;
    EXPECT_EQ(item->Boundary, c.boundary) << c.what;
    EXPECT_EQ(item->GetMachineParams()->OperationParams != nullptr, c.hasOperations) << c.what;
    // The delta comes straight after the machine record. Reading 10.0 here shows that the reader
    // consumed that record to its exact end, dropped fields included.
    EXPECT_EQ(CastToStraight(item.get())->DeltaX, 10.0) << c.what;
  }
}

// Whatever type a line takes, its record reads back; a type no line may carry is refused when
// set, so it never reaches a file.
TEST(ItemStream, EveryTypeALineTakesIsReadBack) {
  // One line goes through all the cases in turn, so their order matters: a refused type leaves the
  // previous one in place, and the 22 expected after 23, 100 and the two mtt values is the one set
  // by the fourth case.
  Register();
  struct Case {
    std::uint8_t set;
    std::uint8_t kept;
  } cases[] = {{0, 0}, {15, 15}, {21, 21}, {22, 22}, {23, 22}, {100, 22}, {mttKeepDefault, 22},
               {mttAllMachines, 22}, {mttUndefined, mttUndefined}};
  TestView view;
  CStraight line(&view, 7);
  line.SetEndPoint(10, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.set));
    line.SetLineMachineTool(c.set);
    EXPECT_EQ(line.GetLineMachineTool(), c.kept);
    // The copy is loaded into a view of its own, apart from the one the original line belongs to.
    TestView other;
    auto back = LoadItem<CGraphic>(SaveItem(line), other);
    EXPECT_EQ(back->GetLineMachineTool(), c.kept);
  }
}

TEST(ItemStream, DamagedRecordsAreClearErrors) {
  Register();
  // Puts a valid straight header in front of the given machine bytes and adds no deltas. Cases
  // whose damage is not a short record therefore append two doubles themselves, so that the end of
  // the stream is not what stops them.
  auto straight = [](const std::vector<std::uint8_t>& machine) {
    ByteBuilder b;
    GraphicHeader(b.Component("CStraight"), 7);
    b.Raw(machine.data(), machine.size());
    return b.Bytes;
  };
  struct Case {
    const char* what;
    int version;
    std::vector<std::uint8_t> bytes;
  };
  // MachineRecord takes its builder by reference and cannot bind to a temporary; the dereferenced
  // unique_ptr supplies an object that lives until the bytes are copied. The list count of 100000
  // would need 2,000,000 bytes at 20 each, so the count itself has to be refused or run into the
  // end of the stream.
  const Case cases[] = {
      {"record cut in the header", 29, ByteBuilder().Component("CStraight").I32(7).F64(1).Bytes},
      {"record cut before the deltas", 29, straight(MachineRecord(*std::make_unique<ByteBuilder>()).Bytes)},
      {"machine type out of range", 29,
       straight(ByteBuilder().I32(1008).F64(0).U8(1).F64(0).Component("CMachineParams").U8(99).I32(-1).U8(0).U8(0)
                    .U8(0).F64(0).U8(0).F64(1).F64(1).Bytes)},
      {"unregistered parameter class", 29,
       straight(ByteBuilder().I32(1008).F64(0).U8(1).F64(0).Component("CNoSuchParams").U8(0).Bytes)},
      {"parameter component that is not a parameter object", 29,
       straight(ByteBuilder().I32(1008).F64(0).U8(1).F64(0).Component("CStraight").U8(0).Bytes)},
      {"old list count beyond the stream", 15,
       straight(ByteBuilder().F64(0).U8(1).I32(100000).Bytes)},
      {"negative old list count", 15, straight(ByteBuilder().F64(0).U8(1).I32(-3).Bytes)},
      {"old block count beyond the stream", 17,
       straight(ByteBuilder().F64(0).U8(1).I32(0).U8(0).F64(0).U8(0).F64(0).F64(0).I32(50000).Bytes)},
      {"operation component of the wrong class", 29,
       straight(ByteBuilder().I32(1001).F64(0).U8(1).Component("CMachineParams").Component("CMachineParams")
                    .U8(0).I32(-1).U8(0).U8(0).F64(1).F64(1).Bytes)},
      {"parameter class name longer than the stream", 29,
       straight(ByteBuilder().I32(1008).F64(0).U8(1).F64(0).Text("TPF0").U8(200).Text("CMachine").Bytes)},
      {"parameter component without its signature", 29,
       straight(ByteBuilder().I32(1008).F64(0).U8(1).F64(0).Text("TPF1").Short("CMachineParams").U8(0).U8(0).U8(0)
                    .U8(0).I32(-1).U8(0).U8(0).U8(0).F64(0).U8(0).F64(1).F64(1).Bytes)},
      {"tapping type scan runs off the end", 17,
       straight(ByteBuilder().F64(0).U8(1).I32(0).U8(0).F64(0).U8(0).F64(0).F64(0).I32(0).Component("CTapParams")
                    .U8(3).U8(4).Bytes)},
  };
  for (const Case& c : cases) {
    TestView view;
    view.Version = c.version;
    std::vector<std::uint8_t> bytes = c.bytes;
    // The component takes 17 bytes for CStraight: 4 of signature, 1 length byte, 9 letters and 3
    // zero bytes. The header fields before the reversed byte take 48: a 4-byte ident, five doubles
    // and a 4-byte colour. If the byte stayed, an old-version reader would take it as the start of
    // the machine record and the case would fail for a reason other than the one it names.
    if (c.version <= 24 && bytes.size() > 17 + 49) {
      // Old versions have no reversed byte: drop it from the header.
      bytes.erase(bytes.begin() + 17 + 48);
    }
    // Only EReadError counts: any other exception, or an item returned in spite of the damage,
    // fails the case.
    EXPECT_THROW(LoadItem<CGraphic>(bytes, view), EReadError) << c.what;
  }
}

TEST(ItemStream, SelectionRecordOfOnePrimitive) {
  Register();
  TestView view;
  CStraight straight(&view, 3);
  straight.CentreOffsetX = 2.0;
  straight.CentreOffsetY = -1.0;
  TMemoryStream out;
  straight.WriteItems(&out, false);
  const auto expectedHead = ByteBuilder().I32(1).I32(0).F64(2.0).F64(-1.0).Component("CStraight").Bytes;
  // Checked first and fatally, because std::equal below reads as many bytes from the output as the
  // expected head has.
  ASSERT_GT(out.Bytes().size(), expectedHead.size());
  EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), out.Bytes().begin()));
  // After the head come 125 bytes: the 49-byte header, a 60-byte machine record of marker 1008
  // with a CMachineParams component of 22 bytes, and the two deltas of 8 bytes each. The terms 45
  // + 64 add up to the same 109 as 49 + 60.
  EXPECT_EQ(out.Bytes().size(), expectedHead.size() + 45 + 64 + 16);
}

namespace {

// What a machine record should leave in the item, field by field.
struct MachineFields {
  // The defaults are the reset values an item keeps for fields its record lacks. The cases below
  // fill this struct by position, so members must not be reordered or inserted without changing
  // those lists too.
  double height = 0.0;
  std::uint8_t mode = 1;
  double limit = DBL_MAX;
  std::uint8_t type = 255;
  std::int32_t copySource = -1;
  bool directionReversed = false;
  std::uint8_t profile = 0;
  bool boundary = false;
  double storedReference = 0.0;
  std::uint8_t role = 0;
  // CurrentStraight does not use this one: operation parameters are read from markers 1001 and
  // 1002, but the current record has no place for them, so they are gone after a save.
  bool hasOperations = false;
};

// The straight as the current program writes it back: the 1008 record of the given fields.
std::vector<std::uint8_t> CurrentStraight(const MachineFields& f) {
  ByteBuilder b;
  GraphicHeader(b.Component("CStraight"), 7);
  // This is the order of the 1008 record. The limit comes before the parameter component and the
  // type after it; the stored reference height and the region role close the record.
  b.I32(1008).F64(f.height).U8(f.mode).F64(f.limit).Component("CMachineParams").U8(f.type).I32(f.copySource)
      .U8(f.directionReversed).U8(f.profile).U8(f.boundary).F64(f.storedReference).U8(f.role);
  return b.F64(10.0).F64(0.0).Bytes;
}

// Builds a double from its exact bit pattern, which a decimal literal would not make visible. For
// example 0x40040000000003E8 is a value just above 2.5 whose low four bytes, first in the stream,
// read as the integer 1000.
double FromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

}  // namespace

// Each marker and each file version reads exactly the fields it introduced, leaves the others
// at their reset values, and is written back as the current record.
TEST(ItemStream, EveryMarkerAndVersionReadsItsOwnFields) {
  Register();
  const std::vector<std::uint8_t> list2(40, 0xCD);  // two old 20-byte list records
  // Doubles whose low four bytes look like a marker just outside the known range.
  const double low1000 = FromBits(0x40040000000003E8ull), low1009 = FromBits(0x40040000000003F1ull);
  struct Case {
    const char* what;
    int version;
    std::vector<std::uint8_t> machine;
    MachineFields expected;
  };
  // The marker is the first four bytes of the record, and only 1001 to 1008 count as one;
  // otherwise the same bytes are the low half of the height. The marker cases all use version 29,
  // so the marker alone decides which fields follow. In the old versions fields come and go: the
  // list is there from 12 to 18, the component from 15, the type from 17, the copy source from 20.
  const Case cases[] = {
      {"marker 1002: operation parameters and the boundary flag", 29,
       ByteBuilder().I32(1002).F64(1.5).U8(2).Component("CMachineParams").Component("CMachineOperationParams")
           .U8(3).I32(12).U8(1).U8(4).U8(1).Bytes,
       {1.5, 2, DBL_MAX, 3, 12, true, 4, true, 0.0, 0, true}},
      {"marker 1003: no operation parameters", 29,
       ByteBuilder().I32(1003).F64(1.5).U8(1).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0).U8(1).Bytes,
       {1.5, 1, DBL_MAX, 3, -1, false, 0, true, 0.0, 0, false}},
      {"marker 1004: still no height limit", 29,
       ByteBuilder().I32(1004).F64(1.5).U8(1).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0).U8(0).Bytes,
       {1.5, 1, DBL_MAX, 3, -1, false, 0, false, 0.0, 0, false}},
      {"marker 1005: height limit", 29,
       ByteBuilder().I32(1005).F64(1.5).U8(1).F64(-3.0).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0)
           .U8(0).Bytes,
       {1.5, 1, -3.0, 3, -1, false, 0, false, 0.0, 0, false}},
      {"marker 1006: stored reference height", 29,
       ByteBuilder().I32(1006).F64(1.5).U8(1).F64(-3.0).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0)
           .U8(1).F64(7.25).Bytes,
       {1.5, 1, -3.0, 3, -1, false, 0, true, 7.25, 0, false}},
      {"marker 1007: no region role yet", 29,
       ByteBuilder().I32(1007).F64(1.5).U8(1).F64(-3.0).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0)
           .U8(0).F64(7.25).Bytes,
       {1.5, 1, -3.0, 3, -1, false, 0, false, 7.25, 0, false}},
      {"marker 1008: region role", 29,
       ByteBuilder().I32(1008).F64(1.5).U8(1).F64(-3.0).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0)
           .U8(0).F64(7.25).U8(3).Bytes,
       {1.5, 1, -3.0, 3, -1, false, 0, false, 7.25, 3, false}},
      {"low bytes 1009 are a height, not a marker", 29,
       ByteBuilder().F64(low1009).U8(1).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0).Bytes,
       {low1009, 1, DBL_MAX, 3, -1, false, 0, false, 0.0, 0, false}},
      {"low bytes 1000 are a height, not a marker", 29,
       ByteBuilder().F64(low1000).U8(1).Component("CMachineParams").U8(3).I32(-1).U8(0).U8(0).Bytes,
       {low1000, 1, DBL_MAX, 3, -1, false, 0, false, 0.0, 0, false}},
      {"version 11: mode and dropped extras, default parameters", 11,
       ByteBuilder().F64(2.0).U8(2).F64(9.0).F64(9.0).I32(9).Bytes,
       {2.0, 2, DBL_MAX, 255, -1, false, 0, false, 0.0, 0, false}},
      {"version 12: the old list", 12, ByteBuilder().F64(2.0).U8(1).I32(2).Raw(list2.data(), 40).Bytes,
       {2.0, 1, DBL_MAX, 255, -1, false, 0, false, 0.0, 0, false}},
      {"version 14: still no parameter component", 14,
       ByteBuilder().F64(2.0).U8(1).I32(0).Bytes, {2.0, 1, DBL_MAX, 255, -1, false, 0, false, 0.0, 0, false}},
      {"version 15: parameter component", 15,
       ByteBuilder().F64(2.0).U8(1).I32(0).Component("CMachineParams").Bytes,
       {2.0, 1, DBL_MAX, 255, -1, false, 0, false, 0.0, 0, false}},
      {"version 16: no machine type yet", 16,
       ByteBuilder().F64(2.0).U8(1).I32(2).Raw(list2.data(), 40).Component("CMachineParams").Bytes,
       {2.0, 1, DBL_MAX, 255, -1, false, 0, false, 0.0, 0, false}},
      {"version 18: list but no old block, machine type", 18,
       ByteBuilder().F64(2.0).U8(1).I32(0).Component("CMachineParams").U8(6).Bytes,
       {2.0, 1, DBL_MAX, 6, -1, false, 0, false, 0.0, 0, false}},
      {"version 19: no list, no copy source", 19, ByteBuilder().F64(2.0).U8(1).Component("CMachineParams").U8(6).Bytes,
       {2.0, 1, DBL_MAX, 6, -1, false, 0, false, 0.0, 0, false}},
      {"version 20: copy source", 20,
       ByteBuilder().F64(2.0).U8(1).Component("CMachineParams").U8(6).I32(44).Bytes,
       {2.0, 1, DBL_MAX, 6, 44, false, 0, false, 0.0, 0, false}},
      {"version 21: direction flag", 21,
       ByteBuilder().F64(2.0).U8(1).Component("CMachineParams").U8(6).I32(44).U8(1).Bytes,
       {2.0, 1, DBL_MAX, 6, 44, true, 0, false, 0.0, 0, false}},
      {"version 22: profile mode", 22,
       ByteBuilder().F64(2.0).U8(1).Component("CMachineParams").U8(6).I32(44).U8(1).U8(3).Bytes,
       {2.0, 1, DBL_MAX, 6, 44, true, 3, false, 0.0, 0, false}},
  };
  for (const Case& c : cases) {
    ByteBuilder b;
    GraphicHeader(b.Component("CStraight"), 7, c.version > 24);
    b.Raw(c.machine.data(), c.machine.size()).F64(10.0).F64(0.0);
    TestView view;
    view.Version = c.version;
    std::int64_t used = 0;
    auto item = LoadItem<CGraphic>(b.Bytes, view, &used);
    const MachineFields& e = c.expected;
    EXPECT_EQ(used, static_cast<std::int64_t>(b.Bytes.size())) << c.what;
    EXPECT_EQ(item->HeightValue, e.height) << c.what;
    EXPECT_EQ(item->HeightMode, e.mode) << c.what;
    EXPECT_EQ(item->HeightLimit, e.limit) << c.what;
    EXPECT_EQ(item->GetLineMachineTool(), e.type) << c.what;
    EXPECT_EQ(item->CopySourceIdent, e.copySource) << c.what;
    EXPECT_EQ(item->DirectionReversed, e.directionReversed) << c.what;
    EXPECT_EQ(item->ProfileMode, e.profile) << c.what;
    EXPECT_EQ(item->Boundary, e.boundary) << c.what;
    EXPECT_EQ(item->StoredReferenceHeight, e.storedReference) << c.what;
    EXPECT_EQ(item->RegionRole, e.role) << c.what;
    // Holds for versions 11, 12 and 14 too, whose records have no parameter component: the item
    // then has default parameters. It is fatal because the next line dereferences the pointer.
    ASSERT_NE(item->GetMachineParams(), nullptr) << c.what;
    EXPECT_EQ(item->GetMachineParams()->OperationParams != nullptr, e.hasOperations) << c.what;
    EXPECT_EQ(CastToStraight(item.get())->DeltaX, 10.0) << c.what;
    // Whatever it was read from, the item is written back in the current layout.
    EXPECT_EQ(SaveItem(*item), CurrentStraight(e)) << c.what;
  }
}

// The reversed byte came with version 25: from then on it is read, before it the header ends
// with the colour.
TEST(ItemStream, ReversedByteFromVersion25) {
  Register();
  for (int version : {24, 25}) {
    ByteBuilder b;
    // The header is written out by hand here, so that the byte under test is visibly the only
    // difference between the two versions.
    b.Component("CArc").I32(7).F64(0).F64(0).F64(0).F64(0).F64(0.05).U32(0);
    if (version >= 25) b.U8(1);
    // The same marker 1005 record serves both versions, so a difference in the result can come
    // only from the header.
    const std::vector<std::uint8_t> machine =
        ByteBuilder().I32(1005).F64(0).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0)
            .U8(0).U8(0).Bytes;
    b.Raw(machine.data(), machine.size());
    // Radius 2, start 0 and a sweep of a quarter turn: the ends are (2, 0) and (0, 2), far enough
    // apart to tell which one comes first.
    b.F64(2.0).F64(0.0).F64(1.5707963267948966);
    TestView view;
    view.Version = version;
    std::int64_t used = 0;
    auto arc = LoadItem<CGraphic>(b.Bytes, view, &used);
    // A reversed byte read in version 24, or missed in version 25, would shift the rest of the
    // record by one byte.
    EXPECT_EQ(used, static_cast<std::int64_t>(b.Bytes.size())) << version;
    EXPECT_EQ(arc->Reversed, version >= 25) << version;
    double x = 0, y = 0;
    ASSERT_TRUE(CGraphic::GetEndPointXY(arc.get(), spFIRSTPOINT, x, y));
    // Reversing swaps the ends: version 25 gives (0, 2) as the first point, version 24 gives (2,
    // 0). The tolerance is needed because the cosine of the stored quarter turn is not exactly
    // zero.
    EXPECT_NEAR(x, version >= 25 ? 0.0 : 2.0, 1e-12) << version;
    EXPECT_NEAR(y, version >= 25 ? 2.0 : 0.0, 1e-12) << version;
  }
}
