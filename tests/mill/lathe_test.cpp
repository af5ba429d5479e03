// The lathe kind: the registry makes it as type 17 with the mills' 13 capability fields after the
// base list (rows 2 to 4 empty), every stock acceptable, no price calculator.
#include <gtest/gtest.h>

#include <memory>

#include "machines/machine_types.h"
#include "machines/support/plain_shop.h"
#include "mill/lathe.h"

namespace {

TEST(LatheTest, TheRegistryMakesTheLatheWithTheCapabilityFieldsAndNoPrice) {
  RegisterLatheMachineKind();
  PlainOwner owner;
  std::unique_ptr<CMachineTool> made = CreateMachineOfType(mtLathe, owner);
  auto* lathe = dynamic_cast<CLathe*>(made.get());
  ASSERT_NE(lathe, nullptr);
  EXPECT_EQ(lathe->GetMTT(), mtLathe);
  EXPECT_EQ(lathe->GetName(), "Lathe");
  EXPECT_EQ(lathe->GetPriceCalculator(), nullptr);
  EXPECT_TRUE(lathe->IsShapedMaterialAcceptable(nullptr, false));
  std::vector<TTechFieldDef> fields;
  lathe->GetTechFields(fields);
  std::vector<TTechFieldDef> base;
  lathe->CRunFabricationMachine::GetTechFields(base);
  ASSERT_EQ(fields.size(), base.size() + 13);
  const std::size_t first = base.size();
  EXPECT_EQ(fields[first].Caption, "Max.rot.speed (RPM)");
  for (std::size_t row = 1; row <= 3; ++row) {
    EXPECT_EQ(fields[first + row].Caption, "") << row + 1;
    EXPECT_EQ(fields[first + row].Description, "") << row + 1;
  }
  EXPECT_EQ(fields[first + 12].Caption, "Use part blank finish operation");
  UnregisterMachineKind(mtLathe);
}

}  // namespace
