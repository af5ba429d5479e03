// The machines' settings blocks in the part block of a design file, against fixtures written
// byte by byte from the layout: the base layer, the accuracy values of fabrication machines,
// composites, and every layout of the tool machine's block; blocks cut short by the end of the
// stream.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "foundation/streams.h"
#include "support/plain_shop.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins fields into one block, so a fixture reads as the list of its parts in file order.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Little-endian fields, written out by hand.
const Bytes kV1000 = {0xE8, 0x03, 0x00, 0x00};
// Lowest byte first: 0xE9 is 233 and 0x03 stands for 3 * 256 = 768, together 1001.
const Bytes kV1001 = {0xE9, 0x03, 0x00, 0x00};
const Bytes kV1003 = {0xEB, 0x03, 0x00, 0x00};
const Bytes kV1004 = {0xEC, 0x03, 0x00, 0x00};
// The top bytes give 0x3FD = 1021 as the exponent; less the bias of 1023 that is -2, so the value
// is 2^-2 = 0.25. All the doubles used here are powers of two, so they are exact and can be
// compared byte by byte.
const Bytes kDouble0_25 = {0, 0, 0, 0, 0, 0, 0xD0, 0x3F};
const Bytes kDouble0_5 = {0, 0, 0, 0, 0, 0, 0xE0, 0x3F};
const Bytes kDouble0_125 = {0, 0, 0, 0, 0, 0, 0xC0, 0x3F};
const Bytes kDouble2 = {0, 0, 0, 0, 0, 0, 0x00, 0x40};
const Bytes kToolId = {0x04, 0x00, 0x00, 0x00, 'T', '-', '1', '7'};  // length, then the bytes
const Bytes kCode42 = {0x2A, 0x00, 0x00, 0x00};
const Bytes kThree = {0x03, 0x00, 0x00, 0x00};

Bytes Saved(CMachineTool& machine) {
  TMemoryStream stream;
  machine.SaveToStream(stream);
  return stream.Bytes();
}

struct LoadResult {
  // What LoadFromStream returned: true when the stream ended inside the block, so no further
  // machine can be read.
  bool Stop;
  // The position after loading. As the block starts at 0, this is the number of bytes it took.
  std::int64_t Consumed;
};

LoadResult Load(CMachineTool& machine, const Bytes& bytes) {
  TMemoryStream stream(bytes);
  const bool stop = machine.LoadFromStream(stream);
  return {stop, stream.GetPosition()};
}

class SettingsBlockTest : public MachinesTest {
protected:
  SettingsBlockTest() {
    // Accuracies the fabricators offer: Prepare keeps the largest of the enabled ones.
    owner.Fabricators.Add(25, 1, {{11, 0.1}, {12, 0.5}});
    owner.Fabricators.Add(25, 2, {{11, 0.125}, {12, 2.0}});
    // Larger than the others in both columns but disabled, so 0.9 or 9.0 would turn up if it were
    // counted. The expected values, 0.125 and 2.0, both come from the second fabricator.
    owner.Fabricators.Add(25, 3, {{11, 0.9}, {12, 9.0}}, false);
  }
  // A machine that changes faces, so Prepare sets both accuracy values.
  std::unique_ptr<PlainRunMachine> FaceChangingMachine() {
    struct FaceChanging : PlainRunMachine {
      FaceChanging(IMachineOwner& o, std::int32_t mti) : PlainRunMachine(o, mti, mtWaterJet) {
        // Set in the constructor, so it is in place by the time Prepare decides whether to fill in
        // the second accuracy.
        FNoFaceChanges = false;
      }
    };
    return NewMachine<FaceChanging>(owner, 25);
  }
};

}  // namespace

TEST_F(SettingsBlockTest, BaseBlockIsItsVersion) {
  auto machine = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  EXPECT_EQ(Saved(*machine), kV1001);
}

