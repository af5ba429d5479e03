// The table of machine-tool type codes and price-file machine-type IDs, and machines built
// from it through registered kinds.
#include <gtest/gtest.h>

#include "foundation/app_info.h"
#include "machines/machine_types.h"
#include "machines/null_machine.h"
#include "support/plain_shop.h"

namespace {

using PlainNullMachine = PlainKind<CNullMachine>;

// RunMTI alone decides whether a row is a composite. In those rows the composite's own MTI equals
// its run half's, as in code 1 with 3, 3 and 2.
struct ExpectedRow {
  std::uint8_t Code;
  std::int32_t MTI;
  std::int32_t RunMTI;  // -1: not a composite
  std::int32_t ToolMTI;
};

// Written from the table of the machine kinds, not from the code's table.
const ExpectedRow kExpected[] = {
    {0, 1, -1, -1},   {1, 3, 3, 2},     {2, 5, 5, 4},     {3, 6, -1, -1},   {5, 8, -1, -1},
    {6, 10, -1, -1},  {7, 11, 11, 12},  {8, 18, 18, 17},  {10, 19, -1, -1}, {14, -1, -1, -1},
    {15, -1, -1, -1}, {16, 23, -1, -1}, {17, 24, -1, -1}, {18, 25, -1, -1}, {19, 26, -1, -1},
    {20, 16, 16, 15}, {21, 27, -1, -1},
};

class MachineTypesTest : public MachinesTest {
protected:
  // The factories are stored and called after this loop has ended, so each captures its code by
  // value. They need it because a factory is handed only the owner and the ID.
  void RegisterPlainKinds() {
    for (const ExpectedRow& row : kExpected) {
      const auto code = static_cast<TMachineToolTypes>(row.Code);
      TMachineKindFactory factory;
      // Composites are picked by their IDs first, then the special codes by name; every code left
      // over becomes a plain run machine.
      if (row.RunMTI != -1)
        factory = [code](IMachineOwner& o, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
          return NewMachine<PlainComposite>(o, mti, code);
        };
      else if (row.Code == mtComment || row.Code == mtExport)
        factory = [code](IMachineOwner& o, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
          return NewMachine<PlainNullMachine>(o, mti, code);
        };
      else if (row.Code == mtFinisher)
        factory = [code](IMachineOwner& o, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
          return NewMachine<PlainFinisher>(o, mti, code);
        };
      else
        factory = [code](IMachineOwner& o, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
          return NewMachine<PlainRunMachine>(o, mti, code);
        };
      // A failed ASSERT leaves only this helper, not the test that called it, so the remaining
      // codes would stay without a kind.
      ASSERT_TRUE(RegisterMachineKind(row.Code, factory));
    }
  }
  // Registered kinds outlive the fixture, and OnlyCodesOfTheTableTakeAKind needs mtMill to start
  // without one. This also runs after tests that registered nothing, so it unregisters codes that
  // have no kind.
  ~MachineTypesTest() override {
    for (const ExpectedRow& row : kExpected) UnregisterMachineKind(row.Code);
  }
};

// A null result marks a code for which no machine may be built.
const ExpectedRow* Expected(int code) {
  for (const ExpectedRow& row : kExpected)
    if (row.Code == code) return &row;
  return nullptr;
}

}  // namespace

TEST_F(MachineTypesTest, TableHoldsSeventeenKindsInCodeOrder) {
  const auto& table = MachineTypeTable();
  // The sizes must match before the loop, which uses one index for both tables. Comparing by
  // position makes the row order part of the check.
  ASSERT_EQ(table.size(), std::size(kExpected));
  for (std::size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].Code, kExpected[i].Code);
    EXPECT_EQ(table[i].MTI, kExpected[i].MTI) << table[i].ClassName;
    EXPECT_EQ(table[i].RunMTI, kExpected[i].RunMTI) << table[i].ClassName;
    EXPECT_EQ(table[i].ToolMTI, kExpected[i].ToolMTI) << table[i].ClassName;
  }
  EXPECT_STREQ(FindMachineType(mtMill)->ClassName, "CMill");
  EXPECT_STREQ(FindMachineType(mtRouterCNC)->CodeName, "mtRouterCNC");
  for (int unused : {4, 9, 11, 12, 13, 22, 23, 254, 255}) EXPECT_EQ(FindMachineType(unused), nullptr) << unused;
}

