// Export lines: the machine kind, the cutting order's moves, keeping it in step with the
// drawing, ordering it with the cut-order optimizer when the part takes the machine, and its
// block in the machine's settings (hand-written bytes).
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "machines/export_machine.h"
#include "support/plain_shop.h"

namespace {

using Order = std::vector<std::int32_t>;

class ExportMachineTest : public MachinesTest {
protected:
  ExportMachineTest() {
    RegisterDrawingClasses();
    for (int v = 0; v < 6; ++v) design.AddContainer();
    top = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
    owner.Design = &design;
    machine = NewMachine<CExportMachine>(owner, -1);
  }

  std::int32_t AddExportLine(double x0, double y0, double x1, double y1) {
    return top->AddStraightForMachine(mtExport, true, x0, y0, x1, y1)->GetIdent();
  }

  CMachineCollectionDrawingContainer design;
  CMachineDrawingContainer* top = nullptr;
  std::unique_ptr<CExportMachine> machine;
};

TMemoryStream StreamOf(const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  stream.SetPosition(0);
  return stream;
}

void Append(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// The fabrication machine's block: version 1001, then the accuracies 0.5 and 0 (doubles).
std::vector<std::uint8_t> MachineBlock() {
  std::vector<std::uint8_t> bytes = {0xE9, 0x03, 0x00, 0x00};
  Append(bytes, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F});
  Append(bytes, {0, 0, 0, 0, 0, 0, 0, 0});
  return bytes;
}

}  // namespace

TEST_F(ExportMachineTest, KindIsHiddenFromTheUserAndRed) {
  EXPECT_EQ(machine->GetMTT(), mtExport);
  EXPECT_EQ(machine->GetName(), "Export");
  EXPECT_FALSE(machine->VisibleInUI);
  EXPECT_EQ(machine->FMinAccessLevel, 2);
  EXPECT_TRUE(machine->FAllowedInAllViews);
  EXPECT_EQ(owner.Colours.GetColor("Export"), 3003u);  // red 187, green 11, blue 0
  EXPECT_EQ(machine->GetColor(), 3003u);
  EXPECT_EQ(machine->GetLineKindText(nullptr), "Lines that are exported");
  EXPECT_TRUE(machine->GetOrder().empty());
}

