// The shipment leg's block in the design file: blocks of every version written by hand from the
// layout, what a damaged block does, the block written back, and an independent reader in
// python3 (struct) that agrees with ours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/price_file_fixture.h"
#include "foundation/streams.h"
#include "shipping/shipment_leg.h"
#include "support/shipping_fixture.h"

using namespace shipping_test;

namespace {

// Little-endian bytes as the layout gives them.
struct Bytes {
  Bytes& I32(std::int32_t v) { return Raw(&v, 4); }
  Bytes& F64(double v) { return Raw(&v, 8); }
  Bytes& U8(std::uint8_t v) { return Raw(&v, 1); }
  // An objects list: version, count, then weight, count, area and (from 1001) volume.
  struct Record {
    double weight;
    std::int32_t count;
    double area, volume;
  };
  Bytes& List(std::int32_t version, const std::vector<Record>& records) {
    I32(version).I32(std::int32_t(records.size()));
    for (const Record& r : records) {
      F64(r.weight).I32(r.count).F64(r.area);
      if (version >= 1001) F64(r.volume);
    }
    return *this;
  }
  Bytes& Raw(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    data.insert(data.end(), c, c + n);
    return *this;
  }
  std::vector<std::uint8_t> data;
};

// One block of 1004, byte by byte: fabricator 12 to the hub by method 3, the unnamed double
// 0.5, no material, the last leg of a shared box run, one part record (2.5 lb, 40 pieces,
// 1000 mm², 8000 mm³), no tooling, no extra objects.
const std::vector<std::uint8_t> kBlock1004 = {
    0xEC, 0x03, 0x00, 0x00,                          // version 1004
    0x0C, 0x00, 0x00, 0x00,                          // source 12
    0xFF, 0xFF, 0xFF, 0xFF,                          // destination -1
    0x03, 0x00, 0x00, 0x00,                          // method 3
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // 0.5
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // material weight 0
    0xFF, 0xFF, 0xFF, 0xFF,                          // material code -1
    0x01,                                            // ends a shared box run
    0xE9, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // parts: 1001, one record
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x40,  //   2.5 lb
    0x28, 0x00, 0x00, 0x00,                          //   40
    0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8F, 0x40,  //   1000 mm²
    0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xBF, 0x40,  //   8000 mm³
    0xE9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // tooling: 1001, none
    0xE9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // extra: 1001, none
};

constexpr std::int32_t kSentinel = 0x5EC0DE;

std::vector<std::uint8_t> Saved(const CShipping& leg) {
  TMemoryStream stream;
  leg.SaveToStream(stream);
  return stream.Bytes();
}

std::string Real(double x) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

// The description the python reader prints, made from a leg as we hold it.
std::string Describe(const CShipping& leg, std::int32_t version) {
  std::string text = "block " + std::to_string(version) + "\nends " + std::to_string(leg.SourceID) +
                     " " + std::to_string(leg.DestinationID) + " " +
                     std::to_string(leg.MethodID) + "\nmaterial " + Real(leg.Reserved) + " " +
                     Real(leg.MaterialWeight) + " " + std::to_string(leg.MaterialCode) + " " +
                     (leg.EndsSharedBoxRun ? "1" : "0") + "\n";
  auto list = [&](const char* name, const TShippedObjects& objects) {
    text += std::string(name) + " " + std::to_string(objects.size()) + "\n";
    for (const TShippedObjectInfo& o : objects)
      text += "  " + Real(o.Weight) + " " + std::to_string(o.Count) + " " + Real(o.Area) + " " +
              Real(o.Volume) + "\n";
  };
  list("parts", leg.PartObjects);
  list("tooling", leg.ToolingObjects);
  list("extra", leg.ExtraObjects);
  return text;
}

// What the python reader prints for the bytes.
std::string PythonDecode(const std::vector<std::uint8_t>& bytes) {
  price_test::TempFolder dir;
  const std::string path = dir.File("legs.bin");
  price_test::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/shipping/leg_block_decode.py " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run python3";
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  pclose(pipe);
  return answer;
}

struct LegBlock : ::testing::Test {
  GeneralConstantsScope constants;
};

TEST_F(LegBlock, TheCurrentBlockIsWrittenAsTheLayoutGivesIt) {
  CShipping leg;
  leg.SourceID = 12;
  leg.DestinationID = -1;
  leg.MethodID = 3;
  leg.Reserved = 0.5;
  leg.EndsSharedBoxRun = true;
  leg.ReturnFromFinisher = true;  // not stored
  leg.ShCosts.FirstUnitCost = 99;  // not stored
  TShippedObjectInfo part;
  part.Weight = 2.5;
  part.Count = 40;
  part.Area = 1000;
  part.Volume = 8000;
  part.SizeX = 50;  // not stored
  part.Name = "(50 x 20)";
  leg.PartObjects.push_back(part);
  EXPECT_EQ(Saved(leg), kBlock1004);

  // Read back, the stored fields come back and the others are those of a new record.
  TMemoryStream stream(kBlock1004);
  CShipping read;
  ASSERT_EQ(read.LoadFromStream(stream), kLegReadOk);
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(read.SourceID, 12);
  EXPECT_EQ(read.DestinationID, -1);
  EXPECT_EQ(read.MethodID, 3);
  EXPECT_EQ(read.Reserved, 0.5);
  EXPECT_TRUE(read.EndsSharedBoxRun);
  EXPECT_FALSE(read.ReturnFromFinisher);
  EXPECT_EQ(read.ShCosts.FirstUnitCost, 0.0);
  ASSERT_EQ(read.PartObjects.size(), 1u);
  const TShippedObjectInfo& o = read.PartObjects[0];
  EXPECT_EQ(o.Weight, 2.5);
  EXPECT_EQ(o.Count, 40);
  EXPECT_EQ(o.Area, 1000.0);
  EXPECT_EQ(o.Volume, 8000.0);
  EXPECT_EQ(o.SizeX, 0.0);
  EXPECT_EQ(o.MaterialCode, -1);
  EXPECT_EQ(o.Name, "");
  EXPECT_FALSE(o.WrapIndividually);
  EXPECT_EQ(Saved(read), kBlock1004);
}

// Every version the program ever wrote, each followed by a marker that the reader must leave
// unread: the fields each version has come in, the others keep the new leg's values; each is
// written back as the current version.
TEST_F(LegBlock, EveryStoredVersionReadsItsOwnFieldsAndWritesBackAsTheCurrentOne) {
  using R = Bytes::Record;
  struct Case {
    std::int32_t version;
    Bytes bytes;
    double reserved, materialWeight;
    std::int32_t materialCode;
    bool ends;
    std::size_t extra;
  };
  const std::vector<R> parts1000 = {{1.5, 10, 600, 0}, {0.25, 3, 90, 0}};
  const std::vector<R> parts = {{1.5, 10, 600, 2000}, {0.25, 3, 90, 500}};
  const std::vector<R> tools = {{12, 2, 0, 90000}};
  std::vector<Case> cases = {
      {1000, Bytes().I32(1000).I32(7).I32(-2).I32(1).List(1000, parts1000).List(1000, tools)
                 .List(1000, {{9, 9, 9, 0}}),  // the third list is dropped
       0, 0, -1, false, 0},
      {1001, Bytes().I32(1001).I32(7).I32(-2).I32(1).List(1001, parts).List(1001, tools), 0, 0,
       -1, false, 0},
      {1002, Bytes().I32(1002).I32(7).I32(-2).I32(1).F64(0.75).F64(44.5).List(1001, parts)
                 .List(1001, tools),
       0.75, 44.5, -1, false, 0},
      {1003, Bytes().I32(1003).I32(7).I32(-2).I32(1).F64(0.75).F64(44.5).I32(5)
                 .List(1001, parts).List(1001, tools).List(1001, {{3, 1, 4, 5}}),
       0.75, 44.5, 5, false, 1},
      {1004, Bytes().I32(1004).I32(7).I32(-2).I32(1).F64(0.75).F64(44.5).I32(5).U8(1)
                 .List(1001, parts).List(1001, tools).List(1001, {{3, 1, 4, 5}}),
       0.75, 44.5, 5, true, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.version);
    c.bytes.I32(kSentinel);
    TMemoryStream stream(c.bytes.data);
    CShipping leg;
    ASSERT_EQ(leg.LoadFromStream(stream), kLegReadOk);
    EXPECT_EQ(stream.ReadValue<std::int32_t>(), kSentinel);
    EXPECT_EQ(leg.SourceID, 7);
    EXPECT_EQ(leg.DestinationID, -2);
    EXPECT_EQ(leg.MethodID, 1);
    EXPECT_EQ(leg.Reserved, c.reserved);
    EXPECT_EQ(leg.MaterialWeight, c.materialWeight);
    EXPECT_EQ(leg.MaterialCode, c.materialCode);
    EXPECT_EQ(leg.EndsSharedBoxRun, c.ends);
    ASSERT_EQ(leg.PartObjects.size(), 2u);
    EXPECT_EQ(leg.PartObjects[1].Weight, 0.25);
    EXPECT_EQ(leg.PartObjects[1].Count, 3);
    EXPECT_EQ(leg.PartObjects[1].Area, 90.0);
    EXPECT_EQ(leg.PartObjects[1].Volume, c.version == 1000 ? 0.0 : 500.0);
    ASSERT_EQ(leg.ToolingObjects.size(), 1u);
    EXPECT_EQ(leg.ToolingObjects[0].Weight, 12.0);
    EXPECT_EQ(leg.ExtraObjects.size(), c.extra);

    const std::vector<std::uint8_t> written = Saved(leg);
    EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(written.data()), 1004);
    CShipping again;
    TMemoryStream back(written);
    ASSERT_EQ(again.LoadFromStream(back), kLegReadOk);
    EXPECT_EQ(Saved(again), written);
  }
}