TEST_F(SettingsBlockTest, BaseBlockOfAVersionTakesFourBytesAnyOtherTwelve) {
  auto machine = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  // With a version in front the input is 16 bytes, more than either layout takes, so the position
  // shows where reading stopped. Reading too much would eat into whatever follows the block.
  const Bytes tail = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
  struct Case {
    Bytes Block;
    std::int64_t Consumed;
  } cases[] = {
      {Cat({kV1000, tail}), 4},
      {Cat({kV1001, tail}), 4},
      {Cat({{0x05, 0x00, 0x00, 0x00}, tail}), 12},  // the oldest layout: three int32 values
      {Cat({kV1003, tail}), 12},                    // a later version is not the base's
      {Cat({{0xFF, 0xFF, 0xFF, 0xFF}, tail}), 12},
  };
  for (const Case& c : cases) {
    const LoadResult result = Load(*machine, c.Block);
    EXPECT_FALSE(result.Stop);
    EXPECT_EQ(result.Consumed, c.Consumed);
  }
}

TEST_F(SettingsBlockTest, BaseBlockCutShortEndsTheMachineList) {
  auto machine = NewMachine<PlainFinisher>(owner, 6, mtFinisher);
  EXPECT_TRUE(Load(*machine, Bytes{}).Stop);
  // Two bytes of the four that the version needs.
  EXPECT_TRUE(Load(*machine, {0xE9, 0x03}).Stop);
  EXPECT_TRUE(Load(*machine, {0x05, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}).Stop);  // oldest, 8 of 12
}

TEST_F(SettingsBlockTest, FabricationBlockAddsBothAccuracies) {
  auto machine = FaceChangingMachine();
  EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.125);  // the disabled fabricator's 0.9 does not count
  EXPECT_DOUBLE_EQ(machine->FFaceChangeAccuracy, 2.0);
  machine->FAccuracy = 0.25;
  machine->FFaceChangeAccuracy = 0.5;
  // The order is fixed: version, accuracy, face change accuracy. That makes 4 + 8 + 8 = 20 bytes.
  const Bytes golden = Cat({kV1001, kDouble0_25, kDouble0_5});
  EXPECT_EQ(Saved(*machine), golden);

  auto loaded = FaceChangingMachine();
  const LoadResult result = Load(*loaded, golden);
  EXPECT_FALSE(result.Stop);
  EXPECT_EQ(result.Consumed, 20);
  EXPECT_DOUBLE_EQ(loaded->FAccuracy, 0.25);
  EXPECT_DOUBLE_EQ(loaded->FFaceChangeAccuracy, 0.5);
}

TEST_F(SettingsBlockTest, FabricationBlockCutShortKeepsWhatPrepareSet) {
  auto afterBase = FaceChangingMachine();
  // The base block is complete here, but the stream ends before the first accuracy. That is a stop
  // too, and both values stay as Prepare set them.
  EXPECT_TRUE(Load(*afterBase, kV1001).Stop);
  EXPECT_DOUBLE_EQ(afterBase->FAccuracy, 0.125);
  EXPECT_DOUBLE_EQ(afterBase->FFaceChangeAccuracy, 2.0);

  auto afterFirst = FaceChangingMachine();
  EXPECT_TRUE(Load(*afterFirst, Cat({kV1001, kDouble0_25, {0x00, 0x00, 0x00}})).Stop);
  EXPECT_DOUBLE_EQ(afterFirst->FAccuracy, 0.25);
  EXPECT_DOUBLE_EQ(afterFirst->FFaceChangeAccuracy, 2.0);  // a half-read double changes nothing
}