// Either half's ID finds the composite's row: 2 and 3 both lead to code 1.
TEST_F(MachineTypesTest, MachineTypeIdsLeadBackToTheirRow) {
  struct Case {
    std::int32_t MTI;
    int Code;  // -1: none
  } cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {8, 5}, {10, 6}, {11, 7}, {12, 7},
               {15, 20}, {16, 20}, {17, 8}, {18, 8}, {19, 10}, {23, 16}, {24, 17}, {27, 21},
               {0, -1}, {7, -1}, {9, -1}, {14, -1}, {21, -1}, {22, -1}, {28, -1}, {-1, -1}};
  for (const Case& c : cases) {
    // Looking up -1 must find nothing, although rows 14 and 15 hold it as their MTI and rows
    // without halves hold it as RunMTI and ToolMTI.
    const TMachineTypeInfo* row = FindMachineTypeByMTI(c.MTI);
    if (c.Code == -1)
      EXPECT_EQ(row, nullptr) << c.MTI;
    else
      EXPECT_TRUE(row != nullptr && row->Code == c.Code) << c.MTI;
  }
}

TEST_F(MachineTypesTest, EveryCodeBuildsWithTheTablesIdAndName) {
  RegisterPlainKinds();
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end.
  for (int code = 0; code <= 255; ++code) {
    std::unique_ptr<CMachineTool> machine = CreateMachineOfType(static_cast<std::uint8_t>(code), owner);
    const ExpectedRow* row = Expected(code);
    if (row == nullptr) {
      EXPECT_EQ(machine, nullptr) << code;
      continue;
    }
    ASSERT_NE(machine, nullptr) << code;
    EXPECT_EQ(machine->GetMTI(), row->MTI) << code;
    EXPECT_EQ(machine->GetMTT(), code);
    // These two codes are built as null machines, which are named "Null" whatever the row's ID.
    const bool pseudo = code == mtComment || code == mtExport;
    EXPECT_EQ(machine->GetName(), pseudo ? AnsiString("Null") : MachineTypeName(row->MTI)) << code;

    auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine.get());
    // Checks both directions: a composite row must build a composite, and no other row may.
    ASSERT_EQ(composite != nullptr, row->RunMTI != -1) << code;
    if (composite == nullptr) continue;
    CFabricationMachine* run = composite->RunMachine();
    CFabricationMachine* tool = composite->ToolMachine();
    EXPECT_EQ(run->GetMTI(), row->RunMTI);
    EXPECT_EQ(tool->GetMTI(), row->ToolMTI);
    // The halves differ from each other in ID but share the composite's type code: for code 1 the
    // IDs are 3 and 2, while GetMTT gives 1 for both.
    EXPECT_EQ(run->GetMTT(), code);
    EXPECT_EQ(tool->GetMTT(), code);
    EXPECT_EQ(run->GetCompositeMachine(), composite);
    EXPECT_EQ(tool->GetCompositeMachine(), composite);
    EXPECT_EQ(run->GetName(), MachineTypeName(row->RunMTI));
    EXPECT_EQ(tool->GetName(), MachineTypeName(row->ToolMTI));
    EXPECT_EQ(composite->GetToolMachine(), tool);
  }
}

TEST_F(MachineTypesTest, RunHalfShowsTheCompositesDisplayNameToolHalfItsOwn) {
  // ID 3 belongs to both the composite and its run half, so their names agree here and cannot show
  // whose name is displayed.
  auto punch = NewMachine<PlainComposite>(owner, 3, mtPunch);
  EXPECT_EQ(punch->GetDisplayName(), "Punch Fixed Run");
  // A composite named apart from its halves shows which name each half takes.
  struct Renamed : PlainComposite {
    using PlainComposite::PlainComposite;
    void Rename() { FName = "Fixed-tool punch"; }
  };
  auto renamed = NewMachine<Renamed>(owner, 3, mtPunch);
  renamed->Rename();
  // The renaming came after construction, so a display name copied while building would still read
  // "Punch Fixed Run".
  EXPECT_EQ(renamed->Run().GetDisplayName(), "Fixed-tool punch");
  EXPECT_EQ(renamed->Run().GetName(), "Punch Fixed Run");
  EXPECT_EQ(renamed->Tool().GetDisplayName(), "Punch Fixed Tool");
}

TEST_F(MachineTypesTest, OnlyCodesOfTheTableTakeAKind) {
  auto factory = [](IMachineOwner& o, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<PlainRunMachine>(o, mti, mtMill);
  };
  // A code outside the table is refused with false and leaves nothing registered.
  EXPECT_FALSE(RegisterMachineKind(4, factory));
  EXPECT_FALSE(RegisterMachineKind(mtUndefined, factory));
  EXPECT_FALSE(IsMachineKindRegistered(4));
  EXPECT_EQ(CreateMachineOfType(mtMill, owner), nullptr);  // no kind yet: no machine
  EXPECT_TRUE(RegisterMachineKind(mtMill, factory));
  EXPECT_NE(CreateMachineOfType(mtMill, owner), nullptr);
  UnregisterMachineKind(mtMill);
  // Unregistering brings back the state before registration: the code is still in the table but
  // builds no machine.
  EXPECT_EQ(CreateMachineOfType(mtMill, owner), nullptr);
}