TEST_F(ExportMachineTest, MovesOfTheCuttingOrder) {
  struct Case {
    const char* Name;
    std::function<void(CExportMachine&)> Move;
    Order Expected;
  };
  const Case cases[] = {
      {"to the end", [](CExportMachine& m) { m.MoveLineToLast(11); }, {12, 13, 14, 15, 11}},
      {"the last to the end", [](CExportMachine& m) { m.MoveLineToLast(15); }, {11, 12, 13, 14, 15}},
      {"to the front", [](CExportMachine& m) { m.MoveLineToFirst(14); }, {14, 11, 12, 13, 15}},
      {"reversing three", [](CExportMachine& m) { m.ReverseLinePositions({12, 13, 14}); }, {11, 14, 13, 12, 15}},
      {"reversing four", [](CExportMachine& m) { m.ReverseLinePositions({15, 11, 13, 12}); },
       {13, 15, 11, 14, 12}},  // 15 and 12 exchange, then 11 and 13
      {"reversing one", [](CExportMachine& m) { m.ReverseLinePositions({13}); }, {11, 12, 13, 14, 15}},
      {"b then a from a's place", [](CExportMachine& m) { m.PlaceLinesAt({12}, {15, 14}); }, {11, 15, 14, 12, 13}},
      {"placing past the end wraps to 0", [](CExportMachine& m) { m.PlaceLinesAt({14, 15}, {11}); },
       {15, 12, 13, 11, 14}},
      {"a line not in the order is passed over", [](CExportMachine& m) { m.PlaceLinesAt({13}, {99, 15}); },
       {11, 12, 15, 13, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    machine->SetOrder({11, 12, 13, 14, 15});
    c.Move(*machine);
    EXPECT_EQ(machine->GetOrder(), c.Expected);
  }
  EXPECT_EQ(machine->IndexOfLine(13), 3);  // after the last case
  EXPECT_EQ(machine->IndexOfLine(99), -1);
}

// A line that is not in the order is no position: moving it changes nothing.
TEST_F(ExportMachineTest, MovingALineOutsideTheOrderChangesNothing) {
  machine->SetOrder({11, 12, 13});
  machine->MoveLineToLast(99);
  machine->MoveLineToFirst(99);
  machine->ReverseLinePositions({99, 12, 11});
  machine->PlaceLinesAt({99}, {11});
  EXPECT_EQ(machine->GetOrder(), (Order{11, 12, 13}));  // the pair 99/11 is passed over
  EXPECT_THROW(machine->PlaceLinesAt({}, {11}), EAssertionFailed);
}

TEST_F(ExportMachineTest, SyncOrderDropsDeletedLinesAndAppendsNewOnes) {
  const std::int32_t a = AddExportLine(0, 0, 10, 0);
  const std::int32_t b = AddExportLine(0, 5, 10, 5);
  const std::int32_t c = AddExportLine(0, 9, 10, 9);
  top->AddStraightForMachine(mtLaserCutter, true, 0, 20, 10, 20);
  machine->RebuildOrder(top);
  ASSERT_EQ(machine->GetOrder(), (Order{a, b, c}));
  machine->MoveLineToFirst(c);

  top->DeleteItem(top->FindLineByIdent(b));
  const std::int32_t d = AddExportLine(0, 30, 10, 30);
  top->MoveItemToFront(top->FindLineByIdent(d));  // first in the drawing, last in the order
  top->FindLineByIdent(a)->SetLineMachineTool(mtLaserCutter);  // kept while the line exists
  machine->SyncOrder(top);
  EXPECT_EQ(machine->GetOrder(), (Order{c, a, d}));

  machine->RebuildOrder(top);
  EXPECT_EQ(machine->GetOrder(), (Order{d, c}));
}

// Added to the part, the machine orders the export lines of the first view nearest-first from
// the origin and takes that order.
TEST_F(ExportMachineTest, AddedToThePartItOrdersItsLinesForCutting) {
  const std::int32_t far = AddExportLine(100, 0, 110, 0);
  const std::int32_t near = AddExportLine(10, 0, 20, 0);
  top->AddStraightForMachine(mtLaserCutter, true, 0, 40, 10, 40);
  const std::int32_t middle = AddExportLine(50, 0, 60, 0);
  EXPECT_TRUE(machine->AddToPart());
  EXPECT_EQ(machine->GetOrder(), (Order{near, middle, far}));
  Order inView;
  for (int i = 0; i < top->CountLinesOfMachine(mtExport); ++i)
    inView.push_back(top->GetLineOfMachine(mtExport, i)->GetIdent());
  EXPECT_EQ(inView, machine->GetOrder());
}

TEST_F(ExportMachineTest, SettingsBlockEndsWithTheOrder) {
  machine->SetOrder({7, 258});
  TMemoryStream stream;
  machine->SaveToStream(stream);
  std::vector<std::uint8_t> expected = {0xE9, 0x03, 0x00, 0x00};
  Append(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Append(expected, {0xEB, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00});
  std::vector<std::uint8_t> written(static_cast<std::size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(written.data(), static_cast<std::int32_t>(written.size()));
  EXPECT_EQ(written, expected);
}

TEST_F(ExportMachineTest, LoadingTheOrderBlock) {
  std::vector<std::uint8_t> withOrder = MachineBlock();
  Append(withOrder, {0xEB, 0x03, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00});
  Append(withOrder, {0x15, 0, 0, 0, 0x0B, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  TMemoryStream stream = StreamOf(withOrder);
  machine->SetOrder({1, 2});
  EXPECT_FALSE(machine->LoadFromStream(stream));
  EXPECT_EQ(machine->GetOrder(), (Order{21, 11, -1}));
  EXPECT_DOUBLE_EQ(machine->FAccuracy, 0.5);
  EXPECT_EQ(stream.GetPosition(), static_cast<std::int64_t>(withOrder.size()));

  // A design from before the order: the next machine's block follows.
  for (const std::vector<std::uint8_t>& after :
       {std::vector<std::uint8_t>{0xE9, 0x03, 0x00, 0x00, 0x01}, std::vector<std::uint8_t>{0x01, 0x02}}) {
    std::vector<std::uint8_t> bytes = MachineBlock();
    bytes.insert(bytes.end(), after.begin(), after.end());
    TMemoryStream older = StreamOf(bytes);
    machine->SetOrder({1, 2});
    EXPECT_FALSE(machine->LoadFromStream(older));
    EXPECT_EQ(machine->GetOrder(), (Order{1, 2}));
    EXPECT_EQ(older.GetPosition(), static_cast<std::int64_t>(MachineBlock().size()));
  }

  // Cut short after the marker: the block ends the machine list.
  std::vector<std::uint8_t> cut = MachineBlock();
  Append(cut, {0xEB, 0x03, 0x00, 0x00, 0x01});
  TMemoryStream shortStream = StreamOf(cut);
  EXPECT_TRUE(machine->LoadFromStream(shortStream));
  EXPECT_EQ(machine->GetOrder(), (Order{1, 2}));
}

// A count the stream cannot hold is a load error before anything is read or made.
TEST_F(ExportMachineTest, AHostileCountIsALoadError) {
  const std::vector<std::vector<std::uint8_t>> counts = {
      {0xFF, 0xFF, 0xFF, 0x7F},  // 2^31 - 1 lines
      {0x03, 0x00, 0x00, 0x00},  // three lines, two in the stream
      {0xFF, 0xFF, 0xFF, 0xFF},  // -1
  };
  for (const auto& count : counts) {
    std::vector<std::uint8_t> bytes = MachineBlock();
    Append(bytes, {0xEB, 0x03, 0x00, 0x00});
    bytes.insert(bytes.end(), count.begin(), count.end());
    Append(bytes, {0x15, 0, 0, 0, 0x0B, 0, 0, 0});
    TMemoryStream stream = StreamOf(bytes);
    machine->SetOrder({1, 2});
    EXPECT_THROW(machine->LoadFromStream(stream), EReadError);
    EXPECT_EQ(machine->GetOrder(), (Order{1, 2}));
  }
}