TEST_F(SettingsBlockTest, ToolBlockVersion1004RoundTrips) {
  auto tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  tool->FAccuracy = 0.125;
  tool->FFaceChangeAccuracy = 2.0;
  tool->SetToolOrigin(toReuse);
  tool->FToolStorage = 1;
  tool->FToolID = "T-17";
  tool->FToolMaterialCode = 42;
  tool->FToolQuantity = 3;
  tool->FAdjustTooling = true;
  // After the 20 bytes of the fabrication block come the version (4), origin and storage (1 each),
  // the ID with its length (8), the material code (4), the quantity (4) and the adjust flag (1):
  // 43 bytes in all.
  const Bytes golden = Cat({kV1001, kDouble0_125, kDouble2, kV1004, {0x01, 0x01}, kToolId, kCode42, kThree, {0x01}});
  EXPECT_EQ(Saved(*tool), golden);

  auto loaded = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  const LoadResult result = Load(*loaded, golden);
  EXPECT_FALSE(result.Stop);
  EXPECT_EQ(result.Consumed, static_cast<std::int64_t>(golden.size()));
  EXPECT_EQ(loaded->GetToolOrigin(), toReuse);
  EXPECT_EQ(loaded->FToolStorage, 1);
  EXPECT_EQ(loaded->FToolID, "T-17");
  EXPECT_EQ(loaded->FToolMaterialCode, 42);
  EXPECT_EQ(loaded->FToolQuantity, 3);
  EXPECT_TRUE(loaded->FAdjustTooling);
  EXPECT_DOUBLE_EQ(loaded->FAccuracy, 0.125);
}

TEST_F(SettingsBlockTest, OlderToolBlocksKeepWhatTheyLack) {
  const Bytes fabrication = Cat({kV1001, kDouble0_125, kDouble2});
  // Each older layout lacks some of the last fields. The 1003 block ends with the quantity, and
  // the extra four bytes of 1001 are consumed but must not become the quantity. Without a version
  // the part starts 01 00 04 00, which read as an int32 is 262145 and no version, so those bytes
  // have to be taken again as origin, storage and the start of the ID's length.
  struct Case {
    const char* Layout;
    Bytes Block;
    std::int32_t Quantity;  // the machine starts with 7 tools and the adjust flag set
    bool Adjust;
  } cases[] = {
      {"1003", Cat({fabrication, kV1003, {0x01, 0x00}, kToolId, kCode42, kThree}), 3, true},
      {"1001 with its extra int32", Cat({fabrication, kV1001, {0x01, 0x00}, kToolId, kCode42, {9, 9, 9, 9}}), 7, true},
      {"no version", Cat({fabrication, {0x01, 0x00}, kToolId, kCode42}), 7, true},
  };
  for (const Case& c : cases) {
    auto tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
    // Values other than those in the blocks, so a field that the layout lacks can be seen to keep
    // what it had.
    tool->FToolQuantity = 7;
    tool->FAdjustTooling = true;
    const LoadResult result = Load(*tool, c.Block);
    EXPECT_FALSE(result.Stop) << c.Layout;
    EXPECT_EQ(result.Consumed, static_cast<std::int64_t>(c.Block.size())) << c.Layout;
    EXPECT_EQ(tool->GetToolOrigin(), toReuse) << c.Layout;
    EXPECT_EQ(tool->FToolStorage, 0) << c.Layout;
    EXPECT_EQ(tool->FToolID, "T-17") << c.Layout;
    EXPECT_EQ(tool->FToolMaterialCode, 42) << c.Layout;
    EXPECT_EQ(tool->FToolQuantity, c.Quantity) << c.Layout;
    EXPECT_EQ(tool->FAdjustTooling, c.Adjust) << c.Layout;
  }
}

TEST_F(SettingsBlockTest, StoredOriginAndStorageAreForcedIntoRange) {
  const Bytes fabrication = Cat({kV1001, kDouble0_125, kDouble2});
  struct Case {
    std::uint8_t Origin, Storage;
    std::uint8_t ReadOrigin, ReadStorage;
  } cases[] = {{2, 1, toReuse, 1}, {5, 0, toManufacture, 0}, {1, 7, toReuse, 0}, {0, 1, toManufacture, 1}};
  for (const Case& c : cases) {
    auto tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
    Load(*tool, Cat({fabrication, kV1004, {c.Origin, c.Storage}, kToolId, kCode42, kThree, {0x00}}));
    EXPECT_EQ(tool->GetToolOrigin(), c.ReadOrigin) << int(c.Origin);
    EXPECT_EQ(tool->FToolStorage, c.ReadStorage) << int(c.Storage);
  }
}

