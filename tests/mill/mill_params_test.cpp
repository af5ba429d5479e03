// The mill line parameters: the plain record of version 1009 and the line's own record of version
// 1010 (with the operation sets) against bytes laid out by hand and read by python3's struct, the
// records of every older version and of the oldest layout, damaged groove counts and operation
// sets, the side swap of a linked copy, copies and the deepest groove.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "common/python_output.h"
#include "drawing/component_stream.h"
#include "foundation/exceptions.h"
#include "foundation/price_file_fixture.h"
#include "foundation/streams.h"
#include "mill/mill_params.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Angles in these records are radians: half pi is a vertical wall and a quarter pi the chamfer
// angle of a new edge. The tests compare both exactly, without a tolerance, so they have to be the
// very doubles the parameters hold.
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kQuarterPi = std::numbers::pi / 4;

// Appends the value's bytes as they lie in memory, so the width comes from T and the byte order
// from the machine. Callers name T outright because a bare literal would take its own type:
// Put(bytes, 0) would add four bytes where a one-byte flag is meant, and shift all that follows.
template <class T>
void Put(Bytes& bytes, T value) {
  std::uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Saves straight through SaveToStream, with no component around the object, and so gets the plain
// 1009 record even from an object that already has operation sets. AsComponent below is the
// counterpart that yields version 1010.
Bytes Written(CMillParams& params) {
  TMemoryStream out;
  params.SaveToStream(&out);
  return out.TakeBytes();
}

// Loads without a component wrapper. The count of unread bytes is stored only once the load has
// returned, so after a throw the caller's variable keeps its old value; the tests start it at -1
// so that a 0 must come from here.
void ReadInto(CMillParams& params, const Bytes& bytes, std::int64_t* left = nullptr) {
  TMemoryStream in(bytes);
  params.LoadFromStream(&in);
  if (left != nullptr) *left = in.Remaining();
}

// One edge block as it is laid out for a version: the shape, the grooves, then what the version
// carries after them.
struct EdgeBytes {
  // The defaults describe the edge of a new object, so a test sets only the fields it is about and
  // the rest should read back as if never stored.
  std::uint8_t TopType = 0;
  double TopSize = 0.0;
  std::uint8_t BottomType = 0;
  double BottomRadius = 0.0;
  double SideAngle = kHalfPi;
  std::vector<TGrooveParameters> Grooves;
  std::uint8_t HoleBottom = 1;
  // The thread group of 1003 to 1008.
  std::uint8_t Threaded = 0, ThreadType = 0, Hand = 1;
  // Some of these land under other names in the parameters: Diameter in Thread.NominalDiameter,
  // ThreadLength in Height, Hand in Thread.LastFlag and LengthIsDepth in HeightLinked.
  double Diameter = 0.0, ThreadLength = 0.0, Pitch = 0.0;
  double ChamferAngle = kQuarterPi;
  std::uint8_t LengthIsDepth = 0;
};

// Lays out one edge without the version word, which the caller puts in front once for both sides.
// The order of the calls is the layout itself. For 1009 an edge without grooves takes 1 + 8 + 1 +
// 8 + 8 + 4 + 1 + 8 = 39 bytes, and each groove adds three doubles, 24 bytes.
void PutEdge(Bytes& bytes, const EdgeBytes& e, std::int32_t version) {
  Put<std::uint8_t>(bytes, e.TopType);
  Put<double>(bytes, e.TopSize);
  Put<std::uint8_t>(bytes, e.BottomType);
  Put<double>(bytes, e.BottomRadius);
  Put<double>(bytes, e.SideAngle);
  Put<std::int32_t>(bytes, static_cast<std::int32_t>(e.Grooves.size()));
  for (const TGrooveParameters& g : e.Grooves)
    for (double v : g.Values) Put<double>(bytes, v);
  // The two first versions end with the grooves. Leaving here also lets the thread condition below
  // name only its upper limit.
  if (version == 1001 || version == 1002) return;
  Put<std::uint8_t>(bytes, e.HoleBottom);
  if (version <= 1008) {
    for (std::uint8_t b : {e.Threaded, e.ThreadType, e.Hand}) Put<std::uint8_t>(bytes, b);
    for (double v : {e.Diameter, e.ThreadLength, e.Pitch}) Put<double>(bytes, v);
  }
  // The chamfer angle follows the thread group while there is one, and comes directly after the
  // hole bottom in 1009.
  if (version >= 1004) Put<double>(bytes, e.ChamferAngle);
  if (version == 1007 || version == 1008) Put<std::uint8_t>(bytes, e.LengthIsDepth);
}

TEST(MillParamsRecord, ANewObjectWritesVersion1009WithDefaultEdgesOnBothSides) {
  CMillParams params;
  Bytes expected;
  Put<std::int32_t>(expected, 1009);
  // Both sides are written in full even when they are plain, so the record has a fixed length
  // until a groove is added.
  for (int side = 0; side < 2; ++side) {
    Put<std::uint8_t>(expected, 0);      // near edge straight
    Put<double>(expected, 0.0);          // its size
    Put<std::uint8_t>(expected, 0);      // far edge straight
    Put<double>(expected, 0.0);          // its radius
    Put<double>(expected, kHalfPi);      // vertical wall
    Put<std::int32_t>(expected, 0);      // no grooves
    Put<std::uint8_t>(expected, 1);      // flat hole bottom
    Put<double>(expected, kQuarterPi);   // chamfer angle
  }
  Put<std::int32_t>(expected, 0);  // edge flags
  Put<std::uint8_t>(expected, 0);  // not turned
  const Bytes written = Written(params);
  EXPECT_EQ(written, expected);

  // The independent reading of the same bytes.
  price_test::TempFolder dir;
  const std::string file = dir.File("record.bin");
  price_test::WriteFile(file, std::string(written.begin(), written.end()));
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/mill_params_check.py", file, answer), 0) << answer;
  // Python prints the shortest decimal that gives the same double back, so these texts stand for
  // exactly half pi and a quarter pi. The keys of the answer come in alphabetical order, not in
  // the order of the record.
  const std::string edge = "[0, 0.0, 0, 0.0, 1.5707963267948966, [], 1, 0.7853981633974483]";
  EXPECT_EQ(answer, "{\"far\": " + edge + ", \"flags\": 0, \"left\": 0, \"near\": " + edge +
                        ", \"turned\": 0, \"version\": 1009}\n");
}

// The two sides get different values in nearly every field, so a reader that mixed up the sides or
// the order of the fields would not pass. The check runs three ways: bytes written again, fields
// compared one by one, and the python reading.
TEST(MillParamsRecord, AShapedRecordReadsBackEqualAndPythonSeesItsFields) {
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.NearEdgeSize = 1.5;
  params.FNearSide.SideWallAngle = 1.2;
  params.FNearSide.Grooves = {{{2.0, 1.0, 0.5}}, {{4.0, 1.5, 0.75}}};
  params.FNearSide.WallFlag = 0;
  params.FFarSide.NearEdgeShape = kNearEdgeChamfer;
  params.FFarSide.NearEdgeSize = 0.5;
  params.FFarSide.ChamferAngle = 0.5;
  params.FFarSide.FarEdgeShape = kFarEdgeRound;
  params.FFarSide.FarEdgeRadius = 2.0;
  params.FEdgeFlags = kFarEdgeChosen;
  params.FTurned = true;
  const Bytes written = Written(params);

  CMillParams read;
  std::int64_t left = -1;
  ReadInto(read, written, &left);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(Written(read), written);
  // Equals takes the chamfer angle third, right after the size, while the record stores it last in
  // the edge. The final argument is WallFlag, the hole bottom byte of the record.
  EXPECT_TRUE(read.FNearSide.Equals(kNearEdgeRound, 1.5, kQuarterPi, 0, 0.0, 1.2, params.FNearSide.Grooves, 0));
  EXPECT_TRUE(read.FFarSide.Equals(kNearEdgeChamfer, 0.5, 0.5, kFarEdgeRound, 2.0, kHalfPi, {}, 1));
  EXPECT_EQ(read.FEdgeFlags, kFarEdgeChosen);
  EXPECT_TRUE(read.IsTurned());
  // The owner is not part of the record. After a load both sides must still point to the object
  // that holds them.
  EXPECT_EQ(read.FNearSide.Owner, &read);
  EXPECT_EQ(read.FFarSide.Owner, &read);

  price_test::TempFolder dir;
  const std::string file = dir.File("record.bin");
  price_test::WriteFile(file, std::string(written.begin(), written.end()));
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/mill_params_check.py", file, answer), 0) << answer;
  EXPECT_EQ(answer,
            "{\"far\": [2, 0.5, 1, 2.0, 1.5707963267948966, [], 1, 0.5], \"flags\": 1, \"left\": 0, "
            "\"near\": [1, 1.5, 0, 0.0, 1.2, [[2.0, 1.0, 0.5], [4.0, 1.5, 0.75]], 0, 0.7853981633974483], "
            "\"turned\": 1, \"version\": 1009}\n");
}

// The near edge differs from the defaults in every field, so a default found after reading proves
// that the version did not carry that field, and a set value proves that it did.
TEST(MillParamsRecord, EveryVersionReadsTheFieldsItCarriesAndKeepsTheDefaultsOfTheRest) {
  EdgeBytes nearEdge;
  nearEdge.TopType = kNearEdgeChamfer;
  nearEdge.TopSize = 1.25;
  nearEdge.BottomType = kFarEdgeRound;
  nearEdge.BottomRadius = 0.5;
  nearEdge.SideAngle = 1.3;
  nearEdge.Grooves = {{{3.0, 2.0, 1.0}}};
  nearEdge.HoleBottom = 0;
  nearEdge.Threaded = 1;
  nearEdge.ThreadType = 1;
  nearEdge.Hand = 0;
  nearEdge.Diameter = 6.0;
  nearEdge.ThreadLength = 9.0;
  nearEdge.Pitch = 1.0;
  nearEdge.ChamferAngle = 0.6;
  nearEdge.LengthIsDepth = 1;
  EdgeBytes farEdge;
  farEdge.TopType = kNearEdgeRound;
  farEdge.TopSize = 0.75;
  farEdge.SideAngle = 0.00005;  // a wall angle never set: read as vertical
  farEdge.LengthIsDepth = 1;

  for (std::int32_t version = 1001; version <= 1009; ++version) {
    SCOPED_TRACE(version);
    Bytes bytes;
    Put<std::int32_t>(bytes, version);
    PutEdge(bytes, nearEdge, version);
    // The far edge came with 1005, the edge flags with 1006 and the turned byte with 1008. Each is
    // added behind the earlier ones, so the order of these three lines is fixed.
    if (version >= 1005) PutEdge(bytes, farEdge, version);
    if (version >= 1006) Put<std::int32_t>(bytes, kFarEdgeChosen);
    if (version >= 1008) Put<std::uint8_t>(bytes, 1);
    CMillParams params;
    std::int64_t left = -1;
    ReadInto(params, bytes, &left);
    // Nothing may be left over: a field read for the wrong version, or skipped, would leave bytes
    // here or run past the end.
    EXPECT_EQ(left, 0);
    const TMillEdgeParams& n = params.FNearSide;
    EXPECT_EQ(n.NearEdgeShape, kNearEdgeChamfer);
    EXPECT_EQ(n.NearEdgeSize, 1.25);
    EXPECT_EQ(n.FarEdgeShape, kFarEdgeRound);
    EXPECT_EQ(n.SideWallAngle, 1.3);
    EXPECT_EQ(n.Grooves, nearEdge.Grooves);
    const bool old = version <= 1002;
    EXPECT_EQ(n.WallFlag, old ? 1 : 0);
    // The thread fields exist only from 1003 to 1008. Version 1009 dropped them, so it gives the
    // same defaults as 1001 and 1002.
    EXPECT_EQ(n.Threaded, !old && version <= 1008);
    EXPECT_EQ(n.Thread.NominalDiameter, !old && version <= 1008 ? 6.0 : 0.0);
    EXPECT_EQ(n.Thread.LastFlag, !old && version <= 1008 ? 0 : 1);
    EXPECT_EQ(n.Height, !old && version <= 1008 ? 9.0 : 0.0);
    EXPECT_EQ(n.ChamferAngle, version >= 1004 ? 0.6 : kQuarterPi);
    EXPECT_EQ(n.HeightLinked, version == 1007 || version == 1008);
    const TMillEdgeParams& f = params.FFarSide;
    EXPECT_EQ(f.NearEdgeShape, version >= 1005 ? kNearEdgeRound : kNearEdgeStraight);
    // The wall is vertical for two reasons: before 1005 there is no far edge and the default
    // stands, and from 1005 on the stored 0.00005 is taken as not set.
    EXPECT_EQ(f.SideWallAngle, kHalfPi);
    EXPECT_EQ(f.HeightLinked, version == 1007 || version == 1008);
    EXPECT_EQ(params.FEdgeFlags, version >= 1006 ? kFarEdgeChosen : 0);
    EXPECT_EQ(params.IsTurned(), version >= 1008);
    // Written again, the thread group and the depth link are gone from the record.
    Bytes again = Written(params);
    // Whatever version was read, 1009 is written: 4 bytes of version, two edges of 39, 4 of flags
    // and 1 for turned make 87, and the near side's single groove adds 24, 111 in all.
    EXPECT_EQ(again.size(), 87u + 24u) << "1009 carries one groove and nothing of the thread";
  }
}

// The oldest layout is the 1003 edge without a version word. The shape byte 1 and the three lowest
// bytes of the double 2.0, which are zero, make up the word 1. The reader must see that this is no
// version, go back to the first byte and read the shape from there.
TEST(MillParamsRecord, ARecordWithoutAVersionWordIsReadFromItsFirstByteAsTheOldestLayout) {
  // A rounded near edge of 2 mm: its first four bytes read as the word 1, no version.
  EdgeBytes edge;
  edge.TopType = kNearEdgeRound;
  edge.TopSize = 2.0;
  edge.SideAngle = 0.0;
  edge.HoleBottom = 0;
  edge.Threaded = 1;
  edge.Diameter = 8.0;
  Bytes bytes;
  PutEdge(bytes, edge, 1003);
  Put<std::int32_t>(bytes, 1234);  // whatever follows belongs to the line, not to the record
  CMillParams params;
  std::int64_t left = -1;
  ReadInto(params, bytes, &left);
  // The edge takes 58 bytes, and the four of the number behind it must stay unread for the line's
  // own reader.
  EXPECT_EQ(left, 4);
  EXPECT_EQ(params.FNearSide.NearEdgeShape, kNearEdgeRound);
  EXPECT_EQ(params.FNearSide.NearEdgeSize, 2.0);
  EXPECT_EQ(params.FNearSide.SideWallAngle, kHalfPi);
  EXPECT_EQ(params.FNearSide.WallFlag, 0);
  EXPECT_TRUE(params.FNearSide.Threaded);
  EXPECT_EQ(params.FNearSide.Thread.NominalDiameter, 8.0);
  EXPECT_EQ(params.FNearSide.ChamferAngle, kQuarterPi);
  // This layout has one edge only, so the far side and the flags keep the values of a new object.
  EXPECT_TRUE(params.FFarSide.IsPlain());
  EXPECT_EQ(params.FEdgeFlags, 0);
}

// Only the near edge is laid out, on purpose. Behind the count lie 24 bytes of groove, 1 of hole
// bottom and 8 of chamfer angle, 33 in all, too few for the 48 of two grooves. With a far edge
// behind them, 39 bytes more, a count of 2 would fit and the case would test nothing.
TEST(MillParamsRecord, AGrooveCountTheBytesLeftCannotHoldIsALoadError) {
  for (std::int32_t count : {-1, 2, 1000000000}) {
    SCOPED_TRACE(count);
    Bytes bytes;
    Put<std::int32_t>(bytes, 1009);
    EdgeBytes edge;
    edge.Grooves = {{{1.0, 1.0, 1.0}}};
    PutEdge(bytes, edge, 1009);
    // The count of the one groove written replaced by the damaged one.
    std::memcpy(bytes.data() + 4 + 1 + 8 + 1 + 8 + 8, &count, sizeof count);
    CMillParams params;
    EXPECT_THROW(ReadInto(params, bytes), EReadError);
  }
}

// A component stream as the class library lays it out: "TPF0", the class name, no name, no
// properties, no children, then the object's own record.
Bytes Component(const std::string& className, const Bytes& record) {
  // The name's length takes a single byte, so class names up to 255 letters fit.
  Bytes bytes{'T', 'P', 'F', '0', static_cast<std::uint8_t>(className.size())};
  for (char letter : className) bytes.push_back(static_cast<std::uint8_t>(letter));
  bytes.insert(bytes.end(), {0, 0, 0});
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

// Goes through WriteComponent, which is what turns the record into version 1010 with the operation
// sets.
Bytes AsComponent(CMillParams& params) {
  TMemoryStream out;
  WriteComponent(out, params);
  return out.TakeBytes();
}

// Reading a component finds its class by name, so the classes must be registered before a stream
// is read. The constructor runs anew for each test of the fixture, which repeats the registration
// within one process.
class MillParamsOwnRecord : public ::testing::Test {
protected:
  MillParamsOwnRecord() {
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
  }
};

TEST_F(MillParamsOwnRecord, StreamedWithItsLineTheRecordIs1010WithBothOperationSetsBehindTheEdges) {
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.NearEdgeSize = 1.5;
  params.FTurned = true;
  // The edges as the plain record has them, the version word aside.
  const Bytes plain = Written(params);
  ASSERT_EQ(plain.size(), 87u);
  Bytes record;
  Put<std::int32_t>(record, 1010);
  // Skips the four bytes of the 1009 version word, since 1010 has just been put in its place; from
  // there on the edges, flags and turned byte are the same in both versions.
  record.insert(record.end(), plain.begin() + 4, plain.end());
  // Without mill planning a line's operation sets are plain and carry no record.
  const Bytes plainSet = Component("CMachineOperationParams", {});
  record.insert(record.end(), plainSet.begin(), plainSet.end());
  // The word 1001 between the two sets is a marker, not a version. With the 87 bytes of the shape
  // and 31 for each empty set, the whole record has 87 + 31 + 4 + 31 = 153 bytes.
  Put<std::int32_t>(record, 1001);
  record.insert(record.end(), plainSet.begin(), plainSet.end());
  const Bytes written = AsComponent(params);
  EXPECT_EQ(written, Component("CMillParams", record));

  price_test::TempFolder dir;
  const std::string file = dir.File("record.bin");
  price_test::WriteFile(file, std::string(record.begin(), record.end()));
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/mill_params_check.py", file, answer), 0) << answer;
  const std::string edge = "[0, 0.0, 0, 0.0, 1.5707963267948966, [], 1, 0.7853981633974483]";
  EXPECT_EQ(answer, "{\"far\": " + edge + ", \"far_operations\": [\"CMachineOperationParams\", []], \"flags\": 0, " +
                        "\"left\": 0, \"marker\": 1001, \"near\": [1, 1.5, 0, 0.0, 1.5707963267948966, [], 1, " +
                        "0.7853981633974483], \"operations\": [\"CMachineOperationParams\", []], \"turned\": 1, " +
                        "\"version\": 1010}\n");

  TMemoryStream in(written);
  std::unique_ptr<CMillParams> read = ReadComponentAs<CMillParams>(in);
  EXPECT_EQ(in.Remaining(), 0);
  EXPECT_EQ(read->FNearSide.NearEdgeSize, 1.5);
  EXPECT_TRUE(read->IsTurned());
  ASSERT_NE(read->OperationParams, nullptr);
  // Both sets must belong to the object just read; the link is not in the stream and has to be
  // made by the load.
  EXPECT_EQ(read->OperationParams->OwnerParams, read.get());
  ASSERT_NE(read->OwnFarSideOperationParams(), nullptr);
  EXPECT_EQ(read->OwnFarSideOperationParams()->OwnerParams, read.get());
  EXPECT_EQ(AsComponent(*read), written);
  // Handed on through a plain stream, the record stays the shape only.
  EXPECT_EQ(Written(*read), plain);
}

TEST_F(MillParamsOwnRecord, AnOlderRecordInADesignReadsItsEdgesAndMakesNoOperationSets) {
  // A design saved before the operation sets went into the record: a 1009 record inside the
  // line's component, followed by what the line writes next.
  CMillParams source;
  source.FNearSide.SideWallAngle = 1.2;
  source.FEdgeFlags = kFarEdgeChosen;
  Bytes bytes = Component("CMillParams", Written(source));
  // Stands for the line's next field. A reader that looked for operation sets behind a 1009 record
  // would eat this byte, so exactly one byte must remain.
  Put<std::uint8_t>(bytes, 7);
  TMemoryStream in(bytes);
  std::unique_ptr<CMillParams> read = ReadComponentAs<CMillParams>(in);
  EXPECT_EQ(in.Remaining(), 1);
  EXPECT_EQ(read->FNearSide.SideWallAngle, 1.2);
  EXPECT_EQ(read->FEdgeFlags, kFarEdgeChosen);
  // The load leaves the sets null and does not make empty ones, so code that uses a line from an
  // older design must expect null here.
  EXPECT_EQ(read->OperationParams, nullptr);
  EXPECT_EQ(read->OwnFarSideOperationParams(), nullptr);
}

TEST_F(MillParamsOwnRecord, OperationSetsThatAreDamagedOrCutShortAreALoadError) {
  CMillParams params;
  const Bytes plain = Written(params);
  const Bytes set = Component("CMachineOperationParams", {});
  // Builds a 1010 record from its parts. An empty own set also leaves out the marker, so with no
  // far set either the record stops right behind the turned byte.
  const auto record = [&](std::int32_t marker, bool withFar, const Bytes& own) {
    Bytes bytes;
    Put<std::int32_t>(bytes, 1010);
    bytes.insert(bytes.end(), plain.begin() + 4, plain.end());
    bytes.insert(bytes.end(), own.begin(), own.end());
    if (!own.empty()) Put<std::int32_t>(bytes, marker);
    if (withFar) bytes.insert(bytes.end(), set.begin(), set.end());
    return bytes;
  };
  struct Case {
    const char* What;
    Bytes Record;
  };
  // The causes differ, from a stream that ends early to a sound component of the wrong class, but
  // the caller must see one and the same error type. The zero bytes have the length of a real set,
  // so only their content is wrong, not the size of the record.
  const Case cases[] = {
      {"no operation sets", record(1001, false, {})},
      {"no far-side set", record(1001, false, set)},
      {"another word for the marker", record(77, true, set)},
      {"an own set that is no component", record(1001, true, Bytes(set.size(), 0))},
      {"an own set of a class not registered", record(1001, true, Component("CNoSuchOperations", {}))},
      {"an own set that is no operation set", record(1001, true, Component("CMillParams", plain))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    CMillParams read;
    EXPECT_THROW(ReadInto(read, c.Record), EReadError);
  }
  // The well-formed record beside them reads to its end.
  CMillParams read;
  std::int64_t left = -1;
  ReadInto(read, record(1001, true, set), &left);
  EXPECT_EQ(left, 0);
}

TEST(MillParamsCopies, SwappingSidesTwiceRestoresBothRecordsWithCopiedGrooves) {
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.NearEdgeSize = 1.0;
  params.FNearSide.SideWallAngle = 1.1;
  params.FNearSide.WallFlag = 0;
  params.FNearSide.Threaded = true;
  params.FNearSide.Grooves = {{{1.0, 2.0, 3.0}}};
  params.FFarSide.FarEdgeShape = kFarEdgeRound;
  params.FFarSide.FarEdgeRadius = 4.0;
  // Taken before the first swap, as values, so that later changes to params do not reach them.
  const TMillEdgeParams nearBefore = params.FNearSide, farBefore = params.FFarSide;

  params.SwapSides();
  EXPECT_EQ(params.FNearSide.FarEdgeRadius, 4.0);
  EXPECT_EQ(params.FFarSide.Grooves, nearBefore.Grooves);
  EXPECT_NE(params.FFarSide.Grooves.data(), nearBefore.Grooves.data());
  params.SwapSides();
  for (auto [now, before] : {std::pair{&params.FNearSide, &nearBefore}, std::pair{&params.FFarSide, &farBefore}}) {
    // Equals is given no thread state, so Threaded is compared on its own below.
    EXPECT_TRUE(now->Equals(before->NearEdgeShape, before->NearEdgeSize, before->ChamferAngle, before->FarEdgeShape,
                            before->FarEdgeRadius, before->SideWallAngle, before->Grooves, before->WallFlag));
    EXPECT_EQ(now->Threaded, before->Threaded);
  }
}

TEST(MillParamsCopies, AssignCopiesEdgesFlagsAndMakesTheSourcesOperations) {
  CMillParams source;
  source.FNearSide.NearEdgeShape = kNearEdgeChamfer;
  source.FNearSide.NearEdgeSize = 0.5;
  source.FFarSide.SideWallAngle = 1.0;
  source.FEdgeFlags = kFarEdgeChosen;
  source.FTurned = true;
  ASSERT_EQ(source.OperationParams, nullptr);
  CMillParams copy;
  copy.Assign(&source);
  // Assign has an effect on its source: a source without operation sets has both afterwards.
  // Whoever copies a line must allow for the original being changed.
  EXPECT_NE(source.OperationParams, nullptr);
  EXPECT_NE(source.OwnFarSideOperationParams(), nullptr);
  EXPECT_EQ(copy.FNearSide.NearEdgeShape, kNearEdgeChamfer);
  EXPECT_EQ(copy.FFarSide.SideWallAngle, 1.0);
  EXPECT_EQ(copy.FEdgeFlags, kFarEdgeChosen);
  EXPECT_TRUE(copy.IsTurned());
  // The owners must not be copied along with the edges, or the copy's sides would point into the
  // source.
  EXPECT_EQ(copy.FNearSide.Owner, &copy);
  EXPECT_EQ(copy.FFarSide.Owner, &copy);
  // A null source changes nothing.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.IsTurned());
}

// Reset does not give back a new object. WallFlag becomes 0, where a new edge has 1, the chamfer
// angle and edge flags stay, and the turned flag is cleared. IsPlain holds with a chamfer angle of
// 0.4, so that angle does not count as a shape.
TEST(MillParamsCopies, ResetPlainsBothSidesAndKeepsTheFlagsAndChamferAngle) {
  CMillParams params;
  params.FNearSide.NearEdgeShape = kNearEdgeRound;
  params.FNearSide.ChamferAngle = 0.4;
  params.FFarSide.Grooves = {{{1.0, 1.0, 1.0}}};
  params.FEdgeFlags = kFarEdgeChosen;
  params.FTurned = true;
  params.Reset();
  EXPECT_TRUE(params.FNearSide.IsPlain());
  EXPECT_TRUE(params.FFarSide.IsPlain());
  EXPECT_EQ(params.FNearSide.WallFlag, 0);
  EXPECT_EQ(params.FNearSide.ChamferAngle, 0.4);
  EXPECT_EQ(params.FEdgeFlags, kFarEdgeChosen);
  EXPECT_FALSE(params.IsTurned());
}

TEST(MillParamsCopies, TheDeepestGrooveCountsOnlyOnTheNearSide) {
  CMillParams params;
  EXPECT_EQ(params.GetMaxGrooveHorizDepth(), 0.0);
  params.FFarSide.Grooves = {{{0.0, 0.0, 9.0}}};
  EXPECT_EQ(params.GetMaxGrooveHorizDepth(), 0.0);
  // The third value of a groove is the depth meant here. The largest stands in the middle, so
  // taking the first or the last groove would give 1.5 or 2.0 instead of 3.0.
  params.FNearSide.Grooves = {{{0.0, 0.0, 1.5}}, {{0.0, 0.0, 3.0}}, {{0.0, 0.0, 2.0}}};
  EXPECT_EQ(params.GetMaxGrooveHorizDepth(), 3.0);
}

}  // namespace