TEST_F(LegBlock, ANewerBlockIsReportedAndNotRead) {
  TMemoryStream stream(Bytes().I32(1005).I32(7).I32(-2).data);
  CShipping leg;
  EXPECT_EQ(leg.LoadFromStream(stream), kLegReadNewerVersion);
  EXPECT_EQ(stream.GetPosition(), 4);
  EXPECT_EQ(leg.SourceID, 0);
}

// A damaged or foreign block is a read error, never a success in the middle of the stream; what
// was read before the damage stays, and a list that is refused stays as it was.
TEST_F(LegBlock, DamagedBlocksAreReadErrors) {
  using R = Bytes::Record;
  const Bytes head = Bytes().I32(1004).I32(7).I32(-2).I32(1).F64(0).F64(0).I32(-1).U8(0);
  auto withParts = [&](Bytes parts) {
    Bytes b = head;
    b.data.insert(b.data.end(), parts.data.begin(), parts.data.end());
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::int32_t source;  // after the attempt
  } cases[] = {
      {"empty", Bytes(), 0},
      {"a version cut short", Bytes().I32(1004).Raw("\x07\x00", 2), 0},
      {"below the first version", Bytes().I32(999).I32(7).I32(-2).I32(1), 0},
      {"negative version", Bytes().I32(-1004), 0},
      {"a list of another version", withParts(Bytes().I32(1002).I32(0)), 7},
      {"a negative count", withParts(Bytes().I32(1001).I32(-1)), 7},
      {"more records than bytes", withParts(Bytes().I32(1001).I32(1000000).F64(1).I32(1).F64(1).F64(1)), 7},
      {"a record cut short", withParts(Bytes().I32(1001).I32(1).F64(1).I32(1)), 7},
      {"no tooling list", withParts(Bytes().List(1001, {R{1, 1, 1, 1}})), 7},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMemoryStream stream(c.bytes.data);
    CShipping leg;
    TShippedObjectInfo kept;
    kept.Weight = 77;
    leg.PartObjects = {kept};
    EXPECT_EQ(leg.LoadFromStream(stream), kLegReadError);
    EXPECT_EQ(leg.SourceID, c.source);
  }

  // A refused list is left as it was; a good one that came before stays read.
  TMemoryStream stream(withParts(Bytes().List(1001, {R{1, 2, 3, 4}}).I32(1000).I32(5000)).data);
  CShipping leg;
  TShippedObjectInfo kept;
  kept.Weight = 77;
  leg.ToolingObjects = {kept};
  EXPECT_EQ(leg.LoadFromStream(stream), kLegReadError);
  ASSERT_EQ(leg.PartObjects.size(), 1u);
  EXPECT_EQ(leg.PartObjects[0].Count, 2);
  ASSERT_EQ(leg.ToolingObjects.size(), 1u);
  EXPECT_EQ(leg.ToolingObjects[0].Weight, 77.0);
}