TEST_F(SettingsBlockTest, ToolBlockCutShortKeepsTheRestAndStops) {
  const Bytes fabrication = Cat({kV1001, kDouble0_125, kDouble2});
  auto tool = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  // Ends inside the tool's ID: origin and storage are read, the rest keeps its values.
  EXPECT_TRUE(Load(*tool, Cat({fabrication, kV1004, {0x01, 0x01}, {0x04, 0x00, 0x00, 0x00, 'T', '-'}})).Stop);
  EXPECT_EQ(tool->GetToolOrigin(), toReuse);
  EXPECT_EQ(tool->FToolStorage, 1);
  // The length promises four characters and only two follow, so the ID stays empty instead of
  // becoming "T-".
  EXPECT_EQ(tool->FToolID, "");
  EXPECT_EQ(tool->FToolMaterialCode, -1);
  EXPECT_EQ(tool->FToolQuantity, 1);

  auto noToolPart = NewMachine<PlainToolMachine>(owner, 2, mtPunch);
  // Ends exactly where the tool part would begin. Even with nothing of it started this is a stop,
  // and the origin keeps its first value.
  EXPECT_TRUE(Load(*noToolPart, fabrication).Stop);
  EXPECT_EQ(noToolPart->GetToolOrigin(), toManufacture);
}

TEST_F(SettingsBlockTest, CompositeWritesItsRunBlockThenItsToolBlock) {
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  punch->Run().FAccuracy = 0.25;
  punch->Run().FFaceChangeAccuracy = 0.5;
  punch->Tool().FAccuracy = 0.125;
  punch->Tool().FFaceChangeAccuracy = 2.0;
  punch->Tool().FToolID = "T-17";
  punch->Tool().FToolMaterialCode = 42;
  punch->Tool().FToolQuantity = 3;
  // The run block is a plain fabrication block of 20 bytes. The tool block behind it repeats the
  // base version and both accuracies before its own part, 43 bytes, so the whole is 63. The two
  // halves have different accuracies, so swapping them would show.
  const Bytes golden = Cat({kV1001, kDouble0_25, kDouble0_5, kV1001, kDouble0_125, kDouble2, kV1004,
                            {0x00, 0x00}, kToolId, kCode42, kThree, {0x00}});
  EXPECT_EQ(Saved(*punch), golden);

  auto loaded = NewMachine<PlainComposite>(owner, 3, mtPunch);
  const LoadResult result = Load(*loaded, golden);
  EXPECT_FALSE(result.Stop);
  EXPECT_EQ(result.Consumed, static_cast<std::int64_t>(golden.size()));
  EXPECT_DOUBLE_EQ(loaded->Run().FAccuracy, 0.25);
  EXPECT_DOUBLE_EQ(loaded->Tool().FAccuracy, 0.125);
  EXPECT_EQ(loaded->Tool().FToolQuantity, 3);

  // A run block cut short leaves the tool block unread; a tool block cut short stops too.
  auto runCut = NewMachine<PlainComposite>(owner, 3, mtPunch);
  // The run block ends after its first accuracy; the stop has to be passed on and not only noted
  // by the run half.
  EXPECT_TRUE(Load(*runCut, Cat({kV1001, kDouble0_25})).Stop);
  auto toolCut = NewMachine<PlainComposite>(owner, 3, mtPunch);
  EXPECT_TRUE(Load(*toolCut, Cat({kV1001, kDouble0_25, kDouble0_5, kV1001})).Stop);
  // What the run half had already read stays in place although the tool half failed.
  EXPECT_DOUBLE_EQ(toolCut->Run().FFaceChangeAccuracy, 0.5);
}