TEST_F(LegBlock, AListOfLegsWrittenAndReadBackGivesTheSameBytes) {
  std::vector<CShipping> legs(3);
  legs[0].SourceID = -3;
  legs[0].DestinationID = 7;
  legs[0].MethodID = kMaterialDeliveryMethod;
  legs[0].MaterialCode = 21;
  legs[0].MaterialWeight = 18.75;
  legs[1].SourceID = 12;
  legs[1].DestinationID = -1;
  legs[1].MethodID = 3;
  legs[1].EndsSharedBoxRun = true;
  for (int i = 0; i < 3; ++i) {
    TShippedObjectInfo o;
    o.Weight = 0.1 * (i + 1);
    o.Count = 10 + i;
    o.Area = 1e-3 + i;
    o.Volume = 1.0 / 3 + i;
    legs[1].PartObjects.push_back(o);
  }
  legs[1].ToolingObjects.push_back(legs[1].PartObjects[2]);
  legs[2].SourceID = -1;
  legs[2].DestinationID = -2;
  legs[2].MethodID = 1;
  legs[2].Reserved = -2.5;
  legs[2].PartObjects = legs[1].PartObjects;

  TMemoryStream out;
  for (const CShipping& leg : legs) leg.SaveToStream(out);
  TMemoryStream in(out.Bytes());
  std::vector<CShipping> read(3);
  for (CShipping& leg : read) ASSERT_EQ(leg.LoadFromStream(in), kLegReadOk);
  EXPECT_EQ(in.Remaining(), 0);
  TMemoryStream again;
  for (const CShipping& leg : read) leg.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), out.Bytes());

  // The independent reader sees the same legs.
  std::string expected;
  for (const CShipping& leg : legs) expected += Describe(leg, 1004);
  EXPECT_EQ(PythonDecode(out.Bytes()), expected);
}

TEST_F(LegBlock, ThePythonReaderAgreesOnTheHandWrittenBlocks) {
  using R = Bytes::Record;
  const Bytes blocks[] = {
      Bytes().I32(1000).I32(5).I32(-1).I32(3).List(1000, {R{1.5, 10, 600, 0}}).List(1000, {})
          .List(1000, {R{9, 9, 9, 0}}),
      Bytes().I32(1002).I32(5).I32(-1).I32(3).F64(0.125).F64(3.5).List(1001, {})
          .List(1001, {R{12, 2, 0, 90000}}),
      Bytes().Raw(kBlock1004.data(), kBlock1004.size()),
  };
  const std::int32_t versions[] = {1000, 1002, 1004};
  for (std::size_t i = 0; i < std::size(blocks); ++i) {
    SCOPED_TRACE(versions[i]);
    TMemoryStream stream(blocks[i].data);
    CShipping leg;
    ASSERT_EQ(leg.LoadFromStream(stream), kLegReadOk);
    EXPECT_EQ(PythonDecode(blocks[i].data), Describe(leg, versions[i]));
  }
}

}  // namespace
